// The filter grid's expression: any text is refused with ConfigError or filters the
// rows without a crash; LIKE patterns never take long (libFuzzer's -timeout catches it).
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>

namespace {
// Built once per process: a temporary SQLite file whose three rows hold a multi-byte name, an
// embedded quote, NULLs, zeros, the 1899-12-30 date, and a long run of 'a' ending in 'c' for LIKE
// patterns to scan.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<qav::Database> db;
    std::unique_ptr<qav::Dataset> ds;
    Fixture()
    {
        db = qav::Database::open(qav::ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=") + dir.filePath(QStringLiteral("f.db"))));
        db->execScript(QStringLiteral("CREATE TABLE t (id integer primary key, pavadinimas text, kiekis integer, suma real, data timestamp);"
                                      "INSERT INTO t VALUES (1, 'UAB Rūta', 5, 12.5, '2024-05-06 00:00:00');"
                                      "INSERT INTO t VALUES (2, 'O''Brien', NULL, -1, NULL);"
                                      "INSERT INTO t VALUES (3, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac', 0, 0, '1899-12-30 00:00:00');"));
        ds = std::make_unique<qav::Dataset>(db.get(), QStringLiteral("t"));
        ds->setSql(QStringLiteral("SELECT id, pavadinimas, kiekis, suma, data FROM t ORDER BY id"));
        ds->open();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char arg0[] = "fuzz";
    static char* argv[] = {arg0, nullptr};
    // The application and the fixture are static, so they are built on the first input and reused.
    // QCoreApplication keeps a reference to argc, hence its static storage.
    static QCoreApplication app(argc, argv);
    static Fixture f;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        f.ds->setFilter(text);
        f.ds->setFiltered(true);
        (void)f.ds->recordCount();
    } catch (const qav::ConfigError&) {
    }
    // Outside the try, so an input refused with ConfigError does not leave the next input starting
    // from a filtered dataset.
    f.ds->setFiltered(false);
    return 0;
}
