/*
 * Plays the input bytes as a script against a SocketManager that runs on a manual clock and
 * scripted transports. Each round takes one byte as an operation, performs it, ticks the loop and
 * checks the invariants. Operations and listeners draw their further bytes from the same cursor,
 * so what a callback does is part of the script too. Make can replace the manager and both sockets
 * in the middle of a run, even from inside a callback.
 */
#include "SocketIoFuzzEntry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/socketio/SocketManager.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"

namespace mirvo::socketio {
namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "socket.io invariant broken: %s\n", what);
        std::abort();
    }
}

// Low caps let a short script reach them: a seventh queued emit would already break the check.
constexpr std::size_t kQueueCap = 6;
constexpr std::size_t kAckCap = 5;

// Frames a server plausibly sends, so the script reaches deep states quickly (strings built once, not per
// use).
const std::string kCanned[] = {
    "40",
    "40/t,",
    "41/t,",
    "41",
    "2",
    "3",
    R"(42["e",1])",
    R"(42/t,3["e",{}])",
    "430[]",
    "43/t,0[1]",
    R"(44/t,"Invalid namespace")",
    R"(44/t,{"message":"x"})",
    "1",
    "6",
    R"(42["connect"])",
    R"(42/t,["r",{"a":[1,"x"]},2])",
    R"(42/t,4["r",{"a":[1,}])",
    R"(42["r"] x)",
    R"(0{"sid":"s","upgrades":[],"pingInterval":50,"pingTimeout":30})",
};

// Reads the input through plain pointers without copying it, so the buffer must outlive the
// script.
class Script {
  public:
    Script(const std::uint8_t* data, std::size_t size) : p(data), end(data + size) {}

    void Run() {
        Make();
        while (p < end) {
            // The cursor moves before the step runs, so the operation's first Byte() call reads
            // the byte after the opcode.
            Step(*p++);
            loop.Tick();
            Check();
        }
        // The manager goes while root and table still hold their sockets; the last tick then runs
        // the loop with no manager left.
        manager.reset();
        loop.Tick();
    }

  private:
    void Make() {
        ManagerOptions options;
        // A constant in place of randomness keeps a failing input repeatable.
        options.random01 = [] { return 0.5; };
        options.maxQueuedEmits = kQueueCap;
        options.maxPendingAcks = kAckCap;
        options.limits.maxFrameBytes = 400;
        options.limits.maxJsonDepth = 8;
        options.timeoutMs = 500;
        options.reconnectionAttempts = 4;
        // The new manager is built before the assignment destroys the old one, so both exist for a
        // moment. The old sockets are still held by root and table until the lines below replace
        // them.
        manager = std::make_unique<SocketManager>(loop, transports.Factory(), "http://127.0.0.1:1", options);
        manager->onPongNotReceived = [this] {
            // A callback may replace the manager, as the table's recovery does.
            if (Byte() % 4 == 0) Make();
        };
        root = Listen(manager->socket("/"));
        table = Listen(manager->socket("/t"));
    }

    // The listeners capture the socket that owns them as a plain pointer (it is alive while it calls them),
    // so each fits in its std::function without an allocation of its own.
    std::shared_ptr<Socket> Listen(std::shared_ptr<Socket> socket) {
        Socket* const s = socket.get();
        for (const char* name : {"e", kConnect, kDisconnect, kError, kConnectError, kReconnect}) {
            socket->On(name, [this, s](const SocketEvent& e) {
                if (e.ack) e.ack(Json::array({1}));
                // Listeners act on the connection while it dispatches.
                switch (Byte() % 8) {
                    case 0:
                        s->Emit("reply", Json::array({"x"}));
                        break;
                    case 1:
                        s->Disconnect();
                        break;
                    case 2:
                        s->Connect();
                        break;
                    default:
                        break;
                }
            });
        }
        // A listener that reads its event in place and acts only once the whole text is checked.
        socket->OnRaw("r", [this, s](const RawSocketEvent& e) -> std::optional<protocol::Error> {
            protocol::JsonReader& r = e.args();
            // Each argument is consumed, as text or by skipping, so the reader has passed over the
            // whole list before Finish is asked for its verdict.
            while (r.NextItem()) {
                if (r.Peek() == protocol::JsonKind::String) {
                    std::string_view text;
                    r.ReadString(text);
                } else {
                    r.Skip();
                }
            }
            // An error returns before the ack and the disconnect, so a malformed event causes
            // neither.
            if (auto err = e.Finish()) return err;
            if (e.ack) e.ack(Json::array({2}));
            if (Byte() % 4 == 0) s->Disconnect();
            return std::nullopt;
        });
        return socket;
    }

