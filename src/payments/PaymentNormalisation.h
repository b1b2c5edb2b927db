#pragma once
#include <functional>

namespace qav {

class Database;

// The payments' normalisation run before agency discounts are read (the payments
// window's recomputation and the accounting export), in this order:
//   1. invoice dates: sask_data cleared where there is no invoice number (null or '');
//   2. an and suman: null becomes 0;
//   3. refreshPercentages(), when given (it may write anpr);
//   4. an = (suma - suman) * anpr / 100 over the whole table (a null anpr leaves a null an).
// Step 4 runs even when step 3 throws StopAfterAmounts (the partial outcome of a pass
// that stopped); any other failure propagates. The caller owns the transaction.
void NormalisePayments(Database& db, const std::function<void()>& refreshPercentages = {});

// Thrown by a percentage refresh that stops part-way: the agency amounts are still
// recomputed, then NormalisePayments rethrows it.
struct StopAfterAmounts {};

} // namespace qav
