#pragma once
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "documents/AttachedDocuments.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace qav::test::docs {

// A database with a logged-in user 7, the documents of one owner and a folder for the
// files the tests attach (and, in disk mode, for the documents folder).
class DocumentsFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        CurrentUser().userId = 7;
        ASSERT_TRUE(files.isValid());
        docs = std::make_unique<AttachedDocuments>(db(), dialogs);
    }
    void TearDown() override
    {
        docs.reset();
        DbTest::TearDown();
    }

    // Keeps the bytes of documents added from now on in a folder of the test.
    void useDocumentsFolder()
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        db().exec(QStringLiteral("UPDATE db_info SET priedai_diske = 1, priedu_adresas = :f"),
                  {{QStringLiteral("f"), folder()}});
    }
    QString folder() const { return files.filePath(QStringLiteral("serveris")); }

    // A file of `size` bytes (a repeating pattern) in the test's folder.
    QString makeFile(const QString& name, int size)
    {
        QByteArray b(size, '\0');
        for (int i = 0; i < size; ++i)
            b[i] = char('a' + i % 26);
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        return path;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Adds a file to the current owner, answering Yes.
    qint64 attach(const QString& name, int size)
    {
        dialogs.answerConfirm(true);
        const std::optional<qint64> id = docs->addFile(makeFile(name, size));
        EXPECT_TRUE(id.has_value());
        return id.value_or(0);
    }

    // id, pavadinimas, dydis, tipas of the owner's documents by id.
    QStringList rows(int kind, qint64 owner)
    {
        auto r = db().query(QStringLiteral("SELECT id, pavadinimas, dydis, tipas, vadybininkasid FROM dokumentai "
                                           "WHERE kam_priklauso = :k AND objektasid = :o ORDER BY id"),
                            {{QStringLiteral("k"), kind}, {QStringLiteral("o"), owner}});
        QStringList out;
        for (int i = 0; i < r->rowCount(); ++i)
            out << QStringLiteral("%1|%2|%3|%4").arg(r->value(i, 1).toString(), r->value(i, 2).toString(),
                                                      r->value(i, 3).toString(), r->value(i, 4).toString());
        return out;
    }

    QTemporaryDir files;
    ScriptedDialogs dialogs;
    std::unique_ptr<AttachedDocuments> docs;
};

} // namespace qav::test::docs
