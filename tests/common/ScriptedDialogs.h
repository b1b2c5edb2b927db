#pragma once
#include "data/Dialogs.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace qav::test {

// A Dialogs double: records every message and question with its kind and exact text,
// and answers confirmations, prompts and file choosers from queues. A question with no
// answer queued fails the test and is answered No / cancelled.
class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        Kind kind;
        QString text;
        Kind icon = Kind::Confirm; // of a question asked with another kind's icon
        bool operator==(const Message&) const = default;
    };
    // A prompt or file chooser that was shown.
    struct Prompt {
        QString what; // "text", "password", "date", "open", "save"
        QString caption;
        QString prompt; // a save dialog: the suggested file name
    };

    // ---- script ----
    ScriptedDialogs& answerConfirm(bool yes);
    ScriptedDialogs& answerText(std::optional<QString> text);
    ScriptedDialogs& answerPassword(std::optional<QString> password);
    ScriptedDialogs& answerDate(std::optional<QDate> date);
    ScriptedDialogs& answerFile(const QString& path); // empty = cancelled
    // Answers not used yet.
    size_t pendingAnswers() const;

    // ---- what happened ----
    std::vector<Message> messages; // messages and confirmations, in order
    std::vector<Prompt> prompts;
    // Files handed to openWithProgram(), and what it answers (true: a program took them).
    QStringList openedFiles;
    bool programOpens = true;
    // Texts of the recorded messages of one kind (all kinds when none is given).
    QStringList texts(std::optional<Kind> kind = std::nullopt) const;
    bool contains(Kind kind, const QString& text) const;
    void clear();

    // ---- Dialogs ----
    void info(const QString& text) override { messages.push_back({Kind::Info, text}); }
    void warning(const QString& text) override { messages.push_back({Kind::Warning, text}); }
    void error(const QString& text) override { messages.push_back({Kind::Error, text}); }
    void plain(const QString& text) override { messages.push_back({Kind::Plain, text}); }
    bool confirm(const QString& text) override;
    bool confirmWith(Kind icon, const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial = {}) override;
    std::optional<QString> askPassword(const QString& caption, const QString& prompt) override;
    std::optional<QDate> askDate(const QString& caption, const QString& prompt, const QDate& initial = {}) override;
    QString openFile(const QString& caption, const QString& filter = {}, const QString& dir = {}) override;
    QString saveFile(const QString& caption, const QString& filter = {}, const QString& suggested = {}) override;
    bool openWithProgram(const QString& path) override
    {
        openedFiles << path;
        return programOpens;
    }

private:
    std::deque<bool> m_confirms;
    std::deque<std::optional<QString>> m_texts;
    std::deque<std::optional<QString>> m_passwords;
    std::deque<std::optional<QDate>> m_dates;
    std::deque<QString> m_files;
};

const char* kindName(Dialogs::Kind kind);
// Readable failure output: "Warning: text".
void PrintTo(const ScriptedDialogs::Message& m, std::ostream* os);

} // namespace qav::test
