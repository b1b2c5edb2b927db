/*
 * The order editing dialog. It ties the order, detail and payment datasets to widgets on two tabs
 * through three DatasetBinder objects, and it fills OrderWindowHooks so the order logic can show,
 * focus and print through the window. Almost every user action goes through run(), which calls
 * guarded() with the rules' dialogs and then refresh(). refresh() reloads the binders, grids,
 * labels and button states from the datasets and from m_rules.state. While it runs, m_refreshing
 * is set so the invoice period edits do not write its changes back into the state. FormShow() must
 * run before the window is shown, and the destructor clears every hook the constructor installed.
 */
#include "orders/windows/TfmUzsakymas.h"
#include "ui/windows/BusyCursor.h"
#include "data/CurrentUser.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include "orders/OrderSeams.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindowLogic.h"
#include "orders/PaymentPlan.h"
#include "orders/Pricing.h"
#include "orders/windows/DatasetBinder.h"
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qav {

namespace {

// The payment method names. A stored mok_budas value is the index into this list: the combo box
// item data and MethodDelegate both use that index, so reordering the entries changes what every
// stored value means.
const QStringList kMethods = {QStringLiteral("Grynais"), QStringLiteral("Pavedimu"), QStringLiteral("Pinigų priėmimo kvitas"),
                              QStringLiteral("Išankstinis mokėjimas")};

// The payment method column shows its name.
class MethodDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Turns a stored method number into its name for the grid cell.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        bool ok = false;
        // Example: 1 gives "Pavedimu". A value of 7, a negative value or a value that is not a
        // number falls through to the default text.
        const int m = value.toInt(&ok);
        return ok && m >= 0 && m < kMethods.size() ? kMethods.at(m) : QStyledItemDelegate::displayText(value, locale);
    }
};

// Builds a label holding one link with href "#". The caption is HTML-escaped so characters such as
// & show literally. Clicks come out through linkActivated, which the callers connect; the flags
// let both mouse and keyboard activate the link.
QLabel* link(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), parent);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

// Sets the same display mask on each listed column of the dataset.
void setMoneyFormats(Dataset& ds, const QStringList& columns, const QString& mask)
{
    for (const QString& c : columns)
        ds.setDisplayFormat(c, mask);
}

} // namespace

// The binders must exist before the pages are built, because buildGeneralPage, buildPreview and
// buildPaymentsPage bind their widgets through m_order, m_detail and m_payment.
TfmUzsakymas::TfmUzsakymas(OrderRules& rules, OrderWindowLogic& logic, OrderSeams& seams, QWidget* parent)
    : QDialog(parent), m_rules(rules), m_logic(logic), m_seams(seams)
{
    setObjectName(QStringLiteral("fmUzsakymas"));
    setWindowTitle(QStringLiteral("Užsakymas"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    TDM& dm = rules.dm();
    Dialogs& dialogs = rules.dialogs();
    m_order = new DatasetBinder(dm.UzsakymasTB, dialogs, this);
    m_detail = new DatasetBinder(dm.UdetaleTB, dialogs, this);
    m_payment = new DatasetBinder(dm.ImokosTB, dialogs, this);

    // Amounts and sizes get the mask "#,##0.00", with thousands grouping and two decimals.
    // Percentages get "0.##", so 21 shows as "21" and 12.5 as "12.5".
    setMoneyFormats(dm.UdetaleTB, {"suma", "nuolaidaLT", "komisasLT", "MokesciaiLT", "Suma_total", "plotas", "plotis", "aukstis"},
                    QStringLiteral("#,##0.00"));
    setMoneyFormats(dm.UdetaleTB, {"nuolaida", "komisas", "mokesciai"}, QStringLiteral("0.##"));
    setMoneyFormats(dm.UdataTB, {"kaina"}, QStringLiteral("#,##0.00"));
    setMoneyFormats(dm.ImokosTB, {"suma", "suman", "sumoketa_suma"}, QStringLiteral("#,##0.00"));
    setMoneyFormats(dm.ImokosTB, {"nuolaidap"}, QStringLiteral("0.##"));

    // ---- top bar ----
    auto* top = new QHBoxLayout;
    // Captions double as the keys for button(). FormShow and refresh look buttons up by exact
    // text, so renaming a button silently stops its enabling.
    top->addWidget(addButton(QStringLiteral("Forminti"), [this] { formalise(); }));
    top->addWidget(addButton(QStringLiteral("Perskaičiuoti "), [this] { recalculate(); }));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("busenas"));
    QFont bold = m_state->font();
    bold.setBold(true);
    m_state->setFont(bold);
    // The label is made wide enough for "Neapiformintas" plus 16 pixels.
    m_state->setMinimumWidth(m_state->fontMetrics().horizontalAdvance(QStringLiteral("Neapiformintas")) + 16);
    top->addSpacing(12);
    top->addWidget(m_state);
    m_quick = new QCheckBox(QStringLiteral("Greitas form."), this);
    // The check box writes straight into the shared state. refresh() sets it back from that state.
    connect(m_quick, &QCheckBox::toggled, this, [this](bool on) { m_rules.state.quickFormalise = on; });
    top->addWidget(m_quick);
    top->addStretch();
    // Goes through the overridden reject(), so closing waits on OrderSteps::closeWindow.
    top->addWidget(addButton(QStringLiteral("Uždaryti"), [this] { reject(); }));

    m_pages = new QTabWidget(this);
    m_pages->addTab(buildGeneralPage(), QStringLiteral("Bendra dalis"));
    m_pages->addTab(buildPaymentsPage(), QStringLiteral("Apmokėjimas, Kita"));

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_pages, 1);

    // ---- what the order logic asks of the window ----
    OrderWindowHooks& h = rules.hooks;
    h.orderWindowShowing = [this] { return isVisible(); };
    // FormShow runs first so the lists, state and button states are loaded before exec() blocks
    // until the dialog closes.
    h.showOrderWindowModal = [this] {
        FormShow();
        exec();
    };
    h.prepareOrderWindow = [this] { FormShow(); };
    // Index 0 is the "Skelbimas" page and index 1 is the "Reklama" page, in the order buildPreview
    // adds them.
    h.showDetailPreview = [this](bool classified) { m_preview->setCurrentIndex(classified ? 0 : 1); };
    h.showFirstPage = [this] { m_pages->setCurrentIndex(0); };
    h.showPaymentsPage = [this] { m_pages->setCurrentIndex(1); };
    h.focusInvoiceDate = [this] { m_invoiceDate->setFocus(); };
    // Each print and invoice hook calls its seam only when one is set; an unset seam makes the
    // hook do nothing.
    h.printOrder = [this] { if (m_seams.printOrder) m_seams.printOrder(); };
    h.issueClientInvoice = [this] { if (m_seams.issueClientInvoice) m_seams.issueClientInvoice(); };
    h.printMediaOrders = [this] { if (m_seams.printMediaOrders) m_seams.printMediaOrders(); };
    h.setBusy = waitCursorHook();
    resize(1100, 720);
}

