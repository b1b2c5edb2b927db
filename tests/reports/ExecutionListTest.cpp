/*
 * Tests the execution list search against a scratch database. It covers which dated rows of order
 * details come back for a period, kind, outlet and text, the text columns worked out from stored
 * flags, and how rows from a second installation's database are merged in, coded and ordered. One
 * fixture adds an unformalised order to the shared report data, and a derived fixture builds the
 * second database. A last test round-trips the search options through the settings.
 */
#include "ReportsFixture.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include "reports/ExecutionList.h"

namespace qav::test::reportsfx {
namespace {

using Execution::Kind;

// The execution list's rows: every date of the formalised, not deleted orders' details.
class ExecutionListDb : public ReportsFixture {
protected:
    // d2 gets ad text holding a quote and a phone number and d4 a radio text, so the text cases
    // have something to match. Order o4 is set to busena 0 and given detail d5 with the same
    // rubric and day (2025-03-05) as d2, to show that unformalised orders stay out.
    void SetUp() override
    {
        ReportsFixture::SetUp();
        if (IsSkipped())
            return;
        db().exec("update udetale set skelbimas=:t where id=:id",
                  {{"t", "Parduodu butą O'Brien g., tel. 861400014"}, {"id", d2}});
        db().exec("update udetale set skelbimas=:t where id=:id", {{"t", "Radijo tekstas"}, {"id", d4}});
        const qint64 o4 = order(alfa, 0, jonas, at(2025, 3, 1), 0, 0);
        db().exec("update uzsakymas set busena=0 where id=:id", {{"id", o4}});
        const qint64 d5 = detail(o4, "2\\Skelbimas B", 0, paper, 10, 0, 21, 0, 0, 1, 15);
        day(d5, at(2025, 3, 5), 10, 0, 21);
    }

    // Walks the dataset from its first row and renders each row as system code, ISO date and
    // rubric, the form the expected lists use. It leaves the cursor past the end, so callers call
    // first() again before reading columns.
    QStringList found(Execution::List& list)
    {
        QStringList out;
        Dataset& ds = list.rows();
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.asString("sistema") + " " + ds.asDate("atlikimo_data").toString(Qt::ISODate) + " " +
                       ds.asString("vieta");
        return out;
    }

