/*
 * Builds the orders list window in three tabs: search criteria, the found orders with their
 * details, and report printing. Before each search, lock or print, readCriteria copies the
 * controls into the OrdersList logic's criteria. The constructor points the logic's hooks back at
 * this window so it can switch tabs, show statements and refresh the report tab after a search,
 * and the destructor resets those that capture the window. User actions go through run, which
 * hands them to guarded with the window's dialogs. The report tab's enabled controls follow
 * ReportTabFor for the chosen type and partner, and request packs them for OrdersListReports.
 */
#include "orders/windows/TfmUzsakymaiList.h"
#include "ui/windows/ColumnWidths.h"
#include "data/CurrentUser.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "ui/windows/TFilterGrid.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qav {

namespace {

const QString kClearHint = QStringLiteral("Išvalyti pasirinkimą");

// Clear buttons start disabled; their owners enable them only once there is something to clear: a
// chosen key, non-blank text or a client taken by lookup.
QToolButton* clearButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("✕"));
    b->setToolTip(kClearHint);
    b->setEnabled(false);
    return b;
}

// A lookup box: its first item is the prompt (key 0).
QComboBox* lookupBox(const QString& prompt, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    // Key 0 marks the prompt item, which keyOf reads as "nothing chosen".
    c->addItem(prompt, qint64(0));
    c->setMaxVisibleItems(15);
    c->setMinimumWidth(240);
    return c;
}

// Gives the current item's key, or 0 when the data is not a number or not positive; an item with
// data 12 gives 12, the prompt with 0 gives 0, data -3 gives 0.
qint64 keyOf(const QComboBox* c)
{
    bool ok = false;
    const qint64 k = c->currentData().toLongLong(&ok);
    return ok && k > 0 ? k : 0;
}

// The orders grid's rows: stripes, the state colours as the row's background (red with
// white text, light red with black text, both readable on any stripe) and bold locked rows.
class OrdersDelegate : public QStyledItemDelegate {
public:
    // Parented to the grid, so it is deleted with it. The two checkboxes are read on every paint,
    // so toggling them needs only a viewport repaint.
    OrdersDelegate(TFilterGrid* grid, Dataset& ds, QCheckBox* colour, QCheckBox* bold)
        : QStyledItemDelegate(grid), m_grid(grid), m_ds(ds), m_colour(colour), m_bold(bold)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call runs first so the model's own data fills the option before the stripe and
        // state colours override its background.
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor stripe = m_grid->stripeColor();
        // Even rows (0, 2, 4…) take the grid's stripe colour; an invalid stripe colour leaves
        // every row plain. The state colours below come after it, so they win over the stripe.
        if (stripe.isValid() && index.row() % 2 == 0)
            option->backgroundBrush = stripe;
        // Rows the dataset cannot supply, while it is closed or past its record count, keep just
        // the stripe.
        if (!m_ds.isOpen() || index.row() >= m_ds.recordCount())
            return;
        // Looks the column up by name on each call; a missing column gives an invalid QVariant,
        // which is then what rowColour and rowBold receive.
        auto at = [&](const char* column) {
            const int c = m_ds.columnIndex(QString::fromLatin1(column));
            return c >= 0 ? m_ds.valueAt(index.row(), c) : QVariant();
        };
        // The state colours show only while "Išskirti spalvomis" is checked; the text colour is
        // set together with each background to keep contrast.
        if (m_colour->isChecked()) {
            switch (OrdersList::rowColour(at("saskaita_isspausdinta"), at("Sumoketa"))) {
            case OrdersList::RowColour::Red:
                option->backgroundBrush = QColor(0xFF, 0x00, 0x00);
                option->palette.setColor(QPalette::Text, Qt::white);
                break;
            case OrdersList::RowColour::LightRed:
                option->backgroundBrush = QColor(0xFF, 0x93, 0x93);
                option->palette.setColor(QPalette::Text, Qt::black);
                break;
            case OrdersList::RowColour::None:
                break;
            }
        }
        // Bold needs both the "Išskirti užrakintus" box and rowBold's verdict on the row's locked
        // value.
        if (m_bold->isChecked() && OrdersList::rowBold(at("locked")))
            option->font.setBold(true);
    }

private:
    TFilterGrid* m_grid;
    Dataset& m_ds;
    QCheckBox* m_colour;
    QCheckBox* m_bold;
};