TfmUzsakymas::~TfmUzsakymas()
{
    // All hooks are reset to defaults because the lambdas capture this; otherwise the order logic
    // could still call into the destroyed window.
    m_rules.hooks = OrderWindowHooks{};
}

QPushButton* TfmUzsakymas::addButton(const QString& caption, const std::function<void()>& handler)
{
    auto* b = new QPushButton(caption, this);
    // With autoDefault off, pressing Enter in a line edit such as the client box does not press a
    // dialog button.
    b->setAutoDefault(false);
    // The handler is copied into the slot, so the caller's function object need not outlive the
    // call.
    connect(b, &QPushButton::clicked, this, [handler] { handler(); });
    m_buttons.append(b);
    return b;
}

// Exact-text linear search, first match wins, nullptr when no button has that caption. "Ištrinti"
// and "Ištrinti įmokas?" therefore stay distinct.
QPushButton* TfmUzsakymas::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Builds the first tab: the registration group and the client group on top, the details grid over
// a splitter with the dates grid and the preview, and the detail and print buttons at the bottom.
QWidget* TfmUzsakymas::buildGeneralPage()
{
    TDM& dm = m_rules.dm();
    auto* page = new QWidget(this);

    // group "Reg.data , Nr."
    auto* reg = new QGroupBox(QStringLiteral("Reg.data , Nr."), page);
    auto* rg = new QGridLayout(reg);
    auto* date = m_order->date(new QDateEdit(reg), QStringLiteral("data"));
    auto* number = m_order->text(new QLineEdit(reg), QStringLiteral("numeris"));
    number->setObjectName(QStringLiteral("numeris"));
    rg->addWidget(date, 0, 0);
    rg->addWidget(number, 0, 1);
    // The manager, registrar and partner combos are bound to id fields. Their items, carrying the
    // ids as item data, are only filled later by fillLists().
    m_manager = m_order->combo(new QComboBox(reg), QStringLiteral("darbuotojasid"));
    m_manager->setToolTip(QStringLiteral("Vadybininkas"));
    m_registrar = m_order->combo(new QComboBox(reg), QStringLiteral("registratoriusid"));
    m_registrar->setToolTip(QStringLiteral("Registravo"));
    rg->addWidget(new QLabel(QStringLiteral("Vadybininkas"), reg), 1, 0);
    rg->addWidget(m_manager, 1, 1);
    rg->addWidget(new QLabel(QStringLiteral("Registravo"), reg), 2, 0);
    rg->addWidget(m_registrar, 2, 1);
    QLabel* agency = link(QStringLiteral("Agentūra"), reg);
    agency->setObjectName(QStringLiteral("lbAgentura"));
    // Link clicks go through run() so failures are reported and the window refreshes afterwards.
    connect(agency, &QLabel::linkActivated, this, [this] { run([this] { m_logic.openPartner(); }); });
    m_partner = m_order->combo(new QComboBox(reg), QStringLiteral("partnerisid"));
    rg->addWidget(agency, 3, 0);
    rg->addWidget(m_partner, 3, 1);
    auto* between = m_order->check(new QCheckBox(QStringLiteral("Sąsk. tarp."), reg), QStringLiteral("sask_tarp_klientui"));
    rg->addWidget(between, 4, 1);

    // group " Vykdytojai "
    auto* exec = new QGroupBox(QStringLiteral(" Vykdytojai "), page);
    auto* eg = new QGridLayout(exec);
    QLabel* clientLabel = link(QStringLiteral("Klientas"), exec);
    clientLabel->setObjectName(QStringLiteral("lbKlientas"));
    connect(clientLabel, &QLabel::linkActivated, this, [this] { run([this] { m_logic.openOrderClient(); }); });
    m_client = new QLineEdit(exec);
    m_client->setObjectName(QStringLiteral("klientas"));
    m_client->setPlaceholderText(QStringLiteral("Įveskite kliento pavadinimo dalį ir spauskite Enter"));
    // The event filter handles Enter, Ctrl+Enter, double-click and focus loss on this box.
    m_client->installEventFilter(this);
    // Only user edits (textEdited, not setText) copy the text into the state, so refresh() setting
    // the text does not feed back.
    connect(m_client, &QLineEdit::textEdited, this, [this](const QString& t) { m_rules.state.clientName = t; });
    auto* newClient = new QToolButton(exec);
    newClient->setText(QStringLiteral("+"));
    newClient->setObjectName(QStringLiteral("btNaujasKlientas"));
    newClient->setToolTip(QStringLiteral("Naujas klientas (Ctrl+Enter)"));
    connect(newClient, &QToolButton::clicked, this, [this] { this->newClient(); });
    eg->addWidget(clientLabel, 0, 0);
    eg->addWidget(m_client, 0, 1);
    eg->addWidget(newClient, 0, 2);
    eg->addWidget(new QLabel(QStringLiteral("Klientui siūloma nuolaida: "), exec), 1, 0);
    auto* offered = m_order->number(new QLineEdit(exec), QStringLiteral("nuolaida_siuloma"), QStringLiteral("0.##"));
    offered->setMaximumWidth(90);
    eg->addWidget(offered, 1, 1, Qt::AlignLeft);
    // "Spec. kainos" = specialiosios kainos: the order's dates keep the prices typed for them
    eg->addWidget(m_order->check(new QCheckBox(QStringLiteral("Spec. kainos"), exec), QStringLiteral("spec_kaina")), 2, 1);
    eg->setColumnStretch(1, 1);

    auto* header = new QHBoxLayout;
    header->addWidget(reg, 1);
    header->addWidget(exec, 1);

    // details grid, dates grid, preview
    m_details = new DatasetGrid(page);
    m_details->setObjectName(QStringLiteral("detales"));
    m_detailsModel = sharedDatasetModel(dm.UdetaleTB, this);
    // Each entry names a field of UdetaleTB and its column caption.
    m_detailsModel->setColumns({{"uzs_nr", "Užs. Nr.", false, 7}, {"vieta", "Rubrika", false, 22},
                                {"parodymu_sk", "Dienų sk.", false, 8}, {"zsk", "Kiekis", false, 6},
                                {"plotis", "Plotis", false, 6}, {"aukstis", "Aukštis", false, 6}, {"plotas", "Plotas", false, 6},
                                {"suma", "Suma", false, 9}, {"nuolaida", "Nuol., %", false, 7}, {"nuolaidaLT", "Nuolaida", false, 8},
                                {"komisas", "A.nuol.,%", false, 8}, {"komisasLT", "Ag.nuol.", false, 7}, {"mokesciai", "PVM", false, 4},
                                {"MokesciaiLT", "Mokesčiai", false, 8}, {"Suma_total", "Iš viso", false, 9}});
    m_details->setDatasetModel(m_detailsModel);
    // Activating a row opens the detail editor. A row change refreshes so the bound preview fields
    // and totals follow the current detail.
    connect(m_details, &DatasetGrid::rowActivated, this, [this] { editDetail(); });
    connect(m_details, &DatasetGrid::rowChanged, this, [this] { refresh(); });
    m_detailsMenu = new QMenu(this);
    m_detailsMenu->addAction(QStringLiteral("Perskaičiuoti reklamą-skelbimą"), this, [this] { recalcDetail(); });
    m_detailsMenu->addAction(QStringLiteral("Perskaičiuoti visą užsakymą"), this, [this] { recalculate(); });
    m_details->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the request position is in viewport coordinates, so it is mapped from the
    // viewport to place the menu under the cursor.
    connect(m_details, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_detailsMenu->popup(m_details->viewport()->mapToGlobal(p)); });

    m_dates = new DatasetGrid(page);
    m_dates->setObjectName(QStringLiteral("datos"));
    m_datesModel = sharedDatasetModel(dm.UdataTB, this);
    m_datesModel->setColumns({{"data", "Data", false, 10}, {"kaina", "Kaina", false, 9}});
    m_dates->setDatasetModel(m_datesModel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton(QStringLiteral("Naujas įrašas"), [this] { newDetail(); }));
    buttons->addWidget(addButton(QStringLiteral("Koreguoti"), [this] { editDetail(); }));
    buttons->addWidget(addButton(QStringLiteral("Ištrinti"), [this] { deleteDetail(); }));
    buttons->addStretch();
    // The print buttons run their seams inside run(), so a failure is reported and the window
    // refreshed. FormShow disables them when printing is not allowed.
    buttons->addWidget(addButton(QStringLiteral("Užsakymas"), [this] { run([this] { if (m_seams.printOrder) m_seams.printOrder(); }); }));
    buttons->addWidget(addButton(QStringLiteral("Media"), [this] { run([this] { if (m_seams.printMediaOrders) m_seams.printMediaOrders(); }); }));

    auto* lower = new QSplitter(Qt::Horizontal, page);
    lower->addWidget(m_dates);
    lower->addWidget(buildPreview());
    lower->setStretchFactor(0, 1);
    // When the window resizes, the dates grid and the preview share extra width 1:3; 240 and 800
    // are only the starting widths.
    lower->setStretchFactor(1, 3);
    lower->setSizes({240, 800});

    auto* splitter = new QSplitter(Qt::Vertical, page);
    splitter->addWidget(m_details);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* v = new QVBoxLayout(page);
    v->addLayout(header);
    v->addWidget(splitter, 1);
    v->addLayout(buttons);
    return page;
}

