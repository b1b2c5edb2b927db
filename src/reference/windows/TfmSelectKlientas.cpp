/*
 * Lets the user pick one client from the caller's own dataset, shown through a DatasetModel in a
 * TFilterGrid. choose hands ClientSelection a callback that builds, runs and destroys the dialog,
 * and the callback reports tag() == 1. Enter, "Įkelti" and double-click set the tag to 1 and
 * accept, and Escape sets it to 0. "Redaguoti" opens the client card through ClientRules attached
 * to the TDM, then re-reads the rows.
 */
#include "reference/windows/TfmSelectKlientas.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/ClientRules.h"
#include "reference/ClientSelection.h"
#include "reference/windows/EditingDatasetModel.h"
#include "reference/windows/TfmKliento_Korta.h"
#include "reference/windows/WindowPlacement.h"
#include "ui/windows/TFilterGrid.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace qav {

namespace {
const QString kName = QStringLiteral("TfmSelectKlientas");
}

bool TfmSelectKlientas::choose(Dataset& rows, TDM& dm, Dialogs& dialogs, QWidget* parent)
{
    // The dialog is local to the lambda, so it is destroyed, and its destructor runs, before the
    // lambda returns its result.
    return ClientSelection::choose(rows, [&] {
        TfmSelectKlientas d(rows, dm, dialogs, parent);
        d.exec();
        return d.tag() == 1;
    });
}

TfmSelectKlientas::TfmSelectKlientas(Dataset& rows, TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_rows(rows), m_dm(dm), m_dialogs(dialogs), m_hooks(std::make_unique<DatasetHooksGuard>(rows))
{
    setObjectName(kName);
    setWindowTitle(QStringLiteral("Klientai..."));
    resize(520, 380);
    m_grid = new TFilterGrid(this);
    m_model = new DatasetModel(rows, this);
    m_model->setColumns({{QStringLiteral("pavadinimas"), QStringLiteral("Pavadinimas"), false, 45},
                         {QStringLiteral("kodas"), QStringLiteral("kodas"), false, 14}});
    m_grid->setModel(m_model);
    m_grid->setDialogs(&dialogs);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Redaguoti"), this, &TfmSelectKlientas::editClient);
    menu->addAction(QStringLiteral("Įkelti"), this, &TfmSelectKlientas::take);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& p) {
        menu->popup(m_grid->viewport()->mapToGlobal(p));
    });
    // take() checks canTake before accepting, so double-clicking a row that fails that check
    // leaves the dialog open.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { take(); });
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(m_grid);
    m_grid->installEventFilter(this);
    restorePlacement(this, kName);
    m_grid->followDataset();
}

TfmSelectKlientas::~TfmSelectKlientas()
{
    // These deletes run in the destructor body, before member destruction. The model therefore
    // goes before m_hooks is released; without them, the Qt children would die only in the base
    // destructor, after m_hooks.
    delete m_grid;
    m_grid = nullptr;
    delete m_model; // gives the caller's grid its notifications back (m_hooks)
    m_model = nullptr;
}

void TfmSelectKlientas::done(int r)
{
    savePlacement(this, kName);
    QDialog::done(r);
}

// Enter accepts with tag 1 directly, without the canTake check that take() makes.
void TfmSelectKlientas::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        m_tag = 1;
        accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        m_tag = 0;
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfmSelectKlientas::take()
{
    if (!ClientSelection::canTake(m_rows, m_dialogs))
        return;
    m_tag = 1;
    accept();
}

void TfmSelectKlientas::editClient()
{
    guarded(m_dialogs, [&] {
        // A closed or empty dataset has no client to edit, so nothing happens.
        if (!m_rows.isOpen() || m_rows.isEmpty())
            return;
        ClientRules* rules = ClientRules::attachedTo(m_dm);
        // The thrown DbError is left to guarded, and nothing after this line runs.
        if (!rules)
            throw DbError(QStringLiteral("Kliento kortelė neprieinama."));
        const qint64 id = m_rows.value(QStringLiteral("id")).toLongLong();
        TfmKliento_Korta::openClient(*rules, id, this);
        // The card may have changed the client, so the rows are re-read. The model is then reset,
        // and the grid follows the dataset's current row again.
        m_rows.refresh();
        m_model->reset();
        m_grid->followDataset();
    });
}

} // namespace qav