// Scoped wait cursor: set on construction and restored on every exit from the scope, including an
// exception leaving it.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfmUzsakymaiList::TfmUzsakymaiList(OrdersList& logic, const OrdersListReports& reports, Dialogs& dialogs,
                                   std::function<void(const Dataset&, const QStringList&)> exportList, QWidget* parent)
    : QWidget(parent), m_logic(logic), m_reports(reports), m_dialogs(dialogs), m_export(std::move(exportList))
{
    setObjectName(QStringLiteral("fmUzsakymaiList"));
    setWindowTitle(QStringLiteral("Užsakymų sąrašas"));
    m_logic.criteria = {}; // FormCreate: no client chosen

    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);
    auto* search = new QWidget;
    auto* list = new QWidget;
    auto* reportsTab = new QWidget;
    m_pages->addTab(search, QStringLiteral("Užklausos parametrai"));
    m_pages->addTab(list, QStringLiteral("Užsakymų sąrašas"));
    m_pages->addTab(reportsTab, QStringLiteral("Ataskaitų spausdinimas"));
    buildSearchTab(search);
    buildListTab(list);
    buildReportsTab(reportsTab);

    auto* bar = new QHBoxLayout;
    auto* exportBtn = new QPushButton(QStringLiteral("Eksportuoti"), this);
    connect(exportBtn, &QPushButton::clicked, this, [this] { ToExcelBtnClick(); });
    bar->addWidget(exportBtn);
    m_position = new QLabel(this);
    bar->addWidget(m_position);
    bar->addStretch(1);
    m_colour = new QCheckBox(QStringLiteral("Išskirti spalvomis"), this);
    m_markLocked = new QCheckBox(QStringLiteral("Išskirti užrakintus"), this);
    bar->addWidget(m_colour);
    bar->addWidget(m_markLocked);
    auto* closeBtn = new QPushButton(QStringLiteral("Uždaryti"), this);
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::close);
    bar->addWidget(closeBtn);
    layout->addLayout(bar);
    m_colour->hide();
    m_position->hide();
    // The delegate keeps pointers to both checkboxes, so they must exist before this line; the
    // toggled connections below only repaint.
    m_grid->setItemDelegate(new OrdersDelegate(m_grid, m_logic.orders(), m_colour, m_markLocked));
    connect(m_colour, &QCheckBox::toggled, m_grid->viewport(), [this] { m_grid->viewport()->update(); });
    connect(m_markLocked, &QCheckBox::toggled, m_grid->viewport(), [this] { m_grid->viewport()->update(); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    // The logic calls back through these. The three that capture this are reset in the destructor;
    // setBusy captures nothing and is left in place.
    OrdersList::Hooks& h = m_logic.hooks;
    h.setBusy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // Index 1 is the "Užsakymų sąrašas" tab with the grid.
    h.showListTab = [this] { m_pages->setCurrentIndex(1); };
    h.showStatement = [this](const QString& s) { m_memo->appendPlainText(s); };
    // After a search the report tab is recomputed, since ReportTabFor depends on whether a partner
    // is chosen.
    h.afterSearch = [this] { AtaTipasClick(); };
    // The progress hook is set only for the duration of the status review in showMenu.
    h.progress = nullptr;

    // Restored before FormShow, which enables the date fields from the restored interval box; the
    // precision here replaces the spin box's default of 3.
    const OrdersList::Remembered r = OrdersList::restoreSettings();
    m_from->setDate(r.from);
    m_to->setDate(r.to);
    m_interval->setChecked(r.interval);
    m_markLocked->setChecked(r.markLocked);
    m_precision->setValue(r.precision);
    // Lookup loading goes through run like a user action, so a failure is handled by guarded
    // instead of escaping the constructor.
    run([this] { loadLookups(); });
    FormShow();
    resize(1000, 640);
}

TfmUzsakymaiList::~TfmUzsakymaiList()
{
    OrdersList::Hooks& h = m_logic.hooks;
    h.showListTab = nullptr;
    h.showStatement = nullptr;
    h.afterSearch = nullptr;
    h.progress = nullptr;
}

void TfmUzsakymaiList::run(const std::function<void()>& handler)
{
    // The single place where handlers meet the error handling of guarded and the window's dialogs.
    guarded(m_dialogs, handler);
}

void TfmUzsakymaiList::buildSearchTab(QWidget* tab)
{
    auto* outer = new QVBoxLayout(tab);
    m_group = new QGroupBox(tab);
    // Double-clicking the criteria box toggles the statement memo; see eventFilter.
    m_group->installEventFilter(this);
    auto* g = new QGridLayout(m_group);
    int row = 0;
    // Puts the label in column 0, the widget in column 1 and an optional extra in column 2, then
    // advances to the next grid row.
    auto addRow = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        g->addWidget(new QLabel(label, m_group), row, 0);
        g->addWidget(w, row, 1);
        if (extra)
            g->addWidget(extra, row, 2);
        ++row;
    };

    m_clientName = new QLineEdit(m_group);
    m_clientName->setPlaceholderText(QStringLiteral("Klientas"));
    m_clientCode = new QLineEdit(m_group);
    m_clientCode->setPlaceholderText(QStringLiteral("Paieška pagal kliento kodą"));
    m_clientClear = clearButton(m_group);
    addRow(QStringLiteral("Klientas"), m_clientName, m_clientClear);
    addRow(QStringLiteral("Kliento kodas"), m_clientCode);
    // Enter in either client field starts a lookup by that field.
    connect(m_clientName, &QLineEdit::returnPressed, this, [this] { clientLookup(OrdersList::ClientBox::Name); });
    connect(m_clientCode, &QLineEdit::returnPressed, this, [this] { clientLookup(OrdersList::ClientBox::Code); });
    // Clears both fields and the logic's client choice, then disables itself until a lookup
    // enables it again.
    connect(m_clientClear, &QToolButton::clicked, this, [this] {
        m_clientName->clear();
        m_clientCode->clear();
        m_logic.clearClient();
        m_clientClear->setEnabled(false);
    });

    // Creates a lookup box and its clear button; box is a reference so the member pointer itself
    // gets set. The button stays enabled only while a real key is chosen and resets the box to the
    // prompt at index 0.
    auto lookup = [&](QComboBox*& box, const QString& prompt, const QString& label) {
        box = lookupBox(prompt, m_group);
        QToolButton* clear = clearButton(m_group);
        addRow(label, box, clear);
        connect(box, &QComboBox::currentIndexChanged, clear, [box, clear] { clear->setEnabled(keyOf(box) > 0); });
        connect(clear, &QToolButton::clicked, box, [box] { box->setCurrentIndex(0); });
        return clear;
    };
    QToolButton* partnerClear = lookup(m_partner, QStringLiteral("Pasirinkite tarpininką"), QStringLiteral("Tarpininkas"));
    // A partner change re-evaluates the report tab, whose invoice options depend on whether a
    // partner is chosen.
    connect(m_partner, &QComboBox::currentIndexChanged, this, [this] { AtaTipasClick(); });
    Q_UNUSED(partnerClear);
    lookup(m_responsible, QStringLiteral("Pasirinkite atsakingą darbuotoją"), QStringLiteral("Ats. darbuotojas"));
    lookup(m_registrar, QStringLiteral("Pasirinkite registruojantį darbuotoją"), QStringLiteral("Registratorius"));
    lookup(m_broughtBy, QStringLiteral("Pasirinkite darbuotoją"), QStringLiteral("Klientą atvedė"));

    m_interval = new QCheckBox(QStringLiteral("Intervalas"), m_group);
    m_from = new QDateEdit(m_group);
    m_to = new QDateEdit(m_group);
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setMinimumWidth(120);
    }
    auto* period = new QHBoxLayout;
    period->addWidget(m_interval);
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("–"), m_group));
    period->addWidget(m_to);
    period->addStretch(1);
    g->addLayout(period, row++, 1);
    // The dates are editable only while "Intervalas" is checked.
    connect(m_interval, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
    });

    m_freeText = new QLineEdit(m_group);
    m_freeClear = clearButton(m_group);
    addRow(QStringLiteral("Užsakymo, sąskaitos, kvito nr."), m_freeText, m_freeClear);
    // Blank text keeps the clear button disabled; "  " trims to empty and counts as blank.
    connect(m_freeText, &QLineEdit::textChanged, this, [this](const QString& t) { m_freeClear->setEnabled(!t.trimmed().isEmpty()); });
    connect(m_freeClear, &QToolButton::clicked, m_freeText, &QLineEdit::clear);
    // Enter in the number field runs the search directly.
    connect(m_freeText, &QLineEdit::returnPressed, this, [this] { FindBtnClick(); });

    auto* checks = new QGridLayout;
    m_unformalised = new QCheckBox(QStringLiteral("Tik neapiforminti"), m_group);
    m_incDeleted = new QCheckBox(QStringLiteral("Įtraukti ištrintus"), m_group);
    m_onlyDeleted = new QCheckBox(QStringLiteral("Tik ištrinti"), m_group);
    m_debts = new QCheckBox(QStringLiteral("Tik skolos"), m_group);
    m_uninvoiced = new QCheckBox(QStringLiteral("Tik neišspausdintos sąsk."), m_group);
    m_barter = new QCheckBox(QStringLiteral("Tik savireklama, barteris"), m_group);
    checks->addWidget(m_unformalised, 0, 0);
    checks->addWidget(m_incDeleted, 0, 1);
    checks->addWidget(m_onlyDeleted, 0, 2);
    checks->addWidget(m_debts, 1, 0);
    checks->addWidget(m_uninvoiced, 1, 1);
    checks->addWidget(m_barter, 1, 2);
    g->addLayout(checks, row++, 0, 1, 3);
    // the exclusions run through the logic; the boxes then show its criteria
    auto exclusive = [this](QCheckBox* box, OrdersList::Check which) {
        // setCheck applies the rules between the boxes, then all five flags are copied back; the
        // signal blockers keep those writes from firing toggled again and recursing. "Tik skolos"
        // is not among them and keeps whatever the user set.
        connect(box, &QCheckBox::toggled, this, [this, which](bool on) {
            m_logic.setCheck(which, on);
            const OrderListCriteria& c = m_logic.criteria;
            const QSignalBlocker b1(m_unformalised), b2(m_incDeleted), b3(m_onlyDeleted), b4(m_uninvoiced), b5(m_barter);
            m_unformalised->setChecked(c.onlyUnformalised);
            m_incDeleted->setChecked(c.includeDeleted);
            m_onlyDeleted->setChecked(c.onlyDeleted);
            m_uninvoiced->setChecked(c.onlyUninvoiced);
            m_barter->setChecked(c.onlyBarter);
        });
    };
    exclusive(m_unformalised, OrdersList::Check::OnlyUnformalised);
    exclusive(m_incDeleted, OrdersList::Check::IncludeDeleted);
    exclusive(m_onlyDeleted, OrdersList::Check::OnlyDeleted);
    exclusive(m_uninvoiced, OrdersList::Check::OnlyUninvoiced);
    exclusive(m_barter, OrdersList::Check::OnlyBarter);
    g->setColumnStretch(1, 1);
    outer->addWidget(m_group);

    auto* buttons = new QHBoxLayout;
    auto* find = new QPushButton(QStringLiteral("I&eškoti"), tab);
    m_lockBtn = new QPushButton(QStringLiteral("Užrakinti"), tab);
    m_unlockBtn = new QPushButton(QStringLiteral("Atrakinti"), tab);
    buttons->addWidget(find);
    buttons->addStretch(1);
    buttons->addWidget(m_lockBtn);
    buttons->addWidget(m_unlockBtn);
    outer->addLayout(buttons);
    connect(find, &QPushButton::clicked, this, [this] { FindBtnClick(); });
    // Lock and unlock read the criteria from the screen first, so they act on what is shown even
    // when no search has run.
    connect(m_lockBtn, &QPushButton::clicked, this, [this] {
        run([this] {
            readCriteria();
            m_logic.lockAll(true);
        });
    });
    connect(m_unlockBtn, &QPushButton::clicked, this, [this] {
        run([this] {
            readCriteria();
            m_logic.lockAll(false);
        });
    });
    // Hidden until the criteria box is double-clicked; showStatement appends to it.
    m_memo = new QPlainTextEdit(tab);
    m_memo->setReadOnly(true);
    m_memo->hide();
    outer->addWidget(m_memo, 1);
    outer->addStretch(0);
}

