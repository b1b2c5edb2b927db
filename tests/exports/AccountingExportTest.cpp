/*
 * Tests the text files written for the accounting program. It covers AccountingFile's rules for
 * numbers, texts, code page and lines, the history export of pvm_logas entries, and the payments
 * export with its agency-discount normalisation of imokos. The database fixtures insert rows
 * through insert() and compare whole files with expected files by name. writeHistory and
 * writePayments take a file path directly, while exportHistory and exportPayments first ask
 * dialogs for a file, add .txt where needed and report "Duomenys paruošti..." when done. The last
 * two tests reach the payments export through the payments window, whose hooks each test installs
 * and then resets.
 */
#include "ExportFixture.h"
#include "data/Settings.h"
#include "exports/AccountingExport.h"
#include "exports/AccountingFile.h"
#include "exports/PaymentsWindowExports.h"
#include "data/TDM.h"
#include "payments/PaymentsWindowState.h"
#include "payments/windows/TfmImokos.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>

using namespace qav;
using namespace qav::test;
using namespace qav::test::exportfx;

TEST(AccountingFileTest, NumbersInTheGeneralFormat)
{
    const QLocale lt(QLocale::Lithuanian, QLocale::Lithuania);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Numbers use the locale's decimal separator, no grouping, no exponent and at most 15
    // significant digits, so the float noise of 0.1 + 0.2 - 0.3 and a negative zero both come out
    // as "0".
    const struct {
        double v;
        const char* lt;
    } cases[] = {
        {81, "81"},
        {17.01, "17,01"},
        {81 + 81 * 21 / 100.0, "98,01"},
        {100.0006, "100,0006"},
        {-0.0, "0"},
        {-2.5, "-2,5"},
        {0.1 + 0.2 - 0.3, "0"},
        {1234567.125, "1234567,125"},
        {1e16, "10000000000000000"},
        {0.000012, "0,000012"},
        {1.0 / 3.0, "0,333333333333333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountingFile::number(c.v, lt), QString::fromUtf8(c.lt)) << c.v;
    EXPECT_EQ(AccountingFile::number(17.01, us), QStringLiteral("17.01"));
}

TEST(AccountingFileTest, TextsAndCodePage)
{
    // Semicolons become commas and each line break or tab becomes one space, with a CR LF pair
    // giving a single space, so a value can't split a field or a line.
    EXPECT_EQ(AccountingFile::text(QStringLiteral("a;b\r\nc\td\ne")), QStringLiteral("a,b c d e"));
    // Lithuanian letters map to single bytes of Windows-1257, and a character with no place in
    // that code page is written as '?'.
    EXPECT_EQ(AccountingFile::toWindows1257(QStringLiteral("ĄČĘĖĮŠŲŪŽ ąčęėįšųūž €中")),
              QByteArray("\xC0\xC8\xC6\xCB\xC1\xD0\xD8\xDB\xDE \xE0\xE8\xE6\xEB\xE1\xF0\xF8\xFB\xFE \x80?"));
    // Fields are joined with ';', empty ones are kept, and each line ends in CR LF.
    EXPECT_EQ(AccountingFile::line({QStringLiteral("a"), QString(), QStringLiteral("b")}), QByteArray("a;;b\r\n"));
    // A .txt extension is added only when the name has none.
    EXPECT_EQ(AccountingFile::withExtension(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x.txt"));
    EXPECT_EQ(AccountingFile::withExtension(QStringLiteral("/tmp/x.csv")), QStringLiteral("/tmp/x.csv"));
    EXPECT_EQ(AccountingFile::defaultFileName(), QDir::home().filePath(QStringLiteral("vq-stekas.txt")));
}

// ---- history export ----

class HistoryExportDb : public ExportFixture {
protected:
    // One employee and two clients, the second with a semicolon, a line break and a character
    // outside Windows-1257, plus three log entries: two in March 2025 and one in April.
    void SetUp() override
    {
        ExportFixture::SetUp();
        if (IsSkipped())
            return;
        const qint64 e = insert("darbuotojai", {{"vardas", "Jonas"}, {"pavarde", "Žemaitis"}});
        c1 = insert("klientai", {{"pavadinimas", "UAB Ąžuolas"}, {"kodas", "300"}, {"adresas", "  Gedimino 1 "},
                                 {"pvmkodas", "LT300"}, {"bankas", "SEB"}, {"saskaita", "LT01"}});
        c2 = insert("klientai", {{"pavadinimas", "Kab; Lin\nija 中"}});
        insert("pvm_logas", {{"data", day(2025, 3, 1)}, {"draudejasid", c1}, {"vadybininkasid", e}, {"suma", 121.5},
                             {"saskaita", "AG 00012"}, {"p1", "12"}, {"p3", " 15 "}});
        insert("pvm_logas", {{"data", day(2025, 3, 2)}, {"draudejasid", c2}, {"vadybininkasid", e}, {"suma", 10},
                             {"saskaita", "AG 00013"}, {"p1", ""}, {"p2", "7"}});
        insert("pvm_logas", {{"data", day(2025, 4, 1)}, {"draudejasid", c1}, {"vadybininkasid", e}, {"suma", 5},
                             {"saskaita", "AG 00014"}, {"p1", "1"}});
    }
    qint64 c1 = 0, c2 = 0;
};

TEST_F(HistoryExportDb, WritesTheHeaderAndOneLinePerEntryOfThePeriod)
{
    const QString file = path(QStringLiteral("h.txt"));
    // The return value is the number of entry lines written: 2 for March.
    EXPECT_EQ(AccountingExport::writeHistory(db(), file, QDate(2025, 3, 1), QDate(2025, 3, 31), 0), 2);
    EXPECT_EQ(bytes(file), expected("history.txt"));

    // one client, and an empty period
    AccountingExport::writeHistory(db(), file, QDate(2025, 3, 1), QDate(2025, 3, 31), c2);
    // Client c2 alone: the header plus its one March entry make two CR LF line ends.
    EXPECT_EQ(bytes(file).count("\r\n"), 2);
    // May has no entries, so 0 lines are written and the file, overwritten, holds only the header.
    EXPECT_EQ(AccountingExport::writeHistory(db(), file, QDate(2025, 5, 1), QDate(2025, 5, 31), 0), 0);
    EXPECT_EQ(bytes(file), expected("history-header-only.txt"));
}

TEST_F(HistoryExportDb, DecimalPointLocale)
{
    const QString file = path(QStringLiteral("h.txt"));
    // Same data with a US locale: amounts use a decimal point instead of a comma.
    AccountingExport::writeHistory(db(), file, QDate(2025, 3, 1), QDate(2025, 3, 1), c1, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(bytes(file), expected("history-decimal-point.txt"));
}

TEST_F(HistoryExportDb, SaveDialogRemembersTheFileAndAddsTxt)
{
    const QString chosen = path(QStringLiteral("stekui"));
    // The chosen name has no extension, so both the file and the FileName remembered under "SF
    // Logas" end in .txt.
    dialogs.answerFile(chosen);
    EXPECT_TRUE(AccountingExport::exportHistory(db(), dialogs, QDate(2025, 3, 1), QDate(2025, 3, 31), 0));
    EXPECT_EQ(bytes(chosen + QStringLiteral(".txt")), expected("history.txt"));
    EXPECT_EQ(Settings::read(QStringLiteral("SF Logas"), QStringLiteral("FileName")), chosen + QStringLiteral(".txt"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Duomenys paruošti...")});

    // cancelled: nothing happens
    dialogs.clear();
    // An empty answer means cancel: false, and no message at all.
    dialogs.answerFile(QString());
    EXPECT_FALSE(AccountingExport::exportHistory(db(), dialogs, QDate(2025, 3, 1), QDate(2025, 3, 31), 0));
    EXPECT_TRUE(dialogs.messages.empty());

    // a file that cannot be created: the system's text, no "ready"
    dialogs.answerFile(path(QStringLiteral("no/such/dir/x.txt")));
    // A path through folders that don't exist can't be opened; the one error carries the system's
    // text, and the ready message is not shown.
    EXPECT_FALSE(AccountingExport::exportHistory(db(), dialogs, QDate(2025, 3, 1), QDate(2025, 3, 31), 0));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Dialogs::Kind::Error);
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());
    EXPECT_NE(dialogs.messages[0].text, QStringLiteral("Duomenys paruošti..."));
}

// ---- payments export ----

class PaymentsExportDb : public ExportFixture {
protected:
    // c1 and c2 are direct buyers, p1 is an intermediary with full contact data, and e2's first
    // name has spaces around it; most payments fall in March 2025 under invoice series AG.
    void SetUp() override
    {
        ExportFixture::SetUp();
        if (IsSkipped())
            return;
        e1 = insert("darbuotojai", {{"vardas", "Jonas"}, {"pavarde", "Žemaitis"}});
        e2 = insert("darbuotojai", {{"vardas", "  Ona "}});
        c1 = insert("klientai", {{"pavadinimas", "UAB Ąžuolas"}, {"kodas", "300"}, {"nadresas", "Gedimino 1"},
                                 {"nmiestas", "Vilnius"}, {"pvmkodas", "LT300"}, {"saskaita", "LT01"}, {"tarpininkas", 0}});
        c2 = insert("klientai", {{"pavadinimas", "Kab; Lin\nija 中"}, {"nmiestas", "Kaunas"}, {"tarpininkas", 0}});
        p1 = insert("klientai", {{"pavadinimas", "UAB Tarpininkas"}, {"kodas", "222"}, {"nadresas", "Pylimo 2"},
                                 {"ntelefonas", "8521"}, {"nmobtelefonas", "8612"}, {"nfaksas", "8523"}, {"nnamutel", "8524"},
                                 {"email", "p@t.lt"}, {"asmuo", "Petras"}, {"asmens_telefonas1", "861"},
                                 {"asmens_telefonas2", "862"}, {"saskaita", "LT99"}, {"tarpininkas", 1}});
        // two contracts valid at once: the lower id counts
        insert("sut_su_partn", {{"pid", p1}, {"sid", 1}, {"nuo", day(2025, 1, 1)}, {"iki", day(2025, 12, 31)},
                                {"skelbimas", 10}, {"reklama", 15}});
        // Same partner and period as the first contract but with rates of 50; the tests expect the
        // first contract's 10 and 15.
        insert("sut_su_partn", {{"pid", p1}, {"sid", 2}, {"nuo", day(2025, 1, 1)}, {"iki", day(2025, 12, 31)},
                                {"skelbimas", 50}, {"reklama", 50}});

        const qint64 o1 = order(c1, e1, p1, 0);
        // Two payments of one order under invoice 00001 make one line for that invoice and buyer.
        pay(o1, day(2025, 3, 3), 60, 6, 0, "00001", day(2025, 3, 5));
        pay(o1, day(2025, 3, 10), 40, 4, 0, "00001", day(2025, 3, 5));
        // g2 has null anpr and an, which the normalisation must leave null.
        g2 = pay(order(c1, e1, 0, 0), day(2025, 3, 12), 50, 5, 0, "00002", day(2025, 3, 12), QVariant(), QVariant());
        // Invoice 00003 has no invoice date, so the file shows the from-date text there.
        pay(order(c2, e2, 0, 0), day(2025, 3, 15), 10, 0, 0, "00003", QVariant());
        // g4 is detail type 1 with p1 billing its client, amounts 200 and 50, and anpr starting at
        // 0.
        g4 = pay(order(c2, e1, p1, 1), day(2025, 3, 20), 200, 50, 1, "00004", day(2025, 3, 20));
        // Invoice 00005 is shared by two buyers, so it yields two lines.
        pay(order(c1, e1, 0, 0), day(2025, 3, 25), 30, 0, 0, "00005", day(2025, 3, 25));
        pay(order(c2, e1, 0, 0), day(2025, 3, 25), 30, 0, 0, "00005", day(2025, 3, 25));
        // Employee 9999 has no row; this payment's invoice 00006 is the one the warning names.
        pay(order(c1, 9999, 0, 0), day(2025, 3, 26), 5, 0, 0, "00006", day(2025, 3, 26));
        pay(order(c1, e1, 0, 0), day(2025, 3, 27), 7, 0, 0, QVariant(), QVariant());          // no invoice
        pay(order(c1, e1, 0, 0), day(2025, 4, 2), 7, 0, 0, "00007", day(2025, 4, 2));        // after the period
    }

    // Every order is dated 1 March 2025 with status 0; partner 0 is used for orders without one,
    // and toPartner fills sask_tarp_klientui.
    qint64 order(qint64 client, qint64 employee, qint64 partner, int toPartner)
    {
        return insert("uzsakymas", {{"klientasid", client}, {"darbuotojasid", employee}, {"partnerisid", partner},
                                    {"sask_tarp_klientui", toPartner}, {"data", day(2025, 3, 1)}, {"statusas", 0}});
    }
    // anpr and an default to 0; pass QVariant() for SQL NULL. The series is always AG and sumoketa
    // always 0.
    qint64 pay(qint64 order, const QDateTime& d, double suma, double suman, int type, const QVariant& invoice,
               const QVariant& invoiceDate, const QVariant& anpr = 0, const QVariant& an = 0)
    {
        return insert("imokos", {{"uid", order}, {"data", d}, {"suma", suma}, {"suman", suman}, {"detales_tipas", type},
                                 {"saskaita", invoice}, {"serija", "AG"}, {"sask_data", invoiceDate}, {"anpr", anpr},
                                 {"an", an}, {"sumoketa", 0}});
    }

    // March 2025, with the from-date text given in ISO form.
    PaymentsExportInput march(bool byInvoiceDate = false) const
    {
        return {QDate(2025, 3, 1), QDate(2025, 3, 31), byInvoiceDate, QStringLiteral("2025-03-01")};
    }

    qint64 e1 = 0, e2 = 0, c1 = 0, c2 = 0, p1 = 0, g2 = 0, g4 = 0;
};

TEST_F(PaymentsExportDb, OneLinePerInvoiceAndBuyerWithItsAmounts)
{
    const QString file = path(QStringLiteral("p.txt"));
    // Done means the file was written; the messages arrive in order, the 00006 warning before the
    // ready note.
    EXPECT_EQ(AccountingExport::writePayments(db(), dialogs, file, march()), AccountingExport::PaymentsOutcome::Done);
    EXPECT_EQ(bytes(file), expected("payments.txt"));
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{
                                    {Dialogs::Kind::Warning, QStringLiteral("Problema su sąskaita: 00006")},
                                    {Dialogs::Kind::Plain, QStringLiteral("Duomenys paruošti...")}}));
    // the agency discount after the normalisation: anpr 15, suma 200, suman 50 -> an 22.5;
    // a null anpr keeps a null an
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select an from imokos where id=:id"), {{QStringLiteral("id"), g4}}).toDouble(), 22.5);
    // anpr 15 is the first contract's reklama rate, the one this type-1 payment takes.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select anpr from imokos where id=:id"), {{QStringLiteral("id"), g4}}).toDouble(), 15);
    EXPECT_TRUE(scalar(QStringLiteral("select an from imokos where id=:id"), {{QStringLiteral("id"), g2}}).isNull());
}

TEST_F(PaymentsExportDb, AgencyDiscountFromTheContractOfTheOrderDate)
{
    // Only this payment remains: type 3 with null discounts, on an order through p1 dated 3 March,
    // filtered by invoice date.
    db().exec(QStringLiteral("delete from imokos"));
    const qint64 o = order(c1, e1, p1, 0);
    const qint64 id = pay(o, day(2025, 3, 3), 200, 50, 3, "00010", day(2025, 3, 3), QVariant(), QVariant());
    AccountingExport::writePayments(db(), dialogs, path(QStringLiteral("p.txt")), march(true));
    // an additional service takes the ads rate: anpr 10, an = (200 - 50) * 10 / 100
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select anpr from imokos where id=:id"), {{QStringLiteral("id"), id}}).toDouble(), 10);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select an from imokos where id=:id"), {{QStringLiteral("id"), id}}).toDouble(), 15);
}