// Builds the detail preview as two stacked pages: a classified ad and a display ad. Every field is
// bound to the current detail and is read-only or disabled, so changes happen only through the
// detail editor.
QWidget* TfmUzsakymas::buildPreview()
{
    m_preview = new QStackedWidget(this);
    m_preview->setObjectName(QStringLiteral("perziura"));

    // "Skelbimas"
    auto* ad = new QGroupBox(QStringLiteral("Skelbimas"), m_preview);
    auto* ag = new QGridLayout(ad);
    ag->addWidget(new QLabel(QStringLiteral("Žodžių (simbolių) skaičius"), ad), 0, 0);
    ag->addWidget(m_detail->number(new QLineEdit(ad), QStringLiteral("zsk"), QStringLiteral("0"), true), 0, 1);
    auto* text = m_detail->memo(new QPlainTextEdit(ad), QStringLiteral("skelbimas"));
    text->setReadOnly(true);
    ag->addWidget(text, 1, 0, 1, 4);
    int col = 0;
    // The three frame flags sit side by side in row 2, columns 0 to 2.
    for (const auto& [caption, field] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Skelbimas įrėmintas", "iremintas"}, {"Įrėmintas darbo skelbimas", "iremintasdarbo"},
             {"Skelbimas paryškintas markeriu", "iremintasjuodai"}}) {
        auto* c = m_detail->check(new QCheckBox(QString::fromUtf8(caption), ad), QString::fromLatin1(field));
        c->setEnabled(false);
        ag->addWidget(c, 2, col++);
    }
    m_preview->addWidget(ad);

    // "Reklama"
    auto* adv = new QGroupBox(QStringLiteral("Reklama"), m_preview);
    auto* vg = new QGridLayout(adv);
    int row = 0;
    for (const auto& [caption, field] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Plotis", "plotis"}, {"Aukštis", "aukstis"}, {"Plotas", "plotas"}}) {
        vg->addWidget(new QLabel(QString::fromUtf8(caption), adv), row, 0);
        vg->addWidget(m_detail->number(new QLineEdit(adv), QString::fromLatin1(field), QStringLiteral("0.##"), true), row, 1);
        ++row;
    }
    // row is 3 here, after the three size rows.
    vg->addWidget(new QLabel(QStringLiteral("Maketas"), adv), row, 0);
    auto* layoutText = m_detail->text(new QLineEdit(adv), QStringLiteral("reklama"));
    layoutText->setReadOnly(true);
    vg->addWidget(layoutText, row, 1, 1, 3);
    // The flags go in column 2, rows 0 to 2, beside the size labels (column 0) and edits (column
    // 1). The layout text below them spans columns 1 to 3.
    int c = 2, r = 0;
    for (const auto& [caption, field] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Spalvota reklama", "spalvota"}, {"Fiksuota vieta", "paryskintas"}, {"Pateiktas maketas", "yra_maketas"}}) {
        auto* b = m_detail->check(new QCheckBox(QString::fromUtf8(caption), adv), QString::fromLatin1(field));
        b->setEnabled(false);
        vg->addWidget(b, r++, c);
    }
    // Column 3 takes the spare width.
    vg->setColumnStretch(3, 1);
    m_preview->addWidget(adv);
    return m_preview;
}

