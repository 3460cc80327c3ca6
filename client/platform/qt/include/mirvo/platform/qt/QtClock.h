#pragma once

#include <QElapsedTimer>

#include "mirvo/platform/Clock.h"

namespace mirvo {

// Monotonic time since construction and the system's UTC time.
class QtClock : public Clock {
  public:
    QtClock() { timer_.start(); }
    double Now() const override { return static_cast<double>(timer_.nsecsElapsed()) / 1e9; }
    std::int64_t UtcMillis() const override;

  private:
    QElapsedTimer timer_;
};

}  // namespace mirvo
