/*
 * Tests the payment search that BuildPaymentSearch builds and RunPaymentSearch runs on a prepared
 * list. It also tests the client lookup and the helpers for payment state and payment-method
 * captions. search() opens a fresh list for each call and returns the fixture numbers of its rows
 * through nr(), so expectations read as p-indexes in list order. Tests cover each search control
 * alone and combined, the list's columns and the grouped per-invoice query, and the failure after
 * a view is dropped. They also cover literal matching of an SQL injection corpus and of hostile
 * numbers, and a lookup that finds none, one or several clients.
 */
#include "PaymentsFixture.h"
#include "common/HostileInput.h"
#include "common/ScriptedDialogs.h"
#include "data/Dataset.h"
#include "payments/ClientLookup.h"
#include "payments/PaymentSearch.h"
#include "payments/PaymentStates.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace qav;
using namespace qav::test;

namespace {

using Kind = PaymentInvoiceKind;
using Detail = PaymentDetailKind;

// Only the period is set; every other criterion keeps its default, which the "without number" case
// shows lists unnumbered payments.
PaymentSearchCriteria year2024()
{
    PaymentSearchCriteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 12, 31);
    return c;
}

} // namespace

class PaymentSearchDb : public PaymentsDb {
protected:
    // The fixture numbers of the rows a search lists, in list order.
    std::vector<int> search(const PaymentSearchCriteria& c)
    {
        Dataset list(&db());
        PreparePaymentList(list);
        ScriptedDialogs dialogs;
        EXPECT_TRUE(RunPaymentSearch(list, BuildPaymentSearch(c, db().like()), dialogs));
        EXPECT_TRUE(dialogs.messages.empty());
        std::vector<int> out;
        for (int r = 0; r < list.recordCount(); ++r)
            out.push_back(nr(list.idAt(r)));
        return out;
    }
};

