/*
 * Each routine here runs as one transaction on the given Database: storing and reading documents,
 * logging invoices, appending order notes and listing the invoice log. priedas_add inserts the
 * dokumentai row first so that its id can be part of a file name. It then writes the file through
 * writeDocumentFile and records that name, while a FileGuard deletes the file if the update or the
 * commit throws. priedas_gauti reads the bytes back from objektas or from that file, in the folder
 * named by the first db_info row. SFlogasSql and SFlogasParams are shared by SFlogasSP and by
 * datasets that list the log.
 */
#include "data/ServerRoutines.h"
#include "data/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace qav {

namespace {

// A null value and a blank one both come out empty, so callers test only isEmpty; surrounding
// spaces are trimmed.
QString documentsFolder(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Removes a file written inside a transaction unless the transaction committed.
class FileGuard {
public:
    explicit FileGuard(QString path) : m_path(std::move(path)) {}
    ~FileGuard()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    // Clearing the path makes the destructor keep the file; call this only once the commit has
    // succeeded.
    void release() { m_path.clear(); }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;

private:
    QString m_path;
};

// Writes the bytes to a new file of our own naming in the folder; returns the name.
QString writeDocumentFile(const QString& folder, qint64 id, const QByteArray& bytes, QString& path)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw DbError(QStringLiteral("Priedų katalogas „%1“ nerastas.").arg(folder));
    // NewOnly makes open fail on an existing name, so a clash of the random suffix is retried, up
    // to 8 times; any other open failure throws at once. For id 42 a name is "priedas_42_" plus 16
    // zero-padded hex digits plus ".dat".
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = QStringLiteral("priedas_%1_%2.dat")
                                 .arg(id)
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (f.exists())
                continue;
            throw DbError(QStringLiteral("Nepavyko sukurti priedo failo „%1“: %2").arg(path, f.errorString()));
        }
        // A short write or a failed flush removes the partial file here, because the caller's
        // guard is only set up after this function returns.
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            const QString err = f.errorString();
            f.close();
            QFile::remove(path);
            throw DbError(QStringLiteral("Nepavyko įrašyti priedo failo „%1“: %2").arg(path, err));
        }
        f.close();
        return name;
    }
    throw DbError(QStringLiteral("Nepavyko sukurti priedo failo kataloge „%1“.").arg(folder));
}

} // namespace

qint64 priedas_add(Database& db, const PriedasAddParams& p)
{
    Transaction tx(db);
    auto info = db.query(QStringLiteral("SELECT priedai_diske, priedu_adresas FROM db_info ORDER BY id LIMIT 1"));
    // Bytes go to a folder only when db_info has a row whose priedai_diske is non-null and
    // non-zero; with no db_info row they are stored in the table.
    const bool toFolder = info->rowCount() > 0 && !info->isNull(0, 0) && info->value(0, 0).toLongLong() != 0;
    const QString folder = info->rowCount() > 0 ? documentsFolder(info->value(0, 1)) : QString();
    if (toFolder && folder.isEmpty())
        throw DbError(QStringLiteral("Nenurodytas priedų katalogas (parametrai, „Priedus saugoti kataloge“)."));

    // The row comes first because its id is part of the file name; with folder storage objektas is
    // bound as null.
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO dokumentai (kam_priklauso, objektasid, vadybininkasid, tipas, dydis, pavadinimas, "
                       "saugojimo_budas, objektas) VALUES (:kam, :obj, :vad, :tipas, :dydis, :pav, :budas, :bytes)"),
        {{QStringLiteral("kam"), p.kamPriklauso},
         {QStringLiteral("obj"), p.objektasId},
         {QStringLiteral("vad"), p.vadybininkasId},
         {QStringLiteral("tipas"), p.tipas},
         {QStringLiteral("dydis"), p.dydis.left(10)},
         {QStringLiteral("pav"), p.pavadinimas.left(100)},
         {QStringLiteral("budas"), toFolder ? 1 : 0},
         {QStringLiteral("bytes"), toFolder ? QVariant() : QVariant(p.objektas)}});

    if (!toFolder) {
        tx.commit();
        return id;
    }
    QString path;
    const QString name = writeDocumentFile(folder, id, p.objektas, path);
    // The guard holds the path from the moment the file exists, so a throwing UPDATE or commit
    // leaves no stray file; releasing before the commit would keep a file whose row was rolled
    // back.
    FileGuard guard(path);
    db.exec(QStringLiteral("UPDATE dokumentai SET failo_vardas_diske = :f WHERE id = :id"),
            {{QStringLiteral("f"), name}, {QStringLiteral("id"), id}});
    tx.commit();
    guard.release();
    return id;
}

