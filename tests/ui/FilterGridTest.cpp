/*
 * Tests the filter row of the grid, first through the free functions and then through a live grid.
 * The free functions turn the text typed into one column's filter cell into a condition for that
 * column's field type, join the filled columns with AND, and convert stored colour numbers into
 * QColor. The FilterGridDb fixture reads six rows through a Dataset, shows them with a
 * DatasetModel in a TDorvelGrid, and checks that filtering narrows the rows already read. It also
 * covers how the title-click editor is shown, placed and hidden, when typed text is applied,
 * select-all and row striping.
 */
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "ui/windows/TDorvelGrid.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

using namespace qav;

namespace {

// ---- the expression built from typed texts ----

TEST(FilterGridExpression, ATypedTextBecomesAConditionByTheColumnsType)
{
    // The expected condition is what follows the field name; an empty one means the cell adds no
    // condition.
    struct Case {
        const char* typed;
        FieldType type;
        const char* condition;
    };
    // Plain text is wrapped in '*' and compared with LIKE. A typed '*' keeps the pattern as typed,
    // and apostrophes are doubled. A leading operator gives a plain comparison. A bare number on a
    // number column gets "=". Date values are quoted even when they are digits. An operator with
    // nothing after it gives no condition.
    const Case cases[] = {
        {"jon", FieldType::Text, " LIKE '*jon*'"},
        {"jon*", FieldType::Text, " LIKE 'jon*'"},
        {"  jon  ", FieldType::Text, " LIKE '*jon*'"},
        {"<>A", FieldType::Text, "<>'A'"},
        {"<A", FieldType::Text, "<'A'"},
        {"'A*'", FieldType::Text, " LIKE 'A*'"},       // already quoted: as typed
        {"O'Brien", FieldType::Text, " LIKE '*O''Brien*'"},
        {"'O'Brien'", FieldType::Text, " LIKE '*''O''Brien''*'"}, // not one quoted text: quoted again
        {"'Brien", FieldType::Text, " LIKE '*''Brien*'"},
        {"=O'Brien", FieldType::Text, "='O''Brien'"},
        {"<>  jon", FieldType::Text, "<>'  jon'"}, // blanks after an operator kept
        {"= ", FieldType::Text, ""},
        {">=100", FieldType::Integer, ">=100"},
        {"100", FieldType::Integer, "=100"},
        {"<=2,5", FieldType::Money, "<=2,5"},
        {">7", FieldType::Float, ">7"},
        {"<>0", FieldType::Integer, "<>0"},
        {"=5", FieldType::Integer, "=5"},
        {"2024-02-01", FieldType::DateTime, "='2024-02-01'"},
        {">2024-02-01", FieldType::DateTime, ">'2024-02-01'"},
        {"100", FieldType::DateTime, "='100'"},
        {"=", FieldType::Text, ""},
        {">=", FieldType::Integer, ""},
        {"   ", FieldType::Text, ""},
    };
    // On failure the message names the typed text and the type.
    for (const Case& c : cases)
        EXPECT_EQ(filterCondition(QString::fromUtf8(c.typed), c.type), QString::fromUtf8(c.condition))
            << c.typed << " / " << fieldTypeName(c.type);
}

TEST(FilterGridExpression, ColumnsJoinWithAndInTheOrderTheyWereFirstFilled)
{
    // Each filled column becomes name, condition and a trailing space, and these are joined by
    // AND. Empty cells drop out, so the double space after "pavadinimas" comes from the
    // condition's own leading blank.
    EXPECT_EQ(buildFilterExpression({{"pavadinimas", FieldType::Text, "jon"},
                                     {"miestas", FieldType::Text, ""},
                                     {"kterminas", FieldType::Integer, ">=100"}}),
              QStringLiteral("pavadinimas  LIKE '*jon*' AND kterminas >=100 "));
    // When every cell yields no condition, the whole expression is empty, meaning no filter.
    EXPECT_EQ(buildFilterExpression({{"kterminas", FieldType::Integer, "="}, {"miestas", FieldType::Text, " "}}),
              QString());
    // "!" is the whole filter while it stays, wherever it stands in the list
    const QString emptyName = QStringLiteral("pavadinimas is null or pavadinimas = ''");
    EXPECT_EQ(buildFilterExpression({{"kterminas", FieldType::Integer, "5"}, {"pavadinimas", FieldType::Text, " ! "}}),
              emptyName);
    EXPECT_EQ(buildFilterExpression({{"pavadinimas", FieldType::Text, "!"}, {"kterminas", FieldType::Integer, "5"}}),
              emptyName);
}

TEST(FilterGridExpression, DelphiColoursAreBlueGreenRed)
{
    // The low byte is read as red, so 0x0000FF becomes red; clWindow is not a colour number and
    // resolves to the fallback given.
    EXPECT_EQ(colorFromTColor(TFilterGrid::DefaultFilterEditColor), QColor(0xFB, 0xFA, 0xC8)); // light yellow
    EXPECT_EQ(colorFromTColor(TFilterGrid::DefaultLine2Color), QColor(0xCC, 0xFF, 0xFF));      // light cyan
    EXPECT_EQ(colorFromTColor(0x0000FF), QColor(Qt::red));
    EXPECT_EQ(colorFromTColor(clWindow, QColor(1, 2, 3)), QColor(1, 2, 3));
}

// ---- the grid over a dataset ----

class FilterGridDb : public qav::test::DbTest {
protected:
    void SetUp() override
    {
        // DbTest may skip the test when no database is available; then nothing is inserted or
        // built.
        DbTest::SetUp();
        if (IsSkipped())
            return;
        struct Row {
            QVariant name;
            int term;
            QVariant date;
        };
        const QDateTime jan5(QDate(2024, 1, 5), QTime(0, 0)), feb1(QDate(2024, 2, 1), QTime(0, 0));
        // Ids run 1 to 6 in this order. Row 5 has a null name and row 6 an empty one, and rows 2
        // and 5 have no date.
        const Row rows[] = {{"Jonas", 100, jan5}, {"Jonaitis", 50, QVariant()}, {"Petrajonis", 150, feb1},
                            {"Ona", 100, feb1},   {QVariant(), 0, QVariant()},  {"", 200, jan5}};
        int id = 0;
        for (const Row& r : rows)
            db().exec(QStringLiteral("insert into klientai (id, pavadinimas, kterminas, sutartis_data) values (:id, :n, :t, :d)"),
                      {{"id", ++id}, {"n", r.name}, {"t", r.term}, {"d", r.date}});
        ds = std::make_unique<Dataset>(&db(), QStringLiteral("KlientaiTB"));
        // Ordering by id makes model row r hold id r+1 before any filter.
        ds->setSql(QStringLiteral("select id, pavadinimas, kterminas, sutartis_data from klientai order by id"));
        ds->open();
        model = std::make_unique<DatasetModel>(*ds);
        // These three columns are the ones the Col enum numbers 0, 1 and 2.
        model->setColumns({{"pavadinimas", "Pavadinimas"}, {"kterminas", "Mokėjimo terminas"}, {"sutartis_data", "Sutartis galioja iki"}});
        grid = std::make_unique<TDorvelGrid>();
        grid->setModel(model.get());
        grid->resize(520, 260);
    }
    void TearDown() override
    {
        // Torn down in reverse order of creation: the grid uses the model, the model was built
        // over the dataset, and all of them go before the database.
        grid.reset();
        model.reset();
        ds.reset();
        DbTest::TearDown();
    }
    // Reads each shown row's id from the dataset, which relies on model row r and dataset record r
    // matching under a filter.
    QList<int> shownIds() const
    {
        QList<int> ids;
        for (int r = 0; r < model->rowCount(); ++r)
            ids << ds->valueAt(r, ds->columnIndex(QStringLiteral("id"))).toInt();
        return ids;
    }
    QHeaderView* header() const { return grid->horizontalHeader(); }
    void clickTitle(int column)
    {
        // Clicks mid-width, 4 px from the top, in the upper half of the title; the editor covers
        // only the lower half.
        const QPoint at(header()->sectionViewportPosition(column) + header()->sectionSize(column) / 2, 4);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<Dataset> ds;
    std::unique_ptr<DatasetModel> model;
    std::unique_ptr<TDorvelGrid> grid;
};

// Column numbers in the order given to setColumns.
enum Col { Name = 0, Term = 1, Date = 2 };

TEST_F(FilterGridDb, TypedTextsNarrowTheRowsAlreadyRead)
{
    struct Step {
        int column;
        const char* text;
    };
    struct Case {
        std::vector<Step> steps;
        QList<int> ids;
        QStringList cells; // the three filter cells afterwards
    };
    const QList<int> all{1, 2, 3, 4, 5, 6};
    // Traced: "jon" gives LIKE '*jon*', which matches Jonas, Jonaitis and Petrajonis (1, 2, 3)
    // regardless of case. "100" on the term column gives =100, so 1 and 4. A blank typed over
    // "jon" clears that cell and leaves the term filter.
    const Case cases[] = {
        {{{Name, "jon"}}, {1, 2, 3}, {"jon", "", ""}},
        {{{Name, "jon*"}}, {1, 2}, {"jon*", "", ""}},
        {{{Name, "<>Ona"}}, {1, 2, 3, 6}, {"<>Ona", "", ""}},
        {{{Term, ">=100"}}, {1, 3, 4, 6}, {"", ">=100", ""}},
        {{{Term, "100"}}, {1, 4}, {"", "100", ""}},
        {{{Name, "jon"}, {Term, ">=100"}}, {1, 3}, {"jon", ">=100", ""}},
        {{{Name, "jon"}, {Term, ">=100"}, {Name, " "}}, {1, 3, 4, 6}, {"", ">=100", ""}},
        {{{Name, "jon"}, {Name, ""}}, all, {"", "", ""}},
        {{{Date, "2024-02-01"}}, {3, 4}, {"", "", "2024-02-01"}},
        // a number the date column cannot compare: its cell is emptied, the rest holds
        {{{Date, "100"}}, all, {"", "", ""}},
        {{{Term, ">=100"}, {Date, "100"}}, {1, 3, 4, 6}, {"", ">=100", ""}},
        {{{Term, "abc"}}, all, {"", "", ""}},
        // "!" shows the rows whose value is empty
        {{{Name, "!"}}, {5, 6}, {"!", "", ""}},
        // ... and the other cells are ignored while it stays, in either order
        {{{Term, ">=100"}, {Name, "!"}}, {5, 6}, {"!", ">=100", ""}},
        {{{Name, "!"}, {Term, ">=100"}}, {5, 6}, {"!", ">=100", ""}},
        {{{Term, ">=100"}, {Name, "!"}, {Name, ""}}, {1, 3, 4, 6}, {"", ">=100", ""}},
    };
    for (const Case& c : cases) {
        // Each case starts again from all six rows with every cell empty.
        grid->clearFilters();
        QString trace;
        for (const Step& s : c.steps) {
            trace += QStringLiteral("[%1 %2]").arg(s.column).arg(QString::fromUtf8(s.text));
            grid->applyFilterText(s.column, QString::fromUtf8(s.text));
        }
        SCOPED_TRACE(trace.toStdString());
        EXPECT_EQ(shownIds(), c.ids);
        EXPECT_EQ(QStringList({grid->filterText(Name), grid->filterText(Term), grid->filterText(Date)}), c.cells);
    }
    grid->clearFilters();
    EXPECT_EQ(shownIds(), all);
    // Clearing removes the dataset's filter altogether, not just its conditions.
    EXPECT_FALSE(ds->isFiltered());
}

TEST_F(FilterGridDb, TheDatabaseIsNotReadAgain)
{
    // Row 7 is inserted after the dataset was opened. "Jonukas" would match "jon" but stays
    // unseen, which shows the filter never queries again.
    db().exec(QStringLiteral("insert into klientai (id, pavadinimas, kterminas) values (7, 'Jonukas', 1)"));
    grid->applyFilterText(Name, QStringLiteral("jon"));
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));
}

