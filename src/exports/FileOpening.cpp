/*
 * Holds one process-wide opener; openWithProgram calls it when it is set and otherwise asks the
 * desktop to open the file's URL.
 */
#include "exports/FileOpening.h"
#include <QDesktopServices>
#include <QUrl>

namespace qav::FileOpening {

namespace {
Opener& opener()
{
    static Opener o;
    return o;
}
} // namespace

void setOpener(Opener o) { opener() = std::move(o); }

bool openWithProgram(Dialogs&, const QString& path)
{
    if (opener())
        return opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qav::FileOpening