    Execution::SearchInput search(QDate from, QDate to, Kind kind, const QString& text = {}, qint64 media = 0)
    {
        Execution::SearchInput in;
        in.from = from;
        in.to = to;
        in.kind = kind;
        in.text = text;
        in.mediaId = media;
        return in;
    }
};

struct SearchCase {
    const char* name;
    Execution::SearchInput in;
    QStringList expected;
};

TEST_F(ExecutionListDb, SearchFindsFormalisedDatesByPeriodOutletKindAndText)
{
    const QDate y0(2025, 1, 1), y1(2025, 12, 31);
    const auto s = [](QDate f, QDate t, Kind k, const QString& x = {}, qint64 m = 0) {
        Execution::SearchInput in;
        in.from = f;
        in.to = t;
        in.kind = k;
        in.text = x;
        in.mediaId = m;
        return in;
    };
    // Dates are inclusive at both ends: 3.3 is found from 3.3, and 3.5 up to 3.5. The padded " 14
    // " still matches, "8614" matches only d2's phone number, and "RADIJO" matches d4's text
    // whatever its case. The quote and "1 or 1=1" are searched as plain text.
    const std::vector<SearchCase> cases = {
        {"inclusive from date", s({2025, 3, 3}, {2025, 3, 5}, Kind::Advertising), {"XA 2025-03-03 1\\Reklama A"}},
        {"inclusive to date, unformalised left out", s({2025, 3, 3}, {2025, 3, 5}, Kind::Ads), {"XA 2025-03-05 2\\Skelbimas B"}},
        {"after the period", s({2025, 3, 6}, {2025, 3, 11}, Kind::Advertising), {}},
        {"advertising", s(y0, y1, Kind::Advertising), {"XA 2025-03-03 1\\Reklama A", "XA 2025-03-12 1\\Reklama A"}},
        {"text advertising", s(y0, y1, Kind::TextAdvertising), {"XA 2025-05-03 4\\Tekstas D"}},
        {"ads and text advertising", s(y0, y1, Kind::AdsAndText), {"XA 2025-03-05 2\\Skelbimas B", "XA 2025-05-03 4\\Tekstas D"}},
        {"outlet", s(y0, y1, Kind::AdsAndText, {}, radio), {"XA 2025-05-03 4\\Tekstas D"}},
        {"number: the newspaper order number", s(y0, y1, Kind::AdsAndText, " 14 "), {"XA 2025-03-05 2\\Skelbimas B", "XA 2025-05-03 4\\Tekstas D"}},
        {"number: only the ad text", s(y0, y1, Kind::AdsAndText, "8614"), {"XA 2025-03-05 2\\Skelbimas B"}},
        {"other text, any case", s(y0, y1, Kind::AdsAndText, "RADIJO"), {"XA 2025-05-03 4\\Tekstas D"}},
        {"a quote", s(y0, y1, Kind::AdsAndText, "O'Brien"), {"XA 2025-03-05 2\\Skelbimas B"}},
        {"an injection attempt finds nothing", s(y0, y1, Kind::AdsAndText, "1 or 1=1"), {}},
    };
    Execution::List list(db(), dialogs);
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty Options bring in no second database, so every row in these cases carries the code
        // XA.
        ASSERT_TRUE(list.search(c.in, Execution::Options{}));
        EXPECT_EQ(found(list), c.expected);
    }
    EXPECT_TRUE(dialogs.messages.empty());
    // calculated columns
    ASSERT_TRUE(list.search(s(y0, y1, Kind::Ads), Execution::Options{}));
    Dataset& ds = list.rows();
    ds.first();
    EXPECT_EQ(ds.asString("irem_aiskiau"), "Ne");
    // After d2's flags change, a new search shows "Taip", "Ne" and "Paryšk./fiks.vieta" for
    // paryskintas 3, so these columns follow the stored flags at each search.
    db().exec("update udetale set iremintas=1, iremintasjuodai=0, paryskintas=3 where id=:id", {{"id", d2}});
    ASSERT_TRUE(list.search(s(y0, y1, Kind::Ads), Execution::Options{}));
    ds.first();
    EXPECT_EQ(ds.asString("irem_aiskiau"), "Taip");
    EXPECT_EQ(ds.asString("iremintasjuodai_aiskiau"), "Ne");
    EXPECT_EQ(ds.asString("paryskinimai"), "Paryšk./fiks.vieta");
    EXPECT_FALSE(list.isOtherRow());
}

// The other installation: a second database of its own.
class ExecutionOtherDb : public ExecutionListDb {
protected:
    // Builds a second scratch database with its own schema, employee, client, partner client and
    // outlet, then orders "K1" (2025-02-01) and "K0" (2024-12-01) with March dates. d2 moves to
    // page 2, so the other system's row on page 0 with the same date and rubric sorts ahead of
    // ours. The options turn the other ads on and set the entry cutoff to 2025-01-01, which drops
    // "K0".
    void SetUp() override
    {
        ExecutionListDb::SetUp();
        if (IsSkipped())
            return;
        other = std::make_unique<ScratchDatabase>();
        otherDb = other->openAnother();
        Schema::instance().create(*otherDb);
        Database& o = *otherDb;
        const qint64 e = insertRow(o, "darbuotojai", {{"vardas", "Petras"}, {"pavarde", "Petraitis"}, {"lygis", 1}});
        const qint64 c = insertRow(o, "klientai", {{"pavadinimas", "UAB Kita"}});
        const qint64 p = insertRow(o, "klientai", {{"pavadinimas", "Kitas tarpininkas"}, {"tarpininkas", 1}});
        const qint64 m = insertRow(o, "skelbikai", {{"pavadinimas", "Laikraštis"}});
        auto ord = [&](const QDateTime& d, const char* nr) {
            return insertRow(o, "uzsakymas", {{"numeris", nr}, {"klientasid", c}, {"registratoriusid", e}, {"darbuotojasid", e},
                                              {"data", d}, {"statusas", 0}, {"busena", 1}, {"partnerisid", p}});
        };
        auto det = [&](qint64 uid, const char* vieta, int type, int puslapis) {
            return insertRow(o, "udetale", {{"uid", uid}, {"vieta", QString::fromUtf8(vieta)}, {"detales_tipas", type},
                                            {"skelbikasid", m}, {"puslapis1", puslapis}, {"uzs_nr", 77}});
        };
        const qint64 recent = ord(at(2025, 2, 1), "K1");
        const qint64 old = ord(at(2024, 12, 1), "K0");
        // same date and rubric as our ad, an earlier page: comes first
        insertRow(o, "udatos", {{"did", det(recent, "2\\Skelbimas B", 0, 0)}, {"data", at(2025, 3, 5)}});
        insertRow(o, "udatos", {{"did", det(recent, "0\\Anksčiau", 0, 0)}, {"data", at(2025, 3, 4)}});
        insertRow(o, "udatos", {{"did", det(old, "2\\Skelbimas B", 0, 0)}, {"data", at(2025, 3, 5)}});
        db().exec("update udetale set puslapis1=2 where id=:id", {{"id", d2}});
        opt.otherAds = true;
        opt.otherFrom = QDate(2025, 1, 1);
        opt.otherConnection = other->connection().toString();
    }

    // The connection opened from the scratch database is closed first, then the scratch database
    // itself, then the base fixture.
    void TearDown() override
    {
        otherDb.reset();
        other.reset();
        ExecutionListDb::TearDown();
    }

