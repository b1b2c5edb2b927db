#pragma once
// Kill in the middle: a child process (this test program run again) is ended with
// SIGKILL at a chosen point inside an operation, after some rows are written and before
// the commit; the parent then checks that the database holds all of it or none of it.
#include "data/ConnectionString.h"
#include "data/Database.h"
#include <QMap>
#include <QString>
#include <functional>

namespace qav::test {

// In a child: arms the kill named by QAV_KILL_AT, "write:N" (after the N-th statement
// that writes inside a transaction) or "commit:N" (just before the N-th outermost
// commit). Unset or "none": nothing happens and the operation runs to its end.
void armKillPoint();
// The child's own settings, passed by the parent.
QString childValue(const char* name);
bool isKillChild();

struct ChildRun {
    bool killed = false; // ended by SIGKILL
    int exitCode = 0;
    QString output;
};

// Runs the single test `gtestFilter` of this program as a child on the database `cs`,
// with the kill point `at` and the named values; waits for it.
ChildRun runKillChild(const QString& gtestFilter, const ConnectionString& cs, const QString& at,
                      const QMap<QString, QString>& values = {});

// The kill points a test tries: early and late writes, just before the commit, and
// none (the operation completes).
QStringList killPoints(int writes);

// Runs the child `gtestFilter` once at each of killPoints(writes), calling `reset`
// before each run. `state` describes what the database holds of the operation: after a
// kill it must be what it was before the first run; after the run that completes it
// must differ. Returns that last state (empty when the operation changed nothing). On
// SQLite the file must also pass its integrity check after every run.
QString expectAllOrNothing(Database& db, const ConnectionString& cs, const QString& gtestFilter,
                           const QMap<QString, QString>& values, int writes, const std::function<QString()>& state,
                           const std::function<void()>& reset = {});

// The rows of a query as text: columns joined by '|', rows by line feeds.
QString rowsText(Database& db, const QString& sql, const Params& params = {});

} // namespace qav::test
