/*
 * Edits the tariffs of the current contract in a dialog with five top tabs, three of which hold
 * their own sub-tabs. Contract fields go through MediaFields on SutartisTB, and each tariff table
 * is a MediaGrid bound to one dataset of the data module. Deletes, fills, breakdowns, saving and
 * closing go through a TariffRules object that the dialog owns. The two radio groups write
 * straight into the current record. loadContract and loadAdRow repopulate them with m_loading set,
 * so repopulating never writes back. A single column-widths group moves between the advertising
 * and text-advertising tabs.
 */
#include "reference/windows/TfmIkainiai.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/MediaRules.h"
#include "reference/TariffPickers.h"
#include "reference/TariffRules.h"
#include "reference/windows/MediaGrid.h"
#include "reference/windows/TfmIkainiaiSmulkiau.h"
#include "reference/windows/TfmNeskselect.h"
#include "reference/windows/TfmPaslaugosSelect.h"
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qav {

namespace {
// Serves both as the dialog's object name and as the group under which its placement is saved and
// restored.
const QString kGroup = QStringLiteral("TfmIkainiai");

// "Taip" / "Ne" of a service's discount column.
class YesNoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The editor's item order is Taip at index 0, then Ne at index 1, and setEditorData
        // depends on that order.
        auto* c = new QComboBox(parent);
        c->addItems({QStringLiteral("Taip"), QStringLiteral("Ne")});
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* c = static_cast<QComboBox*>(editor);
        // Any value other than exactly "Taip", including an empty or null one, selects "Ne".
        c->setCurrentIndex(index.data(Qt::EditRole).toString() == QLatin1String("Taip") ? 0 : 1);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Writes the chosen item's text, not its index, so the column receives "Taip" or "Ne".
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

QPushButton* plainButton(const QString& text)
{
    auto* b = new QPushButton(text);
    // With autoDefault off, pressing Enter inside a grid or line edit does not trigger this
    // button.
    b->setAutoDefault(false);
    return b;
}

QGroupBox* group(const QString& title, QLayout* layout)
{
    auto* g = new QGroupBox(title);
    g->setLayout(layout);
    return g;
}
} // namespace

TfmIkainiai::TfmIkainiai(MediaRules& rules, const QString& caption, QWidget* parent) : QDialog(parent), m_rules(rules)
{
    setObjectName(kGroup);
    setWindowTitle(caption);
    // Has no parent, so the destructor deletes it explicitly.
    m_tariffs = new TariffRules(rules.dm(), rules.dialogs());
    m_contract = new MediaFields(rules.dm().SutartisTB, rules.dialogs(), this);

    m_pages = new QTabWidget(this);
    // Tab order matters: placeWidths treats index 3 (Tekstinė reklama) as the text-advertising
    // page.
    m_pages->addTab(buildGeneral(), QStringLiteral("Bendra dalis"));
    m_pages->addTab(buildAds(), QStringLiteral("Skelbimai"));
    m_pages->addTab(buildAdvertising(), QStringLiteral("Reklama"));
    m_pages->addTab(buildTextAdvertising(), QStringLiteral("Tekstinė reklama"));
    m_pages->addTab(buildServices(), QStringLiteral("Papildomos paslaugos"));
    // Each top-tab change sends every sub-tab back to its first page and moves the widths group to
    // the new page if needed.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        for (QTabWidget* t : m_subPages)
            t->setCurrentIndex(0);
        placeWidths(page);
    });

    QPushButton* saveButton = plainButton(QStringLiteral("Įrašyti"));
    QPushButton* closeButton = plainButton(QStringLiteral("Uždaryti"));
    connect(saveButton, &QPushButton::clicked, this, &TfmIkainiai::save);
    connect(closeButton, &QPushButton::clicked, this, &TfmIkainiai::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // The fill values must be loaded after the build calls, because m_price and the other three
    // boxes are created inside buildAds.
    const TariffRules::FillValues v = TariffRules::loadFillValues();
    m_price->setText(v.price);
    m_extra->setText(v.extra);
    m_satPrice->setText(v.saturdayPrice);
    m_satExtra->setText(v.saturdayExtra);
    restorePlacement(this, kGroup, QSize(1200, 620));
}

