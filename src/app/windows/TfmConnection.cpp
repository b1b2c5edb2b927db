#include "app/windows/TfmConnection.h"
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
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qav {

TfmConnection::TfmConnection(Dialogs& dialogs, const QString& current, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfmConnection"));
    setWindowTitle(QStringLiteral("Prisijungimas prie duomenų bazės"));

    m_sqlite = new QRadioButton(QStringLiteral("Duomenų bazė šiame kompiuteryje (SQLite failas)"), this);
    m_server = new QRadioButton(QStringLiteral("Duomenų bazė serveryje (PostgreSQL)"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(m_sqlite);
    group->addButton(m_server);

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
    auto* note = new QLabel(QStringLiteral("Naujame faile duomenų bazė sukuriama automatiškai."), filePage);
    note->setWordWrap(true);
    fileForm->addRow(QString(), note);

    // PostgreSQL page
    auto* serverPage = new QWidget(this);
    m_host = new QLineEdit(serverPage);
    m_port = new QSpinBox(serverPage);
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
    const QStringList modes = ConnectionString::sslModes();
    for (int i = 0; i < modes.size(); ++i)
        m_sslMode->addItem(modeTexts.value(i, modes[i]), modes[i]);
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

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(filePage);
    m_pages->addWidget(serverPage);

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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sqlite);
    layout->addWidget(m_server);
    layout->addSpacing(6);
    layout->addWidget(m_pages);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(m_sqlite, m_server);
    setTabOrder(m_server, m_file);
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
    connect(m_browse, &QPushButton::clicked, this, &TfmConnection::chooseFile);
    connect(m_host, &QLineEdit::textEdited, this, &TfmConnection::hostEdited);
    connect(m_sslMode, &QComboBox::activated, this, [this] { m_sslChosen = true; });
    connect(test, &QPushButton::clicked, this, &TfmConnection::TestBtnClick);
    connect(ok, &QPushButton::clicked, this, &TfmConnection::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmConnection::reject);

    load(current);
    setMinimumWidth(520);
}

void TfmConnection::load(const QString& current)
{
    ConnectionString cs;
    try {
        cs = ConnectionString::parse(current);
    } catch (const DbError&) {
        cs = ConnectionString::parse(StartUp::defaultConnectionText());
    }
    if (cs.backend == Backend::SQLite) {
        m_file->setText(QDir::toNativeSeparators(cs.database));
        m_sqlite->setChecked(true);
        // what a server connection usually looks like
        m_host->setText(QStringLiteral("localhost"));
        m_database->setText(QStringLiteral("qav"));
    } else {
        m_host->setText(cs.server);
        m_port->setValue(cs.port);
        m_database->setText(cs.database);
        m_user->setText(cs.user);
        m_sslMode->setCurrentIndex(std::max(0, int(ConnectionString::sslModes().indexOf(cs.sslMode.isEmpty() ? QStringLiteral("prefer") : cs.sslMode))));
        m_sslChosen = !cs.sslMode.isEmpty();
        m_sslRootCert->setText(QDir::toNativeSeparators(cs.sslRootCert));
        m_server->setChecked(true);
        if (m_file->text().isEmpty())
            m_file->setText(QDir::toNativeSeparators(StartUp::defaultSqlitePath()));
    }
    backendChanged();
}

void TfmConnection::backendChanged()
{
    m_pages->setCurrentIndex(m_sqlite->isChecked() ? 0 : 1);
}

// A server reached over the network is authenticated by its certificate; a local
// socket needs no encryption.
void TfmConnection::hostEdited(const QString& host)
{
    if (m_sslChosen)
        return;
    const QString h = host.trimmed();
    const bool socket = h.isEmpty() || h.startsWith(QLatin1Char('/'));
    m_sslMode->setCurrentIndex(int(ConnectionString::sslModes().indexOf(socket ? QStringLiteral("prefer") : QStringLiteral("verify-full"))));
}

void TfmConnection::chooseFile()
{
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Duomenų bazės failas"), m_file->text(),
                                                   QStringLiteral("SQLite duomenų bazė (*.db *.sqlite);;Visi failai (*)"),
                                                   nullptr, QFileDialog::DontConfirmOverwrite);
    if (!f.isEmpty())
        m_file->setText(QDir::toNativeSeparators(f));
}

ConnectionRequest TfmConnection::request() const
{
    ConnectionString cs;
    if (m_sqlite->isChecked()) {
        cs.backend = Backend::SQLite;
        cs.database = QDir::fromNativeSeparators(m_file->text().trimmed());
        return {cs.toString(), {}};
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
    return {cs.toString(), m_password->text()};
}

void TfmConnection::TestBtnClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        const ConnectionRequest r = request();
        const ConnectionString cs = ConnectionString::parse(r.text);
        if (cs.backend == Backend::SQLite && !QFileInfo::exists(cs.database)) {
            const QFileInfo file(cs.database);
            if (!QDir().mkpath(file.absolutePath()) || !QFileInfo(file.absolutePath()).isWritable())
                failure = QStringLiteral("Į katalogą %1 rašyti negalima.").arg(QDir::toNativeSeparators(file.absolutePath()));
        } else {
            Database::open(cs, r.password);
        }
    } catch (const DbError& e) {
        failure = e.text();
    }
    QApplication::restoreOverrideCursor();
    if (failure.isEmpty())
        m_dialogs.info(QStringLiteral("Prisijungti pavyko."));
    else
        m_dialogs.error(QStringLiteral("Prisijungti nepavyko.\n") + failure);
}

void TfmConnection::accept()
{
    const ConnectionRequest r = request();
    try {
        const ConnectionString cs = ConnectionString::parse(r.text);
        if (cs.backend == Backend::PostgreSQL && m_remember->isChecked() && !r.password.isEmpty())
            PgPassFile::store(cs, r.password);
    } catch (const DbError& e) {
        m_dialogs.error(e.text());
        return;
    }
    QDialog::accept();
}

std::optional<ConnectionRequest> QtConnectionPrompt::ask(const QString& current)
{
    TfmConnection d(m_dialogs, current, m_parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.request();
}

} // namespace qav