TEST_F(FilterGridDb, ATitleClickOpensTheEditorOverTheLowerHalfOfThatTitle)
{
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    // The title row is two data rows high: the title above and the filter editor below.
    EXPECT_EQ(header()->height(), 2 * grid->verticalHeader()->defaultSectionSize());

    clickTitle(Term);
    QLineEdit* editor = grid->filterEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(grid->editedColumn(), int(Term));
    const int h = header()->height();
    // The top is h / 2 and the height is h - h / 2, so an odd pixel goes to the editor: h = 45
    // gives top 22 and height 23.
    EXPECT_EQ(editor->geometry(), QRect(header()->sectionViewportPosition(Term), h / 2, header()->sectionSize(Term), h - h / 2));
    // The editor's background is the default filter-edit colour checked in the colour test.
    EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(0xFB, 0xFA, 0xC8));

    // changing a width, moving a column, leaving the editor: each hides it
    const std::function<void()> hiders[] = {
        [&] { header()->resizeSection(Term, header()->sectionSize(Term) + 10); },
        [&] { header()->moveSection(Term, Name); },
        [&] { editor->clearFocus(); },
    };
    // Each action is tried on a freshly opened editor; it must hide the editor and reset the
    // edited column to -1.
    for (const auto& hide : hiders) {
        grid->openFilterEditor(Term);
        ASSERT_TRUE(editor->isVisible());
        hide();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(grid->editedColumn(), -1);
    }

    // a column without a filter cell opens nothing
    grid->setFilterEnabled(Name, false);
    clickTitle(Name);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(FilterGridDb, WithoutAnyKeyFilterOnlyEnterApplies)
{
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    // Typing alone leaves all six rows; only Return applies the text.
    grid->setAnyKeyFilter(false);
    grid->openFilterEditor(Name);
    QTest::keyClicks(grid->filterEditor(), QStringLiteral("jon"));
    EXPECT_EQ(shownIds().size(), 6);
    QTest::keyClick(grid->filterEditor(), Qt::Key_Return);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));
}