TfmIkainiai::~TfmIkainiai()
{
    delete m_tariffs;
}

QTabWidget* TfmIkainiai::subTabs()
{
    // Created without a parent; it is reparented once the build method's result is added to
    // m_pages. It is recorded so that tab changes and showEvent can reset it.
    auto* t = new QTabWidget;
    m_subPages << t;
    return t;
}

QLineEdit* TfmIkainiai::contractEdit(const char* column)
{
    // Contract edits are held between 70 and 120 pixels wide. The Sutartis name edit is fetched
    // directly and is not limited this way.
    QLineEdit* e = m_contract->edit(QString::fromLatin1(column));
    e->setMinimumWidth(70);
    e->setMaximumWidth(120);
    return e;
}

QWidget* TfmIkainiai::buildGeneral()
{
    auto* w = new QWidget;
    auto* f = new QFormLayout(w);
    QLineEdit* name = m_contract->edit(QStringLiteral("sutartis"));
    f->addRow(QStringLiteral("Sutartis:"), name);
    f->addRow(QStringLiteral("Data:"), contractEdit("data"));
    auto* validity = new QHBoxLayout;
    validity->addWidget(contractEdit("nuo"));
    validity->addWidget(new QLabel(QStringLiteral("iki")));
    validity->addWidget(contractEdit("iki"));
    validity->addStretch();
    f->addRow(QStringLiteral("Galioja nuo:"), validity);
    f->addRow(QStringLiteral("Pastabos:"), m_contract->memo(QStringLiteral("pastabos")));
    return w;
}