// Builds the second tab: the order totals, the paid and invoiced state, the payments grid, the
// panel for the current payment, and the invoice actions with the invoice period.
QWidget* TfmUzsakymas::buildPaymentsPage()
{
    TDM& dm = m_rules.dm();
    auto* page = new QWidget(this);

    auto* totals = new QGroupBox(page);
    auto* tf = new QFormLayout(totals);
    tf->setLabelAlignment(Qt::AlignRight);
    for (const auto& [caption, field] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Visa kaina, €", "suma"}, {"Iš viso nuolaida, %", "nuolaida"}, {"Iš viso nuolaida €", "nuolaidaLT"},
             {"Mokesčiai, %", "mokesciai"}, {"Mokesčiai €", "mokesciaiLT"}, {"Galutinė kaina €", "suma_total"},
             {"Media kaina €", "media_kaina"}, {"Pelnas €", "pelnas"}}) {
        // Only nuolaida and mokesciai are percentages and get "0.##"; every other total gets the
        // money mask.
        const bool percent = QByteArray(field) == "nuolaida" || QByteArray(field) == "mokesciai";
        auto* e = m_order->number(new QLineEdit(totals), QString::fromLatin1(field),
                                  percent ? QStringLiteral("0.##") : QStringLiteral("#,##0.00"), true);
        // Each total edit is named after its order field.
        e->setObjectName(QString::fromLatin1(field));
        e->setMaximumWidth(130);
        tf->addRow(QString::fromUtf8(caption), e);
    }

    auto* status = new QGroupBox(page);
    auto* sg = new QGridLayout(status);
    // These two labels are filled by refresh() from the order fields with the same names.
    m_paidState = new QLabel(status);
    m_paidState->setObjectName(QStringLiteral("sumoketa_status"));
    m_invoicedState = new QLabel(status);
    m_invoicedState->setObjectName(QStringLiteral("saskaita_isspausdinta_smulkiau"));
    sg->addWidget(new QLabel(QStringLiteral("Apm. statusas:"), status), 0, 0);
    sg->addWidget(m_paidState, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("Sąskaita išspausdinta:"), status), 1, 0);
    sg->addWidget(m_invoicedState, 1, 1);
    sg->addWidget(m_order->check(new QCheckBox(QStringLiteral("Savireklama, barteris"), status), QStringLiteral("barteris")), 2, 0, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("Pastabos:"), status), 3, 0, 1, 2);
    auto* notes = m_order->memo(new QPlainTextEdit(status), QStringLiteral("pastabos"));
    notes->setObjectName(QStringLiteral("pastabos"));
    notes->setMaximumHeight(120);
    sg->addWidget(notes, 4, 0, 1, 2);
    sg->setColumnStretch(1, 1);

    auto* upper = new QHBoxLayout;
    upper->addWidget(totals);
    upper->addWidget(status, 1);

    m_payments = new DatasetGrid(page);
    m_payments->setObjectName(QStringLiteral("imokos"));
    m_paymentsModel = sharedDatasetModel(dm.ImokosTB, this);
    m_paymentsModel->setColumns({{"data", "Data", false, 10}, {"suma", "Suma EUR", false, 9}, {"nuolaidap", "Nuolaida, %", false, 9},
                                 {"suman", "Nuolaida", false, 8}, {"turinys", "Turinys", false, 26}, {"serija", "Serija", false, 6},
                                 {"saskaita", "Sąskaitos Nr.", false, 11}, {"sask_data", "Sąsk. data", false, 10},
                                 {"kvitas", "Kvitas", false, 7}, {"sumok_data", "Sumok. data", false, 10},
                                 {"sumoketa_suma", "Sumok. suma", false, 10}, {"dienu_sk", "Dienų sk.", false, 8},
                                 {"mok_budas", "Mok. būdas", false, 18}});
    m_payments->setDatasetModel(m_paymentsModel);
    // Column 12 is mok_budas, the 13th entry of the list above (counting from 0). Reordering the
    // columns means moving this index as well.
    m_payments->setItemDelegateForColumn(12, new MethodDelegate(m_payments));
    connect(m_payments, &DatasetGrid::rowChanged, this, [this] { refresh(); });
    m_paymentsMenu = new QMenu(this);
    // Each action builds a fresh PaymentPlan over m_rules, so nothing of it lives between calls.
    m_unpaid = m_paymentsMenu->addAction(QStringLiteral("Nemokėta"), this, [this] { run([this] { PaymentPlan(m_rules).markUnpaid(); }); });
    m_paymentsMenu->addAction(QStringLiteral("Perkurti įmokas"), this, [this] { run([this] { PaymentPlan(m_rules).rebuildPlan(); }); });
    // "Nemokėta" is enabled or disabled each time the menu is about to open, from canMarkUnpaid at
    // that moment.
    connect(m_paymentsMenu, &QMenu::aboutToShow, this, [this] { m_unpaid->setEnabled(PaymentPlan(m_rules).canMarkUnpaid()); });
    m_payments->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_payments, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_paymentsMenu->popup(m_payments->viewport()->mapToGlobal(p)); });

    // the current payment and the invoice controls
    m_bottomPanel = new QGroupBox(page);
    m_bottomPanel->setObjectName(QStringLiteral("apatinis"));
    // A double-click on this panel shows or hides the order invoice number.
    m_bottomPanel->installEventFilter(this);
    auto* bg = new QGridLayout(m_bottomPanel);
    bg->addWidget(new QLabel(QStringLiteral("Kvito Nr.:"), m_bottomPanel), 0, 0);
    bg->addWidget(m_payment->text(new QLineEdit(m_bottomPanel), QStringLiteral("kvitas")), 0, 1);
    bg->addWidget(new QLabel(QStringLiteral("Mok. būdas"), m_bottomPanel), 1, 0);
    m_method = new QComboBox(m_bottomPanel);
    // The item data is the list index, which is the value the binder reads and writes in
    // mok_budas.
    for (int i = 0; i < kMethods.size(); ++i)
        m_method->addItem(kMethods.at(i), i);
    m_payment->combo(m_method, QStringLiteral("mok_budas"));
    // activated fires only on a user choice, not on the binder setting the index, so the payment
    // method logic runs only when the user picks a method. i is the list index.
    connect(m_method, &QComboBox::activated, this, [this](int i) { run([this, i] { PaymentPlan(m_rules).changePaymentMethod(i); }); });
    bg->addWidget(m_method, 1, 1);
    bg->addWidget(new QLabel(QStringLiteral("Sąsk. serija, numeris"), m_bottomPanel), 2, 0);
    auto* series = new QHBoxLayout;
    auto* ser = m_payment->text(new QLineEdit(m_bottomPanel), QStringLiteral("serija"));
    ser->setMaximumWidth(70);
    series->addWidget(ser);
    series->addWidget(m_payment->text(new QLineEdit(m_bottomPanel), QStringLiteral("saskaita")));
    bg->addLayout(series, 2, 1);
    bg->addWidget(new QLabel(QStringLiteral("Išrašyta"), m_bottomPanel), 0, 2);
    m_invoiceDate = m_payment->date(new QDateEdit(m_bottomPanel), QStringLiteral("sask_data"));
    m_invoiceDate->setObjectName(QStringLiteral("sask_data"));
    bg->addWidget(m_invoiceDate, 0, 3);
    bg->addWidget(new QLabel(QStringLiteral("Sumokėta"), m_bottomPanel), 1, 2);
    bg->addWidget(m_payment->date(new QDateEdit(m_bottomPanel), QStringLiteral("sumok_data")), 1, 3);
    auto* paidAmount = m_payment->number(new QLineEdit(m_bottomPanel), QStringLiteral("sumoketa_suma"), QStringLiteral("#,##0.00"));
    paidAmount->setMaximumWidth(110);
    bg->addWidget(paidAmount, 1, 4);
    m_paymentContent = m_payment->text(new QLineEdit(m_bottomPanel), QStringLiteral("turinys"));
    m_paymentContent->setObjectName(QStringLiteral("turinys"));
    bg->addWidget(m_paymentContent, 3, 0, 1, 5);
    m_orderInvoiceLabel = new QLabel(QStringLiteral("Užsakymo sąskaita"), m_bottomPanel);
    m_orderInvoice = m_order->number(new QLineEdit(m_bottomPanel), QStringLiteral("saskaita"), QStringLiteral("0"));
    m_orderInvoice->setObjectName(QStringLiteral("uzsakymo_saskaita"));
    // The order's own invoice number stays hidden until the panel is double-clicked
    // (toggleInvoiceNumber).
    m_orderInvoiceLabel->hide();
    m_orderInvoice->hide();
    bg->addWidget(m_orderInvoiceLabel, 2, 2);
    bg->addWidget(m_orderInvoice, 2, 3);

    auto* actions = new QGridLayout;
    actions->addWidget(addButton(QStringLiteral("Sąskaita"), [this] { run([this] { if (m_seams.issueClientInvoice) m_seams.issueClientInvoice(); }); }), 0, 0);
    actions->addWidget(addButton(QStringLiteral("Įrašyti"), [this] { run([this] { PaymentPlan(m_rules).savePayment(); }); }), 0, 1);
    actions->addWidget(addButton(QStringLiteral("Ištrinti įmokas?"), [this] { run([this] { PaymentPlan(m_rules).deletePayments(); }); }), 1, 0);
    actions->addWidget(addButton(QStringLiteral("Sumokėta"), [this] { run([this] { PaymentPlan(m_rules).markPaid(); }); }), 1, 1);
    auto* period = new QGroupBox(QStringLiteral("Sąskaita spausdinama už laikotarpį:"), page);
    auto* pg = new QHBoxLayout(period);
    m_from = new QDateEdit(period);
    m_from->setCalendarPopup(true);
    m_to = new QDateEdit(period);
    m_to->setCalendarPopup(true);
    // The m_refreshing guard keeps refresh()'s setDate calls from writing into the state, so only
    // dates the user picks reach invoiceFrom and invoiceTo.
    connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate& d) { if (!m_refreshing) m_rules.state.invoiceFrom = d; });
    connect(m_to, &QDateEdit::dateChanged, this, [this](const QDate& d) { if (!m_refreshing) m_rules.state.invoiceTo = d; });
    pg->addWidget(new QLabel(QStringLiteral("nuo"), period));
    pg->addWidget(m_from);
    pg->addWidget(new QLabel(QStringLiteral("iki"), period));
    pg->addWidget(m_to);
    m_repeat = new QCheckBox(QStringLiteral("Kartoti sąsk."), page);
    // clicked is used rather than toggled because setChecked in refresh() does not emit clicked,
    // so only user clicks call repeatInvoiceToggled.
    connect(m_repeat, &QCheckBox::clicked, this, [this](bool on) { run([this, on] { PaymentPlan(m_rules).repeatInvoiceToggled(on); }); });
    m_invoiceAll = new QCheckBox(QStringLiteral("Sąsk. visoms įmokoms"), page);
    connect(m_invoiceAll, &QCheckBox::clicked, this, [this](bool on) { run([this, on] { PaymentPlan(m_rules).invoiceAllToggled(on); }); });
    actions->addWidget(period, 0, 2, 2, 1);
    actions->addWidget(m_repeat, 0, 3);
    actions->addWidget(m_invoiceAll, 1, 3);
    // Column 4 takes the spare width so the actions stay to the left.
    actions->setColumnStretch(4, 1);

    auto* v = new QVBoxLayout(page);
    v->addLayout(upper);
    v->addWidget(m_payments, 1);
    v->addWidget(m_bottomPanel);
    v->addLayout(actions);
    return page;
}

