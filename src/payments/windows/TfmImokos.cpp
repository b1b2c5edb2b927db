/*
 * Builds the payments window: a payments search tab, client-debt and partner-debt summary tabs,
 * and a turnover tab. m_from/m_to hold one date pair per tab (indexes 0 to 3) and m_clients one
 * client slot per tab that has one (0 search, 1 client debts, 2 turnover). Each search reads its
 * tab's widgets into a criteria struct and passes it either to BuildPaymentSearch/RunPaymentSearch
 * or to PaymentSummaries. refreshGrid then resets the grid's model and re-evaluates every Excel
 * button, enabling one only while its dataset is open and its hook was set. Export buttons go
 * through runHook, which snapshots the widgets into a PaymentsWindowView. Dates are read from
 * settings at construction and written back on close.
 */
#include "payments/windows/TfmImokos.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include "invoicing/windows/InvoicePreviewDialog.h"
#include "orders/OpenOrder.h"
#include "payments/AgencyDiscounts.h"
#include "payments/ClientLookup.h"
#include "payments/PaymentInvoice.h"
#include "payments/PaymentStates.h"
#include "payments/PaymentSummaries.h"
#include "reference/windows/TfmSelectKlientas.h"
#include "ui/windows/ColumnWidths.h"
#include "ui/windows/TFilterGrid.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qav {

namespace {

// Sets the wait cursor for the scope of a search and restores it on every exit from that scope,
// early returns included.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kChooseHint = QStringLiteral("Ctrl+su pele pasirinkite tas įmokas, kurias norite įtraukti i sąskaitą.....");
const QString kClearHint = QStringLiteral("Išvalyti pasirinkimą");
const QString kChoosePartner = QStringLiteral("Pasirinkite tarpininką");

// The payments list: advertising rows (type 1) in navy bold unless only advertising is shown.
class PaymentsModel : public DatasetModel {
public:
    PaymentsModel(Dataset& ds, std::function<bool()> marking, QObject* parent)
        : DatasetModel(ds, parent), m_marking(std::move(marking))
    {
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // m_marking is asked on each call, so checking "Tik reklama" switches the marking off on
        // the next repaint without rebuilding the model. The column is looked up by name every
        // time.
        if ((role == Qt::FontRole || role == Qt::ForegroundRole) && index.isValid() && m_marking()) {
            const int c = dataset().columnIndex(QStringLiteral("detales_tipas"));
            // A null type, or any type other than 1, falls through to the default font and colour.
            if (c >= 0 && !dataset().isNullAt(index.row(), c) && dataset().valueAt(index.row(), c).toInt() == 1) {
                if (role == Qt::ForegroundRole)
                    return QColor(0, 0, 128);
                QFont f;
                f.setBold(true);
                return f;
            }
        }
        return DatasetModel::data(index, role);
    }

private:
    std::function<bool()> m_marking;
};

// Every date box starts at today; loadDates later overwrites it from settings.
QDateEdit* dateBox(QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    d->setDate(QDate::currentDate());
    return d;
}

// Starts disabled; each caller enables it once its box holds something to clear.
QToolButton* clearButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("X"));
    b->setToolTip(kClearHint);
    b->setEnabled(false);
    return b;
}

// Wide enough for an amount in the millions in the bold of the current row.
constexpr int kMoneyWidth = 11;
// Width of a summary grid's first column.
constexpr int kNameWidth = 34;

// A summary's grid: the name column first, the amounts after it.
TFilterGrid* summaryGrid(Dataset& ds, const QList<PaymentSummaries::Column>& shown, QWidget* parent)
{
    // The first shown column gets kNameWidth because columns is still empty when it is pushed;
    // every later column gets kMoneyWidth.
    QList<DatasetModel::Column> columns;
    for (const PaymentSummaries::Column& c : shown)
        columns.push_back({c.field, c.caption, false, columns.isEmpty() ? kNameWidth : kMoneyWidth});
    auto* grid = new TFilterGrid(parent);
    // The model is parented to the grid, so it is deleted together with the grid.
    auto* model = new DatasetModel(ds, grid);
    model->setColumns(columns);
    grid->setModel(model);
    applyColumnWidths(*grid, columns);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

// Widths in digits that show the payments list's values whole, bold rows included.
int paymentColumnWidth(const QString& field)
{
    // Built once on first use and shared by every window.
    static const QHash<QString, int> widths = {
        {QStringLiteral("Uzsak_id"), 7},         {QStringLiteral("data"), 10},      {QStringLiteral("suma"), 10},
        {QStringLiteral("suman"), 10},           {QStringLiteral("serija"), 4},     {QStringLiteral("saskaita"), 8},
        {QStringLiteral("sask_data"), 10},       {QStringLiteral("sumoketa_suma"), 10},
        {QStringLiteral("Imokos_statusas"), 15}, {QStringLiteral("kvitas"), 8},     {QStringLiteral("turinys"), 32},
        {QStringLiteral("Tarpininkas"), 22},     {QStringLiteral("Klientas"), 26},  {QStringLiteral("Darbuotojas"), 20},
        {QStringLiteral("reklama"), 20},         {QStringLiteral("plotas"), 10},    {QStringLiteral("sumok_data"), 10},
        {QStringLiteral("Mokejimo_budas"), 20},  {QStringLiteral("an"), 10},
    };

    // A field missing from the table gets 0, and that 0 is passed on to applyColumnWidths as it
    // is.
    return widths.value(field, 0);
}

} // namespace

