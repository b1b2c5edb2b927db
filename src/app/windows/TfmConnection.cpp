/*
 * Lets the user choose and check the database connection: a local SQLite file, a PostgreSQL server
 * or the demonstration database, each on its own page of a stacked widget switched by three radio
 * buttons. load fills the fields from the stored connection string, and request turns the fields
 * back into a connection string, a password and a create flag. TestBtnClick tries the connection
 * without creating anything. accept validates the fields, may build the demo database or confirm a
 * new file, may store the password, and only then closes the dialog. QtConnectionPrompt::ask shows
 * the dialog and returns the request only when it was accepted.
 */
#include "app/windows/TfmConnection.h"
#include "admin/DemoDatabase.h"
#include "app/ConnectionFailure.h"
#include "data/PgPassFile.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qav {

TfmConnection::TfmConnection(Dialogs& dialogs, const QString& current, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfmConnection"));
    setWindowTitle(QStringLiteral("Prisijungimas prie duomenų bazės"));

    // The three radio buttons share one exclusive button group. The stacked pages below are added
    // in the order file, server, demo, which is the index order that backendChanged relies on.
    m_sqlite = new QRadioButton(QStringLiteral("Duomenų bazė šiame kompiuteryje (SQLite failas)"), this);
    m_server = new QRadioButton(QStringLiteral("Duomenų bazė serveryje (PostgreSQL)"), this);
    m_demo = new QRadioButton(QStringLiteral("Demonstracinė duomenų bazė"), this);
    m_demo->setObjectName(QStringLiteral("demo"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_sqlite);
    group->addButton(m_server);
    group->addButton(m_demo);

    // SQLite page
    auto* filePage = new QWidget(this);
    m_file = new QLineEdit(filePage);
    m_browse = new QPushButton(QStringLiteral("Parinkti..."), filePage);
    m_browse->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    auto* fileForm = new QFormLayout(filePage);
    fileForm->setContentsMargins(0, 0, 0, 0);
    fileForm->addRow(QStringLiteral("Failas:"), fileRow);
    auto* note = new QLabel(QStringLiteral("Jei failo nėra, paklausiama, ar sukurti naują duomenų bazę."), filePage);
    note->setWordWrap(true);
    fileForm->addRow(QString(), note);

    // PostgreSQL page
    auto* serverPage = new QWidget(this);
    m_host = new QLineEdit(serverPage);
    m_port = new QSpinBox(serverPage);
    // 5432 is PostgreSQL's usual port. Group separators are off, so the port reads as a plain
    // number.
    m_port->setRange(1, 65535);
    m_port->setValue(5432);
    m_port->setGroupSeparatorShown(false);
    m_database = new QLineEdit(serverPage);
    m_user = new QLineEdit(serverPage);
    m_password = new QLineEdit(serverPage);
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(QStringLiteral("Įsiminti slaptažodį šiame kompiuteryje"), serverPage);
    m_sslMode = new QComboBox(serverPage);
    m_sslMode->setObjectName(QStringLiteral("SSLMode"));
    const QStringList modeTexts = {QStringLiteral("nešifruoti (disable)"), QStringLiteral("šifruoti, jei serveris leidžia (prefer)"),
                                   QStringLiteral("tik šifruotas ryšys (require)"),
                                   QStringLiteral("šifruotas, sertifikatas patikrinamas (verify-ca)"),
                                   QStringLiteral("šifruotas, sertifikatas ir serverio vardas patikrinami (verify-full)")};
    // Texts pair with ConnectionString::sslModes() by position, and a mode beyond the five texts
    // shows its own name. Each item's data is the mode name that request() writes.
    const QStringList modes = ConnectionString::sslModes();
    for (int i = 0; i < modes.size(); ++i)
        m_sslMode->addItem(modeTexts.value(i, modes[i]), modes[i]);
    // Index 1 is the item of the second text, the one that names prefer.
    m_sslMode->setCurrentIndex(1);
    m_sslRootCert = new QLineEdit(serverPage);
    m_sslRootCert->setObjectName(QStringLiteral("SSLRootCert"));
    m_sslRootCert->setPlaceholderText(QStringLiteral("~/.postgresql/root.crt"));
    auto* serverForm = new QFormLayout(serverPage);
    serverForm->setContentsMargins(0, 0, 0, 0);
    serverForm->addRow(QStringLiteral("Serveris:"), m_host);
    serverForm->addRow(QStringLiteral("Prievadas:"), m_port);
    serverForm->addRow(QStringLiteral("Duomenų bazė:"), m_database);
    serverForm->addRow(QStringLiteral("Vartotojas:"), m_user);
    serverForm->addRow(QStringLiteral("Slaptažodis:"), m_password);
    serverForm->addRow(QString(), m_remember);
    serverForm->addRow(QStringLiteral("Šifravimas (SSL):"), m_sslMode);
    serverForm->addRow(QStringLiteral("Šakninis sertifikatas:"), m_sslRootCert);

    // Demonstration page
    auto* demoPage = new QWidget(this);
    // The first demo user's login and password are printed in the text so the user can sign in to
    // the demo; constFirst needs that list to be non-empty.
    const DemoDatabase::DemoUser demoAdmin = DemoDatabase::users().constFirst();
    auto* demoText = new QLabel(QStringLiteral("Pavyzdinė agentūros duomenų bazė susipažinti su programa: klientai, "
                                               "užsakymai su įkainotomis detalėmis, mokėjimų grafikai ir išrašytos sąskaitos. "
                                               "Ji laikoma atskirame faile\n%1\nir sukuriama pirmą kartą ją pasirinkus "
                                               "(užtrunka keliolika sekundžių). Jūsų darbo duomenų bazė nekeičiama.\n\n"
                                               "Prisijunkite vardu „%2“, slaptažodis „%3“.")
                                    .arg(QDir::toNativeSeparators(DemoDatabase::defaultPath()), demoAdmin.login, demoAdmin.password),
                                demoPage);
    demoText->setWordWrap(true);
    demoText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* demoLayout = new QVBoxLayout(demoPage);
    demoLayout->setContentsMargins(0, 0, 0, 0);
    demoLayout->addWidget(demoText);
    demoLayout->addStretch();

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(filePage);
    m_pages->addWidget(serverPage);
    m_pages->addWidget(demoPage);

    auto* test = new QPushButton(QStringLiteral("Tikrinti"), this);
    test->setAutoDefault(false);
    test->setToolTip(QStringLiteral("Patikrinti, ar pavyksta prisijungti"));
    auto* ok = new QPushButton(QStringLiteral("Gerai"), this);
    auto* cancel = new QPushButton(QStringLiteral("Atšaukti"), this);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(test);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    // It stays hidden unless load finds the stored connection string unreadable.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_problem->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_problem);
    layout->addWidget(m_sqlite);
    layout->addWidget(m_server);
    layout->addWidget(m_demo);
    layout->addSpacing(6);
    layout->addWidget(m_pages);
    layout->addStretch();
    layout->addLayout(buttons);

    // The tab order runs down the radio buttons, then through every field of both input pages,
    // then the buttons. Qt skips fields on the page that is not visible.
    setTabOrder(m_sqlite, m_server);
    setTabOrder(m_server, m_demo);
    setTabOrder(m_demo, m_file);
    setTabOrder(m_file, m_browse);
    setTabOrder(m_browse, m_host);
    setTabOrder(m_host, m_port);
    setTabOrder(m_port, m_database);
    setTabOrder(m_database, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_remember);
    setTabOrder(m_remember, m_sslMode);
    setTabOrder(m_sslMode, m_sslRootCert);
    setTabOrder(m_sslRootCert, test);
    setTabOrder(test, ok);
    setTabOrder(ok, cancel);

    connect(m_sqlite, &QRadioButton::toggled, this, &TfmConnection::backendChanged);
    // Only two toggles are watched. Each switch between the three buttons toggles m_sqlite or
    // m_demo on or off, so every change reaches backendChanged through one of them.
    connect(m_demo, &QRadioButton::toggled, this, &TfmConnection::backendChanged);
    connect(m_browse, &QPushButton::clicked, this, &TfmConnection::chooseFile);
    connect(m_host, &QLineEdit::textEdited, this, &TfmConnection::hostEdited);
    // activated fires only when the user picks an item, not on setCurrentIndex, so m_sslChosen
    // marks a mode chosen by hand, which hostEdited then leaves alone.
    connect(m_sslMode, &QComboBox::activated, this, [this] { m_sslChosen = true; });
    connect(test, &QPushButton::clicked, this, &TfmConnection::TestBtnClick);
    connect(ok, &QPushButton::clicked, this, &TfmConnection::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmConnection::reject);

    // load runs last, once every widget exists, because it fills them in and selects the page.
    load(current);
    setMinimumWidth(620);
}

void TfmConnection::load(const QString& current)
{
    ConnectionString cs;
    // parse throws DbError for a string it cannot read. The default connection is then parsed in
    // its place, and the database are picked out of the raw text with a regex, together with the
    // backend and server when the string looks like a postgres one.
    try {
        cs = ConnectionString::parse(current);
    } catch (const DbError& e) {
        // Shown as it is stored, with what is wrong with it, rather than replaced by the
        // default file: the user sees what to mend.
        m_problem->setText(QStringLiteral("Išsaugota prisijungimo eilutė netinkama: %1\nEilutė: %2").arg(e.text(), current.trimmed()));
        m_problem->show();
        cs = ConnectionString::parse(StartUp::defaultConnectionText());
        // The key is matched case-insensitively at the start of the text or after a semicolon. For
        // example, "Driver=x;Database=/data/qav.db;Foo" captures "/data/qav.db"; with no match the
        // database field is left empty.
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("(?:^|;)\\s*database\\s*=([^;]*)"), QRegularExpression::CaseInsensitiveOption)
                  .match(current);
        cs.database = m.hasMatch() ? m.captured(1).trimmed() : QString();
        // Any mention of postgres, even inside a path, selects the server page, and a server or
        // host key fills the host field.
        if (current.contains(QStringLiteral("postgres"), Qt::CaseInsensitive)) {
            cs.backend = Backend::PostgreSQL;
            const QRegularExpressionMatch host
                = QRegularExpression(QStringLiteral("(?:^|;)\\s*(?:server|host)\\s*=([^;]*)"), QRegularExpression::CaseInsensitiveOption)
                      .match(current);
            cs.server = host.hasMatch() ? host.captured(1).trimmed() : QString();
        }
    }
    // Both paths are compared after absoluteFilePath, so a relative or differently written path to
    // the demo file still selects the demo choice. The SQLite field then shows the default file,
    // not the demo file.
    if (cs.backend == Backend::SQLite && !cs.database.isEmpty()
        && QFileInfo(cs.database).absoluteFilePath() == QFileInfo(DemoDatabase::defaultPath()).absoluteFilePath()) {
        setFileText(StartUp::defaultSqlitePath());
        m_demo->setChecked(true);
        m_host->setText(QStringLiteral("localhost"));
        m_database->setText(QStringLiteral("qav"));
    } else if (cs.backend == Backend::SQLite) {
        setFileText(cs.database);
        m_sqlite->setChecked(true);
        // what a server connection usually looks like
        m_host->setText(QStringLiteral("localhost"));
        m_database->setText(QStringLiteral("qav"));
    } else {
        m_host->setText(cs.server);
        m_port->setValue(cs.port);
        m_database->setText(cs.database);
        m_user->setText(cs.user);
        // A stored mode that is not in the list gives indexOf -1, which is clamped to 0, the first
        // item; an empty mode shows prefer. m_sslChosen is set only when a mode was stored, so
        // otherwise hostEdited may still pick one.
        m_sslMode->setCurrentIndex(std::max(0, int(ConnectionString::sslModes().indexOf(cs.sslMode.isEmpty() ? QStringLiteral("prefer") : cs.sslMode))));
        m_sslChosen = !cs.sslMode.isEmpty();
        m_sslRootCert->setText(QDir::toNativeSeparators(cs.sslRootCert));
        m_server->setChecked(true);
        // The SQLite field gets the default file, so switching to that page later shows a usable
        // path.
        if (m_file->text().isEmpty())
            setFileText(StartUp::defaultSqlitePath());
    }
    // Checking m_server emits no connected signal, so the page is chosen here explicitly.
    backendChanged();
}