    // A script that has run out reads as zeros, so late choices are fixed: a listener gets 0 % 8 =
    // 0 and emits a reply.
    std::uint8_t Byte() { return p < end ? *p++ : 0; }

    socketio::testing::ScriptedConnection* Conn() { return transports.last(); }

    void Step(std::uint8_t op) {
        auto* conn = Conn();
        // Opcodes wrap, so byte 19 means case 3. Case 2 uses up its bytes with or without a
        // connection, while cases 3 and 4 read theirs only when there is one.
        switch (op % 16) {
            case 0:
                if (conn) {
                    // As conn->Handshake(50, 30), with the open frame built once.
                    static const std::string kOpen = protocol::OpenFrame({"sid", {}, 50, 30, std::nullopt});
                    conn->AcceptOpen();
                    conn->ServerText(kOpen);
                    conn->ServerText("40");
                }
                break;
            case 1:
                if (conn) conn->AcceptOpen();
                break;
            case 2: {  // a raw frame
                const std::size_t n = Byte();
                // The length is cut to what is left: a length of 200 with 10 bytes remaining takes
                // 10, so p never passes end.
                const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(end - p));
                std::string frame(reinterpret_cast<const char*>(p), take);
                p += take;
                if (conn) conn->ServerText(frame);
                break;
            }
            case 3:
                if (conn) conn->ServerText(kCanned[Byte() % std::size(kCanned)]);
                break;
            case 4:
                if (conn) conn->ServerClose(1000 + Byte(), "bye");
                break;
            case 5:
                if (conn) conn->ServerError("boom");
                break;
            case 6:
                // The hex escape ends at the x, which is no hex digit, so this is byte 4 followed
                // by the letter x.
                if (conn) conn->ServerBinary("\x04x");
                break;
            case 7:
                // Fine steps reach 255 * 0.005 = 1.275 at most; the coarse ones in the next case
                // reach 25.5.
                clock.Set(clock.Now() + Byte() * 0.005);
                break;
            case 8:
                clock.Set(clock.Now() + Byte() * 0.1);
                break;
            case 9:
                root->Emit("e", Json::array({Byte()}), [](const Json&) {});
                break;
            case 10:
                // The string has up to 510 characters, more than the 400 set as maxFrameBytes.
                table->Emit("e", Json::array({std::string(Byte() * 2, 'x')}));
                break;
            case 11:
                (Byte() % 2 ? table->Connect() : table->Disconnect());
                break;
            case 12:
                (Byte() % 2 ? manager->Open() : manager->Close());
                break;
            case 13:
                (Byte() % 2 ? root->Connect() : root->Disconnect());
                break;
            case 14:
                // From here table may stand for /u instead of /t, and its reference to the former
                // socket is dropped.
                table = Listen(manager->socket(Byte() % 2 ? "/t" : "/u", "q=1"));
                break;
            case 15:
                if (Byte() % 8 == 0) Make();
                break;
        }
    }

    void Check() {
        for (const auto& s : {root, table}) {
            Require(s->queuedEmitCount() <= kQueueCap, "emit queue over its cap");
            // Queued emits are allowed for on top of the ack cap, so the bound is 5 + 6 = 11.
            Require(s->pendingAckCount() <= kAckCap + kQueueCap, "pending acks over their cap");
            if (s->connected()) Require(s->active(), "connected socket not active");
        }
        if (!manager) return;
        std::size_t live = 0;
        // The factory is shared by successive managers, so a connection left alive by a replaced
        // manager would count here as well.
        for (const auto& c : transports.connections) live += c->alive() ? 1 : 0;
        Require(live <= 1, "more than one transport alive");
        if (manager->state() == ConnectionState::Closed ||
            manager->state() == ConnectionState::ReconnectWait) {
            Require(!root->connected() && !table->connected(), "socket connected without a connection");
        }
    }

    const std::uint8_t* p;
    const std::uint8_t* end;
    // Declaration order matters: the loop is built on the clock, and the manager on the loop and
    // the transports. Members are destroyed in reverse, so sockets and manager go before what they
    // were built on.
    mirvo::testing::ManualClock clock;
    MainLoop loop{clock};
    socketio::testing::ScriptedTransportFactory transports;
    std::unique_ptr<SocketManager> manager;
    std::shared_ptr<Socket> root;
    std::shared_ptr<Socket> table;
};

}  // namespace

void RunSocketIoScript(const std::uint8_t* data, std::size_t size) {
    Script script(data, size);
    script.Run();
}

}  // namespace mirvo::socketio
