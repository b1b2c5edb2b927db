#pragma once
#include "data/Busy.h"
#include <QApplication>

namespace qav {

// The wait cursor for a scope of a window's own work.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The busy hook a window hands its logic: the wait cursor on and off.
inline BusyHook waitCursorHook()
{
    return [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
}

} // namespace qav
