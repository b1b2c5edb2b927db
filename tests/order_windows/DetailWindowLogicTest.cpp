/*
 * Tests of DetailWindowLogic, the logic behind an order detail window, run against a test
 * database. Each test creates a detail with detail(type, media, dates), opens it, edits the
 * UdetaleTB dataset through set, calls one logic method and then checks the dataset, the stored
 * rows and the messages recorded by ScriptedDialogs. Confirm answers are queued on dialogs before
 * the call that asks, one per expected question, in the order the questions come. The last test
 * checks the static month-name list and needs no database.
 */
#include "WindowFixture.h"
#include "orders/DetailDates.h"

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Messages = std::vector<ScriptedDialogs::Message>;
using Box = DetailWindowLogic::Box;
using owfx::may;

namespace {

class DetailWindowLogicDb : public owfx::WindowFixture {
protected:
    // Returns one column of every record as strings, or an empty list when the dataset is closed,
    // so a closed rubric or width list compares equal to {}.
    QStringList column(const Dataset& ds, const char* name)
    {
        QStringList out;
        if (!ds.isOpen())
            return out;
        const int c = ds.columnIndex(QString::fromLatin1(name));
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, c).toString();
        return out;
    }
    // The detail dataset the window edits.
    Dataset& d() { return dm->UdetaleTB; }
    // Enters edit mode only when not already editing, so consecutive set calls build up one
    // pending change.
    void set(const char* column, const QVariant& v)
    {
        if (!d().isEditing())
            d().edit();
        d().setValue(QString::fromLatin1(column), v);
    }
};

// Each case sets detales_tipas and skelbikasid, then checks which box the window shows, the rubric
// and width lists it loads and any error shown.
TEST_F(DetailWindowLogicDb, RubricAndWidthListsFollowTheTypeAndTheOutlet)
{
    struct Case {
        int type;
        qint64 media;
        Box box;
        QStringList rubrics;
        QStringList widths;
        QStringList errors;
    };
    const QString ended = "Sutartis su media pasibaigė arba dar neįsigaliojo....";
    // With oldMediaId, whose contract ended before the order date, every list is empty. Type 0
    // shows no error, while types 1 and 3 show the ended message.
    const std::vector<Case> cases = {
        {0, mediaId, Box::Classified, {"Darbas", "Parduoda"}, {}, {}},
        {1, mediaId, Box::Advertising, {"Reklama"}, {"4.5", "9.5"}, {}},
        {2, mediaId, Box::TextAdvertising, {"Moduliai"}, {"4.5", "9.5"}, {}},
        {3, mediaId, Box::Services, {"Dizainas"}, {"4.5", "9.5"}, {}},
        // contracts that ended before the order date
        {0, oldMediaId, Box::Classified, {}, {}, {}},
        {1, oldMediaId, Box::Advertising, {}, {}, {ended}},
        {3, oldMediaId, Box::Services, {}, {}, {ended}},
    };
    const qint64 id = detail(0, mediaId);
    open(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " media " << c.media);
        // Dialogs are cleared per case, so the error check sees only this case's messages.
        dialogs.clear();
        set("detales_tipas", c.type);
        set("skelbikasid", c.media);
        detailLogic->typeOrMediaChanged();
        EXPECT_EQ(detailLogic->box(), c.box);
        EXPECT_EQ(column(detailLogic->rubrics, "Paslauga"), c.rubrics);
        QStringList widths;
        // Widths are compared as numbers turned back into text, so a stored 4.50 reads as "4.5".
        for (const QString& w : column(detailLogic->widths, "plotis"))
            widths << QString::number(w.toDouble());
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(dialogs.texts(Kind::Error), c.errors);
    }
    set("detales_tipas", 2);
    set("skelbikasid", mediaId);
    detailLogic->typeOrMediaChanged();
    // Type 2 gives the text-advertising caption; switching to type 1 below gives the plain one.
    EXPECT_EQ(detailLogic->advertisingCaption(), QStringLiteral(" Tekstinė reklama "));
    set("detales_tipas", 1);
    detailLogic->typeOrMediaChanged();
    EXPECT_EQ(detailLogic->advertisingCaption(), QStringLiteral(" Reklama "));

    // no outlet: nothing changes
    set("skelbikasid", 0);
    // With skelbikasid 0, the call keeps the box and the rubric list from the previous type 1
    // call.
    detailLogic->typeOrMediaChanged();
    EXPECT_EQ(detailLogic->box(), Box::Advertising);
    EXPECT_EQ(column(detailLogic->rubrics, "Paslauga"), QStringList{"Reklama"});
}

