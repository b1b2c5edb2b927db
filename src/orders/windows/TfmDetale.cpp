/*
 * A dialog for editing one order detail row (UdetaleTB) beside a calendar and a grid of its dates
 * (UdataTB). Controls are bound to the row's columns through a DatasetBinder, and each binder
 * write is passed on to fieldChanged, which hands type, media, frame and area changes to
 * DetailWindowLogic or DetailDates. Every button action goes through run, which wraps it in
 * guarded; refresh then reloads the controls, the dates grid and the visible group boxes. FormShow
 * is called before each showing and fills the lists and the calendar from the logic.
 */
#include "orders/windows/TfmDetale.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include "orders/DetailDates.h"
#include "orders/DetailWindowLogic.h"
#include "orders/OrderRules.h"
#include "orders/OrderSeams.h"
#include "orders/Pricing.h"
#include "orders/windows/DatasetBinder.h"
#include "ui/windows/TMultiDateCalendar.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qav {

namespace {
// This is the settings section under which the window's geometry is saved on close and read back
// in the constructor.
const QString kSection = QStringLiteral("Detale");
} // namespace

TfmDetale::TfmDetale(OrderRules& rules, DetailWindowLogic& logic, OrderSeams& seams, QWidget* parent)
    : QDialog(parent), m_rules(rules), m_logic(logic), m_seams(seams)
{
    setObjectName(QStringLiteral("fmDetale"));
    setWindowTitle(QStringLiteral("Užsakymo informacijos įvedimas"));
    TDM& dm = rules.dm();
    m_detail = new DatasetBinder(dm.UdetaleTB, rules.dialogs(), this);
    // Each column write by a bound control is followed by fieldChanged, which reacts to only a few
    // columns.
    m_detail->changed = [this](const QString& field) { fieldChanged(field); };

    // ---- top row ----
    auto* top = new QGridLayout;
    // Items carry the media id as data (see fillMedia); the binder stores the chosen id in
    // skelbikasid and selects by it when loading.
    m_media = m_detail->combo(new QComboBox(this), QStringLiteral("skelbikasid"));
    m_media->setObjectName(QStringLiteral("skelbikas"));
    m_media->setPlaceholderText(QStringLiteral("Nurodykite laikraštį"));
    m_media->setMinimumWidth(200);
    // The event filter treats leaving this box as a media change.
    m_media->installEventFilter(this);
    auto* mediaList = new QToolButton(this);
    mediaList->setText(QStringLiteral("..."));
    mediaList->setToolTip(QStringLiteral("Media sąrašas"));
    // The media list may change the media, so the box is refilled afterwards; without the seam
    // only the refill happens.
    connect(mediaList, &QToolButton::clicked, this, [this] {
        run([this] {
            if (m_seams.openMediaList)
                m_seams.openMediaList();
            fillMedia();
        });
    });
    auto* typeRow = new QHBoxLayout;
    m_type = new QButtonGroup(this);
    const QStringList types = {QStringLiteral("Skelbimas"), QStringLiteral("Reklama"), QStringLiteral("Modul. reklm."),
                               QStringLiteral("Paslaugos")};
    for (int i = 0; i < types.size(); ++i) {
        auto* r = new QRadioButton(types.at(i), this);
        // Button ids 0 to 3, in caption order, are the values stored in detales_tipas.
        m_type->addButton(r, i);
        typeRow->addWidget(r);
    }
    m_detail->radio(m_type, QStringLiteral("detales_tipas"));
    m_rubric = new QComboBox(this);
    m_rubric->setObjectName(QStringLiteral("rubrika"));
    m_rubric->setPlaceholderText(QStringLiteral("Nurodykite rubriką, skyrių, paslaugą"));
    m_rubric->setMinimumWidth(260);
    m_rubric->installEventFilter(this);
    // The binder's own activated connection is made first, so Qt runs it first: skyrius is stored
    // before rubricChosen runs.
    m_detail->combo(m_rubric, QStringLiteral("skyrius"));
    connect(m_rubric, &QComboBox::activated, this, [this] { rubricChosen(); });
    m_subRubric = m_detail->combo(new QComboBox(this), QStringLiteral("skyrius2"));
    m_subRubric->setObjectName(QStringLiteral("smulkiau"));
    m_subRubric->setPlaceholderText(QStringLiteral("Nurodykite smulkiau"));
    // The sub-rubric box is shown only when the logic allows it; see showBoxes.
    m_subRubric->hide();
    top->addWidget(m_media, 0, 0);
    top->addWidget(mediaList, 0, 1);
    top->addLayout(typeRow, 0, 2);
    top->addWidget(m_rubric, 0, 3);
    top->addWidget(m_subRubric, 1, 3);
    top->setColumnStretch(3, 1);

    m_pages = new QTabWidget(this);
    m_pages->addTab(buildInformationPage(), QStringLiteral("Informacija"));
    m_pages->addTab(buildPricesPage(), QStringLiteral("Kainos"));

    auto* body = new QHBoxLayout;
    body->addWidget(m_pages, 3);
    body->addWidget(buildRightSide(), 2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(addButton(QStringLiteral("Įrašyti"), [this] { save(); }, this));
    bottom->addWidget(addButton(QStringLiteral("Fiksuoti datas"), [this] { fixDates(); }, this));
    bottom->addWidget(addButton(QStringLiteral("Perskaičiuoti "), [this] { recalculate(); }, this));
    bottom->addStretch();
    bottom->addWidget(addButton(QStringLiteral("Uždaryti"), [this] { reject(); }, this));

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(body, 1);
    main->addLayout(bottom);

    // The rules can move the calendar; the hook is cleared in the destructor so it never calls
    // into a destroyed window.
    rules.hooks.showCalendarMonth = [this](const QDate& d) { m_calendar->showMonth(d); };

    const QByteArray geometry = QByteArray::fromBase64(Settings::read(kSection, QStringLiteral("Geometry")).toLatin1());
    // Without saved geometry, or when that geometry cannot be restored, a default size is used.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(1080, 640);
}

TfmDetale::~TfmDetale()
{
    m_rules.hooks.showCalendarMonth = nullptr;
}

QPushButton* TfmDetale::addButton(const QString& caption, const std::function<void()>& handler, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    // Because the button is not auto-default, pressing Enter in a field does not press it.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [handler] { handler(); });
    // button finds buttons by their exact caption, so spaces in captions such as "Perskaičiuoti "
    // are part of the key.
    m_buttons.append(b);
    return b;
}

QPushButton* TfmDetale::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

QCheckBox* TfmDetale::check(const QString& caption, const QString& field, QWidget* parent)
{
    auto* c = m_detail->check(new QCheckBox(caption, parent), field);
    // The object name is the column name.
    c->setObjectName(field);
    return c;
}

QWidget* TfmDetale::buildInformationPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);

    // " Skelbimas "
    m_classifiedBox = new QGroupBox(QStringLiteral(" Skelbimas "), page);
    auto* cg = new QGridLayout(m_classifiedBox);
    cg->addWidget(new QLabel(QStringLiteral("Žodžių (simbolių) skaičius"), m_classifiedBox), 0, 0);
    auto* words = m_detail->number(new QLineEdit(m_classifiedBox), QStringLiteral("zsk"), QStringLiteral("0"));
    words->setMaximumWidth(70);
    cg->addWidget(words, 0, 1);
    auto* chars = check(QStringLiteral("Simbolių kiekis"), QStringLiteral("simboliai"), m_classifiedBox);
    // The box only shows the simboliai column; the user cannot click it.
    chars->setEnabled(false);
    cg->addWidget(chars, 0, 2);
    cg->addWidget(addButton(QStringLiteral("Perskaičiuoti  simb./žodžius"), [this] {
        run([this] { Pricing(m_rules.dm(), m_rules.dialogs()).RecalcSimboliusZodziusBtnClick(); });
    }, m_classifiedBox), 0, 3);
    cg->addWidget(addButton(QStringLiteral("„“"), [this] {
        run([this] { m_logic.appendQuotes(); });
        // Focus and cursor are set after run, whose refresh has already put the new text into the
        // editor.
        m_adText->setFocus();
        m_adText->moveCursor(QTextCursor::End);
    }, m_classifiedBox), 0, 4);
    cg->addWidget(new QLabel(QStringLiteral("Skelbimo tekstas"), m_classifiedBox), 1, 0, 1, 5);
    m_adText = m_detail->memo(new QPlainTextEdit(m_classifiedBox), QStringLiteral("skelbimas"));
    m_adText->setObjectName(QStringLiteral("skelbimo_tekstas"));
    m_adText->installEventFilter(this);
    cg->addWidget(m_adText, 2, 0, 1, 5);
    const std::pair<const char*, const char*> adChecks[] = {
        {"Skelbimas įrėmintas", "iremintas"}, {"Įrėmintas darbo skelbimas", "iremintasdarbo"}, {"Raudonos raidės", "raudonai"},
        {"Pirma pozicija", "pirma_pozicija"}, {"Yra nuotrauka", "yra_logo"}, {"Skelbimas paryškintas markeriu", "iremintasjuodai"},
        {"Kartojimo nuolaidos netaikomos", "nera_nuolaidu"}, {"Skelbimas talpinamas ir portale", "pliusportalas"}};
    auto* checks = new QGridLayout;
    int i = 0;
    for (const auto& [caption, field] : adChecks) {
        // i % 4 and i / 4 lay the eight boxes out in two columns of four, and the bold group then
        // takes column 2 across those four rows.
        checks->addWidget(check(QString::fromUtf8(caption), QString::fromLatin1(field), m_classifiedBox), i % 4, i / 4);
        ++i;
    }
    auto* bold = new QGroupBox(m_classifiedBox);
    auto* bl = new QVBoxLayout(bold);
    auto* boldGroup = new QButtonGroup(this);
    const QStringList boldTexts = {QStringLiteral("Neparyškintas"), QStringLiteral("Fiksuota vieta"), QStringLiteral("Paryškintas"),
                                   QStringLiteral("Paryšk. ir fiks. vieta")};
    for (int b = 0; b < boldTexts.size(); ++b) {
        auto* r = new QRadioButton(boldTexts.at(b), bold);
        boldGroup->addButton(r, b);
        bl->addWidget(r);
    }
    // paryskintas also backs the "Fiksuota vieta" check box of the advertising box. That box shows
    // checked only for value 1, which here is the "Fiksuota vieta" button. Checking it stores 1,
    // and unchecking it stores 0 ("Neparyškintas").
    m_detail->radio(boldGroup, QStringLiteral("paryskintas"));
    checks->addWidget(bold, 0, 2, 4, 1);
    cg->addLayout(checks, 3, 0, 1, 5);
    auto* place = new QFormLayout;
    // puslapis1, reklama, zsk, skelbimas and nera_nuolaidu are each bound to controls in more than
    // one box. All of them load from the same column, and showBoxes shows at most one of these
    // boxes.
    auto* page1 = m_detail->number(new QLineEdit(m_classifiedBox), QStringLiteral("puslapis1"), QStringLiteral("0"));
    page1->setMaximumWidth(70);
    place->addRow(QStringLiteral("Vieta"), page1);
    place->addRow(QStringLiteral("Maketas, logotipas, pastaba"), m_detail->text(new QLineEdit(m_classifiedBox), QStringLiteral("reklama")));
    cg->addLayout(place, 4, 0, 1, 5);
    v->addWidget(m_classifiedBox);

    // " Reklama " / " Tekstinė reklama "
    m_advertisingBox = new QGroupBox(QStringLiteral(" Reklama "), page);
    auto* ag = new QGridLayout(m_advertisingBox);
    auto* sizes = new QFormLayout;
    auto* area = m_detail->number(new QLineEdit(m_advertisingBox), QStringLiteral("plotas"), QStringLiteral("0.##"));
    area->setObjectName(QStringLiteral("plotas"));
    sizes->addRow(QStringLiteral("Plotas"), area);
    m_width = new QComboBox(m_advertisingBox);
    m_width->setObjectName(QStringLiteral("plotis"));
    m_width->setPlaceholderText(QStringLiteral("???"));
    m_detail->combo(m_width, QStringLiteral("plotis_id"));
    // This runs after the binder's own activated handler has stored plotis_id. The row is put into
    // editing, and the width value is looked up in the logic's widths by id (null when no id
    // matches). Both are then passed to widthOrAreaChanged.
    connect(m_width, &QComboBox::activated, this, [this](int index) {
        run([this, index] {
            Dataset& d = m_rules.dm().UdetaleTB;
            if (!d.isEditing())
                d.edit();
            const QVariant id = m_width->itemData(index);
            const QVariant width = m_logic.widths.locate(QStringLiteral("id"), id) ? m_logic.widths.value(QStringLiteral("plotis")) : QVariant();
            DetailDates(m_rules).widthOrAreaChanged(id, width);
        });
    });
    sizes->addRow(QStringLiteral("Plotis"), m_width);
    sizes->addRow(QStringLiteral("Aukštis"), m_detail->number(new QLineEdit(m_advertisingBox), QStringLiteral("aukstis"), QStringLiteral("0.##")));
    sizes->addRow(QStringLiteral("Maketas"), m_detail->text(new QLineEdit(m_advertisingBox), QStringLiteral("reklama")));
    auto* page1b = m_detail->number(new QLineEdit(m_advertisingBox), QStringLiteral("puslapis1"), QStringLiteral("0"));
    sizes->addRow(QStringLiteral("Vieta"), page1b);
    sizes->addRow(QStringLiteral("Pastaba:"), m_detail->text(new QLineEdit(m_advertisingBox), QStringLiteral("pastaba2")));
    ag->addLayout(sizes, 0, 0);
    ag->setColumnMinimumWidth(0, 250);
    auto* attachments = addButton(QStringLiteral("Priedai"), [this] { run([this] { m_logic.attachments(); }); }, m_advertisingBox);
    attachments->setToolTip(QStringLiteral("Papildomi dokumentai, kopijos"));
    ag->addWidget(attachments, 1, 0, Qt::AlignLeft);
    const std::pair<const char*, const char*> advChecks[] = {
        {"Politinė reklama", "politine_reklama"}, {"Spalvota reklama", "spalvota"},
        {"Reklama šeštadienio numeryje", "sestadienio_numeris"}, {"Fiksuota vieta", "paryskintas"},
        {"Reklama penktadienio numeryje", "penktadienio_numeris"}, {"Išankstinis apmokėjimas", "isankstinis_apm"},
        {"Pateiktas maketas", "yra_maketas"}, {"Akcija (Nuolaida)", "akcija"}, {"Įsipareig. vykdymas (N)", "renuolaida4"},
        {"Nuolaidos netaikomos", "nera_nuolaidu"}, {"Yra foto", "yra_foto"}, {"Pap. spalva", "papildoma_spalva"}};
    auto* ac = new QGridLayout;
    i = 0;
    for (const auto& [caption, field] : advChecks) {
        // The twelve boxes are laid out in two columns of six.
        ac->addWidget(check(QString::fromUtf8(caption), QString::fromLatin1(field), m_advertisingBox), i % 6, i / 6);
        ++i;
    }
    ag->addLayout(ac, 0, 1, 2, 1);
    m_advTextLabel = new QLabel(QStringLiteral("Reklamos tekstas"), m_advertisingBox);
    ag->addWidget(m_advTextLabel, 2, 0, 1, 2);
    // This uses the same skelbimas column as the classified text and is shown only for text
    // advertising.
    m_advText = m_detail->memo(new QPlainTextEdit(m_advertisingBox), QStringLiteral("skelbimas"));
    m_advText->setObjectName(QStringLiteral("reklamos_tekstas"));
    ag->addWidget(m_advText, 3, 0, 1, 2);
    ag->setRowStretch(4, 1);
    v->addWidget(m_advertisingBox);

    // " Kitos paslaugos "
    m_servicesBox = new QGroupBox(QStringLiteral(" Kitos paslaugos "), page);
    auto* sg = new QFormLayout(m_servicesBox);
    auto* hint = new QLabel(QStringLiteral("Pasirinkite dienas kada bus/buvo suteiktos papildomos paslaugos"), m_servicesBox);
    hint->setWordWrap(true);
    sg->addRow(hint);
    m_serviceQuantity = m_detail->number(new QLineEdit(m_servicesBox), QStringLiteral("zsk"), QStringLiteral("0"));
    m_serviceQuantity->setMaximumWidth(80);
    // Entering this field calls serviceQuantityEntered through eventFilter.
    m_serviceQuantity->installEventFilter(this);
    sg->addRow(QStringLiteral("Kiekis (pvz., reklaminės medžiagos per vieną dieną)"), m_serviceQuantity);
    v->addWidget(m_servicesBox);
    v->addStretch();
    return page;
}