// Refills the manager, registrar and partner combos from their datasets, with each record's id as
// the item data.
void TfmUzsakymas::fillLists()
{
    TDM& dm = m_rules.dm();
    auto fill = [](QComboBox* box, Dataset& ds, const std::function<QString()>& name, bool withNone) {
        // A list with a blank item adds it first with id 0, so "no choice" maps to 0.
        box->clear();
        if (withNone)
            box->addItem(QString(), 0);
        // If the dataset cannot be opened, the combo keeps only what was added so far (the blank
        // item or nothing) and the error is not passed on.
        try {
            if (!ds.isOpen())
                ds.open();
        } catch (const std::exception&) {
            return;
        }
        // Walking the records moves the dataset cursor, so a valid earlier position is restored
        // afterwards.
        const int keep = ds.recNo();
        for (int r = 0; r < ds.recordCount(); ++r) {
            ds.moveTo(r);
            box->addItem(name(), ds.value(QStringLiteral("id")));
        }
        if (keep >= 0 && keep < ds.recordCount())
            ds.moveTo(keep);
    };
    Dataset& staff = dm.VadybSelectADS;
    // Staff are shown as "pavarde vardas", surname first.
    auto person = [&staff] {
        return staff.value(QStringLiteral("pavarde")).toString() + QLatin1Char(' ') + staff.value(QStringLiteral("vardas")).toString();
    };
    fill(m_manager, staff, person, false);
    fill(m_registrar, staff, person, false);
    Dataset& partners = dm.TarpViewTB;
    // Only the partner list gets the blank item, so an order may have no partner.
    fill(m_partner, partners, [&partners] { return partners.value(QStringLiteral("pavadinimas")).toString(); }, true);
}

