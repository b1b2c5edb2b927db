/*
 * Keeps one process-wide opener callback in a function-local static; OpenOrder forwards the id to
 * it, or returns false while none is set.
 */
#include "orders/OpenOrder.h"

namespace qav {

namespace {
std::function<void(qint64)>& opener()
{
    static std::function<void(qint64)> f;
    return f;
}
} // namespace

bool OpenOrder(qint64 orderId)
{
    if (!opener())
        return false;
    opener()(orderId);
    return true;
}

void setOrderOpener(std::function<void(qint64 orderId)> f)
{
    opener() = std::move(f);
}

} // namespace qav
