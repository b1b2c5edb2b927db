/*
 * Edits the single db_info record held in m_info through a tabbed dialog. Each field is built with
 * a binding: a load lambda that copies the record's value into the widget and a change handler
 * that writes the widget back through store. loadFields runs every load lambda while m_loading is
 * set, so the widgets' own change signals write nothing back during loading. Parameters opens,
 * saves and checks the record on first show, on "Įrašyti" and on close, and LockPassword handles
 * the two password panels.
 */
#include "app/windows/Tfmparametrai.h"
#include "app/LockPassword.h"
#include "app/Parameters.h"
#include "data/CurrentUser.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include "ui/report/RichText.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qav {

namespace {
const QString kGroup = QStringLiteral("Parametrai");
const QString kGeometry = QStringLiteral("Geometry");

// Returns the schema length of a db_info column, matched ignoring case; 0 when the table or column
// is not in the schema or has no length, and then no limit is set.
int columnLength(const QString& field)
{
    if (const TableDef* t = Schema::instance().table(QStringLiteral("db_info")))
        for (const ColumnDef& c : t->columns)
            if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                return c.length;
    return 0;
}

// Buttons are made non-auto-default, so pressing Enter in a field does not trigger "Įrašyti" or
// close the dialog.
QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}
} // namespace

Tfmparametrai::Tfmparametrai(Dataset& info, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_info(info), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Tfmparametrai"));
    setWindowTitle(QStringLiteral("Parametrai"));
    setModal(true);

    m_pages = new QTabWidget(this);
    // The first tab is left as an empty page, and the dialog opens on the system settings tab at
    // index 1.
    m_pages->addTab(new QWidget, QStringLiteral("Individualūs nustatymai"));
    m_pages->addTab(buildSystemPage(), QStringLiteral("Sistemos nustatymai"));
    m_pages->addTab(buildOtherPage(), QStringLiteral("Kita"));
    m_pages->setCurrentIndex(1);

    auto* save = button(QStringLiteral("Įrašyti"), this);
    save->setObjectName(QStringLiteral("Irasyti"));
    auto* close = button(QStringLiteral("Uždaryti"), this);
    close->setObjectName(QStringLiteral("Uzdaryti"));
    connect(save, &QPushButton::clicked, this, &Tfmparametrai::save);
    connect(close, &QPushButton::clicked, this, &Tfmparametrai::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // Tab order: the pages top to bottom, then the buttons.
    const char* order[] = {"pavadinimas", "kodas", "pvm_kodas", "adresas", "telefonas", "saskaita", "bankas",
                           "sistema_param1", "saskpastaba", "priedai_diske", "priedu_adresas", "redakcija",
                           "uzsak_num_tipas_0", "uzsak_num_tipas_1", "uzsak_num_tipas_2", "uzsak_nr", "serija",
                           "sask_nr", "sask_sud_sk", "uzsakymas_pastaba", "terminas", "i1", "i3",
                           "SlaptazodzioKeitimas", "Senas", "Naujas", "Pakartokite", "Keisti", "Irasyti", "Uzdaryti"};
    QWidget* previous = nullptr;
    // Names with no matching widget are skipped, and the chain continues from the last widget
    // found, so the remaining ones stay in sequence.
    for (const char* name : order) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(name));
        if (previous && w)
            setTabOrder(previous, w);
        previous = w ? w : previous;
    }

    // The saved geometry is stored as Base64 text; an empty or unusable value falls back to a size
    // of at least 680 by 540.
    const QByteArray geometry = QByteArray::fromBase64(Settings::read(kGroup, kGeometry).toLatin1());
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(sizeHint().expandedTo(QSize(680, 540)));
}

// Defaulted out of line, so members whose types are only declared in the header are complete where
// they are destroyed.
Tfmparametrai::~Tfmparametrai() = default;