void TfmUzsakymaiList::buildListTab(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);
    auto* split = new QSplitter(Qt::Vertical, tab);
    layout->addWidget(split);
    m_grid = new TFilterGrid(split);
    m_grid->setDialogs(&m_dialogs);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFilterEditColor(0xC8FAFB); // RGB FB FA C8
    m_grid->setLine2Color(0xFFFFCC);      // RGB CC FF FF
    m_grid->setAnyKeyFilter(true);
    m_ordersModel = new DatasetModel(m_logic.orders(), this);
    m_ordersModel->setColumns({
        {QStringLiteral("numeris"), QStringLiteral("Užs.Nr."), false, 10},
        {QStringLiteral("data"), QStringLiteral("Užs. data"), false, 13},
        {QStringLiteral("Saskaita_ya"), QStringLiteral("Sask. išsp."), false, 11},
        {QStringLiteral("sumoketa_aiskiau"), QStringLiteral("Sumokėta"), false, 13},
        {QStringLiteral("kvitas"), QStringLiteral("Kvitas"), false, 10},
        {QStringLiteral("Klientas"), QStringLiteral("Klientas"), false, 28},
        {QStringLiteral("Kliento_kodas"), QStringLiteral("Kliento kodas"), false, 14},
        {QStringLiteral("darbuotojas"), QStringLiteral("Ats. darbuotojas"), false, 18},
        {QStringLiteral("registratorius"), QStringLiteral("Registravo"), false, 18},
        {QStringLiteral("suma"), QStringLiteral("Suma EUR"), false, 11},
        {QStringLiteral("nuolaidaLT"), QStringLiteral("Suteikta nuol., EUR"), false, 19},
        {QStringLiteral("mokesciaiLT"), QStringLiteral("PVM, EUR"), false, 10},
        {QStringLiteral("komisasLT"), QStringLiteral("Agent. nuol., EUR"), false, 17},
        {QStringLiteral("suma_total"), QStringLiteral("Mokėti, EUR"), false, 12},
    });
    m_grid->setModel(m_ordersModel);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showMenu(p); });
    // A double-click opens the current order through the logic, inside run.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { run([this] { m_logic.openCurrent(); }); });
    // The position label follows both a fresh result set and row moves.
    connect(m_ordersModel, &QAbstractItemModel::modelReset, this, [this] { updatePosition(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updatePosition(); });

    m_detailsGrid = new QTableView(split);
    m_detailsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_detailsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_detailsGrid->verticalHeader()->hide();
    m_detailsModel = new DatasetModel(m_logic.details(), this);
    m_detailsModel->setColumns({
        {QStringLiteral("uzs_nr"), QStringLiteral("Užs. Nr."), false, 8},
        {QStringLiteral("vieta"), QStringLiteral("Vieta"), false, 40},
        {QStringLiteral("parodymu_sk"), QStringLiteral("Dienų sk."), false, 8},
        {QStringLiteral("reklama"), QStringLiteral("Maketas"), false, 30},
        {QStringLiteral("suma_total"), QStringLiteral("Suma"), false, 11},
    });
    m_detailsGrid->setModel(m_detailsModel);
    // Widths are applied from the column list only for the details grid.
    applyColumnWidths(*m_detailsGrid, m_detailsModel->columns());
    m_detailsGrid->horizontalHeader()->setStretchLastSection(true);
    // The orders grid gets three parts of the height for each one of the details grid.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
}