TEST_F(PaymentsExportDb, MissingContractStopsWithTheTableUnchanged)
{
    // p2 is an intermediary with no sut_su_partn row, so no discount can be found for its payment.
    const qint64 p2 = insert("klientai", {{"pavadinimas", "Be sutarties"}, {"tarpininkas", 1}});
    pay(order(c1, e1, p2, 0), day(2025, 3, 28), 10, 0, 0, "00008", day(2025, 3, 28));
    // an empty number with a date: the invoice-date normalisation would clear it
    pay(order(c1, e1, 0, 0), day(2025, 3, 29), 10, 0, 0, "", day(2025, 3, 29));
    const QString snapshot = QStringLiteral(
        "select id, anpr, an, suman, sask_data from imokos order by id");
    // The snapshot taken before the export; every cell must read the same afterwards, so none of
    // the normalisation's updates may remain.
    const auto before = db().query(snapshot);

    const QString file = path(QStringLiteral("p.txt"));
    EXPECT_EQ(AccountingExport::writePayments(db(), dialogs, file, march()), AccountingExport::PaymentsOutcome::NoContract);
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{
                                    {Dialogs::Kind::Error,
                                     QStringLiteral("Nenurodyta partnerio agenturinė nuolaida... Partneris: Be sutarties")}}));
    // Even after NoContract the file holds the header line.
    EXPECT_EQ(bytes(file), expected("payments-header-only.txt"));
    const auto after = db().query(snapshot);
    ASSERT_EQ(after->rowCount(), before->rowCount());
    for (int r = 0; r < after->rowCount(); ++r)
        for (int c = 0; c < after->columnCount(); ++c)
            EXPECT_EQ(after->value(r, c), before->value(r, c)) << "row " << r << " column " << c;
}

