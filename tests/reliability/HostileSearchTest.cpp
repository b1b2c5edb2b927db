// Hostile texts as attachment names and typed into the search boxes: every name is kept
// byte for byte and never leads a file out of its folder, every search finds the row
// holding the typed text and changes nothing.
#include "common/HostileInput.h"
#include "documents/AttachedDocuments.h"
#include "documents/DocumentFiles.h"
#include "orders_list/ListFixture.h"
#include "payments/ClientLookup.h"
#include "reference/ClientRules.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qav::test {

namespace {

// Every file under a folder, relative to it.
QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class HostileDocumentsDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        CurrentUser().userId = 7;
        docs = std::make_unique<AttachedDocuments>(db(), dialogs);
        docs->setOwner(AttachedDocuments::Client, 42);
    }
    void TearDown() override
    {
        docs.reset();
        DbTest::TearDown();
    }

    QTemporaryDir m_dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<AttachedDocuments> docs;
};

TEST_F(HostileDocumentsDb, AHostileNameIsKeptWholeAndEveryFileStaysInItsFolder)
{
    // the documents folder sits beside a folder a traversal would reach
    const QString root = m_dir.path(), store = m_dir.filePath(QStringLiteral("priedai/saugykla"));
    ASSERT_TRUE(QDir().mkpath(store));
    const QString view = viewFolder();
    ASSERT_FALSE(view.isEmpty());
    const QStringList viewedBefore = filesUnder(view);

    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "kept in the documents folder" : "kept in the database");
        db().exec(QStringLiteral("UPDATE db_info SET priedai_diske = :d, priedu_adresas = :f"),
                  {{QStringLiteral("d"), onDisk ? 1 : 0}, {QStringLiteral("f"), store}});
        const QString before = databaseImage(db());
        QList<qint64> ids;
        forEachHostileText([&](const QString& t) {
            const QByteArray bytes = t.toUtf8() + "\x00\xff bytes";
            const std::optional<qint64> id = docs->addScan(bytes, t, QStringLiteral("1Kb"));
            ASSERT_TRUE(id) << dialogs.texts().join(u'\n').toStdString();
            ids << *id;
            // the name comes back byte for byte (cut to the column's 100 characters), the bytes too
            EXPECT_EQ(docs->list.asString(QStringLiteral("pavadinimas")).toUtf8(), t.left(100).toUtf8());
            EXPECT_EQ(docs->fetch(*id), bytes);

            // viewing writes one file, named safely, in the document's own sub-folder
            dialogs.openedFiles.clear();
            ASSERT_TRUE(docs->view());
            ASSERT_EQ(dialogs.openedFiles.size(), 1);
            const QFileInfo opened(dialogs.openedFiles.first());
            EXPECT_EQ(opened.absolutePath(), QDir(view).filePath(QString::number(*id)));
            EXPECT_EQ(opened.fileName(), safeDocumentFileName(t.left(100), *id));
            EXPECT_EQ(readAll(opened.absoluteFilePath()), bytes);

            // a rename to the same text is stored byte for byte as well
            docs->rename(t + QStringLiteral(" 2"));
            docs->postRename();
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT pavadinimas FROM dokumentai WHERE id = :id"), {{"id", *id}})
                          .toString()
                          .toUtf8(),
                      (t + QStringLiteral(" 2")).left(100).toUtf8());
        });
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();

        // the stored files carry names of our own, all in the documents folder; nothing
        // was written anywhere else under the test's folder
        QStringList expected;
        if (onDisk)
            for (qint64 id : ids) {
                const QString name = db().scalar(QStringLiteral("SELECT failo_vardas_diske FROM dokumentai WHERE id = :id"),
                                                 {{"id", id}})
                                         .toString();
                EXPECT_TRUE(name.startsWith(QStringLiteral("priedas_%1_").arg(id)) && name.endsWith(QStringLiteral(".dat")))
                    << name.toStdString();
                expected << QStringLiteral("priedai/saugykla/") + name;
            }
        expected.sort();
        EXPECT_EQ(filesUnder(root), expected);

        db().exec(QStringLiteral("DELETE FROM dokumentai"));
        EXPECT_EQ(databaseImage(db()), before) << "only the documents' own rows were written";
        for (const QString& f : filesUnder(store))
            QFile::remove(QDir(store).filePath(f));
    }
    // every viewed copy sits one level below the view folder, in its document's folder
    for (const QString& f : filesUnder(view))
        if (!viewedBefore.contains(f)) {
            EXPECT_EQ(f.count(u'/'), 1) << f.toStdString();
        }
}