// m_list holds the payments list, m_lookup the client lookup rows shared by all three client rows,
// and m_summaries the three summary datasets; all three live as long as the window.
TfmImokos::TfmImokos(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_dialogs(dialogs), m_list(std::make_unique<Dataset>(&dm.db(), QStringLiteral("Imokos"))),
      m_lookup(std::make_unique<Dataset>(&dm.db(), QStringLiteral("KlientaiSearch"))),
      m_summaries(std::make_unique<PaymentSummaries>(dm.db()))
{
    setObjectName(QStringLiteral("TfmImokos"));
    setWindowTitle(QStringLiteral("Įmokos, sąskaitos, statistikos"));
    // The window deletes itself once closed, after closeEvent has saved the dates.
    setAttribute(Qt::WA_DeleteOnClose);
    // Runs on m_list before buildSearchTab puts a model over it.
    PreparePaymentList(*m_list);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildSearchTab(), QStringLiteral("Įmokų ataskaitos"));
    m_debtTabs = new QTabWidget(this);
    m_debtTabs->addTab(buildClientDebtsTab(), QStringLiteral("Klientų skolos"));
    m_debtTabs->addTab(buildPartnerDebtsTab(), QStringLiteral("Tarpininkų skolos"));
    m_tabs->addTab(m_debtTabs, QStringLiteral("Skolininkai"));
    m_tabs->addTab(buildTurnoverTab(), QStringLiteral("Apyvartos suvestinės"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(m_tabs);

    // Runs after the tabs are built, since partnerRow creates the three combo boxes these fill.
    guarded(m_dialogs, [&] {
        fillPartners(m_partner);
        fillPartners(m_debtPartner);
        fillPartners(m_turnoverPartner);
    });
    // Needs all four date pairs, which exist only after every build*Tab has run.
    loadDates();
    m_tabs->setCurrentIndex(0);
    m_debtTabs->setCurrentIndex(0);
    m_clients[1].id = 0;
    resize(1100, 650);
}

TfmImokos::~TfmImokos() = default;

// Builds the Klientas row for client slot tab and fills that slot's three pointers. withCode only
// decides whether the code box is laid out: the code box is created and wired to Enter either way.
QWidget* TfmImokos::clientRow(int tab, bool withCode)
{
    ClientBoxes& b = m_clients[tab];
    auto* w = new QWidget(this);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    b.name = new QLineEdit(w);
    b.code = new QLineEdit(w);
    b.clear = clearButton(w);
    l->addWidget(new QLabel(QStringLiteral("Klientas"), w));
    l->addWidget(b.name, 3);
    if (withCode) {
        l->addWidget(new QLabel(QStringLiteral("Paieška pagal kliento kodą"), w));
        l->addWidget(b.code, 1);
    }
    l->addWidget(b.clear);
    // The lambdas capture the slot index rather than the boxes, so lookUpClient and clearClient
    // always work on m_clients[tab].
    connect(b.name, &QLineEdit::returnPressed, this, [this, tab] { lookUpClient(tab, false); });
    connect(b.code, &QLineEdit::returnPressed, this, [this, tab] { lookUpClient(tab, true); });
    connect(b.clear, &QToolButton::clicked, this, [this, tab] { clearClient(tab); });
    return w;
}

// Creates the combo box and the clear button through the reference parameters, which sets the
// caller's members. left runs after every change of choice, whether the user picks an entry or
// clears it.
QWidget* TfmImokos::partnerRow(QComboBox*& box, QToolButton*& clear, const QString& caption, std::function<void()> left)
{
    auto* w = new QWidget(this);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    box = new QComboBox(w);
    box->setPlaceholderText(kChoosePartner);
    box->setMinimumWidth(200);
    clear = clearButton(w);
    l->addWidget(new QLabel(caption, w));
    l->addWidget(box, 1);
    l->addWidget(clear);
    // Local copies are captured because the lambdas outlive this call and must not refer to the
    // reference parameters.
    QComboBox* b = box;
    QToolButton* c = clear;
    connect(box, &QComboBox::currentIndexChanged, this, [this, b, c, left] {
        partnerLeft(b, c);
        if (left)
            left();
    });
    connect(clear, &QToolButton::clicked, this, [b, c, left] {
        // Moving off a chosen entry to -1 also fires the currentIndexChanged handler above, and
        // that handler runs left as well.
        b->setCurrentIndex(-1);
        c->setEnabled(false);
        if (left)
            left();
    });
    return w;
}

// Lays out tab 0: client and partner rows, the period and invoice number, three groups of filters,
// the action buttons, the invoice panel and the payments grid. The controls are kept in members
// that search, issueInvoice and view read later.
QWidget* TfmImokos::buildSearchTab()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);

    auto* panel = new QGroupBox(page);
    auto* g = new QGridLayout(panel);
    g->addWidget(clientRow(0), 0, 0, 1, 3);
    g->addWidget(partnerRow(m_partner, m_partnerClear, QStringLiteral("Partneris")), 1, 0, 1, 2);

    auto* period = new QWidget(panel);
    auto* pl = new QHBoxLayout(period);
    pl->setContentsMargins(0, 0, 0, 0);
    m_from[0] = dateBox(period);
    m_to[0] = dateBox(period);
    pl->addWidget(m_from[0]);
    pl->addWidget(new QLabel(QStringLiteral("<->"), period));
    pl->addWidget(m_to[0]);
    pl->addSpacing(12);
    pl->addWidget(new QLabel(QStringLiteral("Sąsk. Nr."), period));
    m_invoiceNo = new QLineEdit(period);
    m_invoiceNoClear = clearButton(period);
    pl->addWidget(m_invoiceNo);
    pl->addWidget(m_invoiceNoClear);
    pl->addStretch();
    g->addWidget(period, 2, 0, 1, 3);
    // The clear button is enabled only while the number holds a non-blank character.
    connect(m_invoiceNo, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_invoiceNoClear->setEnabled(!t.trimmed().isEmpty()); });
    connect(m_invoiceNo, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(m_invoiceNoClear, &QToolButton::clicked, this, [this] {
        m_invoiceNo->clear();
        m_invoiceNoClear->setEnabled(false);
    });

    auto* detail = new QGroupBox(panel);
    auto* dl = new QVBoxLayout(detail);
    const QStringList detailCaptions = {QStringLiteral("Tik skelbimai ir mod.rekl."), QStringLiteral("Tik reklama"), QStringLiteral("Nesvarbu")};
    auto* dg = new QButtonGroup(detail);
    // The index is the meaning search reads: 0 is AdsAndText, 1 AdvertisingOnly and 2 Any, so the
    // captions must keep this order.
    for (int i = 0; i < 3; ++i) {
        m_detailKind[i] = new QRadioButton(detailCaptions[i], detail);
        dg->addButton(m_detailKind[i]);
        dl->addWidget(m_detailKind[i]);
    }
    m_detailKind[2]->setChecked(true);
    auto* invoice = new QGroupBox(panel);
    auto* il = new QVBoxLayout(invoice);
    const QStringList invoiceCaptions = {QStringLiteral("Tik be sąsk. Nr."), QStringLiteral("Tik su sąsk. Nr."), QStringLiteral("Nesvarbu")};
    auto* ig = new QButtonGroup(invoice);
    // search maps index 0 to WithoutNumber, 1 to WithNumber and 2 to Any.
    for (int i = 0; i < 3; ++i) {
        m_invoiceKind[i] = new QRadioButton(invoiceCaptions[i], invoice);
        ig->addButton(m_invoiceKind[i]);
        il->addWidget(m_invoiceKind[i]);
    }
    // By default only payments without an invoice number are searched.
    m_invoiceKind[0]->setChecked(true);
    auto* checks = new QWidget(panel);
    auto* cl = new QVBoxLayout(checks);
    cl->setContentsMargins(0, 0, 0, 0);
    m_byInvoiceDate = new QCheckBox(QStringLiteral("Ataskaita pagal sąsk.išr. data"), checks);
    m_onlyDebts = new QCheckBox(QStringLiteral("Tik skolos"), checks);
    m_repeat = new QCheckBox(QStringLiteral("Kartoti sąsk."), checks);
    m_collapse = new QCheckBox(QStringLiteral("Sutraukti sąsk. eksport."), checks);
    m_collapse->setToolTip(QStringLiteral("Eksportuojant į xls sutraukti tos pačios sąskaitos sumas į vieną eilutę"));
    for (QCheckBox* c : {m_byInvoiceDate, m_onlyDebts, m_repeat, m_collapse})
        cl->addWidget(c);
    auto* kinds = new QWidget(panel);
    auto* kl = new QHBoxLayout(kinds);
    kl->setContentsMargins(0, 0, 0, 0);
    kl->addWidget(detail);
    kl->addWidget(invoice);
    kl->addWidget(checks);
    g->addWidget(kinds, 0, 3, 4, 1);

    auto* buttons = new QWidget(panel);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* find = new QPushButton(QStringLiteral("I&eškoti"), buttons);
    auto* inv = new QPushButton(QStringLiteral("Sąskaita"), buttons);
    auto* sheet = new QPushButton(QStringLiteral("Excel"), buttons);
    auto* recompute = new QPushButton(QStringLiteral("Persk. agent. nuol."), buttons);
    recompute->setToolTip(QStringLiteral("Perskaičiuoti agentūrines nuolaidas"));
    m_records = new QLabel(buttons);
    for (QWidget* w : {static_cast<QWidget*>(find), static_cast<QWidget*>(inv), static_cast<QWidget*>(sheet), static_cast<QWidget*>(recompute)})
        bl->addWidget(w);
    bl->addWidget(m_records, 1);
    g->addWidget(buttons, 3, 0, 1, 3);
    connect(find, &QPushButton::clicked, this, [this] { search(); });
    connect(inv, &QPushButton::clicked, this, [this] { issueInvoice(); });
    connect(recompute, &QPushButton::clicked, this, [this] { recomputeDiscounts(); });
    // The hook is read now. If it is set later, this button stays disabled, and otherwise
    // enableSheetButtons enables it only once a search has opened m_list.
    addSheetButton(sheet, *m_list, bool(paymentsWindowHooks().paymentsSheet));
    connect(sheet, &QPushButton::clicked, this, [this] { runHook(paymentsWindowHooks().paymentsSheet); });

    auto* invPanel = new QGroupBox(page);
    auto* ipl = new QHBoxLayout(invPanel);
    ipl->addWidget(new QLabel(QStringLiteral("Sąsk. data"), invPanel));
    m_invoiceDate = dateBox(invPanel);
    ipl->addWidget(m_invoiceDate);
    ipl->addWidget(new QLabel(QStringLiteral("Mok. būdas"), invPanel));
    m_method = new QComboBox(invPanel);
    m_method->addItems(PaymentMethodChoices());
    // issueInvoice passes the index itself as the payment method, so the order of
    // PaymentMethodChoices matters.
    m_method->setCurrentIndex(1);
    ipl->addWidget(m_method);
    ipl->addWidget(new QLabel(QStringLiteral("Kvitas"), invPanel));
    m_receipt = new QLineEdit(invPanel);
    ipl->addWidget(m_receipt);
    auto* stekas = new QPushButton(QStringLiteral("&Stekui"), invPanel);
    stekas->setToolTip(QStringLiteral("Eksportas į Steko programą"));
    // Decided once when the tab is built; nothing re-enables the button later.
    stekas->setEnabled(bool(paymentsWindowHooks().exportToStekas));
    connect(stekas, &QPushButton::clicked, this, [this] { runHook(paymentsWindowHooks().exportToStekas); });
    ipl->addWidget(stekas);
    m_exportByInvoiceDate = new QCheckBox(QStringLiteral("Pagal sąsk. išr. datą"), invPanel);
    m_exportByInvoiceDate->setChecked(true);
    ipl->addWidget(m_exportByInvoiceDate);
    ipl->addStretch();

    m_grid = new TFilterGrid(page);
    // Advertising rows are highlighted unless "Tik reklama" (index 1) is checked, since then every
    // row would be marked.
    m_model = new PaymentsModel(*m_list, [this] { return !m_detailKind[1]->isChecked(); }, m_grid);
    QList<DatasetModel::Column> cols;
    for (const PaymentListColumn& c : PaymentListColumns())
        cols.push_back({c.field, c.caption, false, paymentColumnWidth(c.field)});
    m_model->setColumns(cols);
    m_grid->setModel(m_model);
    applyColumnWidths(*m_grid, cols);
    m_grid->setDialogs(&m_dialogs);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets Ctrl+click pick several payments; chosenRows reads this selection for the invoice.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setToolTip(kChooseHint);
    m_popup = new QMenu(m_grid);
    m_popup->addAction(QStringLiteral("Pažymėti visus įrašus"), m_grid, [this] { m_grid->selectAllRows(); });
    m_popup->addAction(QStringLiteral("Spausdinti sąskaitą"), this, [this] { issueInvoice(); });
    m_popup->addSeparator();
    m_popup->addAction(QStringLiteral("Parodyti užsakymą"), this, [this] { showOrder(); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, hence the viewport's
    // mapToGlobal.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_popup->popup(m_grid->viewport()->mapToGlobal(p)); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { showOrder(); });

    v->addWidget(panel);
    v->addWidget(invPanel);
    v->addWidget(m_grid, 1);
    return page;
}

// Uses date pair 1 and client slot 1. A double-click on the grid opens the orders list for the
// current row's client through drillDown(false).
QWidget* TfmImokos::buildClientDebtsTab()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    m_from[1] = dateBox(page);
    m_to[1] = dateBox(page);
    top->addWidget(new QLabel(QStringLiteral("Nuo"), page));
    top->addWidget(m_from[1]);
    top->addWidget(new QLabel(QStringLiteral("Iki"), page));
    top->addWidget(m_to[1]);
    top->addWidget(clientRow(1), 1);
    v->addLayout(top);
    auto* row = new QHBoxLayout;
    m_sortByClient = new QCheckBox(QStringLiteral("Rūšiuoti pagal klientus"), page);
    m_clientOnlyDebts = new QCheckBox(QStringLiteral("Tik skolos"), page);
    auto* find = new QPushButton(QStringLiteral("I&eškoti"), page);
    auto* sheet = new QPushButton(QStringLiteral("Excel"), page);
    // This Excel button becomes usable once clientDebts is open and the clientDebtsSheet hook was
    // set when the tab was built.
    addSheetButton(sheet, m_summaries->clientDebts, bool(paymentsWindowHooks().clientDebtsSheet));
    for (QWidget* w : {static_cast<QWidget*>(m_sortByClient), static_cast<QWidget*>(m_clientOnlyDebts), static_cast<QWidget*>(find),
                       static_cast<QWidget*>(sheet)})
        row->addWidget(w);
    row->addStretch();
    v->addLayout(row);
    connect(find, &QPushButton::clicked, this, [this] { searchClientDebts(); });
    connect(sheet, &QPushButton::clicked, this, [this] { runHook(paymentsWindowHooks().clientDebtsSheet); });
    m_clientGrid = summaryGrid(m_summaries->clientDebts, PaymentSummaries::clientDebtColumns(), page);
    m_clientGrid->setDialogs(&m_dialogs);
    connect(m_clientGrid, &QAbstractItemView::doubleClicked, this, [this] { drillDown(false); });
    v->addWidget(m_clientGrid, 1);
    return page;
}

// Uses date pair 2 and the m_debtPartner combo box; it has no client slot. A double-click drills
// down to the current partner's orders.
QWidget* TfmImokos::buildPartnerDebtsTab()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    m_from[2] = dateBox(page);
    m_to[2] = dateBox(page);
    top->addWidget(new QLabel(QStringLiteral("Nuo"), page));
    top->addWidget(m_from[2]);
    top->addWidget(new QLabel(QStringLiteral("Iki"), page));
    top->addWidget(m_to[2]);
    top->addWidget(partnerRow(m_debtPartner, m_debtPartnerClear, QStringLiteral("Tarpininkas")), 1);
    m_partnerOnlyDebts = new QCheckBox(QStringLiteral("Tik skolos"), page);
    auto* find = new QPushButton(QStringLiteral("I&eškoti"), page);
    auto* sheet = new QPushButton(QStringLiteral("Excel"), page);
    addSheetButton(sheet, m_summaries->partnerDebts, bool(paymentsWindowHooks().partnerDebtsSheet));
    top->addWidget(m_partnerOnlyDebts);
    top->addWidget(find);
    top->addWidget(sheet);
    v->addLayout(top);
    connect(find, &QPushButton::clicked, this, [this] { searchPartnerDebts(); });
    connect(sheet, &QPushButton::clicked, this, [this] { runHook(paymentsWindowHooks().partnerDebtsSheet); });
    m_partnerGrid = summaryGrid(m_summaries->partnerDebts, PaymentSummaries::partnerDebtColumns(), page);
    m_partnerGrid->setDialogs(&m_dialogs);
    connect(m_partnerGrid, &QAbstractItemView::doubleClicked, this, [this] { drillDown(true); });
    v->addWidget(m_partnerGrid, 1);
    return page;
}