void TfmUzsakymaiList::buildReportsTab(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);
    m_typeBox = new QGroupBox(QStringLiteral("Ataskaitos tipas"), tab);
    m_typeBox->installEventFilter(this);
    auto* tg = new QGridLayout(m_typeBox);
    m_reportType = new QButtonGroup(this);
    // Nine report types with button ids 0–8, placed column by column in three rows: id 4 lands in
    // row 1, column 1; id 7 in row 1, column 2.
    for (int i = 0; i < 9; ++i) {
        auto* b = new QRadioButton(OrdersListReports::name(i), m_typeBox);
        m_reportType->addButton(b, i);
        tg->addWidget(b, i % 3, i / 3);
    }
    // Choosing a type recalculates which report options are enabled.
    connect(m_reportType, &QButtonGroup::idClicked, this, [this] { AtaTipasClick(); });
    layout->addWidget(m_typeBox);

    auto* actions = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("&Spausdinti"), tab);
    connect(print, &QPushButton::clicked, this, [this] { printBtnClick(); });
    m_xls = new QCheckBox(QStringLiteral("XLS"), tab);
    // XLS starts disabled; AtaTipasClick enables it only for the types that allow it.
    m_xls->setEnabled(false);
    actions->addWidget(print);
    actions->addWidget(m_xls);
    actions->addStretch(1);
    layout->addLayout(actions);

    // Pages: 0 general, 1 "Kita", 2 invoice for a partner; AtaTipasClick switches between 0 and 2.
    m_reportPages = new QStackedWidget(tab);
    m_reportPages->setObjectName(QStringLiteral("reportPages"));
    // "Bendra informacija"
    auto* general = new QGroupBox(QStringLiteral("Bendra informacija"));
    auto* gg = new QGridLayout(general);
    m_media = lookupBox(QStringLiteral("Pasirinkite media"), general);
    m_mediaClear = clearButton(general);
    connect(m_media, &QComboBox::currentIndexChanged, m_mediaClear, [this] { m_mediaClear->setEnabled(keyOf(m_media) > 0); });
    connect(m_mediaClear, &QToolButton::clicked, m_media, [this] { m_media->setCurrentIndex(0); });
    gg->addWidget(new QLabel(QStringLiteral("Media"), general), 0, 0);
    gg->addWidget(m_media, 0, 1);
    gg->addWidget(m_mediaClear, 0, 2);
    m_skTipas = new QComboBox(general);
    m_skTipas->addItems({QStringLiteral("Skelbimai"), QStringLiteral("Reklama"), QStringLiteral("Modul. rekl."), QStringLiteral("Bendrai"),
                         QStringLiteral("Skelb.+Mod.rekl."), QStringLiteral("Reklama+Papild.paslaugos")});
    // "Bendrai" (index 3) is preselected; request passes the index as skTipas.
    m_skTipas->setCurrentIndex(3);
    gg->addWidget(new QLabel(QStringLiteral("Detalių tipas"), general), 1, 0);
    gg->addWidget(m_skTipas, 1, 1);
    m_minusDiscounts = new QCheckBox(QStringLiteral("Iš karto minusuoti tarpininkų nuolaidas"), general);
    m_noBarter = new QCheckBox(QStringLiteral("Netraukti barterio, savireklamos"), general);
    m_noBarter->setChecked(true);
    m_summarised = new QCheckBox(QStringLiteral("Sutrauktinė ataskaita"), general);
    gg->addWidget(m_minusDiscounts, 2, 1);
    gg->addWidget(m_noBarter, 3, 1);
    gg->addWidget(m_summarised, 4, 1);
    m_precision = new QSpinBox(general);
    // Precision runs from 1 to 4 digits.
    m_precision->setRange(1, 4);
    m_precision->setValue(3);
    m_precisionLabel = new QLabel(QStringLiteral("ženklų po kabl. tikslumas"), general);
    gg->addWidget(m_precision, 5, 0, Qt::AlignRight);
    gg->addWidget(m_precisionLabel, 5, 1);
    gg->setColumnStretch(1, 1);
    gg->setRowStretch(6, 1); // the rows stay together at the top of a tall window
    // Either toggle re-applies the barter box's enabled state from whether the discount box is
    // enabled, not from whether it is checked.
    connect(m_minusDiscounts, &QCheckBox::toggled, this, [this] { m_noBarter->setEnabled(m_minusDiscounts->isEnabled()); });
    connect(m_summarised, &QCheckBox::toggled, this, [this] { m_noBarter->setEnabled(m_minusDiscounts->isEnabled()); });

    auto* other = new QGroupBox(QStringLiteral("Kita"));

    auto* invoice = new QGroupBox(QStringLiteral("Sąsk. partneriui"));
    auto* ig = new QGridLayout(invoice);
    m_invoiceDateLabel = new QLabel(QStringLiteral("Sąskaitos data:"), invoice);
    m_invoiceDate = new QDateEdit(QDate::currentDate(), invoice);
    m_invoiceDate->setCalendarPopup(true);
    m_invoiceDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ig->addWidget(m_invoiceDateLabel, 0, 0);
    ig->addWidget(m_invoiceDate, 0, 1);
    m_payment = new QComboBox(invoice);
    m_payment->addItems({QStringLiteral("Grynais"), QStringLiteral("Pavedimu"), QStringLiteral("Pinigų priėmimo kvitas")});
    // "Pavedimu" (index 1) is preselected; request sends the index as the payment method.
    m_payment->setCurrentIndex(1);
    ig->addWidget(new QLabel(QStringLiteral("Mok. būdas"), invoice), 1, 0);
    ig->addWidget(m_payment, 1, 1);
    m_receipt = new QLineEdit(invoice);
    ig->addWidget(new QLabel(QStringLiteral("Kvito Nr.:"), invoice), 2, 0);
    ig->addWidget(m_receipt, 2, 1);
    m_typedNumber = new QLineEdit(invoice);
    ig->addWidget(new QLabel(QStringLiteral("Spausdinamos/ spausdintos sąskaitos Nr.:"), invoice), 3, 0);
    ig->addWidget(m_typedNumber, 3, 1);
    m_overwrite = new QCheckBox(QStringLiteral("Perrašyti sąsk. Nr. užsakymuose"), invoice);
    ig->addWidget(m_overwrite, 4, 1);
    auto* note1 = new QLabel(QStringLiteral("Sąskaita bus įrašyta į visus užsakymus, ne tik reklamą ar skelbimus"), invoice);
    auto* note2 = new QLabel(QStringLiteral("Sąskaita spausdinama pagal nurodytu laikotarpiu pateiktus užsakymus. "
                                            "Į išspausdinimo datas nėra atsižvelgiama."),
                             invoice);
    note1->setWordWrap(true);
    note2->setWordWrap(true);
    ig->addWidget(note1, 5, 0, 1, 2);
    ig->addWidget(note2, 6, 0, 1, 2);
    m_reportMemo = new QPlainTextEdit(invoice);
    m_reportMemo->setReadOnly(true);
    m_reportMemo->hide();
    ig->addWidget(m_reportMemo, 7, 0, 1, 2);
    ig->setColumnStretch(1, 1);
    ig->setRowStretch(8, 1);

    m_reportPages->addWidget(general);
    m_reportPages->addWidget(other);
    m_reportPages->addWidget(invoice);
    layout->addWidget(m_reportPages, 1);
}