// Builds a field editor named after its column. Integer fields accept whole numbers only and store
// a null value when emptied, so clearing a counter writes null rather than 0; text fields are
// limited to the column length.
QLineEdit* Tfmparametrai::lineEdit(const QString& field, bool integer)
{
    auto* e = new QLineEdit;
    e->setObjectName(field);
    if (integer) {
        e->setValidator(new QIntValidator(e));
        // textEdited fires only on typing, not on the setText in the load lambda, so loading never
        // writes these fields back.
        connect(e, &QLineEdit::textEdited, this, [this, field](const QString& t) {
            store(field, t.trimmed().isEmpty() ? QVariant() : QVariant(t.toInt()));
        });
    } else {
        if (const int len = columnLength(field); len > 0)
            e->setMaxLength(len);
        connect(e, &QLineEdit::textEdited, this, [this, field](const QString& t) { store(field, t); });
    }
    // The load lambda shows an empty text when the record set has no row.
    bind(field, [this, e, field] { e->setText(m_info.isEmpty() ? QString() : m_info.value(field).toString()); });
    return e;
}

void Tfmparametrai::bind(const QString& field, std::function<void()> load)
{
    // Bindings run in the order they were made, which is the order the pages build their widgets.
    m_bindings.append({field, std::move(load)});
}

void Tfmparametrai::store(const QString& field, const QVariant& value)
{
    // Loading sets widgets programmatically, and their change signals would otherwise write the
    // loaded values back and put the record into edit mode.
    if (m_loading)
        return;
    guarded(m_dialogs, [&] {
        // The first change puts the record into edit mode; later changes reuse that edit.
        if (!m_info.isEditing())
            m_info.edit();
        m_info.setValue(field, value);
    });
}

void Tfmparametrai::loadFields()
{
    m_loading = true;
    guarded(m_dialogs, [&] {
        // A closed record set leaves every widget as it was.
        if (!m_info.isOpen())
            return;
        for (const Binding& b : m_bindings)
            b.load();
    });
    // Cleared after the guarded call, so store works again once loading is over.
    m_loading = false;
    // The logo is refreshed on each load because it comes from the record rather than from a
    // binding.
    showLogo();
}

