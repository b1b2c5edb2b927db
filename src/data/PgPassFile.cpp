/*
 * Reads and rewrites the libpq password file, one host:port:database:user:password entry per line.
 * lookup and store both build their key with keyOf, so they agree on the four fields (an empty
 * user becomes $USER), and splitLine undoes the escaping that escapeField adds. store keeps every
 * other line as it was, comments included, and replaces the whole file in one step.
 */
#include "data/PgPassFile.h"
#include "data/Error.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace qav {

namespace {
// Fields are separated by ':'; a ':' or '\' inside a field is escaped with '\'.
QString escapeField(QString s)
{
    // Backslashes are escaped first: done after the colons, the backslash put before each colon
    // would itself be doubled. a:b\c becomes a\:b\\c.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return s;
}

QStringList splitLine(const QString& line)
{
    QStringList out;
    QString cur;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash takes the next character as it is, whether ':' or '\'; a lone backslash at
        // the end of the line stays as a plain character.
        if (c == u'\\' && i + 1 < line.size()) {
            cur += line[++i];
        } else if (c == u':') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

bool fieldMatches(const QString& pattern, const QString& value)
{
    // A '*' in a file field matches any value of the key; no other wildcard is recognised.
    return pattern == u"*" || pattern == value;
}

QStringList keyOf(const ConnectionString& cs)
{
    // libpq logs in as the operating-system user when none is given
    return {cs.server, QString::number(cs.port), cs.database, cs.user.isEmpty() ? qEnvironmentVariable("USER") : cs.user};
}
} // namespace

QString PgPassFile::path()
{
    const QString env = qEnvironmentVariable("PGPASSFILE");
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.pgpass") : env;
}

QString PgPassFile::lookup(const ConnectionString& cs)
{
    QFile f(path());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList key = keyOf(cs);
    // Lines are tried in file order, and the first whose four key fields all match wins.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = splitLine(line);
        if (fields.size() < 5)
            continue;
        bool all = true;
        for (int i = 0; i < 4 && all; ++i)
            all = fieldMatches(fields[i], key[i]);
        // A password may hold colons that split it into more fields; joining from the fifth field
        // on puts them back.
        if (all)
            return fields.mid(4).join(QLatin1Char(':'));
    }
    return {};
}

QString PgPassFile::lineBreakText()
{
    return QStringLiteral("Slaptažodžio su eilutės lūžiu negalima išsaugoti slaptažodžių faile. "
                          "Pakeiskite slaptažodį arba jo neišsaugokite.");
}

void PgPassFile::store(const ConnectionString& cs, const QString& password)
{
    // libpq reads the file line by line and has no escape for a line break: such a value
    // would write a broken entry and an extra line of its own.
    const QStringList fields = keyOf(cs) << password;
    for (const QString& field : fields)
        if (field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')))
            throw DbError(lineBreakText());
    QStringList lines;
    {
        QFile f(path());
        if (f.exists() && f.open(QIODevice::ReadOnly | QIODevice::Text))
            lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    }
    const QStringList key = keyOf(cs);
    QStringList kept;
    for (const QString& line : lines) {
        // Empty lines are dropped, so the rewritten file has none; comments and other entries
        // stay.
        if (line.isEmpty())
            continue;
        const QStringList fields = splitLine(line);
        // The comparison is exact, so a line with '*' that also covers this key is kept.
        if (fields.size() >= 5 && fields.mid(0, 4) == key)
            continue; // replaced below
        kept << line;
    }
    QStringList entry;
    for (const QString& k : key)
        entry << escapeField(k);
    entry << escapeField(password);
    kept << entry.join(QLatin1Char(':'));
    // QSaveFile writes to a temporary file and replaces the old file only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile out(path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        throw DbError(QStringLiteral("Nepavyko įrašyti slaptažodžio į %1: %2").arg(path(), out.errorString()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        throw DbError(QStringLiteral("Nepavyko įrašyti slaptažodžio į %1: %2").arg(path(), out.errorString()));
    // Set again on the final path after the rename, so the file ends up readable by its owner
    // only.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace qav
