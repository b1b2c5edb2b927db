#pragma once
#include "data/Database.h"
#include "data/TDM.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qav::test {

// Which backend this test process runs on: QAV_TEST_BACKEND=sqlite (default) or
// postgresql (server from the PG* environment variables the test script exports).
bool usePostgres();

// A fresh, empty database of its own for one test; dropped afterwards.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    // The connection text a second process (or a second connection) opens.
    ConnectionString connection() const { return m_cs; }
    std::unique_ptr<Database> openAnother() const;

private:
    ConnectionString m_cs;
    QString m_pgName;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Base of every database test suite. Suite names end in "Db" so the PostgreSQL run picks
// them up. withSchema=true (the default) creates the whole schema.
class DbTest : public ::testing::Test {
protected:
    explicit DbTest(bool withSchema = true) : m_withSchema(withSchema) {}
    void SetUp() override;
    void TearDown() override;
    Database& db() { return *m_db; }

    std::unique_ptr<ScratchDatabase> m_scratch;
    std::unique_ptr<Database> m_db;

private:
    bool m_withSchema;
};

// A database test with the data module on a connection of its own and no logged-in
// user; both are reset after the test.
class DataModuleTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TDM> m_dm;
};

} // namespace qav::test