QWidget* Tfmparametrai::buildSystemPage()
{
    auto* page = new QWidget;

    auto* company = new QFormLayout;
    company->addRow(QStringLiteral("Pavadinimas"), lineEdit(QStringLiteral("pavadinimas")));
    company->addRow(QStringLiteral("Kodas"), lineEdit(QStringLiteral("kodas")));
    company->addRow(QStringLiteral("PVM mok. kodas"), lineEdit(QStringLiteral("pvm_kodas")));
    company->addRow(QStringLiteral("Adresas"), lineEdit(QStringLiteral("adresas")));
    company->addRow(QStringLiteral("Telefonai"), lineEdit(QStringLiteral("telefonas")));
    company->addRow(QStringLiteral("Sąskaita"), lineEdit(QStringLiteral("saskaita")));
    company->addRow(QStringLiteral("Bankas"), lineEdit(QStringLiteral("bankas")));
    auto* accounts = new QPlainTextEdit;
    accounts->setObjectName(QStringLiteral("sistema_param1"));
    accounts->setTabChangesFocus(true);
    // Sized to three text lines plus 12 pixels for the frame and margins.
    accounts->setFixedHeight(accounts->fontMetrics().lineSpacing() * 3 + 12);
    // textChanged also fires on setPlainText, which the m_loading guard in store makes harmless.
    connect(accounts, &QPlainTextEdit::textChanged, this,
            [this, accounts] { store(QStringLiteral("sistema_param1"), accounts->toPlainText()); });
    bind(QStringLiteral("sistema_param1"),
         [this, accounts] { accounts->setPlainText(m_info.value(QStringLiteral("sistema_param1")).toString()); });
    company->addRow(QStringLiteral("Sąskaitos"), accounts);

    // The logo, stretched to its frame; a double-click chooses another picture.
    auto* logoCaption = new QLabel(QStringLiteral("Įmonės logotipas\nataskaitose:"));
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("db_logo"));
    m_logo->setFrameShape(QFrame::Box);
    // The picture is stretched to this fixed size whatever its own proportions.
    m_logo->setFixedSize(252, 67);
    m_logo->setScaledContents(true);
    m_logo->setToolTip(QStringLiteral("Dukart spustelėkite, kad pasirinktumėte kitą logotipą"));
    // The event filter turns a double-click on the label into chooseLogo, because a label emits no
    // click signal.
    m_logo->installEventFilter(this);
    auto* logoNote = new QLabel(QStringLiteral("Rekomenduojamas\nlogotipo dydis: 67x252,\nBMP formatu"));
    logoNote->setStyleSheet(QStringLiteral("color: #555555;"));
    auto* logoHint = new QLabel(QStringLiteral("Logotipas keičiamas dukart\nspustelėjus jo paveikslą."));
    logoHint->setObjectName(QStringLiteral("logoHint"));
    logoHint->setStyleSheet(QStringLiteral("color: #555555;"));
    auto* logoBox = new QVBoxLayout;
    logoBox->addWidget(logoCaption);
    logoBox->addWidget(m_logo);
    logoBox->addWidget(logoNote);
    logoBox->addWidget(logoHint);
    logoBox->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(company, 1);
    top->addSpacing(12);
    top->addLayout(logoBox);

    auto* note = new QTextEdit;
    note->setObjectName(QStringLiteral("saskpastaba"));
    note->setTabChangesFocus(true);
    note->setAcceptRichText(true);
    connect(note, &QTextEdit::textChanged, this, [this, note] {
        // An empty document is stored as an empty string instead of the HTML of an empty page.
        store(QStringLiteral("saskpastaba"), note->document()->isEmpty() ? QString() : note->toHtml());
    });
    bind(QStringLiteral("saskpastaba"), [this, note] {
        // Cleared first, so a null value leaves the editor empty instead of keeping the previous
        // text.
        note->clear();
        const QVariant v = m_info.value(QStringLiteral("saskpastaba"));
        if (!v.isNull())
            report::setRichText(*note->document(), v.toString());
    });

    auto* onDisk = new QCheckBox(QStringLiteral("Priedus saugoti kataloge  (nurodomas adresas serveryje, pvz.: c:\\priedai\\)"));
    onDisk->setObjectName(QStringLiteral("priedai_diske"));
    const QString onDiskHint = QStringLiteral("Sistemoje saugomus dokumentus (priedus) saugoti ne duomenų bazėje, o diske, nurodytame kataloge");
    onDisk->setToolTip(onDiskHint);
    onDisk->setStatusTip(onDiskHint);
    auto* folder = lineEdit(QStringLiteral("priedu_adresas"));
    const QString folderHint = QStringLiteral("Kelias serveryje iki programoje naudojamų priedų");
    folder->setToolTip(folderHint);
    folder->setStatusTip(folderHint);
    auto* editorial = new QCheckBox(QStringLiteral("Programa naudojama redakcijoje"));
    editorial->setObjectName(QStringLiteral("redakcija"));
    for (QCheckBox* c : {onDisk, editorial}) {
        const QString field = c->objectName();
        // The checkbox stores 1 or 0; on load, only a value of exactly 1 checks it, so null or any
        // other number shows unchecked.
        connect(c, &QCheckBox::toggled, this, [this, field](bool on) { store(field, on ? 1 : 0); });
        bind(field, [this, c, field] { c->setChecked(m_info.value(field).toInt() == 1); });
    }

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Papildoma informacija sąskaitoje")));
    layout->addWidget(note, 1);
    layout->addWidget(onDisk);
    layout->addWidget(folder);
    layout->addWidget(editorial);
    return page;
}

