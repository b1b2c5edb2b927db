/*
 * Drives AttachedDocuments through scripted dialogs against a test database. It covers adding
 * files after a size question, viewing, saving and deleting the current row, renaming with a save
 * question on close, and clearing the table copies of documents kept in the folder. Each test sets
 * an owner kind and id, refreshes the list and acts on its current row. The dialogs record every
 * message and prompt and hand out queued answers, so expectations compare the exact texts shown.
 * The storage tests run twice, once with the bytes in the table and once in the documents folder.
 */
#include "documents/DocumentFiles.h"
#include "documents/DocumentsFixture.h"
#include "data/ServerRoutines.h"
#include <QFileInfo>
#include <functional>

namespace qav::test::docs {
namespace {

using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

class AttachedDocumentsDb : public DocumentsFixture {};

TEST_F(AttachedDocumentsDb, AddingAFileAsksWithItsPathAndKilobytesAndStoresItsPlainName)
{
    struct Case {
        const char* name;
        int bytes;
        const char* kb;
    };
    // Each size lies on a half kilobyte, 0.5, 1.5, 2.5 and 3.5 KB, and the expected values are 0,
    // 2, 2 and 4, so halves go to the even number.
    const Case cases[] = {{"sutartis.pdf", 1536, "2"}, {"mazas.txt", 512, "0"}, {"lygus.doc", 2560, "2"},
                          {"didesnis.xls", 3584, "4"}};
    docs->setOwner(AttachedDocuments::Client, 42);
    docs->refresh();
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the dialogs on each pass leaves only this file's question in messages.
        dialogs.clear();
        const QString path = makeFile(QString::fromUtf8(c.name), c.bytes);
        // Queued answers: the file picker returns path and the question is answered Yes.
        dialogs.answerFile(path).answerConfirm(true);
        const std::optional<qint64> id = docs->addFile();
        ASSERT_TRUE(id);
        EXPECT_EQ(dialogs.messages,
                  (std::vector<Msg>{{Kind::Confirm, QStringLiteral("Priskirti: '%1', dydis: %2 Kb ?")
                                                        .arg(QFileInfo(path).absoluteFilePath(), QString::fromUtf8(c.kb))}}));
        EXPECT_EQ(docs->list.asInt64(QStringLiteral("id")), *id) << "the new document is the current row";
        EXPECT_EQ(docs->fetch(*id), readAll(path));
        // rows() joins each stored row with '|'; the trailing fields are the same for every file
        // added here.
        expected << QStringLiteral("%1|%2Kb|5|7").arg(QString::fromUtf8(c.name), QString::fromUtf8(c.kb));
    }
    EXPECT_EQ(rows(2, 42), expected);
    EXPECT_EQ(docs->list.recordCount(), 4);
    // Rows for the Client owner are read back with kind 2; the same id under kind 1 finds nothing,
    // so documents are kept apart by owner kind as well as by id.
    EXPECT_EQ(rows(1, 42), QStringList()) << "another owner kind sees none of them";
}

TEST_F(AttachedDocumentsDb, NoFileNoAnswerOrAnUnreadableFileAddsNothing)
{
    docs->setOwner(AttachedDocuments::Client, 42);
    docs->refresh();
    // An empty path from the picker stops before any question is asked.
    dialogs.answerFile(QString());
    EXPECT_FALSE(docs->addFile());
    EXPECT_TRUE(dialogs.messages.empty());

    const QString path = makeFile(QStringLiteral("sutartis.pdf"), 1536);
    dialogs.answerFile(path).answerConfirm(false);
    // Answering No to the question adds nothing.
    EXPECT_FALSE(docs->addFile());

    const QString gone = files.filePath(QStringLiteral("dingęs.pdf"));
    dialogs.clear();
    dialogs.answerConfirm(true);
    // Passing the path skips the picker; a file that does not exist is still asked about with size
    // 0, then reported as an error.
    EXPECT_FALSE(docs->addFile(gone));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Confirm, QStringLiteral("Priskirti: '%1', dydis: 0 Kb ?").arg(gone)},
                                                  {Kind::Error, QStringLiteral("Nepavyko priskirti '%1'").arg(gone)}}));

    // the documents folder is missing: the database side refuses, nothing is added
    useDocumentsFolder();
    // With the documents folder removed the database side refuses the file, so an error is shown
    // and no row is added; pendingAnswers of 0 shows the queued Yes was used.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    dialogs.clear();
    dialogs.answerConfirm(true);
    EXPECT_FALSE(docs->addFile(path));
    EXPECT_EQ(dialogs.texts(Kind::Error), QStringList{QStringLiteral("Nepavyko priskirti '%1'").arg(path)});
    EXPECT_EQ(rows(2, 42), QStringList());
    EXPECT_EQ(dialogs.pendingAnswers(), 0u);
}

