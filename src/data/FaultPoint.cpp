/*
 * Keeps one process-wide handler in an atomic pointer; reach calls it when set and otherwise does
 * nothing.
 */
#include "data/FaultPoint.h"
#include <atomic>

namespace qav::FaultPoint {

namespace {
std::atomic<Handler> g_handler{nullptr};
}

void setHandler(Handler handler)
{
    g_handler.store(handler);
}

bool active()
{
    return g_handler.load() != nullptr;
}

void reach(const char* point)
{
    if (Handler h = g_handler.load())
        h(point);
}

} // namespace qav::FaultPoint
