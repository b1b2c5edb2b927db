/*
 * Copies the old-style places of one outlet to another in one transaction, optionally with each
 * place's first tariff row and its column widths. The source outlet is remembered through
 * copyFrom. paste reads the source places and inserts each one, with its name, under the target
 * outlet. Tariffs are copied only through the fixed column list built by tariffColumns.
 */
#include "reference/LegacyRubrics.h"
#include "data/Database.h"
#include <QStringList>

namespace qav {

namespace {
// The per-place tariff columns taken over unchanged.
QStringList tariffColumns()
{
    // Builds 42 names: the four prefixes each with suffixes 1 to 7 (rsp1 … ps7, 28 names), six
    // single columns, t1 to t7, and tkomisas.
    QStringList cols;
    for (const char* p : {"rsp", "r", "s", "ps"})
        for (int i = 1; i <= 7; ++i)
            cols << QStringLiteral("%1%2").arg(QLatin1String(p)).arg(i);
    cols << QStringLiteral("komisas1") << QStringLiteral("komisas2") << QStringLiteral("simboliai") << QStringLiteral("baze")
         << QStringLiteral("tipas") << QStringLiteral("spalvu_tipas");
    for (int i = 1; i <= 7; ++i)
        cols << QStringLiteral("t%1").arg(i);
    cols << QStringLiteral("tkomisas");
    return cols;
}
} // namespace

int LegacyRubrics::paste(Database& db, qint64 target, bool withTariffs)
{
    // Nothing is copied, and the source is kept, when either outlet id is not positive.
    if (m_source <= 0 || target <= 0)
        return 0;
    const QStringList cols = tariffColumns();
    Transaction tx(db);
    auto places = db.query(QStringLiteral("select * from vieta where lid=:lid order by id"), {{QStringLiteral("lid"), m_source}});
    const int idCol = places->columnIndex(QStringLiteral("id"));
    const int nameCol = places->columnIndex(QStringLiteral("pavadinimas"));
    for (int r = 0; r < places->rowCount(); ++r) {
        const qint64 placeId = db.insertReturningId(QStringLiteral("insert into vieta (pavadinimas, lid) values (:p, :lid)"),
                                                    {{QStringLiteral("p"), places->value(r, nameCol)},
                                                     {QStringLiteral("lid"), target}});
        if (!withTariffs)
            continue;
        const QVariant sourcePlace = places->value(r, idCol);
        auto tariff = db.query(QStringLiteral("select * from ikainiai where pid=:pid order by id"),
                               {{QStringLiteral("pid"), sourcePlace}});
        QStringList names{QStringLiteral("pid")}, marks{QStringLiteral(":pid")};
        Params p{{QStringLiteral("pid"), placeId}};
        // Only listed columns present in the source query's result are copied. With no source
        // tariff row, the inserted row carries just pid.
        if (tariff->rowCount() > 0) {
            for (const QString& c : cols) {
                const int i = tariff->columnIndex(c);
                if (i < 0)
                    continue;
                names << c;
                marks << QLatin1Char(':') + c;
                p.insert(c, tariff->value(0, i));
            }
        }
        db.exec(QStringLiteral("insert into ikainiai (%1) values (%2)").arg(names.join(u','), marks.join(u',')), p);
        auto widths = db.query(QStringLiteral("select plotis from ikainiai_plociai where pid=:pid order by id"),
                               {{QStringLiteral("pid"), sourcePlace}});
        for (int w = 0; w < widths->rowCount(); ++w)
            db.exec(QStringLiteral("insert into ikainiai_plociai (pid, plotis) values (:pid, :plotis)"),
                    {{QStringLiteral("pid"), placeId}, {QStringLiteral("plotis"), widths->value(w, 0)}});
    }
    tx.commit();
    // Reached only after the commit, so a paste that throws keeps the source for another try.
    m_source = 0;
    return places->rowCount();
}

} // namespace qav
