/*
 * Shows the program's messages, questions and file choices with Qt dialogs in Lithuanian. Each
 * dialog is modal and parented to the stored parent or else the active window. Messages are shown
 * as plain text after old line breaks are converted, and standard buttons get Lithuanian labels.
 * The file dialogs share a folder remembered for the rest of the run, so the next one opens where
 * the last file was chosen.
 */
#include "app/windows/QtDialogs.h"
#include "app/Version.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav {

namespace {
// Texts keep the old "\r\n" line breaks; a Qt label wants "\n".
QString displayText(QString text)
{
    // Pairs are replaced before lone '\r'; the other order would turn "a\r\nb" into two breaks
    // instead of "a\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void localiseButtons(QDialogButtonBox* box)
{
    // Each button is looked up first, since a box need not hold both.
    if (QPushButton* b = box->button(QDialogButtonBox::Ok))
        b->setText(QStringLiteral("Gerai"));
    if (QPushButton* b = box->button(QDialogButtonBox::Cancel))
        b->setText(QStringLiteral("Atšaukti"));
}
} // namespace

QString QtDialogs::caption(Kind kind)
{
    switch (kind) {
    case Kind::Info: return QStringLiteral("Informacija");
    case Kind::Warning: return QStringLiteral("Įspėjimas");
    case Kind::Error: return QStringLiteral("Klaida");
    case Kind::Confirm: return QStringLiteral("Patvirtinimas");
    case Kind::Plain: break;
    }
    // Plain messages take the application's title as caption.
    return Version::applicationTitle();
}

QWidget* QtDialogs::parent() const
{
    if (m_parent)
        return m_parent;
    // The active window can be null, and the box then has no parent.
    return QApplication::activeWindow();
}

void QtDialogs::show(Kind kind, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case Kind::Info: icon = QMessageBox::Information; break;
    case Kind::Warning: icon = QMessageBox::Warning; break;
    case Kind::Error: icon = QMessageBox::Critical; break;
    case Kind::Confirm: icon = QMessageBox::Question; break;
    case Kind::Plain: break;
    }
    QMessageBox box(icon, caption(kind), displayText(text), QMessageBox::Ok, parent());
    // Plain text, so characters such as '<' in the data are shown as they are, not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Gerai"));
    box.exec();
}

void QtDialogs::info(const QString& text) { show(Kind::Info, text); }
void QtDialogs::warning(const QString& text) { show(Kind::Warning, text); }
void QtDialogs::error(const QString& text) { show(Kind::Error, text); }

void QtDialogs::errorDetails(const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, caption(Kind::Error), displayText(text), QMessageBox::Ok, parent());
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Gerai"));
    // Only a non-empty detail adds the details button.
    if (!details.isEmpty())
        box.setDetailedText(displayText(details)); // Qt's "Show Details..." button, translated with Qt's texts
    box.exec();
}
void QtDialogs::plain(const QString& text) { show(Kind::Plain, text); }

bool QtDialogs::confirm(const QString& text)
{
    return confirmWith(Kind::Confirm, text);
}

bool QtDialogs::confirmWith(Kind kind, const QString& text)
{
    // Confirm and Plain both keep the question icon; the other kinds take their own icon.
    QMessageBox::Icon icon = QMessageBox::Question;
    if (kind == Kind::Info)
        icon = QMessageBox::Information;
    else if (kind == Kind::Warning)
        icon = QMessageBox::Warning;
    else if (kind == Kind::Error)
        icon = QMessageBox::Critical;
    QMessageBox box(icon, caption(kind), displayText(text), QMessageBox::Yes | QMessageBox::No, parent());
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Taip"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Ne"));
    // Enter answers Yes and Escape answers No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::askText(const QString& caption, const QString& prompt, const QString& initial)
{
    QInputDialog d(parent());
    d.setWindowTitle(caption);
    d.setLabelText(displayText(prompt));
    d.setTextValue(initial);
    d.setOkButtonText(QStringLiteral("Gerai"));
    d.setCancelButtonText(QStringLiteral("Atšaukti"));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

std::optional<QString> QtDialogs::askPassword(const QString& caption, const QString& prompt)
{
    QInputDialog d(parent());
    d.setWindowTitle(caption);
    d.setLabelText(displayText(prompt));
    // The typed characters are hidden; an accepted empty entry still returns a value, which
    // differs from nullopt for a cancel.
    d.setTextEchoMode(QLineEdit::Password);
    d.setOkButtonText(QStringLiteral("Gerai"));
    d.setCancelButtonText(QStringLiteral("Atšaukti"));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

std::optional<QDate> QtDialogs::askDate(const QString& caption, const QString& prompt, const QDate& initial)
{
    QDialog d(parent());
    d.setWindowTitle(caption);
    // The widgets are children of the dialog on the stack and are destroyed with it, so the date
    // is read before it goes.
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(displayText(prompt), &d));
    // An invalid initial date is replaced by today, so the edit starts on a real date.
    auto* edit = new QDateEdit(initial.isValid() ? initial : QDate::currentDate(), &d);
    edit->setCalendarPopup(true);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    localiseButtons(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->date();
}

namespace {

// Where a file dialog opens when the caller names no folder: the folder of the last file
// chosen in this run, else the user's documents (never the program's working folder).
QString& lastFolder()
{
    static QString folder;
    return folder;
}

QString startFolder()
{
    // The remembered folder is checked again, because it may have been removed or unmounted since
    // it was chosen.
    if (!lastFolder().isEmpty() && QDir(lastFolder()).exists())
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The fallback order is the last folder, then documents, then the home folder.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QString remember(const QString& chosen)
{
    // A cancelled dialog returns an empty name and leaves the remembered folder unchanged.
    if (!chosen.isEmpty())
        lastFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

} // namespace

QString QtDialogs::openFile(const QString& caption, const QString& filter, const QString& dir)
{
    // A folder given by the caller takes precedence; afterwards only the chosen file's folder is
    // remembered.
    return remember(QFileDialog::getOpenFileName(parent(), caption, dir.isEmpty() ? startFolder() : dir, filter));
}

// Example: "report.pdf" is proposed inside the start folder, an absolute path is proposed as
// given, and an empty suggestion opens the start folder itself.
QString QtDialogs::saveFile(const QString& caption, const QString& filter, const QString& suggested)
{
    // a bare file name is proposed in the start folder
    const QString proposed = suggested.isEmpty() || QFileInfo(suggested).isAbsolute()
                                 ? (suggested.isEmpty() ? startFolder() : suggested)
                                 : QDir(startFolder()).filePath(suggested);
    return remember(QFileDialog::getSaveFileName(parent(), caption, proposed, filter));
}

bool QtDialogs::openWithProgram(const QString& path)
{
    // Hands the file to the desktop's default program; the result only tells whether that
    // hand-over succeeded.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qav