TEST_F(PaymentsExportDb, EmptyPeriodWritesTheHeaderOnly)
{
    // January 2024 holds no payments; the answered name gains .txt, and the export still reports
    // success with the ready message.
    dialogs.answerFile(path(QStringLiteral("tuscias")));
    EXPECT_TRUE(AccountingExport::exportPayments(db(), dialogs, {QDate(2024, 1, 1), QDate(2024, 1, 31), true, QString()}));
    EXPECT_EQ(bytes(path(QStringLiteral("tuscias.txt"))), expected("payments-header-only.txt"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Duomenys paruošti...")});
}

// The payments window's "&Stekui" reaches this export with the window's period, its
// "Pagal sąsk. išr. datą" and its from-date text.
TEST_F(PaymentsExportDb, PaymentsWindowStekuiButtonWritesTheFile)
{
    // Connects the payments window's export buttons to AccountingExport; they are reset at the end
    // so later tests see no hooks.
    installPaymentsWindowExports();
    TDM dm;
    // The window gets its own connection to the same scratch database, so it sees the fixture's
    // rows.
    dm.setDatabase(m_scratch->openAnother());
    {
        TfmImokos w(dm, dialogs);
        // The window lives on the stack, so closing it must not delete it.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.fromBox(0)->setDate(QDate(2025, 3, 1));
        w.toBox(0)->setDate(QDate(2025, 3, 31));
        QPushButton* stekui = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Stekui"))
                stekui = b;
        ASSERT_NE(stekui, nullptr);
        EXPECT_TRUE(stekui->isEnabled());
        // Unchecking makes the window filter by payment date, matching march() with byInvoiceDate
        // false.
        for (QCheckBox* c : w.findChildren<QCheckBox*>())
            if (c->text() == QStringLiteral("Pagal sąsk. išr. datą"))
                c->setChecked(false);
        dialogs.answerFile(path(QStringLiteral("stekas")));
        stekui->click();
    }
    // The hooks are global and are cleared only after the window has been destroyed at the end of
    // the block.
    paymentsWindowHooks() = {};
    // invoice 00003 has no date: the from-date box's text stands in
    QByteArray want = expected("payments.txt");
    // The only difference from payments.txt: the window's from-date text uses dots where march()
    // used dashes.
    want.replace("00003;2025-03-01;", "00003;2025.03.01;");
    EXPECT_EQ(bytes(path(QStringLiteral("stekas.txt"))), want);
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Problema su sąskaita: 00006"), QStringLiteral("Duomenys paruošti...")}));
}

// Each "Excel" of the payments window waits for its own list's first search.
TEST_F(PaymentsExportDb, PaymentsWindowExcelButtonsWaitForTheirSearch)
{
    installPaymentsWindowExports();
    TDM dm;
    dm.setDatabase(m_scratch->openAnother());
    {
        TfmImokos w(dm, dialogs);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QList<QPushButton*> sheets;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Excel"))
                sheets << b;
        // Four lists with four Excel buttons, all disabled before any search.
        ASSERT_EQ(sheets.size(), 4);
        auto enabled = [&] {
            int n = 0;
            for (QPushButton* b : sheets)
                n += b->isEnabled() ? 1 : 0;
            return n;
        };
        EXPECT_EQ(enabled(), 0);
        const std::function<void()> searches[] = {[&] { w.search(); }, [&] { w.searchClientDebts(); },
                                                  [&] { w.searchPartnerDebts(); }, [&] { w.searchTurnover(); }};
        // The searches run in order, and each enables exactly one more button, its own list's.
        for (int i = 0; i < 4; ++i) {
            searches[i]();
            EXPECT_EQ(enabled(), i + 1);
        }
    }
    paymentsWindowHooks() = {};
}