void TfmUzsakymaiList::loadLookups()
{
    // Keeps the prompt at index 0 and replaces the rest. The signal blocker stops refilling from
    // firing currentIndexChanged, so neither the clear buttons nor the partner's report update
    // react to it.
    auto fill = [](QComboBox* box, const OrdersList::Choices& items) {
        const QSignalBlocker b(box);
        while (box->count() > 1)
            box->removeItem(1);
        for (const auto& [id, text] : items)
            box->addItem(text, id);
    };
    fill(m_partner, m_logic.partners());
    // The employee list is fetched once and shared by the three employee boxes.
    const OrdersList::Choices people = m_logic.employees();
    fill(m_responsible, people);
    fill(m_registrar, people);
    fill(m_broughtBy, people);
    fill(m_media, m_logic.media());
}

void TfmUzsakymaiList::FormShow()
{
    m_from->setEnabled(m_interval->isChecked());
    m_to->setEnabled(m_interval->isChecked());
    m_xls->setEnabled(false);
    m_pages->setCurrentIndex(0);
    // Only access levels above 2 may choose the registrar or lock and unlock in bulk.
    const bool level3 = CurrentUser().accessLevel > 2;
    m_registrar->setEnabled(level3);
    m_lockBtn->setEnabled(level3);
    m_unlockBtn->setEnabled(level3);
    // The invoice date is reset to today on each show.
    m_invoiceDate->setDate(QDate::currentDate());
    AtaTipasClick();
    PageControl1Change();
}