QWidget* TfmIkainiai::buildAds()
{
    TDM& dm = m_rules.dm();
    Dialogs& dialogs = m_rules.dialogs();
    QTabWidget* tabs = subTabs();

    // ---- "Įkainiai" ----
    auto* prices = new QWidget;
    auto* pl = new QHBoxLayout(prices);
    m_ads = new MediaGrid(dm.SkikainTB,
                          {{QStringLiteral("paslauga"), QStringLiteral("Rubrika"), false, 24},
                           {QStringLiteral("zskiekis"), QStringLiteral("Žodžių/simb. kiekis"), true, 8},
                           {QStringLiteral("kaina"), QStringLiteral("Kaina"), true, 8},
                           {QStringLiteral("papildomai"), QStringLiteral("Už papild."), true, 8},
                           {QStringLiteral("kainas"), QStringLiteral("Kaina šešt."), true, 8},
                           {QStringLiteral("papildomais"), QStringLiteral("Už papild. šešt."), true, 8},
                           {QStringLiteral("kodasie"), QStringLiteral("Skelb. kodas"), false, 8}},
                          dialogs);
    // Rows that TariffRules reports as having a breakdown are drawn in bold.
    m_ads->boldRow = [&dm](int row) { return TariffRules::hasBreakdown(dm.SkikainTB, row); };
    // A double-click and the context-menu action both open the breakdown of the current row.
    // Moving to another row reloads the side panel.
    connect(m_ads, &MediaGrid::rowActivated, this, &TfmIkainiai::showBreakdown);
    connect(m_ads, &MediaGrid::currentRowChanged, this, &TfmIkainiai::loadAdRow);
    auto* breakdown = new QAction(QStringLiteral("Smulkesnis skirstymas"), this);
    connect(breakdown, &QAction::triggered, this, &TfmIkainiai::showBreakdown);
    m_ads->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_ads->addAction(breakdown);
    pl->addWidget(m_ads, 1);

    auto* side = new QVBoxLayout;
    auto* upTo = new QHBoxLayout;
    upTo->addWidget(new QLabel(QStringLiteral("iki ")));
    m_wordsUpTo = new QLabel;
    m_wordsUpTo->setObjectName(QStringLiteral("zskiekis"));
    upTo->addWidget(m_wordsUpTo);
    upTo->addWidget(new QLabel(QStringLiteral("žodžių/simbolių")));
    upTo->addStretch();
    side->addLayout(upTo);
    auto* countingBox = new QVBoxLayout;
    m_counting = new QButtonGroup(this);
    auto* words = new QRadioButton(QStringLiteral("Skaičiuojami žodžiai"));
    auto* chars = new QRadioButton(QStringLiteral("Skaičiuojami simboliai"));
    m_counting->addButton(words, 0);
    m_counting->addButton(chars, 1);
    countingBox->addWidget(words);
    countingBox->addWidget(chars);
    side->addWidget(group(QString(), countingBox));
    // Button id 0 (words) or 1 (characters) is stored in zodis_simbolis and posted at once. Clicks
    // are ignored while loadAdRow is setting the buttons.
    connect(m_counting, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_loading)
            return;
        Dataset& ads = m_rules.dm().SkikainTB;
        guarded(m_rules.dialogs(), [&] {
            // With no open dataset or no current row, nothing is written.
            if (!ads.isOpen() || ads.recNo() < 0)
                return;
            ads.edit();
            ads.setValue(QStringLiteral("zodis_simbolis"), id);
            ads.post();
        });
    });

    auto* fill = new QGridLayout;
    m_price = new QLineEdit;
    m_extra = new QLineEdit;
    m_satPrice = new QLineEdit;
    m_satExtra = new QLineEdit;
    for (QLineEdit* e : {m_price, m_extra, m_satPrice, m_satExtra})
        e->setMaximumWidth(70);
    fill->addWidget(new QLabel(QStringLiteral("Kaina")), 0, 0);
    fill->addWidget(m_price, 0, 1);
    fill->addWidget(new QLabel(QStringLiteral("Už papild. žodį/simb.")), 1, 0);
    fill->addWidget(m_extra, 1, 1);
    // Each fill button writes only its own pair of boxes into the ad tariffs: "<<" the weekday
    // price and extra, "<<šešt." the Saturday pair.
    QPushButton* weekday = plainButton(QStringLiteral("<<"));
    connect(weekday, &QPushButton::clicked, this, &TfmIkainiai::fillWeekday);
    fill->addWidget(weekday, 0, 2, 2, 1);
    fill->addWidget(new QLabel(QStringLiteral("Kaina šešt.")), 2, 0);
    fill->addWidget(m_satPrice, 2, 1);
    fill->addWidget(new QLabel(QStringLiteral("Už papild. žodį/simb. šešt.")), 3, 0);
    fill->addWidget(m_satExtra, 3, 1);
    QPushButton* saturday = plainButton(QStringLiteral("<<šešt."));
    connect(saturday, &QPushButton::clicked, this, &TfmIkainiai::fillSaturday);
    fill->addWidget(saturday, 2, 2, 2, 1);
    side->addLayout(fill);
    QPushButton* add = plainButton(QStringLiteral("Užpildyti lentelę"));
    // The kind is passed as an int because the slot takes an int.
    connect(add, &QPushButton::clicked, this, [this] { pickRubrics(int(RubricPicker::Kind::Ads)); });
    side->addWidget(add);
    side->addStretch();
    pl->addLayout(side);
    tabs->addTab(prices, QStringLiteral("Įkainiai"));

    // ---- "Papildoma informacija" ----
    auto* info = new QWidget;
    auto* il = new QGridLayout(info);
    auto* commission = new QFormLayout;
    commission->addRow(QStringLiteral("Agentūrinė nuolaida %"), contractEdit("komisas1"));
    il->addLayout(commission, 0, 0);
    auto* framed1 = new QFormLayout;
    framed1->addRow(QStringLiteral("Baz. skelbimo žodžių (simb.) sk."), contractEdit("irem_sk"));
    framed1->addRow(QStringLiteral("Kaina"), contractEdit("irem_baze"));
    framed1->addRow(QStringLiteral("Papildomai"), contractEdit("irem_pap"));
    il->addWidget(group(QStringLiteral(" Įrėmintas skelbimas 1 "), framed1), 1, 0);
    auto* framed2 = new QFormLayout;
    framed2->addRow(QStringLiteral("Priedas: "), contractEdit("skantkainisLT5"));
    il->addWidget(group(QStringLiteral(" Įrėmintas skelbimas 2 "), framed2), 2, 0);
    auto* framedJob = new QFormLayout;
    framedJob->addRow(QStringLiteral("Priedas: "), contractEdit("skantkainisLT10"));
    il->addWidget(group(QStringLiteral(" Įrėmintas darbo skelbimas "), framedJob), 3, 0);
    auto* note = new QLabel(QStringLiteral("Jei už įrėmintą skelbimą imamas tik priedas, tai pirmu atveju kaina turi likti 0."));
    note->setWordWrap(true);
    il->addWidget(note, 4, 0);
    auto* discounts = new QVBoxLayout;
    discounts->addWidget(new QLabel(QStringLiteral("Kartojant skelbimą daugiau nei...")));
    m_adDiscounts = new MediaGrid(dm.SKNuolaidosTB,
                                  {{QStringLiteral("kiekis"), QStringLiteral("Kartai"), true, 8},
                                   {QStringLiteral("procentas"), QStringLiteral("Nuolaida, %"), true, 10}},
                                  dialogs);
    discounts->addWidget(m_adDiscounts);
    il->addWidget(group(QStringLiteral(" Nuolaidos "), discounts), 0, 1, 3, 1);
    auto* surcharges = new QFormLayout;
    // Pairs a label with a contract column. Each pair becomes one row of the surcharge form.
    const std::pair<const char*, const char*> lt[] = {
        {"Paryškintas markeriu: +", "skantkainisLT1"}, {"Fiksuota vieta: +", "skantkainisLT2"},
        {"Paryškinimas: +", "skantkainisLT3"},         {"Nuotraukos talpinimas: +", "skantkainisLT4"},
        {"Raudonos raidės: +", "skantkainisLT6"},      {"Pirma pozicija: +", "skantkainisLT7"},
        {"Patalpinimas portale: +", "skantkainisLT8"},
    };
    for (const auto& [label, column] : lt)
        surcharges->addRow(QString::fromUtf8(label), contractEdit(column));
    il->addWidget(group(QStringLiteral(" Antkainiai "), surcharges), 3, 1, 2, 1);
    il->setRowStretch(5, 1);
    tabs->addTab(info, QStringLiteral("Papildoma informacija"));

    // ---- "Neapmokestinama" ----
    auto* free = new QWidget;
    auto* fl = new QVBoxLayout(free);
    auto* wl = new QVBoxLayout;
    m_words = new MediaGrid(dm.SkIkNeskTB, {{QStringLiteral("pavadinimas"), QStringLiteral("Žodis, simbolis"), false, 30}},
                            dialogs);
    wl->addWidget(m_words);
    QPushButton* addWords = plainButton(QStringLiteral("Užpildyti lentelę"));
    connect(addWords, &QPushButton::clicked, this, &TfmIkainiai::pickWords);
    wl->addWidget(addWords, 0, Qt::AlignLeft);
    fl->addWidget(group(QStringLiteral(" Neskaičiuoti "), wl));
    tabs->addTab(free, QStringLiteral("Neapmokestinama"));

    // Discount rows can be appended by hand, but the words grid cannot; its rows come only through
    // pickWords. Deletes go through TariffRules, and the grid is resynced whether or not the
    // delete succeeded.
    for (MediaGrid* g : {m_adDiscounts, m_words}) {
        g->canAppend = g != m_words;
        g->onDelete = [this, g] {
            guarded(m_rules.dialogs(), [&] { m_tariffs->deleteRow(g->dataset()); });
            g->resync();
        };
    }
    return tabs;
}

