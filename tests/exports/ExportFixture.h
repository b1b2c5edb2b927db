/*
 * Base fixture for export tests. After DbTest's setup it sets VAT to 21 % and makes the current
 * user level 3. It owns a temporary folder and scripted dialogs, and offers helpers that insert
 * rows, build midnight dates and read written or expected files byte for byte. Derived fixtures
 * call this SetUp first and stop as soon as the test is skipped.
 */
#pragma once
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace qav::test::exportfx {

// A database with VAT 21 % and a folder for the files the exports write.
class ExportFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped test gets no further setup.
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("update db_info set i2=21"));
        // QAV_KEEP_EXPORTS=1: the written files stay to look at
        if (qEnvironmentVariableIsSet("QAV_KEEP_EXPORTS")) {
            m_dir.setAutoRemove(false);
            std::printf("files in %s\n", qPrintable(m_dir.path()));
        }
        // Resets the shared user to defaults first, so nothing set by an earlier test is left
        // over.
        CurrentUser() = CurrentUserInfo{};
        CurrentUser().accessLevel = 3;
    }

    // Column names go into the SQL text as given, and only values are bound as :name parameters;
    // returns the new row's id.
    qint64 insert(const char* table, std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        QStringList cols, marks;
        Params p;
        for (const auto& [k, v] : values) {
            cols << QString::fromLatin1(k);
            marks << QStringLiteral(":") + QString::fromLatin1(k);
            p.insert(QString::fromLatin1(k), v);
        }
        return db().insertReturningId(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table), cols.join(u','), marks.join(u',')), p);
    }

    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    static QByteArray bytes(const QString& file)
    {
        QFile f(file);
        // A missing file yields a marker holding its path instead of empty bytes, so a failed
        // comparison shows which file was absent.
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing ") + file.toUtf8() + '>';
        return f.readAll();
    }
    // An expected file, written by hand in Windows-1257 with CR LF.
    static QByteArray expected(const char* name)
    {
        return bytes(QStringLiteral(QAV_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    }

    QVariant scalar(const QString& sql, const Params& p = {}) { return db().scalar(sql, p); }

    ScriptedDialogs dialogs;
    // Deleted with the fixture unless QAV_KEEP_EXPORTS is set.
    QTemporaryDir m_dir;
};

} // namespace qav::test::exportfx
