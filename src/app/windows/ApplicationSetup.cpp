#include "app/windows/ApplicationSetup.h"
#include "app/Version.h"
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// The resources live in a static library: nothing would pull them into the program.
static void initResources()
{
    Q_INIT_RESOURCE(qav);
}

namespace qav {

void setUpApplication()
{
    QLocale::setDefault(QLocale(QLocale::Lithuanian, QLocale::Lithuania));
    QCoreApplication::setOrganizationName(Version::maker());
    QCoreApplication::setApplicationName(QStringLiteral("QAV"));
    // No display name: the platform would append it to every window title, and the
    // titles (the main window's above all) are shown exactly as set.
    QApplication::setQuitOnLastWindowClosed(false);
    initResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qav/icon.png")));
    // Qt's own texts (file dialogs, standard buttons) in Lithuanian: Debian's
    // qt6-translations-l10n, installed by scripts/setup. Without it they stay English.
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QLocale(QLocale::Lithuanian, QLocale::Lithuania), QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}

} // namespace qav
