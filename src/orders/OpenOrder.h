#pragma once
#include <QtGlobal>
#include <functional>

namespace qav {

// Opens an existing order in the order window (modal; returns when it is closed). This is
// the one way other windows (the orders list, the payments, the execution list) open an
// order. Returns false when no order window has been set up in this run.
bool OpenOrder(qint64 orderId);

// Set once by whoever creates the order window; an empty function takes it away.
void setOrderOpener(std::function<void(qint64 orderId)> opener);

} // namespace qav