// Kept in the table (false) or in the documents folder (true).
class DocumentStorageDb : public DocumentsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DocumentStorageDb, ViewAndSaveGiveTheAttachedBytes)
{
    // A true parameter keeps the bytes in the documents folder instead of the table.
    if (GetParam())
        useDocumentsFolder();
    docs->setOwner(AttachedDocuments::OrderDetail, 5);
    docs->refresh();
    const QString source = makeFile(QStringLiteral("maketas.pdf"), 5000);
    const qint64 id = attach(QStringLiteral("maketas.pdf"), 5000);
    auto where = db().query(QStringLiteral("SELECT saugojimo_budas, objektas FROM dokumentai WHERE id = :id"),
                            {{QStringLiteral("id"), id}});
    // The storage column is 1 for the folder and 0 for the table, and the bytes column is NULL
    // only when the folder holds them.
    EXPECT_EQ(where->value(0, 0).toInt(), GetParam() ? 1 : 0);
    EXPECT_EQ(where->isNull(0, 1), GetParam());

    ASSERT_TRUE(docs->view());
    ASSERT_EQ(dialogs.openedFiles.size(), 1);
    // The file opened for viewing sits at viewPath for this id and keeps the stored plain name.
    EXPECT_EQ(dialogs.openedFiles[0], AttachedDocuments::viewPath(id, QStringLiteral("maketas.pdf")));
    EXPECT_EQ(QFileInfo(dialogs.openedFiles[0]).fileName(), QStringLiteral("maketas.pdf"));
    EXPECT_EQ(readAll(dialogs.openedFiles[0]), readAll(source));

    const QString saved = files.filePath(QStringLiteral("kopija.pdf"));
    dialogs.answerFile(saved);
    ASSERT_TRUE(docs->saveToDisk());
    // The save prompt suggests the stored name.
    EXPECT_EQ(dialogs.prompts.back().what, QStringLiteral("save"));
    EXPECT_EQ(dialogs.prompts.back().prompt, QStringLiteral("maketas.pdf")) << "the suggested name";
    EXPECT_EQ(readAll(saved), readAll(source));
    EXPECT_TRUE(dialogs.texts().size() == 1) << dialogs.texts().join(u'\n').toStdString(); // the confirmation only
}

TEST_P(DocumentStorageDb, NoProgramForTheFileIsOurOwnError)
{
    if (GetParam())
        useDocumentsFolder();
    docs->setOwner(AttachedDocuments::Client, 3);
    docs->refresh();
    attach(QStringLiteral("keistas.xyz"), 10);
    dialogs.clear();
    // With programOpens false the scripted opener fails, and view reports noProgramText for that
    // file name as its only message.
    dialogs.programOpens = false;
    EXPECT_FALSE(docs->view());
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, AttachedDocuments::noProgramText(QStringLiteral("keistas.xyz"))}}));
}

INSTANTIATE_TEST_SUITE_P(Storage, DocumentStorageDb, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InFolder" : "InTable"; });

TEST_F(AttachedDocumentsDb, AFolderFileRemovedIsAWarningAndNothingIsOpenedOrSaved)
{
    useDocumentsFolder();
    docs->setOwner(AttachedDocuments::Client, 3);
    docs->refresh();
    const qint64 id = attach(QStringLiteral("sutartis.pdf"), 1536);
    const QString name = db().scalar(QStringLiteral("SELECT failo_vardas_diske FROM dokumentai WHERE id = :id"),
                                     {{QStringLiteral("id"), id}}).toString();
    // The folder file behind the row is deleted, so both view and save must warn with
    // fetchFailedText and neither open nor write anything.
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath(name)));
    dialogs.clear();
    EXPECT_FALSE(docs->view());
    const QString saved = files.filePath(QStringLiteral("kopija.pdf"));
    dialogs.answerFile(saved);
    EXPECT_FALSE(docs->saveToDisk());
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Warning, AttachedDocuments::fetchFailedText()},
                                                  {Kind::Warning, AttachedDocuments::fetchFailedText()}}));
    EXPECT_EQ(AttachedDocuments::fetchFailedText(),
              QStringLiteral("Priedo parodyti negalima - jis arba ištrintas, arba perkeltas kitur, arba klaidingai "
                             "nurodytas katalogas, kur saugomi priedai."));
    EXPECT_TRUE(dialogs.openedFiles.isEmpty());
    EXPECT_FALSE(QFile::exists(saved));
}