QWidget* TfmDetale::buildPricesPage()
{
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    struct Field {
        const char* caption;
        const char* field;
        const char* mask;
        bool readOnly;
    };
    // Read-only entries are calculated columns; they get the window background and are skipped by
    // Tab.
    const Field left[] = {{"Suma, €", "suma", "#,##0.00", false},         {"Po nuolaidos, €", "suma_tarpine", "#,##0.00", true},
                          {"AN, %", "komisas", "0.##", false},             {"AN, €", "komisasLT", "#,##0.00", true},
                          {"PVM", "mokesciai", "0.##", false},             {"PVM, €", "MokesciaiLT", "#,##0.00", true},
                          {"Suma", "Suma_total", "#,##0.00", true}};
    const Field right[] = {{"Nuol., %", "nuolaida", "0.###", false}, {"Nuol., €", "nuolaidaLT", "#,##0.00", false},
                           {"Media", "media_kaina", "#,##0.00", false}, {"Pelnas", "pelnas", "#,##0.00", true},
                           {"Kaina, €", "kainav", "#,##0.00", false},   {"Kaina šešt., €", "kainas", "#,##0.00", false}};
    auto addColumn = [&](const Field* fields, int n, int col) {
        for (int r = 0; r < n; ++r) {
            const Field& f = fields[r];
            auto* e = m_detail->number(new QLineEdit(page), QString::fromLatin1(f.field), QString::fromLatin1(f.mask), f.readOnly);
            e->setObjectName(QString::fromLatin1(f.field));
            e->setMaximumWidth(130);
            g->addWidget(new QLabel(QString::fromUtf8(f.caption), page), r, col);
            g->addWidget(e, r, col + 1);
            if (QByteArray(f.field) == "kainav")
                m_price = e;
            else if (QByteArray(f.field) == "kainas")
                m_saturdayPrice = e;
            else if (QByteArray(f.field) == "nuolaida")
                connect(e, &QLineEdit::editingFinished, this, [this] {
                    run([this] { Pricing(m_rules.dm(), m_rules.dialogs()).NuolaidaProcExit(); });
                });
            else if (QByteArray(f.field) == "nuolaidaLT")
                connect(e, &QLineEdit::editingFinished, this, [this] {
                    run([this] { Pricing(m_rules.dm(), m_rules.dialogs()).DBEdit5Exit(); });
                });
        }
    };
    addColumn(left, int(std::size(left)), 0);
    addColumn(right, int(std::size(right)), 2);
    // Both pointers are set only by addColumn, from the kainav and kainas entries, so those
    // entries must stay in the arrays.
    m_price->setToolTip(QStringLiteral("Kaina už vieną dieną"));
    m_saturdayPrice->setToolTip(QStringLiteral("Kaina už vieną dieną"));
    g->setColumnMinimumWidth(2, 120);
    g->setColumnStretch(4, 1);
    // The left column has seven rows (0 to 6), so row 7 takes the spare height.
    g->setRowStretch(7, 1);
    return page;
}

