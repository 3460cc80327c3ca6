/*
 * Drives the client's ping and pong handling on a simulated clock with a fake transport. Server
 * input is queued on the connection and takes effect at the next StepTo, so the step times decide
 * when a pong, close or handshake counts. The tests cover the ping schedule, the time-out with its
 * reconnection, replies to server pings, and a ping mark that outlives its connection. Expected
 * times sit just either side of each limit.
 */
#include <gtest/gtest.h>

#include "SocketTestSupport.h"

namespace mirvo::socketio {
namespace {

// Heartbeat of a connection with pingInterval 25000 and pingTimeout 20000, opened at t = 10 s.
class HeartbeatTest : public SocketTest {
  protected:
    // Opens the connection at exactly t, the base for every later ping time. Frames and events
    // from opening are drained last, so a test sees only what follows.
    void OpenAt(double t, ManagerOptions options = {}) {
        Make(options);
        root = Track(manager->socket("/"));
        StepTo(t);
        conn().Handshake(25000, 20000);
        StepTo(t);  // opens; this frame starts the ping schedule
        conn().TakeSent();
        TakeEvents();
    }
    Frames SentAt(double t) {
        StepTo(t);
        return conn().TakeSent();
    }

    std::shared_ptr<Socket> root;
};

TEST_F(HeartbeatTest, NextPingGoesOneIntervalAfterThePreviousOneWasSent) {
    OpenAt(10);
    EXPECT_TRUE(SentAt(35.0).empty());  // not more than the interval yet
    EXPECT_EQ(SentAt(35.001), Frames{"2"});
    EXPECT_TRUE(manager->pingOutstanding());
    conn().ServerText("3");
    EXPECT_TRUE(SentAt(36).empty());
    EXPECT_FALSE(manager->pingOutstanding());
    // The interval runs from the ping sent at 35.001, so the next is due after 60.001; counting
    // from the pong handled at 36 would delay it past 61.
    EXPECT_TRUE(SentAt(60.0).empty());
    EXPECT_EQ(SentAt(60.002), Frames{"2"});
    EXPECT_TRUE(SentAt(70).empty());  // at most one ping outstanding
}

TEST_F(HeartbeatTest, APongOneMillisecondBeforeTheTimeOutKeepsTheConnection) {
    OpenAt(10);
    EXPECT_EQ(SentAt(35.5), Frames{"2"});
    StepTo(55.0);
    conn().ServerText("3");
    StepTo(55.499);  // 19.999 s after the ping went out
    EXPECT_FALSE(manager->pingOutstanding());
    // Both steps lie beyond the 55.5 deadline, so a pong that failed to cancel the time-out would
    // show up here.
    StepTo(56);
    StepTo(60);
    EXPECT_EQ(manager->state(), ConnectionState::Open);
    EXPECT_EQ(pongNotReceived, 0);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(SentAt(60.6), Frames{"2"});
}

TEST_F(HeartbeatTest, NoPongWithinTheTimeOutReconnectsAndCallsBack) {
    OpenAt(10);
    EXPECT_EQ(SentAt(35.5), Frames{"2"});
    StepTo(55.499);
    EXPECT_EQ(manager->state(), ConnectionState::Open);
    StepTo(55.501);
    EXPECT_EQ(manager->state(), ConnectionState::ReconnectWait);
    EXPECT_EQ(pongNotReceived, 1);
    EXPECT_FALSE(manager->pingOutstanding());
    EXPECT_EQ(TakeEvents(), Events{"disconnect:ping timeout"});
    EXPECT_TRUE(conn().closedByClient);
    conn().ServerText("3");  // too late, and from a dropped transport
    StepTo(56.501);          // back-off of 1000 ms
    ASSERT_EQ(transports.connections.size(), 2u);
    conn().Handshake(25000, 20000);
    StepTo(57);
    EXPECT_TRUE(root->connected());
    EXPECT_EQ(TakeEvents(), (Events{"reconnect_attempt:1", "reconnecting:1", "reconnect:1", "connect"}));
    // Neither the late pong nor the reconnection may trigger the callback a second time.
    EXPECT_EQ(pongNotReceived, 1);
}

TEST_F(HeartbeatTest, AServerPingIsAnsweredAndLeavesTheClientScheduleAlone) {
    OpenAt(10);
    conn().ServerText("2");
    EXPECT_EQ(SentAt(20), Frames{"3"});
    conn().ServerText("2probe");
    EXPECT_EQ(SentAt(30), Frames{"3probe"});
    EXPECT_TRUE(SentAt(35.0).empty());
    EXPECT_EQ(SentAt(35.001), Frames{"2"});
    // a server ping is no answer to the client's ping
    conn().ServerText("2");
    EXPECT_EQ(SentAt(40), Frames{"3"});
    StepTo(55.0);
    EXPECT_EQ(manager->state(), ConnectionState::Open);
    // The ping left at 35.001, so its 20 s run out at 55.001; the server ping answered at 40 did
    // not extend them.
    StepTo(55.003);
    EXPECT_EQ(manager->state(), ConnectionState::ReconnectWait);
    EXPECT_EQ(pongNotReceived, 1);
}

TEST_F(HeartbeatTest, AMarkLeftStandingOverAReconnectionIsTestedFromTheFirstFrames) {
    OpenAt(10);
    EXPECT_EQ(SentAt(35.5), Frames{"2"});
    conn().ServerClose(1006, "");
    // The close is handled in this step, so the back-off counts from 40 and the next connection is
    // made at 41.
    StepTo(40);
    EXPECT_EQ(TakeEvents(), Events{"disconnect:transport close"});
    EXPECT_TRUE(manager->pingOutstanding());
    StepTo(41);  // back-off of 1000 ms
    ASSERT_EQ(transports.connections.size(), 2u);
    conn().Handshake(25000, 20000);
    StepTo(41.5);
    EXPECT_TRUE(root->connected());
    EXPECT_TRUE(manager->pingOutstanding());
    // no ping goes out on the new connection; the time-out runs from its open
    EXPECT_TRUE(SentAt(50).empty());
    // Opened at 41.5 plus 20 s gives 61.5. Counting from the old ping at 35.5 would have dropped
    // the new connection at 55.5.
    StepTo(61.499);
    EXPECT_EQ(manager->state(), ConnectionState::Open);
    StepTo(61.501);
    EXPECT_EQ(manager->state(), ConnectionState::ReconnectWait);
    EXPECT_EQ(pongNotReceived, 1);
    EXPECT_FALSE(manager->pingOutstanding());
    // the connection after that pings normally
    StepTo(62.501);
    ASSERT_EQ(transports.connections.size(), 3u);
    conn().Handshake(25000, 20000);
    StepTo(63);
    conn().TakeSent();
    // The time-out cleared the mark, so the schedule starts afresh from the open at 63 and the
    // first ping is due after 88.
    EXPECT_TRUE(SentAt(88.0).empty());
    EXPECT_EQ(SentAt(88.001), Frames{"2"});
}

TEST_F(HeartbeatTest, OptionallyAnOpenClearsAStandingMark) {
    ManagerOptions options;
    options.clearPingMarkOnOpen = true;
    OpenAt(10, options);
    EXPECT_EQ(SentAt(35.5), Frames{"2"});
    conn().ServerClose(1006, "");
    StepTo(40);
    StepTo(41);
    conn().Handshake(25000, 20000);
    StepTo(41.5);
    EXPECT_FALSE(manager->pingOutstanding());
    // Past 61.5, where a mark left standing would have forced a reconnection.
    StepTo(62);
    EXPECT_EQ(manager->state(), ConnectionState::Open);
    // With the mark cleared, pings resume one interval after the open: 41.5 plus 25 is 66.5.
    EXPECT_EQ(SentAt(66.501), Frames{"2"});
    EXPECT_EQ(pongNotReceived, 0);
}

}  // namespace
}  // namespace mirvo::socketio