void TfmConnection::backendChanged()
{
    // The index follows insertion order: 0 is the file page, 1 the server page and 2 the demo
    // page.
    m_pages->setCurrentIndex(m_sqlite->isChecked() ? 0 : m_server->isChecked() ? 1 : 2);
}

namespace {
// The folder itself when it exists, else its nearest existing parent.
QString nearestFolder(QString dir)
{
    // Climbs one level at a time until an existing directory is found. For example, "/a/b", where
    // only /a exists, gives "/a". At the root, absolutePath returns the same text and the loop
    // stops there.
    while (!QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            break;
        dir = up;
    }
    return dir;
}
} // namespace

void TfmConnection::setFileText(const QString& path)
{
    m_file->setText(QDir::toNativeSeparators(path));
    m_file->setCursorPosition(0); // the start of the path, not its end
    // The tooltip shows the full path when the field is too narrow to show it.
    m_file->setToolTip(m_file->text());
}

// A server reached over the network is authenticated by its certificate; a local
// socket needs no encryption.
void TfmConnection::hostEdited(const QString& host)
{
    // A mode picked by hand wins. Otherwise an empty host, or a host that starts with a slash (a
    // socket directory), gets prefer, and any other host gets verify-full.
    if (m_sslChosen)
        return;
    const QString h = host.trimmed();
    const bool socket = h.isEmpty() || h.startsWith(QLatin1Char('/'));
    m_sslMode->setCurrentIndex(int(ConnectionString::sslModes().indexOf(socket ? QStringLiteral("prefer") : QStringLiteral("verify-full"))));
}

