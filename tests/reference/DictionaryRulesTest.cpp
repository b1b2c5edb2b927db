/*
 * Tests DictionaryRules and MediaContractSearch against the people fixture. An ad rubric saved
 * without a type gets 0. Closing the holiday dictionary validates the pending month and day and
 * then reloads a Holidays object from the table. Coding lists are rendered to PDF and read back
 * with pdftotext. The media contract search finds contracts ending within a period.
 * DictionaryRules follows the same lifetime as the client rules: it is built and attached in SetUp
 * and released before the base fixture's TearDown.
 */
#include "PeopleFixture.h"
#include "app/Holidays.h"
#include "reference/DictionaryRules.h"
#include "ui/report/Report.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportPainter.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

namespace {

class DictionaryRulesDb : public people::PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        if (IsSkipped())
            return;
        // Built from the fixture's data module, so it must be released before the fixture tears
        // that module down.
        rules = std::make_unique<DictionaryRules>(*dm, dialogs);
        rules->attach();
    }
    void TearDown() override
    {
        rules.reset();
        PeopleFixture::TearDown();
    }
    std::unique_ptr<DictionaryRules> rules;
};

// Runs pdftotext with layout kept and UTF-8 output written to stdout, waiting up to 20 seconds. It
// returns an empty string when the tool is missing or prints nothing, which the caller treats as a
// reason to skip.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout"), path,
                                          QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A rubric posted without sktipas is stored as 0, not null. An explicit type is kept as given.
TEST_F(DictionaryRulesDb, AdRubricWithoutTypeGetsZero)
{
    Dataset& s = dm->SkyriusTB;
    s.open();
    s.append();
    s.setValue("Pavadinimas", "Nekilnojamasis turtas");
    s.setValue("kodasie", "NT");
    s.post();
    EXPECT_EQ(scalar("select sktipas from skyriai where kodasie='NT'").toInt(), 0);
    EXPECT_FALSE(scalar("select sktipas from skyriai where kodasie='NT'").isNull());
    s.append();
    s.setValue("Pavadinimas", "Kita");
    s.setValue("sktipas", 2);
    s.post();
    EXPECT_EQ(scalar("select sktipas from skyriai where Pavadinimas='Kita'").toInt(), 2);
}

// close posts the pending holiday and then replaces the Holidays contents with every row in the
// table. Days are stored as month and day only, so a holiday matches that date in any year. The
// result is ordered by month and day.
TEST_F(DictionaryRulesDb, ClosingLoadsEveryHolidayIncludingTheNewOne)
{
    insert("valst_sventes", {{"metai", 2020}, {"menuo", 1}, {"diena", 1}, {"svente", "Naujieji metai"}});
    insert("valst_sventes", {{"metai", 2020}, {"menuo", 2}, {"diena", 16}, {"svente", "Vasario 16"}});
    Holidays h;
    h.add(7, 7); // stale entry: replaced
    Dataset& s = dm->SventeTB;
    s.open();
    s.append();
    s.setValue("metai", 2024);
    s.setValue("menuo", 12);
    s.setValue("diena", 24);
    s.setValue("svente", "Kūčios");
    ASSERT_TRUE(rules->close(h));
    EXPECT_FALSE(s.isEditing());
    EXPECT_EQ(h.days(), (QList<Holidays::Day>{{1, 1}, {2, 16}, {12, 24}}));
    EXPECT_TRUE(h.isHoliday(QDate(2025, 12, 24)));
    EXPECT_TRUE(h.isHoliday(QDate(2030, 2, 16)));
    EXPECT_FALSE(h.isHoliday(QDate(2025, 7, 7)));
    EXPECT_TRUE(dialogs.messages.empty());
}

// A month outside 1–12, a missing value, day 0, or a day the month cannot have all give the same
// error. The row stays in edit mode, nothing is saved and the Holidays object is left unchanged.
TEST_F(DictionaryRulesDb, ImpossibleHolidayIsRefused)
{
    struct Case {
        const char* name;
        QVariant month, day;
    };
    const std::vector<Case> cases = {
        {"30 February", 2, 30}, {"month 13", 13, 1}, {"no day", 5, QVariant()}, {"no month", QVariant(), 3}, {"day 0", 4, 0},
    };
    Holidays h;
    h.add(1, 1);
    Dataset& s = dm->SventeTB;
    s.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        s.append();
        s.setValue("menuo", c.month);
        s.setValue("diena", c.day);
        EXPECT_FALSE(rules->close(h));
        EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, DictionaryRules::badHolidayText()}}));
        EXPECT_TRUE(s.isEditing());
        s.cancel();
    }
    EXPECT_EQ(scalar("select count(*) from valst_sventes").toInt(), 0);
    EXPECT_EQ(h.days(), (QList<Holidays::Day>{{1, 1}}));
    // 29 February recurs in leap years
    s.append();
    s.setValue("menuo", 2);
    s.setValue("diena", 29);
    EXPECT_TRUE(rules->close(h));
    // 29 February is accepted. The cancelled rows were never saved, so after the reload it is the
    // only holiday.
    EXPECT_EQ(h.days(), (QList<Holidays::Day>{{2, 29}}));
}