// Uses date pair 3 and client slot 2, and has no drill-down.
QWidget* TfmImokos::buildTurnoverTab()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    m_from[3] = dateBox(page);
    m_to[3] = dateBox(page);
    top->addWidget(new QLabel(QStringLiteral("Nuo"), page));
    top->addWidget(m_from[3]);
    top->addWidget(new QLabel(QStringLiteral("Iki"), page));
    top->addWidget(m_to[3]);
    top->addWidget(clientRow(2), 1);
    v->addLayout(top);
    auto* row = new QHBoxLayout;
    m_withoutPartners = new QCheckBox(QStringLiteral("Be tarpininkų"), page);
    m_withoutPartners->setChecked(true);
    // Keeps "Be tarpininkų" checked exactly when no partner is chosen: picking a partner unchecks
    // it and clearing the partner checks it again. The user can still change the box afterwards.
    row->addWidget(partnerRow(m_turnoverPartner, m_turnoverPartnerClear, QStringLiteral("Tarpininkas"),
                              [this] { m_withoutPartners->setChecked(partnerId(m_turnoverPartner) <= 0); }),
                   1);
    auto* find = new QPushButton(QStringLiteral("I&eškoti"), page);
    auto* sheet = new QPushButton(QStringLiteral("Excel"), page);
    addSheetButton(sheet, m_summaries->turnover, bool(paymentsWindowHooks().turnoverSheet));
    row->addWidget(m_withoutPartners);
    row->addWidget(find);
    row->addWidget(sheet);
    v->addLayout(row);
    connect(find, &QPushButton::clicked, this, [this] { searchTurnover(); });
    connect(sheet, &QPushButton::clicked, this, [this] { runHook(paymentsWindowHooks().turnoverSheet); });
    m_turnoverGrid = summaryGrid(m_summaries->turnover, PaymentSummaries::turnoverColumns(), page);
    m_turnoverGrid->setDialogs(&m_dialogs);
    // Column 1 is the one view reports as turnoverPartnerShown; it stays hidden until a search
    // runs with a partner chosen.
    m_turnoverGrid->setColumnHidden(1, true);
    v->addWidget(m_turnoverGrid, 1);
    return page;
}

