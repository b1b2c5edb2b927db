/*
 * Builds the client card: a four-tab modal editor bound to KlientaiTB's current record through a
 * FieldBinder, plus the partner contracts grid on TarptSutTB. The binder loads the record into the
 * widgets on each show and after each save or code check. ClientRules decides which tab may be
 * entered, whether the code passes, how the card is saved and whether it may close. The Uždaryti
 * button and the window frame both close through tryClose, which posts a pending contract edit and
 * asks closeCard. openClient and newClientForOrder are the static entry points: the first runs the
 * card inside TDM's OpenClientCard, and the second prepares a fresh record with a proposed name
 * and returns what the card saved.
 */
#include "reference/windows/TfmKliento_Korta.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/windows/EditingDatasetModel.h"
#include "reference/windows/FieldBinder.h"
#include "reference/windows/WindowPlacement.h"
#include "ui/windows/TFilterGrid.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qav {

namespace {
// Object name and settings key for the card's placement.
const QString kName = QStringLiteral("TfmKliento_Korta");

ClientDocumentsOpener& documentsOpener()
{
    // One opener for the whole program. It is empty until setClientDocumentsOpener assigns one,
    // and while empty, documents() shows an info message instead.
    static ClientDocumentsOpener opener;
    return opener;
}

// The "Media" column of the partner contracts: shows the outlet's name for `sid` and
// offers the outlets by name when edited.
class MediaDelegate : public QStyledItemDelegate {
public:
    MediaDelegate(QList<QPair<qint64, QString>> media, QObject* parent) : QStyledItemDelegate(parent), m_media(std::move(media)) {}
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        // The cell text may carry non-breaking or plain spaces as group separators, which are
        // stripped before parsing, e.g. "1 234" becomes 1234. An id that is not in the list is
        // shown unchanged.
        const qint64 id = value.toString().remove(QChar(0xA0)).remove(u' ').toLongLong();
        for (const auto& m : m_media)
            if (m.first == id)
                return m.second;
        return value.toString();
    }
    // a name, not the number the column holds: read from the left
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The editor lists every outlet by name with its id as item data, in the order the query
        // returned them.
        auto* c = new QComboBox(parent);
        for (const auto& m : m_media)
            c->addItem(m.second, m.first);
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* c = static_cast<QComboBox*>(editor);
        // findData returns -1 for an id not in the list, which leaves the combo with no selection.
        c->setCurrentIndex(c->findData(index.data(Qt::EditRole).toLongLong()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* c = static_cast<QComboBox*>(editor);
        // With no selection the cell keeps its old value; otherwise the chosen id, not the name,
        // is written.
        if (c->currentIndex() >= 0)
            model->setData(index, c->currentData());
    }

private:
    QList<QPair<qint64, QString>> m_media;
};

QLineEdit* line(QWidget* parent, int maxLen)
{
    auto* e = new QLineEdit(parent);
    // Zero or a negative length leaves Qt's default limit.
    if (maxLen > 0)
        e->setMaxLength(maxLen);
    return e;
}

// Builds one address tab. The same seven columns serve both addresses: an empty prefix binds e.g.
// "adresas", and the prefix "n" binds "nadresas". The address is limited to 100 characters, the
// postal code to 10 and the rest to 50.
QWidget* addressPage(FieldBinder& b, const QString& prefix)
{
    auto* w = new QWidget;
    auto* f = new QFormLayout(w);
    const char* const cols[][2] = {{"adresas", "Adresas"}, {"miestas", "Miestas"}, {"pasto_indeksas", "Pašto indeksas"},
                                   {"telefonas", "Telefonas"}, {"mobtelefonas", "Mob. telefonas"}, {"faksas", "Faksas"},
                                   {"namutel", "Darbo tel."}};
    for (const auto& c : cols) {
        const QString col = QString::fromLatin1(c[0]);
        auto* e = line(w, col == QLatin1String("adresas") ? 100 : (col == QLatin1String("pasto_indeksas") ? 10 : 50));
        b.text(e, prefix + col);
        f->addRow(QString::fromUtf8(c[1]), e);
    }
    return w;
}
} // namespace

