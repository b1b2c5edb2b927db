#pragma once
// What a benchmark answers when the logic asks: nobody is there, so questions get a fixed
// answer and every message but an info goes to stderr (nothing is expected in a run).
#include "data/Dialogs.h"
#include <cstdio>

namespace qav {

class BenchDialogs : public Dialogs {
public:
    explicit BenchDialogs(bool confirmAnswer = false) : m_confirm(confirmAnswer) {}
    void info(const QString&) override {}
    void warning(const QString& t) override { say("warning", t); }
    void error(const QString& t) override { say("error", t); }
    void plain(const QString&) override {}
    bool confirm(const QString&) override { return m_confirm; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> askPassword(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QDate> askDate(const QString&, const QString&, const QDate&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool openWithProgram(const QString&) override { return false; }

private:
    static void say(const char* kind, const QString& t) { std::fprintf(stderr, "%s: %s\n", kind, t.toUtf8().constData()); }
    bool m_confirm;
};

} // namespace qav
