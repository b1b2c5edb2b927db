#pragma once

namespace qav {

class Database;

// The two normalisations of the payments table that the payments window's agency
// discount recomputation and the accounting export run. Each is a few set-based
// statements; the caller holds the transaction.
//
// NOTE for the merge: the payments window keeps its own copy of these in src/payments/;
// the two are to become one function there, and this file goes.
namespace PaymentNormalisation {

// No invoice number (null or empty) -> no invoice date.
void invoiceDates(Database& db);

// Before the percentages are refreshed: a null agency discount or client discount
// becomes 0.
void agencyDiscountNulls(Database& db);

// After the percentages are refreshed: an = (suma - suman) * anpr / 100 over the whole
// table (a null anpr leaves a null an).
void agencyDiscountAmounts(Database& db);

} // namespace PaymentNormalisation

} // namespace qav
