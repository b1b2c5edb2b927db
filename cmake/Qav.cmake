# Build helpers: one static library of logic per subsystem (no widgets), one library of
# windows per subsystem, and test programs that link only what they test.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  # Lets ccache cache sources compiled with a precompiled header (with the sloppiness
  # scripts/test sets).
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()

# The faster linker when the machine has it.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" QAV_HAVE_GOLD)
if(QAV_HAVE_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

# qav_library(<subsystem> [DEPENDS <libraries>...] [PRIVATE <libraries>...])
# Builds src/<subsystem>/**.cpp outside windows/ folders as the static library
# qav_<subsystem>. Logic libraries share one precompiled header and Qt's strict string
# conversions.
function(qav_library sub)
  cmake_parse_arguments(A "" "" "DEPENDS;PRIVATE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${sub}/*.cpp ${PROJECT_SOURCE_DIR}/src/${sub}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/windows/")
  set(lib qav_${sub})
  add_library(${lib} STATIC ${srcs})
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${lib} PUBLIC qav_logic_base ${A_DEPENDS} PRIVATE ${A_PRIVATE})
  target_compile_definitions(${lib} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
  if(NOT sub STREQUAL "data")
    target_precompile_headers(${lib} REUSE_FROM qav_data)
  endif()
endfunction()

# qav_windows(<subsystem> [DEPENDS <libraries>...])
# Builds src/<subsystem>/windows/*.cpp as qav_<subsystem>_windows over qav_<subsystem>.
function(qav_windows sub)
  cmake_parse_arguments(A "" "" "DEPENDS;PRIVATE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${sub}/windows/*.cpp ${PROJECT_SOURCE_DIR}/src/${sub}/windows/*.h)
  set(lib qav_${sub}_windows)
  add_library(${lib} STATIC ${srcs})
  set(logic qav_${sub})
  if(NOT TARGET ${logic})
    set(logic "")
  endif()
  target_link_libraries(${lib} PUBLIC qav_windows_base ${logic} ${A_DEPENDS} PRIVATE ${A_PRIVATE})
  if(NOT sub STREQUAL "ui")
    target_precompile_headers(${lib} REUSE_FROM qav_ui_windows)
  endif()
endfunction()

# qav_test(<folder> LIBS <libraries>...)
# tests/<folder>/*.cpp as the program test_<folder>. Suites whose name ends in "Db" touch
# the database: they run once on SQLite and once on PostgreSQL (skipped when no server
# is given).
function(qav_test folder)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(exe test_${folder})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE qav_test_common ${A_LIBS})
  target_compile_definitions(${exe} PRIVATE QAV_TEST_DATA_DIR="${dir}/data")
  target_precompile_headers(${exe} REUSE_FROM qav_test_common)
  gtest_discover_tests(${exe} TEST_PREFIX "sqlite." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QAV_TEST_BACKEND=sqlite;QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  gtest_discover_tests(${exe} TEST_PREFIX "pg." TEST_FILTER "*Db.*:*Db/*" DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QAV_TEST_BACKEND=postgresql;QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
