/*
 * Exercises Dataset against a live test database through a fixture that builds one table with
 * every column kind plus a view over part of it, and inserts four rows. Each fixture test starts
 * from those rows, opens datasets over them, and checks navigation and typed reads, null handling,
 * locate, posting inserts, edits and deletes with their event callbacks, and rollback when a
 * callback throws. Later tests check how the table that writes go to is chosen, column lookup per
 * connection, calculated columns, in-memory filters, the backend's case-folding LIKE, date bounds,
 * display formats and nested transactions. The last test creates its own PostgreSQL database and
 * skips unless the environment names a server.
 */
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Schema.h"
#include <QCoreApplication>
#include <QStringList>

using namespace qav;

namespace {

// A table of every column kind, made through the schema renderer so both backends
// get their own types.
class DatasetDb : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skipped the test there is no database to build on, so nothing else
        // in SetUp runs.
        if (IsSkipped())
            return;
        // The flag column gets a database default of 7 that the inserts below never set, so tests
        // can show that defaults reach the dataset. The name column carries a size of 50.
        TableDef t{QStringLiteral("t_ds"),
                   {{QStringLiteral("id"), ColType::Id},
                    {QStringLiteral("name"), ColType::Text, 50},
                    {QStringLiteral("qty"), ColType::Integer},
                    {QStringLiteral("amount"), ColType::Money},
                    {QStringLiteral("ratio"), ColType::Float},
                    {QStringLiteral("day"), ColType::DateTime},
                    {QStringLiteral("note"), ColType::LongText},
                    {QStringLiteral("flag"), ColType::SmallInt, 0, QStringLiteral("7")}}};
        db().execScript(Schema::instance().createTableSql(t, db().dialect()));
        // The view leaves out day, ratio, note and flag, and a dataset over it needs an explicit
        // update table before it can post.
        db().execScript(QStringLiteral("CREATE VIEW v_ds AS SELECT id, name, qty, amount FROM t_ds"));
        // qty is a QVariant so that the third row can store a null; id is left for the database to
        // assign.
        const struct {
            const char* name;
            QVariant qty;
            double amount;
            QDate day;
        } rows[] = {
            {"Jonas", 100, 12.3456, QDate(2024, 1, 31)},
            {"Jonaitis", 150, 0.1, QDate(2024, 2, 1)},
            {"Šarūnas", QVariant(), 99.5, QDate(2024, 2, 29)},
            {"Petras", 50, 1000000.0001, QDate(2024, 3, 1)},
        };
        // Rows go in this order, so ordering by id gives the same order in every test.
        for (const auto& r : rows)
            db().exec(QStringLiteral("INSERT INTO t_ds (name, qty, amount, day) VALUES (:n, :q, :a, :d)"),
                      {{QStringLiteral("n"), QString::fromUtf8(r.name)}, {QStringLiteral("q"), r.qty},
                       {QStringLiteral("a"), r.amount}, {QStringLiteral("d"), r.day}});
    }

    // Each call returns a new dataset already opened in Browse state; the default statement orders
    // by id, so first() is the first row inserted.
    std::unique_ptr<Dataset> openAll(const QString& sql = QStringLiteral("select * from t_ds order by id"))
    {
        auto ds = std::make_unique<Dataset>(&db(), QStringLiteral("T"));
        ds->setSql(sql);
        ds->open();
        return ds;
    }
};

// Walks from first() to eof(), so it honours any active filter and leaves the dataset past the
// last row.
QStringList names(Dataset& ds)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.asString(QStringLiteral("name"));
    return out;
}

} // namespace

