/*
 * Saves and restores a window's geometry as Base64 text under the given settings name.
 */
#include "reference/windows/WindowPlacement.h"
#include "data/Settings.h"
#include <QWidget>

namespace qav {

void restorePlacement(QWidget* window, const QString& name)
{
    const QByteArray g = QByteArray::fromBase64(Settings::read(name, QStringLiteral("Geometry")).toLatin1());
    // With no stored value the array is empty and the window keeps its current geometry.
    if (!g.isEmpty())
        window->restoreGeometry(g);
}

void savePlacement(const QWidget* window, const QString& name)
{
    Settings::write(name, QStringLiteral("Geometry"), QString::fromLatin1(window->saveGeometry().toBase64()));
}

} // namespace qav