QWidget* TfmDetale::buildRightSide()
{
    auto* side = new QWidget(this);
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(0, 0, 0, 0);
    m_month = new QComboBox(side);
    m_month->setObjectName(QStringLiteral("menuo"));
    m_month->addItems(DetailWindowLogic::monthNames());
    // Combo index 0 to 11 is month 1 to 12, and the calendar keeps the year it is showing.
    connect(m_month, &QComboBox::activated, this, [this](int m) { m_calendar->setCurrentPage(m_calendar->yearShown(), m + 1); });
    v->addWidget(m_month);
    m_calendar = new TMultiDateCalendar(side);
    m_calendar->setMinimumHeight(200);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int, int month) {
        // setCurrentIndex does not emit activated, so syncing the box from the calendar does not
        // set the page again.
        if (m_month->currentIndex() != month - 1)
            m_month->setCurrentIndex(month - 1);
    });
    v->addWidget(m_calendar, 3);

    auto* lower = new QGridLayout;
    m_dates = new DatasetGrid(side);
    m_dates->setObjectName(QStringLiteral("datos"));
    // The model is shared so that other models already over UdataTB keep receiving its change
    // callbacks.
    m_datesModel = sharedDatasetModel(m_rules.dm().UdataTB, this);
    m_datesModel->setColumns({{"data", "Data", false, 10}});
    m_dates->setDatasetModel(m_datesModel);
    connect(m_dates, &DatasetGrid::rowActivated, this, [this] {
        const Dataset& t = m_rules.dm().UdataTB;
        // Activating a date row shows that date's month in the calendar; a null date is ignored.
        if (t.isOpen() && t.recNo() >= 0 && !t.isNull(QStringLiteral("data")))
            m_calendar->showMonth(t.value(QStringLiteral("data")).toDateTime().date());
    });
    // Moving to another date row reloads all bound controls and labels.
    connect(m_dates, &DatasetGrid::rowChanged, this, [this] { refresh(); });
    lower->addWidget(m_dates, 0, 0, 5, 1);
    auto* form = new QFormLayout;
    // The order number is shown and can never be typed.
    auto* orderNo = m_detail->number(new QLineEdit(side), QStringLiteral("uzs_nr"), QStringLiteral("0"), true);
    orderNo->setMaximumWidth(90);
    form->addRow(QStringLiteral("Užs. numeris"), orderNo);
    m_dateRecord = new QLabel(side);
    m_dateRecord->setObjectName(QStringLiteral("datos_irasas"));
    form->addRow(QStringLiteral("Įrašas"), m_dateRecord);
    lower->addLayout(form, 0, 1);
    lower->addWidget(new QLabel(QStringLiteral("Pastaba į sąskaitą"), side), 1, 1);
    auto* note = m_detail->memo(new QPlainTextEdit(side), QStringLiteral("pastaba"));
    note->setMaximumHeight(90);
    lower->addWidget(note, 2, 1);
    lower->addWidget(addButton(QStringLiteral("<<Rubrika"), [this] { run([this] { DetailDates(m_rules).appendRubric(); }); }, side), 3, 1,
                     Qt::AlignLeft);
    lower->setColumnStretch(1, 2);
    lower->setColumnStretch(0, 1);
    lower->setRowStretch(4, 1);
    v->addLayout(lower, 2);
    return side;
}