// codingList(tab) gives a report for tabs 0 to 2 and nullptr for any other tab. Each report holds
// a title, a line naming the system, the column headers and one line per rubric.
TEST_F(DictionaryRulesDb, CodingListsPrintTitleSystemLineAndRubrics)
{
    insert("skyriai", {{"Pavadinimas", "Butų nuoma"}, {"kodasie", "B01"}, {"sktipas", 0}});
    insert("skyriai_reklama", {{"pavadinimas", "Reklama Šiauliuose"}, {"kodasie", "R7"}});
    insert("skyriai_te_reklama", {{"pavadinimas", "Tekstas"}, {"kodasie", "T3"}});
    QTemporaryDir dir;
    const std::vector<std::tuple<int, QString, QString, QString>> tabs = {
        {0, "Skelbimų kodavimas", "Butų nuoma", "B01"},
        {1, "Reklamos kodavimas", "Reklama Šiauliuose", "R7"},
        {2, "Tekstinės reklamos kodavimas", "Tekstas", "T3"},
    };
    for (const auto& [tab, title, name, code] : tabs) {
        SCOPED_TRACE(title.toStdString());
        auto r = rules->codingList(tab);
        ASSERT_TRUE(r);
        const QString path = dir.filePath(QString("k%1.pdf").arg(tab));
        ASSERT_TRUE(report::writePdf(report::layoutReport(*r), path));
        // When QAV_SCREENSHOTS is set, each PDF is also copied there for viewing.
        if (const QString shots = qEnvironmentVariable("QAV_SCREENSHOTS"); !shots.isEmpty())
            QFile::copy(path, QDir(shots).filePath(QString("kodavimas%1.pdf").arg(tab)));
        const QString text = pdfText(path);
        if (text.isEmpty())
            GTEST_SKIP() << "pdftotext missing";
        EXPECT_TRUE(text.contains(title)) << text.toStdString();
        EXPECT_TRUE(text.contains("(Dorvel QAV sistemoje)"));
        EXPECT_TRUE(text.contains("Pavadinimas"));
        EXPECT_TRUE(text.contains("Kodas"));
        // The rubric's name must be followed by its code, separated only by whitespace. The name
        // is escaped so its letters match literally.
        EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(name) + "\\s+" + code)));
    }
    EXPECT_EQ(rules->codingList(3), nullptr);
    EXPECT_EQ(rules->codingList(4), nullptr);
}

TEST_F(DictionaryRulesDb, MediaContractsEndingInThePeriod)
{
    auto media = [&](const char* name, QDate iki) {
        insert("skelbikai", {{"pavadinimas", name}, {"iki", QDateTime(iki, QTime(0, 0))}, {"sutartis", "S"}});
    };
    media("Prieš", QDate(2025, 2, 28));
    media("Pradžia", QDate(2025, 3, 1));
    media("Vidurys", QDate(2025, 3, 15));
    media("Pabaiga", QDate(2025, 3, 31));
    media("Dieną vėliau", QDate(2025, 4, 1));
    Dataset rows(&db());
    // run selects outlets whose contract ends between the two dates, both inclusive, and lists
    // them with the latest end date first.
    ASSERT_TRUE(MediaContractSearch::run(rows, dialogs, QDate(2025, 3, 1), QDate(2025, 3, 31)));
    QStringList names;
    for (rows.first(); !rows.eof(); rows.next())
        names << rows.asString("pavadinimas");
    EXPECT_EQ(names, (QStringList{"Pabaiga", "Vidurys", "Pradžia"}));
    // An invalid date refuses the search with an error.
    EXPECT_FALSE(MediaContractSearch::run(rows, dialogs, QDate(), QDate(2025, 3, 31)));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, "Blogai nurodyti užklausos parametrai...."}}));
    // two windows keep rows of their own
    Dataset other(&db());
    // Each window's dataset keeps its own result, so the two searches do not overwrite each other.
    ASSERT_TRUE(MediaContractSearch::run(other, dialogs, QDate(2025, 4, 1), QDate(2025, 4, 1)));
    EXPECT_EQ(other.recordCount(), 1);
    ASSERT_TRUE(MediaContractSearch::run(rows, dialogs, QDate(2025, 3, 1), QDate(2025, 3, 31)));
    EXPECT_EQ(rows.recordCount(), 3);
    EXPECT_EQ(other.recordCount(), 1);
}

} // namespace