void setClientDocumentsOpener(ClientDocumentsOpener opener)
{
    // Replaces the opener for every card opened afterwards.
    documentsOpener() = std::move(opener);
}

TfmKliento_Korta::TfmKliento_Korta(ClientRules& rules, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_rules(rules), m_dm(rules.dm()),
      m_dialogs(rules.dialogs())
{
    setObjectName(kName);
    setWindowTitle(QStringLiteral("Kliento kortelė"));
    Dataset& k = m_dm.KlientaiTB;
    // The card owns the binder and deletes it in the destructor. Each b.text, check, combo, memo
    // or date call ties one widget to a KlientaiTB column.
    m_binder = new FieldBinder(k);
    m_binder->failed = [this](const QString& t) { m_dialogs.error(generalErrorText(t)); };
    FieldBinder& b = *m_binder;

    m_pages = new QTabWidget(this);

    // 1. general
    auto* general = new QWidget;
    auto* g = new QGridLayout(general);
    m_name = line(general, 200);
    b.text(m_name, QStringLiteral("pavadinimas"));
    auto* nameBox = new QVBoxLayout;
    nameBox->addWidget(new QLabel(QStringLiteral("Pavadinimas"), general));
    nameBox->addWidget(m_name);
    nameBox->addWidget(new QLabel(QStringLiteral("(vardas,pavardė)"), general));
    g->addLayout(nameBox, 0, 0, 1, 4);
    auto* natural = new QCheckBox(QStringLiteral(" Fizinis asmuo"), general);
    b.check(natural, QStringLiteral("tipas"), 0, 1);
    g->addWidget(natural, 1, 0);
    auto* status = new QComboBox(general);
    status->addItem(QStringLiteral("Neaktyvus"), 0);
    status->addItem(QStringLiteral("Aktyvus"), 1);
    b.combo(status, QStringLiteral("aktyvus"));
    g->addWidget(new QLabel(QStringLiteral("Statusas"), general), 1, 2);
    g->addWidget(status, 1, 3);
    // The Kodas box starts checked, and its state is passed to checkCode when the code field is
    // left.
    m_codeBox = new QCheckBox(QStringLiteral("Kodas"), general);
    m_codeBox->setChecked(true);
    m_code = line(general, 11);
    b.text(m_code, QStringLiteral("kodas"));
    // editingFinished fires on Enter or when focus leaves the field; onCodeLeft then checks the
    // code.
    connect(m_code, &QLineEdit::editingFinished, this, &TfmKliento_Korta::onCodeLeft);
    g->addWidget(m_codeBox, 2, 0);
    g->addWidget(m_code, 2, 1);
    auto* vat = line(general, 14);
    b.text(vat, QStringLiteral("pvmkodas"), FieldBinder::Kind::Upper);
    g->addWidget(new QLabel(QStringLiteral("PVM kodas:"), general), 2, 2);
    g->addWidget(vat, 2, 3);
    auto* email = line(general, 150);
    b.text(email, QStringLiteral("email"));
    g->addWidget(new QLabel(QStringLiteral("E-mail"), general), 3, 0);
    g->addWidget(email, 3, 1, 1, 3);
    auto* email2 = line(general, 150);
    auto* email3 = line(general, 150);
    b.text(email2, QStringLiteral("email2"));
    b.text(email3, QStringLiteral("email3"));
    g->addWidget(new QLabel(QStringLiteral("Papildomi e-mail'ai"), general), 4, 0);
    g->addWidget(email2, 4, 1);
    g->addWidget(email3, 4, 2, 1, 2);
    auto* account = line(general, 50);
    auto* bank = line(general, 200);
    b.text(account, QStringLiteral("saskaita"), FieldBinder::Kind::Upper);
    b.text(bank, QStringLiteral("bankas"));
    g->addWidget(new QLabel(QStringLiteral("A/s, Bankas"), general), 5, 0);
    g->addWidget(account, 5, 1);
    g->addWidget(bank, 5, 2, 1, 2);
    auto* country = line(general, 50);
    b.text(country, QStringLiteral("salis"));
    g->addWidget(new QLabel(QStringLiteral("Šalis"), general), 6, 0);
    g->addWidget(country, 6, 1);
    auto* vip = new QCheckBox(QStringLiteral("VIP"), general);
    b.check(vip, QStringLiteral("vip"));
    auto* partner = new QCheckBox(QStringLiteral("Tarpininkas"), general);
    b.check(partner, QStringLiteral("tarpininkas"));
    // Toggling Tarpininkas updates whether the partner contracts tab is enabled.
    connect(partner, &QCheckBox::toggled, this, [this] { updatePartnerTab(); });
    g->addWidget(vip, 6, 2);
    g->addWidget(partner, 6, 3);
    auto* addresses = new QTabWidget(general);
    addresses->addTab(addressPage(b, QString()), QStringLiteral("Registracijos adresas"));
    addresses->addTab(addressPage(b, QStringLiteral("n")), QStringLiteral("Adresas priminimams, korespondencijai"));
    g->addWidget(addresses, 7, 0, 1, 4);
    auto* comments = new QPlainTextEdit(general);
    b.memo(comments, QStringLiteral("komentarai"));
    g->addWidget(new QLabel(QStringLiteral("Komentarai"), general), 8, 0);
    g->addWidget(comments, 9, 0, 1, 4);
    m_pages->addTab(general, QStringLiteral("Bendri duomenys"));

    // 2. representative
    auto* rep = new QWidget;
    auto* r = new QVBoxLayout(rep);
    // Builds two representative boxes. The empty suffix binds asmuo, asmens_telefonas1,
    // asmens_telefonas2 and aemail; "2" binds asmuo2, asmens_telefonas12, asmens_telefonas22 and
    // aemail2. The phone names are written in full because there the 2 follows the phone's own
    // number.
    for (const QString& suffix : {QString(), QStringLiteral("2")}) {
        auto* box = new QGroupBox(QStringLiteral(" Atsakingas asmuo "), rep);
        auto* f = new QFormLayout(box);
        auto* who = line(box, 60);
        auto* p1 = line(box, 50);
        auto* p2 = line(box, 50);
        auto* mail = line(box, 200);
        b.text(who, QStringLiteral("asmuo") + suffix);
        b.text(p1, suffix.isEmpty() ? QStringLiteral("asmens_telefonas1") : QStringLiteral("asmens_telefonas12"));
        b.text(p2, suffix.isEmpty() ? QStringLiteral("asmens_telefonas2") : QStringLiteral("asmens_telefonas22"));
        b.text(mail, QStringLiteral("aemail") + suffix);
        auto* phones = new QHBoxLayout;
        phones->addWidget(p1);
        phones->addWidget(p2);
        f->addRow(QStringLiteral("Vardas, pavardė"), who);
        f->addRow(QStringLiteral("Telefonai"), phones);
        f->addRow(QStringLiteral("Email"), mail);
        r->addWidget(box);
    }
    auto* discount = new QGroupBox(QStringLiteral(" Klientui siūloma nuolaida "), rep);
    auto* df = new QFormLayout(discount);
    auto* nuol = line(discount, 20);
    auto* extra = line(discount, 20);
    b.text(nuol, QStringLiteral("nuolaida"), FieldBinder::Kind::Number);
    b.text(extra, QStringLiteral("papildoma_nuolaida"), FieldBinder::Kind::Number);
    // "Spec. kaina" = specialioji kaina: the client's orders are priced by hand, per date
    auto* special = new QCheckBox(QStringLiteral("Spec. kaina"), discount);
    b.check(special, QStringLiteral("spec_kaina"));
    df->addRow(QStringLiteral("Nuolaida, %"), nuol);
    df->addRow(QStringLiteral("Papildoma nuolaida agentūrai, %"), extra);
    df->addRow(QString(), special);
    r->addWidget(discount);
    auto* owner = new QComboBox(rep);
    // Item data 0 stands for no owner; the staff entries follow, each with its id as data.
    owner->addItem(QStringLiteral("Kieno klientas???"), 0);
    Dataset& staff = m_dm.VadybSelectADS;
    guarded(m_dialogs, [&] {
        if (!staff.isOpen())
            staff.open();
        for (int i = 0; i < staff.recordCount(); ++i) {
            // Each name is "surname firstname", trimmed so a missing part leaves no stray space.
            // If the staff list fails to open, only the first item remains.
            const QString who = (staff.valueAt(i, staff.columnIndex(QStringLiteral("pavarde"))).toString() + QStringLiteral(" ")
                                 + staff.valueAt(i, staff.columnIndex(QStringLiteral("vardas"))).toString()).trimmed();
            owner->addItem(who, staff.idAt(i));
        }
    });
    b.combo(owner, QStringLiteral("priklausoid"), [](const QVariant& v) { return QStringLiteral("ID %1").arg(v.toLongLong()); }, 0);
    r->addWidget(owner);
    auto* mediaCode = new QGroupBox(QStringLiteral(" Kliento kodas, rašomas prie užsakymų "), rep);
    auto* mc = new QHBoxLayout(mediaCode);
    auto* mce = line(mediaCode, 10);
    b.text(mce, QStringLiteral("kliento_kodas_media"));
    mc->addWidget(mce);
    r->addWidget(mediaCode);
    r->addStretch();
    m_pages->addTab(rep, QStringLiteral(" Kliento atstovas, kita "));

    // 3. partner contracts
    m_partnerPage = new QWidget;
    auto* pc = new QVBoxLayout(m_partnerPage);
    auto* an = new QCheckBox(QStringLiteral("Sąskaitose nurodyti agentūrinę nuolaidą"), m_partnerPage);
    b.check(an, QStringLiteral("taikytiAN"));
    pc->addWidget(an);
    auto* rateRow = new QHBoxLayout;
    m_media = new QComboBox(m_partnerPage);
    m_media->setPlaceholderText(QStringLiteral("Pasirinkite media"));
    QList<QPair<qint64, QString>> media;
    guarded(m_dialogs, [&] {
        Database& db = m_dm.db();
        // One query supplies the outlets for both the rate combo and the grid's media column,
        // sorted by the dialect's order expression for pavadinimas. If the query fails, both stay
        // empty.
        auto rows = db.query(QStringLiteral("select id, pavadinimas from skelbikai order by ")
                             + db.dialect().orderText(QStringLiteral("pavadinimas")));
        for (int i = 0; i < rows->rowCount(); ++i)
            media.append({rows->value(i, 0).toLongLong(), rows->value(i, 1).toString()});
    });
    for (const auto& m : media)
        m_media->addItem(m.second, m.first);
    // No outlet is selected at first, so the placeholder shows and setRate passes 0 unless the
    // user picks one.
    m_media->setCurrentIndex(-1);
    m_from = new QDateEdit(m_partnerPage);
    m_to = new QDateEdit(m_partnerPage);
    m_from->setCalendarPopup(true);
    m_to->setCalendarPopup(true);
    auto* rate = new QPushButton(QStringLiteral("Nustatyti skelb. nuolaidos tarifą"), m_partnerPage);
    connect(rate, &QPushButton::clicked, this, &TfmKliento_Korta::setRate);
    rateRow->addWidget(m_media, 2);
    rateRow->addWidget(m_from);
    rateRow->addWidget(new QLabel(QStringLiteral("<->"), m_partnerPage));
    rateRow->addWidget(m_to);
    rateRow->addWidget(rate);
    pc->addLayout(rateRow);
    m_info = new QLabel(m_partnerPage);
    pc->addWidget(m_info);
    m_contracts = new TFilterGrid(m_partnerPage);
    m_contractModel = new EditingDatasetModel(m_dm.TarptSutTB, this);
    m_contractModel->setColumns({{QStringLiteral("sid"), QStringLiteral("Media"), true, 30},
                                 {QStringLiteral("data"), QStringLiteral("Sut. data"), true, 13},
                                 {QStringLiteral("numeris"), QStringLiteral("Sut. Nr."), true, 10},
                                 {QStringLiteral("nuo"), QStringLiteral("Gal. nuo"), true, 13},
                                 {QStringLiteral("iki"), QStringLiteral("Iki"), true, 13},
                                 {QStringLiteral("skelbimas"), QStringLiteral("Skelbimai"), true, 9},
                                 {QStringLiteral("reklama"), QStringLiteral("Reklama"), true, 9},
                                 {QStringLiteral("paslauga"), QStringLiteral("Paslaugos"), true, 9}});
    m_contractModel->failed = [this](const QString& t) { m_dialogs.error(generalErrorText(t)); };
    m_contracts->setModel(m_contractModel);
    m_contracts->setDialogs(&m_dialogs);
    // The delegate gets its own copy of the media list. The grid is its parent, so it is destroyed
    // with the grid.
    m_contracts->setItemDelegateForColumn(0, new MediaDelegate(media, m_contracts));
    pc->addWidget(m_contracts, 1);
    auto* contractButtons = new QHBoxLayout;
    auto* addContract = new QPushButton(QStringLiteral("Nauja sutartis"), m_partnerPage);
    auto* saveContract = new QPushButton(QStringLiteral("Įrašyti sutartį"), m_partnerPage);
    auto* delContract = new QPushButton(QStringLiteral("Šalinti sutartį"), m_partnerPage);
    connect(addContract, &QPushButton::clicked, this, [this] {
        guarded(m_dialogs, [&] {
            Dataset& c = m_dm.TarptSutTB;
            // If the dataset is still closed, the current client's contracts are read first. Then
            // an empty contract row is appended and the grid moves onto it.
            if (!c.isOpen())
                m_rules.readPartnerContracts();
            c.append();
            m_contracts->followDataset();
        });
    });
    // Stores the edited contract now; tryClose also posts a contract still in edit.
    connect(saveContract, &QPushButton::clicked, this, [this] { guarded(m_dialogs, [&] { m_dm.TarptSutTB.post(); }); });
    connect(delContract, &QPushButton::clicked, this, [this] {
        guarded(m_dialogs, [&] {
            Dataset& c = m_dm.TarptSutTB;
            // Only a stored row can be removed, and only after confirmation.
            if (c.isOpen() && !c.isEmpty() && m_dialogs.confirm(QStringLiteral("Ištrinti pasirinktą sutartį?")))
                c.remove();
        });
    });
    contractButtons->addWidget(addContract);
    contractButtons->addWidget(saveContract);
    contractButtons->addWidget(delContract);
    contractButtons->addStretch();
    pc->addLayout(contractButtons);
    m_pages->addTab(m_partnerPage, QStringLiteral("Sutartys su tarpininku"));

    // 4. contract with the client
    auto* cc = new QWidget;
    auto* cf = new QFormLayout(cc);
    auto* has = new QCheckBox(QStringLiteral("Klientas turi sutartį su įmone dėl atidėtų mokėjimų"), cc);
    b.check(has, QStringLiteral("sutartis_yra"));
    cf->addRow(has);
    auto* until = new QDateEdit(cc);
    until->setCalendarPopup(true);
    until->setMinimumDate(QDate(1899, 12, 30));
    // QDateEdit shows the special value text when its date equals the minimum, so that date
    // appears blank.
    until->setSpecialValueText(QStringLiteral(" "));
    b.date(until, QStringLiteral("sutartis_data"));
    cf->addRow(QStringLiteral("Sutartis galioja iki:"), until);
    auto* credit = line(cc, 20);
    b.text(credit, QStringLiteral("sutartis_kredito_suma"), FieldBinder::Kind::Number);
    cf->addRow(QStringLiteral("Kredito limitas:"), credit);
    auto* term = line(cc, 6);
    b.text(term, QStringLiteral("kterminas"), FieldBinder::Kind::Integer);
    cf->addRow(QStringLiteral("Terminas apmokėjimui kalend. dienomis:"), term);
    auto* debt = line(cc, 20);
    b.text(debt, QStringLiteral("skola"), FieldBinder::Kind::Number);
    cf->addRow(QStringLiteral("Kliento skola"), debt);
    auto* notes = new QPlainTextEdit(cc);
    b.memo(notes, QStringLiteral("sutartis_pastabos"));
    cf->addRow(QStringLiteral("Komentarai:"), notes);
    m_pages->addTab(cc, QStringLiteral("Sutartis su klientu"));
    // Connected only after all four tabs exist, so adding the first tab, which makes it current,
    // does not run the access check.
    connect(m_pages, &QTabWidget::currentChanged, this, &TfmKliento_Korta::onPageChanged);

    // buttons
    auto* saveBtn = new QPushButton(QStringLiteral("Į&rašyti"), this);
    auto* docs = new QPushButton(QStringLiteral("Priedai"), this);
    docs->setToolTip(QStringLiteral("Papildomi dokumentai, kopijos"));
    auto* closeBtn = new QPushButton(QStringLiteral("&Uždaryti"), this);
    connect(saveBtn, &QPushButton::clicked, this, &TfmKliento_Korta::save);
    connect(docs, &QPushButton::clicked, this, &TfmKliento_Korta::documents);
    connect(closeBtn, &QPushButton::clicked, this, &TfmKliento_Korta::reject);
    saveBtn->setAutoDefault(false);
    docs->setAutoDefault(false);
    closeBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveBtn);
    buttons->addWidget(docs);
    buttons->addWidget(closeBtn);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_pages);
    lay->addLayout(buttons);
    resize(860, 620);
    restorePlacement(this, kName);
}

