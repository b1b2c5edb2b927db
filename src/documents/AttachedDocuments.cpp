/*
 * Backs the attached-documents window with a Dataset listing one owner's rows of dokumentai. The
 * owner's kind and id are set by setOwner and loaded by refresh. New files and scans go through
 * store, which inserts with priedas_add under the current user, reloads the list and moves to the
 * new row. Bytes come back through fetch and priedas_gauti; view and saveToDisk write them out
 * with writeWholeFile. The list accepts only renames, because inserts are aborted. All questions
 * and messages go through the injected Dialogs, and database steps run under a BusyGuard built
 * from setBusy.
 */
#include "documents/AttachedDocuments.h"
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/ServerRoutines.h"
#include "documents/DocumentFiles.h"
#include "documents/ScanImage.h"
#include "documents/Scanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qav {

namespace {
// The column that holds a document's shown name, used by every current-row action.
const QString kName = QStringLiteral("pavadinimas");
} // namespace

AttachedDocuments::AttachedDocuments(Database& db, Dialogs& dialogs)
    : list(&db, QStringLiteral("PriedaiQ")), m_db(db), m_dialogs(dialogs)
{
    // The two named parameters are filled from m_kind and m_id by refresh(). The stored bytes are
    // not selected; they are read one document at a time by fetch().
    list.setSql(QStringLiteral("SELECT id, objektasid, vadybininkasid, tipas, dydis, pavadinimas, kam_priklauso, "
                               "pastabos, saugojimo_budas, failo_vardas_diske\n"
                               "FROM dokumentai \n"
                               "WHERE objektasid= :objektoid\n"
                               "and kam_priklauso= :kam_priklauso"));
    // Edits made through the list, which in practice are renames, are written back to dokumentai.
    list.setUpdateTable(QStringLiteral("dokumentai"));
    // the list only renames: a row is never added from it
    list.beforeInsert = [](Dataset&) { throw Abort(); };
}

AttachedDocuments::~AttachedDocuments() = default;

QString AttachedDocuments::addFailedText(const QString& path)
{
    return QStringLiteral("Nepavyko priskirti '") + path + QLatin1Char('\'');
}

QString AttachedDocuments::fetchFailedText()
{
    return QStringLiteral("Priedo parodyti negalima - jis arba ištrintas, arba perkeltas kitur, arba klaidingai "
                          "nurodytas katalogas, kur saugomi priedai.");
}

QString AttachedDocuments::noProgramText(const QString& name)
{
    return QStringLiteral("Priedo „%1“ atverti nepavyko: kompiuteryje nėra programos, kuri atvertų tokį failą. "
                          "Išsaugokite jį diske ir atverkite kita programa.")
        .arg(name);
}

// Only records the owner. The list keeps its old rows until refresh() is called.
void AttachedDocuments::setOwner(int kind, qint64 id)
{
    m_kind = kind;
    m_id = id;
}

void AttachedDocuments::refresh()
{
    BusyGuard busy(setBusy);
    list.close();
    // The parameters are set between close and open, so the list reopens with the current owner's
    // kind and id.
    list.setParam(QStringLiteral("objektoid"), m_id);
    list.setParam(QStringLiteral("kam_priklauso"), m_kind);
    list.open();
}

bool AttachedDocuments::hasCurrent() const
{
    // A negative recNo counts as no current row, so saveToDisk, view, remove and rename then do
    // nothing.
    return list.isOpen() && !list.isEmpty() && list.recNo() >= 0;
}

QString AttachedDocuments::fileFilter()
{
    return QStringLiteral("Microsoft dokumentai (*.doc *.xls *.rtf *.txt);;Acrobat bylos (*.pdf);;Visi ... (*)");
}

std::optional<qint64> AttachedDocuments::addFile()
{
    const QString path = m_dialogs.openFile(QStringLiteral("Pridėti dokumentą"), fileFilter());
    // An empty path means the chooser was cancelled.
    if (path.isEmpty())
        return std::nullopt;
    return addFile(path);
}

