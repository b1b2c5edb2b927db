/*
 * Hands a saved spreadsheet to the desktop's program for it and, when none opens it, shows an
 * error that gives the file's native path.
 */
#include "ui/OpenSheet.h"
#include "data/Dialogs.h"
#include <QDir>

namespace qav {

QString sheetNotOpenedText(const QString& path)
{
    return QStringLiteral("Jūsų kompiuteryje nėra įdiegtas Microsoft Office paketas, todėl eksportuoti į Excel neįmanoma.\n"
                          "Failas išsaugotas: ")
        + QDir::toNativeSeparators(path);
}

bool openSheet(Dialogs& dialogs, const QString& path)
{
    if (dialogs.openWithProgram(path))
        return true;
    dialogs.error(sheetNotOpenedText(path));
    return false;
}

} // namespace qav
