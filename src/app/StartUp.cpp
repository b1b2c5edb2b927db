#include "app/StartUp.h"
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

QString defaultSqlitePath()
{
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
        if (!file.dir().exists() && !QDir().mkpath(file.absolutePath()))
            throw DbError(QStringLiteral("Nepavyko sukurti katalogo %1.").arg(file.absolutePath()));
    }
    std::unique_ptr<Database> db = Database::open(cs, request.password);
    Schema::instance().ensure(*db);
    return db;
}

std::unique_ptr<Database> openConnection(Dialogs& dialogs, ConnectionPrompt& prompt)
{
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
    try {
        std::unique_ptr<Database> db = open(request);
        Settings::write(kGroup, kValue, request.text);
        return db;
    } catch (const DbError&) {
    }

    dialogs.info(noConnectionText());
    std::optional<ConnectionRequest> r = prompt.ask(request.text);
    if (!r) {
        dialogs.info(cancelledAfterFailureText());
        return nullptr;
    }
    try {
        std::unique_ptr<Database> db = open(*r);
        Settings::write(kGroup, kValue, r->text);
        return db;
    } catch (const DbError& e) {
        // Without a connection no login can succeed: the program ends after the message.
        dialogs.error(generalErrorText(e.text()));
        return nullptr;
    }
}

} // namespace qav::StartUp