TEST_F(DatasetDb, NavigatesAndReadsTypedValues)
{
    auto ds = openAll();
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_EQ(names(*ds), (QStringList{"Jonas", "Jonaitis", "Šarūnas", "Petras"}));
    ds->first();
    EXPECT_EQ(ds->asInteger(QStringLiteral("qty")), 100);
    EXPECT_DOUBLE_EQ(ds->asCurrency(QStringLiteral("amount")), 12.3456);
    EXPECT_EQ(ds->asDate(QStringLiteral("day")), QDate(2024, 1, 31));
    // A DateTime column read as a date-time comes back at midnight, because only dates were
    // inserted.
    EXPECT_EQ(ds->asDateTime(QStringLiteral("day")).time(), QTime(0, 0));
    EXPECT_EQ(ds->asInteger(QStringLiteral("flag")), 7); // database default
    ds->last();
    EXPECT_DOUBLE_EQ(ds->asCurrency(QStringLiteral("amount")), 1000000.0001);
}

TEST_F(DatasetDb, NullAndMissingColumnsAreErrorsOnlyWhenReadAsTextOrNumber)
{
    auto ds = openAll();
    // The third row is the one with a null qty; note and ratio are null on every row.
    ASSERT_TRUE(ds->locate(QStringLiteral("name"), QStringLiteral("Šarūnas")));
    EXPECT_TRUE(ds->isNull(QStringLiteral("qty")));
    EXPECT_FALSE(ds->value(QStringLiteral("qty")).isValid() && !ds->value(QStringLiteral("qty")).isNull());
    // Reading a null as an integer, string or float throws rather than yielding zero or empty
    // text, while isNull still answers for it.
    EXPECT_THROW(ds->asInteger(QStringLiteral("qty")), DbError);
    EXPECT_THROW(ds->asString(QStringLiteral("note")), DbError);
    EXPECT_THROW(ds->asFloat(QStringLiteral("ratio")), DbError);
    // An unknown column name throws from both value and isNull.
    EXPECT_THROW(ds->value(QStringLiteral("no_such_column")), DbError);
    EXPECT_THROW(ds->isNull(QStringLiteral("no_such_column")), DbError);
}

TEST_F(DatasetDb, LocateLeavesTheCurrentRowWhenNothingMatches)
{
    auto ds = openAll();
    // This match moves the cursor; the failing calls after it must leave the cursor here.
    ASSERT_TRUE(ds->locate(QStringLiteral("qty"), 150));
    EXPECT_EQ(ds->asString(QStringLiteral("name")), QStringLiteral("Jonaitis"));
    int scrolls = 0;
    // Scrolls are counted only from here, so the count shows that a failed locate never moves the
    // cursor and a successful one fires afterScroll exactly once.
    ds->afterScroll = [&](Dataset&) { ++scrolls; };
    EXPECT_FALSE(ds->locate(QStringLiteral("qty"), 999));
    EXPECT_FALSE(ds->locate(QStringLiteral("name"), QStringLiteral("jonaitis"))); // exact, case-sensitive
    EXPECT_EQ(ds->asString(QStringLiteral("name")), QStringLiteral("Jonaitis"));
    EXPECT_EQ(scrolls, 0);
    // A QDate matches a DateTime column that holds that day at midnight.
    EXPECT_TRUE(ds->locate(QStringLiteral("day"), QDate(2024, 3, 1)));
    EXPECT_EQ(ds->asString(QStringLiteral("name")), QStringLiteral("Petras"));
    EXPECT_EQ(scrolls, 1);
}