TEST_F(AttachedDocumentsDb, ViewingKeepsTheFileInsideOurFolderUnderASafeName)
{
    docs->setOwner(AttachedDocuments::Client, 3);
    docs->refresh();
    const qint64 id = attach(QStringLiteral("x.pdf"), 100);
    const QString ours = QFileInfo(viewFolder()).canonicalFilePath();
    ASSERT_FALSE(ours.isEmpty());
    // The view folder must grant no read permission to group or others.
    EXPECT_EQ(QFile(viewFolder()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions())
        << "nobody else reads our folder";
    struct Case {
        const char* stored;
        QString file;
    };
    // Fallback name for stored names that reduce to nothing.
    const QString stand = QStringLiteral("priedas_%1").arg(id);
    // Path parts are dropped and only the last component is kept; "..", "" and ".pdf" fall back to
    // or prefix priedas_<id>; tabs and '?' are removed; "nul" gets the fallback name and an
    // underscore in front; a trailing dot is dropped.
    const Case cases[] = {{"../../x.pdf", QStringLiteral("x.pdf")}, {"a/b.pdf", QStringLiteral("b.pdf")},
                          {"..", stand}, {"", stand}, {"..\\..\\c:\\win.ini", QStringLiteral("win.ini")},
                          {"a\tb?.pdf", QStringLiteral("ab.pdf")}, {".pdf", stand + QStringLiteral(".pdf")},
                          {"nul.txt", stand + QStringLiteral("_nul.txt")}, {"sutartis.", QStringLiteral("sutartis")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        db().exec(QStringLiteral("UPDATE dokumentai SET pavadinimas = :p WHERE id = :id"),
                  {{QStringLiteral("p"), QString::fromUtf8(c.stored)}, {QStringLiteral("id"), id}});
        docs->refresh();
        dialogs.openedFiles.clear();
        ASSERT_TRUE(docs->view());
        ASSERT_EQ(dialogs.openedFiles.size(), 1);
        const QFileInfo opened(dialogs.openedFiles[0]);
        EXPECT_EQ(opened.fileName(), c.file);
        // Whatever the stored name, the file lands in a subfolder named by the id inside the
        // canonical view folder.
        EXPECT_EQ(opened.canonicalPath(), ours + QStringLiteral("/%1").arg(id));
        EXPECT_EQ(readAll(opened.filePath()).size(), 100);
    }
}

TEST_F(AttachedDocumentsDb, DeleteAsksWithTheNameAndRemovesOnlyThatRow)
{
    docs->setOwner(AttachedDocuments::OrderDetail, 9);
    docs->refresh();
    attach(QStringLiteral("a.pdf"), 10);
    const qint64 b = attach(QStringLiteral("b.pdf"), 10);
    attach(QStringLiteral("c.pdf"), 10);
    // result() counts the documents of this OrderDetail owner.
    EXPECT_EQ(docs->result(), 3);

    ASSERT_TRUE(docs->list.locate(QStringLiteral("id"), b));
    dialogs.clear();
    dialogs.answerConfirm(false);
    EXPECT_FALSE(docs->remove());
    dialogs.answerConfirm(true);
    EXPECT_TRUE(docs->remove());
    // Both questions, the declined one and the accepted one, name the current row's file.
    EXPECT_EQ(dialogs.texts(Kind::Confirm), (QStringList{QStringLiteral("Ištrinti 'b.pdf' ?"), QStringLiteral("Ištrinti 'b.pdf' ?")}));
    EXPECT_EQ(rows(1, 9), (QStringList{QStringLiteral("a.pdf|0Kb|5|7"), QStringLiteral("c.pdf|0Kb|5|7")}));
    EXPECT_EQ(docs->list.recordCount(), 2);
    EXPECT_EQ(docs->result(), 2);

    // other owners answer 0 whatever they hold
    docs->setOwner(AttachedDocuments::Client, 9);
    attach(QStringLiteral("d.pdf"), 10);
    // result() stays 0 for the Client kind even with a document attached.
    EXPECT_EQ(docs->result(), 0);
}

TEST_F(AttachedDocumentsDb, AnEmptyListViewsSavesAndDeletesNothing)
{
    docs->setOwner(AttachedDocuments::Company, 1);
    docs->refresh();
    EXPECT_FALSE(docs->view());
    EXPECT_FALSE(docs->saveToDisk());
    EXPECT_FALSE(docs->remove());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.prompts.empty());
    EXPECT_EQ(docs->result(), 0);
}

TEST_F(AttachedDocumentsDb, RenamingInPlaceAndClosingDuringAnEdit)
{
    docs->setOwner(AttachedDocuments::Client, 4);
    docs->refresh();
    const qint64 id = attach(QStringLiteral("senas.pdf"), 10);
    auto nameNow = [&] {
        return db().scalar(QStringLiteral("SELECT pavadinimas FROM dokumentai WHERE id = :id"), {{QStringLiteral("id"), id}}).toString();
    };
    // 150 copies of one letter; the stored name is cut to its first 100 characters.
    const QString longName = QString(150, QChar(0x17E));
    docs->rename(longName);
    docs->postRename();
    EXPECT_EQ(nameNow(), longName.left(100));

    dialogs.clear();
    docs->rename(QStringLiteral("naujas.pdf"));
    // Answering No when closing discards the pending rename in the table and in the list alike.
    dialogs.answerConfirm(false);
    docs->closeQuery();
    EXPECT_EQ(nameNow(), longName.left(100));
    EXPECT_EQ(docs->list.asString(QStringLiteral("pavadinimas")), longName.left(100));

    docs->rename(QStringLiteral("naujas.pdf"));
    dialogs.answerConfirm(true);
    docs->closeQuery();
    EXPECT_EQ(nameNow(), QStringLiteral("naujas.pdf"));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Confirm, QStringLiteral("Ar išsaugoti pakeitimus?"), Kind::Info},
                                                  {Kind::Confirm, QStringLiteral("Ar išsaugoti pakeitimus?"), Kind::Info}}));

    // nothing pending: closing asks nothing
    dialogs.clear();
    docs->closeQuery();
    EXPECT_TRUE(dialogs.messages.empty());
    // Closing with an edit pending never adds a row from the list.
    EXPECT_EQ(rows(2, 4).size(), 1) << "no row is added from the list";
}