QByteArray priedas_gauti(Database& db, qint64 documentId)
{
    // One statement: the document and the folder are read from one snapshot.
    auto r = db.query(QStringLiteral(
                          "SELECT d.saugojimo_budas, d.failo_vardas_diske, d.objektas, "
                          "(SELECT i.priedu_adresas FROM db_info i ORDER BY i.id LIMIT 1) AS priedu_adresas "
                          "FROM dokumentai d WHERE d.id = :id"),
                      {{QStringLiteral("id"), documentId}});
    if (r->rowCount() == 0)
        throw DbError(QStringLiteral("Priedas Nr. %1 nerastas.").arg(documentId));
    // A saugojimo_budas of null or 0 means the bytes are in objektas; a null objektas returns an
    // empty array.
    if (r->isNull(0, 0) || r->value(0, 0).toLongLong() == 0)
        return r->isNull(0, 2) ? QByteArray() : r->value(0, 2).toByteArray();

    const QString name = r->isNull(0, 1) ? QString() : r->value(0, 1).toString().trimmed();
    const QString folder = documentsFolder(r->value(0, 3));
    // Only a plain name inside the documents folder is ever opened.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        throw DbError(QStringLiteral("Priedo Nr. %1 failo vardas netinkamas: „%2“.").arg(documentId).arg(name));
    // The folder comes from db_info at read time, so files written before priedu_adresas changed
    // are looked for in the new folder.
    if (folder.isEmpty())
        throw DbError(QStringLiteral("Nenurodytas priedų katalogas, priedo Nr. %1 rasti negalima.").arg(documentId));
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Priedo failas „%1“ nerastas arba neperskaitomas: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll returns whatever it managed to read, so only this error check tells a failed read
    // from an empty file.
    if (f.error() != QFileDevice::NoError)
        throw DbError(QStringLiteral("Nepavyko perskaityti priedo failo „%1“: %2").arg(path, f.errorString()));
    return bytes;
}

qint64 add_to_pvm_logas(Database& db, const PvmLogasParams& p)
{
    // The loop below appends p1 … p15 to cols and vals in the same order; saskaita and each p
    // value are cut to 50 characters, and nulls stay null.
    QString cols = QStringLiteral("draudejasid, vadybininkasid, uid, komentaras, saskaita, suma, data");
    QString vals = QStringLiteral(":draudejasid, :vadybininkasid, :uid, :komentaras, :saskaita, :suma, :data");
    Params params{{QStringLiteral("draudejasid"), p.draudejasid},
                  {QStringLiteral("vadybininkasid"), p.vadybininkasid},
                  {QStringLiteral("uid"), p.uid},
                  {QStringLiteral("komentaras"), p.komentaras},
                  {QStringLiteral("saskaita"), p.saskaita.isNull() ? QVariant() : QVariant(p.saskaita.toString().left(50))},
                  {QStringLiteral("suma"), p.suma},
                  {QStringLiteral("data"), p.data}};
    for (int i = 0; i < 15; ++i) {
        const QString n = QStringLiteral("p%1").arg(i + 1);
        cols += QStringLiteral(", ") + n;
        vals += QStringLiteral(", :") + n;
        const QVariant& v = p.p[size_t(i)];
        params.insert(n, v.isNull() ? QVariant() : QVariant(v.toString().left(50)));
    }
    Transaction tx(db);
    // The unique index on saskaita makes the check and the insert one step.
    auto r = db.query(db.dialect().insertIgnoringConflict(QStringLiteral("INSERT INTO pvm_logas (%1) VALUES (%2)").arg(cols, vals),
                                                         QStringLiteral("saskaita"))
                          + db.dialect().returningId(),
                      params);
    // No returned row, or a null id, yields 0.
    const qint64 id = r->rowCount() > 0 && !r->isNull(0, 0) ? r->value(0, 0).toLongLong() : 0;
    tx.commit();
    return id;
}

