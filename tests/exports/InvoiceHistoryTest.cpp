/*
 * Tests InvoiceHistory without a window: the client box lookup, listing by date range and client,
 * deleting entries and exporting the list to a spreadsheet. SetUp inserts three clients and three
 * history entries for 1 to 3 March 2025, the second for the client with quotes in its name. It
 * builds the history with its range set to March, so show() lists all three.
 */
#include "ExportFixture.h"
#include "exports/InvoiceHistory.h"
#include "common/XlsxReader.h"

using namespace qav;
using namespace qav::test;
using namespace qav::test::exportfx;

namespace {

class InvoiceHistoryDb : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        if (IsSkipped())
            return;
        // The double and single quotes in this name check that a search string containing a quote
        // still finds it.
        quote = insert("klientai", {{"pavadinimas", "UAB \"O'Brien\""}, {"tipas", 1}});
        a1 = insert("klientai", {{"pavadinimas", "Ąžuolas A"}, {"tipas", 1}});
        // a2 has tipas 0 and a1 tipas 1, which sets their order in the choice dialog.
        a2 = insert("klientai", {{"pavadinimas", "ąžuolas B"}, {"tipas", 0}});
        for (int d = 1; d <= 3; ++d)
            ids << insert("pvm_logas", {{"data", day(2025, 3, d)}, {"draudejasid", d == 2 ? quote : a1}, {"suma", 10.0 * d},
                                        {"saskaita", QStringLiteral("AG %1").arg(d)}, {"komentaras", "Turinys"}});
        history = std::make_unique<InvoiceHistory>(db(), dialogs);
        history->from = QDate(2025, 3, 1);
        history->to = QDate(2025, 3, 31);
    }
    // Ids of the listed rows, in list order.
    QList<qint64> listedIds()
    {
        QList<qint64> out;
        Dataset& l = history->list();
        for (int r = 0; r < l.recordCount(); ++r)
            out << l.idAt(r);
        return out;
    }
    std::unique_ptr<InvoiceHistory> history;
    qint64 quote = 0, a1 = 0, a2 = 0;
    QList<qint64> ids;
};

} // namespace

TEST_F(InvoiceHistoryDb, OpensOnTheLastMonthWithoutClient)
{
    history->reset(QDate(2025, 3, 31));
    EXPECT_EQ(history->from, QDate(2025, 3, 1));
    // The range ends the day after the given date; -1 means no client is chosen.
    EXPECT_EQ(history->to, QDate(2025, 4, 1));
    EXPECT_EQ(history->chosenClient(), -1);
    EXPECT_EQ(history->clientText(), QStringLiteral("Pasirinkite klientą"));
}

TEST_F(InvoiceHistoryDb, ClientBox)
{
    // a name with a quote finds its client, without the selection dialog
    int dialogShown = 0;
    // Counts how often the dialog is requested and answers false, as a declined dialog.
    auto choose = [&](Dataset&) { ++dialogShown; return false; };
    EXPECT_TRUE(history->clientEntered(QStringLiteral("o'bri"), choose));
    EXPECT_EQ(history->chosenClient(), quote);
    EXPECT_EQ(history->clientText(), QStringLiteral("UAB \"O'Brien\""));
    history->show();
    EXPECT_EQ(listedIds(), QList<qint64>{ids[1]});
    // Only entry 2 is listed, and its sumaf is 10 * 2.
    EXPECT_DOUBLE_EQ(history->list().asFloat(QStringLiteral("sumaf")), 20);

    // several clients (any case, Lithuanian letters): the dialog, ordered by tipas, pavadinimas
    QStringList offered;
    // Collects the offered names, then picks a1 by moving the dataset onto it and accepting.
    auto take = [&](Dataset& rows) {
        for (rows.first(); !rows.eof(); rows.next())
            offered << rows.asString(QStringLiteral("pavadinimas"));
        rows.locate(QStringLiteral("id"), a1);
        return true;
    };
    EXPECT_TRUE(history->clientEntered(QStringLiteral("ĄŽUOL"), take));
    EXPECT_EQ(offered, (QStringList{"ąžuolas B", "Ąžuolas A"}));
    EXPECT_EQ(history->chosenClient(), a1);
    // declined: nothing taken
    history->clientKeyPressed();
    EXPECT_FALSE(history->clientEntered(QStringLiteral("žuol"), choose));
    // The earlier single-match lookup did not open the dialog, so the only call is this declined
    // one.
    EXPECT_EQ(dialogShown, 1);
    EXPECT_EQ(history->chosenClient(), -1);
    // blank: all clients; "Nefiltruoti": none
    EXPECT_TRUE(history->clientEntered(QStringLiteral("  "), choose));
    // 0 stands for all clients, as opposed to -1 for none.
    EXPECT_EQ(history->chosenClient(), 0);
    history->show();
    EXPECT_EQ(listedIds(), ids);
    history->unfilter();
    EXPECT_EQ(history->clientText(), QStringLiteral("Pasirinkite draudėją"));
    EXPECT_EQ(history->chosenClient(), -1);
}