void TfmDetale::fillMedia()
{
    Dataset& media = m_rules.dm().SkelbikasTB;
    // The box is emptied first, so if SkelbikasTB cannot be opened it stays empty, and the
    // exception is not shown.
    m_media->clear();
    try {
        if (!media.isOpen())
            media.open();
    } catch (const std::exception&) {
        return;
    }
    const int c = media.columnIndex(QStringLiteral("pavadinimas"));
    for (int r = 0; r < media.recordCount(); ++r)
        m_media->addItem(media.valueAt(r, c).toString(), media.idAt(r));
}

void TfmDetale::fillLists()
{
    auto fill = [](QComboBox* box, const Dataset& ds, const char* shown) {
        // Each list is rebuilt from an open dataset, with item data taken from its id column; a
        // closed dataset leaves the box empty. Clearing loses the current choice, so callers load
        // the binder afterwards.
        box->clear();
        if (!ds.isOpen())
            return;
        const int c = ds.columnIndex(QString::fromLatin1(shown));
        const int id = ds.columnIndex(QStringLiteral("id"));
        for (int r = 0; r < ds.recordCount(); ++r) {
            const QVariant v = ds.valueAt(r, c);
            // numbers as the user writes them ("4,5")
            box->addItem(v.typeId() == QMetaType::Double ? QLocale().toString(v.toDouble(), 'f', QLocale::FloatingPointShortest) : v.toString(),
                         ds.valueAt(r, id));
        }
    };
    fill(m_rubric, m_logic.rubrics, "Paslauga");
    fill(m_subRubric, m_logic.subRubrics, "smulkiau");
    fill(m_width, m_logic.widths, "plotis");
    showBoxes();
}