// rubricChosen returns where focus goes next. A rubric without sub-rubrics sends focus to the
// text, copies its character-count flag into simboliai and resets skyrius2 to 0. The jobs rubric
// sends focus to the sub-rubric list and shows it.
TEST_F(DetailWindowLogicDb, RubricChoiceSetsCharactersAndShowsSubRubrics)
{
    const qint64 id = detail(0, mediaId);
    open(id);
    detailLogic->typeOrMediaChanged();

    set("skyrius", saleTariff);
    set("skyrius2", subCooks);
    EXPECT_EQ(detailLogic->rubricChosen(), DetailWindowLogic::Focus::Text);
    EXPECT_EQ(d().value("simboliai").toInt(), 1); // zodis_simbolis = 1: characters are counted
    EXPECT_FALSE(detailLogic->subRubricVisible());
    EXPECT_EQ(d().value("skyrius2").toInt(), 0);

    set("skyrius", jobsTariff);
    EXPECT_EQ(detailLogic->rubricChosen(), DetailWindowLogic::Focus::SubRubric);
    EXPECT_EQ(d().value("simboliai").toInt(), 0);
    EXPECT_TRUE(detailLogic->subRubricVisible());
    EXPECT_EQ(column(detailLogic->subRubrics, "smulkiau"), (QStringList{"Vairuotojai", "Virėjai"}));

    // choosing again what the detail already holds changes nothing: no pending change
    d().post();
    // After posting, choosing the same rubric again must not put the dataset back into editing.
    EXPECT_EQ(detailLogic->rubricChosen(), DetailWindowLogic::Focus::SubRubric);
    EXPECT_FALSE(d().isEditing());

    // other types have no rubric choice
    set("detales_tipas", 1);
    detailLogic->typeOrMediaChanged();
    EXPECT_FALSE(detailLogic->subRubricVisible());
    EXPECT_EQ(detailLogic->rubricChosen(), DetailWindowLogic::Focus::Stay);
}

// Traced cases: clicking iremintas while framed and marked are both set clears the mark. Clicking
// iremintasjuodai while both are set clears the frame. In every case iremintasdarbo keeps its
// value, and the job and mark flags may stay set together.
TEST_F(DetailWindowLogicDb, FramedAndHighlightedExcludeEachOther)
{
    struct Case {
        const char* clicked;
        int framed, job, marked;                // after the click, before the rule
        int framedAfter, jobAfter, markedAfter; // after the rule
    };
    const std::vector<Case> cases = {
        {"iremintas", 1, 0, 1, 1, 0, 0},
        {"iremintasdarbo", 1, 1, 1, 1, 1, 0},
        {"iremintasjuodai", 1, 0, 1, 0, 0, 1},
        {"iremintasjuodai", 0, 1, 1, 0, 1, 1},
        {"iremintas", 1, 0, 0, 1, 0, 0},
        {"iremintasdarbo", 0, 1, 1, 0, 1, 1},
    };
    open(detail(0, mediaId));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clicked << " " << c.framed << c.job << c.marked);
        set("iremintas", c.framed);
        set("iremintasdarbo", c.job);
        set("iremintasjuodai", c.marked);
        detailLogic->framedClicked(QString::fromLatin1(c.clicked));
        EXPECT_EQ(d().value("iremintas").toInt(), c.framedAfter);
        EXPECT_EQ(d().value("iremintasdarbo").toInt(), c.jobAfter);
        EXPECT_EQ(d().value("iremintasjuodai").toInt(), c.markedAfter);
    }
}

