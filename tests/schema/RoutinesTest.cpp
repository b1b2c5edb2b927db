// The routines that used to live in the database as stored procedures.
#include "Rows.h"
#include "common/TestDb.h"
#include "data/Error.h"
#include "data/ServerRoutines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qav;
using namespace qav::test;

namespace {

class RoutinesDb : public DbTest {
protected:
    // The table name is spliced into the SQL text, so only literal names are passed.
    qint64 count(const QString& table)
    {
        return db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
    }
    void storeInFolder(const QVariant& folder)
    {
        // Turns on folder storage with the given path; folder may be null or blank to test
        // rejected settings.
        db().exec(QStringLiteral("UPDATE db_info SET priedai_diske = 1, priedu_adresas = :f"), {{QStringLiteral("f"), folder}});
    }
    static PriedasAddParams document(const QByteArray& bytes, const QString& name = QStringLiteral("sutartis.pdf"))
    {
        // Fixed owner and ids; only the bytes and the name vary between tests.
        PriedasAddParams p;
        p.kamPriklauso = 2;
        p.objektasId = 7;
        p.vadybininkasId = 3;
        p.tipas = 5;
        p.dydis = QStringLiteral("2Kb");
        p.pavadinimas = name;
        p.objektas = bytes;
        return p;
    }
};

// Every byte value 0 to 255, repeated 7 times for 1792 bytes, so a round trip must keep NUL and
// high bytes intact.
QByteArray allByteValues()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b.repeated(7);
}

} // namespace

TEST_F(RoutinesDb, PvmLogasKeepsOneRowPerInvoiceNumber)
{
    PvmLogasParams p;
    p.draudejasid = 5;
    p.vadybininkasid = 2;
    p.uid = 11;
    p.komentaras = QString();
    p.saskaita = QStringLiteral("JP 0001");
    p.suma = 100.5;
    p.data = QDate(2024, 3, 5);
    // p[0] to p[14] fill columns p1 to p15; all are "0" except p1.
    for (int i = 0; i < 15; ++i)
        p.p[size_t(i)] = QStringLiteral("0");
    p.p[0] = QStringLiteral("11");

    const qint64 first = add_to_pvm_logas(db(), p);
    EXPECT_GT(first, 0);
    // The invoice number alone decides whether a row exists; a changed amount still returns 0 and
    // adds nothing.
    p.suma = 999.0; // a reprint with another amount is not logged again
    EXPECT_EQ(add_to_pvm_logas(db(), p), 0);
    EXPECT_EQ(count(QStringLiteral("pvm_logas")), 1);

    p.saskaita = QStringLiteral("JP 0002");
    // A new number gets a new row with a larger id.
    EXPECT_GT(add_to_pvm_logas(db(), p), first);
    EXPECT_EQ(count(QStringLiteral("pvm_logas")), 2);

    auto row = db().query(QStringLiteral("SELECT * FROM pvm_logas WHERE id = :id"), {{QStringLiteral("id"), first}});
    ASSERT_EQ(row->rowCount(), 1);
    EXPECT_EQ(cell(*row, 0, QStringLiteral("suma")).toDouble(), 100.5);
    EXPECT_EQ(cell(*row, 0, QStringLiteral("uid")).toLongLong(), 11);
    EXPECT_EQ(cell(*row, 0, QStringLiteral("p1")).toString(), QStringLiteral("11"));
    EXPECT_EQ(cell(*row, 0, QStringLiteral("p15")).toString(), QStringLiteral("0"));
    // The QDate is stored as midnight of that day.
    EXPECT_EQ(cell(*row, 0, QStringLiteral("data")).toDateTime(), at(2024, 3, 5));

    // a second connection sees the same number as logged
    auto other = m_scratch->openAnother();
    p.saskaita = QStringLiteral("JP 0001");
    EXPECT_EQ(add_to_pvm_logas(*other, p), 0);
    EXPECT_EQ(count(QStringLiteral("pvm_logas")), 2);
}

