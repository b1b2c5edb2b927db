#pragma once
#include "data/Dialogs.h"
#include <QStringList>
#include <cstdio>
#include <utility>

namespace qav {

// Dialogs for work that nobody watches (the demonstration generator, benchmarks): every
// question gets one fixed answer, prompts and file choosers are cancelled, and warnings
// and errors are kept in order (and echoed to stderr when asked).
class UnattendedDialogs : public Dialogs {
public:
    explicit UnattendedDialogs(bool confirmAnswer, bool echo = false) : m_confirm(confirmAnswer), m_echo(echo) {}
    void info(const QString&) override {}
    void plain(const QString&) override {}
    void warning(const QString& text) override { keep("warning", text); }
    void error(const QString& text) override { keep("error", text); }
    bool confirm(const QString&) override { return m_confirm; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> askPassword(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QDate> askDate(const QString&, const QString&, const QDate&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool openWithProgram(const QString&) override { return false; }

    // The warnings and errors since the last call.
    QStringList takeProblems() { return std::exchange(m_problems, {}); }

private:
    void keep(const char* kind, const QString& text)
    {
        m_problems << text;
        if (m_echo)
            std::fprintf(stderr, "%s: %s\n", kind, text.toUtf8().constData());
    }
    bool m_confirm;
    bool m_echo;
    QStringList m_problems;
};

} // namespace qav
