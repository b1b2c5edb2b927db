/*
 * Builds the attached-documents dialog on top of AttachedDocuments (m_logic), whose list feeds the
 * grid through DatasetModel. Every action goes through run(), and most of them first call
 * postRename so that a pending in-place rename is stored before the list moves or changes.
 * afterListChange then resets the model and selects the current record again. install registers a
 * window, created on first use, as the opener behind OpenAttachedDocuments. open sets the owner,
 * refreshes the list, shows the window modally and returns m_logic.result().
 */
#include "documents/windows/TfmPriedai.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include "documents/OpenAttachedDocuments.h"
#include "documents/windows/TfmPolisasScan.h"
#include "ui/windows/BusyCursor.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace qav {

namespace {
const QString kSection = QStringLiteral("Priedai");
} // namespace

// Renames in place: the typed name stays pending on the row (as an edit of the list)
// until the row is left, the list changes, or the window closes and asks.
class TfmPriedai::NameDelegate : public QStyledItemDelegate {
public:
    NameDelegate(AttachedDocuments& logic, QObject* parent) : QStyledItemDelegate(parent), m_logic(logic) {}

    // The editor allows at most 100 characters. The last editor created is remembered so that
    // closeEvent can commit it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setMaxLength(100);
        m_editor = e;
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Only the current record is renamed, so text from an editor whose row is no longer
        // current is dropped.
        if (m_logic.list.recNo() != index.row())
            return;
        // The model is told the cell changed so the grid shows the pending name.
        m_logic.rename(static_cast<QLineEdit*>(editor)->text());
        emit model->dataChanged(index, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // The pointer is cleared only for the editor it points to. QPointer also becomes null if
        // the editor is deleted some other way.
        if (editor == m_editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // The editor still open, if any.
    QLineEdit* openEditor() const { return m_editor; }

private:
    AttachedDocuments& m_logic;
    mutable QPointer<QLineEdit> m_editor;
};

TfmPriedai::TfmPriedai(Database& db, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_logic(db, dialogs)
{
    setObjectName(QStringLiteral("Priedai"));
    setWindowTitle(QStringLiteral("Papildomi dokumentai"));
    m_logic.setBusy = waitCursorHook();

    auto* scanBox = new QGroupBox(QStringLiteral(" Skenavimas "), this);
    m_scan = new QPushButton(QStringLiteral("Skenu&oti dokumentą"), scanBox);
    m_scanSettings = new QPushButton(QStringLiteral("Sk&enerio nustatymai"), scanBox);
    m_add = new QPushButton(QStringLiteral(" Pridėti dokumentą"), scanBox);
    m_progress = new QProgressBar(scanBox);
    m_progress->setVisible(false);
    m_progress->setTextVisible(false);
    auto* scanRow = new QHBoxLayout(scanBox);
    scanRow->addWidget(m_scan);
    scanRow->addWidget(m_scanSettings);
    scanRow->addWidget(m_add);
    scanRow->addWidget(m_progress, 1);
    scanRow->addStretch();

    auto* listBox = new QGroupBox(QStringLiteral(" Dokumentų sąrašas "), this);
    m_grid = new QTableView(listBox);
    m_model = new DatasetModel(m_logic.list, this);
    m_model->setColumns({{QStringLiteral("pavadinimas"), QStringLiteral("Pavadinimas"), true, 40},
                         {QStringLiteral("dydis"), QStringLiteral("Dydis"), false, 10},
                         {QStringLiteral("-"), QString(QLatin1Char(' ')), false, 0}});
    m_grid->setModel(m_model);
    m_delegate = new NameDelegate(m_logic, this);
    // Only the name column gets the renaming delegate.
    m_grid->setItemDelegateForColumn(0, m_delegate);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click is left out of the edit triggers because it opens the document for viewing.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Column widths are given in average character widths, and the last column stretches to fill
    // the rest.
    m_grid->setColumnWidth(0, m_grid->fontMetrics().averageCharWidth() * 44);
    m_grid->setColumnWidth(1, m_grid->fontMetrics().averageCharWidth() * 12);
    // Right-clicking the grid shows the four actions added below. menuActions returns the same
    // list.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_saveAction = new QAction(QStringLiteral("Išsaugoti diske"), m_grid);
    m_viewAction = new QAction(QStringLiteral("Peržiūrėti"), m_grid);
    m_addAction = new QAction(QStringLiteral("Pridėti dokumentą"), m_grid);
    m_deleteAction = new QAction(QStringLiteral("Ištrinti"), m_grid);
    m_grid->addActions({m_saveAction, m_viewAction, m_addAction, m_deleteAction});
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_grid);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("BottomPanel"));
    m_move = new QPushButton(QStringLiteral("Perkelti priedus iš bazės į diską"), m_bottom);
    m_stats = new QLabel(QStringLiteral("Statistika: "), m_bottom);
    m_close = new QPushButton(QStringLiteral("&Uždaryti"), m_bottom);
    // The move button and the statistics stay hidden until the bottom panel is double-clicked.
    m_move->setVisible(false);
    m_stats->setVisible(false);
    auto* bottomRow = new QHBoxLayout(m_bottom);
    bottomRow->addWidget(m_move);
    bottomRow->addWidget(m_stats);
    bottomRow->addStretch();
    bottomRow->addWidget(m_close);
    m_bottom->installEventFilter(this);
    m_bottom->setMinimumHeight(m_close->sizeHint().height() + 16);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scanBox);
    layout->addWidget(listBox, 1);
    layout->addWidget(m_bottom);

