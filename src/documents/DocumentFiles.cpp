/*
 * Supports document files with rounded integer sizes, stored names turned into plain file names, a
 * private per-run folder for viewing, and whole-file writes that replace the target in one step.
 */
#include "documents/DocumentFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <memory>

namespace qav {

qint64 nearestDiv(qint64 n, qint64 d)
{
    // Compares twice the remainder with the divisor, so no fractions are needed. For 5/2, q is 2
    // and r2 equals d; q is even, so the result is 2. For 7/2, q is 3 and odd, so the result is 4.
    const qint64 q = n / d;
    const qint64 r2 = (n % d) * 2;
    if (r2 > d || (r2 == d && (q % 2) != 0))
        return q + 1;
    return q;
}

qint64 kilobytes(qint64 bytes)
{
    return nearestDiv(bytes, 1024);
}

QString safeDocumentFileName(const QString& name, qint64 id)
{
    QString s = name;
    // Keeps only what follows the last slash or backslash, so C:\docs\a.pdf becomes a.pdf.
    const int cut = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        s = s.mid(cut + 1);
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control || refused.contains(c))
            continue;
        out += c;
    }
    out = out.trimmed();
    // Windows drops trailing dots and blanks; a name of dots only is a folder reference.
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    const QString stand = QStringLiteral("priedas_%1").arg(id);
    if (out.isEmpty())
        return stand;
    // With id 7, ".pdf" becomes priedas_7.pdf.
    if (out.startsWith(QLatin1Char('.'))) {
        // only an extension left (".pdf"), or a hidden-file name: keep it after our own
        while (out.startsWith(QLatin1Char('.')))
            out.remove(0, 1);
        return out.isEmpty() ? stand : stand + QLatin1Char('.') + out;
    }
    // names Windows keeps for its devices (CON, NUL, COM1, ...), with any extension
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // With id 7, con.txt becomes priedas_7_con.txt.
    if (device.match(out).hasMatch())
        out = stand + QLatin1Char('_') + out;
    // Capped at 120 characters; a longer name loses its tail, extension included.
    return out.left(120);
}

QString viewFolder()
{
    // Kept for the whole run once made. A failure leaves dir null, so the next call tries again.
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        auto made = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("qav-priedai-XXXXXX")));
        if (!made->isValid())
            return QString();
        // Owner-only read, write and enter rights on the folder.
        QFile::setPermissions(made->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dir = std::move(made);
    }
    return dir->path();
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any existing
    // file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace qav