void TfmDetale::showBoxes()
{
    using Box = DetailWindowLogic::Box;
    // The classified, advertising and services boxes are tied to different Box values, so at most
    // one is visible. TextAdvertising also shows the advertising text and its label.
    const Box box = m_logic.box();
    m_classifiedBox->setVisible(box == Box::Classified);
    m_advertisingBox->setVisible(box == Box::Advertising || box == Box::TextAdvertising);
    m_advertisingBox->setTitle(m_logic.advertisingCaption());
    m_advText->setVisible(box == Box::TextAdvertising);
    m_advTextLabel->setVisible(box == Box::TextAdvertising);
    m_servicesBox->setVisible(box == Box::Services);
    m_subRubric->setVisible(m_logic.subRubricVisible());
}

void TfmDetale::FormShow()
{
    m_pages->setCurrentIndex(0);
    fillMedia();
    QList<QDate> days;
    // Media are filled before opening runs. The dates it returns become the calendar's selection,
    // and if it fails the list stays empty.
    run([this, &days] { days = m_logic.opening(); });
    fillLists();
    // Holidays come from the holidays function when it is set, else from SventeTB's menuo and
    // diena columns as (month, day) pairs. A closed SventeTB gives none.
    m_calendar->setHolidays(holidays ? holidays() : [this] {
        QList<std::pair<int, int>> out;
        const Dataset& days = m_rules.dm().SventeTB;
        if (days.isOpen()) {
            const int m = days.columnIndex(QStringLiteral("menuo"));
            const int d = days.columnIndex(QStringLiteral("diena"));
            for (int r = 0; r < days.recordCount(); ++r)
                out.append({days.valueAt(r, m).toInt(), days.valueAt(r, d).toInt()});
        }
        return out;
    }());
    m_calendar->setSelectedDates(days);
    // Today is selected and its month is shown, whatever dates the detail has.
    m_calendar->setSelectedDate(QDate::currentDate());
    m_calendar->showMonth(QDate::currentDate());
    // The price and Saturday price fields are editable only when the logic allows it.
    const bool special = m_logic.priceFieldsEnabled();
    m_price->setEnabled(special);
    m_saturdayPrice->setEnabled(special);
    // refresh comes after fillLists, so the combo boxes can select the row's ids.
    refresh();
    m_rubric->setFocus();
}