std::optional<qint64> AttachedDocuments::addFile(const QString& path)
{
    const QFileInfo fi(path);
    const QString full = fi.absoluteFilePath();
    // Rounded by kilobytes(): a 1536-byte file shows as 2 Kb in both the question and the stored
    // size text.
    const qint64 kb = kilobytes(fi.size());
    // The question comes before the file is opened, so an unreadable file is still asked about
    // first.
    if (!m_dialogs.confirm(QStringLiteral("Priskirti: '%1', dydis: %2 Kb ?").arg(QDir::toNativeSeparators(full)).arg(kb)))
        return std::nullopt;
    QByteArray bytes;
    {
        QFile f(full);
        // Folders and unopenable paths fail here. The QFile is scoped so the file is closed before
        // the upload.
        if (!fi.isFile() || !f.open(QIODevice::ReadOnly)) {
            m_dialogs.error(addFailedText(QDir::toNativeSeparators(full)));
            return std::nullopt;
        }
        bytes = f.readAll();
        // A read error after a successful open is reported the same way, and no bytes are stored.
        if (f.error() != QFileDevice::NoError) {
            m_dialogs.error(addFailedText(QDir::toNativeSeparators(full)));
            return std::nullopt;
        }
    }
    // Files are stored as tipas 5 and scans as tipas 1. The native path appears only in a failure
    // message.
    return store(5, QStringLiteral("%1Kb").arg(kb), fi.fileName(), bytes, QDir::toNativeSeparators(full));
}

std::optional<qint64> AttachedDocuments::addScan(const QByteArray& jpeg, const QString& name, const QString& sizeText)
{
    // Passes an empty shown path, so a failed scan reports an empty quoted path.
    return store(1, sizeText, name, jpeg, QString());
}

std::optional<qint64> AttachedDocuments::store(int tipas, const QString& sizeText, const QString& name,
                                               const QByteArray& bytes, const QString& shownPath)
{
    qint64 id = 0;
    // Only DbError is caught. The busy guard ends with the try block, before the list is reloaded.
    try {
        BusyGuard busy(setBusy);
        PriedasAddParams p;
        p.kamPriklauso = m_kind;
        p.objektasId = m_id;
        // The stored manager is whoever is logged in, taken from the process-wide CurrentUser().
        p.vadybininkasId = CurrentUser().userId;
        p.tipas = tipas;
        p.dydis = sizeText;
        p.pavadinimas = name;
        p.objektas = bytes;
        id = priedas_add(m_db, p);
    } catch (const DbError&) {
        m_dialogs.error(addFailedText(shownPath));
        return std::nullopt;
    }
    // refresh and locate run outside the try, so a failure here reaches the caller even though the
    // document was already stored.
    refresh();
    list.locate(QStringLiteral("id"), id);
    return id;
}

std::optional<qint64> AttachedDocuments::scanDirect(Scanner& scanner, const std::function<void(int, int)>& progress)
{
    const ScanSettings s = ScanSettings::load();
    // Unloading first makes each scan load the scanner library afresh.
    scanner.unload();
    if (!scanner.load())
        return std::nullopt; // no scanner library: nothing to say
    const QList<Scanner::Source> sources = scanner.sources();
    // The remembered scanner index must fall within the sources found now. For example, index 2
    // with two sources gets the not-installed message.
    if (s.scanner < 0 || s.scanner >= sources.size()) {
        m_dialogs.error(QStringLiteral("Skenavimo įranga nesuinstaliuota arba skeneris neprijungtas."));
        return std::nullopt;
    }
    PreparedScan prepared;
    try {
        BusyGuard busy(setBusy);
        const QImage page = scanner.scanPage(s.scanner, progress);
        // The page is converted using the saved resolution, step and quality. Only ScanError is
        // turned into a message; other exceptions reach the caller.
        prepared = prepareScan(page, s.resolution, s.step, s.quality);
    } catch (const ScanError& e) {
        m_dialogs.error(e.text());
        return std::nullopt;
    }
    return addScan(prepared.jpeg, QStringLiteral("maketas.jpg"), prepared.sizeText);
}

std::optional<QByteArray> AttachedDocuments::fetch(qint64 documentId)
{
    try {
        BusyGuard busy(setBusy);
        // Any DbError, such as for a missing document, becomes a warning and nullopt.
        return priedas_gauti(m_db, documentId);
    } catch (const DbError&) {
        m_dialogs.warning(fetchFailedText());
        return std::nullopt;
    }
}

