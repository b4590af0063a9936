#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace platform {

// The busy cursor for the life of a scope: a look at a slow drive blocks the
// window's thread, so the cursor must change before the wait, not during it.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace platform
