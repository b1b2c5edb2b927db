#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qav::AdminTool {

// Exit statuses of qav-admin.
enum Status { Ok = 0, Findings = 1, Failed = 2 };

// What the command line talks through; tests give their own.
struct Io {
    std::function<void(const QString&)> out; // one line of results (standard output)
    std::function<void(const QString&)> err; // one line of messages (standard error)
    // The password of a database user, asked on a terminal; nullopt without one.
    std::function<std::optional<QString>(const QString& prompt)> askPassword;
    // The first administrator's password for init: typed twice on a terminal, or one
    // line of standard input otherwise; nullopt when none was given.
    std::function<std::optional<QString>()> newAdministratorPassword;
};

// Runs one command ("init", "upgrade", "check", "demo FILE", "version", "--help") with
// its options; args without the program name. Returns the exit status.
int run(const QStringList& args, Io& io);

// The --help text (English and Lithuanian).
QString helpText();

// The first administrator's login name that init creates.
QString administratorLogin();

} // namespace qav::AdminTool
