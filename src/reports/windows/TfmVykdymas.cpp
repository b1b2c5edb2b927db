/*
 * A window for searching the orders' execution list and exporting it. The constructor builds a
 * search panel and three tabs, then loads the saved options into them. Search reads the panel into
 * a SearchInput, runs the Execution::List search with the current options and resets the grid's
 * model; model resets and current-row changes call showRow, which moves the dataset to the grid's
 * row and fills the read-only detail widgets from it. Typeset fills the rich-text box from the
 * rows (or writes a spreadsheet for the advertising kind), and SaveRtf writes that box, with any
 * user edits, to an RTF file. Options are saved on close, on destruction and after a new
 * other-system connection is chosen.
 */
#include "reports/windows/TfmVykdymas.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "orders/OpenOrder.h"
#include "orders/OrderSeams.h"
#include "reports/AdvertisementSheet.h"
#include "reports/Typesetting.h"
#include "ui/OpenSheet.h"
#include "ui/RtfWriter.h"
#include "ui/windows/TFilterGrid.h"
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QFileInfo>
#include <QDir>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qav {

namespace {

struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The box ignores the mouse and takes no focus, so it only displays a state that code sets with
// setChecked.
QCheckBox* readOnlyBox(const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setAttribute(Qt::WA_TransparentForMouseEvents);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

} // namespace

// `m_list` is created in the initializer list because buildInfoTab binds the grid's model to its
// rows.
TfmVykdymas::TfmVykdymas(Database& db, Dialogs& dialogs, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_db(db), m_dialogs(dialogs), m_hooks(std::move(hooks)),
      m_list(std::make_unique<Execution::List>(db, dialogs))
{
    setObjectName(QStringLiteral("fmVykdymas"));
    setWindowTitle(QStringLiteral("Užsakymų vykdymas"));
    auto* root = new QVBoxLayout(this);
    buildSearchPanel();
    m_tabs = new QTabWidget(this);
    // The panel is found again by the object name buildSearchPanel gave it, since that method does
    // not store it.
    root->addWidget(findChild<QWidget*>(QStringLiteral("searchPanel")));
    root->addWidget(m_tabs, 1);
    // Tab order matters: "Informacija" is index 0 and "Eksportas" index 1, the indices Search and
    // Typeset switch to.
    buildInfoTab();
    buildExportTab();
    buildSettingsTab();
    // Runs after every tab exists, since it sets widgets on all three.
    loadOptions();
    resize(1100, 700);
}

TfmVykdymas::~TfmVykdymas()
{
    // the dates and choices stay for the next time, however the window was closed
    options().save();
}

void TfmVykdymas::buildSearchPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("searchPanel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);

    m_from = new QDateEdit(panel);
    m_to = new QDateEdit(panel);
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        // Both dates start at today; loadOptions replaces them with saved valid dates.
        d->setDate(QDate::currentDate());
    }
    auto* tomorrow = new QPushButton(QStringLiteral("<- rytoj"), panel);
    connect(tomorrow, &QPushButton::clicked, this, &TfmVykdymas::Tomorrow);
    grid->addWidget(new QLabel(QStringLiteral("Nuo"), panel), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Iki"), panel), 1, 0);
    grid->addWidget(m_to, 1, 1);
    grid->addWidget(tomorrow, 1, 2);

    m_outlet = new QComboBox(panel);
    m_outlet->setPlaceholderText(QStringLiteral("Pasirinkite skelbiką"));
    m_outlet->setMinimumWidth(200);
    // A failing query shows its error and leaves the combo empty; the window still opens.
    guarded(m_dialogs, [&] {
        auto rows = m_db.query(QStringLiteral("select id, pavadinimas from skelbikai order by ")
                               + m_db.dialect().orderText(QStringLiteral("pavadinimas")));
        for (int r = 0; r < rows->rowCount(); ++r)
            m_outlet->addItem(rows->value(r, 1).toString(), rows->value(r, 0));
    });
    // No selection means index -1, which searchInput turns into `mediaId` 0.
    m_outlet->setCurrentIndex(-1);
    m_outletClear = new QToolButton(panel);
    m_outletClear->setText(QStringLiteral("×"));
    m_outletClear->setToolTip(QStringLiteral("Išvalyti pasirinkimą"));
    connect(m_outletClear, &QToolButton::clicked, this, [this] { m_outlet->setCurrentIndex(-1); });
    m_text = new QLineEdit(panel);
    m_text->setPlaceholderText(QStringLiteral("Paieška pagal skelbimo fragmentą"));
    m_text->setToolTip(QStringLiteral("Paieška pagal skelbimo fragmentą"));
    connect(m_text, &QLineEdit::returnPressed, this, &TfmVykdymas::Search);
    auto* outletRow = new QHBoxLayout;
    outletRow->addWidget(m_outlet, 1);
    outletRow->addWidget(m_outletClear);
    grid->addLayout(outletRow, 0, 3);
    grid->addWidget(m_text, 1, 3);

    auto* kinds = new QGroupBox(panel);
    auto* kl = new QHBoxLayout(kinds);
    const char* kindCaptions[] = {"Skelbimai", "Reklama", "Modul. rekl.", "Skelb+M. reklm."};
    // Button i stands for Execution::Kind(i) in searchInput, so the captions must stay in the
    // enum's order.
    for (int i = 0; i < 4; ++i) {
        m_kind[i] = new QRadioButton(QString::fromUtf8(kindCaptions[i]), kinds);
        kl->addWidget(m_kind[i]);
    }
    m_kind[0]->setChecked(true);
    grid->addWidget(kinds, 0, 4, 1, 3);
    auto* note = new QLabel(QStringLiteral("Dėmesio - bus ieškoma tik tarp apiformintų užsakymų."), panel);
    note->setStyleSheet(QStringLiteral("color: #b00000"));
    grid->addWidget(note, 1, 4, 1, 3);

    auto* search = new QPushButton(QStringLiteral("I&eškoti"), panel);
    auto* typeset = new QPushButton(QStringLiteral("Maketavimui"), panel);
    auto* close = new QPushButton(QStringLiteral("Uždaryti"), panel);
    search->setDefault(true);
    connect(search, &QPushButton::clicked, this, &TfmVykdymas::Search);
    connect(typeset, &QPushButton::clicked, this, &TfmVykdymas::Typeset);
    connect(close, &QPushButton::clicked, this, [this] {
        // Inside an MDI sub-window the sub-window is closed instead of the widget.
        if (auto* sub = parentWidget(); sub && sub->inherits("QMdiSubWindow"))
            sub->close();
        else
            this->close();
    });
    grid->addWidget(search, 0, 7);
    grid->addWidget(typeset, 1, 7);
    grid->addWidget(close, 0, 8);
    m_record = new QLabel(panel);
    m_record->setMinimumWidth(70);
    m_record->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_record, 1, 8);
    grid->setColumnStretch(3, 1);
}

void TfmVykdymas::buildInfoTab()
{
    auto* page = new QWidget(m_tabs);
    auto* split = new QSplitter(Qt::Horizontal, page);
    auto* lay = new QHBoxLayout(page);
    lay->addWidget(split);

    m_grid = new TFilterGrid(split);
    m_grid->setAnyKeyFilter(true);
    // The model shows the same dataset that the list's search refills; Search resets the model
    // afterwards.
    m_model = new DatasetModel(m_list->rows(), this);
    m_model->setColumns({{QStringLiteral("sistema"), QStringLiteral("Sistema"), false, 7},
                         {QStringLiteral("atlikimo_data"), QStringLiteral("Atlikimo data"), false, 13},
                         {QStringLiteral("klientas"), QStringLiteral("Klientas"), false, 26},
                         {QStringLiteral("vieta"), QStringLiteral("Rubrika"), false, 36},
                         {QStringLiteral("irem_aiskiau"), QStringLiteral("Įrėmintas"), false, 8},
                         {QStringLiteral("iremintasjuodai_aiskiau"), QStringLiteral("Paryšk.markeriu"), false, 8},
                         {QStringLiteral("paryskinimai"), QStringLiteral("Kita"), false, 14},
                         {QStringLiteral("pliusportalas"), QStringLiteral("+web"), false, 5},
                         {QStringLiteral("priedai_yra"), QStringLiteral("Priedai yra"), false, 6},
                         {QStringLiteral("uzs_nr"), QStringLiteral("Laikr. užsak. Nr."), false, 9},
                         {QStringLiteral("Uzsak_nr"), QStringLiteral("Užsak. Nr."), false, 9},
                         {QStringLiteral("skelb_short"), QStringLiteral("Skelbimas"), false, 40},
                         {QStringLiteral("reklama"), QStringLiteral("Maketas"), false, 16}});
    m_grid->setModel(m_model);
    m_grid->setDialogs(&m_dialogs);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setToolTip(QStringLiteral("Du kartus spustelėję su pele pateksite į užsakymą!"));
    // Acts on the dataset's current record, which showRow moves to the grid's current row.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { OpenOrderOfRow(); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Kliento kortelė"), this, &TfmVykdymas::OpenClientOfRow);
    menu->addAction(QStringLiteral("Užsakymas"), this, &TfmVykdymas::OpenOrderOfRow);
    menu->addAction(QStringLiteral("Užsakymo priedai"), this, &TfmVykdymas::OpenAttachments);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Uždaryti"), this, [this] {
        if (auto* sub = parentWidget(); sub && sub->inherits("QMdiSubWindow"))
            sub->close();
        else
            close();
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(m_grid->viewport()->mapToGlobal(p)); });
    // A reset and a current-row change both refresh the detail widgets.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showRow(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showRow(); });

    m_details = new QTabWidget(split);
    m_details->setMinimumWidth(300);
    // "Skelbimas"
    auto* ad = new QWidget(m_details);
    auto* al = new QVBoxLayout(ad);
    m_adText = new QPlainTextEdit(ad);
    m_adText->setReadOnly(true);
    al->addWidget(m_adText, 1);
    m_framed = readOnlyBox(QStringLiteral("Skelbimas įrėmintas"), ad);
    m_framedBlack = readOnlyBox(QStringLiteral("Skelbimas įrėmintas juodame fone"), ad);
    m_logo = readOnlyBox(QStringLiteral("Yra nuotrauka"), ad);
    m_photo = readOnlyBox(QStringLiteral("Yra FOTO"), ad);
    for (QCheckBox* c : {m_framed, m_framedBlack, m_logo, m_photo})
        al->addWidget(c);
    auto* hg = new QGroupBox(ad);
    auto* hl = new QVBoxLayout(hg);
    // Button i is checked when `paryskintas` equals i (see showRow).
    const char* hs[] = {"Neparyškintas", "Fiksuota vieta", "Paryškintas", "Paryšk. ir fiks. vieta"};
    for (int i = 0; i < 4; ++i) {
        m_highlight[i] = new QRadioButton(QString::fromUtf8(hs[i]), hg);
        m_highlight[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_highlight[i]->setFocusPolicy(Qt::NoFocus);
        hl->addWidget(m_highlight[i]);
    }
    al->addWidget(hg);
    m_details->addTab(ad, QStringLiteral("Skelbimas"));
    // "Reklama"
    auto* adv = new QWidget(m_details);
    auto* rl = new QVBoxLayout(adv);
    auto* form = new QFormLayout;
    m_layout = new QLineEdit(adv);
    m_position = new QLineEdit(adv);
    m_layout->setReadOnly(true);
    m_position->setReadOnly(true);
    form->addRow(QStringLiteral("Maketas"), m_layout);
    form->addRow(QStringLiteral("Pozicija"), m_position);
    rl->addLayout(form);
    m_advText = new QPlainTextEdit(adv);
    m_advText->setReadOnly(true);
    rl->addWidget(m_advText, 1);
    m_extraColour = readOnlyBox(QStringLiteral("Papildoma spalva"), adv);
    m_colour = readOnlyBox(QStringLiteral("Spalvota reklama"), adv);
    m_saturday = readOnlyBox(QStringLiteral("Reklama šeštadienio numeryje"), adv);
    m_fixed = readOnlyBox(QStringLiteral("Fiksuota vieta"), adv);
    m_prepaid = readOnlyBox(QStringLiteral("Išankstinis apmokėjimas"), adv);
    m_layoutGiven = readOnlyBox(QStringLiteral("Pateiktas maketas"), adv);
    m_promotion = readOnlyBox(QStringLiteral("Akcija"), adv);
    for (QCheckBox* c : {m_extraColour, m_colour, m_saturday, m_fixed, m_prepaid, m_layoutGiven, m_promotion})
        rl->addWidget(c);
    m_details->addTab(adv, QStringLiteral("Reklama"));
    // The grid takes three parts of the width and the detail tabs one.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    m_tabs->addTab(page, QStringLiteral("Informacija"));
}