void TfmConnection::chooseFile()
{
    // Open or create: an existing file is chosen, a new name makes a new database.
    // Starts in the folder of the proposed file (or the nearest one that exists).
    QFileInfo proposed(QDir::fromNativeSeparators(m_file->text().trimmed()));
    // An empty field proposes the default database file, so the chooser opens in its folder with
    // its name filled in.
    if (m_file->text().trimmed().isEmpty())
        proposed = QFileInfo(StartUp::defaultSqlitePath());
    QFileDialog d(this, QStringLiteral("Duomenų bazės failas: esamas arba naujas"), nearestFolder(proposed.absolutePath()),
                  QStringLiteral("SQLite duomenų bazė (*.db *.sqlite);;Visi failai (*)"));
    // A save-mode chooser without overwrite confirmation lets the user both pick an existing file
    // and type a new name. The Qt dialog is used rather than the native one so the relabelled
    // buttons show.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setLabelText(QFileDialog::Accept, QStringLiteral("Pasirinkti"));
    d.setLabelText(QFileDialog::Reject, QStringLiteral("Atšaukti"));
    d.selectFile(proposed.fileName());
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
        setFileText(d.selectedFiles().constFirst());
}

ConnectionRequest TfmConnection::request() const
{
    ConnectionString cs;
    // The demo choice always gives the fixed demo path, with no password and no create flag,
    // whatever the file field holds.
    if (m_demo->isChecked()) {
        cs.backend = Backend::SQLite;
        cs.database = DemoDatabase::defaultPath();
        return {cs.toString(), {}, false}; // made by accept(), never by the start-up
    }
    if (m_sqlite->isChecked()) {
        cs.backend = Backend::SQLite;
        cs.database = QDir::fromNativeSeparators(m_file->text().trimmed());
        // The flag is set only for the exact path the user agreed to create in accept(), and only
        // while that file still does not exist. If the path is edited afterwards or the file
        // appears in the meantime, the flag drops.
        const bool create = !cs.database.isEmpty() && cs.database == m_createFile && !QFileInfo::exists(cs.database);
        return {cs.toString(), {}, create};
    }
    cs.backend = Backend::PostgreSQL;
    cs.server = m_host->text().trimmed();
    cs.port = m_port->value();
    cs.database = m_database->text().trimmed();
    cs.user = m_user->text().trimmed();
    const QString mode = m_sslMode->currentData().toString();
    if (mode != QLatin1String("prefer")) // libpq's own default stays unwritten
        cs.sslMode = mode;
    cs.sslRootCert = QDir::fromNativeSeparators(m_sslRootCert->text().trimmed());
    // The password travels beside the connection string, not inside it; the third member takes its
    // default value here.
    return {cs.toString(), m_password->text()};
}