// opening resets the quote sequence, so quotes alternate „ “ „ from each showing. appendQuotes
// adds a space and a „“ pair to the text.
TEST_F(DetailWindowLogicDb, QuotesAlternateFromTheOpeningMark)
{
    open(detail(0, mediaId));
    detailLogic->opening();
    EXPECT_EQ(detailLogic->nextQuote() + detailLogic->nextQuote() + detailLogic->nextQuote(), QStringLiteral("„“„"));
    detailLogic->opening(); // each showing starts again with „
    EXPECT_EQ(detailLogic->nextQuote(), QStringLiteral("„"));
    set("skelbimas", QStringLiteral("Parduodu"));
    detailLogic->appendQuotes();
    EXPECT_EQ(d().value("skelbimas").toString(), QStringLiteral("Parduodu „“"));
}

// The detail already has five dates, so replacing them first needs a confirm. The three new dates,
// given out of order, are stored sorted, parodymu_sk becomes 3, and the calendar hook gets each
// date's month in date order.
TEST_F(DetailWindowLogicDb, FixingThreeDatesOverFiveInDateOrder)
{
    const qint64 id = detail(0, mediaId, {may(1), may(2), may(3), may(6), may(7)});
    open(id);
    std::vector<QDate> months;
    rules->hooks.showCalendarMonth = [&](const QDate& day) { months.push_back(day); };
    dialogs.answerConfirm(true);
    EXPECT_TRUE(detailLogic->fixDates({may(20), may(14), may(15)}));
    EXPECT_EQ(dialogs.texts(), QStringList{"Jau yra nustatytos datos. Perkurti grafiką?"});
    EXPECT_EQ(datesOf(id), (QList<QDate>{may(14), may(15), may(20)}));
    EXPECT_EQ(detailValue(id, "parodymu_sk").toInt(), 3);
    EXPECT_EQ(months, (std::vector<QDate>{may(14), may(15), may(20)}));
}

// The first Yes allows rebuilding. The No to the Sunday question makes fixDates return false and
// leaves the stored dates and count as they were, including the weekday given with it.
TEST_F(DetailWindowLogicDb, ASundayAnsweredNoAddsNoDate)
{
    const qint64 id = detail(0, mediaId, {may(6), may(7)});
    open(id);
    dialogs.answerConfirm(true).answerConfirm(false);
    EXPECT_FALSE(detailLogic->fixDates({may(13), may(12)}));
    EXPECT_EQ(dialogs.texts(), (QStringList{"Jau yra nustatytos datos. Perkurti grafiką?", "Ar tikrai sekmadienį išeis laikraštis?"}));
    EXPECT_EQ(datesOf(id), (QList<QDate>{may(6), may(7)}));
    EXPECT_EQ(detailValue(id, "parodymu_sk").toInt(), 2);
}

// A service quantity of 0 becomes one showing, while an entered 4 stays 4. The price fields are
// then enabled exactly when the order's spec_kaina is 1 as read on opening.
TEST_F(DetailWindowLogicDb, ServiceQuantitySetsOneShowingAndPriceFieldsFollowSpecialPrices)
{
    open(detail(3, mediaId));
    detailLogic->serviceQuantityEntered();
    EXPECT_EQ(d().value("parodymu_sk").toInt(), 1);
    set("parodymu_sk", 4);
    detailLogic->serviceQuantityEntered();
    EXPECT_EQ(d().value("parodymu_sk").toInt(), 4);
    d().cancel();

    for (const int special : {0, 1}) {
        db().exec(QStringLiteral("update uzsakymas set spec_kaina=:s where id=:id"), {{"s", special}, {"id", orderId}});
        open();
        EXPECT_EQ(detailLogic->priceFieldsEnabled(), special == 1);
    }
}