TEST_F(DatasetDb, InsertPostsByIdAndReadsBackDefaults)
{
    auto ds = openAll();
    std::vector<QString> events;
    ds->afterInsert = [&](Dataset& d) {
        events.push_back(QStringLiteral("afterInsert"));
        // afterInsert can already set values on the new row; this qty is checked later in the
        // stored row.
        d.setValue(QStringLiteral("qty"), 1);
    };
    ds->beforePost = [&](Dataset&) { events.push_back(QStringLiteral("beforePost")); };
    ds->afterPost = [&](Dataset&) { events.push_back(QStringLiteral("afterPost")); };
    ds->afterScroll = [&](Dataset&) { events.push_back(QStringLiteral("afterScroll")); };
    // append counts the blank row at once, giving 5, and id stays null until the database assigns
    // it during post.
    ds->append();
    EXPECT_EQ(ds->state(), Dataset::State::Insert);
    EXPECT_EQ(ds->recordCount(), 5);
    EXPECT_TRUE(ds->isNull(QStringLiteral("id")));
    ds->setValue(QStringLiteral("name"), QStringLiteral("Ąžuolas"));
    // A text amount with a space as group separator and a comma as decimal separator is parsed;
    // the money value is expected rounded to four decimals, so 1234.56789 becomes 1234.5679.
    ds->setValue(QStringLiteral("amount"), QStringLiteral("1 234,56789"));
    ds->post();
    // afterInsert comes first, then afterScroll for moving onto the new row, then beforePost and
    // afterPost around the write.
    EXPECT_EQ((std::vector<QString>{"afterInsert", "afterScroll", "beforePost", "afterPost"}), events);
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
    // After post the row is read back, so the generated id and the default 7 are visible without a
    // refresh.
    const qint64 id = ds->asInt64(QStringLiteral("id"));
    EXPECT_GT(id, 4);
    EXPECT_EQ(ds->asInteger(QStringLiteral("flag")), 7);
    EXPECT_DOUBLE_EQ(ds->asCurrency(QStringLiteral("amount")), 1234.5679);

    // A second dataset checks what was actually stored rather than what the first one holds in
    // memory.
    auto again = std::make_unique<Dataset>(&db(), QStringLiteral("T2"));
    again->setSql(QStringLiteral("select * from t_ds where id=:id"));
    // open with the :id parameter unset throws instead of binding a null.
    EXPECT_THROW(again->open(), DbError); // a parameter without a value
    again->setParam(QStringLiteral("id"), id);
    again->open();
    ASSERT_EQ(again->recordCount(), 1);
    EXPECT_EQ(again->asString(QStringLiteral("name")), QStringLiteral("Ąžuolas"));
    EXPECT_EQ(again->asInteger(QStringLiteral("qty")), 1);
    EXPECT_DOUBLE_EQ(again->asCurrency(QStringLiteral("amount")), 1234.5679);
}

TEST_F(DatasetDb, FailedBeforePostKeepsTheRowBeingEdited)
{
    auto ds = openAll();
    // Throwing Abort from beforePost stops the post before anything is written.
    ds->beforePost = [](Dataset& d) {
        if (d.isNull(QStringLiteral("qty")))
            throw Abort();
    };
    ds->edit();
    ds->setValue(QStringLiteral("qty"), QVariant());
    EXPECT_THROW(ds->post(), Abort);
    // The failed post keeps Edit state and the null qty, so the user can correct it or cancel.
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    ds->cancel();
    // cancel restores the buffered 100, and the stored row was never changed.
    EXPECT_EQ(ds->asInteger(QStringLiteral("qty")), 100);
    EXPECT_EQ(db().scalar(QStringLiteral("select qty from t_ds where name='Jonas'")).toInt(), 100);

    // setting a value outside insert/edit is an error, not a silent change
    EXPECT_THROW(ds->setValue(QStringLiteral("qty"), 5), DbError);
    // a value that is not a number for a numeric column is rejected
    ds->edit();
    EXPECT_THROW(ds->setValue(QStringLiteral("qty"), QStringLiteral("daug")), DbError);
    ds->cancel();
}

