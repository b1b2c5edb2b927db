#pragma once
#include <functional>

namespace qav {

// Switches a busy indicator (the window's wait cursor) on and off; logic receives it from
// its window and may leave it empty.
using BusyHook = std::function<void(bool busy)>;

// The busy indicator for a scope: on from construction (or from on()) until off() or
// the end of the scope, whatever way the scope ends.
class BusyGuard {
public:
    explicit BusyGuard(const BusyHook& hook, bool startOn = true) : m_hook(hook)
    {
        if (startOn)
            on();
    }
    ~BusyGuard() { off(); }
    void on()
    {
        if (!m_on && m_hook)
            m_hook(true);
        m_on = true;
    }
    void off()
    {
        if (m_on && m_hook)
            m_hook(false);
        m_on = false;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    const BusyHook& m_hook;
    bool m_on = false;
};

} // namespace qav