bool uzsakymas_pastaba_add(Database& db, qint64 orderId, const QString& priedas)
{
    // The text is cut before the empty test, so empty input returns false without opening a
    // transaction.
    const QString text = priedas.left(300);
    if (text.isEmpty())
        return false;
    Transaction tx(db);
    // A line feed is added only when the notes are non-empty and do not already end in CR or LF:
    // "a" plus "b" gives "a\nb", "a\n" plus "b" gives "a\nb", and empty notes plus "b" give "b". n
    // is the number of rows updated, 0 for an unknown id.
    const qint64 n = db.exec(
        QStringLiteral("UPDATE uzsakymas SET pastabos = CASE\n"
                       "  WHEN pastabos IS NULL OR pastabos = '' THEN :t\n"
                       "  WHEN substr(pastabos, length(pastabos), 1) IN (:cr, :lf) THEN pastabos || :t\n"
                       "  ELSE pastabos || :lf || :t END\n"
                       "WHERE id = :id"),
        {{QStringLiteral("t"), text},
         {QStringLiteral("cr"), QStringLiteral("\r")},
         {QStringLiteral("lf"), QStringLiteral("\n")},
         {QStringLiteral("id"), orderId}});
    tx.commit();
    return n > 0;
}

QString SFlogasSql()
{
    // Each item ends in ", ", so the %1 slot yields "l.p1, … l.p15, " followed directly by the
    // employee name.
    QString ps;
    for (int i = 1; i <= 15; ++i)
        ps += QStringLiteral("l.p%1, ").arg(i);
    // A did of 0 or less turns off the buyer filter through the :did <= 0 test.
    return QStringLiteral(
               "SELECT l.id, l.vadybininkasid, l.data, l.draudejasid, l.komentaras, round(l.suma, 2) AS suma, l.saskaita,\n"
               "  %1e.vardas || ' ' || e.pavarde AS vadybininkas,\n"
               "  k.pavadinimas AS Draudejas, k.kodas AS DKodas, k.adresas AS DAdresas, k.miestas AS Dmiestas,\n"
               "  k.pvmkodas AS Dpvmkodas, k.telefonas AS Dtelefonas, k.mobtelefonas AS Dmobilus, k.faksas AS Dfaksas,\n"
               "  k.namutel AS Ddarbotelefonas, k.email AS Demail, k.www AS Dwww, k.asmuo AS Daasmuo,\n"
               "  k.asmens_telefonas1 AS Daasmens_tel1, k.asmens_telefonas2 AS Daasmens_tel2,\n"
               "  trim(coalesce(k.bankas, '') || ' ' || coalesce(k.saskaita, '')) AS Dbankas_as\n"
               "FROM pvm_logas l\n"
               "  LEFT JOIN darbuotojai e ON e.id = l.vadybininkasid\n"
               "  LEFT JOIN klientai k ON k.id = l.draudejasid\n"
               "WHERE l.data >= :d1 AND l.data < :d2 AND (:did <= 0 OR l.draudejasid = :did)\n"
               "ORDER BY l.data, l.id")
        .arg(ps);
}

Params SFlogasParams(const QDate& d1, const QDate& d2, qint64 did)
{
    // d2 is moved one day ahead and compared with <, so every time on d2 counts: d1 of 1 March and
    // d2 of 31 March select from 1 March up to, but not including, 1 April.
    return {{QStringLiteral("d1"), d1}, {QStringLiteral("d2"), d2.addDays(1)}, {QStringLiteral("did"), did}};
}

std::unique_ptr<RowStore> SFlogasSP(Database& db, const QDate& d1, const QDate& d2, qint64 did)
{
    // One statement, so no transaction of its own.
    return db.query(SFlogasSql(), SFlogasParams(d1, d2, did));
}

} // namespace qav
