/*
 * Shows the media outlets list next to the current outlet's contracts and drives every action
 * through one MediaRules object. That object is created in open and lives only while the modal
 * dialog runs. The outlet card (TfmMedia) and the tariffs window (TfmIkainiai) open modally from
 * here and share the same rules. Both grids are resynced after each rules call that may change
 * their datasets. Rules failures are shown inside guarded blocks, and their result decides whether
 * a follow-up window opens.
 */
#include "reference/windows/TfmMediaList.h"
#include "ui/windows/BusyCursor.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/MediaRules.h"
#include "reference/windows/MediaGrid.h"
#include "reference/windows/TfmIkainiai.h"
#include "reference/windows/TfmMedia.h"
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace qav {

namespace {
const QString kGroup = QStringLiteral("TfmMediaList");
}

void TfmMediaList::open(TDM& dm, Dialogs& dialogs, QWidget* parent)
{
    // The rules live on this stack frame, so the list and every window opened from it must finish
    // before open returns.
    MediaRules rules(dm, dialogs);
    rules.attach();
    rules.setBusy = waitCursorHook();
    rules.reopenForMediaList();
    TfmMediaList w(rules, parent);
    w.exec();
}

TfmMediaList::TfmMediaList(MediaRules& rules, QWidget* parent) : QDialog(parent), m_rules(rules)
{
    setObjectName(kGroup);
    setWindowTitle(QStringLiteral("Media sąrašas"));
    Dialogs& dialogs = rules.dialogs();
    TDM& dm = rules.dm();

    m_outlets = new MediaGrid(dm.SkelbikasTB,
                              {{QStringLiteral("pavadinimas"), QStringLiteral("Pavadinimas"), true, 28},
                               {QStringLiteral("numeris"), QStringLiteral("Užsak. Nr."), true, 8}},
                              dialogs);
    m_outlets->setActivateOnDoubleClick(true);
    // The column is looked up on every call. A missing column (-1) or a null value means no bold,
    // and only the value 1 marks the default outlet.
    m_outlets->boldRow = [&dm](int row) {
        const int c = dm.SkelbikasTB.columnIndex(QStringLiteral("default_media"));
        return c >= 0 && !dm.SkelbikasTB.isNullAt(row, c) && dm.SkelbikasTB.valueAt(row, c).toInt() == 1;
    };
    connect(m_outlets, &MediaGrid::rowActivated, this, &TfmMediaList::showCard);
    m_makeDefault = new QAction(QStringLiteral("Pirmasis pasirinkimui"), this);
    connect(m_makeDefault, &QAction::triggered, this, &TfmMediaList::makeDefault);
    m_outlets->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outlets, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Offered only for a saved outlet (id > 0) that is not already the default one.
        m_makeDefault->setEnabled(m_rules.currentOutletId() > 0 && !m_rules.isDefaultOutlet());
        QMenu menu;
        menu.addAction(m_makeDefault);
        menu.exec(m_outlets->viewport()->mapToGlobal(pos));
    });

    m_contracts = new MediaGrid(dm.SutartisTB,
                                {{QStringLiteral("data"), QStringLiteral("Data"), false, 10},
                                 {QStringLiteral("sutartis"), QStringLiteral("Sutartis"), false, 18},
                                 {QStringLiteral("nuo"), QStringLiteral("Nuo"), false, 10},
                                 {QStringLiteral("iki"), QStringLiteral("Iki"), false, 10},
                                 {QStringLiteral("id"), QStringLiteral("id"), false, 5}},
                                dialogs);
    connect(m_contracts, &MediaGrid::rowActivated, this, &TfmMediaList::editContract);
    auto* rollover = new QAction(QStringLiteral("Nauji įkainiai"), this);
    connect(rollover, &QAction::triggered, this, &TfmMediaList::newTariffsFromOld);
    m_contracts->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_contracts->addAction(rollover);

    // Makes a button that does not react to Enter (auto-default off) and calls the given member
    // slot when clicked.
    auto button = [this](const QString& text, void (TfmMediaList::*slot)()) {
        auto* b = new QPushButton(text);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* right = new QWidget;
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(button(QStringLiteral("Nauji įkainiai"), &TfmMediaList::newContract));
    top->addWidget(button(QStringLiteral("Įkainių redagavimas"), &TfmMediaList::editContract));
    top->addWidget(button(QStringLiteral("Nauji įkainiai pagal senus"), &TfmMediaList::newTariffsFromOld));
    top->addStretch();
    rl->addLayout(top);
    rl->addWidget(m_contracts);

    auto* split = new QSplitter;
    split->addWidget(m_outlets);
    split->addWidget(right);
    // The outlets pane gets 2 parts and the contracts pane 3 parts of any extra width.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    // the outlets pane opens wide enough for both of its columns
    const int outletsWidth = m_outlets->horizontalHeader()->length() + m_outlets->verticalHeader()->width()
        + m_outlets->verticalScrollBar()->sizeHint().width() + 2 * m_outlets->frameWidth();
    // Summing header length, row header, scroll bar and both frame edges gives the width at which
    // both outlet columns fit without horizontal scrolling.
    m_outlets->setMinimumWidth(outletsWidth);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(button(QStringLiteral("Naujas laikraštis"), &TfmMediaList::newOutlet));
    // Despite its caption, this button opens the outlet card, as its tooltip says.
    QPushButton* card = button(QStringLiteral("Įkainių redagavimas"), &TfmMediaList::showCard);
    card->setToolTip(QStringLiteral("Redaguoti skelbiko informaciją"));
    bottom->addWidget(card);
    auto* saveRubrics = new QPushButton(QStringLiteral("Išsaugoti rubrikos pakeitimus"));
    saveRubrics->setEnabled(false);
    bottom->addWidget(saveRubrics);
    bottom->addStretch();
    bottom->addWidget(button(QStringLiteral("Uždaryti"), &TfmMediaList::reject));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    restorePlacement(this, kGroup, QSize(900, 560));
}

