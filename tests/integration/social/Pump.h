#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include "mirvo/platform/MainLoop.h"

namespace mirvo::testing {

// Runs the Qt events and the client's main loop until `done` holds; false after `watchdogMillis`.
inline bool PumpUntil(MainLoop& loop, const std::function<bool()>& done, int watchdogMillis) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > watchdogMillis) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        loop.Tick();
    }
    return true;
}

}  // namespace mirvo::testing
