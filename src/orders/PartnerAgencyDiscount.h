#pragma once
#include <QDate>

namespace qav {

class Database;

// The agency discount percentage a partner receives from a media outlet on a date: from
// the partner's contract (sut_su_partn) valid on that date for that outlet, by detail
// type: 0 and 2 -> skelbimas, 1 -> reklama, 3 -> paslauga, other types 0. No contract,
// a null percentage or any failure gives 0.
double PartnerAgencyDiscountPercent(Database& db, int mediaId, int detailType, int partnerId, const QDate& date);

} // namespace qav