// Answers the clearing question Yes after another user attached a document into the table.
class RacingDialogs : public ScriptedDialogs {
public:
    // Runs inside confirm, after clearDatabaseCopies has checked the documents and before it
    // updates the table.
    std::function<void()> meanwhile;
    bool confirm(const QString& text) override
    {
        messages.push_back({Kind::Confirm, text});
        if (meanwhile)
            meanwhile();
        // Always answers Yes, so clearing goes ahead.
        return true;
    }
};

TEST_F(AttachedDocumentsDb, ClearingTheDatabaseCopies)
{
    // two documents copied to the folder (their bytes still in the table) and one not yet
    docs->setOwner(AttachedDocuments::Client, 1);
    const qint64 a = attach(QStringLiteral("a.pdf"), 10);
    const qint64 b = attach(QStringLiteral("b.pdf"), 20);
    const qint64 c = attach(QStringLiteral("c.pdf"), 30);
    // Documents a and b are marked as kept in the folder while their bytes stay in the table; c
    // stays table only.
    db().exec(QStringLiteral("UPDATE dokumentai SET saugojimo_budas = 1, failo_vardas_diske = 'x' WHERE id <> :c"),
              {{QStringLiteral("c"), c}});
    auto withBytes = [&] {
        auto r = db().query(QStringLiteral("SELECT id FROM dokumentai WHERE objektas IS NOT NULL ORDER BY id"));
        QList<qint64> out;
        for (int i = 0; i < r->rowCount(); ++i)
            out << r->value(i, 0).toLongLong();
        return out;
    };
    dialogs.clear();
    docs->clearDatabaseCopies();
    // Because c is not in the folder, clearing shows this message and all three keep their bytes.
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Info, QStringLiteral("Nepavyko visų priedų  perrašyti į diską - gal pritrūko vietos?")}}));
    EXPECT_EQ(withBytes(), (QList<qint64>{a, b, c}));

    // all on disk now; another user attaches one into the table between the check and the update
    db().exec(QStringLiteral("UPDATE dokumentai SET saugojimo_budas = 1 WHERE id = :c"), {{QStringLiteral("c"), c}});
    RacingDialogs racing;
    AttachedDocuments other(db(), racing);
    other.setOwner(AttachedDocuments::Client, 1);
    qint64 late = 0;
    racing.meanwhile = [&] {
        PriedasAddParams p;
        p.kamPriklauso = 2;
        p.objektasId = 1;
        p.tipas = 5;
        p.pavadinimas = QStringLiteral("vėlus.pdf");
        p.objektas = QByteArray("vėlus");
        // A document attached during the question keeps its bytes afterwards, so clearing only
        // touches rows that passed its check.
        late = priedas_add(db(), p);
    };
    other.clearDatabaseCopies();
    EXPECT_EQ(racing.messages, (std::vector<Msg>{{Kind::Confirm, QStringLiteral("Operacija atlikta sėkmingai. Atlaisviname vietą duomenų bazėje?")}}));
    EXPECT_EQ(withBytes(), QList<qint64>{late});
    EXPECT_EQ(priedas_gauti(db(), late), QByteArray("vėlus"));
}

} // namespace
} // namespace qav::test::docs