void TfmVykdymas::buildExportTab()
{
    auto* page = new QWidget(m_tabs);
    auto* lay = new QVBoxLayout(page);
    m_export = new QTextEdit(page);
    m_export->setAcceptRichText(true);
    lay->addWidget(m_export, 1);
    auto* bottom = new QHBoxLayout;
    auto* box = new QGroupBox(QStringLiteral(" Eksportuoti  "), page);
    auto* bl = new QHBoxLayout(box);
    // Button i stands for Execution::Numbering(i) in options and loadOptions.
    const char* ns[] = {"Be numerio", "Laikr. užs. Nr", "Užsak. Nr."};
    for (int i = 0; i < 3; ++i) {
        m_numbering[i] = new QRadioButton(QString::fromUtf8(ns[i]), box);
        bl->addWidget(m_numbering[i]);
    }
    // Index 1 is checked until loadOptions applies the saved choice.
    m_numbering[1]->setChecked(true);
    bottom->addWidget(box);
    bottom->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Išsaugoti"), page);
    connect(save, &QPushButton::clicked, this, &TfmVykdymas::SaveRtf);
    bottom->addWidget(save);
    lay->addLayout(bottom);
    m_tabs->addTab(page, QStringLiteral("Eksportas"));
}

void TfmVykdymas::buildSettingsTab()
{
    auto* page = new QWidget(m_tabs);
    auto* lay = new QVBoxLayout(page);
    // Each pair is one group box whose "off" button starts checked; the references fill the
    // matching members.
    auto pair = [&](const QString& title, QRadioButton*& off, QRadioButton*& on) {
        auto* g = new QGroupBox(title, page);
        auto* l = new QVBoxLayout(g);
        off = new QRadioButton(QStringLiteral("Nenaudoti"), g);
        on = new QRadioButton(QStringLiteral("Imti duomenis iš kitos sistemos"), g);
        off->setChecked(true);
        l->addWidget(off);
        l->addWidget(on);
        lay->addWidget(g);
    };
    pair(QStringLiteral(" Papildomai traukti skelbimus iš kitos sistemos "), m_otherAdsOff, m_otherAdsOn);
    pair(QStringLiteral(" Papildomai traukti kitą info iš kitos sistemos "), m_otherInfoOff, m_otherInfoOn);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(new QLabel(QStringLiteral("Iš kitos sistemos imti užsakymus, įvestus nuo"), page));
    m_otherFrom = new QDateEdit(page);
    m_otherFrom->setCalendarPopup(true);
    m_otherFrom->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    fromRow->addWidget(m_otherFrom);
    fromRow->addStretch(1);
    lay->addLayout(fromRow);
    auto* ours = new QWidget(page);
    auto* ol = new QHBoxLayout(ours);
    ol->setContentsMargins(0, 0, 0, 0);
    m_ourTavrena = new QRadioButton(QStringLiteral("Mūsų sistema - Tavrena"), ours);
    m_ourKolvisa = new QRadioButton(QStringLiteral("Mūsų sistema - Kolvisa"), ours);
    m_ourTavrena->setChecked(true);
    ol->addWidget(m_ourTavrena);
    ol->addWidget(m_ourKolvisa);
    ol->addStretch(1);
    lay->addWidget(ours);
    auto* connRow = new QHBoxLayout;
    connRow->addWidget(new QLabel(QStringLiteral("Kitos sistemos duomenų bazė:"), page));
    m_otherConnection = new QLabel(page);
    m_otherConnection->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connRow->addWidget(m_otherConnection, 1);
    auto* choose = new QPushButton(QStringLiteral("Keisti..."), page);
    connect(choose, &QPushButton::clicked, this, &TfmVykdymas::ChooseOtherSystem);
    connRow->addWidget(choose);
    lay->addLayout(connRow);
    lay->addStretch(1);
    m_tabs->addTab(page, QStringLiteral("Nustatymai"));
}