TfmKliento_Korta::~TfmKliento_Korta()
{
    // The widgets are Qt children and are destroyed with the dialog; the binder is a plain object
    // and is freed here.
    delete m_binder;
}

void TfmKliento_Korta::setPartnerCaption(bool partner)
{
    setWindowTitle(partner ? QStringLiteral("Tarpininko kortelė") : QStringLiteral("Kliento kortelė"));
}

void TfmKliento_Korta::reload()
{
    m_binder->load();
    updatePartnerTab();
}

// The partner contracts tab looks disabled for a client who is not a partner, so a
// click on it is not silently sent back to the first page.
void TfmKliento_Korta::updatePartnerTab()
{
    // m_partnerPage is null until the constructor builds the third tab, and the Tarpininkas toggle
    // is connected before that.
    if (!m_partnerPage)
        return;
    // Whether the tab is enabled comes from ClientRules, not directly from the checkbox.
    m_pages->setTabEnabled(m_pages->indexOf(m_partnerPage), m_rules.partnerPageEnabled());
}

void TfmKliento_Korta::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // m_pageGuard stops onPageChanged from running its access check while the card is reset to the
    // first tab.
    m_pageGuard = true;
    m_pages->setCurrentIndex(0);
    m_pageGuard = false;
    // reload fills every bound widget from KlientaiTB's current record and then updates the
    // partner tab.
    reload();
    QDate first, last;
    // The rate period defaults to the previous calendar month as ClientRules::previousMonth
    // computes it, and the last rate message is cleared.
    ClientRules::previousMonth(QDate::currentDate(), first, last);
    m_from->setDate(first);
    m_to->setDate(last);
    m_info->clear();
    m_name->setFocus();
}

