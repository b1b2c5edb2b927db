/*
 * Converts between the stored connection text and a ConnectionString. parse splits the text on ';'
 * into key=value parts, matches keys without regard to case, checks each value as it is read and
 * the whole combination for the chosen driver at the end, and throws ConfigError naming the first
 * problem it finds. toString writes the fields back in a fixed key order that parse accepts again,
 * and describe gives the short form used in messages.
 */
#include "data/ConnectionString.h"
#include "data/Error.h"
#include <QStringList>

namespace qav {

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString cs;
    QString driver;
    bool portSeen = false;
    // Doubled or trailing separators give no part: "Driver=SQLite;;Database=a.db;" yields two
    // parts, and parts made only of blanks are skipped below.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& rawPart : parts) {
        const QString part = rawPart.trimmed();
        if (part.isEmpty())
            continue;
        // Only the first '=' splits the part, so a value may itself hold '='. eq <= 0 rejects both
        // a part with no '=' and one with an empty key.
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw ConfigError(QStringLiteral("Neteisinga prisijungimo eilutės dalis: „%1“ (laukiama raktas=reikšmė).").arg(part));
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1).trimmed();
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
            throw ConfigError(QStringLiteral("Prisijungimo eilutės reikšmėje negali būti eilutės lūžio: „%1“.").arg(part.left(eq).trimmed()));
        // A key given twice keeps its last value, and "Host" is taken as another name for Server.
        if (key == u"driver")
            driver = value;
        else if (key == u"database")
            cs.database = value;
        else if (key == u"server" || key == u"host")
            cs.server = value;
        else if (key == u"port") {
            bool ok = false;
            // toInt fails on text such as "54x". A port of 0 or anything above 65535 is refused as
            // well.
            cs.port = value.toInt(&ok);
            if (!ok || cs.port <= 0 || cs.port > 65535)
                throw ConfigError(QStringLiteral("Neteisingas prievadas: „%1“.").arg(value));
            // Recorded separately because port already holds 5432 by default, so an explicit Port
            // on SQLite is still caught below.
            portSeen = true;
        } else if (key == u"user")
            cs.user = value;
        else if (key == u"sslmode") {
            // Lowercased before the check, so "Require" is accepted and stored as "require".
            cs.sslMode = value.toLower();
            if (!sslModes().contains(cs.sslMode))
                throw ConfigError(QStringLiteral("Neteisingas SSLMode: „%1“ (galima: %2).").arg(value, sslModes().join(QStringLiteral(", "))));
        } else if (key == u"sslrootcert")
            cs.sslRootCert = value;
        else if (key == u"password")
            throw ConfigError(QStringLiteral("Slaptažodis prisijungimo eilutėje nesaugomas."));
        else
            throw ConfigError(QStringLiteral("Nežinomas prisijungimo eilutės raktas: „%1“.").arg(part.left(eq).trimmed()));
    }
    if (driver.isEmpty())
        throw ConfigError(QStringLiteral("Prisijungimo eilutėje nenurodyta tvarkyklė (Driver=SQLite arba Driver=PostgreSQL)."));
    // Driver names are compared without case, and "postgres" is accepted as well as "postgresql".
    if (driver.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) == 0)
        cs.backend = Backend::SQLite;
    else if (driver.compare(QStringLiteral("postgresql"), Qt::CaseInsensitive) == 0
             || driver.compare(QStringLiteral("postgres"), Qt::CaseInsensitive) == 0)
        cs.backend = Backend::PostgreSQL;
    else
        throw ConfigError(QStringLiteral("Nežinoma tvarkyklė: „%1“.").arg(driver));
    if (cs.database.isEmpty())
        throw ConfigError(QStringLiteral("Prisijungimo eilutėje nenurodyta duomenų bazė (Database=…)."));
    if (cs.backend == Backend::PostgreSQL && cs.server.isEmpty())
        throw ConfigError(QStringLiteral("Prisijungimo eilutėje nenurodytas serveris (Server=…)."));
    // A SQLite text may name only the file: any non-empty network field, or an explicit Port,
    // makes it fail.
    if (cs.backend == Backend::SQLite && (!cs.server.isEmpty() || portSeen || !cs.user.isEmpty() || !cs.sslMode.isEmpty() || !cs.sslRootCert.isEmpty()))
        throw ConfigError(QStringLiteral("SQLite duomenų bazei nurodomas tik failas (Database=…)."));
    return cs;
}

QString ConnectionString::toString() const
{
    // A ';' would end the value and start a key of its own (Port=, Driver=, SSLMode=…):
    // such a value cannot be written into the text.
    for (const QString* v : {&database, &server, &user, &sslRootCert})
        if (v->contains(QLatin1Char(';')) || v->contains(QLatin1Char('\n')) || v->contains(QLatin1Char('\r')))
            throw ConfigError(QStringLiteral("Prisijungimo duomenyse negali būti kabliataškio ar eilutės lūžio: „%1“.").arg(*v));
    // Joined, not chained through arg(): a '%1' typed in one value must stay as typed.
    if (backend == Backend::SQLite)
        return QStringLiteral("Driver=SQLite;Database=") + database;
    // Server, Port and Database are always written, Port even at its default. The optional keys
    // follow only when non-empty, which parse reads back the same as absent.
    QString s = QStringLiteral("Driver=PostgreSQL;Server=") + server + QStringLiteral(";Port=") + QString::number(port)
        + QStringLiteral(";Database=") + database;
    if (!user.isEmpty())
        s += QStringLiteral(";User=") + user;
    if (!sslMode.isEmpty())
        s += QStringLiteral(";SSLMode=") + sslMode;
    if (!sslRootCert.isEmpty())
        s += QStringLiteral(";SSLRootCert=") + sslRootCert;
    return s;
}

QStringList ConnectionString::sslModes()
{
    return {QStringLiteral("disable"), QStringLiteral("prefer"), QStringLiteral("require"), QStringLiteral("verify-ca"),
            QStringLiteral("verify-full")};
}

QString ConnectionString::describe() const
{
    if (backend == Backend::SQLite)
        return database;
    // For user "agency", server "host", port 5432 and database "qav" this gives
    // "agency@host:5432/qav". An empty user leaves the text starting with '@'.
    return user + QLatin1Char('@') + server + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
}

} // namespace qav