void TfmDetale::refresh()
{
    m_refreshing = true;
    m_detail->load();
    m_datesModel->reset();
    m_dates->followDataset();
    const Dataset& t = m_rules.dm().UdataTB;
    // This is the one-based position in UdataTB: the record at recNo 2 of 5 shows "3 iš 5". It is
    // empty when the dataset is closed or on no record.
    m_dateRecord->setText(t.isOpen() && t.recNo() >= 0 ? QStringLiteral("%1 iš %2").arg(t.recNo() + 1).arg(t.recordCount())
                                                      : QString());
    showBoxes();
    m_refreshing = false;
}

bool TfmDetale::run(const std::function<void()>& handler)
{
    // refresh runs even when the handler fails, so the window shows the row as the handler left
    // it; the return value is guarded's.
    const bool ok = guarded(m_rules.dialogs(), handler);
    refresh();
    return ok;
}

void TfmDetale::fieldChanged(const QString& field)
{
    // The binder calls this after a bound control wrote `field`. Only type, media, the three frame
    // boxes and area lead to more work here; width has its own activated handler.
    if (field == QLatin1String("detales_tipas") || field == QLatin1String("skelbikasid")) {
        typeOrMediaChanged();
    } else if (field == QLatin1String("iremintas") || field == QLatin1String("iremintasdarbo")
               || field == QLatin1String("iremintasjuodai")) {
        guarded(m_rules.dialogs(), [&] { m_logic.framedClicked(field); });
    } else if (field == QLatin1String("plotas")) {
        guarded(m_rules.dialogs(), [&] {
            const Dataset& d = m_rules.dm().UdetaleTB;
            // An area change passes along the row's current width id and width, just as a width
            // choice does.
            DetailDates(m_rules).widthOrAreaChanged(d.value(QStringLiteral("plotis_id")), d.value(QStringLiteral("plotis")));
        });
    }
}

