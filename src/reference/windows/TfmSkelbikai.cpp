/*
 * Shows media groups (SKgrupeTB) on the left and the outlets of the current group (SkelbikasTB) on
 * the right, both on one MediaRules. Moving between groups reopens SkelbikasTB with the group id
 * as parameter g. The outlet card (TfmMedia) opens on activation, and the outlets are then
 * reopened on the same id. LegacyRubrics keeps a copied source outlet until a paste uses it up.
 * The copy and paste actions are enabled only while an outlet is current.
 */
#include "reference/windows/TfmSkelbikai.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/MediaRules.h"
#include "reference/windows/MediaGrid.h"
#include "reference/windows/TfmMedia.h"
#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace qav {

namespace {
const QString kGroup = QStringLiteral("TfmSkelbikai");
}

void TfmSkelbikai::open(TDM& dm, Dialogs& dialogs, QWidget* parent)
{
    // rules lives on the stack and outlasts the window declared after it. The window holds it by
    // reference.
    MediaRules rules(dm, dialogs);
    rules.attach();
    dm.SKgrupeTB.setUpdateTable(QStringLiteral("skelbiku_grupes"));
    dm.refresh(dm.SKgrupeTB);
    {
        TfmSkelbikai w(rules, parent);
        w.exec();
    }
    // the shared outlet list is the whole list again
    guarded(dialogs, [&] { rules.reopenForMediaList(); });
}