// afterWrite shares the row's transaction: when it throws, neither the row nor what it
// wrote beside it is kept, and the dataset is as it was before post.
TEST_F(DatasetDb, FailedAfterWriteUndoesTheRowAndKeepsTheEdit)
{
    auto ds = openAll();
    const QString table = QStringLiteral("select id, name, qty, note from t_ds order by id");
    // Snapshot of every stored row as text, taken before each failed post; it covers the side row
    // as well as the one being posted.
    auto stored = [&] {
        auto r = db().query(table);
        QStringList out;
        for (int i = 0; i < r->rowCount(); ++i)
            out << QStringLiteral("%1|%2|%3|%4").arg(r->value(i, 0).toString(), r->value(i, 1).toString(),
                                                     r->value(i, 2).toString(), r->value(i, 3).toString());
        return out.join(u'\n').toStdString();
    };
    bool fail = true;
    int afterPosts = 0;
    // afterWrite runs inside the post's transaction: it changes another row in the table and sets
    // note on the row being posted, then throws while fail is set.
    ds->afterWrite = [&](Dataset& d) {
        db().exec(QStringLiteral("update t_ds set qty = qty + 1 where name = 'Petras'")); // a row beside it
        d.setValue(QStringLiteral("note"), QStringLiteral("pažymėta"));
        if (fail)
            throw DbError(QStringLiteral("diskas pilnas"));
    };
    ds->afterPost = [&](Dataset&) { ++afterPosts; };
    // The same checks run once for an appended row and once for an edit of the first row.
    for (const bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        const std::string before = stored();
        ds->locate(QStringLiteral("name"), QStringLiteral("Jonas"));
        // The first row's id is kept to tell, after the second post, whether a new row was made.
        const qint64 jonas = ds->asInt64(QStringLiteral("id"));
        if (inserting)
            ds->append();
        else
            ds->edit();
        ds->setValue(QStringLiteral("name"), QStringLiteral("Ona"));
        fail = true;
        afterPosts = 0;
        // After the failed post the table must equal the snapshot, the dataset stays in Insert or
        // Edit with the typed name, and the note set inside afterWrite is gone together with its
        // modified flag; an inserted row still has no id.
        EXPECT_THROW(ds->post(), DbError);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(ds->state(), inserting ? Dataset::State::Insert : Dataset::State::Edit);
        EXPECT_EQ(ds->asString(QStringLiteral("name")), QStringLiteral("Ona"));
        EXPECT_TRUE(ds->isNull(QStringLiteral("note")));
        EXPECT_FALSE(ds->isModified(QStringLiteral("note")));
        EXPECT_EQ(ds->isNull(QStringLiteral("id")), inserting);
        EXPECT_EQ(afterPosts, 0);

        // With fail cleared the same buffer posts; afterPost fires once and the note from
        // afterWrite is both in the dataset and in the table.
        fail = false;
        ds->post();
        EXPECT_EQ(ds->state(), Dataset::State::Browse);
        EXPECT_EQ(afterPosts, 1);
        const qint64 id = ds->asInt64(QStringLiteral("id"));
        EXPECT_EQ(id != jonas, inserting);
        EXPECT_EQ(ds->asString(QStringLiteral("note")), QStringLiteral("pažymėta"));
        EXPECT_EQ(db().scalar(QStringLiteral("select name || '|' || note from t_ds where id=:id"), {{QStringLiteral("id"), id}}).toString(),
                  QStringLiteral("Ona|pažymėta"));
        // refresh rereads the table so the next round locates from stored data.
        ds->refresh();
    }
    // Each successful post adds 1 to the side row and each failed one is rolled back, so two
    // rounds give 50 + 2 = 52.
    EXPECT_EQ(db().scalar(QStringLiteral("select qty from t_ds where name='Petras'")).toInt(), 52);
}

TEST_F(DatasetDb, EditWritesChangedColumnsAndDeleteRemovesTheRow)
{
    auto ds = openAll();
    int edits = 0;
    ds->afterEdit = [&](Dataset&) { ++edits; };
    ds->locate(QStringLiteral("name"), QStringLiteral("Petras"));
    ds->edit();
    // Only day changes; the post must store the full date-time down to the seconds, which the
    // equality query below finds.
    ds->setValue(QStringLiteral("day"), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    ds->post();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from t_ds where day = :d"),
                          {{QStringLiteral("d"), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58))}}).toInt(), 1);

    ds->first();
    // Removing the first row leaves three and moves the cursor onto the next row.
    ds->remove();
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(ds->asString(QStringLiteral("name")), QStringLiteral("Jonaitis"));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from t_ds")).toInt(), 3);

    // a row another user deleted cannot be saved silently
    db().exec(QStringLiteral("delete from t_ds where name='Jonaitis'"));
    ds->edit();
    ds->setValue(QStringLiteral("qty"), 1);
    // Posting an edit of a row that is no longer stored throws instead of silently writing
    // nothing.
    EXPECT_THROW(ds->post(), DbError);
    ds->cancel();
}

