#include "app/windows/ApplicationSetup.h"
#include "app/Version.h"
#include <QApplication>
#include <QLocale>

namespace qav {

void setUpApplication()
{
    QLocale::setDefault(QLocale(QLocale::Lithuanian, QLocale::Lithuania));
    QCoreApplication::setOrganizationName(Version::maker());
    QCoreApplication::setApplicationName(QStringLiteral("QAV"));
    // No display name: the platform would append it to every window title, and the
    // titles (the main window's above all) are shown exactly as set.
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace qav
