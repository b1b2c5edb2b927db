/*
 * Shows the KlientaiTB client list and a dialog that moves one client's orders to another client.
 * TfmKlientai turns its radio groups, VIP box and search text into a ClientRules::ListFilter, has
 * ClientRules reopen KlientaiTB with it, and shows the dataset through a read-only DatasetModel.
 * New, edit, export and replace all act on the dataset's current record. The modal client card
 * works on that same record, and the model is reset once the card closes. TfmKlientaiKeitimas
 * takes the source id from the current row, runs ClientReplacement against the typed target code
 * and, on success, reopens KlientaiTB at the previous row position.
 */
#include "reference/windows/TfmKlientai.h"
#include "ui/windows/BusyCursor.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/ClientReplacement.h"
#include "data/DatasetModel.h"
#include "reference/windows/TfmKliento_Korta.h"
#include "reference/windows/WindowPlacement.h"
#include "ui/windows/TFilterGrid.h"
#include "ui/OpenSheet.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace qav {

namespace {
// Object name and settings key for the list window's placement.
const QString kName = QStringLiteral("TfmKlientai");


// The program's own folder when it may write there, else the user's documents.
QString exportFolder()
{
    const QString own = QCoreApplication::applicationDirPath();
    if (QFileInfo(own).isWritable())
        return own;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
} // namespace

TfmKlientai::TfmKlientai(ClientRules& rules, QWidget* parent) : QDialog(parent), m_rules(rules)
{
    setObjectName(kName);
    setWindowTitle(QStringLiteral("Klientai - užsakovai"));
    Dialogs& dialogs = rules.dialogs();

    auto* typeBox = new QGroupBox(QStringLiteral(" Tipas "), this);
    auto* tl = new QHBoxLayout(typeBox);
    m_natural = new QRadioButton(QStringLiteral("Fizinis"), typeBox);
    m_legal = new QRadioButton(QStringLiteral("Juridinis"), typeBox);
    m_all = new QRadioButton(QStringLiteral("Visi"), typeBox);
    // Visi and Klientas start checked, so the first list shows every person type of plain clients.
    // These initial checks happen before the toggled connections below exist, so they load
    // nothing.
    m_all->setChecked(true);
    tl->addWidget(m_natural);
    tl->addWidget(m_legal);
    tl->addWidget(m_all);
    m_vip = new QCheckBox(QStringLiteral("Tik VIP sąrašas"), this);
    // Both boxes are captioned "Tipas", but each box is the parent of its own radio buttons, so
    // auto-exclusivity works per box: one of Fizinis, Juridinis or Visi, and one of Klientas or
    // Tarpininkas.
    auto* kindBox = new QGroupBox(QStringLiteral(" Tipas "), this);
    auto* kl = new QHBoxLayout(kindBox);
    m_clients = new QRadioButton(QStringLiteral("Klientas"), kindBox);
    m_partners = new QRadioButton(QStringLiteral("Tarpininkas"), kindBox);
    m_clients->setChecked(true);
    kl->addWidget(m_clients);
    kl->addWidget(m_partners);
    auto* top = new QHBoxLayout;
    top->addWidget(typeBox);
    top->addWidget(m_vip);
    top->addWidget(kindBox);
    top->addStretch();
    for (QRadioButton* b : {m_natural, m_legal, m_all, m_clients, m_partners})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Switching a radio choice emits toggled twice, off for the old button and on for the
            // new one. Reacting only to on refreshes the list once.
            if (on)
                refreshList();
        });
    // The VIP box refreshes on both states, because unchecking it widens the list.
    connect(m_vip, &QCheckBox::toggled, this, [this] { refreshList(); });

    m_grid = new TFilterGrid(this);
    m_grid->setAnyKeyFilter(true);
    m_model = new DatasetModel(rules.dm().KlientaiTB, this);
    m_model->setColumns({{QStringLiteral("id"), QStringLiteral("ID"), false, 7},
                         {QStringLiteral("tipas_str"), QStringLiteral("Tipas"), false, 9},
                         {QStringLiteral("pavadinimas"), QStringLiteral("Pavadinimas"), false, 40},
                         {QStringLiteral("kodas"), QStringLiteral("Kodas"), false, 12},
                         {QStringLiteral("telefonas"), QStringLiteral("Telefonas"), false, 17},
                         {QStringLiteral("miestas"), QStringLiteral("Miestas"), false, 14}});
    m_grid->setModel(m_model);
    m_grid->setDialogs(&dialogs);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double-click opens the card on KlientaiTB's current record.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { editClient(); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Perduoti pasirinkto kliento užsakymus ..."), this, &TfmKlientai::replaceClient);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(m_grid->viewport()->mapToGlobal(p)); });
    // The row number label follows both a full reload and a move within the grid.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfmKlientai::updateRowNumber);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfmKlientai::updateRowNumber);

    m_rowNo = new QLabel(this);
    m_rowNo->setMinimumWidth(60);
    m_rowNo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* centre = new QHBoxLayout;
    centre->addWidget(m_grid, 1);
    centre->addWidget(m_rowNo);

    m_search = new QLineEdit(this);
    // Enter in the search box reruns the list, the same as Rodyti.
    connect(m_search, &QLineEdit::returnPressed, this, &TfmKlientai::refreshList);
    auto* show = new QPushButton(QStringLiteral("Rodyti"), this);
    auto* create = new QPushButton(QStringLiteral("Naujas"), this);
    auto* edit = new QPushButton(QStringLiteral("Koreguoti"), this);
    auto* close = new QPushButton(QStringLiteral("Uždaryti"), this);
    auto* xlsx = new QPushButton(QStringLiteral("Eksportuoti"), this);
    for (QPushButton* b : {show, create, edit, close, xlsx})
        b->setAutoDefault(false);
    connect(show, &QPushButton::clicked, this, &TfmKlientai::refreshList);
    connect(create, &QPushButton::clicked, this, &TfmKlientai::newClient);
    connect(edit, &QPushButton::clicked, this, &TfmKlientai::editClient);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(xlsx, &QPushButton::clicked, this, &TfmKlientai::exportList);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Paieška pagal pavad. dalį"), this));
    bottom->addWidget(m_search, 1);
    bottom->addWidget(show);
    bottom->addSpacing(20);
    bottom->addWidget(create);
    bottom->addWidget(edit);
    bottom->addWidget(close);
    bottom->addWidget(xlsx);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(centre, 1);
    lay->addLayout(bottom);
    resize(860, 560);
    restorePlacement(this, kName);
}