TEST_F(DatasetDb, RowsReadFromAViewArePostedToItsTable)
{
    auto ds = openAll(QStringLiteral("select * from v_ds order by id"));
    // setUpdateTable points both the edit and the insert at the base table, and the new id is read
    // back after the insert.
    ds->setUpdateTable(QStringLiteral("t_ds"));
    ds->edit();
    ds->setValue(QStringLiteral("qty"), 321);
    ds->post();
    ds->append();
    ds->setValue(QStringLiteral("name"), QStringLiteral("Naujas"));
    ds->post();
    EXPECT_GT(ds->asInt64(QStringLiteral("id")), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select qty from t_ds where name='Jonas'")).toInt(), 321);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from t_ds where name='Naujas'")).toInt(), 1);
}

TEST_F(DatasetDb, WritesGoToTheStatementsOwnTableNeverASubSelects)
{
    db().execScript(QStringLiteral("CREATE TABLE t_other (id integer, name varchar(50))"));
    // Each statement mentions t_other inside a sub-select, a string literal, a line comment or a
    // block comment, or splits FROM from its table across lines; in every case the update table
    // must still come out as t_ds.
    const struct {
        const char* sql;
        const char* expectedTable;
    } cases[] = {
        {"select id, name, qty, (select count(*) from t_other o where o.id = t.id) as n from t_ds t order by id", "t_ds"},
        {"select id, name, qty, '(from t_other' as x from t_ds t -- from t_other\n order by id", "t_ds"},
        {"select id, name, qty, /* from t_other */ coalesce((select max(id) from t_other), 0) as m from t_ds order by id", "t_ds"},
        {"SELECT id, name, qty FROM\n  t_ds ORDER BY id", "t_ds"},
    };
    for (const auto& c : cases) {
        auto ds = openAll(QString::fromUtf8(c.sql));
        // updateTable is taken from the statement when the dataset opens.
        EXPECT_EQ(ds->updateTable(), QString::fromUtf8(c.expectedTable)) << c.sql;
        ds->edit();
        ds->setValue(QStringLiteral("qty"), 777);
        ds->post();
        EXPECT_EQ(db().scalar(QStringLiteral("select qty from t_ds where name='Jonas'")).toInt(), 777) << c.sql;
        // Resets qty so that the next case proves its own write.
        db().exec(QStringLiteral("update t_ds set qty=100 where name='Jonas'"));
    }
    // a name that is not a table is refused before any statement is built from it
    auto ds = openAll();
    ds->setUpdateTable(QStringLiteral("t_ds; drop table t_other"));
    ds->edit();
    ds->setValue(QStringLiteral("qty"), 1);
    EXPECT_THROW(ds->post(), DbError);
    ds->cancel();
    EXPECT_THROW(ds->remove(), DbError);
    // Both post and remove threw; the row count and the surviving t_other show that nothing was
    // deleted and the appended statement never ran.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from t_ds")).toInt(), 4);
    EXPECT_TRUE(db().tableExists(QStringLiteral("t_other")));
}

// The columns of a table outside the schema are read per connection: a second
// database with another table of the same name is written by its own columns.
TEST_F(DatasetDb, EachConnectionKeepsItsOwnColumnsOfATable)
{
    // A separate scratch database, so t_x stays apart from the fixture's tables.
    test::ScratchDatabase otherDb;
    // Round 0 and round 1 each create t_x with a different second column on a fresh connection;
    // posting column b in round 1 works only if the columns read for round 0's connection are not
    // used again.
    for (int round = 0; round < 2; ++round) {
        auto first = otherDb.openAnother();
        first->execScript(QStringLiteral("DROP TABLE IF EXISTS t_x"));
        first->execScript(round == 0 ? QStringLiteral("CREATE TABLE t_x (id integer primary key, a varchar(10))")
                                     : QStringLiteral("CREATE TABLE t_x (id integer primary key, b varchar(10))"));
        first->exec(QStringLiteral("INSERT INTO t_x (id) VALUES (1)"));
        // Declared after the connection, so the dataset is destroyed before it.
        Dataset ds(first.get(), QStringLiteral("X"));
        ds.setSql(QStringLiteral("select * from t_x"));
        ds.open();
        const QString column = round == 0 ? QStringLiteral("a") : QStringLiteral("b");
        ds.edit();
        ds.setValue(column, QStringLiteral("v%1").arg(round));
        ds.post();
        EXPECT_EQ(first->scalar(QStringLiteral("select %1 from t_x").arg(column)).toString(), QStringLiteral("v%1").arg(round));
    } // the connection of round 0 is freed before round 1 opens: its memory may be reused
}

