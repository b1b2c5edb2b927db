/*
 * Formats values and writes the lines of the accounting file: fields joined by ';', CRLF line
 * endings, Windows-1257 bytes. field() picks a format by the QVariant's type. number() writes a
 * double without an exponent, and text() replaces the separator and line breaks. line() joins the
 * fields and encodes them. AccountingFileWriter opens, writes and closes the file, and turns each
 * I/O failure into a FileError carrying the system's message.
 */
#include "exports/AccountingFile.h"
#include "data/Error.h"
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cmath>
#include <iconv.h>

namespace qav {

namespace {

// Unicode -> Windows-1257 for the upper half of the code page, read once from iconv.
const QHash<char32_t, char>& upperHalf()
{
    // The table is built once, on the first call. Each byte from 0x80 to 0xFF is converted to
    // UTF-32LE, and only bytes that yield exactly one code point are kept. If iconv cannot open
    // the conversion, the table stays empty and every non-ASCII character becomes '?'.
    static const QHash<char32_t, char> table = [] {
        QHash<char32_t, char> t;
        iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1257");
        if (cd == iconv_t(-1))
            return t;
        for (int b = 0x80; b <= 0xFF; ++b) {
            char in = char(b);
            char out[8] = {};
            char* ip = &in;
            char* op = out;
            size_t il = 1, ol = sizeof out;
            // ol == 4 means exactly four output bytes, that is one code point, were produced.
            if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 4) {
                const char32_t u = char32_t(uchar(out[0])) | char32_t(uchar(out[1])) << 8 | char32_t(uchar(out[2])) << 16 |
                                   char32_t(uchar(out[3])) << 24;
                t.insert(u, char(b));
            }
            // Resets the conversion state, so no byte affects the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

} // namespace

QByteArray AccountingFile::toWindows1257(const QString& text)
{
    const auto& upper = upperHalf();
    QByteArray out;
    out.reserve(text.size());
    // toUcs4() gives a character outside the BMP as one code point rather than a surrogate pair.
    // Anything with no byte in the table becomes '?'.
    for (char32_t u : text.toUcs4()) {
        if (u < 0x80)
            out.append(char(u));
        else
            out.append(upper.value(u, '?'));
    }
    return out;
}

QString AccountingFile::number(double value, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString();
    // the 15 significant digits of the value, then written out without an exponent
    const QString e = QString::number(value, 'e', 14); // "-d.dddddddddddddde+XX"
    const bool negative = e.startsWith(u'-');
    const int ePos = e.indexOf(u'e');
    QString digits = e.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    digits.remove(u'.');
    int exponent = e.mid(ePos + 1).toInt();
    // position of the decimal point counted from the first digit
    int point = exponent + 1;
    QString intPart, fracPart;
    if (point <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-point, u'0') + digits;
    } else if (point >= digits.size()) {
        intPart = digits + QString(point - digits.size(), u'0');
    } else {
        intPart = digits.left(point);
        fracPart = digits.mid(point);
    }
    // For 0.001, point is -2 and the fraction is 17 digits long. Fixed notation with 15 decimals
    // gives "001000000000000", which trims to "001".
    if (fracPart.size() > 15) {
        // more than 15 decimals: round there (a residue like 5.55e-17 is 0)
        const QString f = QString::number(std::fabs(value), 'f', 15);
        const int dot = f.indexOf(u'.');
        intPart = f.left(dot);
        fracPart = f.mid(dot + 1);
    }
    while (fracPart.endsWith(u'0'))
        fracPart.chop(1);
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    // A negative value that rounds to zero, -0.0 included, is written as "0" without a sign.
    const bool zero = intPart == QStringLiteral("0") && fracPart.isEmpty();
    QString s = (negative && !zero) ? QStringLiteral("-") : QString(); // ASCII: the code page has no U+2212
    s += intPart;
    if (!fracPart.isEmpty())
        s += locale.decimalPoint() + fracPart;
    return s;
}

QString AccountingFile::text(const QString& value)
{
    QString s = value;
    // A CRLF pair becomes one space, not two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : s) {
        if (c == u';')
            c = u',';
        else if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
    return s;
}

QString AccountingFile::field(const QVariant& value, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return number(value.toDouble(), locale);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integers are written without the locale's group separators.
        return QString::number(value.toLongLong());
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime().date(), QLocale::ShortFormat);
    default:
        return text(value.toString());
    }
}

QByteArray AccountingFile::line(const QStringList& fields)
{
    return toWindows1257(fields.join(u';')) + QByteArrayLiteral("\r\n");
}

QString AccountingFile::defaultFileName()
{
    return QDir::home().filePath(QStringLiteral("vq-stekas.txt"));
}

QString AccountingFile::fileFilter()
{
    return QStringLiteral("Tekstinis failas (*.txt);;Visi (*.*)");
}

QString AccountingFile::withExtension(const QString& path)
{
    // A path that already has a suffix, whatever it is, is kept unchanged.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".txt");
}

AccountingFileWriter::AccountingFileWriter(const QString& path) : m_path(path), m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(m_file.errorString());
}

void AccountingFileWriter::writeLine(const QStringList& fields)
{
    const QByteArray bytes = AccountingFile::line(fields);
    // Each line is flushed as soon as it is written, so a write failure surfaces on that line.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        throw FileError(m_file.errorString());
}

void AccountingFileWriter::close()
{
    // Closing an already closed writer does nothing.
    if (!m_file.isOpen())
        return;
    const bool ok = m_file.flush();
    m_file.close();
    if (!ok || m_file.error() != QFileDevice::NoError)
        throw FileError(m_file.errorString());
}

} // namespace qav