QWidget* TfmIkainiai::buildAdvertising()
{
    TDM& dm = m_rules.dm();
    Dialogs& dialogs = m_rules.dialogs();
    QTabWidget* tabs = subTabs();

    auto* prices = new QWidget;
    auto* pl = new QHBoxLayout(prices);
    m_advertising = new MediaGrid(dm.REikainTB,
                                  {{QStringLiteral("paslauga"), QStringLiteral("Pavadinimas"), false, 28},
                                   {QStringLiteral("kaina"), QStringLiteral("Kaina 1kv. cm"), true, 10},
                                   {QStringLiteral("kodasie"), QStringLiteral("Rekl. kodas"), false, 8}},
                                  dialogs);
    pl->addWidget(m_advertising, 1);
    auto* side = new QVBoxLayout;
    m_widthsHomeAdvertising = new QWidget;
    // Each width home is a zero-margin container, so the moved group fills it on either tab.
    new QVBoxLayout(m_widthsHomeAdvertising);
    m_widthsHomeAdvertising->layout()->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_widthsHomeAdvertising, 1);
    QPushButton* add = plainButton(QStringLiteral("Užpildyti lentelę"));
    connect(add, &QPushButton::clicked, this, [this] { pickRubrics(int(RubricPicker::Kind::Advertising)); });
    side->addWidget(add);
    pl->addLayout(side);
    tabs->addTab(prices, QStringLiteral("Įkainiai"));

    // the one widths grid moves between the two advertising tabs
    auto* wl = new QVBoxLayout;
    // Only one widths grid exists. It starts in the advertising tab's home, and placeWidths moves
    // it.
    m_widths = new MediaGrid(dm.IkainiaiPlociaiTB, {{QStringLiteral("plotis"), QStringLiteral("Plotis"), true, 10}}, dialogs);
    m_widths->canAppend = true;
    m_widths->onDelete = [this] {
        guarded(m_rules.dialogs(), [&] { m_tariffs->deleteRow(m_rules.dm().IkainiaiPlociaiTB); });
        m_widths->resync();
    };
    m_widths->setMaximumWidth(200);
    wl->addWidget(m_widths);
    m_widthsGroup = group(QStringLiteral(" Stulpelių pločiai "), wl);
    m_widthsHomeAdvertising->layout()->addWidget(m_widthsGroup);

    auto* info = new QWidget;
    auto* il = new QGridLayout(info);
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Agentūrinė nuolaida %"), contractEdit("komisas2"));
    left->addRow(QStringLiteral("Išankstinis apmok., %"), contractEdit("renuolaida1"));
    left->addRow(QStringLiteral("Pateikus maketą, %"), contractEdit("renuolaida2"));
    left->addRow(QStringLiteral("Akcija, %"), contractEdit("renuolaida3"));
    QLineEdit* commitment = contractEdit("renuolaida4");
    commitment->setToolTip(QStringLiteral("Įsipareigojimų vykdymas (ĮV) "));
    auto* commitmentLabel = new QLabel(QStringLiteral("Įsipareig. vykdymas, %"));
    commitmentLabel->setToolTip(QStringLiteral("Įsipareigojimų vykdymas (ĮV) "));
    left->addRow(commitmentLabel, commitment);
    il->addLayout(left, 0, 0);

    auto* kinds = new QGridLayout;
    m_discountKind = new QButtonGroup(this);
    auto* byAmount = new QRadioButton(QStringLiteral("Nuo sumos"));
    auto* byCount = new QRadioButton(QStringLiteral("Nuo kartų"));
    m_discountKind->addButton(byAmount, 0);
    m_discountKind->addButton(byCount, 1);
    m_amountDiscounts = new MediaGrid(dm.ReNuolaidosTB,
                                      {{QStringLiteral("suma"), QStringLiteral("Daugiau nei"), true, 10},
                                       {QStringLiteral("procentas"), QStringLiteral("%"), true, 8}},
                                      dialogs);
    m_countDiscounts = new MediaGrid(dm.ReNuolaidosTB2,
                                     {{QStringLiteral("kiekis"), QStringLiteral("Kartai"), true, 8},
                                      {QStringLiteral("procentas"), QStringLiteral("Nuolaida, %"), true, 10}},
                                     dialogs);
    for (MediaGrid* g : {m_amountDiscounts, m_countDiscounts}) {
        g->canAppend = true;
        g->onDelete = [this, g] {
            guarded(m_rules.dialogs(), [&] { m_tariffs->deleteRow(g->dataset()); });
            g->resync();
        };
    }
    kinds->addWidget(byAmount, 0, 0);
    kinds->addWidget(byCount, 0, 1);
    kinds->addWidget(m_amountDiscounts, 1, 0);
    kinds->addWidget(m_countDiscounts, 1, 1);
    il->addWidget(group(QStringLiteral(" Nuolaidos "), kinds), 1, 0);
    // Stores the chosen discount kind in the contract's renuoltipas and enables the matching grid.
    // The record is put into edit mode but not posted here, so the choice is written on save.
    connect(m_discountKind, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_loading)
            return;
        Dataset& c = m_rules.dm().SutartisTB;
        guarded(m_rules.dialogs(), [&] {
            if (!c.isOpen() || c.recNo() < 0)
                return;
            // edit() is called only when the record is not already being edited, which keeps
            // changes already pending in other contract fields.
            if (!c.isEditing())
                c.edit();
            c.setValue(QStringLiteral("renuoltipas"), id);
        });
        updateDiscountGrids();
    });

    auto* surcharges = new QFormLayout;
    const std::pair<const char*, const char*> re[] = {
        {"Papildoma spalva: +%", "reantkainis1"},
        {"Spalvota reklama: +%", "reantkainis2"},
        {"Reklama šeštadieniniame puslapyje: +%", "reantkainis3"},
        {"Fiksuota vieta (nurodant konkrečią vietą puslapyje): +%", "reantkainis4"},
        {"Reklama penktadieniniame puslapyje: +%", "reantkainis5"},
        {"Politiinė reklama: +%", "reantkainis6"},
    };
    for (const auto& [label, column] : re)
        surcharges->addRow(QString::fromUtf8(label), contractEdit(column));
    il->addWidget(group(QStringLiteral(" Antkainis "), surcharges), 0, 1, 2, 1);
    tabs->addTab(info, QStringLiteral("Papildoma informacija"));
    return tabs;
}

