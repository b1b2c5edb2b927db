#pragma once
#include <QString>

namespace qav {

class Dialogs;

// Hands a written spreadsheet file to the desktop's program for it. When no program
// takes it the user is told so, and where the file was kept, since it is there all the
// same. Returns whether a program took it.
bool openSheet(Dialogs& dialogs, const QString& path);

// "Jūsų kompiuteryje nėra įdiegtas Microsoft Office paketas, todėl eksportuoti į Excel
// neįmanoma." followed by the line "Failas išsaugotas: <path>".
QString sheetNotOpenedText(const QString& path);

} // namespace qav
