#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace qav {

// n / d rounded to the nearest integer, ties to the even one (n >= 0, d > 0).
qint64 nearestDiv(qint64 n, qint64 d);

// A file's size in whole kilobytes, rounded to the nearest, ties to even (1 536 bytes: 2).
qint64 kilobytes(qint64 bytes);

// A document's name made safe as a plain file name: no folder part, no "..", no
// control characters and none of the characters a file system refuses; the extension
// stays. "priedas_" + id stands in for a name with nothing left (or only an extension).
QString safeDocumentFileName(const QString& name, qint64 id);

// A folder of our own for documents opened for viewing: made once per run, readable
// by this user only, removed when the program ends. Empty when it cannot be made.
QString viewFolder();

// Writes the bytes to the file (replacing it) in one step; false with the reason in
// `error` when it fails.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace qav