void TfmVykdymas::loadOptions()
{
    const Execution::Options o = Execution::Options::load();
    if (o.from.isValid())
        m_from->setDate(o.from);
    if (o.to.isValid())
        m_to->setDate(o.to);
    // The saved numbering indexes the buttons directly.
    m_numbering[int(o.numbering)]->setChecked(true);
    (o.otherAds ? m_otherAdsOn : m_otherAdsOff)->setChecked(true);
    (o.otherInfo ? m_otherInfoOn : m_otherInfoOff)->setChecked(true);
    (o.ourIsKolvisa ? m_ourKolvisa : m_ourTavrena)->setChecked(true);
    // Without a saved date the other system's start is one year before today.
    m_otherFrom->setDate(o.otherFrom.isValid() ? o.otherFrom : QDate::currentDate().addYears(-1));
    m_otherText = o.otherConnection;
    // The placeholder is only shown; `m_otherText` stays empty.
    m_otherConnection->setText(m_otherText.isEmpty() ? QStringLiteral("(nenurodyta)") : m_otherText);
}

Execution::SearchInput TfmVykdymas::searchInput() const
{
    Execution::SearchInput in;
    in.from = m_from->date();
    in.to = m_to->date();
    // With no outlet selected the id is 0.
    in.mediaId = m_outlet->currentIndex() >= 0 ? m_outlet->currentData().toLongLong() : 0;
    in.text = m_text->text();
    // The buttons share one parent and so are mutually exclusive; if none is checked, `kind` keeps
    // SearchInput's default.
    for (int i = 0; i < 4; ++i)
        if (m_kind[i]->isChecked())
            in.kind = Execution::Kind(i);
    return in;
}

