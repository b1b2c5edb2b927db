#pragma once
#include <QString>

class QWidget;

namespace qav {

// Each reference window keeps its size and place between runs in the settings store,
// under its own name ("<name>"/"Geometry").
void restorePlacement(QWidget* window, const QString& name);
void savePlacement(const QWidget* window, const QString& name);

} // namespace qav