QWidget* Tfmparametrai::buildOtherPage()
{
    auto* page = new QWidget;

    auto* numbering = new QGroupBox(QStringLiteral(" Numeracija "));
    auto* modes = new QButtonGroup(numbering);
    auto* numberingLayout = new QGridLayout(numbering);
    const QStringList modeCaptions = {QStringLiteral("Automatinė"), QStringLiteral("Automatinė (pagal param.)"),
                                      QStringLiteral("Rankinis režimas")};
    for (int i = 0; i < modeCaptions.size(); ++i) {
        auto* r = new QRadioButton(modeCaptions[i]);
        // The object name's suffix matches the button's id in the group, which is the value stored
        // in uzsak_num_tipas.
        r->setObjectName(QStringLiteral("uzsak_num_tipas_%1").arg(i));
        modes->addButton(r, i);
        numberingLayout->addWidget(r, i, 0);
    }
    // Only the button being switched on stores its id; the matching off signal of the previous
    // button is ignored.
    connect(modes, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            store(QStringLiteral("uzsak_num_tipas"), id);
    });
    bind(QStringLiteral("uzsak_num_tipas"), [this, modes] {
        const QVariant v = m_info.value(QStringLiteral("uzsak_num_tipas"));
        // Exclusivity is lifted so that a null value can leave all three buttons unchecked; for a
        // value of 1, only button 1 ends up checked.
        modes->setExclusive(false);
        for (QAbstractButton* b : modes->buttons())
            b->setChecked(!v.isNull() && modes->id(b) == v.toInt());
        modes->setExclusive(true);
    });
    auto* orders = new QHBoxLayout;
    orders->addWidget(new QLabel(QStringLiteral("Užsakymai")));
    auto* orderCounter = lineEdit(QStringLiteral("uzsak_nr"), true);
    orderCounter->setMaximumWidth(100);
    orders->addWidget(orderCounter);
    orders->addStretch();
    // Row 3 follows the three mode buttons in rows 0 to 2.
    numberingLayout->addLayout(orders, 3, 0);

    auto* invoices = new QGroupBox(QStringLiteral(" Sąskaitos faktūros "));
    auto* invoiceLayout = new QGridLayout(invoices);
    invoiceLayout->addWidget(new QLabel(QStringLiteral("Serija")), 0, 0);
    auto* series = lineEdit(QStringLiteral("serija"));
    series->setMaximumWidth(90);
    invoiceLayout->addWidget(series, 0, 1);
    auto* invoiceCounter = lineEdit(QStringLiteral("sask_nr"), true);
    invoiceCounter->setMaximumWidth(100);
    invoiceLayout->addWidget(invoiceCounter, 0, 2);
    invoiceLayout->addWidget(new QLabel(QStringLiteral("Numerius sudaro skaitmenų:")), 1, 0, 1, 2);
    auto* digits = lineEdit(QStringLiteral("sask_sud_sk"), true);
    digits->setMaximumWidth(60);
    invoiceLayout->addWidget(digits, 1, 2);

    auto* remarkBox = new QGroupBox(QStringLiteral(" Pastaba į užsakymą laikraščiui "));
    auto* remark = new QPlainTextEdit;
    remark->setObjectName(QStringLiteral("uzsakymas_pastaba"));
    remark->setTabChangesFocus(true);
    connect(remark, &QPlainTextEdit::textChanged, this,
            [this, remark] { store(QStringLiteral("uzsakymas_pastaba"), remark->toPlainText()); });
    bind(QStringLiteral("uzsakymas_pastaba"),
         [this, remark] { remark->setPlainText(m_info.value(QStringLiteral("uzsakymas_pastaba")).toString()); });
    (new QVBoxLayout(remarkBox))->addWidget(remark);

    auto* term = new QHBoxLayout;
    term->addWidget(new QLabel(QStringLiteral("Terminas apmokėjimui kalend. dienomis:")));
    auto* termEdit = lineEdit(QStringLiteral("terminas"), true);
    termEdit->setMaximumWidth(60);
    term->addWidget(termEdit);
    term->addStretch();

    auto* strict = new QCheckBox(QStringLiteral("Griežtas atsiskaitymų sekimas"));
    strict->setObjectName(QStringLiteral("i1"));
    auto* clientDebts = new QCheckBox(QStringLiteral("Naudojamos skolos sumos iš klientų kortelių"));
    clientDebts->setObjectName(QStringLiteral("i3"));
    for (QCheckBox* c : {strict, clientDebts}) {
        const QString field = c->objectName();
        // Same 1 or 0 convention as the checkboxes on the system page.
        connect(c, &QCheckBox::toggled, this, [this, field](bool on) { store(field, on ? 1 : 0); });
        bind(field, [this, c, field] { c->setChecked(m_info.value(field).toInt() == 1); });
    }

    auto* vat = new QGroupBox(QStringLiteral(" PVM tarifas "));
    vat->setObjectName(QStringLiteral("PVMtarifas"));
    (new QHBoxLayout(vat))->addWidget(lineEdit(QStringLiteral("i2"), true));
    // The i2 field is built and bound like any other, but its group is hidden, so it cannot be
    // edited here.
    vat->hide();

    // The lock password panel, collapsed until its title is clicked.
    m_passwordToggle = button(QStringLiteral(" Slaptažodžio užsakymų užrakinimui KEITIMAS"), page);
    m_passwordToggle->setObjectName(QStringLiteral("SlaptazodzioKeitimas"));
    m_passwordToggle->setCheckable(true);
    m_passwordToggle->setFlat(true);
    m_passwordToggle->setStyleSheet(QStringLiteral("text-align: left; font-weight: bold;"));
    // Nothing else shows that the title opens the panel.
    m_passwordToggle->setCursor(Qt::PointingHandCursor);
    m_passwordToggle->setToolTip(QStringLiteral("Spustelėkite, kad atvertumėte arba užvertumėte slaptažodžio keitimą"));
    m_passwordToggle->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    // The arrow points down while the panel is open and right while it is closed.
    connect(m_passwordToggle, &QPushButton::toggled, this, [this](bool open) {
        m_passwordToggle->setIcon(style()->standardIcon(open ? QStyle::SP_ArrowDown : QStyle::SP_ArrowRight));
    });
    m_passwordBody = new QWidget;
    m_oldPassword = new QLineEdit;
    m_oldPassword->setObjectName(QStringLiteral("Senas"));
    m_newPassword = new QLineEdit;
    m_newPassword->setObjectName(QStringLiteral("Naujas"));
    m_repeatPassword = new QLineEdit;
    m_repeatPassword->setObjectName(QStringLiteral("Pakartokite"));
    for (QLineEdit* e : {m_oldPassword, m_newPassword, m_repeatPassword}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaximumWidth(180);
    }
    auto* change = button(QStringLiteral("Keisti"), m_passwordBody);
    change->setObjectName(QStringLiteral("Keisti"));
    connect(change, &QPushButton::clicked, this, &Tfmparametrai::changePassword);
    auto* passwordForm = new QFormLayout;
    passwordForm->addRow(QStringLiteral("Senas:"), m_oldPassword);
    passwordForm->addRow(QStringLiteral("Naujas:"), m_newPassword);
    passwordForm->addRow(QStringLiteral("Pakartokite:"), m_repeatPassword);
    auto* bodyLayout = new QHBoxLayout(m_passwordBody);
    bodyLayout->setContentsMargins(12, 0, 0, 0);
    bodyLayout->addLayout(passwordForm);
    bodyLayout->addWidget(change, 0, Qt::AlignBottom);
    bodyLayout->addStretch();
    // setPasswordPanelOpen sets the same checked state it was called with, which emits no second
    // toggled signal, so this does not loop.
    connect(m_passwordToggle, &QPushButton::toggled, this, &Tfmparametrai::setPasswordPanelOpen);
    m_passwordBody->hide();

    // The master password, beside it: only an administrator sees and changes it.
    auto* master = new QGroupBox(QStringLiteral(" Pagrindinio slaptažodžio KEITIMAS "));
    master->setObjectName(QStringLiteral("PagrindinisSlaptazodis"));
    m_masterOld = new QLineEdit;
    m_masterOld->setObjectName(QStringLiteral("PagrSenas"));
    m_masterNew = new QLineEdit;
    m_masterNew->setObjectName(QStringLiteral("PagrNaujas"));
    m_masterRepeat = new QLineEdit;
    m_masterRepeat->setObjectName(QStringLiteral("PagrPakartokite"));
    for (QLineEdit* e : {m_masterOld, m_masterNew, m_masterRepeat}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaximumWidth(180);
    }
    auto* changeMaster = button(QStringLiteral("Keisti"), master);
    changeMaster->setObjectName(QStringLiteral("KeistiPagrindini"));
    connect(changeMaster, &QPushButton::clicked, this, &Tfmparametrai::changeMasterPassword);
    auto* masterForm = new QFormLayout;
    masterForm->addRow(QStringLiteral("Senas:"), m_masterOld);
    masterForm->addRow(QStringLiteral("Naujas:"), m_masterNew);
    masterForm->addRow(QStringLiteral("Pakartokite:"), m_masterRepeat);
    auto* masterLayout = new QHBoxLayout(master);
    masterLayout->addLayout(masterForm);
    masterLayout->addWidget(changeMaster, 0, Qt::AlignBottom);
    masterLayout->addStretch();
    // Shown only when the current user's access level is 3 or more, checked once when the page is
    // built.
    master->setVisible(CurrentUser().accessLevel >= 3);

    auto* upper = new QHBoxLayout;
    upper->addWidget(numbering);
    upper->addWidget(invoices);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(upper);
    layout->addWidget(remarkBox, 1);
    layout->addLayout(term);
    layout->addWidget(strict);
    layout->addWidget(clientDebts);
    layout->addWidget(vat);
    layout->addWidget(m_passwordToggle);
    layout->addWidget(m_passwordBody);
    layout->addWidget(master);
    return page;
}

