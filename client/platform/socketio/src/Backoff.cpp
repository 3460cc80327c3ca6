/*
 * Turns an attempt count into a delay that doubles per attempt up to a cap and is then spread at
 * random around that value.
 */
#include "mirvo/socketio/Backoff.h"

#include <algorithm>
#include <cmath>

namespace mirvo::socketio {

double BackoffDelayMs(std::int64_t attempt, double minMs, double maxMs, double randomization, double r01) {
    minMs = std::max(0.0, minMs);
    maxMs = std::max(minMs, maxMs);
    randomization = std::clamp(randomization, 0.0, 1.0);
    r01 = std::clamp(r01, 0.0, 1.0);
    // 2^64 is beyond any cap; clamping the exponent keeps ldexp finite.
    const int exponent = static_cast<int>(std::clamp<std::int64_t>(attempt, 0, 64));
    const double base = std::min(std::ldexp(minMs, exponent), maxMs);
    const double low = base * (1.0 - randomization);
    // The spread may not pass the cap: 1000 ms, attempt 3, cap 5000 and randomization 0.5 give
    // base 5000, a range of 2500 to 5000, and 3750 for r01 0.5.
    const double high = std::min(base * (1.0 + randomization), maxMs);
    return low + r01 * (high - low);
}

double Backoff::Duration() {
    const double r = random01 ? random01() : 0.5;
    const double ms = BackoffDelayMs(count, minMs, maxMs, randomization, r);
    if (count < INT64_MAX) ++count;
    return ms;
}

}  // namespace mirvo::socketio
