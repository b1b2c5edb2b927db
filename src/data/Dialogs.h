#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace qav {

// Everything the program asks or tells the user goes through this interface, so the
// logic that asks mid-way (pricing, formalising, invoicing) is testable without windows.
class Dialogs {
public:
    enum class Kind { Info, Warning, Error, Plain, Confirm };
    virtual ~Dialogs() = default;

    virtual void info(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    // An error said in plain words, with the technical text (a driver's message) as a
    // detail the user can expand; the detail is left out when empty.
    virtual void errorDetails(const QString& text, const QString& details)
    {
        error(details.isEmpty() ? text : text + QStringLiteral("\n\nTechninė informacija: ") + details);
    }
    // A message without an icon (the old ShowMessage).
    virtual void plain(const QString& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    // A Yes/No question shown with the icon of another kind (an information or a
    // warning that asks); answered like confirm().
    virtual bool confirmWith(Kind icon, const QString& text) { return confirm(text); }
    // Text, password and date prompts; nullopt when cancelled.
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial = {}) = 0;
    virtual std::optional<QString> askPassword(const QString& caption, const QString& prompt) = 0;
    virtual std::optional<QDate> askDate(const QString& caption, const QString& prompt, const QDate& initial = {}) = 0;
    // File choosers; empty when cancelled. filter like "PDF (*.pdf)".
    virtual QString openFile(const QString& caption, const QString& filter = {}, const QString& dir = {}) = 0;
    virtual QString saveFile(const QString& caption, const QString& filter = {}, const QString& suggested = {}) = 0;
    // Opens a file with the program the desktop associates with it (no shell); false
    // when no program took it.
    virtual bool openWithProgram(const QString& path) = 0;
};

// The general error text shown when a handler lets a database error through.
QString generalErrorText(const QString& databaseText);

// Runs one window handler: a DbError (or any std::exception) is shown as an error with
// its own text and only this operation stops; Abort stops silently. Returns false when
// the handler did not finish. Nothing crosses the event loop.
template <typename F>
bool guarded(Dialogs& dialogs, F&& handler);

} // namespace qav

#include "data/Error.h"
#include <exception>

namespace qav {
template <typename F>
bool guarded(Dialogs& dialogs, F&& handler)
{
    try {
        handler();
        return true;
    } catch (const Abort&) {
    } catch (const DbError& e) {
        dialogs.error(generalErrorText(e.text()));
    } catch (const std::exception& e) {
        dialogs.error(generalErrorText(QString::fromUtf8(e.what())));
    } catch (...) {
        dialogs.error(generalErrorText(QStringLiteral("Nežinoma klaida.")));
    }
    return false;
}
} // namespace qav
