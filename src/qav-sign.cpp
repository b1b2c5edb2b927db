// qav-sign: the maker's signing tool for program updates (no windows).
#include "sign/SignTool.h"
#include <QCoreApplication>
#include <cstdio>

// Passes each line to standard output or error with a newline and flushes it at once;
// SignTool::run's return value becomes the exit status.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qav::SignTool::Io io;
    io.out = [](const QString& line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    };
    io.err = [](const QString& line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
    };
    QStringList args = QCoreApplication::arguments();
    // Dropping the program path leaves SignTool only the user's arguments.
    args.removeFirst();
    return qav::SignTool::run(args, io);
}
