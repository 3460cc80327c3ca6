#pragma once

#include <cstdint>
#include <functional>

namespace mirvo::socketio {

// Reconnection delay for attempt `attempt` (0 first): the exponential base delay·2^attempt is capped at
// `maxMs` first, then randomised within ±randomization of it without going over `maxMs`, so clients keep
// spreading out at the cap. `r01` is a random number in [0, 1). Never overflows, whatever the attempt.
double BackoffDelayMs(std::int64_t attempt, double minMs, double maxMs, double randomization, double r01);

class Backoff {
  public:
    Backoff(double minMs, double maxMs, double randomization, std::function<double()> random01)
        : minMs(minMs), maxMs(maxMs), randomization(randomization), random01(std::move(random01)) {}

    // The delay of the next attempt; counts the attempt.
    double Duration();
    void Reset() { count = 0; }
    std::int64_t attempts() const { return count; }

  private:
    double minMs;
    double maxMs;
    double randomization;
    std::function<double()> random01;
    std::int64_t count = 0;
};

}  // namespace mirvo::socketio