void TfmDetale::typeOrMediaChanged()
{
    // run refreshes with the old lists. fillLists then rebuilds them for the new type or media,
    // and load selects the row's values in the new lists.
    run([this] { m_logic.typeOrMediaChanged(); });
    fillLists();
    m_detail->load();
}

void TfmDetale::rubricChosen()
{
    // Stay remains the choice unless the logic's call completes and returns another.
    DetailWindowLogic::Focus focus = DetailWindowLogic::Focus::Stay;
    run([this, &focus] { focus = m_logic.rubricChosen(); });
    fillLists();
    m_detail->load();
    if (focus == DetailWindowLogic::Focus::SubRubric)
        m_subRubric->setFocus();
    else if (focus == DetailWindowLogic::Focus::Text)
        m_adText->setFocus();
}

bool TfmDetale::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_adText && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // A typed double quote is replaced by the logic's next quote character, and the key is
        // swallowed.
        if (k->text() == QStringLiteral("\"")) {
            m_adText->insertPlainText(m_logic.nextQuote());
            return true;
        }
    } else if (watched == m_serviceQuantity && event->type() == QEvent::FocusIn) {
        // Focus-in is not swallowed, so the field still gets focus.
        run([this] { m_logic.serviceQuantityEntered(); });
    } else if ((watched == m_media || watched == m_rubric) && event->type() == QEvent::FocusOut && isVisible()) {
        // leaving the box (its own list popping up, or another window, is not leaving it)
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Opening the box's own popup or switching windows does not count as leaving it. Any other
        // focus loss while the dialog is visible runs typeOrMediaChanged or rubricChosen.
        if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason) {
            if (watched == m_media)
                typeOrMediaChanged();
            else
                rubricChosen();
        }
    } else if (watched == m_rubric && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the rubric box confirms the rubric and is swallowed, so the dialog never sees
        // it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            rubricChosen();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmDetale::fixDates()
{
    // The calendar's selected dates are passed to the logic.
    run([this] { m_logic.fixDates(m_calendar->selectedDates()); });
}

void TfmDetale::save()
{
    run([this] { DetailDates(m_rules).saveDetail(); });
}

void TfmDetale::recalculate()
{
    run([this] {
        PricingHooks hooks;
        // Pricing can switch the dialog to the prices page, and it gets the rules' busy hook.
        hooks.showPricesPage = [this] { m_pages->setCurrentIndex(1); };
        hooks.setBusy = m_rules.hooks.setBusy;
        Pricing(m_rules.dm(), m_rules.dialogs(), hooks).RecalcBtnClick();
    });
}

void TfmDetale::reject()
{
    bool close = false;
    // The logic decides whether the window may close. Geometry is saved and the dialog closed only
    // when the logic agrees and did not fail, and the row is refreshed either way.
    const bool ok = guarded(m_rules.dialogs(), [this, &close] { close = m_logic.close(); });
    refresh();
    if (!ok || !close)
        return;
    Settings::write(kSection, QStringLiteral("Geometry"), QString::fromLatin1(saveGeometry().toBase64()));
    QDialog::reject();
}

} // namespace qav