void Tfmparametrai::setPasswordPanelOpen(bool open)
{
    // Keeps the title button's checked state in step with the panel when the panel is opened or
    // closed by a direct call.
    m_passwordToggle->setChecked(open);
    m_passwordBody->setVisible(open);
}

void Tfmparametrai::showLogo()
{
    // A null image clears the label rather than leaving the previous picture.
    const QImage img = Parameters::logo(m_info);
    if (img.isNull())
        m_logo->clear();
    else
        m_logo->setPixmap(QPixmap::fromImage(img));
}

void Tfmparametrai::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Later shows keep the widgets as they are; only the first show prepares the record and loads
    // the fields.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    guarded(m_dialogs, [&] { Parameters::onShow(m_info); });
    loadFields();
}

void Tfmparametrai::save()
{
    guarded(m_dialogs, [&] { Parameters::save(m_info); });
    // Reloads after saving, so the widgets show the values as stored.
    loadFields();
}

void Tfmparametrai::changePassword()
{
    bool changed = false;
    guarded(m_dialogs, [&] {
        changed = LockPassword::change(m_info, m_oldPassword->text(), m_newPassword->text(), m_repeatPassword->text(),
                                       m_dialogs);
    });
    // Fields are cleared only after a successful change; on failure the typed text stays for
    // correction.
    if (changed)
        for (QLineEdit* e : {m_oldPassword, m_newPassword, m_repeatPassword})
            e->clear();
}

