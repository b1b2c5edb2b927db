/*
 * Restores the invoice fields of orders from a backup database into the working one. openBackup
 * parses and opens the backup's connection string from the settings group "Recovery". run reads
 * every backup order with saskaita > 0, makes sure the seven needed columns exist, and rewrites
 * six fields of the working order with the same id inside one transaction. It reports the total
 * and each finished row through optional callbacks.
 */
#include "app/Recovery.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Settings.h"

namespace qav::Recovery {

namespace {
const QString kGroup = QStringLiteral("Recovery");
const QString kKey = QStringLiteral("ConnectionStrings");
} // namespace

QString connectionString()
{
    return Settings::read(kGroup, kKey);
}

void setConnectionString(const QString& text)
{
    Settings::write(kGroup, kKey, text);
}

std::unique_ptr<Database> openBackup()
{
    const QString text = connectionString().trimmed();
    // Blank or whitespace-only text fails with ConfigError before any connection is tried.
    if (text.isEmpty())
        throw ConfigError(QStringLiteral("Nenurodyta atsarginės duomenų bazės prisijungimo eilutė "
                                         "(nustatymų raktas „Recovery“, reikšmė „ConnectionStrings“)."));
    return Database::open(ConnectionString::parse(text));
}

int run(Database& backup, Database& target, const std::function<void(int)>& onTotal,
        const std::function<void(int)>& onRow)
{
    // Only orders with a positive invoice number are copied; orders with 0 or null are left alone.
    auto rows = backup.query(QStringLiteral("select * from uzsakymas where saskaita>0"));
    const int total = rows->rowCount();
    // Called once, before any update, even when the total is 0.
    if (onTotal)
        onTotal(total);
    const int cId = rows->columnIndex(QStringLiteral("id"));
    const int cKvitas = rows->columnIndex(QStringLiteral("kvitas"));
    const int cMokBudas = rows->columnIndex(QStringLiteral("mok_budas"));
    const int cSerija = rows->columnIndex(QStringLiteral("serija"));
    const int cSaskaita = rows->columnIndex(QStringLiteral("saskaita"));
    const int cIsspausdinta = rows->columnIndex(QStringLiteral("saskaita_isspausdinta"));
    const int cKada = rows->columnIndex(QStringLiteral("saskaita_isspausdinta_kada"));
    // columnIndex gives -1 for a missing column, so a backup lacking any of the seven stops here
    // before the target is touched.
    for (int c : {cId, cKvitas, cMokBudas, cSerija, cSaskaita, cIsspausdinta, cKada})
        if (c < 0)
            throw DbError(QStringLiteral("Atsarginės duomenų bazės lentelėje uzsakymas trūksta stulpelių."));
    const QString sql = QStringLiteral(
        "update uzsakymas set kvitas=:kvitas, mok_budas=:mok_budas, serija=:serija, saskaita=:saskaita, "
        "saskaita_isspausdinta=:saskaita_isspausdinta, saskaita_isspausdinta_kada=:data where id=:id");
    // every order restored or none: a failure half-way leaves the target as it was
    Transaction tx(target);
    for (int r = 0; r < total; ++r) {
        target.exec(sql, {{QStringLiteral("kvitas"), rows->value(r, cKvitas)},
                          {QStringLiteral("mok_budas"), rows->value(r, cMokBudas)},
                          {QStringLiteral("serija"), rows->value(r, cSerija)},
                          {QStringLiteral("saskaita"), rows->value(r, cSaskaita)},
                          {QStringLiteral("saskaita_isspausdinta"), rows->value(r, cIsspausdinta)},
                          {QStringLiteral("data"), rows->value(r, cKada)},
                          {QStringLiteral("id"), rows->value(r, cId)}});
        // The count starts at 1 and follows each update: three orders report 1, 2, 3.
        if (onRow)
            onRow(r + 1);
    }
    tx.commit();
    // The number of rows read, which equals the number updated whenever no exception was thrown.
    return total;
}

} // namespace qav::Recovery