TEST_F(InvoiceHistoryDb, DeleteRemovesOneEntryAndStaysInPlace)
{
    history->show();
    // Moves to the second of the three rows.
    history->list().moveTo(1);
    dialogs.answerConfirm(false);
    EXPECT_FALSE(history->deleteCurrent());
    EXPECT_EQ(listedIds(), ids);

    dialogs.answerConfirm(true);
    EXPECT_TRUE(history->deleteCurrent());
    EXPECT_EQ(dialogs.texts(Dialogs::Kind::Confirm),
              (QStringList{"Ar tikrai pašalinti istorijos įrašą?", "Ar tikrai pašalinti istorijos įrašą?"}));
    EXPECT_EQ(listedIds(), (QList<qint64>{ids[0], ids[2]}));
    // After the removal the list stays at index 1, which is now the third entry.
    EXPECT_EQ(history->list().recNo(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pvm_logas")).toInt(), 2);
    // the last row: back to its neighbour
    dialogs.answerConfirm(true);
    // Deleting the last row, at index 1, moves the list to index 0.
    EXPECT_TRUE(history->deleteCurrent());
    EXPECT_EQ(history->list().recNo(), 0);
    EXPECT_EQ(history->list().idAt(0), ids[0]);
}

TEST_F(InvoiceHistoryDb, SpreadsheetOfTheList)
{
    // Exporting needs an open list; without show() it returns false and opens no file.
    EXPECT_FALSE(history->exportToSpreadsheet(QStringLiteral("a"), QStringLiteral("b"))); // the list is not open
    history->show();
    EXPECT_TRUE(history->exportToSpreadsheet(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31")));
    ASSERT_EQ(dialogs.openedFiles.size(), 1);
    const XlsxBook b = XlsxBook::read(dialogs.openedFiles[0]);
    QFile::remove(dialogs.openedFiles[0]);
    // The sheet name is the two texts joined with " - ".
    EXPECT_EQ(b.sheetName, QStringLiteral("2025-03-01 - 2025-03-31"));
    // every column of the list, the amount columns summed under the three rows
    int sumaf = -1, suma = -1, id = -1;
    // Row 1 holds the column names; columns A to BH are scanned, with two-letter names built the
    // same way as the letter lambda below.
    for (int c = 0; c < 60; ++c) {
        const QString h = b.value(QString(QChar(u'A' + c % 26)).prepend(c >= 26 ? QString(QChar(u'A' + c / 26 - 1)) : QString()) + u'1');
        if (h == u"sumaf") sumaf = c;
        if (h == u"suma") suma = c;
        if (h == u"id") id = c;
    }
    ASSERT_GE(sumaf, 0);
    ASSERT_GE(suma, 0);
    ASSERT_EQ(id, 0);
    // Turns a column index into letters: 0 is A, 25 is Z and 27 is AB.
    auto letter = [](int c) { return c >= 26 ? QString(QChar(u'A' + c / 26 - 1)) + QChar(u'A' + c % 26) : QString(QChar(u'A' + c)); };
    // Row 5, below data rows 2 to 4, holds 10 + 20 + 30 = 60.
    EXPECT_DOUBLE_EQ(b.value(letter(sumaf) + u'5').toDouble(), 60);
    EXPECT_EQ(b.at(letter(sumaf) + u'5').formula, QStringLiteral("SUM(%1:%2)").arg(letter(sumaf) + u'2', letter(sumaf) + u'4'));
    EXPECT_FALSE(b.has(QStringLiteral("A5"))); // ids are not summed
}