TEST_F(FilterGridDb, WithAnyKeyFilterEveryChangeApplies)
{
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    grid->setAnyKeyFilter(true);
    grid->openFilterEditor(Name);
    // "jona" matches only Jonas and Jonaitis. Backspace leaves "jon", which again matches 1, 2 and
    // 3, and the editor stays open.
    QTest::keyClicks(grid->filterEditor(), QStringLiteral("jona"));
    EXPECT_EQ(shownIds(), (QList<int>{1, 2}));
    EXPECT_TRUE(grid->filterEditor()->isVisible());
    QTest::keyClick(grid->filterEditor(), Qt::Key_Backspace);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));

    // a date typed key by key: the partial texts are rejected, the editor keeps them
    grid->openFilterEditor(Date);
    // Each partial date is refused without being erased from the editor. The full date matches
    // rows 1 and 6, and the name filter "jon" still holds, so only 1 is left.
    QTest::keyClicks(grid->filterEditor(), QStringLiteral("2024-01-05"));
    EXPECT_EQ(grid->filterEditor()->text(), QStringLiteral("2024-01-05"));
    EXPECT_EQ(grid->filterText(Date), QStringLiteral("2024-01-05"));
    EXPECT_EQ(shownIds(), (QList<int>{1}));
}

TEST_F(FilterGridDb, SelectAllMarksEveryRowAndReturnsToTheCurrentOne)
{
    // Moving the grid's current row also moves the dataset's record number.
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setCurrentIndex(model->index(2, 0));
    EXPECT_EQ(ds->recNo(), 2);
    // All six rows are selected while the current row and the dataset record stay on row 2.
    grid->selectAllRows();
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 6);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(ds->recNo(), 2);
}