QWidget* TfmIkainiai::buildTextAdvertising()
{
    TDM& dm = m_rules.dm();
    QTabWidget* tabs = subTabs();
    auto* prices = new QWidget;
    auto* pl = new QHBoxLayout(prices);
    m_text = new MediaGrid(dm.TERikainTB,
                           {{QStringLiteral("paslauga"), QStringLiteral("Pavadinimas"), false, 26},
                            {QStringLiteral("cmkiekis"), QStringLiteral("Baz. cm kiekis"), true, 8},
                            {QStringLiteral("kaina"), QStringLiteral("Kaina"), true, 8},
                            {QStringLiteral("papildomai"), QStringLiteral("Pap. už 1kv.cm"), true, 8},
                            {QStringLiteral("kodasie"), QStringLiteral("Tekst. rekl. kodas"), false, 8}},
                           m_rules.dialogs());
    pl->addWidget(m_text, 1);
    auto* side = new QVBoxLayout;
    m_widthsHomeText = new QWidget;
    new QVBoxLayout(m_widthsHomeText);
    m_widthsHomeText->layout()->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_widthsHomeText, 1);
    QPushButton* add = plainButton(QStringLiteral("Užpildyti lentelę"));
    connect(add, &QPushButton::clicked, this, [this] { pickRubrics(int(RubricPicker::Kind::TextAdvertising)); });
    side->addWidget(add);
    pl->addLayout(side);
    tabs->addTab(prices, QStringLiteral("Įkainiai"));

    auto* info = new QWidget;
    auto* il = new QFormLayout(info);
    il->addRow(QStringLiteral("Agentūrinė nuolaida %"), contractEdit("komisas3"));
    il->addRow(new QLabel(QStringLiteral("Papildoma informacija tokia pati kaip ir reklamos atveju")));
    tabs->addTab(info, QStringLiteral("Papildoma informacija"));
    return tabs;
}