// Signals are blocked so that clearing and refilling the box does not fire partnerRow's handler,
// which would otherwise run left during construction.
void TfmImokos::fillPartners(QComboBox* box)
{
    box->blockSignals(true);
    box->clear();
    Database& db = m_dm.db();
    auto rows = db.query(QStringLiteral("select id, pavadinimas from klientai where aktyvus=1 and tarpininkas=1 order by ")
                         + db.dialect().orderText(QStringLiteral("pavadinimas")));
    for (int r = 0; r < rows->rowCount(); ++r)
        box->addItem(rows->isNull(r, 1) ? QString() : rows->textAt(r, 1), rows->value(r, 0));
    // Leaves the box with no choice, which partnerId reads as 0; the clear button's state is not
    // changed here.
    box->setCurrentIndex(-1);
    box->blockSignals(false);
}

qint64 TfmImokos::partnerId(QComboBox* box) const
{
    // Returns 0 when nothing is chosen, otherwise the id stored as the item's data.
    return box->currentIndex() < 0 ? 0 : box->currentData().toLongLong();
}

void TfmImokos::partnerLeft(QComboBox* box, QToolButton* clear)
{
    // The clear button is enabled only for ids of 1 or more.
    clear->setEnabled(partnerId(box) >= 1);
}

// Slot accessors: tab must be 0 to 2 and which 0 to 3, the slots the constructor fills.
QLineEdit* TfmImokos::clientName(int tab) const { return m_clients[tab].name; }
QLineEdit* TfmImokos::clientCode(int tab) const { return m_clients[tab].code; }
QToolButton* TfmImokos::clientClear(int tab) const { return m_clients[tab].clear; }
qint64 TfmImokos::chosenClient(int tab) const { return m_clients[tab].id; }
QDateEdit* TfmImokos::fromBox(int which) const { return m_from[which]; }
QDateEdit* TfmImokos::toBox(int which) const { return m_to[which]; }