void TfmConnection::TestBtnClick()
{
    // The wait cursor is restored on every way out: the early return for a missing field, the
    // exception handler and the normal end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    QString note;
    try {
        const ConnectionRequest r = request();
        // The string from request() is parsed back, so the test uses exactly the text that accept
        // would hand over.
        const ConnectionString cs = ConnectionString::parse(r.text);
        if (const QString missing = missingField(); !missing.isEmpty()) {
            QApplication::restoreOverrideCursor();
            m_dialogs.error(missing);
            return;
        }
        // A missing demo or SQLite file is not created by the test; only an existing file or a
        // server connection is actually opened.
        if (m_demo->isChecked() && !QFileInfo::exists(cs.database)) {
            note = QStringLiteral("Demonstracinė duomenų bazė bus sukurta paspaudus „Gerai“.");
        } else if (cs.backend == Backend::SQLite && !QFileInfo::exists(cs.database)) {
            // Nothing is created by a test: only whether it could be.
            const QString folder = nearestFolder(QFileInfo(cs.database).absolutePath());
            if (!QFileInfo(folder).isWritable())
                failure = QStringLiteral("Į aplanką %1 rašyti negalima.").arg(QDir::toNativeSeparators(folder));
            else
                note = QStringLiteral("Failo dar nėra: nauja duomenų bazė bus sukurta paspaudus „Gerai“.");
        } else {
            Database::open(cs, r.password);
        }
    } catch (const std::exception& e) {
        // ConnectionFailure turns the exception and the connection text into a sentence and a
        // detail for the error box.
        const ConnectionFailure f = ConnectionFailure::describe(e, request().text);
        QApplication::restoreOverrideCursor();
        m_dialogs.errorDetails(QStringLiteral("Prisijungti nepavyko. ") + f.sentence, f.detail);
        return;
    }
    QApplication::restoreOverrideCursor();
    if (failure.isEmpty())
        m_dialogs.info(note.isEmpty() ? QStringLiteral("Prisijungti pavyko.") : note);
    else
        m_dialogs.error(QStringLiteral("Prisijungti nepavyko. ") + failure);
}