TEST_F(DatasetDb, CalculatedColumnsFollowEveryReadAndChange)
{
    auto ds = std::make_unique<Dataset>(&db(), QStringLiteral("T"));
    ds->setSql(QStringLiteral("select * from t_ds order by id"));
    // The calculated column is declared before open, so every row has it.
    ds->addCalculatedColumn(QStringLiteral("double_qty"), FieldType::Integer);
    // double_qty stays null when qty is null, as the third row shows.
    ds->onCalcFields = [](Dataset& d) {
        if (!d.isNull(QStringLiteral("qty")))
            d.setValue(QStringLiteral("double_qty"), d.asInteger(QStringLiteral("qty")) * 2);
    };
    ds->open();
    EXPECT_EQ(ds->asInteger(QStringLiteral("double_qty")), 200);
    ds->locate(QStringLiteral("name"), QStringLiteral("Šarūnas"));
    EXPECT_TRUE(ds->isNull(QStringLiteral("double_qty")));
    ds->edit();
    ds->setValue(QStringLiteral("qty"), 4);
    EXPECT_EQ(ds->asInteger(QStringLiteral("double_qty")), 8); // while editing
    ds->post();
    EXPECT_EQ(ds->asInteger(QStringLiteral("double_qty")), 8);
    // never written to the database, and cannot be written by a caller
    EXPECT_FALSE(db().columnExists(QStringLiteral("t_ds"), QStringLiteral("double_qty")));
}

TEST_F(DatasetDb, InMemoryFilterSelectsRowsByExpression)
{
    auto ds = openAll();
    // LIKE uses * as its wildcard and ignores case, Lithuanian letters included; = on text ignores
    // case too; a null qty fails every comparison, so that row shows only for is null; a comma
    // decimal reads as a number; quoted dates compare against the DateTime column.
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"name LIKE '*jon*'", {"Jonas", "Jonaitis"}},
        {"name LIKE 'jona*'", {"Jonas", "Jonaitis"}},
        {"name LIKE '*as'", {"Jonas", "Šarūnas", "Petras"}},
        {"name LIKE '*ŠARŪ*'", {"Šarūnas"}},
        {"qty >= 100", {"Jonas", "Jonaitis"}},
        {"qty = 100", {"Jonas"}},
        {"qty < 100", {"Petras"}},
        {"qty <= 100", {"Jonas", "Petras"}},
        {"qty > 100", {"Jonaitis"}},
        {"qty <> 100", {"Jonaitis", "Petras"}},
        {"name <> 'Jonas'", {"Jonaitis", "Šarūnas", "Petras"}},
        {"amount > 99.4 AND name LIKE '*a*'", {"Šarūnas", "Petras"}},
        {"amount >= 0,1 and amount < 13", {"Jonas", "Jonaitis"}},
        {"qty is null or qty = ''", {"Šarūnas"}},
        {"qty is not null AND qty <> ''", {"Jonas", "Jonaitis", "Petras"}},
        {"note is null or note = ''", {"Jonas", "Jonaitis", "Šarūnas", "Petras"}},
        {"day >= '2024-02-01' AND day <= '2024-02-29'", {"Jonaitis", "Šarūnas"}},
        {"day = '2024-02-29'", {"Šarūnas"}},
        {"name = 'jonas'", {"Jonas"}},
    };
    // Filtering is switched on once; each setFilter then reapplies at once, so names() sees only
    // the matching rows.
    ds->setFiltered(true);
    for (const auto& c : cases) {
        ds->setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(names(*ds), c.expected) << c.filter;
    }
    // An empty filter shows all four rows again, although filtering stays on.
    ds->setFilter(QString());
    EXPECT_EQ(ds->recordCount(), 4);
}

