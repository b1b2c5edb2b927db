#pragma once
#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/Error.h"

namespace qav {

// A file that cannot be created or written; the text is the system's own.
class FileError : public DbError {
public:
    using DbError::DbError;
};

// The text file the accounting program (Stekas) imports: one header line, then one line
// per invoice; fields separated by ";" (none after the last), never quoted; lines end in
// CR LF; single-byte Windows-1257 text. Dates in the locale's short format, amounts in the
// general number format with the locale's decimal separator, null as an empty field.
namespace AccountingFile {

// Windows-1257 bytes of a text; a character the code page lacks becomes "?".
QByteArray toWindows1257(const QString& text);

// Up to 15 significant digits (and at most 15 decimals), no grouping, no trailing zeros,
// never an exponent and never "-0"; the locale's decimal separator.
QString number(double value, const QLocale& locale = QLocale());

// A text value made safe for one field: ";" becomes "," and a line break or tab a blank,
// so no value can add a column or split a line.
QString text(const QString& value);

// One field from a value by its type: null -> empty, numbers by number(), dates by the
// locale's short date, texts by text().
QString field(const QVariant& value, const QLocale& locale = QLocale());

// Joins the fields into one line with its CR LF, in Windows-1257.
QByteArray line(const QStringList& fields);

// The default file name, the dialog's filter and the rule that adds ".txt".
QString defaultFileName(); // "vq-stekas.txt" in the user's home folder
QString fileFilter();
QString withExtension(const QString& path);

} // namespace AccountingFile

// An export file being written; every failure throws FileError with the system's own text.
class AccountingFileWriter {
public:
    // Creates (or empties) the file.
    explicit AccountingFileWriter(const QString& path);
    void writeLine(const QStringList& fields);
    void close();
    const QString& path() const { return m_path; }

private:
    QString m_path;
    QFile m_file;
};

} // namespace qav