// fillLists runs before refresh() so the combos already hold items when the binder loads the
// stored ids into them.
void TfmUzsakymas::FormShow()
{
    fillLists();
    m_logic.showing();
    // The three print and invoice buttons follow printingAllowed().
    const bool printing = OrderWindowLogic::printingAllowed();
    for (const char* c : {"Užsakymas", "Sąskaita", "Media"})
        if (QPushButton* b = button(QString::fromUtf8(c)))
            b->setEnabled(printing);
    // only an administrator chooses who registered the order
    m_registrar->setEnabled(CurrentUser().accessLevel >= 3);
    // refresh() also sets this; setting it here keeps the box in step with the state before the
    // refresh.
    m_quick->setChecked(m_rules.state.quickFormalise);
    refresh();
    if (m_rules.state.openedForExisting)
        m_client->setFocus();
}

// Copies the datasets and m_rules.state into the widgets. It is called after every action through
// run().
void TfmUzsakymas::refresh()
{
    m_refreshing = true;
    TDM& dm = m_rules.dm();
    setWindowTitle(m_logic.caption());
    m_order->load();
    m_detail->load();
    m_payment->load();
    m_detailsModel->reset();
    m_datesModel->reset();
    m_paymentsModel->reset();
    m_details->followDataset();
    m_dates->followDataset();
    m_payments->followDataset();
    const Dataset& u = dm.UzsakymasTB;
    // The state labels show values only when the order has a current record or is being edited;
    // otherwise they are cleared.
    const bool row = u.isOpen() && (u.recNo() >= 0 || u.isEditing());
    m_state->setText(row ? u.value(QStringLiteral("busenas")).toString() : QString());
    m_paidState->setText(row ? u.value(QStringLiteral("sumoketa_status")).toString() : QString());
    m_invoicedState->setText(row ? u.value(QStringLiteral("saskaita_isspausdinta_smulkiau")).toString() : QString());
    // The text is only left alone when the box has focus and already matches the state, so typing
    // in progress keeps its cursor. Any other case overwrites it from the state.
    if (!m_client->hasFocus() || m_client->text() != m_rules.state.clientName)
        m_client->setText(m_rules.state.clientName);
    m_client->setToolTip(m_logic.clientHint());
    const OrderWindowState& st = m_rules.state;
    if (QPushButton* b = button(QStringLiteral("Forminti")))
        b->setEnabled(st.formaliseEnabled);
    if (QPushButton* b = button(QStringLiteral("Naujas įrašas")))
        b->setEnabled(st.newDetailEnabled);
    if (QPushButton* b = button(QStringLiteral("Ištrinti")))
        b->setEnabled(st.deleteEnabled);
    m_repeat->setChecked(st.repeatInvoice);
    m_invoiceAll->setChecked(st.invoiceAllPayments);
    m_quick->setChecked(st.quickFormalise);
    // Invalid dates in the state leave the edits as they are.
    if (st.invoiceFrom.isValid())
        m_from->setDate(st.invoiceFrom);
    if (st.invoiceTo.isValid())
        m_to->setDate(st.invoiceTo);
    const Dataset& d = dm.UdetaleTB;
    // Type 0 shows the classified ad page. A null type or any other value shows the display ad
    // page, because toInt() of null also gives 0 and the isNull check separates the two cases.
    if (d.isOpen() && d.recNo() >= 0)
        m_preview->setCurrentIndex(d.value(QStringLiteral("detales_tipas")).toInt() == 0 && !d.isNull(QStringLiteral("detales_tipas")) ? 0 : 1);
    m_refreshing = false;
}

