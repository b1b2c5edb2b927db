/*
 * Opens the program's database at start-up, taking the connection text from the stored settings or
 * from the user. openConnection reads the stored text and asks for one when it is blank. It then
 * loops: open parses the text, refuses a missing SQLite file unless the request may create it,
 * opens the database and runs the schema step. A success writes the text back to the settings. A
 * failure is described and either only the password is asked again, or the error is shown and the
 * connection dialog reopens with the failing text, until success or a cancel, which returns null.
 */
#include "app/StartUp.h"
#include "app/ConnectionFailure.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qav::StartUp {

namespace {
// Settings group and key under which the last connection text that opened is kept.
const QString kGroup = QStringLiteral("Connection");
const QString kValue = QStringLiteral("ConnectionStrings");
} // namespace

QString noConnectionText()
{
    return QStringLiteral("Nėra informacijos apie jungimąsi į serverį. Prašau nurodyti.");
}

QString cancelledText()
{
    return QStringLiteral("Serverio jungimosi parametrai nenurodyti arba neteisingi. Programa neveiks.");
}

QString cancelledAfterFailureText()
{
    return QStringLiteral("Serverio jungimosi parametrai nenurodyti arba neteisingi. Programa neveiks ...");
}

QString missingFileText(const QString& path)
{
    const QFileInfo file(path);
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    // A missing folder gets its own message, pointing at an unmounted shared folder, instead of
    // the plain missing-file text.
    if (!file.dir().exists())
        return QStringLiteral("Duomenų bazės failas %1 nerastas: aplanko %2 nėra (gal neprijungtas bendras tinklo aplankas?). "
                              "Prijunkite aplanką ir bandykite dar kartą arba prisijungimo lange pasirinkite kitą duomenų bazę.")
            .arg(shown, QDir::toNativeSeparators(file.absolutePath()));
    return QStringLiteral("Duomenų bazės failas %1 nerastas. Jei jis perkeltas ar pervadintas, prisijungimo lange nurodykite, "
                          "kur jis yra; naujas failas sukuriamas tik tada, kai jį pasirenkate prisijungimo lange.")
        .arg(shown);
}

QString passwordCaption()
{
    return QStringLiteral("Prisijungimas prie duomenų bazės");
}

QString defaultSqlitePath()
{
    // AppDataLocation is built from the organisation and application names, so this path follows
    // them.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("qav.db"));
}

QString defaultConnectionText()
{
    ConnectionString cs;
    cs.backend = Backend::SQLite;
    cs.database = defaultSqlitePath();
    return cs.toString();
}

std::unique_ptr<Database> open(const ConnectionRequest& request)
{
    const ConnectionString cs = ConnectionString::parse(request.text);
    if (cs.backend == Backend::SQLite) {
        const QFileInfo file(cs.database);
        // Only SQLite is checked here; other backends go straight to Database::open.
        if (!file.exists()) {
            if (!request.create)
                throw MissingDatabaseError(missingFileText(cs.database));
            // A folder is created only for a request with create set, so a stored path never turns
            // into a new empty database.
            if (!file.dir().exists() && !QDir().mkpath(file.absolutePath()))
                throw DbError(QStringLiteral("Nepavyko sukurti katalogo %1.").arg(QDir::toNativeSeparators(file.absolutePath())));
        }
    }
    std::unique_ptr<Database> db = Database::open(cs, request.password);
    // The schema step runs on every successful open, so a fresh database gets its tables before
    // anything uses it.
    Schema::instance().ensure(*db);
    return db;
}

std::unique_ptr<Database> openConnection(Dialogs& dialogs, ConnectionPrompt& prompt)
{
    // The password starts empty: it is never stored and comes only from the prompts below.
    ConnectionRequest request{Settings::read(kGroup, kValue), {}};
    if (request.text.trimmed().isEmpty()) {
        dialogs.info(noConnectionText());
        std::optional<ConnectionRequest> r = prompt.ask(defaultConnectionText());
        if (!r) {
            dialogs.info(cancelledText());
            return nullptr;
        }
        request = *r;
    }
    for (;;) {
        try {
            std::unique_ptr<Database> db = open(request);
            // Written back only after both open and the schema step succeed, so a failing text
            // never replaces the last good one.
            Settings::write(kGroup, kValue, request.text);
            return db;
        } catch (const std::exception& e) {
            const ConnectionFailure f = ConnectionFailure::describe(e, request.text);
            bool retry = false;
            if (f.askPassword()) {
                // Only the password is missing or wrong: ask for it, not for a whole connection.
                if (std::optional<QString> pw = dialogs.askPassword(passwordCaption(), f.sentence)) {
                    request.password = *pw;
                    retry = true;
                }
            } else {
                dialogs.errorDetails(f.sentence, f.detail);
            }
            // A cancelled password prompt or a shown error falls through to the full connection
            // dialog; only a newly typed password retries without it.
            if (retry)
                continue;
        }
        // The dialog starts from the text that failed, so the user can correct it instead of
        // retyping it.
        std::optional<ConnectionRequest> r = prompt.ask(request.text);
        if (!r) {
            dialogs.info(cancelledAfterFailureText());
            return nullptr;
        }
        request = *r;
    }
}

} // namespace qav::StartUp