QWidget* TfmIkainiai::buildServices()
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    m_services = new MediaGrid(m_rules.dm().KitaIkainiaiTB,
                               {{QStringLiteral("paslauga"), QStringLiteral("Pavadinimas"), false, 28},
                                {QStringLiteral("kaina"), QStringLiteral("Kaina"), true, 8},
                                {QStringLiteral("kainas"), QStringLiteral("Kaina šešt."), true, 8},
                                {QStringLiteral("nuolaida_skaiciuojam"), QStringLiteral("Nuolaida priklauso"), true, 10},
                                {QStringLiteral("kodasie"), QStringLiteral("Kodas"), false, 8}},
                               m_rules.dialogs());
    // Column 3 is nuolaida_skaiciuojam, the fourth entry of the column list above.
    m_services->setItemDelegateForColumn(3, new YesNoDelegate(m_services));
    l->addWidget(m_services, 1);
    auto* side = new QVBoxLayout;
    QPushButton* add = plainButton(QStringLiteral("Užpildyti lentelę"));
    connect(add, &QPushButton::clicked, this, [this] { pickRubrics(int(RubricPicker::Kind::Services)); });
    QPushButton* remove = plainButton(QStringLiteral("Ištrinti"));
    connect(remove, &QPushButton::clicked, this, &TfmIkainiai::deleteService);
    side->addWidget(add);
    side->addWidget(remove);
    side->addStretch();
    l->addLayout(side);
    return w;
}

