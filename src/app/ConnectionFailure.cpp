/*
 * Turns a connection or start-up exception into a ConnectionFailure made of a kind, a Lithuanian
 * sentence and, where useful, the driver's raw text as a detail. describe recognises three
 * exception types first and passes their own text on. For any other failure it parses the
 * connection text to name the file or server, then matches lowercase fragments of the driver's
 * message against known phrasings, and the first match wins. fullText joins sentence and detail
 * for places that cannot expand the detail.
 */
#include "app/ConnectionFailure.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/SchemaUpgrade.h"
#include "app/StartUp.h"

namespace qav {

QString ConnectionFailure::fullText() const
{
    // With no detail only the sentence is shown, so the three typed failures, which leave detail
    // empty, read as plain messages.
    if (detail.isEmpty())
        return sentence;
    return sentence + QStringLiteral("\n\nTechninė informacija: ") + detail;
}

ConnectionFailure ConnectionFailure::describe(const std::exception& e, const QString& connectionText)
{
    ConnectionFailure f;
    const auto* dbError = dynamic_cast<const DbError*>(&e);
    // A DbError gives its own text; any other exception gives its what(), read as UTF-8.
    const QString raw = dbError ? dbError->text() : QString::fromUtf8(e.what());

    if (dynamic_cast<const MissingDatabaseError*>(&e)) {
        f.kind = Kind::MissingFile;
        f.sentence = raw;
        return f;
    }
    if (dynamic_cast<const SchemaTooNewError*>(&e)) {
        f.kind = Kind::TooNew;
        f.sentence = raw;
        return f;
    }
    if (dynamic_cast<const ConfigError*>(&e)) {
        f.kind = Kind::BadText;
        f.sentence = QStringLiteral("Prisijungimo eilutė „%1“ netinkama: %2 Pataisykite ją prisijungimo lange.")
                         .arg(connectionText.trimmed(), raw);
        return f;
    }

    ConnectionString cs;
    try {
        // A text that fails to parse with a DbError leaves cs default-constructed, and the
        // classification goes on with it.
        cs = ConnectionString::parse(connectionText);
    } catch (const DbError&) {
    }
    // SQLite failures name the database file; server failures name server and port, e.g. server
    // srv on port 5432 gives "srv:5432".
    const QString where = cs.backend == Backend::SQLite ? cs.database
                                                        : QStringLiteral("%1:%2").arg(cs.server).arg(cs.port);
    const QString lower = raw.toLower();
    const auto has = [&lower](const char* s) { return lower.contains(QLatin1String(s)); };
    // Every branch below keeps the trimmed driver text as the detail.
    f.detail = raw.trimmed();

    if (has("file is not a database") || has("not a database")) {
        f.kind = Kind::NotADatabase;
        f.sentence = QStringLiteral("Failas %1 nėra QAV duomenų bazė (tai ne SQLite duomenų bazė arba ji sugadinta). "
                                    "Pasirinkite kitą failą arba kreipkitės į administratorių.")
                         .arg(where);
    } else if (has("unable to open database file") || has("readonly database") || has("read-only")) {
        f.kind = Kind::CannotOpenFile;
        f.sentence = QStringLiteral("Nepavyko atidaryti duomenų bazės failo %1: patikrinkite, ar aplankas pasiekiamas "
                                    "ir ar jame galite rašyti.")
                         .arg(where);
    } else if (const QString why = encryptionFailureReason(cs, raw); !why.isEmpty()) {
        f.kind = Kind::Encryption;
        f.sentence = why + QStringLiteral(" Patikrinkite šifravimo (SSL) nustatymus prisijungimo lange arba kreipkitės į administratorių.");
    } else if (has("no password supplied")) {
        f.kind = Kind::PasswordNeeded;
        f.sentence = QStringLiteral("Serveris %1 prašo vartotojo „%2“ slaptažodžio. Įveskite slaptažodį.").arg(where, cs.user);
    } else if (has("password authentication failed") || has("authentication failed") || has("role \"")) {
        f.kind = Kind::WrongPassword;
        f.sentence = QStringLiteral("Serveris %1 neįleido vartotojo „%2“: neteisingas vartotojo vardas arba slaptažodis. "
                                    "Patikrinkite juos ir bandykite dar kartą.")
                         .arg(where, cs.user);
    } else if (has("database \"") && has("does not exist")) {
        f.kind = Kind::NoSuchDatabase;
        f.sentence = QStringLiteral("Serveryje %1 nėra duomenų bazės „%2“. Patikrinkite jos pavadinimą arba paprašykite "
                                    "administratoriaus ją sukurti ir paruošti (createdb, tada qav-admin init).")
                         .arg(where, cs.database);
    } else if (has("could not connect") || has("connection refused") || has("could not translate host name")
               || has("timeout expired") || has("no connection to the server") || has("server closed the connection")
               || has("name or service not known") || has("no route to host") || has("network is unreachable")
               || has("connection to server")) {
        f.kind = Kind::ServerUnreachable;
        f.sentence = QStringLiteral("Nepavyko susisiekti su duomenų bazės serveriu %1. Patikrinkite, ar serveris veikia "
                                    "ir pasiekiamas iš šio kompiuterio (tinklas, serverio adresas ir prievadas), "
                                    "arba kreipkitės į administratorių.")
                         .arg(where);
    } else {
        // Unrecognised failures describe the whole connection through cs.describe() rather than
        // the short location.
        f.kind = Kind::Other;
        f.sentence = QStringLiteral("Nepavyko prisijungti prie duomenų bazės %1. Patikrinkite prisijungimo duomenis "
                                    "arba kreipkitės į administratorių.")
                         .arg(cs.describe());
    }
    return f;
}

} // namespace qav