    // Owns the second database; otherDb is a connection opened from it and is reset before it.
    std::unique_ptr<ScratchDatabase> other;
    std::unique_ptr<Database> otherDb;
    Execution::Options opt;
};

TEST_F(ExecutionOtherDb, RowsOfBothInstallationsMergeInOneOrderWithTheirCodes)
{
    Execution::List list(db(), dialogs);
    const auto in = search({2025, 3, 1}, {2025, 3, 31}, Kind::AdsAndText);
    ASSERT_TRUE(list.search(in, opt)) << dialogs.texts().join("\n").toStdString();
    // Rows are ordered by date, then by page within a date. The other system's "Anksčiau" row on
    // 3.4 comes first, then on 3.5 the other row on page 0 comes before ours on page 2. Here the
    // other system is coded XB and ours XA.
    EXPECT_EQ(found(list), (QStringList{"XB 2025-03-04 0\\Anksčiau", "XB 2025-03-05 2\\Skelbimas B", "XA 2025-03-05 2\\Skelbimas B"}));
    Dataset& ds = list.rows();
    ds.first();
    EXPECT_TRUE(list.isOtherRow());
    // An other-system row takes its partner name and order number "K1" from its own database.
    EXPECT_EQ(ds.asString("partneris"), "Kitas tarpininkas");
    EXPECT_EQ(ds.asString("Uzsak_nr"), "K1");
    ds.last();
    EXPECT_FALSE(list.isOtherRow());

    // the other system's code follows "our system"
    opt.ourIsKolvisa = true;
    ASSERT_TRUE(list.search(in, opt));
    EXPECT_EQ(found(list), (QStringList{"XA 2025-03-04 0\\Anksčiau", "XA 2025-03-05 2\\Skelbimas B", "XB 2025-03-05 2\\Skelbimas B"}));
    ds.first();
    EXPECT_TRUE(list.isOtherRow());

    // orders entered before the "įvestus nuo" date are left out; without it they come too
    opt.otherFrom = QDate();
    ASSERT_TRUE(list.search(in, opt));
    // With no cutoff date, the "K0" order's 3.5 row joins, giving four rows.
    EXPECT_EQ(found(list).size(), 4);

    // advertising takes the other choice, which is off
    ASSERT_TRUE(list.search(search({2025, 3, 1}, {2025, 3, 31}, Kind::Advertising), opt));
    EXPECT_EQ(found(list), (QStringList{"XB 2025-03-03 1\\Reklama A", "XB 2025-03-12 1\\Reklama A"}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ExecutionOtherDb, AMissingDatabaseShowsItsMessageAndLeavesTheList)
{
    Execution::List list(db(), dialogs);
    const auto in = search({2025, 3, 1}, {2025, 3, 31}, Kind::AdsAndText);
    ASSERT_TRUE(list.search(in, Execution::Options{}));
    const QStringList before = found(list);
    ASSERT_EQ(before.size(), 1);

    // A connection to a path that cannot exist makes the search fail with one error message, and
    // the rows of the previous search stay.
    opt.otherConnection = "Driver=SQLite;Database=/nonexistent-qav-dir/other.db";
    EXPECT_FALSE(list.search(in, opt));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Dialogs::Kind::Error);
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());
    EXPECT_EQ(found(list), before);

    dialogs.clear();
    // With otherAds on and no connection given, the search fails with its own message pointing to
    // the settings tab, and the list is again left as it was.
    opt.otherConnection.clear();
    EXPECT_FALSE(list.search(in, opt));
    EXPECT_EQ(dialogs.texts(), QStringList{"Nenurodyta kitos sistemos duomenų bazė (skirtukas „Nustatymai“)."});
    EXPECT_EQ(found(list), before);
}

TEST(ExecutionOptions, KeptUnderVykdymasWithoutAPassword)
{
    Execution::Options o;
    o.from = {2025, 3, 1};
    o.to = {2025, 3, 2};
    o.numbering = Execution::Numbering::Order;
    o.otherInfo = true;
    o.ourIsKolvisa = true;
    o.otherFrom = {2024, 1, 1};
    o.otherConnection = "Driver=PostgreSQL;Server=db;Port=5432;Database=kita;User=agency";
    // Every field set here comes back from the settings group "Vykdymas"; otherAds, never set,
    // loads as false.
    o.save();
    const Execution::Options r = Execution::Options::load();
    EXPECT_EQ(r.from, o.from);
    EXPECT_EQ(r.to, o.to);
    EXPECT_EQ(r.numbering, Execution::Numbering::Order);
    EXPECT_FALSE(r.otherAds);
    EXPECT_TRUE(r.otherInfo);
    // ourIsKolvisa gives our code XB and the other code XA. usesOther follows otherInfo for
    // advertising and otherAds, which is off, for ads and text.
    EXPECT_EQ(r.ourCode(), "XB");
    EXPECT_EQ(r.otherCode(), "XA");
    EXPECT_EQ(r.otherFrom, o.otherFrom);
    EXPECT_EQ(r.otherConnection, o.otherConnection);
    EXPECT_TRUE(r.usesOther(Kind::Advertising));
    EXPECT_FALSE(r.usesOther(Kind::AdsAndText));

    // When the connection string holds a password, the value stored under
    // KitosSistemosPrisijungimas does not contain it.
    o.otherConnection = "Driver=PostgreSQL;Server=db;Database=kita;User=agency;Password=slapta";
    o.save();
    EXPECT_FALSE(Settings::read("Vykdymas", "KitosSistemosPrisijungimas").contains("slapta"));
}

} // namespace
} // namespace qav::test::reportsfx