TfmMediaList::~TfmMediaList() = default;

void TfmMediaList::showEvent(QShowEvent* e)
{
    // Contracts are positioned for the current outlet before either grid is resynced with its
    // dataset.
    guarded(m_rules.dialogs(), [&] { m_rules.positionContracts(); });
    m_outlets->resync();
    m_contracts->resync();
    QDialog::showEvent(e);
}

void TfmMediaList::makeDefault()
{
    // Already the default: nothing to change.
    if (m_rules.isDefaultOutlet())
        return;
    guarded(m_rules.dialogs(), [&] { m_rules.makeDefault(); });
    m_outlets->resync();
}

void TfmMediaList::newOutlet()
{
    // The card opens only if the new row was created, and the grid is resynced first so the new
    // row is shown.
    if (guarded(m_rules.dialogs(), [&] { m_rules.newOutlet(); })) {
        m_outlets->resync();
        showCard();
    }
}

void TfmMediaList::showCard()
{
    // With the table closed or no current row (recNo -1) there is nothing for the card to show.
    if (!m_rules.dm().SkelbikasTB.isOpen() || m_rules.dm().SkelbikasTB.recNo() < 0)
        return;
    TfmMedia card(m_rules, this);
    card.exec();
    m_outlets->resync();
    guarded(m_rules.dialogs(), [&] {
        // Contracts are reopened only when the card left no unsaved outlet edit, because reopening
        // them requires the outlet row to be saved.
        if (!m_rules.dm().SkelbikasTB.isEditing())
            m_rules.openContracts();
    });
    m_contracts->resync();
}

void TfmMediaList::openTariffs(const QString& caption)
{
    TfmIkainiai w(m_rules, caption, this);
    w.exec();
    // The tariffs window may have changed contract rows, so the grid is refreshed afterwards.
    m_contracts->resync();
}

void TfmMediaList::newContract()
{
    QString caption;
    if (guarded(m_rules.dialogs(), [&] { caption = m_rules.newContract(); })) {
        m_contracts->resync();
        openTariffs(caption);
    }
}

void TfmMediaList::editContract()
{
    // Needs a saved current contract; ids of 0 or below are ignored.
    if (m_rules.currentContractId() <= 0)
        return;
    QString caption;
    if (guarded(m_rules.dialogs(), [&] { caption = m_rules.editContract(); }))
        openTariffs(caption);
}

void TfmMediaList::newTariffsFromOld()
{
    // The grid is resynced even when the call fails, so it matches whatever the dataset holds.
    guarded(m_rules.dialogs(), [&] { m_rules.newTariffsFromOld(); });
    m_contracts->resync();
}

void TfmMediaList::reject()
{
    Dataset& outlets = m_rules.dm().SkelbikasTB;
    // A pending outlet edit is posted before closing. If the post fails, the list stays open and
    // the placement is not saved.
    if (outlets.isEditing() && !guarded(m_rules.dialogs(), [&] { outlets.post(); }))
        return;
    savePlacement(this, kGroup);
    QDialog::reject();
}

} // namespace qav