TEST_F(RoutinesDb, DocumentsKeptInTheTableComeBackByteForByte)
{
    const QByteArray bytes = allByteValues();
    const qint64 id = priedas_add(db(), document(bytes));
    auto row = db().query(QStringLiteral("SELECT * FROM dokumentai WHERE id = :id"), {{QStringLiteral("id"), id}});
    ASSERT_EQ(row->rowCount(), 1);
    // Mode 0 keeps the bytes in the table and leaves the disk file name NULL.
    EXPECT_EQ(cell(*row, 0, QStringLiteral("saugojimo_budas")).toInt(), 0);
    EXPECT_TRUE(cell(*row, 0, QStringLiteral("failo_vardas_diske")).isNull());
    EXPECT_EQ(cell(*row, 0, QStringLiteral("pavadinimas")).toString(), QStringLiteral("sutartis.pdf"));
    EXPECT_EQ(cell(*row, 0, QStringLiteral("dydis")).toString(), QStringLiteral("2Kb"));
    EXPECT_EQ(cell(*row, 0, QStringLiteral("kam_priklauso")).toInt(), 2);
    EXPECT_EQ(cell(*row, 0, QStringLiteral("objektasid")).toInt(), 7);
    EXPECT_EQ(priedas_gauti(db(), id), bytes);
    // An empty document reads back as an empty array, while an unknown id throws.
    EXPECT_EQ(priedas_gauti(db(), priedas_add(db(), document({}))), QByteArray());
    EXPECT_THROW(priedas_gauti(db(), id + 100), DbError);
}

TEST_F(RoutinesDb, DocumentsKeptInAFolderGetAFileNameOfTheProgramsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = allByteValues();
    // Added before folder storage is turned on, so it stays in the table and must still read back
    // after the switch.
    const qint64 before = priedas_add(db(), document("senas")); // stays in the table
    // The padding checks that spaces around the stored folder path are tolerated.
    storeInFolder(QStringLiteral("  %1  ").arg(dir.path()));

    // A name with ../ must neither leave the folder nor shape the file name on disk.
    const qint64 id = priedas_add(db(), document(bytes, QStringLiteral("../../evil.txt")));
    auto row = db().query(QStringLiteral("SELECT saugojimo_budas, failo_vardas_diske, objektas FROM dokumentai WHERE id = :id"),
                          {{QStringLiteral("id"), id}});
    ASSERT_EQ(row->rowCount(), 1);
    // Mode 1 with objektas NULL means the bytes live only in the file.
    EXPECT_EQ(row->value(0, 0).toInt(), 1);
    EXPECT_TRUE(row->isNull(0, 2));
    const QString name = row->value(0, 1).toString();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // Exactly one file appears, under the name recorded in the row.
    ASSERT_EQ(files, QStringList{name});
    EXPECT_FALSE(name.contains(QStringLiteral("evil")));

    EXPECT_EQ(priedas_gauti(db(), id), bytes);
    EXPECT_EQ(priedas_gauti(db(), before), QByteArray("senas"));

    // the file is gone: a clear error, not empty bytes
    ASSERT_TRUE(QFile::remove(QDir(dir.path()).filePath(name)));
    try {
        priedas_gauti(db(), id);
        ADD_FAILURE() << "a missing file must throw";
    } catch (const DbError& e) {
        // The error text must name the missing file.
        EXPECT_TRUE(e.text().contains(name)) << qPrintable(e.text());
    }
}

TEST_F(RoutinesDb, DocumentThatCannotBeStoredAddsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Null, blank and a subfolder that does not exist are each rejected.
    const QVariant folders[] = {QVariant(), QStringLiteral("   "), dir.filePath(QStringLiteral("nera"))};
    for (const QVariant& folder : folders) {
        SCOPED_TRACE(qPrintable(folder.toString()));
        storeInFolder(folder);
        EXPECT_THROW(priedas_add(db(), document("x")), DbError);
        // A failed add leaves no row behind.
        EXPECT_EQ(count(QStringLiteral("dokumentai")), 0);
    }
    // Nothing is created in the folder, not even the missing subfolder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(RoutinesDb, OrderNoteIsAppendedOnALineOfItsOwn)
{
    struct Case {
        const char* name;
        QVariant before;
        QString after;
    };
    // Null or empty notes become the new text alone; other text gets a \n before it, except when
    // it already ends in a line break.
    const Case cases[] = {
        {"null", QVariant(), QStringLiteral("Sąsk. JP 0007")},
        {"empty", QString(), QStringLiteral("Sąsk. JP 0007")},
        {"text", QStringLiteral("Skambinti"), QStringLiteral("Skambinti\nSąsk. JP 0007")},
        {"ends with a line break", QStringLiteral("Skambinti\r\n"), QStringLiteral("Skambinti\r\nSąsk. JP 0007")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 order = insertRow(db(), QStringLiteral("uzsakymas"), {{QStringLiteral("pastabos"), c.before}});
        EXPECT_TRUE(uzsakymas_pastaba_add(db(), order, QStringLiteral("Sąsk. JP 0007")));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT pastabos FROM uzsakymas WHERE id = :id"), {{QStringLiteral("id"), order}}).toString(),
                  c.after);
    }
    // An unknown order reports false instead of throwing.
    EXPECT_FALSE(uzsakymas_pastaba_add(db(), 999999, QStringLiteral("x")));
    const qint64 order = insertRow(db(), QStringLiteral("uzsakymas"), {{QStringLiteral("pastabos"), QStringLiteral("a")}});
    // Appending 400 characters to "a" leaves "a\n" followed by only 300 of them.
    uzsakymas_pastaba_add(db(), order, QString(400, QLatin1Char('y')));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT pastabos FROM uzsakymas WHERE id = :id"), {{QStringLiteral("id"), order}}).toString(),
              QStringLiteral("a\n") + QString(300, QLatin1Char('y')));
}

