// qav-admin: the administrator's command line (no windows).
#include "admin/AdminTool.h"
#include "app/Version.h"
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

std::optional<QString> readLine(bool hidden)
{
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hidden && terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (hidden && terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (line.isNull())
        return std::nullopt;
    return line;
}

void toStderr(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv)
{
    // The demonstration's invoices are laid out with fonts, which need a GUI application;
    // a server has no display, so Qt's offscreen platform stands in unless one is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The same settings store as the program: the stored connection is the default.
    QCoreApplication::setOrganizationName(qav::Version::maker());
    QCoreApplication::setApplicationName(QStringLiteral("QAV"));

    qav::AdminTool::Io io;
    io.out = [](const QString& line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    };
    io.err = [](const QString& line) { toStderr(line + QLatin1Char('\n')); };
    io.askPassword = [](const QString& prompt) -> std::optional<QString> {
        if (!isatty(STDIN_FILENO))
            return std::nullopt;
        toStderr(prompt);
        return readLine(true);
    };
    io.newAdministratorPassword = []() -> std::optional<QString> {
        if (!isatty(STDIN_FILENO))
            return readLine(false); // one line of standard input, e.g. from a file only root reads
        toStderr(QStringLiteral("Pirmojo administratoriaus slaptažodis: "));
        const std::optional<QString> first = readLine(true);
        if (!first || first->isEmpty())
            return std::nullopt;
        toStderr(QStringLiteral("Pakartokite slaptažodį: "));
        const std::optional<QString> again = readLine(true);
        if (!again || *again != *first) {
            toStderr(QStringLiteral("Slaptažodžiai nesutampa.\n"));
            return std::nullopt;
        }
        return first;
    };
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return qav::AdminTool::run(args, io);
}