void TfmKliento_Korta::onPageChanged(int page)
{
    if (m_pageGuard)
        return;
    // If the check throws, allowed stays at the general page and the card returns there.
    int allowed = ClientRules::GeneralPage;
    guarded(m_dialogs, [&] {
        updatePartnerTab();
        allowed = m_rules.allowedPage(page, CurrentUser().accessLevel, CurrentUser().userId);
    });
    // A refused tab is replaced by the page ClientRules allows. The guard stops this second switch
    // from being checked again.
    if (allowed != page) {
        m_pageGuard = true;
        m_pages->setCurrentIndex(allowed);
        m_pageGuard = false;
    }
    // Entering the contracts tab re-reads the model so it shows the current TarptSutTB rows.
    if (page == ClientRules::PartnerContractsPage)
        m_contractModel->reset();
}

void TfmKliento_Korta::onCodeLeft()
{
    // Both branches reload the bound widgets from the record after checkCode. When checkCode
    // returns true, the code field takes focus with its text selected for retyping.
    if (m_rules.checkCode(m_codeBox->isChecked())) {
        m_binder->load();
        m_code->setFocus();
        m_code->selectAll();
        return;
    }
    m_binder->load();
}

void TfmKliento_Korta::save()
{
    guarded(m_dialogs, [&] {
        // reload is skipped when saveCard throws, so the widgets keep what the user typed.
        m_rules.saveCard();
        reload();
    });
}

