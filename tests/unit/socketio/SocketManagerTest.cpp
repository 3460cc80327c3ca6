/*
 * Runs a SocketManager and its sockets against a scripted server, without a network. A test builds
 * the manager with Make, takes sockets from it, feeds raw frames through conn() and runs the loop
 * before checking the outcome. Server frames take effect in the next Run, while a connected
 * socket's own frames can be read straight after the call. In the frame texts a leading 4 marks a
 * message, and the digit after it means join (0), leave (1), event (2), ack (3) or error (4).
 * TakeSent and TakeEvents empty what they return, so a comparison covers only what came since the
 * previous take.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "SocketTestSupport.h"

namespace mirvo::socketio {
namespace {

using protocol::Json;

TEST_F(SocketTest, RootJoinsWithTheServersConnectAndQueuedEmitsGoFirst) {
    ManagerOptions options;
    options.query = {{"token", "t0k"}};
    options.headers = {{"Authorization", "Bearer t0k"}};
    Make(options);
    auto root = Track(manager->socket("/"));
    // True means accepted, not sent: the emit sits in the queue, hence the count of 1, and its
    // frame leaves only once the root is connected.
    EXPECT_TRUE(root->Emit("early", Json::array({1})));
    EXPECT_EQ(root->queuedEmitCount(), 1u);
    Run(0);
    ASSERT_EQ(transports.connections.size(), 1u);
    // The http address that Make passes becomes a ws URL, and the caller's query follows the
    // client's own EIO and transport parameters. The headers travel with the connection request
    // and not in the URL.
    EXPECT_EQ(conn().url, "ws://127.0.0.1:9/socket.io/?EIO=3&transport=websocket&token=t0k");
    EXPECT_EQ(conn().headers, (Headers{{"Authorization", "Bearer t0k"}}));
    EXPECT_EQ(manager->state(), ConnectionState::Connecting);
    EXPECT_EQ(TakeEvents(), Events{"connecting"});

    conn().Handshake();
    Run(0);
    EXPECT_TRUE(root->connected());
    EXPECT_EQ(TakeEvents(), (Events{"connect"}));
    // the client never sends a CONNECT for the root
    EXPECT_EQ(conn().TakeSent(), Frames{R"(42["early",1])"});
    EXPECT_TRUE(root->Emit("late", Json::array({Json{{"a", "ગુજરાતી"}}})));
    EXPECT_EQ(conn().TakeSent(), Frames{R"(42["late",{"a":"ગુજરાતી"}])"});
    ASSERT_TRUE(manager->handshake().has_value());
    EXPECT_EQ(manager->handshake()->pingTimeout, 20000);
}

TEST_F(SocketTest, NamespaceJoinEmitWithAckServerAckRequestAndLeave) {
    Make();
    auto table = Track(manager->socket("/table-52", "token=x"));
    Run(0);
    conn().Handshake();
    Run(0);
    // The query given to socket() goes into the namespace's join frame, where the comma ends it.
    // Sending the join does not make the socket connected; that waits for the server's matching 40
    // frame.
    EXPECT_EQ(conn().TakeSent(), Frames{"40/table-52?token=x,"});
    EXPECT_FALSE(table->connected());
    conn().ServerText("40/table-52,");
    Run(0);
    EXPECT_TRUE(table->connected());
    EXPECT_EQ(TakeEvents(), (Events{"/table-52 connecting", "/table-52 connect"}));

    std::vector<Json> acks;
    EXPECT_TRUE(table->Emit("action",
                            Json::array({Json{{"playerId", 2}, {"action", "chaal"}, {"xFactor", 1}}}),
                            [&](const Json& args) { acks.push_back(args); }));
    // Ack ids count up from 0 and are taken only by emits with a callback: "action" gets 0,
    // "cardSeen" gets 1, and "leave" goes out with no id. An empty argument array leaves just the
    // name in the frame.
    EXPECT_TRUE(table->Emit("cardSeen", Json::array(), [&](const Json& args) { acks.push_back(args); }));
    EXPECT_TRUE(table->Emit("leave"));
    EXPECT_EQ(conn().TakeSent(),
              (Frames{R"(42/table-52,0["action",{"playerId":2,"action":"chaal","xFactor":1}])",
                      R"(42/table-52,1["cardSeen"])", R"(42/table-52,["leave"])"}));
    EXPECT_EQ(table->pendingAckCount(), 2u);
    // The answers come in reverse order on purpose. They are matched by id, so acks[0] below holds
    // the answer to id 1 and acks[1] the empty one to id 0.
    conn().ServerText(R"(43/table-52,1[{"cards":[1,2,3]}])");
    conn().ServerText(R"(43/table-52,0[])");
    conn().ServerText(R"(43/table-52,0[])");  // a repeated ack finds nothing and is dropped
    Run(0);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0], Json::parse(R"([{"cards":[1,2,3]}])"));
    EXPECT_EQ(acks[1], Json::array());
    EXPECT_EQ(table->pendingAckCount(), 0u);

    // a server event asking for an acknowledgement
    table->On("packPing", [](const SocketEvent& e) {
        // The ack function is set because the packet carries an id, the 7 after the comma. The
        // answer must repeat that id for the server to match it.
        ASSERT_TRUE(e.ack);
        e.ack(Json::array({"ok"}));
        e.ack(Json::array({"twice"}));  // only the first answer is sent
    });
    conn().ServerText(R"(42/table-52,7["packPing",{}])");
    Run(0);
    EXPECT_EQ(conn().TakeSent(), Frames{R"(43/table-52,7["ok"])"});

    // Leaving acts at once: the frame, the event and the closed state are all checked without a
    // Run in between.
    table->Disconnect();
    EXPECT_EQ(conn().TakeSent(), Frames{"41/table-52,"});
    EXPECT_EQ(TakeEvents(), Events{"/table-52 disconnect:io client disconnect"});
    // the last socket left: the connection closes and stays closed
    EXPECT_EQ(manager->state(), ConnectionState::Closed);
    EXPECT_TRUE(conn().closedByClient);
    Run(30);
    EXPECT_EQ(transports.connections.size(), 1u);

    // joining again reopens the manager
    table->Connect();
    Run(0);
    EXPECT_EQ(transports.connections.size(), 2u);
}

TEST_F(SocketTest, LeavingAndRejoiningWhileTheJoinIsPendingSendsOneConnect) {
    Make();
    // This socket keeps the connection in use. With table alone, its Disconnect would be that of
    // the last socket and would close the whole connection, and the pending join could not be
    // tested.
    auto root = manager->socket("/");
    auto table = Track(manager->socket("/table-52"));
    Run(0);
    conn().Handshake();
    Run(0);
    EXPECT_EQ(conn().TakeSent(), Frames{"40/table-52,"});
    table->Disconnect();  // before the server answered
    table->Connect();
    Run(0);
    // The join already sent still stands, so neither a leave nor a second join goes out. The
    // server's single answer below then serves the renewed wish to be connected.
    EXPECT_TRUE(conn().TakeSent().empty());
    conn().ServerText("40/table-52,");
    Run(0);
    EXPECT_TRUE(table->connected());
    // a join the client no longer wants is left at once
    auto other = manager->socket("/other");
    // Unlike table, this socket is not joined again before the answer, so the late answer has to
    // be met with a leave; otherwise the server would go on counting the client as a member.
    Run(0);
    EXPECT_EQ(conn().TakeSent(), Frames{"40/other,"});
    other->Disconnect();
    conn().ServerText("40/other,");
    Run(0);
    EXPECT_EQ(conn().TakeSent(), Frames{"41/other,"});
    EXPECT_FALSE(other->connected());
}

TEST_F(SocketTest, ErrorPayloadMayBeAStringOrAnObject) {
    Make();
    auto nope = Track(manager->socket("/nope"));
    Run(0);
    conn().Handshake();
    conn().ServerText(R"(44/nope,"Invalid namespace")");
    conn().ServerText(R"(44/nope,{"message":"Invalid namespace"})");
    conn().ServerText(R"(44/nope,{"code":3})");
    std::vector<Json> data;
    // Registered after the frames were handed in, yet it sees all three, because nothing is
    // dispatched before the Run below.
    nope->On(kError, [&](const SocketEvent& e) { data.push_back(e.args[0]["data"]); });
    Run(0);
    // The event's message is the string itself or the object's "message". An object without one,
    // such as {"code":3}, is given as its JSON text.
    EXPECT_EQ(TakeEvents(),
              (Events{"/nope connecting", "/nope error:server:Invalid namespace",
                      "/nope error:server:Invalid namespace", R"(/nope error:server:{"code":3})"}));
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0], "Invalid namespace");
    // The data field keeps the payload in the form the server sent it, so the object arrives whole
    // even though the message was taken out of it.
    EXPECT_EQ(data[1], Json::parse(R"({"message":"Invalid namespace"})"));
    EXPECT_FALSE(nope->connected());
    // A refused namespace concerns that socket alone; the connection stays open for others.
    EXPECT_EQ(manager->state(), ConnectionState::Open);
}

TEST_F(SocketTest, BadFramesAreLoggedAndDroppedAndTheConnectionGoesOn) {
    ManagerOptions options;
    // Small enough for one long chat text to exceed it, while the other frames here, the handshake
    // included, still fit.
    options.limits.maxFrameBytes = 200;
    Make(options);
    auto root = ConnectRoot();
    std::vector<std::string> got;
    root->On("chat", [&](const SocketEvent& e) { got.push_back(e.args.dump()); });
    std::vector<std::string> unknown;
    root->OnUnhandled([&](const SocketEvent& e) { unknown.push_back(e.name); });
    // One case for each way a frame can be unusable: empty or of unknown type, cut-off JSON, an
    // event without a string name, a binary event, an ack without an id, a namespace nobody
    // joined, names reserved for the client's own events, a second handshake, and a byte that is
    // not valid UTF-8.
    for (const std::string bad :
         {"", "x", "9", "42[", R"(42{"e":1})", R"(42[1,2])", "451-[\"e\",{}]", "43[]",
          R"(42/other,["chat","x"])", R"(42["connect"])", R"(42["disconnect","x"])",
          "0{\"sid\":\"again\",\"pingInterval\":1,\"pingTimeout\":1}", "42[\"e\",\xff]"}) {
        conn().ServerText(bad);
    }
    // 11 bytes before the text, 300 of text and 2 after it make 313, over the limit of 200. It
    // bears the name the chat listener waits for, so it would show up in got if it were let
    // through.
    conn().ServerText("42[\"chat\",\"" + std::string(300, 'a') + "\"]");
    conn().ServerBinary("\x04\x01");
    // Well formed but without a listener of its own: it goes to OnUnhandled and is not treated as
    // a bad frame.
    conn().ServerText(R"(42["mystery",1])");
    conn().ServerText(R"(42["chat","नमस्ते"])");
    Run(0);
    EXPECT_EQ(got, std::vector<std::string>{R"(["नमस्ते"])"});
    EXPECT_EQ(unknown, std::vector<std::string>{"mystery"});
    EXPECT_TRUE(root->connected());
    EXPECT_EQ(manager->state(), ConnectionState::Open);
    EXPECT_TRUE(log.Contains("frame too large"));
    EXPECT_TRUE(log.Contains("binary not supported"));
    EXPECT_TRUE(log.Contains("not joined"));
    EXPECT_TRUE(log.Contains("reserved name"));
    EXPECT_TRUE(log.Contains("unexpected handshake"));
    // No error event is raised for any of the dropped frames; they show up in the log only.
    EXPECT_EQ(TakeEvents(), (Events{"connecting", "connect"}));
}

TEST_F(SocketTest, ServerDisconnectEndsTheConnectionWithoutReconnecting) {
    Make();
    auto table = Track(manager->socket("/table-52"));
    Run(0);
    conn().Handshake();
    conn().ServerText("40/table-52,");
    conn().ServerText("41/table-52,");
    Run(0);
    EXPECT_EQ(TakeEvents(), (Events{"/table-52 connecting", "/table-52 connect",
                                    "/table-52 disconnect:io server disconnect"}));
    // The server's leave also ends the socket's wish to be connected. As it was the only socket,
    // the manager closes and, unlike after a lost transport, plans no new attempt.
    EXPECT_FALSE(table->active());
    EXPECT_EQ(manager->state(), ConnectionState::Closed);
    Run(60);
    EXPECT_EQ(transports.connections.size(), 1u);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SocketTest, LostTransportReconnectsRejoinsAndFlushesTheQueue) {
    Make();
    auto table = Track(manager->socket("/table-52"));
    Run(0);
    conn().Handshake();
    conn().ServerText("40/table-52,");
    Run(0);
    bool lateAck = false;
    // Sent at once because the namespace is joined, and it takes ack id 0. The callback must never
    // run: the connection that could bring the answer is lost next.
    table->Emit("sent-before", Json::array(), [&](const Json&) { lateAck = true; });
    TakeEvents();

    // 1006 is the WebSocket code for a connection that ended without a close frame. The sockets
    // are told only "transport close"; the reason text given here does not reach the event.
    conn().ServerClose(1006, "gone");
    Run(0);
    EXPECT_EQ(TakeEvents(), Events{"/table-52 disconnect:transport close"});
    EXPECT_EQ(manager->state(), ConnectionState::ReconnectWait);
    // the ack of an emit that went out on the lost connection can never come
    EXPECT_EQ(table->pendingAckCount(), 0u);
    std::vector<Json> acks;
    // Accepted while the manager waits to reconnect. The frames go out after the namespace has
    // been joined again, in the order of the calls.
    table->Emit("queued", Json::array({1}), [&](const Json& a) { acks.push_back(a); });
    table->Emit("queued", Json::array({2}));

    Run(0.9);  // randomised first delay: 1000 ms with a draw of 0.5
    EXPECT_EQ(transports.connections.size(), 1u);
    Run(0.2);
    ASSERT_EQ(transports.connections.size(), 2u);
    EXPECT_EQ(TakeEvents(), (Events{"/table-52 reconnect_attempt:1", "/table-52 reconnecting:1"}));

    // a late frame from the replaced transport is ignored
    transports.connections[0]->ServerText(R"(42/table-52,["stale"])");
    conn().Handshake();
    Run(0);
    EXPECT_EQ(TakeEvents(), Events{"/table-52 reconnect:1"});
    // The new transport knows nothing of the old joins, so the client sends the namespace join
    // again by itself. The two queued emits stay back until the server has answered it.
    EXPECT_EQ(conn().TakeSent(), Frames{"40/table-52,"});
    conn().ServerText("40/table-52,");
    conn().ServerText(R"(43/table-52,1["late"])");
    Run(0);
    EXPECT_EQ(TakeEvents(), Events{"/table-52 connect"});
    // The first queued emit carries id 1, not 0: numbering continues across connections, so an ack
    // meant for the lost emit cannot be taken for this one's.
    EXPECT_EQ(conn().TakeSent(), (Frames{R"(42/table-52,1["queued",1])", R"(42/table-52,["queued",2])"}));
    EXPECT_EQ(acks, std::vector<Json>{Json::array({"late"})});
    EXPECT_FALSE(lateAck);
    // A successful reconnect resets the count, so the next loss starts again at attempt 1.
    EXPECT_EQ(manager->reconnectAttempts(), 0);
}

TEST_F(SocketTest, FailedAttemptsBackOffAndGiveUpAfterTheLimit) {
    ManagerOptions options;
    options.reconnectionAttempts = 3;
    // The draw sets the random part of each wait. At 0 the first wait is 500 ms, where a draw of
    // 0.5 gives 1000 ms, and the later ones follow at 1000 and 2000 ms, doubling each time.
    double draw = 0.0;
    options.random01 = [&] { return draw; };
    Make(options);
    auto root = Track(manager->socket("/"));
    Run(0);
    TakeEvents();
    Run(19.9);
    EXPECT_EQ(manager->state(), ConnectionState::Connecting);
    Run(0.2);  // 20 s connect time-out
    // The first connection is not a retry, so its failure raises connect_error alone. From attempt
    // 1 on, each failure raises reconnect_error as well.
    EXPECT_EQ(TakeEvents(), Events{"connect_error:timeout:connection timed out"});
    EXPECT_TRUE(conn().closedByClient);

    // attempt 1 after 500 ms (draw 0), refused by the transport
    Run(0.5);
    ASSERT_EQ(transports.connections.size(), 2u);
    conn().ServerError("connection refused");
    Run(0);
    EXPECT_EQ(TakeEvents(),
              (Events{"reconnect_attempt:1", "reconnecting:1", "connect_error:transport:connection refused",
                      "reconnect_error:transport:connection refused"}));
    // attempt 2 after 1000 ms
    Run(0.99);
    // The wait is counted from the failure just above: 0.99 s is still too early, and 0.02 s more
    // passes the 1000 ms.
    EXPECT_EQ(transports.connections.size(), 2u);
    Run(0.02);
    ASSERT_EQ(transports.connections.size(), 3u);
    conn().AcceptOpen();
    // The transport opened, but an interval of 0 is not valid, so the attempt counts as failed and
    // the backoff goes on as if the connection had been refused.
    conn().ServerText(R"(0{"sid":"x","pingInterval":0,"pingTimeout":5})");
    Run(0);
    EXPECT_EQ(TakeEvents(),
              (Events{"reconnect_attempt:2", "reconnecting:2",
                      "connect_error:handshake:open packet without a valid pingInterval and pingTimeout",
                      "reconnect_error:handshake:open packet without a valid pingInterval and pingTimeout"}));
    // attempt 3, then the limit
    Run(2.1);
    // The first connection and three retries make four. The limit counts retries only.
    ASSERT_EQ(transports.connections.size(), 4u);
    conn().ServerClose(1006, "");
    Run(0);
    EXPECT_EQ(TakeEvents(),
              (Events{"reconnect_attempt:3", "reconnecting:3", "connect_error:transport:closed (1006)",
                      "reconnect_error:transport:closed (1006)", "reconnect_failed"}));
    EXPECT_EQ(manager->state(), ConnectionState::Closed);
    Run(60);
    EXPECT_EQ(transports.connections.size(), 4u);
}

TEST_F(SocketTest, EmitsWhileDisconnectedAreCapped) {
    ManagerOptions options;
    options.maxQueuedEmits = 2;
    options.autoConnect = false;
    Make(options);
    auto root = manager->socket("/");
    EXPECT_FALSE(root->Emit("connect"));                    // reserved
    EXPECT_FALSE(root->Emit("a", Json::object()));          // arguments must be an array
    EXPECT_FALSE(root->Emit(std::string(2'000'000, 'x')));  // over the frame size
    // A refused emit takes no place in the queue, so both places are still free for "a" and "b".
    EXPECT_EQ(root->queuedEmitCount(), 0u);
    EXPECT_TRUE(root->Emit("a"));
    EXPECT_TRUE(root->Emit("b"));
    // When the queue is full the new emit is refused and the older ones are kept. The caller
    // learns it from the false result and has to deal with it.
    EXPECT_FALSE(root->Emit("c"));
    EXPECT_EQ(root->queuedEmitCount(), 2u);
    EXPECT_TRUE(log.Contains("queue of / full"));
    Run(1);
    EXPECT_TRUE(transports.connections.empty());  // no auto-connect
    root->Connect();
    Run(0);
    conn().Handshake();
    Run(0);
    EXPECT_EQ(conn().TakeSent(), (Frames{R"(42["a"])", R"(42["b"])"}));
}

TEST_F(SocketTest, UnansweredAcksAreCapped) {
    ManagerOptions options;
    options.maxPendingAcks = 3;
    Make(options);
    auto root = ConnectRoot();
    std::vector<int> answered;
    // The ids run from 0 to 4 in step with i, so the value a callback records is also the id that
    // was answered.
    for (int i = 0; i < 5; ++i)
        root->Emit("e", Json::array(), [&answered, i](const Json&) { answered.push_back(i); });
    // Past the cap the emit itself still goes out; an older callback gives way instead. Of five
    // only three remain, and id 0 is among those forgotten.
    EXPECT_EQ(root->pendingAckCount(), 3u);
    // Packet type 43, then the id 0, then empty arguments. Its callback is gone, so the answer is
    // ignored, while "434[]" still finds id 4.
    conn().ServerText("430[]");  // forgotten
    conn().ServerText("434[]");
    Run(0);
    EXPECT_EQ(answered, std::vector<int>{4});
    EXPECT_TRUE(log.Contains("ack 0 on / still unanswered, forgotten"));
}

TEST_F(SocketTest, EventsArriveInOrderAndEarlyOnesWaitForTheConnect) {
    Make();
    auto table = Track(manager->socket("/t"));
    std::vector<int> seen;
    table->On("n", [&](const SocketEvent& e) { seen.push_back(e.args[0].get<int>()); });
    Run(0);
    conn().Handshake();
    // Held back until the join is confirmed by the next frame, not dropped. It must come out ahead
    // of the events 2 to 50, which arrive after the join.
    conn().ServerText(R"(42/t,["n",1])");  // before the namespace CONNECT
    conn().ServerText("40/t,");
    for (int i = 2; i <= 50; ++i) conn().ServerText("42/t,[\"n\"," + std::to_string(i) + "]");
    Run(0);
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
}

TEST_F(SocketTest, AThrowingListenerBecomesAnErrorEvent) {
    Make();
    auto root = ConnectRoot();
    root->On("boom", [](const SocketEvent&) { throw std::runtime_error("bad handler"); });
    conn().ServerText(R"(42["boom"])");
    // The second one shows that a throw neither removes the listener nor stops later packets; it
    // yields one error event each time.
    conn().ServerText(R"(42["boom"])");
    Run(0);
    EXPECT_EQ(TakeEvents(),
              (Events{"connecting", "connect", "error:handler:bad handler", "error:handler:bad handler"}));
    EXPECT_EQ(manager->state(), ConnectionState::Open);
}

TEST_F(SocketTest, LateRootSocketAndServerMaxPayload) {
    Make();
    auto table = manager->socket("/t");
    Run(0);
    // The handshake is written out here instead of using Handshake() because it needs a maxPayload
    // field.
    conn().AcceptOpen();
    conn().ServerText(
        R"(0{"sid":"s","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":30})");
    // The server's root join arrives before any root socket exists. The manager has to remember
    // it, as the socket made afterwards connects without a further frame.
    conn().ServerText("40");
    Run(0);
    auto root = Track(manager->socket("/"));
    Run(0);
    EXPECT_TRUE(root->connected());
    // The whole frame counts, not just the argument: 42["e","1234567890"] is 20 bytes and fits
    // into 30. The next one has 21 characters of text, which makes 31 bytes and is refused.
    EXPECT_TRUE(root->Emit("e", Json::array({"1234567890"})));
    EXPECT_FALSE(root->Emit("e", Json::array({"123456789012345678901"})));  // over the server's maxPayload
}

TEST_F(SocketTest, DestroyingTheManagerDropsLateCallbacks) {
    Make();
    auto root = ConnectRoot();
    // Taken before the reset because the factory keeps the connection, so its state can still be
    // read once the manager is gone.
    auto& connection = conn();
    manager.reset();
    EXPECT_TRUE(connection.closedByClient);
    EXPECT_FALSE(connection.alive());
    // Lets anything still waiting in the loop come due after the manager's end; it must not reach
    // the destroyed object.
    Run(1);
    // the socket outlives its manager harmlessly
    EXPECT_FALSE(root->Emit("e"));
    root->Disconnect();
    root->Connect();
}

TEST_F(SocketTest, ClientCloseStopsEverything) {
    Make();
    auto root = ConnectRoot();
    TakeEvents();
    manager->Close();
    EXPECT_EQ(TakeEvents(), Events{"disconnect:io client disconnect"});
    EXPECT_EQ(manager->state(), ConnectionState::Closed);
    Run(60);
    EXPECT_EQ(transports.connections.size(), 1u);
    // Closing by hand is not final: an explicit Open starts a new connection, whereas the 60
    // seconds before it brought none.
    manager->Open();
    Run(0);
    EXPECT_EQ(transports.connections.size(), 2u);
}

}  // namespace
}  // namespace mirvo::socketio

namespace mirvo::socketio {
namespace {

// The "n" of an event's first argument, read in place; -1 when there is none.
int ReadN(const RawSocketEvent& e) {
    // Stays -1 when there is no argument, when the first one is not an object, or when it holds no
    // numeric "n". The result says nothing about the text after that argument, so a caller must
    // still call Finish before acting on it.
    int n = -1;
    protocol::JsonReader& r = e.args();
    if (!r.NextItem() || r.Peek() != protocol::JsonKind::Object || !r.EnterObject()) return n;
    std::string_view key;
    while (r.NextMember(key)) {
        protocol::JsonNumber number;
        // No return here: the loop goes on to the object's end, so with a repeated key the last
        // value counts, and {"n":4,"n":5} gives 5.
        if (key == "n" && r.Peek() == protocol::JsonKind::Number && r.ReadNumber(number)) {
            n = static_cast<int>(number.u);
        } else {
            // Every member's value has to be consumed before NextMember is called again, whatever
            // its key or kind.
            r.Skip();
        }
    }
    return n;
}

TEST_F(SocketTest, RawListenersReadInPlaceAndActOnlyOnAWholeValidText) {
    Make();
    auto table = Track(manager->socket("/t"));
    std::vector<int> acted;
    std::vector<std::string> trees;
    std::vector<std::string> unhandled;
    table->OnRaw("action", [&](const RawSocketEvent& e) -> std::optional<protocol::Error> {
        const int n = ReadN(e);
        // Finish checks the rest of the text, so it must come before any effect. For {"n":2},[1,}
        // the value 2 has been read by now, but the error is returned and neither acted nor the
        // ack sees it.
        if (auto err = e.Finish()) return err;
        acted.push_back(n);
        if (e.ack) e.ack(Json::array({n}));
        return std::nullopt;
    });
    // A tree listener of the same event sees the same events, parsed once.
    table->On("action", [&](const SocketEvent& e) { trees.push_back(e.args.dump()); });
    table->OnUnhandledRaw([&](const RawSocketEvent& e) -> std::optional<protocol::Error> {
        if (auto err = e.Finish()) return err;
        unhandled.emplace_back(e.name);
        return std::nullopt;
    });
    Run(0);
    conn().Handshake();
    conn().ServerText(R"(42/t,["action",{"n":0}])");  // before the namespace's CONNECT: it waits
    conn().ServerText("40/t,");
    conn().ServerText(R"(42/t,["action",{"n":1}])");
    conn().ServerText(R"(42/t,["action",{"n":2},[1,}])");  // malformed after the part read
    conn().ServerText(R"(42/t,["action",{"n":3}] x)");
    conn().ServerText(R"(42/t,["action",{"n":4},"\ud800"])");
    conn().ServerText(R"(42/t,9["action",{"n":4,"n":5}])");
    conn().ServerText(R"(42/t,["mystery",{"n":6}])");
    conn().ServerText(R"(42/t,["mystery",{"n":]])");
    conn().ServerText(R"(42/t,["ping",{}])");
    Run(0);
    EXPECT_EQ(acted, (std::vector<int>{0, 1, 5}));
    // The tree listener agrees with the raw one: malformed events reach neither, and a repeated
    // key keeps its last value in the tree too.
    EXPECT_EQ(trees, (std::vector<std::string>{R"([{"n":0}])", R"([{"n":1}])", R"([{"n":5}])"}));
    EXPECT_EQ(unhandled, std::vector<std::string>{"mystery"});
    // Four texts are malformed: those with n 2 and n 3, the one with the lone surrogate, and the
    // second "mystery". The comparison yields 0 or 1 for each log line.
    std::size_t dropped = 0;
    for (const auto& line : log.lines)
        dropped += line.find("dropped packet (invalid json") != std::string::npos;
    EXPECT_EQ(dropped, 4u);
    EXPECT_TRUE(log.Contains("reserved name \"ping\""));
    bool acked = false;
    // The join frame is among the sent ones too, so the ack is searched for instead of comparing
    // the whole list.
    for (const auto& frame : conn().TakeSent()) acked = acked || frame == "43/t,9[5]";
    EXPECT_TRUE(acked);
}

}  // namespace
}  // namespace mirvo::socketio
