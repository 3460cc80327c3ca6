/*
 * Drives a MySocketManager over scripted transports and a clock that moves only when a test calls
 * Run, so connects, drops, time-outs and sign-outs can be checked to a fraction of a second. A
 * test plays the server by pushing raw Socket.IO frames into a connection. The manager's answers
 * are read from the frames that connection has sent, from the receiver calls recorded in calls,
 * and from the log lines. Server frames and closes are followed by a Run, often Run(0), before
 * their effects are checked. Many tests clear calls just before the step they examine, so that
 * exact comparisons do not see the earlier join.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"

namespace mirvo::test {
namespace {

using Calls = std::vector<std::string>;
using socketio::testing::ScriptedConnection;

// The transport factory is declared before net, so it is destroyed after it: the manager holds a
// function obtained from that factory and may still own connections made through it.
struct MySocketManagerTest : NetTest {
    socketio::testing::ScriptedTransportFactory transports;
    std::unique_ptr<MySocketManager> net;

    void SetUp() override {
        NetTest::SetUp();
        // The token is in place before any connection is opened, because the handshake address and
        // headers are built from it. The receivers are handed over last, and through them the
        // manager's calls end up in calls.
        g->sessionToken.Renew("tok-1234567890");
        net = std::make_unique<MySocketManager>(*g, transports.Factory());
        net->receivers = receivers;
    }
    void TearDown() override {
        // The manager was built over *g, so it goes before the base fixture is taken down. Tests
        // that call TearDown and SetUp themselves rely on this pair leaving a fresh manager each
        // time.
        net.reset();
        NetTest::TearDown();
    }

    // Time moves in steps of a sixtieth of a second, so a timer may fire up to a frame late; the
    // tests therefore check a little before and a little after a due time instead of exactly on
    // it. Run(0) handles what is waiting without letting time pass.
    void Run(double seconds) { mirvo::testing::Advance(clock, loop, seconds, 1.0 / 60.0); }
    ScriptedConnection& Conn(std::size_t i) { return *transports.connections.at(i); }

    // Creates both managers and connects the global one; returns its connection.
    ScriptedConnection& ConnectGlobal() {
        net->CreateSocketRef();
        net->SetGlobalConnection();
        // The loop has to run before last() is read, so that the connection asked for has been
        // made, and again after the handshake, so that the manager has seen the connect before the
        // caller goes on.
        Run(0);
        auto& conn = *transports.last();
        conn.Handshake();
        Run(0);
        return conn;
    }

    // Joins the table's namespace on the table manager and lets the server accept it.
    ScriptedConnection& JoinTable(const std::string& nsp = "/table-52", std::int64_t pingInterval = 25000,
                                  std::int64_t pingTimeout = 20000) {
        // An existing table manager is kept, so a second join in one test goes through the same
        // manager. A test that wants a fresh one calls CreateLocalSocketManager itself first.
        if (!net->socketManagerRef) net->CreateLocalSocketManager();
        net->SetNamespaceForSocket(nsp);
        Run(0);
        auto& conn = *transports.last();
        // A transport that has sent something is already past its handshake, and joining another
        // namespace on it must not repeat that; the ping arguments are then unused. A test that
        // empties the list with TakeSent would make the next join on the same transport shake
        // hands again.
        if (conn.sent.empty()) {
            conn.Handshake(pingInterval, pingTimeout);
            Run(0);
        }
        // In Socket.IO framing 4 is a message and 0 a connect, so "40/table-52," is the server
        // accepting that namespace. The comma ends the namespace name even though no data follows.
        conn.ServerText("40" + nsp + ",");
        Run(0);
        return conn;
    }

    // Counts frames, not occurrences: a frame that holds the text twice still counts once.
    static std::size_t CountContaining(const ScriptedConnection& conn, const std::string& part) {
        return static_cast<std::size_t>(
            std::count_if(conn.sent.begin(), conn.sent.end(),
                          [&](const std::string& f) { return f.find(part) != std::string::npos; }));
    }
    // Compares the whole recorded call, arguments included, so "lobby.OnLogout" would not match a
    // longer entry that merely starts with it.
    std::size_t CountCalls(const std::string& call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }
};

// The token travels twice, bare in the query and with the Bearer prefix in the Authorization
// header. Both logs are searched for it, the game's own sbLog and the platform logger, first after
// a normal connect and again after an error.
TEST_F(MySocketManagerTest, TheHandshakeCarriesTheTokenAndNoLogShowsIt) {
    ScriptedConnection& conn = ConnectGlobal();
    EXPECT_NE(conn.url.find("/socket.io/?EIO=3&transport=websocket"), std::string::npos) << conn.url;
    EXPECT_NE(conn.url.find("token=tok-1234567890"), std::string::npos) << conn.url;
    EXPECT_EQ(conn.url.find("Bearer"), std::string::npos);
    EXPECT_NE(std::find(conn.headers.begin(), conn.headers.end(),
                        std::make_pair(std::string("Authorization"), std::string("Bearer tok-1234567890"))),
              conn.headers.end());
    net->UserConnetToGlobal(g->myUserId);
    Run(0);
    EXPECT_EQ(g->sbLog.find("tok-1234567890"), std::string::npos);
    for (const auto& line : logger.lines) EXPECT_EQ(line.find("tok-1234567890"), std::string::npos) << line;

    // An error text that quotes the handshake address does not bring the token into a log.
    conn.ServerError("cannot reach " + conn.url);
    Run(0);
    EXPECT_EQ(g->sbLog.find("tok-1234567890"), std::string::npos);
    for (const auto& line : logger.lines) EXPECT_EQ(line.find("tok-1234567890"), std::string::npos) << line;
    // The masked form must be present, which shows that an address really was logged. Without this
    // check the searches above would also pass if nothing had been written at all.
    EXPECT_TRUE(logger.Contains("token=***"));

    // Without a token the handshake carries neither.
    g->sessionToken.Clear();
    // The options are built from the token as it stands at the time of the call, so clearing it is
    // enough to remove both the query and the header.
    auto options = net->ConnectionOptions();
    EXPECT_TRUE(options.query.empty());
    EXPECT_TRUE(options.headers.empty());
}

TEST_F(MySocketManagerTest, ConnectionSettingsAndAddress) {
    auto options = net->ConnectionOptions();
    EXPECT_TRUE(options.reconnection);
    // This is the largest 32-bit signed integer, so in practice the manager never runs out of
    // attempts. Stopping the reconnection therefore takes an explicit close, which the reset and
    // sign-out tests check.
    EXPECT_EQ(options.reconnectionAttempts, 2147483647);
    EXPECT_EQ(options.reconnectionDelayMs, 1000);
    EXPECT_EQ(options.reconnectionDelayMaxMs, 5000);
    EXPECT_EQ(options.randomizationFactor, 0.5);
    EXPECT_EQ(options.timeoutMs, 20000);
    EXPECT_TRUE(options.autoConnect);
    EXPECT_EQ(options.path, "/socket.io/");
    g->serverURI = "http://live.example";
    g->localURI = "http://127.0.0.1:9000";
    g->isServerLive = true;
    EXPECT_EQ(net->ServerAddress(), "http://live.example");
    g->isServerLive = false;
    EXPECT_EQ(net->ServerAddress(), "http://127.0.0.1:9000");
}

// No Run comes between the reset and the comparison, so "Receiving Global DisConnect" has to be
// logged from inside the close itself. "closing connection" appears once only: the table manager
// was created but never joined a table, so it has nothing to close.
TEST_F(MySocketManagerTest, CreateAndResetWriteTheirLogLinesInOrder) {
    ConnectGlobal();
    net->ResetSocketManagers();
    net->DisconnectMyGlobalSocket();
    EXPECT_EQ(
        LogLines(),
        (Calls{"In create socket ref", "In create global Socket Manager", "In create Socket Manager",
               "In create local Socket Manager", "In create Socket Manager", "In SetGlobalConnection",
               "In SetGlobalConnection: Internet working", "Receiving Global Connect",
               "In Reset Socket ManagerS", "In Reset Global Socket Manager", "In Reset Socket Manager",
               "In Reset Socket Manager:closing connection", "Receiving Global DisConnect",
               "In Reset Local Socket Manager", "In Reset Socket Manager", "in DisconnectMyGlobalSocket",
               "in DisconnectMySocket: calling myglobalsocket.disconnect"}));
    EXPECT_FALSE(net->isGlobalConnectDone);
    EXPECT_EQ(net->globalSocketManagerRef->state(), socketio::ConnectionState::Closed);
}

TEST_F(MySocketManagerTest, TheGlobalConnectionComesBackAfterASignOut) {
    ConnectGlobal();
    net->ResetSocketManagers();
    net->DisconnectMyGlobalSocket();
    Run(10);
    // Counted after the ten seconds, so that the one extra connection expected below can only come
    // from SetGlobalConnection.
    const std::size_t made = transports.connections.size();
    net->SetGlobalConnection();  // without new managers: the same socket joins again
    Run(0);
    ASSERT_EQ(transports.connections.size(), made + 1);
    transports.last()->Handshake();
    Run(0);
    EXPECT_TRUE(net->isGlobalConnectDone);
    calls.clear();
    transports.last()->ServerText(R"(42["pvtTableInvitationsCount",{"count":1}])");
    Run(0);
    // If joining again had registered the handlers a second time, this single event would be
    // recorded twice.
    EXPECT_EQ(calls, (Calls{"lobby.RefreshPvtTableInvitationCount(1)"})) << "one set of handlers";
}

TEST_F(MySocketManagerTest, GlobalConnectionDispatchesItsEventsAndTracksItsState) {
    ScriptedConnection& conn = ConnectGlobal();
    EXPECT_TRUE(net->isGlobalConnectDone);
    net->UserConnetToGlobal(77);
    Run(0);
    EXPECT_EQ(CountContaining(conn, R"(["userConnected",{"userId":77}])"), 1u);

    calls.clear();
    // The two bad frames sit between two good ones and all four are handled in one Run, so the
    // result shows both that the bad ones are skipped and that the order of the good ones is kept.
    conn.ServerText(R"(42["pvtTableInvitationsCount",{"count":2}])");
    conn.ServerText(R"(42["pvtTableInvitationsCount","two"])");  // malformed: dropped
    conn.ServerText(R"(42["brandNewEvent",{}])");                // unknown: dropped
    conn.ServerText(R"(42["pvtTableInvitationsCount",{"count":4}])");
    Run(0);
    EXPECT_EQ(calls,
              (Calls{"lobby.RefreshPvtTableInvitationCount(2)", "lobby.RefreshPvtTableInvitationCount(4)"}));
    EXPECT_TRUE(logger.Contains("Unknown global event dropped: brandNewEvent"));

    // 1006 is the WebSocket code for a connection that ended without a close frame. No time passes
    // here, so the flag is read before a reconnection can set it again.
    conn.ServerClose(1006, "gone");
    Run(0);
    EXPECT_FALSE(net->isGlobalConnectDone);
}

TEST_F(MySocketManagerTest, OfflineSetGlobalConnectionTakesNoSocket) {
    device.SetOnline(false);
    // The notice goes to the receiver of the current screen: with the lobby showing it is the
    // lobby's popup, while the tests at a table expect the table's.
    g->currentScreenName = ScreenName::LobbyScreen;
    net->CreateSocketRef();
    net->SetGlobalConnection();
    net->UserConnetToGlobal(77);
    Run(1);
    EXPECT_FALSE(net->myGlobalSocket);
    EXPECT_TRUE(transports.connections.empty());
    EXPECT_EQ(calls, (Calls{"lobby.ShowNoInternetConnectionPopup"}));
    // The line is written although there is no socket to emit on, so it proves only that the call
    // was made, not that a frame went out.
    EXPECT_EQ(LogLines().back(), "Emitting Userconnected");
}

TEST_F(MySocketManagerTest, EveryConnectOfTheTableNamespaceAnnouncesThePlayer) {
    ScriptedConnection& conn = JoinTable();
    EXPECT_TRUE(net->isRoomConnectDone);
    // The announcement is sent a moment after the namespace is accepted: not yet at 0.15 s, but
    // there at 0.25 s. Tests that look for it therefore run 0.3 s after a join.
    Run(0.15);
    EXPECT_EQ(CountContaining(conn, "assignSocket"), 0u);
    Run(0.1);
    // The match ends at the opening quote of clientSeed, so the seed must be present but its value
    // is left open.
    EXPECT_EQ(CountContaining(
                  conn, R"(["assignSocket",{"userId":77,"playerIndex":3,"userName":"Meera","balance":12000,)"
                        R"("avatar":"GuestProfilePic_4","isOnConnectTime":true,"clientSeed":")"),
              1u);
    EXPECT_EQ(CountCalls("lobby.GoToGamePlayScreen"), 1u);

    // The transport drops; the manager reconnects and rejoins, and the player is announced again.
    conn.ServerClose(1006, "lost");
    Run(0);
    EXPECT_FALSE(net->isRoomConnectDone);
    // Six seconds are longer than the 5000 ms ceiling on the reconnection delay, so an attempt has
    // been made whatever the random factor chose. It waits for its handshake, well inside the 20 s
    // time-out, so there are exactly two connections.
    Run(6);
    ASSERT_EQ(transports.connections.size(), 2u);
    ScriptedConnection& again = *transports.last();
    again.Handshake();
    Run(0);
    again.ServerText("40/table-52,");
    Run(0.3);
    EXPECT_TRUE(net->isRoomConnectDone);
    EXPECT_EQ(CountContaining(again, R"("isOnConnectTime":true)"), 1u);
    EXPECT_EQ(CountCalls("lobby.GoToGamePlayScreen"), 2u);
}

TEST_F(MySocketManagerTest, LivenessProbesAreAnsweredOnTheTable) {
    ScriptedConnection& conn = JoinTable();
    // Throws away the frames of the join, so that the list taken below holds the two answers
    // alone. Only Run(0) follows, which keeps the delayed announcement out of it.
    conn.TakeSent();
    conn.ServerText(R"(42/table-52,["packPing",{}])");
    conn.ServerText(R"(42/table-52,["leaveFuncPing"])");
    Run(0);
    auto sent = conn.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find(R"(/table-52,)"), std::string::npos);
    EXPECT_NE(sent[0].find(R"(["ACK packPing",{"userId":77,"playerId":3,"tableId":52}])"), std::string::npos);
    EXPECT_NE(sent[1].find(R"(["ACK leaveFuncPing"])"), std::string::npos);
}

TEST_F(MySocketManagerTest, BadFramesAreDroppedAndTheTableGoesOn) {
    ScriptedConnection& conn = JoinTable();
    calls.clear();
    // Three kinds of bad input: a string where an object is expected, a message of more than a
    // million characters, and JSON that breaks off. The valid timer after them must still arrive,
    // with its absent fields read as 0 and false.
    conn.ServerText(R"(42/table-52,["action","oops"])");
    conn.ServerText("42/table-52,[\"chat\",{\"message\":\"" + std::string(1'100'000, 'x') + "\"}]");
    conn.ServerText(R"(42/table-52,["timer",{)");
    conn.ServerText(R"(42/table-52,["timer",{"timer":3}])");
    Run(0);
    EXPECT_EQ(calls, (Calls{"table.OnTimer(currentPlayerId=0 playerId=0 timer=3 preSideShowRequest=false)"}));
    EXPECT_TRUE(net->socketManagerRef->IsOpen());
    EXPECT_TRUE(net->isRoomConnectDone);
}

TEST_F(MySocketManagerTest, ChangingTablesKeepsOneSetOfHandlersPerNamespace) {
    JoinTable("/table-52");
    net->DisconnectMySocket();
    EXPECT_FALSE(net->isRoomConnectDone);
    JoinTable("/table-61");
    EXPECT_TRUE(net->isRoomConnectDone);
    EXPECT_EQ(net->namespaceForCurrentPlayer, "/table-61");
    net->DisconnectMySocket();
    ScriptedConnection& conn = JoinTable("/table-52");  // back to the first table: its socket is reused
    calls.clear();
    conn.ServerText(R"(42/table-52,["timer",{"timer":1}])");
    conn.ServerText(R"(42/table-61,["timer",{"timer":2}])");  // the table left sends no more
    Run(0);
    EXPECT_EQ(calls, (Calls{"table.OnTimer(currentPlayerId=0 playerId=0 timer=1 preSideShowRequest=false)"}));
    EXPECT_TRUE(net->isRoomConnectDone);
}

TEST_F(MySocketManagerTest, OfflineAtStartThenOnlineAfterNineSecondsConnectsAtTheThirdCheck) {
    g->currentScreenName = ScreenName::LobbyScreen;
    device.SetOnline(false);
    net->SocketErrorHandling();
    // The checks come every 4 s. Those at 4 and 8 find no network and share one popup; the network
    // returns at 9, but nothing happens until the check at 12. That gives the two "no internet"
    // lines and the one "yes internet" line counted at the end.
    Run(4.05);
    EXPECT_TRUE(net->isCheckcingForReconnecting);
    Run(4.0);  // t = 8
    EXPECT_TRUE(transports.connections.empty());
    EXPECT_EQ(CountCalls("lobby.ShowNoInternetConnectionPopup"), 1u) << "shown once while waiting";
    Run(0.95);  // t = 9
    device.SetOnline(true);
    Run(2.9);  // t = 11.9
    EXPECT_TRUE(transports.connections.empty());
    Run(0.2);  // t = 12.1
    ASSERT_EQ(transports.connections.size(), 1u);
    EXPECT_FALSE(net->isCheckcingForReconnecting);
    EXPECT_GE(CountCalls("lobby.HideNoInternetConnectionPopup"), 1u);
    ScriptedConnection& conn = Conn(0);
    conn.Handshake();
    Run(0);
    EXPECT_TRUE(net->isGlobalConnectDone);
    // The test never calls UserConnetToGlobal, so this frame shows that the recovery announces the
    // user by itself.
    EXPECT_EQ(CountContaining(conn, R"(["userConnected",{"userId":77}])"), 1u);
    Run(20);
    EXPECT_EQ(transports.connections.size(), 1u) << "no further checks once connected";
    const auto lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CheckForReConnecting: In no internet code"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CheckForReConnecting: In yes internet code"), 1);
}

TEST_F(MySocketManagerTest, RecoveryAtTheTableRejoinsTheTable) {
    device.SetOnline(false);
    // A namespace is remembered but no table is connected. The check at 8 s is the first to find
    // the network, and it has to reopen both the global connection and the table's.
    net->namespaceForCurrentPlayer = "/table-52";
    net->SocketErrorHandling();
    Run(4.05);
    device.SetOnline(true);
    Run(4.0);
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "in ReconnectWithSocket:Not-IsRoomCOnnectDone"),
              lines.end());
    ASSERT_EQ(transports.connections.size(), 2u);  // global and table
    ScriptedConnection& table = Conn(1);
    table.Handshake();
    Run(0);
    table.ServerText("40/table-52,");
    Run(0.3);
    // Two announcements are expected after a recovery, told apart by isOnConnectTime: one marked
    // true, as on each connect of the namespace, and one marked false.
    EXPECT_EQ(CountContaining(table, R"("isOnConnectTime":false)"), 1u);
    EXPECT_EQ(CountContaining(table, R"("isOnConnectTime":true)"), 1u);
}

TEST_F(MySocketManagerTest, AMissedPongAtTheTableRedirectsToTheLobbyAfterTheNotice) {
    ScriptedConnection& conn = JoinTable("/table-52", 1000, 500);
    Run(0.3);
    calls.clear();
    // With an interval of 1 s and a time-out of 0.5 s, the ping leaves at about 1.0 s and its pong
    // is due by 1.5 s. At 1.5 s nothing has been called yet, at 1.6 s the popup is up, and about 2
    // s later it is hidden and the table is reported lost.
    Run(0.75);  // the ping goes out one interval after the handshake
    EXPECT_EQ(conn.CountSent("2"), 1u);
    Run(0.45);
    EXPECT_TRUE(calls.empty());
    Run(0.1);
    EXPECT_EQ(calls, (Calls{"table.ShowNoInternetConnectionPopup"}));
    Run(1.9);
    EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), 0u);
    Run(0.15);
    EXPECT_EQ(calls, (Calls{"table.ShowNoInternetConnectionPopup", "table.HideNoInternetConnectionPopup",
                            "table.OnTableConnectionLost"}));
}

// A server that goes away closes the transport, so no ping can go unanswered: not being back within the
// ping time-out counts as a missed pong. Coming back in time, or leaving on purpose, keeps the user where he
// is.
TEST_F(MySocketManagerTest, ALostTableConnectionNotBackWithinThePingTimeOutRedirects) {
    ScriptedConnection& conn = JoinTable("/table-52", 25000, 5000);
    Run(0.3);
    calls.clear();
    conn.ServerClose(1006, "gone");
    // The 5 s count from the close: silence at 4.9 s, the popup by 5.1 s, and the loss once its 2
    // s are over. The ping interval of 25 s keeps ordinary pings out of the measurement.
    Run(4.9);
    EXPECT_TRUE(calls.empty());
    EXPECT_GE(transports.connections.size(), 2u) << "it keeps trying meanwhile";
    Run(0.2);
    EXPECT_EQ(calls, (Calls{"table.ShowNoInternetConnectionPopup"}));
    Run(2.1);
    EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), 1u);
}

TEST_F(MySocketManagerTest, ATableConnectionBackInTimeOrLeftOnPurposeStaysPut) {
    {
        ScriptedConnection& conn = JoinTable("/table-52", 25000, 5000);
        Run(0.3);
        calls.clear();
        conn.ServerClose(1006, "restart");
        Run(3.0);  // the first attempts fail or wait; then the server is back
        ScriptedConnection& again = *transports.last();
        ASSERT_NE(&again, &conn);
        again.Handshake(25000, 5000);
        Run(0);
        again.ServerText("40/table-52,");
        // Ten more seconds carry the test past the 5 s deadline that began with the close, so a
        // deadline left running after the rejoin would show here as a popup.
        Run(10);
        EXPECT_TRUE(net->isRoomConnectDone);
        EXPECT_EQ(CountCalls("table.ShowNoInternetConnectionPopup"), 0u);
        EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), 0u);
    }
    {
        JoinTable("/table-61", 25000, 5000);
        Run(0.3);
        calls.clear();
        net->DisconnectMySocket();
        Run(8);  // past the ping time-out, before the next ping is due
        EXPECT_EQ(CountCalls("table.ShowNoInternetConnectionPopup"), 0u);
    }
}

// The server keeps the seat of a dropped connection for the window its tableInit names: the table tries
// again so long, saying so, and only then goes back to the lobby as before. A window it cannot mean is
// ignored.
TEST_F(MySocketManagerTest, AKeptSeatIsTriedForItsWholeWindowThenLeftAsBefore) {
    ScriptedConnection& conn = JoinTable("/table-52", 25000, 5000);
    // The window must arrive before the drop, since it decides how long the table waits. Here 12 s
    // replace the 5 s ping time-out: still trying at 11.8 s, given up by 12.1 s, and the loss
    // reported after the usual 2 s notice.
    conn.ServerText(R"(42/table-52,["tableInit",{"seatGraceSeconds":12}])");
    Run(0.3);
    calls.clear();
    conn.ServerClose(1006, "cut");
    Run(0);
    EXPECT_EQ(calls, (Calls{"table.OnTableReconnecting(on)"}));
    Run(11.8);  // well past the ping time-out
    EXPECT_EQ(CountCalls("table.ShowNoInternetConnectionPopup"), 0u);
    EXPECT_GE(transports.connections.size(), 2u) << "it keeps trying meanwhile";
    Run(0.3);
    EXPECT_EQ(calls, (Calls{"table.OnTableReconnecting(on)", "table.OnTableReconnecting(off)",
                            "table.ShowNoInternetConnectionPopup"}));
    Run(2.1);
    EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), 1u);
}

TEST_F(MySocketManagerTest, AKeptSeatBackWithinItsWindowStaysAtTheTable) {
    ScriptedConnection& conn = JoinTable("/table-52", 25000, 5000);
    conn.ServerText(R"(42/table-52,["tableInit",{"seatGraceSeconds":12}])");
    Run(0.3);
    calls.clear();
    conn.ServerClose(1006, "cut");
    // Seven seconds lie between the ping time-out of 5 s and the window of 12 s, so only the kept
    // seat explains that the table is still waiting.
    Run(7.0);  // past the ping time-out; then the network is back
    ScriptedConnection& again = *transports.last();
    ASSERT_NE(&again, &conn);
    again.Handshake(25000, 5000);
    Run(0);
    again.ServerText("40/table-52,");
    Run(0.3);
    EXPECT_TRUE(net->isRoomConnectDone);
    EXPECT_EQ(CountContaining(again, R"("isOnConnectTime":true)"), 1u) << "the seat is asked for again";
    // Runs past the end of the 12 s window but stays short of the 25 s ping interval, so a popup
    // here could come only from a wait that was not cancelled.
    Run(15);
    EXPECT_EQ(CountCalls("table.OnTableReconnecting(on)"), 1u);
    EXPECT_EQ(CountCalls("table.OnTableReconnecting(off)"), 1u);
    EXPECT_EQ(CountCalls("table.ShowNoInternetConnectionPopup"), 0u);
    EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), 0u);
}

TEST_F(MySocketManagerTest, AnUnusableSeatWindowLeavesThePingTimeOut) {
    // A negative number, a number written as a string, one far too large, and null. The values are
    // pasted in as raw JSON, which is why the second carries its own quotes. No
    // OnTableReconnecting call may appear for them.
    for (const char* grace : {"-3", "\"30\"", "1e9", "null"}) {
        SCOPED_TRACE(grace);
        ScriptedConnection& conn = JoinTable("/table-52", 25000, 5000);
        conn.ServerText(std::string(R"(42/table-52,["tableInit",{"seatGraceSeconds":)") + grace + "}]");
        Run(0.3);
        calls.clear();
        conn.ServerClose(1006, "cut");
        Run(5.2);
        EXPECT_EQ(calls, (Calls{"table.ShowNoInternetConnectionPopup"}));
        Run(2.1);
        // Each value needs its own drop, so the table is left and a new manager made; JoinTable
        // would otherwise keep the old one.
        net->DisconnectMySocket();
        net->CreateLocalSocketManager();
        Run(0);
    }
}

TEST_F(MySocketManagerTest, APongInTimeKeepsTheTable) {
    ScriptedConnection& conn = JoinTable("/table-52", 1000, 500);
    calls.clear();
    Run(1.1);
    ASSERT_EQ(conn.CountSent("2"), 1u);
    // The ping left at 1.0 s and this reaches 1.4 s, so the pong arrives just before the deadline
    // at 1.5 s. The run that follows goes on to 2.0 s, past that deadline.
    Run(0.3);
    conn.ServerText("3");
    Run(0.6);
    EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), 0u);
    EXPECT_TRUE(net->isRoomConnectDone);
}

TEST_F(MySocketManagerTest, AMissedPongInTheLobbyOnlyReconnects) {
    JoinTable("/table-52", 1000, 500);
    g->currentScreenName = ScreenName::LobbyScreen;
    calls.clear();
    // Five seconds cover the missed pong at 1.5 s and the 2 s notice that would follow at a table,
    // so the absence of both calls is down to the lobby screen.
    Run(5);
    EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), 0u);
    EXPECT_EQ(CountCalls("table.ShowNoInternetConnectionPopup"), 0u);
    EXPECT_GE(transports.connections.size(), 2u) << "the table manager reconnects";
}

struct GlobalErrorRow {
    const char* name;
    ScreenName screen;
    double onlineAfter;  // seconds after the error; negative: stays offline
    // Expected for both calls together: the popup and the reported loss either both come once or
    // both stay away.
    bool redirected;
};

TEST_F(MySocketManagerTest, AFailedGlobalConnectionAtTheTableRedirectsAfterTenOfflineSeconds) {
    const GlobalErrorRow rows[] = {
        {"table, offline throughout", ScreenName::GamePlayScreen, -1, true},
        {"table, back online after 5 s", ScreenName::GamePlayScreen, 5.5, false},
        {"lobby, offline throughout", ScreenName::LobbyScreen, -1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp has already run for the test, so each row first takes that state down. Recorded
        // calls and connections are cleared by hand, as last() and the counts would otherwise mix
        // rows.
        TearDown();
        calls.clear();
        transports.connections.clear();
        SetUp();
        net->CreateSocketRef();
        net->SetGlobalConnection();
        Run(0);
        g->currentScreenName = row.screen;
        // The network goes away only after the connection was asked for; offline from the start,
        // SetGlobalConnection would take no socket and there would be none to fail.
        device.SetOnline(false);
        calls.clear();
        transports.last()->ServerError("network unreachable");
        Run(0);
        EXPECT_TRUE(logger.Contains("Internal error!"));
        EXPECT_TRUE(logger.Contains("network unreachable"));
        EXPECT_EQ(LogLines().back(), "In OnError:network unreachable");
        if (row.onlineAfter >= 0) {
            Run(row.onlineAfter);
            device.SetOnline(true);
        }
        // Brings every row to 9.8 s after the error: 0 + 9.8 for the rows that stay offline, 5.5 +
        // 4.3 for the one that returns. The tests come once a second, so the tenth falls at 10 s
        // and the notice ends at 12 s, inside the next 2.5 s.
        Run(9.8 - std::max(0.0, row.onlineAfter));
        EXPECT_EQ(CountCalls("table.ShowNoInternetConnectionPopup"), 0u);
        Run(2.5);  // the tenth test, then the 2 s notice
        EXPECT_EQ(CountCalls("table.ShowNoInternetConnectionPopup"), row.redirected ? 1u : 0u);
        EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), row.redirected ? 1u : 0u);
    }
}

TEST_F(MySocketManagerTest, ErrorsByKindGoToThePlatformLogOnly) {
    net->OnError(Json::parse(R"([{"kind":"handler","message":"listener threw"}])"));
    net->OnError(Json::parse(R"([{"kind":"server","message":"Invalid namespace"}])"));
    net->OnError(Json::parse(R"(["plain text"])"));
    // A payload that is not an array gives an empty message instead of an exception, while a plain
    // string inside an array is taken as the message itself.
    net->OnError(Json::parse(R"(42)"));
    Run(12);
    EXPECT_TRUE(logger.Contains("Exception in an event handler!"));
    EXPECT_TRUE(logger.Contains("Server error!"));
    EXPECT_FALSE(logger.Contains("Internal error!"));
    EXPECT_EQ(CountCalls("table.OnTableConnectionLost"), 0u);
    const auto lines = LogLines();
    EXPECT_EQ(lines, (Calls{"In OnError:listener threw", "In OnError:Invalid namespace",
                            "In OnError:plain text", "In OnError:"}));
}

TEST_F(MySocketManagerTest, ResetClosesAManagerThatIsStillReconnecting) {
    ScriptedConnection& conn = JoinTable();
    conn.ServerClose(1006, "lost");
    Run(0);
    EXPECT_NE(net->socketManagerRef->state(), socketio::ConnectionState::Closed);
    // At this point the transport is gone and only a later attempt is pending, so the reset has to
    // cancel that attempt as well as close what is open. Thirty seconds then exceed the longest
    // delay several times over.
    net->ResetLocalSocketManager();
    EXPECT_EQ(net->socketManagerRef->state(), socketio::ConnectionState::Closed);
    const std::size_t made = transports.connections.size();
    Run(30);
    EXPECT_EQ(transports.connections.size(), made) << "a reset manager stays down";
}

TEST_F(MySocketManagerTest, BackToTheLobbyLeavesAndWaitsWithAFreshTableManager) {
    ScriptedConnection& conn = JoinTable();
    Run(0.3);
    net->namespaceForCurrentPlayer.clear();
    // The leave event needs the table socket, so it comes before the disconnect, and the manager
    // is replaced only after both. Changing this order would lose the "leave" frame, as the
    // skipped second call below shows.
    net->LeaveTableFromServer();
    net->DisconnectMySocket();
    net->ResetLocalSocketManager();
    net->CreateLocalSocketManager();
    Run(0);
    EXPECT_EQ(CountContaining(conn, R"(["leave"])"), 1u);
    EXPECT_EQ(conn.CountSent("41/table-52,"), 1u);
    EXPECT_FALSE(net->isRoomConnectDone);
    EXPECT_FALSE(net->mySocket);
    net->LeaveTableFromServer();  // no table socket now: skipped
    EXPECT_EQ(CountContaining(conn, R"(["leave"])"), 1u);
    Run(1);  // the old manager is destroyed on a later tick without trouble
    JoinTable("/table-61");
    EXPECT_TRUE(net->isRoomConnectDone);
}

TEST_F(MySocketManagerTest, AForcedSignOutResetsTheConnectionsFromInsideTheirOwnHandler) {
    ScriptedConnection& global = ConnectGlobal();
    JoinTable();
    Run(0.3);
    // This callback runs while the global socket is still delivering autoLogout, so the managers
    // are closed from within their own event dispatch and must not touch freed handlers when the
    // call returns.
    lobby.onLogout = [this] {
        net->ResetSocketManagers();
        net->DisconnectMyGlobalSocket();
    };
    calls.clear();
    global.ServerText(R"(42["autoLogout",{"reason":"user_disabled"}])");
    Run(0);
    EXPECT_EQ(calls.front(), "lobby.OnLogout");
    // Finding the prefix at position 0 makes this a starts-with test; the text after the bracket
    // is left open.
    EXPECT_EQ(calls.back().rfind("launch.OnSignedOutByServer(", 0), 0u) << calls.back();
    EXPECT_EQ(g->myUserId, 0);
    EXPECT_FALSE(net->isGlobalConnectDone);
    EXPECT_FALSE(net->isRoomConnectDone);
    EXPECT_EQ(net->globalSocketManagerRef->state(), socketio::ConnectionState::Closed);
    EXPECT_EQ(net->socketManagerRef->state(), socketio::ConnectionState::Closed);
    const std::size_t made = transports.connections.size();
    Run(30);
    EXPECT_EQ(transports.connections.size(), made);
}

// A token the server no longer takes (its session ended on another device) is refused on every reconnection:
// the client signs out with the reason instead of trying again for ever. Other server errors change nothing.
TEST_F(MySocketManagerTest, ARefusedTokenSignsOutInsteadOfReconnectingForEver) {
    // The refusal comes in an error frame, 44, either as a bare string or as an object with a
    // message; both forms must lead to the same sign-out.
    for (const char* refusal : {R"(44"invalid_token")", R"(44{"message":"session_expired"})"}) {
        SCOPED_TRACE(refusal);
        TearDown();
        calls.clear();
        SetUp();
        lobby.onLogout = [this] {
            net->ResetSocketManagers();
            net->DisconnectMyGlobalSocket();
        };
        ScriptedConnection& first = ConnectGlobal();
        JoinTable();
        first.ServerText("1");  // the server closed the connection of the ended session
        Run(10);
        ScriptedConnection& again = *transports.last();
        ASSERT_NE(&again, &first) << "a closed connection is tried again";
        calls.clear();
        again.Handshake(25000, 20000, false);
        again.ServerText(refusal);
        // The client may already have closed the connection on reading the refusal, so the
        // server's own close is sent only while the transport is alive.
        if (again.alive()) again.ServerText("1");
        Run(0);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "lobby.OnLogout");
        EXPECT_EQ(calls.back(), Expand({"launch.OnSignedOutByServer({session_ended})"}).front());
        EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
        EXPECT_EQ(net->globalSocketManagerRef->state(), socketio::ConnectionState::Closed);
        const std::size_t made = transports.connections.size();
        Run(60);
        EXPECT_EQ(transports.connections.size(), made) << "no reconnection with the dead token";
    }
    // The counter-example: the same kind of frame with another message must leave the user signed
    // in, make no receiver call and keep the global connection up.
    TearDown();
    calls.clear();
    SetUp();
    ScriptedConnection& conn = ConnectGlobal();
    calls.clear();
    conn.ServerText(R"(44"Invalid namespace")");
    Run(0);
    EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
    EXPECT_TRUE(net->isGlobalConnectDone);
}

TEST_F(MySocketManagerTest, FollowingASwitchedPlayerJoinsTheNewTableOverTheWire) {
    ScriptedConnection& old = JoinTable("/table-52");
    Run(0.3);
    // The switched player is user 80, not the local user 77, who follows along: the old namespace
    // is left with a 41 frame, and table 61 becomes the running table before any frame arrives
    // from it.
    old.ServerText(R"(42/table-52,["leaveSwitchedPlayer",{"userId":80,"table_id":61}])");
    Run(0);
    EXPECT_EQ(old.CountSent("41/table-52,"), 1u);
    EXPECT_EQ(g->runningGameTableId, 61);
    EXPECT_EQ(net->namespaceForCurrentPlayer, "/table-61");
    ScriptedConnection& conn = JoinTable("/table-61");
    Run(0.3);
    EXPECT_EQ(CountContaining(conn, "assignSocket"), 2u);
    EXPECT_EQ(CountContaining(conn, R"("isOnConnectTime":false)"), 1u);
    EXPECT_EQ(CountContaining(conn, R"("isOnConnectTime":true)"), 1u);
    // The chat line about joining from the next round follows some time after the announcements.
    // Only its start is matched, up to the player's name.
    Run(4);
    EXPECT_EQ(CountContaining(conn, R"(["dealerMsg",{"msg":"@@_will_join_from_new_round","name1":"Meera")"),
              1u);
}

TEST_F(MySocketManagerTest, TheInstanceIsRegisteredForItsLifetime) {
    EXPECT_EQ(MySocketManager::instance, net.get());
    EXPECT_FALSE(g->isCheckingForReconnecting());
    // The flag is changed on the manager and read through g, so g has to ask the manager and
    // cannot keep a copy of its own.
    net->isCheckcingForReconnecting = true;
    EXPECT_TRUE(g->isCheckingForReconnecting());
    // The manager is destroyed early to see the registration end with it; the reset in TearDown
    // then finds an empty pointer and does nothing.
    net.reset();
    EXPECT_EQ(MySocketManager::instance, nullptr);
    EXPECT_FALSE(g->isCheckingForReconnecting);
}

}  // namespace
}  // namespace mirvo::test