TEST_F(FilterGridDb, EveryFirstThirdAndFifthRowIsStriped)
{
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    grid->setCurrentIndex(model->index(5, 0)); // the selected row keeps its highlight
    // Samples a pixel 4 px inside the right edge and 3 px above the bottom of the row's name cell,
    // away from its text.
    auto backgroundAt = [&](int row) {
        const QImage img = grid->viewport()->grab().toImage();
        const int x = grid->columnViewportPosition(Name) + grid->columnWidth(Name) - 4;
        const int y = grid->rowViewportPosition(row) + grid->rowHeight(row) - 3;
        return QColor(img.pixel(x, y));
    };
    const QColor white = grid->palette().color(QPalette::Base);
    const QColor cyan(0xCC, 0xFF, 0xFF);
    // Rows 0, 2 and 4 (the first, third and fifth) take the stripe colour and row 1 the base
    // colour; current row 5 differs from both.
    EXPECT_EQ(backgroundAt(0), cyan);
    EXPECT_EQ(backgroundAt(1), white);
    EXPECT_EQ(backgroundAt(2), cyan);
    EXPECT_EQ(backgroundAt(4), cyan);
    EXPECT_NE(backgroundAt(5), white);
    EXPECT_NE(backgroundAt(5), cyan);

    // Setting the stripe colour to clWindow makes stripes the base colour; the default is put back
    // afterwards.
    grid->setLine2Color(clWindow);
    EXPECT_EQ(backgroundAt(0), white);
    grid->setLine2Color(TFilterGrid::DefaultLine2Color);

    // Saves a picture only when the variable names a folder, with two filters applied and the date
    // editor open; nothing is asserted.
    if (const QString dir = qEnvironmentVariable("QAV_SCREENSHOT_DIR"); !dir.isEmpty()) {
        grid->applyFilterText(Term, QStringLiteral(">=100"));
        grid->applyFilterText(Name, QStringLiteral("o"));
        grid->openFilterEditor(Date);
        grid->filterEditor()->setText(QStringLiteral(">2024-01-01"));
        grid->grab().save(dir + QStringLiteral("/filtergrid.png"));
    }

}

} // namespace