Execution::Options TfmVykdymas::options() const
{
    Execution::Options o;
    o.from = m_from->date();
    o.to = m_to->date();
    for (int i = 0; i < 3; ++i)
        if (m_numbering[i]->isChecked())
            o.numbering = Execution::Numbering(i);
    o.otherAds = m_otherAdsOn->isChecked();
    o.otherInfo = m_otherInfoOn->isChecked();
    o.ourIsKolvisa = m_ourKolvisa->isChecked();
    o.otherFrom = m_otherFrom->date();
    // The password is not part of the options and is not saved with them.
    o.otherConnection = m_otherText;
    return o;
}

void TfmVykdymas::Search()
{
    const Execution::SearchInput in = searchInput();
    bool ok = false;
    {
        BusyCursor busy;
        // A false result means the search failed; the grid and details are left as they were.
        ok = m_list->search(in, options());
    }
    if (!ok)
        return;
    // The reset calls showRow through modelReset; the explicit call below covers the state after
    // selecting row 0.
    m_model->reset();
    m_tabs->setCurrentIndex(0);
    // The advertising tab is shown for the kinds Execution marks for it, the ad tab otherwise.
    m_details->setCurrentIndex(Execution::showsAdvertisingTab(in.kind) ? 1 : 0);
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    showRow();
}

