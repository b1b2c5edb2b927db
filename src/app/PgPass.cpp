/*
 * Writes a password into libpq's password file, which holds one line per
 * server:port:database:user. store reads the current file, drops trailing blank lines and any line
 * whose first four fields equal the new key, and appends the new line. It then replaces the file
 * through QSaveFile and restricts it to its owner. escaped and lineKey share the backslash rule,
 * so keys built here compare with keys read back.
 */
#include "app/PgPass.h"
#include "data/Error.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace qav::PgPass {

namespace {
// Backslashes are escaped first, so the backslash added before a colon is not doubled: a:b\c
// becomes a\:b\\c.
QString escaped(QString s)
{
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char(':'), QLatin1String("\\:"));
    return s;
}

// The first four fields of a line, still escaped.
QString lineKey(const QString& line)
{
    // The character after a backslash is skipped, so escaped colons are not counted. For example,
    // h:5432:db:u:pw gives h:5432:db:u, and a line with fewer than four colons gives an empty key
    // that never matches.
    int fields = 0;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == u'\\') {
            ++i;
            continue;
        }
        if (line.at(i) == u':' && ++fields == 4)
            return line.left(i);
    }
    return {};
}
} // namespace

QString path()
{
    const QString env = qEnvironmentVariable("PGPASSFILE");
    if (!env.isEmpty())
        return env;
    return QDir::home().filePath(QStringLiteral(".pgpass"));
}

void store(const ConnectionString& cs, const QString& password)
{
    // An empty user is replaced by the USER environment variable.
    const QString key = QStringList{escaped(cs.server), QString::number(cs.port), escaped(cs.database),
                                    escaped(cs.user.isEmpty() ? qEnvironmentVariable("USER") : cs.user)}
                            .join(QLatin1Char(':'));
    QStringList lines;
    QFile in(path());
    if (in.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    in.close();
    // The empty pieces that the final newline leaves after split are dropped, so repeated stores
    // do not pile up blank lines.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines.removeIf([&](const QString& l) { return lineKey(l) == key; });
    lines << key + QLatin1Char(':') + escaped(password);

    QSaveFile out(path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        throw DbError(QStringLiteral("Nepavyko įrašyti slaptažodžių failo %1.").arg(path()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // commit replaces the old file only when the whole write succeeded; on failure the previous
    // file stays as it was.
    if (!out.commit())
        throw DbError(QStringLiteral("Nepavyko įrašyti slaptažodžių failo %1.").arg(path()));
    // libpq ignores a password file others can read
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace qav::PgPass