// A detail that was never saved is saved first, so the documents call gets its new id. priedai_yra
// takes the document count of 2, and the blank layout text " " is replaced.
TEST_F(DetailWindowLogicDb, AttachmentsSaveANewDetailFirstAndMarkTheLayout)
{
    open();
    d().append();
    set("uid", orderId);
    set("vieta", QStringLiteral("Su priedais"));
    set("reklama", QStringLiteral(" "));
    documentCount = 2;
    detailLogic->attachments();
    ASSERT_FALSE(d().isNull("id"));
    const qint64 id = d().value("id").toLongLong();
    EXPECT_EQ(calls, QStringList{QStringLiteral("documents 1/%1").arg(id)});
    EXPECT_EQ(d().value("priedai_yra").toInt(), 2);
    EXPECT_EQ(d().value("reklama").toString(), QStringLiteral("Maketas pridedamas"));

    // a layout text of its own stays; no documents change nothing
    d().post();
    set("reklama", QStringLiteral("Savo maketas"));
    // A layout text the user typed is kept. With no documents, priedai_yra stays 0.
    detailLogic->attachments();
    EXPECT_EQ(d().value("reklama").toString(), QStringLiteral("Savo maketas"));
    d().cancel();
    documentCount = 0;
    set("priedai_yra", 0);
    detailLogic->attachments();
    EXPECT_EQ(d().value("priedai_yra").toInt(), 0);
}

// With a pending change, close asks a confirm. Yes discards the change, and No tries to save it.
// Clearing skelbikasid makes that save fail with a warning, so the window stays open and still
// holds the change.
TEST_F(DetailWindowLogicDb, ClosingAsksAboutPendingChanges)
{
    struct Case {
        const char* name;
        bool answerYes;
        qint64 media;    // skelbikasid of the pending change (0 = refused on save)
        bool closes;
        QString stored;  // vieta afterwards
        Messages shown;
    };
    const QString q = "Pakeitimai neišsaugoti. Uždaryti bet kuriuo atveju?";
    const std::vector<Case> cases = {
        {"Yes discards", true, mediaId, true, "D", {{Kind::Confirm, q}}},
        {"No saves", false, mediaId, true, "Pakeista", {{Kind::Confirm, q}}},
        {"No with a refused save stays open", false, 0, false, "D", {{Kind::Confirm, q}, {Kind::Warning, "Nenurodėte vietos...."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("delete from udetale"));
        const qint64 id = detail(0, mediaId);
        open(id);
        dialogs.clear();
        set("vieta", QStringLiteral("Pakeista"));
        set("skelbikasid", c.media);
        dialogs.answerConfirm(c.answerYes);
        EXPECT_EQ(detailLogic->close(), c.closes);
        EXPECT_EQ(dialogs.messages, c.shown);
        EXPECT_EQ(detailValue(id, "vieta").toString(), c.stored);
        // The dataset is still editing exactly when the window did not close; the test cancels it
        // so the next case starts clean.
        EXPECT_EQ(d().isEditing(), !c.closes); // the refused change is still in the window
        if (d().isEditing())
            d().cancel();
    }
    // nothing pending: closes without a question
    dialogs.clear();
    EXPECT_TRUE(detailLogic->close());
    EXPECT_TRUE(dialogs.messages.empty());
}

// With special prices, saving spreads the detail's sum evenly over its dates: 100 over three dates
// gives 33.333… each, checked to within 1e-9.
TEST_F(DetailWindowLogicDb, SpecialPricesSpreadOverTheDatesOnSave)
{
    db().exec(QStringLiteral("update uzsakymas set spec_kaina=1 where id=:id"), {{"id", orderId}});
    const qint64 id = detail(0, mediaId, {may(6), may(7), may(8)});
    open(id);
    set("suma", 100);
    DetailDates(*rules).saveDetail();
    auto rows = db().query(QStringLiteral("select kaina from udatos where did=:d"), {{"d", id}});
    ASSERT_EQ(rows->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(rows->value(r, 0).toDouble(), 100.0 / 3, 1e-9);
}

// A static list of twelve month names, checked without a database.
TEST(DetailWindowLogic, MonthNames)
{
    EXPECT_EQ(DetailWindowLogic::monthNames(),
              (QStringList{"Sausis", "Vasaris", "Kovas", "Balandis", "Gegužė", "Birželis", "Liepa", "Rugpjūtis", "Rugsėjis",
                           "Spalis", "Lapkritis", "Gruodis"}));
}

} // namespace