void TfmVykdymas::Tomorrow()
{
    const QDate t = QDate::currentDate().addDays(1);
    m_from->setDate(t);
    m_to->setDate(t);
}

void TfmVykdymas::updateRecord()
{
    const Dataset& ds = m_list->rows();
    if (!ds.isOpen() || ds.isEmpty())
        m_record->setText(QString());
    else
        m_record->setText(QStringLiteral("%1 / %2").arg(ds.recNo() + 1).arg(ds.recordCount()));
}

void TfmVykdymas::showRow()
{
    Dataset& ds = m_list->rows();
    // With no valid current index the dataset is not moved and the details show its current
    // record.
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    if (ds.isOpen() && row >= 0 && row < ds.recordCount())
        ds.moveTo(row);
    updateRecord();
    // A closed or empty dataset blanks every text and clears every flag.
    const bool has = ds.isOpen() && !ds.isEmpty();
    auto text = [&](const char* c) { return has && !ds.isNull(QLatin1String(c)) ? ds.value(QLatin1String(c)).toString() : QString(); };
    // A null value counts as off, any non-zero number as on.
    auto flag = [&](const char* c) { return has && !ds.isNull(QLatin1String(c)) && ds.value(QLatin1String(c)).toInt() != 0; };
    m_adText->setPlainText(text("skelbimas"));
    m_advText->setPlainText(text("skelbimas"));
    m_framed->setChecked(flag("iremintas"));
    m_framedBlack->setChecked(flag("iremintasjuodai"));
    m_logo->setChecked(flag("yra_logo"));
    m_photo->setChecked(flag("yra_foto"));
    // Values 0 to 3 check the matching button; any other value leaves the previously checked one.
    const int p = has && !ds.isNull(QStringLiteral("paryskintas")) ? ds.value(QStringLiteral("paryskintas")).toInt() : 0;
    if (p >= 0 && p < 4)
        m_highlight[p]->setChecked(true);
    m_layout->setText(text("reklama"));
    m_position->setText(text("pastaba2"));
    m_extraColour->setChecked(flag("papildoma_spalva"));
    m_colour->setChecked(flag("spalvota"));
    m_saturday->setChecked(flag("sestadienio_numeris"));
    m_fixed->setChecked(flag("paryskintas"));
    m_prepaid->setChecked(flag("isankstinis_apm"));
    m_layoutGiven->setChecked(flag("yra_maketas"));
    m_promotion->setChecked(flag("akcija"));
}