// Empty text does nothing. A name search first drops the chosen id, so a lookup that takes no
// client leaves the slot with id 0 while the typed name stays visible. A code search keeps the old
// id unless a client is taken.
void TfmImokos::lookUpClient(int tab, bool byCode)
{
    ClientBoxes& b = m_clients[tab];
    const QString typed = byCode ? b.code->text() : b.name->text();
    if (typed.isEmpty())
        return;
    guarded(m_dialogs, [&] {
        if (!byCode)
            b.id = 0;
        const LookedUpClient r = LookUpClient(*m_lookup, byCode, typed,
                                              [this](Dataset& rows) { return TfmSelectKlientas::choose(rows, m_dm, m_dialogs, this); });
        if (r.outcome == LookedUpClient::Outcome::Taken) {
            b.name->setText(r.name);
            b.code->setText(r.code);
            b.id = r.id;
            // Only the search tab moves focus on, to the invoice number.
            if (tab == 0)
                m_invoiceNo->setFocus();
        }
        // This can only enable the clear button; clearClient is the one place that disables it
        // again.
        if (r.enablesClear())
            b.clear->setEnabled(true);
    });
}

// Returns the slot to its starting state: no text, id 0 and the clear button disabled.
void TfmImokos::clearClient(int tab)
{
    ClientBoxes& b = m_clients[tab];
    b.name->clear();
    b.code->clear();
    b.id = 0;
    b.clear->setEnabled(false);
}