TEST_F(RoutinesDb, InvoiceLogListCoversWholeDaysOfThePeriod)
{
    Database& d = db();
    const qint64 employee = insertRow(d, QStringLiteral("darbuotojai"), {{QStringLiteral("vardas"), QStringLiteral("Jonas")}, {QStringLiteral("pavarde"), QStringLiteral("Jonaitis")}});
    const qint64 buyer = insertRow(d, QStringLiteral("klientai"), {{QStringLiteral("pavadinimas"), QStringLiteral("UAB Šviesa")}, {QStringLiteral("kodas"), QStringLiteral("123456789")}, {QStringLiteral("adresas"), QStringLiteral("Gedimino pr. 1")}, {QStringLiteral("miestas"), QStringLiteral("Vilnius")}, {QStringLiteral("bankas"), QStringLiteral("Swedbank")}, {QStringLiteral("saskaita"), QStringLiteral("LT121000011101001000")}, {QStringLiteral("namutel"), QStringLiteral("852000000")}});
    const qint64 other = insertRow(d, QStringLiteral("klientai"), {{QStringLiteral("pavadinimas"), QStringLiteral("Kitas")}});

    // Dates just before, at the start of, at the very end of, and just after March, to test both
    // period edges.
    const QDateTime dates[] = {at(2024, 2, 29, 23, 59, 59), at(2024, 3, 1), at(2024, 3, 31, 23, 59, 59), at(2024, 4, 1)};
    QList<qint64> ids;
    int n = 0;
    for (const QDateTime& dt : dates) {
        PvmLogasParams p;
        // The third invoice, dated 31 March, goes to the other client.
        p.draudejasid = n == 2 ? other : buyer;
        p.vadybininkasid = employee;
        p.saskaita = QStringLiteral("JP %1").arg(++n);
        p.suma = 123.4567;
        p.data = dt;
        p.komentaras = QStringLiteral("Už reklamą");
        ids << add_to_pvm_logas(d, p);
    }

    // Client 0 means all clients, and only the two March invoices fall in 1 to 31 March, so the
    // last second of the 31st counts and 1 April at midnight does not.
    auto rows = SFlogasSP(d, QDate(2024, 3, 1), QDate(2024, 3, 31), 0);
    EXPECT_EQ(columnValues(*rows, QStringLiteral("id")), (QVariantList{ids[1], ids[2]}));
    // 123.4567 comes back as 123.46, rounded to two decimals.
    EXPECT_EQ(fourDecimalsOf(cell(*rows, 0, QStringLiteral("suma"))), QStringLiteral("123.4600"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("vadybininkas")).toString(), QStringLiteral("Jonas Jonaitis"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Draudejas")).toString(), QStringLiteral("UAB Šviesa"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("DKodas")).toString(), QStringLiteral("123456789"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("DAdresas")).toString(), QStringLiteral("Gedimino pr. 1"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Dmiestas")).toString(), QStringLiteral("Vilnius"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Ddarbotelefonas")).toString(), QStringLiteral("852000000"));
    // Bank name and account are joined with one space.
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Dbankas_as")).toString(), QStringLiteral("Swedbank LT121000011101001000"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("komentaras")).toString(), QStringLiteral("Už reklamą"));
    // These columns must exist in the result even where their values are not checked.
    for (const char* col : {"id", "vadybininkasid", "data", "draudejasid", "saskaita", "p1", "p15", "Dpvmkodas", "Dtelefonas",
                            "Dmobilus", "Dfaksas", "Demail", "Dwww", "Daasmuo", "Daasmens_tel1", "Daasmens_tel2"})
        EXPECT_GE(rows->columnIndex(QLatin1String(col)), 0) << col;

    // Filtering by buyer over February to April keeps invoices 1, 2 and 4 and drops the other
    // client's third.
    auto one = SFlogasSP(d, QDate(2024, 2, 1), QDate(2024, 4, 30), buyer);
    EXPECT_EQ(columnValues(*one, QStringLiteral("id")), (QVariantList{ids[0], ids[1], ids[3]}));
}
