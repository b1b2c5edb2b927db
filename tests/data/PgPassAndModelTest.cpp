/*
 * Checks two parts of the data layer against a real file and a test database. PgPassFile writes
 * passwords to the file named by PGPASSFILE, with one line per server entry and no group or other
 * permissions. It refuses a password with a line break and leaves the file untouched. DatasetModel
 * shows a Dataset's rows with the captions, display formats and editable flags given by
 * setColumns, writes edits back to the table, and follows the dataset's filter.
 */
#include "common/TestDb.h"
#include "data/DatasetModel.h"
#include "data/PgPassFile.h"
#include "data/Error.h"
#include <QFile>
#include <QTemporaryDir>

using namespace qav;

TEST(PgPassFile, StoresOwnerOnlyAndReplacesTheSameServerEntry)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pgpass"));
    // PGPASSFILE sends both store and lookup to the temporary file; it is unset at the end so
    // later tests see the default again.
    qputenv("PGPASSFILE", file.toUtf8());
    ConnectionString a = ConnectionString::parse(QStringLiteral("Driver=PostgreSQL;Server=db;Port=5432;Database=qav;User=agency"));
    ConnectionString b = a;
    b.database = QStringLiteral("kita");
    PgPassFile::store(a, QStringLiteral("pirmas"));
    // A colon and a trailing backslash in the password check that stored values come back intact
    // past the file's field separators.
    PgPassFile::store(b, QStringLiteral("su:dvitaškiu\\"));
    // Storing for entry a a second time replaces its line instead of adding one, which is why the
    // file holds two lines and lookup gives the latest password.
    PgPassFile::store(a, QStringLiteral("antras"));
    EXPECT_EQ(PgPassFile::lookup(a), QStringLiteral("antras"));
    EXPECT_EQ(PgPassFile::lookup(b), QStringLiteral("su:dvitaškiu\\"));
    // Changing only the user means no line matches, so lookup answers with an empty string.
    b.user = QStringLiteral("kitas");
    EXPECT_EQ(PgPassFile::lookup(b), QString());
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    EXPECT_EQ(before.count('\n'), 2); // one line per server entry
    f.close();
    // Each value holds a line break, whether bare, after a carriage return or alone; each must
    // throw lineBreakText and leave the bytes exactly as they were.
    for (const char* broken : {"pirma\nantra", "su\r\nlūžiu", "\n"}) {
        try {
            PgPassFile::store(a, QString::fromUtf8(broken));
            ADD_FAILURE() << "stored a line break";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), PgPassFile::lineBreakText());
        }
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the file stays as it was";
    EXPECT_EQ(PgPassFile::lookup(a), QStringLiteral("antras"));
    qunsetenv("PGPASSFILE");
}

class DatasetModelDb : public test::DbTest {};

TEST_F(DatasetModelDb, ShowsCaptionsFormatsAndWritesEditableColumns)
{
    db().execScript(QStringLiteral("CREATE TABLE t_m (id integer PRIMARY KEY, name varchar(20), amount numeric(19,4))"));
    db().exec(QStringLiteral("INSERT INTO t_m (id, name, amount) VALUES (1, 'Ona', 1234.5), (2, 'Rūta', NULL)"));
    Dataset ds(&db(), QStringLiteral("M"));
    ds.setSql(QStringLiteral("select * from t_m order by id"));
    ds.setDisplayFormat(QStringLiteral("amount"), QStringLiteral("#,##0.00"));
    DatasetModel model(ds);
    model.setColumns({{QStringLiteral("name"), QStringLiteral("Vardas"), true}, {QStringLiteral("amount"), QStringLiteral("Suma"), false}});
    ds.open();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Vardas"));
    // 1234.5 under "#,##0.00" is expected as 1, the locale's group separator, then 234,50.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("1") + QLocale().groupSeparator() + QStringLiteral("234,50"));
    // A NULL amount shows as an empty string, not as a formatted zero.
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString());
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // The name column was marked editable in setColumns, so setData writes through to the table,
    // as the scalar read back shows.
    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("Rūtelė")));
    EXPECT_EQ(db().scalar(QStringLiteral("select name from t_m where id=2")).toString(), QStringLiteral("Rūtelė"));
    ds.setFiltered(true);
    // The filter uses '*' as its wildcard; only the renamed "Rūtelė" row is expected to remain,
    // although the pattern is lower case.
    ds.setFilter(QStringLiteral("name LIKE '*rūt*'"));
    EXPECT_EQ(model.rowCount(), 1);
}
