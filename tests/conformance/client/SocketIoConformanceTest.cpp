/*
 * Drives the real SocketManager over Qt WebSockets against socket.io servers run as a Node peer
 * process, with the whole suite repeated for each server generation. The fixture starts the peer,
 * Make builds the manager on the peer's URL, and Track copies socket events into one shared log. A
 * test then emits or stops something and calls RunUntil, which turns the Qt and core loops until
 * the log or a socket shows the expected state. Track comes before the first turn of the loops, so
 * that the first connect is logged.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "PeerProcess.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtWebSocketTransport.h"
#include "mirvo/socketio/SocketManager.h"

namespace mirvo::socketio {
namespace {

using conformance::kPeers;
using conformance::Peer;
using conformance::Watchdog;
using protocol::Json;

// Must equal the text the peer sends in its welcome. The scripts take three bytes a character in
// UTF-8 and the playing card four, a surrogate pair in UTF-16, so a conversion that handles only
// short sequences fails.
const std::string kText = "नमस्ते ગુજરાતી 🂡 ₹";

class Conformance : public ::testing::TestWithParam<std::string> {
  protected:
    // QCoreApplication keeps references to argc and argv for its whole life, hence the statics.
    // The application is shared by all tests and stays until the process ends.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "socketio_conformance_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    // A missing prerequisite skips the test, while a peer that does not start fails it. TearDown
    // runs in both cases, then with a null manager.
    void SetUp() override {
        if (QStandardPaths::findExecutable("node").isEmpty()) GTEST_SKIP() << "node is not installed";
        if (!std::filesystem::exists(kPeers / "node_modules" / "socket.io-v2")) {
            GTEST_SKIP() << "npm peers missing: run npm ci in tests/conformance (scripts/setup)";
        }
        ASSERT_TRUE(peer.Start(GetParam())) << "peer server did not start";
    }

    // The manager goes first, so that stopping the peer does not reach it as a lost transport.
    void TearDown() override {
        manager.reset();
        peer.Stop();
    }

    // The URL is read here, so a test that restarts the peer with other settings does so before
    // calling this.
    void Make(ManagerOptions options = {}) {
        manager = std::make_unique<SocketManager>(loop, QtWebSocketTransport::Factory(), peer.Url(), options);
    }

    // Runs the Qt event loop and the core's loop until `done` or the deadline.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        QElapsedTimer t;
        t.start();
        // The condition is tested before the deadline: one that already holds returns true without
        // turning either loop.
        while (!done()) {
            if (t.elapsed() > seconds * 1000) return false;
            QEventLoop events;
            // The timer ends exec() after about 2 ms even when no network event arrives, so Tick
            // and the deadline get their turn.
            QTimer::singleShot(2, &events, &QEventLoop::quit);
            events.exec();
            loop.Tick();
        }
        return true;
    }
    // The condition never holds, so the full time passes. Tests use it to show that something does
    // not happen.
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }

    // Records every event of a socket by name.
    std::shared_ptr<Socket> Track(std::shared_ptr<Socket> socket) {
        // Only the names listed here reach the log; Has and Count find nothing for another event
        // until it is added. All tracked sockets share the log, so Count sums over them.
        for (const char* name : {kConnect, kDisconnect, kConnectError, kReconnectAttempt, kReconnect, kError,
                                 "welcome", "question", "answered"}) {
            socket->On(name, [this](const SocketEvent& e) { seen.push_back(e); });
        }
        return socket;
    }
    int Count(const std::string& name) const {
        return static_cast<int>(
            std::count_if(seen.begin(), seen.end(), [&](const auto& e) { return e.name == name; }));
    }
    // The newest event of that name, or null. The pointer goes into the vector and is good only
    // until the next event is pushed, so finish with it before running the loops again.
    const SocketEvent* Last(const std::string& name) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
            if (it->name == name) return &*it;
        }
        return nullptr;
    }
    bool Has(const std::string& name) const { return Count(name) > 0; }

    // Made anew with each test. The waits of one test stay below it: the restart test's add up to
    // at most 10 + 10 + 20 + 10 = 50 seconds.
    Watchdog watchdog{std::chrono::seconds(90)};
    QtClock clock;
    // Built on the clock and used by the manager, so the order of these members matters.
    MainLoop loop{clock};
    Peer peer;
    std::unique_ptr<SocketManager> manager;
    std::vector<SocketEvent> seen;
};

TEST_P(Conformance, ConnectsTheRootAndExchangesUtf8WithAcksBothWays) {
    ManagerOptions options;
    options.query = {{"token", "abc"}};
    Make(options);
    auto root = Track(manager->socket("/"));
    ASSERT_TRUE(RunUntil([&] { return Has("welcome"); }));
    EXPECT_TRUE(root->connected());
    const Json& welcome = Last("welcome")->args[0];
    EXPECT_EQ(welcome["nsp"], "/");
    EXPECT_EQ(welcome["token"], "abc");
    EXPECT_EQ(welcome["text"], kText);

    std::optional<Json> echoed;
    // The elements of the array are the event's arguments, two here, and an acknowledgement
    // arrives as an array in the same way.
    const Json sent = Json::array({kText, Json{{"n", 1}, {"list", {1, 2.5, "ಕ"}}}});
    ASSERT_TRUE(root->Emit("echo", sent, [&](const Json& args) { echoed = args; }));
    // An echo would also match if an encoding error going out were undone coming back, so the
    // server judges the text itself.
    std::optional<Json> same;
    root->Emit("isText", Json::array({kText}), [&](const Json& args) { same = args; });
    ASSERT_TRUE(RunUntil([&] { return echoed && same; }));
    EXPECT_EQ(*echoed, sent);
    EXPECT_EQ(*same, Json::array({true}));

    // the server asks for an acknowledgement and reports what it got
    root->On("question", [](const SocketEvent& e) {
        // A failed ASSERT leaves only this lambda; the test then also fails waiting for
        // "answered".
        ASSERT_TRUE(e.ack);
        e.ack(Json::array({"yes", "हाँ"}));
    });
    root->Emit("ask");
    ASSERT_TRUE(RunUntil([&] { return Has("answered"); }));
    EXPECT_EQ(Last("answered")->args, Json::array({"yes", "हाँ"}));
    EXPECT_EQ(Count(kConnect), 1);
    EXPECT_EQ(Count(kDisconnect), 0);
}

TEST_P(Conformance, JoinsAndLeavesATableNamespace) {
    Make();
    auto table = Track(manager->socket("/table-52", "token=xyz"));
    ASSERT_TRUE(RunUntil([&] { return Has("welcome"); }));
    EXPECT_TRUE(table->connected());
    const Json& welcome = Last("welcome")->args[0];
    EXPECT_EQ(welcome["nsp"], "/table-52");
    // the namespace query reaches the server: as the auth record (4.x) or merged into the query (2.x)
    if (GetParam() == "v4") {
        EXPECT_EQ(welcome["auth"]["token"], "xyz");
    } else {
        EXPECT_EQ(welcome["token"], "xyz");
    }
    std::optional<Json> echoed;
    table->Emit("echo", Json::array({Json{{"playerId", 2}, {"action", "chaal"}}}),
                [&](const Json& args) { echoed = args; });
    ASSERT_TRUE(RunUntil([&] { return echoed.has_value(); }));
    EXPECT_EQ((*echoed)[0]["action"], "chaal");

    // the leave goes out and the connection closes at once: the server still sees the leave, not a lost
    // transport
    table->Disconnect();
    // Read with no turn of the loop in between: the event and the closed state must be there when
    // Disconnect returns.
    EXPECT_EQ(Last(kDisconnect)->args[0], kReasonClientDisconnect);
    EXPECT_EQ(manager->state(), ConnectionState::Closed);
    RunFor(0.3);
    // The first connection is closed, so a second manager asks the server what it saw. Its socket
    // is not tracked and adds nothing to the log.
    SocketManager observer(loop, QtWebSocketTransport::Factory(), peer.Url());
    auto probe = observer.socket("/");
    std::optional<Json> report;
    RunUntil([&] { return probe->connected(); });
    probe->Emit("lastLeave", Json::array(), [&](const Json& args) { report = args; });
    ASSERT_TRUE(RunUntil([&] { return report.has_value(); }));
    // This is the server's reason for a leave packet; a connection that merely dropped would give
    // a transport reason.
    EXPECT_EQ((*report)[0]["leaves"]["/table-52"], "client namespace disconnect");

    // the same manager joins again (a change of table)
    seen.clear();
    // The log was cleared first, or the wait below would end at once on the welcome of the first
    // join.
    table->Connect();
    ASSERT_TRUE(RunUntil([&] { return Has("welcome"); }));
    EXPECT_EQ(Count(kConnect), 1);
}

TEST_P(Conformance, AnUnknownNamespaceIsRefused) {
    Make();
    auto nope = Track(manager->socket("/nope"));
    ASSERT_TRUE(RunUntil([&] { return Has(kError); }));
    const Json& error = Last(kError)->args[0];
    EXPECT_EQ(error["kind"], kErrorServer);
    EXPECT_EQ(error["message"], "Invalid namespace");
    // 2.x sends a string, 4.x an object
    EXPECT_EQ(error["data"].is_object(), GetParam() == "v4");
    EXPECT_FALSE(nope->connected());
    // Gives a late close time to show: the refusal concerns the namespace, and the connection
    // under it stays open.
    RunFor(0.3);
    EXPECT_EQ(manager->state(), ConnectionState::Open);
}

TEST_P(Conformance, AServerSideDisconnectIsFinal) {
    Make();
    auto table = Track(manager->socket("/table-52"));
    ASSERT_TRUE(RunUntil([&] { return table->connected(); }));
    table->Emit("kick");
    ASSERT_TRUE(RunUntil([&] { return Has(kDisconnect); }));
    EXPECT_EQ(Last(kDisconnect)->args[0], kReasonServerDisconnect);
    // A reconnect would be started by a later tick, so the loops turn for a while before the count
    // is trusted.
    RunFor(2.0);
    EXPECT_EQ(Count(kReconnectAttempt), 0);
    EXPECT_EQ(manager->state(), ConnectionState::Closed);
}

TEST_P(Conformance, ReconnectsAfterAServerRestart) {
    Make();
    auto root = Track(manager->socket("/"));
    auto table = Track(manager->socket("/table-52"));
    ASSERT_TRUE(RunUntil([&] { return root->connected() && table->connected(); }));
    // The manager keeps the URL it was made with, so the new server has to listen on the same
    // port.
    const int port = peer.port;
    peer.Stop();
    // One lost transport is reported once to each of the two sockets.
    ASSERT_TRUE(RunUntil([&] { return Count(kDisconnect) == 2; }));
    EXPECT_EQ(Last(kDisconnect)->args[0], kReasonTransportClose);
    ASSERT_TRUE(peer.Start(GetParam(), port));
    ASSERT_TRUE(RunUntil([&] { return Has(kReconnect) && root->connected() && table->connected(); }, 20));
    EXPECT_EQ(Count(kConnect), 4);  // root and table, twice each
    std::optional<Json> echoed;
    table->Emit("echo", Json::array({"after restart"}), [&](const Json& args) { echoed = args; });
    ASSERT_TRUE(RunUntil([&] { return echoed.has_value(); }));
    EXPECT_EQ(*echoed, Json::array({"after restart"}));
}

TEST_P(Conformance, TheClientHeartbeatKeepsAShortIntervalConnectionAlive) {
    // Replaces the peer from SetUp by one with a 400 ms ping interval and a 1200 ms timeout.
    peer.Stop();
    ASSERT_TRUE(peer.Start(GetParam(), 0, 400, 1200));
    Make();
    auto root = Track(manager->socket("/"));
    ASSERT_TRUE(RunUntil([&] { return root->connected(); }));
    ASSERT_TRUE(manager->handshake().has_value());
    EXPECT_EQ(manager->handshake()->pingInterval, 400);
    EXPECT_EQ(manager->handshake()->pingTimeout, 1200);
    // 400 + 1200 = 1600 ms, so four seconds span two and a half such periods and a single early
    // ping would not be enough.
    RunFor(4.0);  // the server closes a session that does not ping within 1.6 s
    EXPECT_EQ(Count(kDisconnect), 0);
    EXPECT_TRUE(root->connected());
}

TEST_P(Conformance, AServerThatStopsAnsweringPingsIsLeftAndReconnected) {
    peer.Stop();
    ASSERT_TRUE(peer.Start(GetParam(), 0, 300, 800));
    Make();
    int missed = 0;
    manager->onPongNotReceived = [&] { ++missed; };
    auto root = Track(manager->socket("/"));
    ASSERT_TRUE(RunUntil([&] { return root->connected(); }));
    // About three intervals of 300 ms with a server that still answers, to show that the callback
    // stays quiet until the mute.
    RunFor(1.0);
    EXPECT_EQ(missed, 0);
    root->Emit("mute");
    ASSERT_TRUE(RunUntil([&] { return missed == 1; }, 5));
    // The disconnect must already be logged when the missed pong is counted; this also guards the
    // dereference below.
    ASSERT_NE(Last(kDisconnect), nullptr);
    EXPECT_EQ(Last(kDisconnect)->args[0], kReasonPingTimeout);
    // a new session answers again
    ASSERT_TRUE(RunUntil([&] { return Has(kReconnect) && root->connected(); }, 10));
    RunFor(0.8);
    EXPECT_EQ(missed, 1);
    EXPECT_TRUE(root->connected());
}

// The value goes to Peer::Start and selects the expectations that differ. It also ends the test's
// name, as in Servers/Conformance.AServerSideDisconnectIsFinal/v4.
INSTANTIATE_TEST_SUITE_P(Servers, Conformance, ::testing::Values("v4", "v2"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace mirvo::socketio
