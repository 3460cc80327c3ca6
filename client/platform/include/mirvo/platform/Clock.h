#pragma once

#include <cstdint>

namespace mirvo {

// Time as the core sees it. `Now` is monotonic seconds since an arbitrary start; `UtcMillis` is wall-clock
// time (milliseconds since the Unix epoch) for time stamps only.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
    virtual std::int64_t UtcMillis() const = 0;
};

}  // namespace mirvo