void TfmKliento_Korta::documents()
{
    guarded(m_dialogs, [&] {
        // The documents belong to a stored client, so the card is saved first. Nothing opens if
        // saving fails or the record still has no id.
        if (!m_rules.saveCard())
            return;
        reload();
        Dataset& k = m_dm.KlientaiTB;
        if (!k.isOpen() || k.isEmpty() || k.isNull(QStringLiteral("id")))
            return;
        if (!documentsOpener()) {
            m_dialogs.info(QStringLiteral("Priedų langas šioje programos versijoje dar neprieinamas."));
            return;
        }
        documentsOpener()(k.value(QStringLiteral("id")).toLongLong(), this);
    });
}

void TfmKliento_Korta::setRate()
{
    guarded(m_dialogs, [&] {
        // setAdDiscountRate receives the current message by reference and may replace it. The
        // contracts grid is re-read afterwards.
        QString info = m_info->text();
        const qint64 media = m_media->currentIndex() >= 0 ? m_media->currentData().toLongLong() : 0;
        m_rules.setAdDiscountRate(media, m_from->date(), m_to->date(), info);
        m_info->setText(info);
        m_contractModel->reset();
    });
}

bool TfmKliento_Korta::tryClose()
{
    // Once a close has succeeded, later calls return true without asking closeCard again.
    if (m_closing)
        return true;
    bool ok = false;
    guarded(m_dialogs, [&] {
        if (m_dm.TarptSutTB.isEditing())
            m_dm.TarptSutTB.post();
        // closeCard is told whether the card was opened for an order and gets m_saved to fill.
        ok = m_rules.closeCard(m_forOrder, &m_saved);
    });
    if (!ok) {
        // A refused close reloads the widgets and keeps the card open.
        reload();
        return false;
    }
    m_closing = true;
    savePlacement(this, kName);
    return true;
}