TfmKlientai::~TfmKlientai() = default;

// Fizinis gives Natural, Juridinis gives Legal, and anything else, in practice Visi, gives All.
// The search text is passed on as typed.
ClientRules::ListFilter TfmKlientai::listFilter() const
{
    ClientRules::ListFilter f;
    f.person = m_natural->isChecked() ? ClientRules::PersonFilter::Natural
        : m_legal->isChecked()        ? ClientRules::PersonFilter::Legal
                                      : ClientRules::PersonFilter::All;
    f.partners = m_partners->isChecked();
    f.vipOnly = m_vip->isChecked();
    f.search = m_search->text();
    return f;
}

void TfmKlientai::refreshList()
{
    guarded(m_rules.dialogs(), [&] {
        BusyCursor busy;
        m_rules.openList(listFilter());
    });
    // These run whether or not openList threw, so the grid and the label match whatever state
    // KlientaiTB was left in.
    m_grid->followDataset();
    updateRowNumber();
}

void TfmKlientai::updateRowNumber()
{
    const Dataset& k = m_rules.dm().KlientaiTB;
    // recNo is shown one-based, so the first record, recNo 0, shows "1". A closed or empty list
    // shows nothing.
    m_rowNo->setText(k.isOpen() && !k.isEmpty() ? QString::number(k.recNo() + 1) : QString());
}

void TfmKlientai::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    refreshList();
    // "Pavadinimas" takes the room the other columns leave
    int others = 0;
    // Column 2 is "Pavadinimas" in the constructor's column list; the widths of the other five
    // columns are summed.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (c != 2)
            others += m_grid->columnWidth(c);
    // room for the vertical scroll bar that a long list shows a moment later, so that
    // no horizontal one appears for a few pixels
    const QScrollBar* bar = m_grid->verticalScrollBar();
    const int reserve = bar->isVisible() ? 0 : bar->sizeHint().width();
    // Example: an 800-pixel viewport, 420 pixels of other columns and a hidden bar hinting 17 give
    // 800 - 420 - 17 - 2 = 361. The column only grows, so a width already larger than that is
    // kept.
    m_grid->setColumnWidth(2, qMax(m_grid->columnWidth(2), m_grid->viewport()->width() - others - reserve - 2));
}

void TfmKlientai::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // m_lastWidth serves only as a flag: it stays -1 until the first resize, and that first resize
    // is not applied to the column. After that, the column takes the whole width change, e.g. 860
    // to 960 adds 100 pixels, and never drops below 60.
    if (m_lastWidth >= 0 && e->oldSize().isValid()) {
        const int delta = e->size().width() - e->oldSize().width();
        const int w = m_grid->columnWidth(2) + delta;
        m_grid->setColumnWidth(2, qMax(60, w));
    }
    m_lastWidth = e->size().width();
}

void TfmKlientai::newClient()
{
    guarded(m_rules.dialogs(), [&] {
        Dataset& k = m_rules.dm().KlientaiTB;
        // insert needs an open dataset, so a closed list is first loaded with the current filter.
        if (!k.isOpen())
            refreshList();
        // The new record is inserted before the card is built; the card then binds to it as
        // KlientaiTB's current record.
        k.insert();
        TfmKliento_Korta card(m_rules, this);
        card.setPartnerCaption(m_partners->isChecked());
        card.exec();
        // After the modal card closes, the model is reset and the grid moves to the dataset's
        // current record.
        m_model->reset();
        m_grid->followDataset();
    });
}