void TfmVykdymas::OpenOrderOfRow()
{
    Dataset& ds = m_list->rows();
    if (!ds.isOpen() || ds.isEmpty() || m_list->isOtherRow())
        return; // the other installation's ids mean nothing here
    // A null or non-positive `uid` opens nothing.
    const qint64 uid = ds.isNull(QStringLiteral("uid")) ? 0 : ds.value(QStringLiteral("uid")).toLongLong();
    if (uid > 0)
        guarded(m_dialogs, [&] { OpenOrder(uid); });
}

void TfmVykdymas::OpenClientOfRow()
{
    Dataset& ds = m_list->rows();
    // Needs the `seams` hook and its client-card callback; without them the action does nothing.
    if (!ds.isOpen() || ds.isEmpty() || m_list->isOtherRow() || !m_hooks.seams || !m_hooks.seams->openClientCard)
        return;
    const qint64 id = ds.isNull(QStringLiteral("klientasid")) ? 0 : ds.value(QStringLiteral("klientasid")).toLongLong();
    if (id > 0)
        guarded(m_dialogs, [&] { m_hooks.seams->openClientCard(id); });
}

void TfmVykdymas::OpenAttachments()
{
    Dataset& ds = m_list->rows();
    if (!ds.isOpen() || ds.isEmpty() || m_list->isOtherRow() || !m_hooks.seams || !m_hooks.seams->attachedDocuments)
        return;
    const qint64 id = ds.value(QStringLiteral("id")).toLongLong();
    // Errors from the callback are shown by guarded instead of escaping the menu action.
    guarded(m_dialogs, [&] { m_hooks.seams->attachedDocuments(1, id); });
}

double TfmVykdymas::headingPointSize() const
{
    // Without a screen, 96 dpi is used.
    const double dpi = screen() ? screen()->logicalDotsPerInchY() : 96;
    return Typesetting::headingPointSize(m_export->font().pointSizeF(), dpi);
}