void Tfmparametrai::changeMasterPassword()
{
    bool changed = false;
    guarded(m_dialogs, [&] {
        // The access level is passed along with the database, so LockPassword decides whether this
        // user may change the master password.
        changed = LockPassword::changeMaster(*m_info.database(), CurrentUser().accessLevel, m_masterOld->text(),
                                             m_masterNew->text(), m_masterRepeat->text(), m_dialogs);
    });
    if (changed)
        for (QLineEdit* e : {m_masterOld, m_masterNew, m_masterRepeat})
            e->clear();
}

void Tfmparametrai::chooseLogo()
{
    const QString file = m_dialogs.openFile(QStringLiteral("Įmonės logotipas"),
                                            QStringLiteral("Paveikslėliai (*.bmp *.png *.jpg *.jpeg *.gif);;Visi failai (*)"));
    // An empty name means the file dialog was cancelled, and the logo is left unchanged.
    if (file.isEmpty())
        return;
    guarded(m_dialogs, [&] { Parameters::setLogo(m_info, file, m_dialogs); });
    // Runs even if setting the logo failed, so the label always matches the record.
    showLogo();
}

void Tfmparametrai::reject()
{
    // A failed save keeps the window open with the changes.
    if (!guarded(m_dialogs, [&] { Parameters::onClose(m_info, m_dialogs); }))
        return;
    // The geometry is saved only when the dialog really closes.
    Settings::write(kGroup, kGeometry, QString::fromLatin1(saveGeometry().toBase64()));
    QDialog::reject();
}

bool Tfmparametrai::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_logo && event->type() == QEvent::MouseButtonDblClick) {
        chooseLogo();
        // The double-click is consumed here; every other event on the label goes on to the default
        // handling.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qav