// Copies every search control into the logic's criteria; clientId is left alone, since the client
// lookup and its clear button set it.
void TfmUzsakymaiList::readCriteria()
{
    OrderListCriteria& c = m_logic.criteria;
    c.partnerId = keyOf(m_partner);
    c.responsibleId = keyOf(m_responsible);
    c.registrarId = keyOf(m_registrar);
    c.broughtById = keyOf(m_broughtBy);
    c.interval = m_interval->isChecked();
    c.from = m_from->date();
    c.to = m_to->date();
    c.freeText = m_freeText->text();
    c.onlyUnformalised = m_unformalised->isChecked();
    c.includeDeleted = m_incDeleted->isChecked();
    c.onlyDeleted = m_onlyDeleted->isChecked();
    c.onlyDebts = m_debts->isChecked();
    c.onlyUninvoiced = m_uninvoiced->isChecked();
    c.onlyBarter = m_barter->isChecked();
}

void TfmUzsakymaiList::FindBtnClick()
{
    run([this] {
        readCriteria();
        // m_searched turns true only after a successful search; it lets the position label and
        // colour box appear on the list tab.
        if (m_logic.search()) {
            m_searched = true;
            m_grid->followDataset();
        }
        // Runs whatever the outcome, so the label and boxes match the current tab and dataset.
        PageControl1Change();
    });
}