QString TfmConnection::missingField() const
{
    // Only the chosen page's required fields count: a file for SQLite, and a server and database
    // for PostgreSQL. User and password may be empty.
    if (m_demo->isChecked())
        return {};
    if (m_sqlite->isChecked()) {
        if (m_file->text().trimmed().isEmpty())
            return QStringLiteral("Nenurodytas duomenų bazės failas.");
        return {};
    }
    if (m_host->text().trimmed().isEmpty())
        return QStringLiteral("Nenurodytas serveris.");
    if (m_database->text().trimmed().isEmpty())
        return QStringLiteral("Nenurodyta duomenų bazė.");
    return {};
}

void TfmConnection::accept()
{
    if (const QString missing = missingField(); !missing.isEmpty()) {
        m_dialogs.error(missing);
        return;
    }
    // The demo database is built only when its file is missing; an existing file is reused as it
    // is.
    if (m_demo->isChecked() && !QFileInfo::exists(DemoDatabase::defaultPath())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // it takes a while: show how far it got
        DemoDatabase::Options options;
        // The bar runs from 0 to options.orders, and the callback moves it to whatever count it is
        // given, with progressEvery set to 5. The empty button text leaves the progress dialog
        // without a cancel button.
        QProgressDialog progress(QStringLiteral("Kuriama demonstracinė duomenų bazė…"), QString(), 0, options.orders, this);
        progress.setWindowTitle(QStringLiteral("Demonstracinė duomenų bazė"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setValue(0);
        options.progressEvery = 5;
        options.progress = [&progress](int done) { progress.setValue(done); };
        try {
            DemoDatabase::create(DemoDatabase::defaultPath(), options);
        } catch (const std::exception& e) {
            // On failure the progress dialog is reset and the cursor restored before the error
            // box, and the connection dialog stays open for another choice.
            progress.reset();
            QApplication::restoreOverrideCursor();
            const ConnectionFailure f = ConnectionFailure::describe(e, request().text);
            m_dialogs.errorDetails(QStringLiteral("Demonstracinės duomenų bazės sukurti nepavyko."), f.detail.isEmpty() ? f.sentence : f.detail);
            return;
        }
        QApplication::restoreOverrideCursor();
    }
    if (m_sqlite->isChecked()) {
        // A new database only on the user's explicit word: a mistyped path or a shared
        // folder not mounted must not become an empty database.
        const QString path = QDir::fromNativeSeparators(m_file->text().trimmed());
        // Confirmation is asked only for a missing file, and declining keeps the dialog open.
        // m_createFile then remembers the agreed path for request().
        if (!QFileInfo::exists(path)) {
            if (!m_dialogs.confirm(QStringLiteral("Failo %1 nėra. Sukurti naują tuščią QAV duomenų bazę?")
                                       .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))))
                return;
            m_createFile = path;
        }
    }
    const ConnectionRequest r = request();
    try {
        const ConnectionString cs = ConnectionString::parse(r.text);
        // The password is written to the password file only for a server connection, only with the
        // box ticked and only when it is not empty. A DbError thrown in this block keeps the
        // dialog open and shows its message.
        if (cs.backend == Backend::PostgreSQL && m_remember->isChecked() && !r.password.isEmpty())
            PgPassFile::store(cs, r.password);
    } catch (const DbError& e) {
        m_dialogs.error(e.text());
        return;
    }
    // The dialog closes as Accepted only here, after every check has passed.
    QDialog::accept();
}

std::optional<ConnectionRequest> QtConnectionPrompt::ask(const QString& current)
{
    // The request is read from the dialog after exec returns, while the dialog object still exists
    // on the stack.
    TfmConnection d(m_dialogs, current, m_parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.request();
}

} // namespace qav
