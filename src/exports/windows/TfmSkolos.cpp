/*
 * Builds the "Korekcija" dialog: four buttons, a read-only log box and a filter grid over the
 * Suvestine table. The two reconcile buttons and the balance-writing button run DebtCorrection
 * actions under a busy cursor inside guarded(), then copy the correction's log into the box. The
 * correction also holds showLog as a callback. "Atidaryti" reopens the Suvestine dataset and
 * refits the grid columns.
 */
#include "exports/windows/TfmSkolos.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "ui/windows/TFilterGrid.h"
#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav {

namespace {
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// The callback given to m_correction calls showLog(), which uses m_logBox. That box is created
// only in the body, so the callback must not run while the members are being initialised.
TfmSkolos::TfmSkolos(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_correction(dm.db(), dialogs, [this] { showLog(); }),
      m_suvestine(&dm.db(), QStringLiteral("SuvestineTB"))
{
    setWindowTitle(QStringLiteral("Korekcija"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(860, 600);

    m_clients = new QPushButton(QStringLiteral("Suderinti sąskaitas klientams"), this);
    m_agencies = new QPushButton(QStringLiteral("Suderinti sąskaitas agentūroms"), this);
    m_open = new QPushButton(QStringLiteral("Atidaryti"), this);
    m_balances = new QPushButton(QStringLiteral("Surašyti skolas į korteles"), this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_clients, m_agencies, m_open, m_balances}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 32);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    m_logBox = new QPlainTextEdit(this);
    m_logBox->setReadOnly(true);

    // The dataset gets its SQL and the Likutis display format here but is not opened, so the grid
    // stays empty until "Atidaryti" is pressed.
    m_suvestine.setSql(QStringLiteral("SELECT * FROM Suvestine ORDER BY id"));
    m_suvestine.setDisplayFormat(QStringLiteral("Likutis"), QStringLiteral("#,##0.00"));
    m_grid = new TFilterGrid(this);
    m_model = new DatasetModel(m_suvestine, this);
    m_model->setColumns({{QStringLiteral("Kodas"), QStringLiteral("Kodas"), false, 12},
                         {QStringLiteral("Pavadinimas"), QStringLiteral("Pavadinimas"), false, 28},
                         {QStringLiteral("Likutis"), QStringLiteral("Likutis"), false, 12}});
    m_grid->setModel(m_model);
    m_grid->setDialogs(&dialogs);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->setColumnWidth(1, 200);

    auto* layout = new QGridLayout(this);
    layout->addLayout(buttons, 0, 0);
    layout->addWidget(m_logBox, 0, 1);
    layout->addWidget(m_grid, 1, 0, 1, 2);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);

    connect(m_clients, &QPushButton::clicked, this, &TfmSkolos::reconcileClients);
    connect(m_agencies, &QPushButton::clicked, this, &TfmSkolos::reconcileAgencies);
    connect(m_open, &QPushButton::clicked, this, &TfmSkolos::openBalances);
    connect(m_balances, &QPushButton::clicked, this, &TfmSkolos::writeBalances);
}

TfmSkolos::~TfmSkolos() = default;

// repaint() draws the box immediately, so new log text appears even while a long action is still
// blocking the event loop.
void TfmSkolos::showLog()
{
    m_logBox->setPlainText(m_correction.log().join(u'\n'));
    m_logBox->repaint();
}

void TfmSkolos::reconcileClients()
{
    guarded(m_dialogs, [&] {
        BusyCursor busy;
        m_correction.reconcileClients();
    });
    showLog();
}

void TfmSkolos::reconcileAgencies()
{
    guarded(m_dialogs, [&] {
        BusyCursor busy;
        m_correction.reconcileAgencies();
    });
    showLog();
}

void TfmSkolos::openBalances()
{
    guarded(m_dialogs, [&] {
        BusyCursor busy;
        // Closing and reopening runs the query again, which picks up balances written by the other
        // buttons.
        m_suvestine.close();
        m_suvestine.open();
    });
    // fitColumns() resizes every column, so the Pavadinimas width set in the constructor has to be
    // applied again afterwards.
    m_grid->fitColumns();
    m_grid->setColumnWidth(1, 200);
}

void TfmSkolos::writeBalances()
{
    guarded(m_dialogs, [&] {
        BusyCursor busy;
        m_correction.writeBalances();
    });
    showLog();
}

} // namespace qav
