#pragma once
#include <QStringList>

namespace qav {

class Database;

// The consistency an administrator can check without changing anything: one line per
// finding, empty when the database is clean. Throws DbError when it cannot read.
//   - details whose parodymu_sk differs from the number of their dates (but a lump sum,
//     type 55, whose parodymu_sk is its quantity);
//   - orders whose payments do not add up to the order's amount (within a cent);
//   - invoice numbers used twice: the same number logged more than once in the VAT
//     invoice log, or carried on payments under more than one series;
//   - gaps among the numbers the invoice counter gave out, and numbers in use at or
//     above the counter's next free number;
//   - details without their order, dates without their detail, payments without their
//     order.
namespace IntegrityCheck {

QStringList run(Database& db);

} // namespace IntegrityCheck

} // namespace qav