TEST_F(DatasetDb, MalformedFilterIsRejectedAndTheOldOneStays)
{
    auto ds = openAll();
    ds->setFiltered(true);
    ds->setFilter(QStringLiteral("qty >= 100"));
    // A missing operand, text for a number, a number for a date, an unknown column, an unclosed
    // quote, a dangling AND, a missing column and an unknown operator.
    for (const char* bad : {"qty >=", "qty >= 'daug'", "day = 5", "nera = 1", "name LIKE 'x", "qty = 1 AND", "= 5", "qty ! 5"}) {
        EXPECT_THROW(ds->setFilter(QString::fromUtf8(bad)), ConfigError) << bad;
        // setFilter throws ConfigError and keeps both the old text and its two matching rows.
        EXPECT_EQ(ds->filter(), QStringLiteral("qty >= 100"));
        EXPECT_EQ(ds->recordCount(), 2) << bad;
    }
}

TEST_F(DatasetDb, LikeIgnoresCaseOfLithuanianLetters)
{
    // db().like() supplies the backend's LIKE operator; each pattern, whatever its case, must find
    // exactly one row.
    const QString sql = QStringLiteral("select name from t_ds where name %1 :p").arg(db().like());
    for (const char* pattern : {"%šarūnas%", "ŠARŪNAS", "%ARŪ%", "š%"}) {
        auto rows = db().query(sql, {{QStringLiteral("p"), QString::fromUtf8(pattern)}});
        ASSERT_EQ(rows->rowCount(), 1) << pattern;
        EXPECT_EQ(rows->textAt(0, 0), QStringLiteral("Šarūnas"));
    }
    // % and _ keep their SQL meaning: two names start with jon, and one is a single letter
    // followed by onas.
    EXPECT_EQ(db().query(sql, {{QStringLiteral("p"), QStringLiteral("jon%")}})->rowCount(), 2);
    EXPECT_EQ(db().query(sql, {{QStringLiteral("p"), QStringLiteral("_onas")}})->rowCount(), 1);
}

