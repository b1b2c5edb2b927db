/*
 * Builds the printed VAT invoice history dialog: a period and client filter row, a row of buttons,
 * the log grid and a read-only box showing the current entry's komentaras. All data work goes to
 * the InvoiceHistory member. The dialog copies the date boxes into it, calls one of its actions
 * inside guarded(), and afterList() then brings the grid, the content box and the buttons' enabled
 * state back in line with the list. Grid row changes move the dataset's cursor, and after a reload
 * the dataset's recNo sets the grid's current row. An event filter on the client box empties it on
 * focus, runs the client lookup on Enter and reports other keys to the history.
 */
#include "exports/windows/TfmSFLogas.h"
#include "ui/windows/ColumnWidths.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/windows/TfmSelectKlientas.h"
#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qav {

namespace {
// Shows the wait cursor for as long as the object lives, so the cursor comes back when the scope
// ends, whether the action returns or throws.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Makes a toolbar button that never becomes the dialog's default button when it is focused.
QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    // a click must not take the focus from the grid (leaving the grid disables "&Šalinti")
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// Lays out the window, binds the grid to the history's list, and resets the history last. The
// reset comes after the date edits and the client box exist, so they can be filled from the
// history's default period and client text.
TfmSFLogas::TfmSFLogas(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_history(dm.db(), dialogs)
{
    setWindowTitle(QStringLiteral("Atspausdintų sąskaitų  istorija"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(980, 600);

    auto* top = new QHBoxLayout;
    auto* period = new QGroupBox(QStringLiteral(" Nuo ... iki "), this);
    auto* pl = new QHBoxLayout(period);
    m_from = new QDateEdit(period);
    m_to = new QDateEdit(period);
    for (QDateEdit* e : {m_from, m_to}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        pl->addWidget(e);
    }
    top->addWidget(period);

    m_client = new QLineEdit(this);
    m_client->setMinimumWidth(220);
    m_client->setContextMenuPolicy(Qt::CustomContextMenu);
    m_client->installEventFilter(this);
    connect(m_client, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Nefiltruoti"), this, &TfmSFLogas::unfilter);
        menu.exec(m_client->mapToGlobal(p));
    });
    top->addWidget(m_client);

    m_show = button(QStringLiteral("&Rodyti"), this);
    m_export = button(QStringLiteral("&Stekui"), this);
    m_export->setToolTip(QStringLiteral("Eksportas į Steko programą"));
    m_sheet = button(QStringLiteral("Excel"), this);
    m_sheet->setToolTip(QStringLiteral("Eksportas į Excel"));
    m_delete = button(QStringLiteral("&Šalinti"), this);
    auto* close = button(QStringLiteral("Uždaryti"), this);
    for (QPushButton* b : {m_show, m_export, m_sheet, m_delete, close})
        top->addWidget(b);
    top->addStretch(1);
    m_delete->setEnabled(false);
    m_export->setEnabled(false);
    m_sheet->setEnabled(false); // nothing to export before the first list

    Dataset& list = m_history.list();
    m_grid = new QTableView(this);
    m_model = new DatasetModel(list, this);
    // Each column names its dataset field and its grid caption. The loop below appends p1 to p5,
    // all captioned "Užs. Nr.", so the grid shows eleven columns.
    QList<DatasetModel::Column> cols = {
        {QStringLiteral("data"), QStringLiteral("Sąsk. data"), false, 11},
        {QStringLiteral("saskaita"), QStringLiteral("Sąskaita"), false, 14},
        {QStringLiteral("sumaf"), QStringLiteral("Suma"), false, 11},
        {QStringLiteral("Draudejas"), QStringLiteral("Klientas"), false, 30},
        {QStringLiteral("DKodas"), QStringLiteral("Kodas"), false, 11},
        {QStringLiteral("vadybininkas"), QStringLiteral("Darbuotojas"), false, 20},
    };
    for (int i = 1; i <= 5; ++i)
        cols.append({QStringLiteral("p%1").arg(i), QStringLiteral("Užs. Nr."), false, 8});
    m_model->setColumns(cols);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting and header clicks stay off because the grid must keep the dataset's row order: grid
    // row numbers are used directly as dataset record numbers through moveTo() and recNo().
    m_grid->setSortingEnabled(false);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    applyColumnWidths(*m_grid, cols);
    m_grid->installEventFilter(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_gridMenu = new QMenu(this);
    m_gridMenu->addAction(QStringLiteral("Atnaujinti")); // does nothing
    m_gridMenu->addAction(QStringLiteral("Pašalinti"), this, &TfmSFLogas::deleteEntry);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(QStringLiteral("Uždaryti"), this, &QDialog::close);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_gridMenu->exec(m_grid->viewport()->mapToGlobal(p)); });

    auto* contentBox = new QGroupBox(QStringLiteral(" Sąskaitos turinys "), this);
    auto* cl = new QVBoxLayout(contentBox);
    m_content = new QTextEdit(contentBox);
    m_content->setReadOnly(true);
    cl->addWidget(m_content);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_grid);
    split->addWidget(contentBox);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    connect(m_show, &QPushButton::clicked, this, &TfmSFLogas::showList);
    connect(m_export, &QPushButton::clicked, this, &TfmSFLogas::exportFile);
    connect(m_sheet, &QPushButton::clicked, this, &TfmSFLogas::exportSheet);
    connect(m_delete, &QPushButton::clicked, this, &TfmSFLogas::deleteEntry);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Keeps the dataset cursor on the grid's current row. moveTo() is skipped when recNo() already
    // matches, as it does when followList() sets the current index from recNo(). The content box
    // is refreshed in both cases.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid() && m_history.list().isOpen() && i.row() != m_history.list().recNo())
            m_history.list().moveTo(i.row());
        showContent();
    });

    // on show: the last month, no client
    m_history.reset();
    m_from->setDate(m_history.from);
    m_to->setDate(m_history.to);
    m_client->setText(m_history.clientText());
}

