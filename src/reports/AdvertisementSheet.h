#pragma once
#include <QDate>
#include <QLocale>
#include <QString>

namespace qav {

class Dataset;

// The advertising orders of the execution list as a spreadsheet for the outlet, with a
// signature block.
namespace AdvertisementSheet {

// A1: "<outlet> reklamos užsakymai, <to>" or "Reklamos užsakymai, <to>".
QString title(const QString& outletName, const QDate& to, const QLocale& locale = QLocale());

// Writes the list's visible rows; throws DbError when the file cannot be written.
void write(const Dataset& list, const QString& outletName, const QDate& to, const QString& path,
           const QLocale& locale = QLocale());

// "reklama_<from, ISO>.xlsx" in `folder`, with " (2)", " (3)" … when a file of that
// name is already there: an earlier export is never overwritten.
QString freeFileName(const QString& folder, const QDate& from);

} // namespace AdvertisementSheet
} // namespace qav
