/*
 * Runs the orders list's turnover and partner reports. runListReport does all its work inside
 * guarded, so a thrown error is shown through `dialogs` and the result stays false. Turnover types
 * open a dataset, hand the statement to `showStatement`, then either write and open a spreadsheet
 * or lay out and preview; partner types compute rows and preview their layout. Each slow step sits
 * under a BusyCursor, whose destructor restores the cursor even when the step throws.
 */
#include "reports/windows/ListReports.h"
#include "data/CurrentUser.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "reports/PartnerReport.h"
#include "reports/TurnoverReport.h"
#include "ui/OpenSheet.h"
#include "ui/windows/ReportPreview.h"
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qav {

namespace {

// Sets the wait cursor for the object's lifetime; the destructor restores it on normal exit and on
// a throw.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

QString sheetPath(const QString& sheet)
{
    // Falls back to the home folder when the platform reports no documents folder; mkpath creates
    // it if absent.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    // The time is written with hyphens, so the file name holds no colons.
    const QString base = sheet + QStringLiteral(" ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = QDir(folder).filePath(base + QStringLiteral(".xlsx"));
    // On a clash the name gains a counter from 2: "base (2).xlsx", then "base (3).xlsx".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).xlsx").arg(base).arg(n));
    return path;
}

} // namespace

bool isListReport(int t)
{
    // Types 0 and 1 are turnover; PartnerReport decides which other types are partner reports.
    return t == 0 || t == 1 || PartnerReport::isPartnerType(t);
}

bool runListReport(int type, const ReportInput& in, Database& db, Dialogs& dialogs, const CurrentUserInfo& user,
                   QWidget* parent, const std::function<void(const QString&)>& showStatement)
{
    // Set only on the paths that open a sheet or a preview; an empty result, an unknown type or an
    // empty partner result leave it false.
    bool shown = false;
    guarded(dialogs, [&] {
        if (type == 0 || type == 1) {
            // Kind's values are chosen to equal report types 0 and 1.
            const auto kind = TurnoverReport::Kind(type);
            Dataset ds(&db, QStringLiteral("ApyvartaTB"));
            std::unique_ptr<report::Report> r;
            {
                BusyCursor busy;
                const TurnoverReport::Query q = TurnoverReport::open(ds, db, kind, in, user);
                // The statement is passed on before the emptiness check, so it is shown even when
                // nothing is found.
                if (showStatement)
                    showStatement(reports::statementText(q.sql, q.params));
            }
            // The busy cursor is already restored here, so the message is not shown under a wait
            // cursor.
            if (ds.isEmpty()) {
                dialogs.info(TurnoverReport::nothingFoundText());
                return;
            }
            // With `xls` set the rows go to a spreadsheet and no preview is made.
            if (in.xls) {
                const QString path = sheetPath(TurnoverReport::sheetName(kind));
                {
                    BusyCursor busy;
                    TurnoverReport::writeSheet(ds, kind, path);
                }
                openSheet(dialogs, path);
                shown = true;
                return;
            }
            {
                BusyCursor busy;
                // `r` is declared after `ds` and so destroyed first, keeping the dataset alive for
                // the whole preview as layout requires.
                r = TurnoverReport::layout(ds, kind, in, ReportCompany::load(db));
            }
            report::previewReport(*r, parent);
            shown = true;
            return;
        }
        // A type that is neither turnover nor partner does nothing.
        if (!PartnerReport::isPartnerType(type))
            return;
        std::optional<PartnerReport::Result> res;
        std::unique_ptr<report::Report> r;
        {
            BusyCursor busy;
            res = PartnerReport::compute(db, type, in, user, dialogs);
            // An empty result ends the run with nothing shown, restoring the cursor on the way
            // out.
            if (!res)
                return;
            r = PartnerReport::layout(PartnerReport::source(res->rows), type, PartnerReport::headers(db, type, in, user),
                                      ReportCompany::load(db));
        }
        report::previewReport(*r, parent);
        shown = true;
    });
    return shown;
}

} // namespace qav