// Resets the model so the grid rereads the reopened dataset, then re-evaluates every Excel button
// in the window, not only this grid's.
void TfmImokos::refreshGrid(TFilterGrid* grid)
{
    if (auto* m = grid->datasetModel())
        m->reset();
    enableSheetButtons();
}

void TfmImokos::addSheetButton(QPushButton* button, const Dataset& list, bool hooked)
{
    // Stores the dataset's address, so the dataset must live as long as the window; m_list and
    // m_summaries do.
    m_sheets.push_back({button, &list, hooked});
    button->setEnabled(false);
}

void TfmImokos::enableSheetButtons()
{
    for (const SheetButton& s : m_sheets)
        s.button->setEnabled(s.hooked && s.list->isOpen());
}

// Builds the statements with the database's LIKE operator and keeps them in m_lastSearch, so that
// issueInvoice can rerun them and view can hand them to the exports. Then it runs them into
// m_list.
void TfmImokos::search()
{
    BusyCursor busy;
    PaymentSearchCriteria c;
    // The slot's looked-up id is used, not the typed name: a name that was never looked up does
    // not filter.
    c.clientId = m_clients[0].id;
    c.partnerId = partnerId(m_partner);
    c.byInvoiceDate = m_byInvoiceDate->isChecked();
    c.from = m_from[0]->date();
    c.to = m_to[0]->date();
    c.invoiceKind = m_invoiceKind[0]->isChecked()   ? PaymentInvoiceKind::WithoutNumber
                    : m_invoiceKind[1]->isChecked() ? PaymentInvoiceKind::WithNumber
                                                    : PaymentInvoiceKind::Any;
    c.invoiceNumber = m_invoiceNo->text();
    c.detailKind = m_detailKind[0]->isChecked()   ? PaymentDetailKind::AdsAndText
                   : m_detailKind[1]->isChecked() ? PaymentDetailKind::AdvertisingOnly
                                                  : PaymentDetailKind::Any;
    c.onlyDebts = m_onlyDebts->isChecked();
    m_lastSearch = BuildPaymentSearch(c, m_dm.db().like());
    RunPaymentSearch(*m_list, m_lastSearch, m_dialogs);
    refreshGrid(m_grid);
    // The counter is blank when the list did not open.
    m_records->setText(m_list->isOpen() ? QStringLiteral("Įrašų: %1").arg(m_list->recordCount()) : QString());
}

