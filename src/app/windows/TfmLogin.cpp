/*
 * Runs the login dialog. The constructor builds the name and password form and runs the
 * first-administrator check. Each show refreshes InfoTB to print the company name, restores the
 * remembered name and centres the window. "Toliau" passes both fields to Login::run, whose outcome
 * either sets tag() to 2 and accepts, moves focus to a field, or rejects. Every close, accepted or
 * not, writes the typed name back to the settings, so the next show offers it again.
 */
#include "app/windows/TfmLogin.h"
#include "app/FirstRun.h"
#include "app/Login.h"
#include "data/Dialogs.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace qav {

namespace {
// The settings group and key under which the last typed user name is kept between runs.
const QString kGroup = QStringLiteral("Login");
const QString kName = QStringLiteral("Vardas");
} // namespace

TfmLogin::TfmLogin(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfmLogin"));
    setWindowTitle(QStringLiteral("Prisijungimas"));

    m_company = new QLabel(this);
    m_company->setObjectName(QStringLiteral("company"));
    QFont f = m_company->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    m_company->setFont(f);
    m_company->setStyleSheet(QStringLiteral("color: #000080;"));
    m_company->setAlignment(Qt::AlignCenter);
    m_company->setWordWrap(true);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Vardas"));
    m_name->setMaxLength(20);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Slaptazodis"));
    m_password->setEchoMode(QLineEdit::Password);
    // Sets the mask character explicitly rather than leaving it to the platform style's default.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    m_ok = new QPushButton(QStringLiteral("Toliau"), this);
    // Enter in either field presses "Toliau"; "Atšaukti" is kept from becoming the default when it
    // gets focus.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Atšaukti"), this);
    m_cancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Vardas:"), m_name);
    form->addRow(QStringLiteral("Slaptažodis:"), m_password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_company);
    layout->addSpacing(4);
    layout->addLayout(form);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    setTabOrder(m_name, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);

    connect(m_ok, &QPushButton::clicked, this, &TfmLogin::GeraiBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &TfmLogin::CancelBtnClick);

    m_name->setMinimumWidth(200);
    // A first fit, made while the company label is still empty; FormShow fits again once the name
    // is known.
    fitToContents();

    // Runs only once per dialog, unlike FormShow, which runs on every show.
    FormCreate();
}

void TfmLogin::FormCreate()
{
    // Any path other than a successful login leaves tag() at 0.
    m_tag = 0;
    guarded(m_dialogs, [&] {
        // Skipped without a connection, so the check never touches a closed database.
        if (m_dm.isConnected())
            ensureFirstAdministrator(m_dm.db(), m_dm.VadybADS);
    });
}

void TfmLogin::FormShow()
{
    guarded(m_dialogs, [&] {
        m_dm.refresh(m_dm.InfoTB);
        // An empty InfoTB yields a null variant, so the label text becomes empty and the label is
        // hidden below.
        const QVariant name = m_dm.InfoTB.isEmpty() ? QVariant() : m_dm.InfoTB.value(QStringLiteral("pavadinimas"));
        m_company->setText(name.toString());
    });
    m_company->setVisible(!m_company->text().isEmpty());
    // Laid out again now that the company name is known: a name that wraps to two
    // lines gets the height it needs instead of squeezing the fields.
    fitToContents();
    m_name->setText(Settings::read(kGroup, kName));
    // Centring uses the final fixed size, which is why it follows fitToContents; without a screen
    // the window stays where it is.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    // the password field, unless there is no remembered name to go with it yet
    if (m_name->text().trimmed().isEmpty())
        m_name->setFocus();
    else
        m_password->setFocus();
}

void TfmLogin::fitToContents()
{
    // Lifts the previous setFixedSize bounds, otherwise sizeHint and the layout would stay clamped
    // to the old size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->invalidate();
    layout()->activate();
    // The width is kept within 320 to 440 pixels: a hint of 500 gives 440, a hint of 250 gives
    // 320.
    const int w = std::clamp(sizeHint().width(), 320, 440);
    // With a word-wrapping label the height is taken for that chosen width, so a wrapped company
    // name gets its second line.
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
    setFixedSize(w, h);
}

void TfmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfmLogin::GeraiBtnClick()
{
    // Without a connection, login cannot be attempted, so the dialog warns and closes with tag()
    // at 0.
    if (!m_dm.isConnected()) {
        m_dialogs.warning(Login::databaseErrorText());
        reject();
        return;
    }
    switch (Login::run(m_dm.db(), m_dialogs, m_name->text(), m_password->text())) {
    case Login::Outcome::LoggedIn:
        m_tag = 2;
        accept();
        break;
    case Login::Outcome::FocusName: m_name->setFocus(); break;
    case Login::Outcome::FocusPassword: m_password->setFocus(); break;
    // Refused keeps the dialog open with the fields as typed and does not change the tag.
    case Login::Outcome::Refused: break;
    case Login::Outcome::Failed:
        m_tag = 0;
        reject();
        break;
    }
}

void TfmLogin::CancelBtnClick()
{
    m_tag = 0;
    reject();
}

void TfmLogin::done(int r)
{
    if (r != QDialog::Accepted)
        m_tag = 0; // the window's close button counts as "Atšaukti"
    // Written on every close, including cancel, so a mistyped name is remembered as well.
    Settings::write(kGroup, kName, m_name->text());
    QDialog::done(r);
}

} // namespace qav