bool AttachedDocuments::saveToDisk()
{
    if (!hasCurrent())
        return false;
    const qint64 id = list.asInt64(QStringLiteral("id"));
    // A null name is passed on as empty, so the suggested file name falls back to priedas_ plus
    // the id.
    const QString name = list.isNull(kName) ? QString() : list.asString(kName);
    const QString path = m_dialogs.saveFile(QStringLiteral("Išsaugoti diske"), QStringLiteral("Visi failai (*)"),
                                            safeDocumentFileName(name, id));
    if (path.isEmpty())
        return false;
    // The bytes are fetched only once a target is chosen, so a cancelled save downloads nothing.
    const std::optional<QByteArray> bytes = fetch(id);
    if (!bytes)
        return false;
    QString why;
    if (!writeWholeFile(path, *bytes, &why)) {
        m_dialogs.error(QStringLiteral("Nepavyko įrašyti failo „%1“: %2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    return true;
}

QString AttachedDocuments::viewPath(qint64 documentId, const QString& pavadinimas)
{
    const QString folder = viewFolder();
    if (folder.isEmpty())
        return QString();
    // Each document gets a sub-folder named by its id, so two documents with the same name do not
    // collide. For example, id 42 named a.pdf goes to the view folder's 42/a.pdf.
    return QDir(folder).filePath(QStringLiteral("%1/%2").arg(documentId).arg(safeDocumentFileName(pavadinimas, documentId)));
}

bool AttachedDocuments::view()
{
    if (!hasCurrent())
        return false;
    const qint64 id = list.asInt64(QStringLiteral("id"));
    const QString name = list.isNull(kName) ? QString() : list.asString(kName);
    const std::optional<QByteArray> bytes = fetch(id);
    if (!bytes)
        return false;
    const QString path = viewPath(id, name);
    QString why;
    // mkpath creates the document's sub-folder. An empty path means the view folder itself could
    // not be made.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        m_dialogs.error(QStringLiteral("Nepavyko sukurti laikino katalogo priedui atverti."));
        return false;
    }
    if (!writeWholeFile(path, *bytes, &why)) {
        m_dialogs.error(QStringLiteral("Nepavyko įrašyti failo „%1“: %2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    // A false result from openWithProgram means no program took the file, and the user is told so.
    if (!m_dialogs.openWithProgram(path)) {
        m_dialogs.error(noProgramText(name));
        return false;
    }
    return true;
}

bool AttachedDocuments::remove()
{
    if (!hasCurrent())
        return false;
    const qint64 id = list.asInt64(QStringLiteral("id"));
    const QString name = list.isNull(kName) ? QString() : list.asString(kName);
    if (!m_dialogs.confirm(QStringLiteral("Ištrinti '") + name + QStringLiteral("' ?")))
        return false;
    // Deleted with a direct statement rather than through the list, which is then reloaded so the
    // row disappears.
    m_db.exec(QStringLiteral("DELETE FROM dokumentai WHERE id = :id"), {{QStringLiteral("id"), id}});
    refresh();
    return true;
}

void AttachedDocuments::rename(const QString& name)
{
    if (!hasCurrent())
        return;
    // Repeated calls keep editing the same row. Nothing is written until postRename or closeQuery.
    if (!list.isEditing())
        list.edit();
    // A 130-character name keeps only its first 100 characters.
    list.setValue(kName, name.left(100));
}

void AttachedDocuments::postRename()
{
    // Without a pending edit this does nothing.
    if (list.isEditing())
        list.post();
}

void AttachedDocuments::closeQuery()
{
    if (!list.isEditing())
        return;
    // Yes posts the pending rename; no cancels it.
    if (m_dialogs.confirmWith(Dialogs::Kind::Info, QStringLiteral("Ar išsaugoti pakeitimus?")))
        list.post();
    else
        list.cancel();
}

int AttachedDocuments::result()
{
    // Only order details report a count. Any other owner kind gives 0.
    if (m_kind != OrderDetail)
        return 0;
    return m_db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM dokumentai WHERE objektasid = :id AND kam_priklauso = :kam"),
                {{QStringLiteral("id"), m_id}, {QStringLiteral("kam"), m_kind}})
        .toInt();
}

void AttachedDocuments::clearDatabaseCopies()
{
    // Rows still stored only in the database (saugojimo_budas 0) mean the move to disk did not
    // finish, so nothing is cleared.
    auto left = m_db.query(QStringLiteral("select id from dokumentai where saugojimo_budas=0 order by id"));
    if (left->rowCount() > 0) {
        m_dialogs.info(QStringLiteral("Nepavyko visų priedų  perrašyti į diską - gal pritrūko vietos?"));
        return;
    }
    if (!m_dialogs.confirm(QStringLiteral("Operacija atlikta sėkmingai. Atlaisviname vietą duomenų bazėje?")))
        return;
    // only documents kept on disk: one added meanwhile into the table keeps its bytes
    BusyGuard busy(setBusy);
    // Only the stored bytes are set to NULL; the rows and their disk file names stay.
    m_db.exec(QStringLiteral("UPDATE dokumentai SET objektas = NULL WHERE saugojimo_budas <> 0 AND objektas IS NOT NULL"));
}

} // namespace qav