TEST_F(PaymentSearchDb, ControlsSelectRowsInListOrder)
{
    struct Case {
        const char* name;
        std::function<void(PaymentSearchCriteria&)> set;
        std::vector<int> expected;
    };
    // A number with spaces, " 06 ", is trimmed and finds only 0006. "0_0" finds nothing because
    // the underscore is matched literally, though as a LIKE wildcard it would match inside 0005. A
    // partner id of 0 adds no partner filter.
    const Case cases[] = {
        // nulls first, then the blank number; each by payment date
        {"without number", [](auto&) {}, {1, 4, 6, 7, 9, 3}},
        // a blank number is listed under "with number" too
        {"with number", [](auto& c) { c.invoiceKind = Kind::WithNumber; }, {3, 2, 5, 8}},
        {"any", [](auto& c) { c.invoiceKind = Kind::Any; }, {1, 4, 6, 7, 9, 3, 2, 5, 8}},
        {"client", [&](auto& c) { c.invoiceKind = Kind::Any; c.clientId = alfa; }, {1, 9, 3, 2, 8}},
        {"partner", [&](auto& c) { c.invoiceKind = Kind::Any; c.partnerId = pa; }, {6, 7}},
        {"partner 0 is none", [&](auto& c) { c.clientId = gama; c.partnerId = 0; }, {6, 7}},
        {"by invoice date",
         [](auto& c) {
             c.invoiceKind = Kind::Any;
             // The period now applies to the invoice date rather than the payment date.
             c.byInvoiceDate = true;
             c.from = QDate(2024, 2, 1);
             c.to = QDate(2024, 2, 29);
         },
         {2, 5}},
        {"number part", [](auto& c) { c.invoiceKind = Kind::Any; c.invoiceNumber = QStringLiteral(" 06 "); }, {5}},
        {"number wildcard literal", [](auto& c) { c.invoiceKind = Kind::Any; c.invoiceNumber = QStringLiteral("0_0"); }, {}},
        {"ads and text", [](auto& c) { c.invoiceKind = Kind::Any; c.detailKind = Detail::AdsAndText; }, {1, 4, 7, 9, 3, 5}},
        {"advertising", [](auto& c) { c.invoiceKind = Kind::Any; c.detailKind = Detail::AdvertisingOnly; }, {6, 2, 8}},
        {"debts", [](auto& c) { c.invoiceKind = Kind::Any; c.onlyDebts = true; }, {1, 4, 6, 7, 9, 3, 8}},
        {"next year", [](auto& c) { c.from = QDate(2025, 1, 1); c.to = QDate(2025, 12, 31); }, {11}},
        {"all at once",
         [&](auto& c) {
             // All criteria combine: only p8, alfa's advertising debt through pb numbered 0007,
             // passes them all.
             c.clientId = alfa;
             c.partnerId = pb;
             c.invoiceKind = Kind::WithNumber;
             c.invoiceNumber = QStringLiteral("0007");
             c.detailKind = Detail::AdvertisingOnly;
             c.onlyDebts = true;
         },
         {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the 2024 period and changes only what it sets.
        PaymentSearchCriteria crit = year2024();
        c.set(crit);
        EXPECT_EQ(search(crit), c.expected);
    }
}

TEST_F(PaymentSearchDb, ListColumnsStatesAndGroupedQuery)
{
    Dataset list(&db());
    PreparePaymentList(list);
    ScriptedDialogs dialogs;
    PaymentSearchCriteria c = year2024();
    c.invoiceKind = Kind::Any;
    const PaymentQueries q = BuildPaymentSearch(c, db().like());
    ASSERT_TRUE(RunPaymentSearch(list, q, dialogs));
    // locate() moves the current row, and value() reads from that row.
    auto at = [&](int n, const char* column) {
        EXPECT_TRUE(list.locate(QStringLiteral("id"), p[n]));
        return list.value(QLatin1String(column)).toString();
    };
    EXPECT_EQ(at(1, "Imokos_statusas"), QStringLiteral("Skola"));
    EXPECT_EQ(at(2, "Imokos_statusas"), QStringLiteral("Sumokėta")); // 150 + 21 % = 181.5
    EXPECT_EQ(at(3, "Imokos_statusas"), QStringLiteral("100 % nuolaida"));
    EXPECT_EQ(at(5, "Imokos_statusas"), QStringLiteral("Sumokėta")); // 121
    EXPECT_EQ(at(1, "Mokejimo_budas"), QStringLiteral("Pavedimu"));
    EXPECT_EQ(at(6, "Tarpininkas"), QStringLiteral("Tarpininkas A"));
    EXPECT_EQ(at(1, "Tarpininkas"), QString());
    EXPECT_EQ(at(6, "Klientas"), QStringLiteral("Gama"));
    EXPECT_EQ(at(6, "reklama"), QStringLiteral("Maketas 1"));
    // The current row is still p6, whose invoice date is empty; p2's shows as yyyy.MM.dd.
    EXPECT_EQ(list.displayText(QStringLiteral("sask_data")), QString());
    ASSERT_TRUE(list.locate(QStringLiteral("id"), p[2]));
    EXPECT_EQ(list.displayText(QStringLiteral("sask_data")), QStringLiteral("2024.02.11"));

    // the grouped query: one row per invoice with the same conditions and values
    auto g = db().query(q.grouped, q.params);
    // the unnumbered payments of alfa, beta, gama with pa, alfa with pb; '', 0005, 0006, 0007
    ASSERT_EQ(g->rowCount(), 8);
    // The rows come with the null number first and 0007 last; 0007's total is 80.
    const int cNr = g->columnIndex(QStringLiteral("saskaita"));
    const int cSum = g->columnIndex(QStringLiteral("sumat"));
    EXPECT_TRUE(g->isNull(0, cNr));
    EXPECT_EQ(g->value(7, cNr).toString(), QStringLiteral("0007"));
    EXPECT_DOUBLE_EQ(g->value(7, cSum).toDouble(), 80);
}

TEST_F(PaymentSearchDb, FailedOpenWarnsAndLeavesListClosed)
{
    Dataset list(&db());
    PreparePaymentList(list);
    ScriptedDialogs dialogs;
    PaymentQueries q = BuildPaymentSearch(year2024(), db().like());
    ASSERT_TRUE(RunPaymentSearch(list, q, dialogs));
    // The view is dropped after a successful run, so the second run of the same queries fails.
    db().exec(QStringLiteral("drop view imokos_view_sask"));
    EXPECT_FALSE(RunPaymentSearch(list, q, dialogs));
    // The failed run leaves the list closed and shows one warning.
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Dialogs::Kind::Warning, QStringLiteral("Atnaujinkite programą.....")}}));
}

