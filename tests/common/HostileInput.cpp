/*
 * Supplies hostile test texts taken from the wfuzz injection wordlists and checks how searches
 * handle them. The lists are read once into a deduplicated list, and forEachHostileText runs a
 * callback for each text under a trace of that text. expectSearchFindsEachText first stores every
 * text and then searches for each one, expecting it among the results. It compares databaseImage
 * snapshots taken before and after the searches, so any write made by a search shows up as a
 * failure listing the changed rows.
 */
#include "common/HostileInput.h"
#include "data/Database.h"
#include "data/Schema.h"
#include <QFile>
#include <gtest/gtest.h>

namespace qav::test {

QStringList hostileTexts()
{
    // The static list is built on first call and reused, so the files are read at most once per
    // test process.
    static const QStringList texts = [] {
        QStringList out;
        const QString dir = QStringLiteral("/usr/share/wfuzz/wordlist/Injections/");
        for (const char* name : {"SQL.txt", "Traversal.txt", "bad_chars.txt"}) {
            QFile f(dir + QLatin1String(name));
            if (!f.open(QIODevice::ReadOnly)) {
                // A missing list is reported as a failure, but the remaining lists are still read.
                ADD_FAILURE() << "missing " << f.fileName().toStdString() << ": run scripts/setup (Debian package wfuzz)";
                continue;
            }
            // Lines are split on newline and a trailing carriage return is dropped, so lists with
            // Windows line ends give the same texts.
            for (QByteArray line : f.readAll().split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                const QString t = QString::fromUtf8(line);
                // Empty lines and repeats are skipped, keeping the first occurrence's order.
                if (!t.isEmpty() && !out.contains(t))
                    out << t;
            }
        }
        return out;
    }();
    return texts;
}

void forEachHostileText(const std::function<void(const QString&)>& use)
{
    const QStringList texts = hostileTexts();
    // Fewer than about a hundred texts means the lists are not installed, so the run stops here
    // rather than testing almost nothing.
    ASSERT_GT(texts.size(), 100) << "the lists are there";
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        use(t);
        // Stops after a fatal failure so one broken assertion does not repeat for hundreds of
        // texts.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

void expectSearchFindsEachText(Database& db, const std::function<void(const QString&)>& store,
                               const std::function<QStringList(const QString& typed)>& found)
{
    forEachHostileText(store);
    // The snapshot is taken after storing, so only changes made by the searches are compared.
    const QString before = databaseImage(db);
    forEachHostileText([&](const QString& t) {
        const QStringList shown = found(t);
        EXPECT_TRUE(shown.contains(t)) << shown.size() << " rows found";
    });
    const QString after = databaseImage(db);
    if (after != before) {
        // the rows that differ, readable
        const QStringList a = before.split(u'\n'), b = after.split(u'\n');
        QStringList changed;
        for (const QString& l : b)
            if (!a.contains(l))
                changed << QStringLiteral("+ ") + l;
        for (const QString& l : a)
            if (!b.contains(l))
                changed << QStringLiteral("- ") + l;
        ADD_FAILURE() << "the searches changed the database:\n" << changed.mid(0, 10).join(u'\n').toStdString();
    }
}

QString databaseImage(Database& db)
{
    QString out;
    for (const TableDef& t : Schema::instance().tables()) {
        auto rows = db.query(QStringLiteral("SELECT * FROM %1").arg(t.name));
        QStringList lines;
        for (int r = 0; r < rows->rowCount(); ++r) {
            QString line;
            for (int c = 0; c < rows->columnCount(); ++c)
                line += (rows->isNull(r, c) ? QStringLiteral("∅") : rows->value(r, c).toString()) + QLatin1Char('\x1f');
            lines << line;
        }
        // Rows are sorted so a difference in the order the database returns them does not count as
        // a change.
        lines.sort();
        out += t.name + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace qav::test