void TfmKliento_Korta::reject()
{
    if (tryClose())
        QDialog::reject();
}

void TfmKliento_Korta::closeEvent(QCloseEvent* e)
{
    // Closing from the window frame takes the same route as the Uždaryti button.
    if (tryClose())
        e->accept();
    else
        e->ignore();
}

void TfmKliento_Korta::openClient(ClientRules& rules, qint64 clientId, QWidget* parent)
{
    // OpenClientCard receives the id and a callback. The card is built and run modally inside that
    // callback, so it exists only for the call.
    rules.dm().OpenClientCard(clientId, [&] {
        TfmKliento_Korta card(rules, parent);
        card.exec();
    });
}

ClientRules::SavedClient TfmKliento_Korta::newClientForOrder(ClientRules& rules, const QString& proposedName, QWidget* parent)
{
    Dataset& k = rules.dm().KlientaiTB;
    // KlientaiTB is switched to the query with id=0 and a record is inserted, so any list it was
    // showing is gone. The card then edits the new record with the proposed name filled in.
    k.close();
    k.clearParams();
    k.setSql(QStringLiteral("select * from klientai where id=0"));
    k.open();
    k.insert();
    k.setValue(QStringLiteral("pavadinimas"), proposedName);
    TfmKliento_Korta card(rules, parent);
    // For-order mode is passed on to closeCard, and the saved client is read from the card after
    // exec returns.
    card.setForOrder(true);
    card.exec();
    return card.savedClient();
}

} // namespace qav
