/*
 * Looks up the agency discount percentage from the partner's contract rows in sut_su_partn that
 * are valid on the given day for that outlet and partner. The detail type picks which column is
 * read. Every miss gives 0: an unknown type, an invalid date, no row, a missing or null column, a
 * non-numeric value or a thrown std::exception.
 */
#include "orders/PartnerAgencyDiscount.h"
#include "data/Database.h"
#include "data/Error.h"
#include <exception>

namespace qav {

double PartnerAgencyDiscountPercent(Database& db, int mediaId, int detailType, int partnerId, const QDate& date)
{
    QString column;
    switch (detailType) {
    case 0:
    case 2: column = QStringLiteral("skelbimas"); break;
    case 1: column = QStringLiteral("reklama"); break;
    case 3: column = QStringLiteral("paslauga"); break;
    default: return 0;
    }
    if (!date.isValid())
        return 0;
    try {
        const QDateTime day(date, QTime(0, 0));
        // With several matching contracts, the one with the lowest id wins, since only row 0 is
        // read.
        auto rows = db.query(QStringLiteral("select skelbimas, reklama, paslauga from sut_su_partn "
                                            "where nuo<=:d1 and iki>=:d2 and sid=:sid and pid=:pid order by id"),
                             {{QStringLiteral("d1"), day},
                              {QStringLiteral("d2"), day},
                              {QStringLiteral("sid"), mediaId},
                              {QStringLiteral("pid"), partnerId}});
        if (rows->rowCount() == 0)
            return 0;
        const int c = rows->columnIndex(column);
        if (c < 0 || rows->isNull(0, c))
            return 0;
        bool ok = false;
        const double v = rows->value(0, c).toDouble(&ok);
        return ok ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace qav