void TfmKlientai::editClient()
{
    Dataset& k = m_rules.dm().KlientaiTB;
    // There is nothing to edit without a current record.
    if (!k.isOpen() || k.isEmpty())
        return;
    try {
        // Only DbError is caught here; any other exception from reading partner contracts leaves
        // editClient.
        m_rules.readPartnerContracts();
    } catch (const DbError&) {
        // the card opens without them
    }
    guarded(m_rules.dialogs(), [&] {
        TfmKliento_Korta card(m_rules, this);
        card.setPartnerCaption(m_partners->isChecked());
        card.exec();
        m_model->reset();
        m_grid->followDataset();
    });
}

void TfmKlientai::exportList()
{
    const Dataset& k = m_rules.dm().KlientaiTB;
    if (!k.isOpen() || k.isEmpty())
        return;
    guarded(m_rules.dialogs(), [&] {
        BusyCursor busy;
        // The file name is derived from the folder and the current time. The whole KlientaiTB
        // dataset, as currently filtered, is written to it and then handed to openSheet.
        const QString path = ClientRules::exportFileName(exportFolder(), QDateTime::currentDateTime());
        ClientRules::exportList(k, path);
        openSheet(m_rules.dialogs(), path);
    });
}

void TfmKlientai::replaceClient()
{
    Dataset& k = m_rules.dm().KlientaiTB;
    if (!k.isOpen() || k.isEmpty())
        return;
    // The source is the current row's id and name. The dialog is modal and reopens KlientaiTB only
    // after a change that was not refused.
    TfmKlientaiKeitimas w(m_rules, k.value(QStringLiteral("id")).toLongLong(), k.value(QStringLiteral("pavadinimas")).toString(),
                          this);
    w.exec();
    // Runs after either outcome, so the grid and row number match the dataset even if it was
    // reopened.
    m_grid->followDataset();
    updateRowNumber();
}

void TfmKlientai::done(int r)
{
    // done is the common exit for accept, reject and Escape, so the placement is saved however the
    // list closes.
    savePlacement(this, kName);
    QDialog::done(r);
}

TfmKlientaiKeitimas::TfmKlientaiKeitimas(ClientRules& rules, qint64 sourceId, const QString& sourceName, QWidget* parent)
    : QDialog(parent), m_rules(rules), m_source(sourceId)
{
    setObjectName(QStringLiteral("TfmKlientaiKeitimas"));
    setWindowTitle(QStringLiteral("Klientų keitimas polisuose"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Pakeisti sistemoje klientą iš:"), this));
    // sourceText formats the id and name shown in bold as the client to be replaced.
    auto* src = new QLabel(ClientReplacement::sourceText(sourceId, sourceName), this);
    QFont bold = src->font();
    bold.setBold(true);
    src->setFont(bold);
    lay->addWidget(src);
    lay->addWidget(new QLabel(QStringLiteral("į klientą, kurio sisteminis kodas"), this));
    m_target = new QLineEdit(this);
    lay->addWidget(m_target);
    auto* buttons = new QHBoxLayout;
    auto* change = new QPushButton(QStringLiteral("Keisti"), this);
    auto* close = new QPushButton(QStringLiteral("Uždaryti"), this);
    change->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(change, &QPushButton::clicked, this, &TfmKlientaiKeitimas::change);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(change);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    resize(420, 170);
    restorePlacement(this, objectName());
}

void TfmKlientaiKeitimas::change()
{
    // Refused is the starting value, so both a throw inside run and a refusal return here without
    // reloading or closing.
    ClientReplacement::Outcome outcome = ClientReplacement::Outcome::Refused;
    const bool ok = guarded(m_rules.dialogs(), [&] {
        outcome = ClientReplacement::run(m_rules.dm().db(), m_rules.dialogs(), m_source, m_target->text(),
                                         CurrentUser().accessLevel, [](bool on) {
                                             if (on)
                                                 QApplication::setOverrideCursor(Qt::WaitCursor);
                                             else
                                                 QApplication::restoreOverrideCursor();
                                         });
    });
    if (!ok || outcome == ClientReplacement::Outcome::Refused)
        return;
    guarded(m_rules.dialogs(), [&] {
        Dataset& k = m_rules.dm().KlientaiTB;
        // The row index is taken before close and restored after open, so the list returns to the
        // same position. The rows are re-read because the replacement ran against the database
        // behind them.
        const int at = k.recNo();
        k.close();
        k.open();
        if (!k.isEmpty())
            k.moveTo(at);
    });
    savePlacement(this, objectName());
    accept();
}

} // namespace qav
