/*
 * Checks the reconnection delay, first as a free function given its random draw, then through an
 * object that counts attempts and draws by callback, and the WebSocket address built for the
 * handshake. Fixed draws make delays exact: 0.0 yields the low end of the range, 1.0 the high end.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "mirvo/socketio/Backoff.h"
#include "mirvo/socketio/SocketManager.h"

namespace mirvo::socketio {
namespace {

TEST(Backoff, CapsFirstThenRandomisesWithinTheCap) {
    struct Row {
        std::int64_t attempt;
        double low, high;
    };
    // Doubling is capped, spread by half either way, then cut at the maximum again: attempt 2
    // gives 4000, so 2000 to 6000 becomes 2000 to 5000. Huge attempts must stay at the cap, not
    // overflow.
    const Row rows[] = {
        {0, 500, 1500},     {1, 1000, 3000},         {2, 2000, 5000},
        {3, 2500, 5000},    {4, 2500, 5000},         {30, 2500, 5000},
        {1000, 2500, 5000}, {1'000'000, 2500, 5000}, {INT64_MAX, 2500, 5000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attempt);
        EXPECT_DOUBLE_EQ(BackoffDelayMs(row.attempt, 1000, 5000, 0.5, 0.0), row.low);
        EXPECT_DOUBLE_EQ(BackoffDelayMs(row.attempt, 1000, 5000, 0.5, 1.0), row.high);
        for (double r = 0; r < 1.0; r += 0.01) {
            const double ms = BackoffDelayMs(row.attempt, 1000, 5000, 0.5, r);
            EXPECT_GE(ms, row.low);
            EXPECT_LE(ms, row.high);
        }
    }
    // at the cap two clients with different draws still wait differently
    EXPECT_LT(BackoffDelayMs(50, 1000, 5000, 0.5, 0.1), BackoffDelayMs(50, 1000, 5000, 0.5, 0.9));
    // odd settings stay sane
    EXPECT_DOUBLE_EQ(BackoffDelayMs(-3, 1000, 5000, 0.5, 0.5), 1000);
    EXPECT_DOUBLE_EQ(BackoffDelayMs(5, 1000, 500, 0.5, 1.0), 1000);  // max below min: min wins
    EXPECT_DOUBLE_EQ(BackoffDelayMs(5, 1000, 5000, 7.0, 0.0), 0);    // randomisation clamped to 1
}

TEST(Backoff, CountsAttemptsAndResets) {
    double r = 0.5;
    Backoff backoff(1000, 5000, 0.5, [&] { return r; });
    EXPECT_DOUBLE_EQ(backoff.Duration(), 1000);
    EXPECT_DOUBLE_EQ(backoff.Duration(), 2000);
    // The range is cut before the draw is applied: 0.5 lands midway between 2000 and 5000, whereas
    // cutting afterwards would give 4000.
    EXPECT_DOUBLE_EQ(backoff.Duration(), 3500);
    EXPECT_EQ(backoff.attempts(), 3);
    backoff.Reset();
    r = 0.0;
    // Attempt 0 again; without the reset, attempt 3 would give 2500.
    EXPECT_DOUBLE_EQ(backoff.Duration(), 500);
}

TEST(HandshakeUrl, BuildsTheEngineIoAddress) {
    EXPECT_EQ(BuildHandshakeUrl("http://127.0.0.1:8080", "/socket.io/", {}),
              "ws://127.0.0.1:8080/socket.io/?EIO=3&transport=websocket");
    EXPECT_EQ(BuildHandshakeUrl("https://game.example/", "/socket.io/", {{"token", "a b&c=ü"}}),
              "wss://game.example/socket.io/?EIO=3&transport=websocket&token=a%20b%26c%3D%C3%BC");
    // Caller pairs using the protocol's own keys, or an empty key, are dropped, so they can't
    // override or duplicate the fixed parameters.
    EXPECT_EQ(BuildHandshakeUrl("ws://h", "socket.io",
                                {{"EIO", "4"},
                                 {"transport", "polling"},
                                 {"sid", "x"},
                                 {"t", "1"},
                                 {"j", "1"},
                                 {"b64", "1"},
                                 {"", "v"}}),
              "ws://h/socket.io/?EIO=3&transport=websocket");
}

}  // namespace
}  // namespace mirvo::socketio
