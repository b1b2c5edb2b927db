#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace qav::SignTool {

// Exit statuses of qav-sign.
enum Status { Ok = 0, Failed = 1, Usage = 2 };

// What the command line talks through; tests give their own.
struct Io {
    std::function<void(const QString&)> out; // one line of results (standard output)
    std::function<void(const QString&)> err; // one line of messages (standard error)
};

// Runs one command ("keygen SECRETFILE", "pubkey SECRETFILE",
// "sign SECRETFILE FILE NAME VERSION", "--help"); args without the program name.
// The secret key only ever travels in its file: it is never printed nor taken as an
// argument. Returns the exit status.
int run(const QStringList& args, Io& io);

// The --help text.
QString helpText();

} // namespace qav::SignTool
