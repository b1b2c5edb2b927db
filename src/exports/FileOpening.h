#pragma once
#include <QString>
#include <functional>

namespace qav {

class Dialogs;

// Opens a written file with the program the desktop associates with it.
//
// NOTE for the merge: a one-line hook until the file-opening seam of Dialogs lands
// (Dialogs::openWithProgram); then openWithProgram() below becomes
// `return dialogs.openWithProgram(path);` and the setter goes.
namespace FileOpening {

using Opener = std::function<bool(const QString& path)>;
// Tests record the files instead of opening them; an empty opener restores the desktop's.
void setOpener(Opener opener);
// False when no program took the file.
bool openWithProgram(Dialogs& dialogs, const QString& path);

} // namespace FileOpening

} // namespace qav