TfmSkelbikai::TfmSkelbikai(MediaRules& rules, QWidget* parent) : QDialog(parent), m_rules(rules)
{
    setObjectName(kGroup);
    setWindowTitle(QStringLiteral("Rubrikos"));
    Dialogs& dialogs = rules.dialogs();
    TDM& dm = rules.dm();

    m_groups = new MediaGrid(dm.SKgrupeTB, {{QStringLiteral("pavadinimas"), QStringLiteral("Reklamos skelbėjų grupė"), true, 30}},
                             dialogs);
    m_groups->canAppend = true;
    // Outlets are reopened only when they are closed or were opened for another group. For
    // example, if outlets were opened with g = 7 and group 7 is still current, nothing happens;
    // moving to group 9 reopens them. A closed groups dataset, or one with no row, counts as group
    // 0.
    connect(m_groups, &MediaGrid::currentRowChanged, this, [this] {
        const QVariant shown = m_rules.dm().SkelbikasTB.params().value(QStringLiteral("g"));
        const Dataset& g = m_rules.dm().SKgrupeTB;
        const QVariant current = g.isOpen() && g.recNo() >= 0 ? g.value(QStringLiteral("id")) : QVariant(0);
        if (!m_rules.dm().SkelbikasTB.isOpen() || shown.toLongLong() != current.toLongLong())
            openOutlets();
    });

    m_outlets = new MediaGrid(dm.SkelbikasTB,
                              {{QStringLiteral("pavadinimas"), QStringLiteral("Media pavadinimas"), false, 30},
                               {QStringLiteral("numeris"), QStringLiteral("Užs. Nr."), false, 8}},
                              dialogs);
    connect(m_outlets, &MediaGrid::rowActivated, this, &TfmSkelbikai::showCard);
    connect(m_outlets, &MediaGrid::currentRowChanged, this, &TfmSkelbikai::updateActions);
    m_copy = new QAction(QStringLiteral("Kopijuoti rubrikas"), this);
    m_paste = new QAction(QStringLiteral("Įterpti rubrikas"), this);
    m_pasteWithTariffs = new QAction(QStringLiteral("Įterpti rubrikas su tarifais"), this);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    // the old window offered these two without any effect: shown, but disabled
    m_copyTariffs = new QAction(QStringLiteral("Kopijuoti įkainius"), this);
    m_pasteTariffs = new QAction(QStringLiteral("Įterpti įkainius"), this);
    m_copyTariffs->setEnabled(false);
    m_pasteTariffs->setEnabled(false);
    connect(m_copy, &QAction::triggered, this, &TfmSkelbikai::copyRubrics);
    connect(m_paste, &QAction::triggered, this, [this] { pasteRubrics(false); });
    connect(m_pasteWithTariffs, &QAction::triggered, this, [this] { pasteRubrics(true); });
    m_outlets->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_outlets->addActions({m_copy, m_paste, m_pasteWithTariffs, separator, m_copyTariffs, m_pasteTariffs});

    auto* split = new QSplitter;
    split->addWidget(m_groups);
    split->addWidget(m_outlets);

    // Buttons are made without autoDefault, so Enter does not click them.
    auto button = [this](const QString& text, void (TfmSkelbikai::*slot)()) {
        auto* b = new QPushButton(text);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Naujas laikraštis"), &TfmSkelbikai::newOutlet));
    buttons->addWidget(button(QStringLiteral("Įkainių redagavimas"), &TfmSkelbikai::showCard));
    buttons->addStretch();
    buttons->addWidget(button(QStringLiteral("Uždaryti"), &TfmSkelbikai::reject));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    restorePlacement(this, kGroup, QSize(760, 500));

    // Opening the outlets before the group resync means that any currentRowChanged the resync
    // triggers finds g already matching, so no second reopen happens.
    guarded(dialogs, [&] { openOutlets(); });
    m_groups->resync();
    updateActions();
}

TfmSkelbikai::~TfmSkelbikai() = default;

QList<QAction*> TfmSkelbikai::outletActions() const
{
    return {m_copy, m_paste, m_pasteWithTariffs, m_copyTariffs, m_pasteTariffs};
}

void TfmSkelbikai::openOutlets()
{
    TDM& dm = m_rules.dm();
    const Dataset& g = dm.SKgrupeTB;
    // The group is 0 when the groups dataset is closed, has no row, or has a null id. The query
    // then runs with g = 0.
    const qint64 group = g.isOpen() && g.recNo() >= 0 && !g.isNull(QStringLiteral("id")) ? g.value(QStringLiteral("id")).toLongLong() : 0;
    guarded(m_rules.dialogs(), [&] {
        // The dataset is closed before its SQL and parameter change. The sort clause comes from
        // the database dialect.
        dm.SkelbikasTB.close();
        dm.SkelbikasTB.setSql(QStringLiteral("select * from skelbikai where grupesid=:g order by ")
                              + dm.db().dialect().orderText(QStringLiteral("pavadinimas")));
        dm.SkelbikasTB.setParam(QStringLiteral("g"), group);
        dm.SkelbikasTB.open();
    });
    // The current outlet changed, so the grid and the action states are refreshed together.
    m_outlets->resync();
    updateActions();
}

void TfmSkelbikai::updateActions()
{
    // Copy needs a current outlet. Both pastes also need a source recorded by copyRubrics.
    const bool has = m_rules.currentOutletId() > 0;
    m_copy->setEnabled(has);
    m_paste->setEnabled(has && m_legacy.hasSource());
    m_pasteWithTariffs->setEnabled(has && m_legacy.hasSource());
}

void TfmSkelbikai::newOutlet()
{
    if (m_rules.dm().SKgrupeTB.isEmpty()) {
        m_rules.dialogs().warning(QStringLiteral("Pirmiausia įveskite reklamos skelbėjų grupę."));
        return;
    }
    // After a new outlet is created, its card opens at once. showCard needs an open dataset with a
    // current row.
    if (guarded(m_rules.dialogs(), [&] { m_rules.newOutlet(); })) {
        m_outlets->resync();
        showCard();
    }
}

void TfmSkelbikai::showCard()
{
    if (!m_rules.dm().SkelbikasTB.isOpen() || m_rules.dm().SkelbikasTB.recNo() < 0)
        return;
    {
        TfmMedia card(m_rules, this);
        card.setTariffsButtonVisible(true);
        card.exec();
    }
    // The id is read after the card closes, because the card may have changed the row. The outlets
    // are then reopened, and the cursor is put back on that outlet when the id is positive.
    const qint64 id = m_rules.currentOutletId();
    openOutlets();
    if (id > 0)
        guarded(m_rules.dialogs(), [&] { m_rules.dm().SkelbikasTB.locate(QStringLiteral("id"), id); });
    m_outlets->resync();
}

void TfmSkelbikai::copyRubrics()
{
    // This only records the current outlet as the source. Enabling the paste actions depends on
    // it.
    m_legacy.copyFrom(m_rules.currentOutletId());
    updateActions();
}

void TfmSkelbikai::pasteRubrics(bool withTariffs)
{
    const qint64 target = m_rules.currentOutletId();
    // Without a source or a current outlet, the paste returns silently.
    if (!m_legacy.hasSource() || target <= 0)
        return;
    guarded(m_rules.dialogs(), [&] { m_legacy.paste(m_rules.dm().db(), target, withTariffs); });
    // The source is forgotten whatever the paste's result, so each paste needs a new copy.
    m_legacy.forget();
    openOutlets();
    guarded(m_rules.dialogs(), [&] { m_rules.dm().SkelbikasTB.locate(QStringLiteral("id"), target); });
}

void TfmSkelbikai::reject()
{
    Dataset& groups = m_rules.dm().SKgrupeTB;
    // A pending group edit is posted first. When guarded returns false, the window stays open.
    if (groups.isEditing() && !guarded(m_rules.dialogs(), [&] { groups.post(); }))
        return;
    savePlacement(this, kGroup);
    QDialog::reject();
}

} // namespace qav