    connect(m_add, &QPushButton::clicked, this, &TfmPriedai::addFileClick);
    connect(m_addAction, &QAction::triggered, this, &TfmPriedai::addFileClick);
    connect(m_scan, &QPushButton::clicked, this, &TfmPriedai::scanClick);
    connect(m_scanSettings, &QPushButton::clicked, this, &TfmPriedai::scanSettingsClick);
    connect(m_saveAction, &QAction::triggered, this, &TfmPriedai::saveClick);
    connect(m_viewAction, &QAction::triggered, this, &TfmPriedai::viewClick);
    connect(m_deleteAction, &QAction::triggered, this, &TfmPriedai::deleteClick);
    connect(m_move, &QPushButton::clicked, this, &TfmPriedai::moveClick);
    connect(m_close, &QPushButton::clicked, this, &TfmPriedai::close);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { viewClick(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) {
                // afterListChange's selectRow lands here with the row that is already current.
                // Returning early keeps that from calling postRename and moveTo again.
                if (!now.isValid() || now.row() == m_logic.list.recNo())
                    return;
                run([&] {
                    // The old row's pending name is stored before the list moves to the new row.
                    m_logic.postRename();
                    m_logic.list.moveTo(now.row());
                });
            });

    resize(620, 420);
    const QByteArray geometry = QByteArray::fromBase64(Settings::read(kSection, QStringLiteral("Geometry")).toLatin1());
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

TfmPriedai::~TfmPriedai() = default;

QList<QAction*> TfmPriedai::menuActions() const
{
    return m_grid->actions();
}

// All actions of this window are passed to guarded together with m_dialogs.
template <typename F>
void TfmPriedai::run(F&& f)
{
    guarded(m_dialogs, std::forward<F>(f));
}

int TfmPriedai::open(int ownerKind, qint64 ownerId)
{
    m_logic.setOwner(ownerKind, ownerId);
    run([&] {
        m_logic.refresh();
        afterListChange();
    });
    // exec() blocks until the window closes, and only then is the result read.
    exec();
    int result = 0;
    run([&] { result = m_logic.result(); });
    return result;
}

void TfmPriedai::install(TDM& dm, Dialogs& dialogs, QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    // The shared_ptr lets the opener and the destroyed handler refer to the same window slot. The
    // window itself is created on the first call.
    std::shared_ptr<std::unique_ptr<TfmPriedai>> window = std::make_shared<std::unique_ptr<TfmPriedai>>();
    TDM* d = &dm;
    Dialogs* dl = &dialogs;
    setAttachedDocumentsOpener([window, d, dl, owner](int kind, qint64 id) {
        // owner.data() is null once the parent is gone, and the window is then created without a
        // parent.
        if (!*window)
            *window = std::make_unique<TfmPriedai>(d->db(), *dl, owner.data());
        return (*window)->open(kind, id);
    });
    // Without a parent, the window lives as long as the registered opener keeps its copy.
    if (parent)
        QObject::connect(parent, &QObject::destroyed, [window] {
            setAttachedDocumentsOpener({});
            // The pointer is released rather than reset, so the window is not deleted a second
            // time after Qt deletes it with its parent.
            window->release(); // a child of the parent: deleted with it
        });
}

void TfmPriedai::afterListChange()
{
    m_model->reset();
    // recNo is below 0 when the list is empty, and then no row is selected.
    const int row = m_logic.list.recNo();
    if (row >= 0)
        m_grid->selectRow(row);
}

void TfmPriedai::addFileClick()
{
    run([&] {
        m_logic.postRename();
        m_logic.addFile();
        afterListChange();
    });
}

void TfmPriedai::scanProgress(int lines, int total)
{
    m_progress->setVisible(true);
    // A maximum of 0 shows a busy bar when the line total is unknown.
    m_progress->setMaximum(total > 0 ? total : 0);
    if (total > 0)
        m_progress->setValue(std::min(lines, total));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmPriedai::scanClick()
{
    // The window is disabled while scanning straight into the list, and enabled again once run()
    // returns.
    setEnabled(false);
    run([&] {
        m_logic.postRename();
        m_logic.scanDirect(m_scanner, [this](int lines, int total) { scanProgress(lines, total); });
        afterListChange();
    });
    m_progress->setVisible(false);
    setEnabled(true);
}

void TfmPriedai::scanSettingsClick()
{
    run([&] {
        m_logic.postRename();
        TfmPolisasScan w(m_scanner, m_dialogs, this);
        w.exec();
        // A document is added only after the save button, and only when a page was prepared. It is
        // stored as "dokumentas.jpg" with the size text the dialog showed.
        if (w.tag() == 1 && !w.logic().prepared().isNull()) {
            m_logic.addScan(w.logic().prepared().jpeg, QStringLiteral("dokumentas.jpg"), w.logic().sizeText());
            afterListChange();
        }
    });
}

void TfmPriedai::saveClick()
{
    run([&] {
        m_logic.postRename();
        m_logic.saveToDisk();
    });
}

void TfmPriedai::viewClick()
{
    run([&] {
        m_logic.postRename();
        m_logic.view();
    });
}

void TfmPriedai::deleteClick()
{
    run([&] {
        m_logic.postRename();
        // The grid is refreshed only when remove reports true.
        if (m_logic.remove())
            afterListChange();
    });
}

void TfmPriedai::moveClick()
{
    // This action does not call postRename first.
    run([&] { m_logic.clearDatabaseCopies(); });
}

void TfmPriedai::toggleHidden()
{
    const bool show = !m_move->isVisible();
    m_move->setVisible(show);
    m_stats->setVisible(show);
}

bool TfmPriedai::eventFilter(QObject* o, QEvent* e)
{
    // Only double-clicks on the panel itself count, because the filter is installed on m_bottom
    // alone.
    if (o == m_bottom && e->type() == QEvent::MouseButtonDblClick) {
        toggleHidden();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TfmPriedai::reject()
{
    // Escape goes through close(), so closeEvent's checks also run.
    close();
}

void TfmPriedai::closeEvent(QCloseEvent* e)
{
    run([&] {
        // An editor that is still open is committed and closed first, so closeQuery sees the typed
        // name.
        if (QLineEdit* editor = m_delegate->openEditor()) {
            // a name still being typed is a change like any other
            emit m_delegate->commitData(editor);
            emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        m_logic.closeQuery();
    });
    if (m_logic.list.isEditing()) {
        // the save failed: the message was shown, the window stays open
        e->ignore();
        return;
    }
    m_model->reset();
    Settings::write(kSection, QStringLiteral("Geometry"), QString::fromLatin1(saveGeometry().toBase64()));
    e->accept();
    // QDialog::reject ends exec(). Calling this class's own reject() would call close() again.
    QDialog::reject();
}

} // namespace qav
