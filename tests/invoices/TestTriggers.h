#pragma once
#include "common/TestDb.h"
#include "data/Database.h"

namespace qav::test::invfx {

// A trigger that makes every INSERT or UPDATE of a table fail, as a full disk or a
// broken constraint would; gone when the object is destroyed.
class FailingTrigger {
public:
    // event: "INSERT", "UPDATE" or "UPDATE OF column"; when: a condition on NEW, or empty.
    FailingTrigger(Database& db, const QString& table, const QString& event, const QString& when = {}) : m_db(db), m_table(table)
    {
        m_name = QStringLiteral("qav_fail_") + table;
        if ((db.backend() == Backend::PostgreSQL)) {
            db.execScript(QStringLiteral("CREATE OR REPLACE FUNCTION qav_fail() RETURNS trigger LANGUAGE plpgsql AS "
                                         "$f$ BEGIN RAISE EXCEPTION 'atmesta'; END $f$"));
            db.execScript(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION qav_fail()")
                              .arg(m_name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
        } else {
            db.execScript(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, 'atmesta'); END")
                              .arg(m_name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(when)));
        }
    }
    ~FailingTrigger()
    {
        try {
            m_db.execScript((m_db.backend() == Backend::PostgreSQL) ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(m_name, m_table)
                                              : QStringLiteral("DROP TRIGGER %1").arg(m_name));
        } catch (...) {
        }
    }

private:
    Database& m_db;
    QString m_table, m_name;
};

} // namespace qav::test::invfx