TEST_F(DatasetDb, DateRangesSelectTheSameRowsOnEveryBackend)
{
    // An evening time on the last day of the range and a zeroDate row are added to the four rows.
    db().exec(QStringLiteral("INSERT INTO t_ds (name, day) VALUES ('vakaras', :d)"),
              {{QStringLiteral("d"), QDateTime(QDate(2024, 2, 29), QTime(18, 30))}});
    db().exec(QStringLiteral("INSERT INTO t_ds (name, day) VALUES ('nulis', :d)"), {{QStringLiteral("d"), Database::zeroDate()}});
    const QString sql = QStringLiteral("select name from t_ds where day>=:d1 and day<=:d2 order by day, name");
    auto list = [&](const QVariant& d1, const QVariant& d2) {
        QStringList out;
        auto rows = db().query(sql, {{QStringLiteral("d1"), d1}, {QStringLiteral("d2"), d2}});
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->textAt(r, 0);
        return out;
    };
    // a date-only bound is midnight: the evening row of the last day is outside
    EXPECT_EQ(list(QDate(2024, 2, 1), QDate(2024, 2, 29)), (QStringList{"Jonaitis", "Šarūnas"}));
    EXPECT_EQ(list(QDate(2024, 2, 1), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))),
              (QStringList{"Jonaitis", "Šarūnas", "vakaras"}));
    // zeroDate is expected to be stored as midnight of the day used in these bounds, and to read
    // back as exactly that.
    EXPECT_EQ(list(QDate(1899, 12, 30), QDate(1899, 12, 30)), (QStringList{"nulis"}));
    auto rows = db().query(QStringLiteral("select day from t_ds where name='nulis'"));
    EXPECT_EQ(rows->value(0, 0).toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST_F(DatasetDb, DisplayFormatsFollowTheLocale)
{
    auto ds = openAll();
    ds->setDisplayFormat(QStringLiteral("amount"), QStringLiteral("#,##0.00"));
    ds->last();
    // Only the group separator is taken from the current locale; the test expects a comma before
    // the two decimals.
    const QString g = QLocale().groupSeparator();
    EXPECT_EQ(ds->displayText(QStringLiteral("amount")), QStringLiteral("1") + g + QStringLiteral("000") + g + QStringLiteral("000,00"));
    // A midnight DateTime is shown as its date alone.
    EXPECT_EQ(ds->displayText(QStringLiteral("day")), QStringLiteral("2024-03-01"));
    ds->locate(QStringLiteral("name"), QStringLiteral("Šarūnas"));
    // A null is shown as empty text.
    EXPECT_EQ(ds->displayText(QStringLiteral("qty")), QString());
}

TEST_F(DatasetDb, TransactionRollsBackUnlessCommitted)
{
    {
        // Transactions nest: the inner one is never committed, so its insert is undone while the
        // outer delete stands; leaving the outer scope uncommitted brings back all four rows and
        // the depth returns to 0.
        Transaction tx(db());
        db().exec(QStringLiteral("delete from t_ds"));
        {
            Transaction inner(db());
            db().exec(QStringLiteral("insert into t_ds (name) values ('vidinis')"));
        } // inner rolled back
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from t_ds")).toInt(), 0);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from t_ds")).toInt(), 4);
    EXPECT_EQ(db().transactionDepth(), 0);
    // a failed statement inside a transaction leaves nothing half done
    try {
        Transaction tx(db());
        db().exec(QStringLiteral("delete from t_ds where name='Jonas'"));
        // This insert into a missing table throws before commit, and the transaction's destructor
        // rolls back the delete.
        db().exec(QStringLiteral("insert into nera_tokios (x) values (1)"));
        tx.commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from t_ds")).toInt(), 4);
}

// A server database made with the "C" character type folds only ASCII letters in ILIKE;
// searches must still find Lithuanian letters in any case.
TEST(PostgresLikeDb, LithuanianLettersOnADatabaseWithTheCCharacterType)
{
    // Runs only on the PostgreSQL backend, and only with PGHOST set.
    if (!test::usePostgres() || qEnvironmentVariable("PGHOST").isEmpty())
        GTEST_SKIP() << "PostgreSQL only";
    ConnectionString cs;
    cs.backend = Backend::PostgreSQL;
    cs.server = qEnvironmentVariable("PGHOST");
    // qEnvironmentVariableIntValue gives 0 when PGPORT is unset or not a number, and 5432 is used
    // then.
    cs.port = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    cs.user = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    cs.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"));
    auto admin = Database::open(cs);
    // The process id keeps concurrent runs from sharing one database name; a database left over
    // under the same name is dropped first.
    const QString name = QStringLiteral("qavt_ctype_%1").arg(QCoreApplication::applicationPid());
    admin->execScript(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    // template0 is needed to create a database whose collation and character type differ from the
    // template's; both are C, so ILIKE folds only ASCII letters there.
    admin->execScript(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'").arg(name));
    {
        ConnectionString c = cs;
        c.database = name;
        // The inner scope closes this connection before the database is dropped.
        auto db = Database::open(c);
        db->execScript(QStringLiteral("CREATE TABLE k (pavadinimas varchar(50)); INSERT INTO k VALUES ('ŠARŪNAS'), ('Jonas')"));
        auto rows = db->query(QStringLiteral("SELECT pavadinimas FROM k WHERE pavadinimas %1 :p").arg(db->like()),
                              {{QStringLiteral("p"), QStringLiteral("%šarūnas%")}});
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(rows->textAt(0, 0), QStringLiteral("ŠARŪNAS"));
    }
    // FORCE drops the database even while other sessions are still connected to it.
    admin->execScript(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name));
}