TfmSFLogas::~TfmSFLogas() = default;

// Copies the date boxes into the history. The search and the accounting export both call this
// first, so they use the period on screen rather than the one from the previous search.
void TfmSFLogas::readDates()
{
    m_history.from = m_from->date();
    m_history.to = m_to->date();
}

// After a reload, the model is reset and the grid's current row is taken from the dataset's record
// number. On a closed or empty list no row is made current, and showContent() clears the box.
void TfmSFLogas::followList()
{
    m_model->reset();
    Dataset& list = m_history.list();
    if (list.isOpen() && !list.isEmpty())
        m_grid->setCurrentIndex(m_model->index(list.recNo(), 0));
    showContent();
}

// Shows the current entry's komentaras. The box is emptied when the list is closed or empty, or
// when the field is null.
void TfmSFLogas::showContent()
{
    Dataset& list = m_history.list();
    m_content->setPlainText(list.isOpen() && !list.isEmpty() && !list.isNull(QStringLiteral("komentaras"))
                                ? list.asString(QStringLiteral("komentaras"))
                                : QString());
}

// Called after the guarded call of a list action. Deleting and the accounting export need rows,
// while the spreadsheet button only needs an open list, so an empty result can still be exported
// to a sheet.
void TfmSFLogas::afterList()
{
    followList();
    const bool rows = m_history.hasRows();
    m_delete->setEnabled(rows);
    m_export->setEnabled(rows);
    m_sheet->setEnabled(m_history.list().isOpen());
}

void TfmSFLogas::showList()
{
    guarded(m_dialogs, [&] {
        BusyCursor busy;
        readDates();
        m_history.show();
    });
    afterList();
}

void TfmSFLogas::exportFile()
{
    guarded(m_dialogs, [&] {
        readDates();
        m_history.exportToAccounting();
    });
    afterList();
}

// Passes the date boxes' texts as displayed (yyyy-MM-dd) instead of reading them into the history.
// The grid and the buttons are not refreshed afterwards.
void TfmSFLogas::exportSheet()
{
    guarded(m_dialogs, [&] {
        BusyCursor busy;
        m_history.exportToSpreadsheet(m_from->text(), m_to->text());
    });
}

// Returns at once when there are no rows, because the grid menu's "Pašalinti" can still be chosen
// while the "&Šalinti" button is disabled.
void TfmSFLogas::deleteEntry()
{
    if (!m_history.hasRows())
        return;
    guarded(m_dialogs, [&] { m_history.deleteCurrent(); });
    afterList();
}

// Clears the history's client filter and shows its client text. The list itself is not reloaded
// until the next search.
void TfmSFLogas::unfilter()
{
    m_history.unfilter();
    m_client->setText(m_history.clientText());
}

// The history looks up the typed text and calls the client picker with candidate rows when it
// needs a choice. The box is rewritten only when a client was taken and chosenClient() is above
// zero.
void TfmSFLogas::clientEnter()
{
    guarded(m_dialogs, [&] {
        const bool taken = m_history.clientEntered(
            m_client->text(), [this](Dataset& rows) { return TfmSelectKlientas::choose(rows, m_dm, m_dialogs, this); });
        if (taken && m_history.chosenClient() > 0)
            m_client->setText(m_history.clientText());
    });
}

// Every event is passed on to QDialog::eventFilter, except Enter and Return in the client box,
// which are consumed.
bool TfmSFLogas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client) {
        // Focus coming back from a popup is excluded, so closing the box's own context menu
        // ("Nefiltruoti") does not wipe the text.
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            m_client->clear(); // entering the box empties it
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                clientEnter();
                return true; // not the dialog's default button
            }
            // Every other key press is reported to the history before the line edit handles it.
            m_history.clientKeyPressed();
        }
    } else if (watched == m_grid) {
        // Leaving the grid disables "&Šalinti"; entering it enables the button only when there are
        // rows. This is why the toolbar buttons take no focus.
        if (event->type() == QEvent::FocusOut)
            m_delete->setEnabled(false);
        else if (event->type() == QEvent::FocusIn)
            m_delete->setEnabled(m_history.hasRows());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qav
