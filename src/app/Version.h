#pragma once
#include <QString>

namespace qav {

// Texts the build carries: shown on the splash window, in the main window's title and
// in the about box.
namespace Version {
inline QString number() { return QStringLiteral("1.41"); }
inline QString date() { return QStringLiteral("2024.10.01"); }
inline QString product() { return QStringLiteral("Dorvel QAV"); }
inline QString applicationTitle() { return QStringLiteral("Reklamos valdymo sistema"); }
inline QString maker() { return QStringLiteral("Dorvel Software"); }
// The signature line printed at the bottom of reports.
inline QString reportFooter() { return maker() + QStringLiteral(" · ") + product() + QStringLiteral(" ") + number(); }
// The main window's title for the logged-in user.
inline QString mainTitle(const QString& fullName)
{
    return product() + QStringLiteral(". Versija ") + number() + QStringLiteral(" (build ") + date() + QStringLiteral(") ") + fullName;
}
} // namespace Version

} // namespace qav