bool TfmUzsakymas::run(const std::function<void()>& handler)
{
    // Returns guarded()'s result; refresh() runs whether the handler succeeded or not.
    const bool ok = guarded(m_rules.dialogs(), handler);
    refresh();
    return ok;
}

bool TfmUzsakymas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Ctrl+Enter creates a new client and plain Enter searches. Both are consumed so
                // the key does not also reach the dialog.
                if (k->modifiers() & Qt::ControlModifier)
                    newClient();
                else
                    clientEntered();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // A double-click opens the chosen client and is consumed.
            run([this] { m_logic.openOrderClient(); });
            return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Focus going to another window or a popup is not treated as leaving. Any other focus
            // loss runs the credit check, and the event is passed on so the box still loses focus.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            // a message box or a popup taking the focus is not leaving the box
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
                creditCheck();
        }
    } else if (watched == m_bottomPanel && event->type() == QEvent::MouseButtonDblClick) {
        // The double-click is consumed after toggling.
        toggleInvoiceNumber();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmUzsakymas::clientEntered()
{
    // The state gets the box text before the search, so the refresh after it does not put an older
    // name back into the box.
    m_rules.state.clientName = m_client->text();
    run([this] { m_logic.searchClient(m_client->text()); });
}

void TfmUzsakymas::newClient()
{
    m_rules.state.clientName = m_client->text();
    run([this] { m_logic.newClient(); });
}

void TfmUzsakymas::creditCheck()
{
    // Like the other actions, it runs inside run(), so a focus-out check also refreshes the
    // window.
    run([this] { OrderSteps(m_rules).creditCheck(); });
}

void TfmUzsakymas::newDetail()
{
    run([this] { m_logic.newDetail(); });
}

void TfmUzsakymas::editDetail()
{
    run([this] { m_logic.editDetail(); });
}

void TfmUzsakymas::deleteDetail()
{
    run([this] { m_logic.deleteDetail(); });
}

void TfmUzsakymas::formalise()
{
    run([this] { OrderSteps(m_rules).formalise(); });
}

void TfmUzsakymas::recalculate()
{
    run([this] { OrderSteps(m_rules).recalculateOrder(); });
}

void TfmUzsakymas::recalcDetail()
{
    run([this] {
        // Only setBusy is taken from the window hooks; the other pricing hooks stay at their
        // defaults.
        PricingHooks hooks;
        hooks.setBusy = m_rules.hooks.setBusy;
        Pricing(m_rules.dm(), m_rules.dialogs(), hooks).RecalcBtnClick();
    });
}

void TfmUzsakymas::toggleInvoiceNumber()
{
    // The label and the number are shown or hidden together, following whether the number is
    // hidden now.
    const bool show = m_orderInvoice->isHidden();
    m_orderInvoice->setVisible(show);
    m_orderInvoiceLabel->setVisible(show);
}

// Handles both the close button and the dialog's reject, such as Escape.
void TfmUzsakymas::reject()
{
    bool close = false;
    const bool ok = run([this, &close] {
        // The pending order is saved only when closeWindow() agrees to close.
        close = OrderSteps(m_rules).closeWindow();
        if (close)
            m_logic.savePendingOrder();
    });
    // The dialog closes only when the handler finished without a reported failure and
    // closeWindow() returned true; otherwise it stays open.
    if (ok && close)
        QDialog::reject();
}

} // namespace qav