void TfmIkainiai::placeWidths(int page)
{
    // Page 3 (Tekstinė reklama) takes the group; every other page returns it to the advertising
    // tab. For example, switching from page 3 to page 0 moves it back.
    QWidget* home = page == 3 ? m_widthsHomeText : m_widthsHomeAdvertising;
    if (m_widthsGroup->parentWidget() != home)
        home->layout()->addWidget(m_widthsGroup);
}

void TfmIkainiai::showEvent(QShowEvent* e)
{
    // Each time it is shown, the dialog opens on the first tab and sub-tabs and reloads everything
    // before the base class shows it.
    m_pages->setCurrentIndex(0);
    for (QTabWidget* t : m_subPages)
        t->setCurrentIndex(0);
    resyncAll();
    QDialog::showEvent(e);
}

void TfmIkainiai::resyncAll()
{
    for (MediaGrid* g : {m_ads, m_advertising, m_text, m_services, m_widths, m_adDiscounts, m_amountDiscounts,
                         m_countDiscounts, m_words})
        g->resync();
    // The grids are resynced first, so loadContract and loadAdRow read the datasets' current
    // records.
    loadContract();
    loadAdRow();
}

void TfmIkainiai::loadContract()
{
    m_loading = true;
    m_contract->load();
    const Dataset& c = m_rules.dm().SutartisTB;
    // Without an open contract or a current record, the kind stays null and no button ends up
    // checked.
    const QVariant kind = c.isOpen() && c.recNo() >= 0 ? c.value(QStringLiteral("renuoltipas")) : QVariant();
    // Exclusivity is switched off for a moment because an exclusive group does not allow all its
    // buttons to be unchecked.
    m_discountKind->setExclusive(false);
    for (QAbstractButton* b : m_discountKind->buttons())
        b->setChecked(false);
    m_discountKind->setExclusive(true);
    if (!kind.isNull())
        if (QAbstractButton* b = m_discountKind->button(TariffRules::countDiscountsEnabled(kind) ? 1 : 0))
            b->setChecked(true);
    m_loading = false;
    // Called after m_loading is cleared, so the grids follow the kind that was just loaded.
    updateDiscountGrids();
}

void TfmIkainiai::updateDiscountGrids()
{
    const Dataset& c = m_rules.dm().SutartisTB;
    const QVariant kind = c.isOpen() && c.recNo() >= 0 ? c.value(QStringLiteral("renuoltipas")) : QVariant();
    const bool count = TariffRules::countDiscountsEnabled(kind);
    m_countDiscounts->setEnabled(count);
    m_amountDiscounts->setEnabled(!count);
    // The viewports are repainted so the enabled or disabled look updates at once.
    m_countDiscounts->viewport()->update();
    m_amountDiscounts->viewport()->update();
}

