/*
 * Supplies the time in whole seconds through one interface, answered by the system's clock or by a
 * value set by hand.
 */
#pragma once

#include <chrono>
#include <cstdint>

namespace mirvo::server {

// Seconds since the Unix epoch; injectable so tests can move time.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t Now() const = 0;
};

class SystemClock final : public Clock {
  public:
    std::int64_t Now() const override {
        // The cast drops the fraction: 1.9 seconds after the epoch gives 1.
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

class ManualClock final : public Clock {
  public:
    explicit ManualClock(std::int64_t start = 1'700'000'000) : now(start) {}
    std::int64_t Now() const override { return now; }
    // Time stands still between calls; a negative step moves it back.
    void Advance(std::int64_t seconds) { now += seconds; }
    std::int64_t now;
};

}  // namespace mirvo::server