// Puts the given criteria on screen and searches. The client is passed in directly, since the
// client fields are only display here.
void TfmUzsakymaiList::searchFor(const OrderListCriteria& c, const QString& clientName, const QString& clientCode)
{
    // An id of 0 or one missing from the box falls back to the prompt; id 7 absent from the list
    // gives index 0.
    auto choose = [](QComboBox* box, qint64 id) {
        const int i = id > 0 ? box->findData(id) : -1;
        box->setCurrentIndex(i < 0 ? 0 : i);
    };
    // a partner no longer active is still searched for
    if (c.partnerId > 0 && m_partner->findData(c.partnerId) < 0)
        m_partner->addItem(m_logic.clientName(c.partnerId), c.partnerId);
    choose(m_partner, c.partnerId);
    choose(m_responsible, c.responsibleId);
    choose(m_registrar, c.registrarId);
    choose(m_broughtBy, c.broughtById);
    m_interval->setChecked(c.interval);
    // Invalid dates leave the dates already shown.
    if (c.from.isValid())
        m_from->setDate(c.from);
    if (c.to.isValid())
        m_to->setDate(c.to);
    m_from->setEnabled(c.interval);
    m_to->setEnabled(c.interval);
    m_freeText->setText(c.freeText);
    // Setting five of these boxes fires their exclusion handlers in this order, so the final state
    // is what setCheck's rules leave, which may differ from c's flags.
    const std::pair<QCheckBox*, bool> checks[] = {
        {m_unformalised, c.onlyUnformalised}, {m_incDeleted, c.includeDeleted}, {m_onlyDeleted, c.onlyDeleted},
        {m_debts, c.onlyDebts},               {m_uninvoiced, c.onlyUninvoiced}, {m_barter, c.onlyBarter}};
    for (const auto& [box, on] : checks)
        box->setChecked(on);
    // A non-positive client id becomes 0; the name and code are shown only when a client remains.
    m_logic.criteria.clientId = c.clientId > 0 ? c.clientId : 0;
    m_clientName->setText(m_logic.criteria.clientId ? clientName : QString());
    m_clientCode->setText(m_logic.criteria.clientId ? clientCode : QString());
    m_clientClear->setEnabled(m_logic.criteria.clientId > 0);
    // FindBtnClick reads the controls back into the criteria; the clientId set above is kept.
    FindBtnClick();
}

// Uses the text of the field where Enter was pressed. The logic's result decides whether to enable
// the clear button, fill both fields, and move focus to the number field.
void TfmUzsakymaiList::clientLookup(OrdersList::ClientBox box)
{
    run([this, box] {
        const QString typed = box == OrdersList::ClientBox::Name ? m_clientName->text() : m_clientCode->text();
        const OrdersList::ClientLookup r = m_logic.lookupClient(box, typed);
        if (r.clearEnabled)
            m_clientClear->setEnabled(true);
        if (r.taken) {
            m_clientName->setText(r.name);
            m_clientCode->setText(r.code);
        }
        if (r.focusFreeText)
            m_freeText->setFocus();
    });
}

// Each action's enabled state comes from the logic's menuState, and every action runs inside run.
void TfmUzsakymaiList::showMenu(const QPoint& pos)
{
    const OrdersList::MenuState s = m_logic.menuState();
    QMenu menu(this);
    auto add = [&](const QString& text, bool enabled, std::function<void()> f) {
        QAction* a = menu.addAction(text);
        a->setEnabled(enabled);
        // f is captured by value, since the add parameter ends before the menu is used.
        connect(a, &QAction::triggered, this, [this, f] { run(f); });
    };
    add(QStringLiteral("Pašalinti užsakymą"), s.remove, [this] { m_logic.deleteCurrent(); });
    add(QStringLiteral("Atstatyti iš ištrinto"), s.restore, [this] { m_logic.restoreCurrent(); });
    menu.addSeparator();
    add(QStringLiteral("Atrakinti užsakymą"), s.unlock, [this] { m_logic.lockCurrent(false); });
    add(QStringLiteral("Užrakinti užsakymą"), s.lock, [this] { m_logic.lockCurrent(true); });
    menu.addSeparator();
    // The status review needs an open, non-empty order list.
    add(QStringLiteral("Sąsk. statuso peržiūra"), m_logic.orders().isOpen() && !m_logic.orders().isEmpty(), [this] {
        // The dialog starts with a range of 0 to 1; the callback then sets the real maximum from
        // each call and returns false once "Stabdyti" is pressed. It appears only after 300 ms.
        QProgressDialog progress(QStringLiteral("Tikrinamos sąskaitų ir apmokėjimų būsenos..."), QStringLiteral("Stabdyti"), 0, 1, this);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        m_logic.hooks.progress = [&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        };
        m_logic.reviewStates();
        // The hook captures the stack dialog by reference, so it is cleared as soon as the review
        // returns.
        m_logic.hooks.progress = nullptr;
    });
    menu.addSeparator();
    add(QStringLiteral("Eksportas į XLS"), true, [this] { ToExcelBtnClick(); });
    // exec blocks until the menu closes; afterwards the grid follows the dataset, since an action
    // may have changed it.
    menu.exec(m_grid->viewport()->mapToGlobal(pos));
    m_grid->followDataset();
}