// Returns the selected rows in ascending order, or an empty list when nothing is selected or the
// grid has no selection model.
QList<int> TfmImokos::chosenRows() const
{
    QList<int> rows;
    if (!m_grid->selectionModel())
        return rows;
    for (const QModelIndex& i : m_grid->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Does nothing before the first successful search. The partner is read from the combo box at click
// time, not from the last search.
void TfmImokos::issueInvoice()
{
    if (!m_list->isOpen())
        return;
    PaymentInvoiceRequest r;
    r.partnerChoice = partnerId(m_partner);
    r.repeat = m_repeat->isChecked();
    r.invoiceDate = m_invoiceDate->date();
    r.method = m_method->currentIndex();
    r.receipt = m_receipt->text();
    // Any outcome other than Issued leaves the list as it is.
    if (InvoiceChosenPayments(m_dm.db(), m_dialogs, *m_list, chosenRows(), r, modalInvoicePreview(this)) != IssueOutcome::Issued)
        return;
    // the invoiced rows show their number: the last search again, not the boxes as edited since
    BusyCursor busy;
    // Reruns m_lastSearch rather than calling search(), so filters edited since the last search do
    // not change which rows are shown.
    RunPaymentSearch(*m_list, m_lastSearch, m_dialogs);
    refreshGrid(m_grid);
    m_records->setText(m_list->isOpen() ? QStringLiteral("Įrašų: %1").arg(m_list->recordCount()) : QString());
}

void TfmImokos::recomputeDiscounts()
{
    BusyCursor busy;
    // Rows already in the grid are not refreshed by this.
    guarded(m_dialogs, [&] { RecomputeAgencyDiscounts(m_dm.db(), m_dialogs); });
}

void TfmImokos::showOrder()
{
    if (!m_list->isOpen() || m_list->isEmpty())
        return;
    guarded(m_dialogs, [&] {
        const QModelIndex cur = m_grid->currentIndex();
        // Uses the grid's current row, or the dataset's current record when the grid has none. A
        // null order id opens nothing.
        const int row = cur.isValid() ? cur.row() : m_list->recNo();
        const int c = m_list->columnIndex(QStringLiteral("Uzsak_id"));
        if (row < 0 || c < 0 || m_list->isNullAt(row, c))
            return;
        OpenOrder(m_list->valueAt(row, c).toLongLong());
    });
}

// refreshGrid sits outside guarded, so the grid and the Excel buttons are refreshed even when the
// search fails.
void TfmImokos::searchClientDebts()
{
    BusyCursor busy;
    guarded(m_dialogs, [&] {
        ClientDebtCriteria c;
        c.from = m_from[1]->date();
        c.to = m_to[1]->date();
        c.clientId = m_clients[1].id;
        c.sortByClient = m_sortByClient->isChecked();
        c.onlyDebts = m_clientOnlyDebts->isChecked();
        m_summaries->searchClientDebts(c);
    });
    refreshGrid(m_clientGrid);
}

void TfmImokos::searchPartnerDebts()
{
    BusyCursor busy;
    guarded(m_dialogs, [&] {
        PartnerDebtCriteria c;
        c.from = m_from[2]->date();
        c.to = m_to[2]->date();
        c.partnerId = partnerId(m_debtPartner);
        c.onlyDebts = m_partnerOnlyDebts->isChecked();
        m_summaries->searchPartnerDebts(c);
    });
    refreshGrid(m_partnerGrid);
}

void TfmImokos::searchTurnover()
{
    BusyCursor busy;
    guarded(m_dialogs, [&] {
        TurnoverCriteria c;
        c.from = m_from[3]->date();
        c.to = m_to[3]->date();
        c.clientId = m_clients[2].id;
        c.partnerId = partnerId(m_turnoverPartner);
        // With no choice, currentText is empty because the placeholder is not returned, so
        // Partneris stays blank.
        c.partnerText = m_turnoverPartner->currentText();
        c.withoutPartners = m_withoutPartners->isChecked();
        m_summaries->searchTurnover(c);
    });
    refreshGrid(m_turnoverGrid);
    // The column is shown and widened to 100 only when a partner was chosen, judged from the combo
    // box just as the criteria were.
    const bool partner = partnerId(m_turnoverPartner) > 0;
    m_turnoverGrid->setColumnHidden(1, !partner);
    if (partner)
        m_turnoverGrid->setColumnWidth(1, 100);
}

// Reads the id column of the current row, or of the dataset's current record, and builds the
// request with that tab's dates. If no orders-list opener is set, OpenOrdersList returns false and
// the double-click does nothing.
void TfmImokos::drillDown(bool partner)
{
    Dataset& ds = partner ? m_summaries->partnerDebts : m_summaries->clientDebts;
    TFilterGrid* grid = partner ? m_partnerGrid : m_clientGrid;
    if (!ds.isOpen() || ds.isEmpty())
        return;
    guarded(m_dialogs, [&] {
        const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : ds.recNo();
        const int c = ds.columnIndex(partner ? QStringLiteral("partnerisid") : QStringLiteral("klientasid"));
        if (row < 0 || c < 0 || ds.isNullAt(row, c))
            return;
        const qint64 id = ds.valueAt(row, c).toLongLong();
        // Date pair 2 belongs to the partner-debts tab and pair 1 to the client-debts tab.
        const int tab = partner ? 2 : 1;
        const OrdersListRequest r = partner ? PartnerDebtDrillDown(id, m_from[tab]->date(), m_to[tab]->date())
                                            : ClientDebtDrillDown(m_dm.db(), id, m_from[tab]->date(), m_to[tab]->date());
        OpenOrdersList(r);
    });
}

// An unset hook does nothing. The view is a snapshot taken at the moment of the click.
void TfmImokos::runHook(const std::function<void(const PaymentsWindowView&)>& hook)
{
    if (!hook)
        return;
    guarded(m_dialogs, [&] { hook(view()); });
}

// The period comes from the search tab only, and lastSearch is the copy kept by search, not
// rebuilt from the boxes.
PaymentsWindowView TfmImokos::view() const
{
    PaymentsWindowView v;
    v.db = &m_dm.db();
    v.dialogs = &m_dialogs;
    v.from = m_from[0]->date();
    v.to = m_to[0]->date();
    v.fromText = m_from[0]->text();
    v.collapseExport = m_collapse->isChecked();
    v.exportByInvoiceDate = m_exportByInvoiceDate->isChecked();
    v.payments = m_list.get();
    v.lastSearch = m_lastSearch;
    v.summaries = m_summaries.get();
    v.turnoverPartnerShown = !m_turnoverGrid->isColumnHidden(1);
    return v;
}

namespace {
// Settings keys, as from-key and to-key, in the order of m_from/m_to: search, client debts,
// partner debts, turnover.
const char* const kDateKeys[4][2] = {{"Nuo", "Iki"}, {"SkolNuo", "SkolIki"}, {"TarpSkolNuo", "TarpSkolIki"}, {"ApyvNuo", "ApyvIki"}};
}

void TfmImokos::loadDates()
{
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) {
            QDateEdit* box = k == 0 ? m_from[i] : m_to[i];
            // Dates are stored as ISO text. A missing or unreadable from-date falls back to
            // January 1 of the current year, while a missing to-date keeps today from dateBox.
            const QDate d = QDate::fromString(Settings::read(kSettingsGroup, QLatin1String(kDateKeys[i][k])), Qt::ISODate);
            if (d.isValid())
                box->setDate(d);
            else if (k == 0)
                box->setDate(QDate(QDate::currentDate().year(), 1, 1));
        }
}

void TfmImokos::saveDates() const
{
    for (int i = 0; i < 4; ++i) {
        // Writes all four pairs, including those of tabs that were never searched.
        Settings::write(kSettingsGroup, QLatin1String(kDateKeys[i][0]), m_from[i]->date().toString(Qt::ISODate));
        Settings::write(kSettingsGroup, QLatin1String(kDateKeys[i][1]), m_to[i]->date().toString(Qt::ISODate));
    }
}

void TfmImokos::closeEvent(QCloseEvent* e)
{
    // Runs on every close, before WA_DeleteOnClose deletes the window, so the date boxes still
    // exist here.
    saveDates();
    QWidget::closeEvent(e);
}

} // namespace qav