// The search boxes over the clients and the orders: the orders list's free text and client
// boxes, the clients list's name search and the payments window's client boxes.
class HostileSearchDb : public listfx::ListFixture {
protected:
    void storeClient(const QString& t)
    {
        insert("klientai", {{"pavadinimas", t}, {"kodas", t.left(11)}, {"tarpininkas", 0}, {"aktyvus", 1}, {"tipas", 1}});
    }
    static QStringList texts(Dataset& ds, const char* column)
    {
        QStringList out;
        const int c = ds.columnIndex(QString::fromLatin1(column));
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, c).toString();
        return out;
    }
};

TEST_F(HostileSearchDb, OrdersListFreeTextFindsTheOrderItWasWrittenIn)
{
    CurrentUser().accessLevel = 3;
    int n = 0;
    expectSearchFindsEachText(
        db(), [&](const QString& t) { add({.numeris = QStringLiteral("H%1").arg(++n), .pastabos = t}); },
        [&](const QString& t) {
            list->criteria.freeText = t;
            EXPECT_TRUE(list->search()) << dialogs.texts().join(u'\n').toStdString();
            return texts(dm->PaieskaTB, "pastabos");
        });
}

TEST_F(HostileSearchDb, ClientBoxesFindTheClientByNameAndCode)
{
    CurrentUser().accessLevel = 3;
    // the orders list's client boxes: one match is taken, several go to the selection
    QStringList offered;
    list->hooks.selectClient = [&](const QList<OrderSeams::ClientRow>& rows) -> std::optional<int> {
        for (const OrderSeams::ClientRow& r : rows)
            offered << r.name;
        return std::nullopt;
    };
    expectSearchFindsEachText(db(), [&](const QString& t) { storeClient(t); }, [&](const QString& t) {
        offered.clear();
        const OrdersList::ClientLookup r = list->lookupClient(OrdersList::ClientBox::Name, t);
        return r.taken ? QStringList{r.name} : offered;
    });

    // the payments window's boxes, by name and by code (its selection keeps the rows)
    Dataset rows(&db(), QStringLiteral("KlientaiQ"));
    for (const bool byCode : {false, true}) {
        SCOPED_TRACE(byCode ? "code" : "name");
        forEachHostileText([&](const QString& t) {
            const QString typed = byCode ? t.left(11) : t;
            QStringList shown;
            const LookedUpClient c = LookUpClient(rows, byCode, typed, [&](Dataset& ds) {
                shown = texts(ds, byCode ? "kodas" : "pavadinimas");
                return false;
            });
            if (typed.trimmed().isEmpty())
                EXPECT_EQ(c.outcome, LookedUpClient::Outcome::None);
            else
                EXPECT_TRUE(shown.contains(typed)) << shown.size();
        });
    }
}

TEST_F(HostileSearchDb, ClientsListNameSearchFindsTheClient)
{
    ClientRules rules(*dm, dialogs);
    rules.attach();
    expectSearchFindsEachText(db(), [&](const QString& t) { storeClient(t); }, [&](const QString& t) {
        ClientRules::ListFilter f;
        f.search = t;
        rules.openList(f);
        return texts(dm->KlientaiTB, "pavadinimas");
    });
    rules.detach();
}

} // namespace

} // namespace qav::test