void TfmUzsakymaiList::AtaTipasClick()
{
    const bool partnerChosen = keyOf(m_partner) > 0;
    const ReportTabState s = ReportTabFor(m_reportType->checkedId(), partnerChosen);
    m_invoiceDateLabel->setEnabled(s.invoiceDateEnabled);
    m_invoiceDate->setEnabled(s.invoiceDateEnabled);
    // Invoice types show the partner invoice page (2); all others show the general page (0).
    m_reportPages->setCurrentIndex(s.invoicePage ? 2 : 0);
    m_skTipas->setEnabled(s.detailTypeEnabled);
    m_minusDiscounts->setEnabled(s.minusPartnerDiscounts);
    m_summarised->setEnabled(s.summarised);
    m_precision->setEnabled(s.precision);
    m_precisionLabel->setEnabled(s.precision);
    m_xls->setEnabled(s.xls);
    m_noBarter->setEnabled(s.noBarter);
}

OrdersListReportRequest TfmUzsakymaiList::request() const
{
    OrdersListReportRequest r;
    r.type = m_reportType->checkedId();
    // The criteria are copied as they stand; printBtnClick calls readCriteria first.
    r.criteria = m_logic.criteria;
    r.mediaId = keyOf(m_media);
    r.mediaText = m_media->currentText();
    r.skTipas = m_skTipas->currentIndex();
    // Discounts, the summary and XLS count only when the box is both enabled and checked; a
    // checked but disabled summary box gives false. noBarter goes by its checked state alone.
    r.minusPartnerDiscounts = m_minusDiscounts->isEnabled() && m_minusDiscounts->isChecked();
    r.noBarter = m_noBarter->isChecked();
    r.summarised = m_summarised->isEnabled() && m_summarised->isChecked();
    r.precision = m_precision->value();
    r.xls = m_xls->isEnabled() && m_xls->isChecked();
    r.partnerText = m_partner->currentText();
    r.responsibleText = m_responsible->currentText();
    r.registrarText = m_registrar->currentText();
    r.broughtByText = m_broughtBy->currentText();
    r.invoiceDate = m_invoiceDate->date();
    r.paymentMethod = m_payment->currentIndex();
    r.receipt = m_receipt->text();
    r.typedNumber = m_typedNumber->text();
    r.overwriteOrderNumbers = m_overwrite->isChecked();
    r.lastFilter = m_logic.lastFilter();
    r.listOrderIds = m_logic.listOrderIds();
    r.currentOrderId = m_logic.currentOrderId();
    return r;
}

void TfmUzsakymaiList::showReportStatement(const QString& text)
{
    // Appends to the report memo, which stays hidden until the report type box is double-clicked.
    m_reportMemo->appendPlainText(text);
}

void TfmUzsakymaiList::printBtnClick()
{
    run([this] {
        readCriteria();
        m_reports.printBtnClick(request(), m_dialogs);
    });
}

void TfmUzsakymaiList::ToExcelBtnClick()
{
    run([this] {
        const Dataset& o = m_logic.orders();
        // Export is refused until a search has opened the orders dataset.
        if (!o.isOpen()) {
            m_dialogs.info(QStringLiteral("Pirmiausia atlikite paiešką."));
            return;
        }
        BusyCursor busy;
        // m_export may be empty, and then nothing is exported; the columns OrdersList lists as
        // hidden are passed along with the dataset.
        if (m_export)
            m_export(o, OrdersList::exportHiddenColumns());
    });
}

void TfmUzsakymaiList::updatePosition()
{
    const Dataset& o = m_logic.orders();
    // recNo is zero-based: record 4 of 20 shows "5 iš 20". The label is empty while the dataset is
    // closed.
    m_position->setText(o.isOpen() ? QStringLiteral("%1 iš %2").arg(o.recNo() + 1).arg(o.recordCount()) : QString());
}

void TfmUzsakymaiList::PageControl1Change()
{
    // The position label and colour box show only on the list tab, and only after a successful
    // search.
    const bool onList = m_pages->currentIndex() == 1;
    m_position->setVisible(onList && m_searched);
    m_colour->setVisible(onList && m_searched);
    updatePosition();
}

void TfmUzsakymaiList::saveSettings()
{
    // Saves the same five values the constructor restores.
    OrdersList::saveSettings({m_from->date(), m_to->date(), m_interval->isChecked(), m_markLocked->isChecked(), m_precision->value()});
}

void TfmUzsakymaiList::closeEvent(QCloseEvent* e)
{
    // Settings are saved first, then both datasets are closed before the close is accepted.
    saveSettings();
    m_logic.orders().close();
    m_logic.details().close();
    e->accept();
}

bool TfmUzsakymaiList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_group)
            m_memo->setVisible(!m_memo->isVisible());
        else if (watched == m_typeBox)
            m_reportMemo->setVisible(!m_reportMemo->isVisible());
    }
    // Every event is still passed on, so the double-click also reaches the box itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace qav