// Each line of an injection corpus typed into the invoice-number, client name and client
// code boxes: nothing changes, and a text matches only where it stands literally.
TEST_F(PaymentSearchDb, InjectionCorpusMatchesLiterally)
{
    // the SQL injection list of Debian's wfuzz package, installed by scripts/setup
    QFile f(QStringLiteral("/usr/share/wfuzz/wordlist/Injections/SQL.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines;
    // A trailing '\r' is removed so files with either line ending read the same; blank lines are
    // skipped.
    for (QByteArray l : f.readAll().split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        if (!l.trimmed().isEmpty())
            lines << QString::fromUtf8(l);
    }
    // More than 100 lines guards against an empty or wrong file.
    ASSERT_GT(lines.size(), 100);
    // one payment and one client carry a line of the corpus
    const QString carried = QStringLiteral("' or 1=1--");
    ASSERT_TRUE(lines.contains(carried));
    db().exec(QStringLiteral("update imokos set saskaita=:s where id=:id"), {{QStringLiteral("s"), carried}, {QStringLiteral("id"), p[9]}});
    // A new client whose name and code are then both set to the carried line.
    const qint64 odd = client("x", "y", 1, 0, 1, 0);
    db().exec(QStringLiteral("update klientai set pavadinimas=:s, kodas=:s where id=:id"), {{QStringLiteral("s"), carried}, {QStringLiteral("id"), odd}});
    // One number holds both counts, so a single comparison catches rows added or removed in either
    // table: 12 payments and 7 clients give 12007.
    const QString counts = QStringLiteral("select (select count(*) from imokos) * 1000 + (select count(*) from klientai) from db_info");
    const QVariant before = scalar(counts);

    Dataset rows(&db());
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        PaymentSearchCriteria c = year2024();
        c.invoiceKind = Kind::Any;
        c.invoiceNumber = line;
        // A line may find rows only if its trimmed text is part of a stored number or of the
        // carried line; any other line must find nothing.
        const bool literal = QStringLiteral("0005 0006 0007 ").append(carried).contains(line.trimmed());
        const std::vector<int> found = search(c);
        if (!literal) {
            EXPECT_TRUE(found.empty());
        }
        // The carried line finds p9 alone.
        if (line.trimmed() == carried) {
            EXPECT_EQ(found, std::vector<int>{9});
        }
        for (bool byCode : {false, true}) {
            std::vector<qint64> chosen;
            // The chooser records every offered client id and cancels, so nothing is taken.
            const LookedUpClient r = LookUpClient(rows, byCode, line, [&](Dataset& ds) {
                for (ds.first(); !ds.eof(); ds.next())
                    chosen.push_back(ds.asInt64(QStringLiteral("id")));
                return false;
            });
            for (qint64 id : chosen) {
                const QString name = scalar(QStringLiteral("select %1 from klientai where id=%2")
                                                .arg(byCode ? QStringLiteral("kodas") : QStringLiteral("pavadinimas"))
                                                .arg(id))
                                         .toString();
                // Every offered client's name or code contains the line, ignoring case.
                EXPECT_TRUE(name.contains(line, Qt::CaseInsensitive)) << name.toStdString();
            }
            if (line == carried) {
                // The carried line offers only the client that holds it.
                EXPECT_EQ(chosen, std::vector<qint64>{odd});
            }
            (void)r;
        }
    }
    // No search or lookup added or removed rows, and the view still lists payments.
    EXPECT_EQ(scalar(counts), before);
    EXPECT_TRUE(scalar(QStringLiteral("select count(*) from imokos_view_sask")).toInt() > 0);
}

TEST_F(PaymentSearchDb, ClientLookupNoneOneSeveral)
{
    Dataset rows(&db());
    int dialogShown = 0;
    bool confirm = true;
    // the selection dialog's rule: one row is taken, several ask
    auto choose = [&](Dataset& ds) {
        if (ds.recordCount() == 1)
            return true;
        ++dialogShown;
        ds.last();
        return confirm;
    };
    // "alf" matches one client, taken with its id, name and code and without the dialog.
    LookedUpClient r = LookUpClient(rows, false, QStringLiteral("alf"), choose);
    EXPECT_EQ(r.outcome, LookedUpClient::Outcome::Taken);
    EXPECT_EQ(r.id, alfa);
    EXPECT_EQ(r.name, QStringLiteral("UAB Alfa"));
    EXPECT_EQ(r.code, QStringLiteral("111"));
    EXPECT_EQ(dialogShown, 0);

    // Three matches: the chooser takes the last in name order.
    r = LookUpClient(rows, true, QStringLiteral("90"), choose); // three intermediaries' codes
    EXPECT_EQ(dialogShown, 1);
    EXPECT_EQ(r.outcome, LookedUpClient::Outcome::Taken);
    EXPECT_EQ(r.id, pb); // ordered by name: Senas, Tarpininkas A, Tarpininkas B
    // enablesClear is true whenever a client matched, even when the choice is cancelled.
    EXPECT_TRUE(r.enablesClear());

    confirm = false;
    // Cancelling the dialog leaves id 0.
    r = LookUpClient(rows, false, QStringLiteral("tarpininkas"), choose);
    EXPECT_EQ(r.outcome, LookedUpClient::Outcome::Cancelled);
    EXPECT_EQ(r.id, 0);
    EXPECT_TRUE(r.enablesClear());

    // No match gives None and leaves clearing off.
    r = LookUpClient(rows, false, QStringLiteral("nėra tokio"), choose);
    EXPECT_EQ(r.outcome, LookedUpClient::Outcome::None);
    EXPECT_FALSE(r.enablesClear());
    // a percent sign is a letter of the name, not a wildcard
    r = LookUpClient(rows, false, QStringLiteral("50%_"), choose);
    EXPECT_EQ(r.id, beta);
    // "5%x" has no literal match, so nothing is found.
    r = LookUpClient(rows, false, QStringLiteral("5%x"), choose);
    EXPECT_EQ(r.outcome, LookedUpClient::Outcome::None);
}

TEST(PaymentStates, StateByDueAndPaid)
{
    struct Case {
        QVariant suma, suman, paid;
        const char* state;
    };
    // 120.9 still counts as paid and 120.85 as partial; 121.05 counts as paid and 121.20 as
    // overpaid. 50 - 50 leaves nothing due. A negative due is a debt while unpaid and overpaid
    // once anything is paid, and any null or non-number input gives an empty state.
    const QVariant null;
    // VAT 21 %: 100 - 0 is due 121.00
    const Case cases[] = {
        {100, 0, 121.05, "Sumokėta"},
        {100, 0, 121.20, "Permokėta"},
        {100, 0, 60, "Dalinis mokėjimas"},
        {100, 0, 0, "Skola"},
        {100, 0, 121.0, "Sumokėta"},
        {100, 0, 120.9, "Sumokėta"},
        {100, 0, 120.85, "Dalinis mokėjimas"},
        {50, 50, 0, "100 % nuolaida"},
        {-10, 0, 0, "Skola"},
        {-10, 0, 5, "Permokėta"},
        {null, 0, 0, ""},
        {100, null, 0, ""},
        {100, 0, null, ""},
        {QStringLiteral("x"), 0, 0, ""},
    };
    // VAT 21 is passed as the last argument; a failure prints the case's inputs.
    for (const Case& c : cases)
        EXPECT_EQ(PaymentState(c.suma, c.suman, c.paid, 21), QString::fromUtf8(c.state))
            << c.suma.toString().toStdString() << "/" << c.suman.toString().toStdString() << " paid " << c.paid.toString().toStdString();
}

TEST(PaymentStates, MethodCaptions)
{
    EXPECT_EQ(PaymentMethodCaption(0), QStringLiteral("Grynais"));
    EXPECT_EQ(PaymentMethodCaption(1), QStringLiteral("Pavedimu"));
    EXPECT_EQ(PaymentMethodCaption(2), QStringLiteral("Pinigų priėmimo kvitas"));
    // Codes outside 0 to 2, and null, give an empty caption.
    EXPECT_EQ(PaymentMethodCaption(3), QString());
    EXPECT_EQ(PaymentMethodCaption(QVariant()), QString());
}

TEST_F(PaymentSearchDb, InvoiceNumberBoxFindsAHostileNumberAsWritten)
{
    // the number column holds 20 characters: a longer text is stored and typed cut to them
    const auto cut = [](const QString& t) { return t.left(20); };
    // The helper gets a writer that stores each text, cut to 20 characters, as the number of a
    // payment of o1. It also gets a finder that searches for that text and returns it only when a
    // listed row's saskaita equals the cut text exactly.
    expectSearchFindsEachText(
        db(), [&](const QString& t) { pay(o1, day(2024, 5, 1), 1, 0, 0, cut(t)); },
        [&](const QString& t) {
            PaymentSearchCriteria c = year2024();
            c.invoiceKind = Kind::Any;
            c.invoiceNumber = cut(t);
            Dataset list(&db());
            PreparePaymentList(list);
            ScriptedDialogs dialogs;
            EXPECT_TRUE(RunPaymentSearch(list, BuildPaymentSearch(c, db().like()), dialogs));
            EXPECT_TRUE(dialogs.messages.empty());
            const int column = list.columnIndex(QStringLiteral("saskaita"));
            for (int r = 0; r < list.recordCount(); ++r)
                if (list.valueAt(r, column).toString() == cut(t))
                    return QStringList{t};
            return QStringList{};
        });
}
