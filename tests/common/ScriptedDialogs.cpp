/*
 * Records each message and question a Dialogs caller raises, and answers the questions from
 * per-kind queues that the test fills beforehand with the chained answer* calls. Each question
 * first appends to messages or prompts and only then pops its queue through take, so the record
 * shows the question even when no answer was queued. Answers are used in order within each queue;
 * open and save dialogs share the one file queue, while text and password prompts each have their
 * own.
 */
#include "common/ScriptedDialogs.h"
#include <gtest/gtest.h>
#include <ostream>

namespace qav::test {

namespace {
template <typename T>
T take(std::deque<T>& queue, const T& none, const char* what, const QString& text)
{
    if (queue.empty()) {
        ADD_FAILURE() << "unexpected " << what << ": " << text.toStdString();
        return none;
    }
    T v = queue.front();
    queue.pop_front();
    return v;
}
} // namespace

const char* kindName(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Kind::Info: return "Info";
    case Dialogs::Kind::Warning: return "Warning";
    case Dialogs::Kind::Error: return "Error";
    case Dialogs::Kind::Plain: return "Plain";
    case Dialogs::Kind::Confirm: return "Confirm";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

void PrintTo(const ScriptedDialogs::Message& m, std::ostream* os)
{
    *os << kindName(m.kind) << ": \"" << m.text.toStdString() << '"';
    // icon defaults to Confirm, so only confirmWith with another kind adds the note, as in
    // `Confirm: "Delete?" (Warning icon)`.
    if (m.icon != Dialogs::Kind::Confirm)
        *os << " (" << kindName(m.icon) << " icon)";
}

ScriptedDialogs& ScriptedDialogs::answerConfirm(bool yes)
{
    m_confirms.push_back(yes);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerText(std::optional<QString> text)
{
    m_texts.push_back(std::move(text));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerPassword(std::optional<QString> password)
{
    m_passwords.push_back(std::move(password));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerDate(std::optional<QDate> date)
{
    m_dates.push_back(date);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerFile(const QString& path)
{
    m_files.push_back(path);
    return *this;
}

size_t ScriptedDialogs::pendingAnswers() const
{
    // Zero at the end of a test means every scripted answer was used.
    return m_confirms.size() + m_texts.size() + m_passwords.size() + m_dates.size() + m_files.size();
}

QStringList ScriptedDialogs::texts(std::optional<Kind> kind) const
{
    QStringList out;
    for (const Message& m : messages)
        if (!kind || m.kind == *kind)
            out << m.text;
    return out;
}

bool ScriptedDialogs::contains(Kind kind, const QString& text) const
{
    for (const Message& m : messages)
        if (m.kind == kind && m.text == text)
            return true;
    return false;
}

void ScriptedDialogs::clear()
{
    // The answer queues and programOpens are left as they are.
    messages.clear();
    prompts.clear();
    openedFiles.clear();
}

bool ScriptedDialogs::confirm(const QString& text)
{
    messages.push_back({Kind::Confirm, text});
    // With no queued answer the confirmation reads as No.
    return take(m_confirms, false, "confirmation", text);
}

bool ScriptedDialogs::confirmWith(Kind icon, const QString& text)
{
    // Recorded like confirm, with the icon kept so a test can tell the two calls apart.
    messages.push_back({Kind::Confirm, text, icon});
    return take(m_confirms, false, "confirmation", text);
}

std::optional<QString> ScriptedDialogs::askText(const QString& caption, const QString& prompt, const QString&)
{
    prompts.push_back({QStringLiteral("text"), caption, prompt});
    // The initial text is ignored: the answer comes only from the queue.
    return take(m_texts, std::optional<QString>(), "text prompt", prompt);
}

std::optional<QString> ScriptedDialogs::askPassword(const QString& caption, const QString& prompt)
{
    prompts.push_back({QStringLiteral("password"), caption, prompt});
    return take(m_passwords, std::optional<QString>(), "password prompt", prompt);
}

std::optional<QDate> ScriptedDialogs::askDate(const QString& caption, const QString& prompt, const QDate&)
{
    prompts.push_back({QStringLiteral("date"), caption, prompt});
    return take(m_dates, std::optional<QDate>(), "date prompt", prompt);
}

QString ScriptedDialogs::openFile(const QString& caption, const QString&, const QString&)
{
    // An open dialog has no prompt text; its caption names it in a failure.
    prompts.push_back({QStringLiteral("open"), caption, {}});
    return take(m_files, QString(), "open-file dialog", caption);
}

QString ScriptedDialogs::saveFile(const QString& caption, const QString&, const QString& suggested)
{
    prompts.push_back({QStringLiteral("save"), caption, suggested});
    // The suggested name is kept in the prompt field; because m_files is shared with openFile,
    // answers must be queued in the order the two dialogs appear.
    return take(m_files, QString(), "save-file dialog", caption);
}

} // namespace qav::test