void TfmVykdymas::Typeset()
{
    Dataset& ds = m_list->rows();
    if (!ds.isOpen())
        return;
    // The kind checked now is used, not necessarily the one the rows were searched with;
    // advertising writes a spreadsheet instead of filling the box.
    if (searchInput().kind == Execution::Kind::Advertising) {
        exportAdvertising();
        return;
    }
    const Execution::Options o = options();
    const auto paras = Typesetting::build(ds, o.numbering);
    m_export->clear();
    QTextCursor cur(m_export->document());
    const double base = m_export->font().pointSizeF(), heading = headingPointSize();
    bool first = true;
    for (const Typesetting::Paragraph& p : paras) {
        // A new block is inserted only between paragraphs, so the first uses the document's
        // existing block and no blank first line appears.
        if (!first)
            cur.insertBlock();
        first = false;
        QTextCharFormat f;
        f.setFontPointSize(p.heading ? heading : base);
        f.setFontWeight(p.heading || p.bold ? QFont::Bold : QFont::Normal);
        f.setForeground(p.heading ? QColor(255, 0, 0) : QColor(0, 0, 0));
        // The block's own format is set too, so an empty paragraph keeps its size and colour;
        // SaveRtf falls back to it for empty blocks.
        cur.setBlockCharFormat(f);
        QString t = p.text;
        // Line breaks become line separators so a multi-line ad stays one paragraph; "\r\n" is
        // replaced first so it does not turn into two breaks. SaveRtf turns them back into "\n".
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\n', QChar::LineSeparator);
        cur.insertText(t, f);
    }
    m_export->moveCursor(QTextCursor::Start);
    // Switches to "Eksportas" so the text is visible at its start.
    m_tabs->setCurrentIndex(1);
}

void TfmVykdymas::SaveRtf()
{
    guarded(m_dialogs, [&] {
        QString path = m_dialogs.saveFile(QStringLiteral("Išsaugoti"), Typesetting::fileFilter());
        // An empty path means the dialog was cancelled.
        if (path.isEmpty())
            return;
        // Only a path without any suffix gets ".rtf"; one the user gave is kept.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".") + Typesetting::extension();
        // the file holds the box's paragraphs as they stand (with the user's changes)
        RtfWriter w(m_export->font().family(), m_export->font().pointSizeF());
        // Each block of the box becomes one paragraph of the file.
        for (QTextBlock b = m_export->document()->begin(); b.isValid(); b = b.next()) {
            QString t = b.text();
            t.replace(QChar::LineSeparator, u'\n');
            QTextCharFormat f = b.charFormat();
            // The first fragment's format stands for the whole block, so mixed formatting inside a
            // paragraph is flattened; an empty block keeps its block format.
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().isValid()) {
                    f = it.fragment().charFormat();
                    break;
                }
            // Text without a foreground brush passes an invalid QColor to the writer.
            const QColor c = f.foreground().style() != Qt::NoBrush ? f.foreground().color() : QColor();
            w.paragraph(t, f.fontWeight() >= QFont::Bold, c, f.fontPointSize());
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw DbError(QStringLiteral("Nepavyko įrašyti failo %1: %2").arg(path, f.errorString()));
        f.write(w.document());
    });
}

void TfmVykdymas::exportAdvertising()
{
    guarded(m_dialogs, [&] {
        const Execution::SearchInput in = searchInput();
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty())
            folder = QDir::homePath();
        QDir().mkpath(folder);
        // AdvertisementSheet picks the file name in that folder from the start date.
        const QString path = AdvertisementSheet::freeFileName(folder, in.from);
        {
            BusyCursor busy;
            // The outlet's name goes in only when an outlet is selected, otherwise empty text.
            AdvertisementSheet::write(m_list->rows(), in.mediaId > 0 ? m_outlet->currentText() : QString(), in.to, path);
        }
        // Opened only when writing succeeded; a throw skips it and shows the error.
        openSheet(m_dialogs, path);
    });
}

void TfmVykdymas::ChooseOtherSystem()
{
    // Without the hook the button does nothing.
    if (!m_hooks.chooseConnection)
        return;
    const auto chosen = m_hooks.chooseConnection(m_otherText);
    // A cancelled choice leaves the connection unchanged.
    if (!chosen)
        return;
    m_otherText = chosen->first;
    m_otherPassword = chosen->second;
    // The password reaches the list but is kept only in memory.
    m_list->setOtherPassword(m_otherPassword);
    m_otherConnection->setText(m_otherText);
    // Saved at once, so the new connection persists even if the window is never closed normally.
    options().save();
}

void TfmVykdymas::closeEvent(QCloseEvent* e)
{
    // Saved here and again in the destructor, so the last state is kept whichever path runs.
    options().save();
    QWidget::closeEvent(e);
}

} // namespace qav