void TfmIkainiai::loadAdRow()
{
    m_loading = true;
    const Dataset& ads = m_rules.dm().SkikainTB;
    const bool has = ads.isOpen() && ads.recNo() >= 0;
    // With no current row, the label is cleared and both counting buttons are disabled further
    // down.
    m_wordsUpTo->setText(has ? ads.displayText(QStringLiteral("zskiekis")) : QString());
    const QVariant counting = has ? ads.value(QStringLiteral("zodis_simbolis")) : QVariant();
    m_counting->setExclusive(false);
    for (QAbstractButton* b : m_counting->buttons())
        b->setChecked(false);
    m_counting->setExclusive(true);
    if (!counting.isNull())
        if (QAbstractButton* b = m_counting->button(counting.toInt() == 1 ? 1 : 0))
            b->setChecked(true);
    for (QAbstractButton* b : m_counting->buttons())
        b->setEnabled(has);
    m_loading = false;
}

void TfmIkainiai::save()
{
    m_tariffs->save();
    // Reloading afterwards makes the discount-kind buttons and grids match the record as it stands
    // after saving.
    loadContract();
}

void TfmIkainiai::fillWeekday()
{
    // All four boxes are stored, although only the weekday pair is used here, so both pairs come
    // back the next time the dialog opens.
    TariffRules::saveFillValues({m_price->text(), m_extra->text(), m_satPrice->text(), m_satExtra->text()});
    guarded(m_rules.dialogs(), [&] { m_tariffs->fillWeekday(m_price->text(), m_extra->text()); });
    m_ads->resync();
}

void TfmIkainiai::fillSaturday()
{
    TariffRules::saveFillValues({m_price->text(), m_extra->text(), m_satPrice->text(), m_satExtra->text()});
    guarded(m_rules.dialogs(), [&] { m_tariffs->fillSaturday(m_satPrice->text(), m_satExtra->text()); });
    m_ads->resync();
}

void TfmIkainiai::pickRubrics(int kind)
{
    RubricPicker picker(m_rules.dm(), RubricPicker::Kind(kind));
    // If the picker cannot be opened, no selection window is shown.
    if (!guarded(m_rules.dialogs(), [&] { picker.open(); }))
        return;
    {
        TfmPaslaugosSelect w(picker, m_rules.dialogs(), this);
        w.exec();
    }
    guarded(m_rules.dialogs(), [&] { picker.close(); });
    loadContract();
    // All four tariff grids are resynced, whichever kind was picked. The contract is reloaded as
    // well.
    for (MediaGrid* g : {m_ads, m_advertising, m_text, m_services})
        g->resync();
}

void TfmIkainiai::pickWords()
{
    WordPicker picker(m_rules.dm());
    if (!guarded(m_rules.dialogs(), [&] { picker.open(); }))
        return;
    {
        TfmNeskselect w(picker, m_rules.dialogs(), this);
        w.exec();
    }
    guarded(m_rules.dialogs(), [&] { picker.close(); });
    m_words->resync();
}

void TfmIkainiai::showBreakdown()
{
    QString caption;
    // The breakdown window's caption comes from openBreakdown. A failure there skips the window
    // and closeBreakdown.
    if (!guarded(m_rules.dialogs(), [&] { caption = m_tariffs->openBreakdown(); }))
        return;
    {
        TfmIkainiaiSmulkiau w(*m_tariffs, m_rules.dm().Skirstymas_smulkiauTB, m_rules.dialogs(), caption, this);
        w.exec();
    }
    guarded(m_rules.dialogs(), [&] { m_tariffs->closeBreakdown(); });
    // The ad grid is resynced so that bold rows follow any breakdown rows added or removed.
    m_ads->resync();
}

void TfmIkainiai::deleteService()
{
    guarded(m_rules.dialogs(), [&] { m_tariffs->deleteService(); });
    m_services->resync();
}

void TfmIkainiai::reject()
{
    // The dialog stays open only when closeWindow ran and returned false. Only then are the fill
    // values and placement left unsaved.
    bool close = true;
    guarded(m_rules.dialogs(), [&] { close = m_tariffs->closeWindow(); });
    if (!close)
        return;
    TariffRules::saveFillValues({m_price->text(), m_extra->text(), m_satPrice->text(), m_satExtra->text()});
    savePlacement(this, kGroup);
    QDialog::reject();
}

} // namespace qav
