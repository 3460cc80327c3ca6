#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/protocol/EngineIo.h"
#include "mirvo/protocol/SocketIo.h"
#include "mirvo/socketio/Backoff.h"
#include "mirvo/socketio/WebSocketTransport.h"

namespace mirvo::socketio {

using Json = protocol::Json;

// Connection events delivered to every active socket of a manager, besides the server's own events.
inline constexpr const char* kConnect = "connect";                     // namespace joined (every time)
inline constexpr const char* kConnecting = "connecting";               // Socket::Connect started joining
inline constexpr const char* kDisconnect = "disconnect";               // [reason]
inline constexpr const char* kConnectError = "connect_error";          // [{"kind","message"}]
inline constexpr const char* kReconnectAttempt = "reconnect_attempt";  // [n], n from 1
inline constexpr const char* kReconnecting = "reconnecting";           // [n]
inline constexpr const char* kReconnectError = "reconnect_error";      // [{"kind","message"}]
inline constexpr const char* kReconnect = "reconnect";                 // [n] the attempt that succeeded
inline constexpr const char* kReconnectFailed = "reconnect_failed";    // []
// [{"kind","message"[,"data"]}]; kind "server" for an ERROR packet (data: its string or object payload),
// "handler" for a listener that threw.
inline constexpr const char* kError = "error";

// Disconnect reasons.
inline constexpr const char* kReasonServerDisconnect = "io server disconnect";  // no reconnection
inline constexpr const char* kReasonClientDisconnect = "io client disconnect";
inline constexpr const char* kReasonPingTimeout = "ping timeout";
inline constexpr const char* kReasonTransportClose = "transport close";
inline constexpr const char* kReasonTransportError = "transport error";

// Kinds of connection errors.
inline constexpr const char* kErrorTransport = "transport";
inline constexpr const char* kErrorTimeout = "timeout";
inline constexpr const char* kErrorHandshake = "handshake";
inline constexpr const char* kErrorServer = "server";
inline constexpr const char* kErrorHandler = "handler";

// Event names a server may not use and a client may not emit.
bool IsReservedEvent(std::string_view name);

struct ManagerOptions {
    bool reconnection = true;
    std::int64_t reconnectionAttempts = 2147483647;
    double reconnectionDelayMs = 1000;
    double reconnectionDelayMaxMs = 5000;
    double randomizationFactor = 0.5;
    double timeoutMs = 20000;  // from opening the transport to the handshake
    bool autoConnect = true;   // a socket joins as soon as it is requested
    // Emits made while a socket is not connected wait for the connection, up to this many per socket;
    // further emits are dropped (and logged).
    std::size_t maxQueuedEmits = 256;
    // Acknowledgements still awaited per socket; past this the oldest is forgotten (and logged), so a peer
    // that never answers cannot grow them without end.
    std::size_t maxPendingAcks = 1024;
    std::string path = "/socket.io/";
    Headers query;    // extra handshake query keys (the reserved Engine.IO keys are refused)
    Headers headers;  // extra handshake request headers
    protocol::Limits limits;
    // The heartbeat keeps an outstanding ping mark over a reconnection, so the new connection runs the
    // pong time-out test from its first frames. When set, opening a connection clears the mark instead.
    bool clearPingMarkOnOpen = false;
    std::function<double()> random01;  // [0, 1) for the back-off; a seeded engine when empty
};

// The manager's connection life.
enum class ConnectionState {
    Closed,         // no transport; Open() or a socket's Connect() starts one
    Connecting,     // transport opening, waiting for the handshake; the connect time-out runs
    Open,           // handshake done; namespaces join, the heartbeat runs every frame
    ReconnectWait,  // waiting out the back-off before the next attempt
};
const char* ToString(ConnectionState state);

// "http://host:port" + path + "?EIO=3&transport=websocket" + query, with ws/wss schemes.
std::string BuildHandshakeUrl(std::string_view baseUrl, std::string_view path, const Headers& query);

struct SocketEvent {
    std::string name;
    Json args = Json::array();  // the arguments after the name
    // Set when the server asked for an acknowledgement; sends it once with the given array of arguments.
    std::function<void(Json args)> ack;
};
using Listener = std::function<void(const SocketEvent&)>;

// A server event read in place, without a tree: its name, and its arguments through `args()` (NextItem()
// before each). The listener reads what it needs and calls Finish() before it acts: an event whose text
// turns out malformed (after the part read) must change nothing. It returns Finish()'s error, or nullopt.
struct RawSocketEvent {
    std::string_view name;
    protocol::EventPayloadReader& payload;
    // Set when the server asked for an acknowledgement, as in SocketEvent.
    std::function<void(Json args)> ack;

    protocol::JsonReader& args() const { return payload.args(); }
    // Passes over the arguments not read and checks the rest of the text; the codec's error otherwise.
    std::optional<protocol::Error> Finish() const;
};
using RawListener = std::function<std::optional<protocol::Error>(const RawSocketEvent&)>;
using AckCallback = std::function<void(const Json& args)>;

class SocketManager;

// One namespace on a manager's connection. Obtained from SocketManager::socket; outlives its manager
// harmlessly (every call then does nothing).
class Socket : public std::enable_shared_from_this<Socket> {
  public:
    const std::string& nsp() const { return nsp_; }
    bool connected() const { return connected_; }
    // True from Connect until Disconnect or a server disconnect: the socket rejoins after reconnections.
    bool active() const { return active_; }

    void Connect();
    // Leaves the namespace; when no socket of the manager stays active the manager closes.
    void Disconnect();

    // `args` is the array of arguments after the event name. False when the emit was dropped: reserved
    // name, not an array, over the frame size, queue full, or the manager is gone.
    bool Emit(std::string_view event, Json args = Json::array());
    bool Emit(std::string_view event, Json args, AckCallback onAck);

    // Listeners for server events and connection events, called on the main loop in arrival order.
    int On(std::string event, Listener listener);
    void Off(int id);
    // Server events without a listener of their own.
    void OnUnhandled(Listener listener) { unhandled_ = std::move(listener); }
    // A listener that reads the event's text in place (see RawSocketEvent); removed with Off as well.
    int OnRaw(std::string event, RawListener listener);
    void OnUnhandledRaw(RawListener listener) {
        unhandledRaw_ = listener ? std::make_shared<const RawListener>(std::move(listener)) : nullptr;
    }

    std::size_t queuedEmitCount() const { return queue_.size(); }
    std::size_t pendingAckCount() const { return acks_.size(); }

  private:
    friend class SocketManager;
    struct Queued {
        std::string frame;
        std::optional<std::uint64_t> ackId;
    };
    struct PendingAck {
        AckCallback callback;
        bool sent = false;
    };
    struct Entry {
        int id;
        std::string event;
        Listener listener;
        std::shared_ptr<const RawListener> raw;  // shared: a listener may add listeners while it runs
    };
    // A server event that came before the namespace connect: its checked payload text.
    struct Early {
        std::string json;
        std::optional<std::uint64_t> ackId;
    };

    Socket(SocketManager* manager, std::string nsp, std::string query);

    bool EmitPacket(std::string_view event, Json args, AckCallback onAck);
    void Fire(const std::string& name, Json args, std::function<void(Json)> ack = {});
    void Invoke(const Listener& listener, const SocketEvent& event);
    std::function<void(Json)> MakeAck(std::uint64_t id);
    // A server EVENT's payload text (`frame`: the whole frame, for the log): checked, and handed to the
    // listeners of its name, raw ones without a tree.
    void HandleEventText(std::string_view json, std::optional<std::uint64_t> ackId, std::string_view frame);
    // False when the listener refused the event as malformed (logged).
    bool InvokeRaw(const RawListener& listener, RawSocketEvent& event, std::string_view frame);
    void LogDropped(const protocol::Error& error, std::string_view frame) const;
    void HandleConnect();
    void HandleClose(const char* reason);
    void HandleEvent(protocol::Packet packet);
    void HandleAck(const protocol::Packet& packet);
    void HandleError(const protocol::Packet& packet);
    void DropSentAcks();
    // Writes a line to the manager's logger: `line` itself, or what `line()` returns, built only when there
    // is a logger.
    template <class Line>
    void Log(Line&& line) const {
        if (!Logging()) return;
        if constexpr (std::is_invocable_v<Line&>) {
            Write(line());
        } else {
            Write(line);
        }
    }
    bool Logging() const;
    void Write(std::string_view line) const;

    SocketManager* manager_;
    std::string nsp_;
    std::string query_;
    bool active_ = false;
    bool connected_ = false;
    bool firingError_ = false;
    bool autoConnectPending_ = false;
    std::uint64_t joinSentOn_ = 0;  // the connection attempt on which this namespace's CONNECT went out
    std::uint64_t nextAckId_ = 0;
    std::map<std::uint64_t, PendingAck> acks_;
    // Vectors, not deques: most sockets never queue, and an empty vector allocates nothing.
    std::vector<Queued> queue_;
    std::vector<Early> received_;  // server events that came before the namespace connect
    std::vector<Entry> listeners_;
    int nextListenerId_ = 1;
    Listener unhandled_;
    std::shared_ptr<const RawListener> unhandledRaw_;
};

// One connection (Engine.IO 3 over WebSocket) with its namespaces, reconnection and client-driven
// heartbeat. Lives on the main loop; must be destroyed before it. Destroying it closes the transport
// without events.
//
//   SocketManager manager(loop, QtWebSocketTransport::Factory(), "http://127.0.0.1:8080", options, &log);
//   auto table = manager.socket("/table-52");            // joins on the next tick
//   table->On(kConnect, [](const SocketEvent&) { ... });  // after every (re)join of the namespace
//   table->On("action", [](const SocketEvent& e) { ... e.args[0] ... });
//   table->Emit("action", Json::array({payload}), [](const Json& ackArgs) { ... });
//
// Heartbeat, every frame while open: a ping goes out once more than pingInterval has passed since the
// previous one was sent, never while one is outstanding; the pong must come within pingTimeout of the
// send, otherwise the connection is dropped ("ping timeout"), reconnection starts and onPongNotReceived
// runs. Server pings are answered at once and do not move this schedule.
class SocketManager {
  public:
    SocketManager(MainLoop& loop, TransportFactory factory, std::string baseUrl, ManagerOptions options = {},
                  Logger* log = nullptr);
    ~SocketManager();
    SocketManager(const SocketManager&) = delete;
    SocketManager& operator=(const SocketManager&) = delete;

    // The socket for a namespace ("/" for the root), created on first use. With autoConnect it joins on the
    // next tick of the loop (after the caller has added its listeners). `query` is sent with a non-root
    // namespace's CONNECT.
    std::shared_ptr<Socket> socket(std::string_view nsp = "/", std::string query = {});

    // Starts connecting when closed.
    void Open();
    // Closes the connection for good (no reconnection); connected sockets get "io client disconnect".
    void Close();

    ConnectionState state() const { return state_; }
    bool IsOpen() const { return state_ == ConnectionState::Open; }
    const std::string& url() const { return url_; }
    const std::optional<protocol::OpenInfo>& handshake() const { return handshake_; }
    std::int64_t reconnectAttempts() const { return backoff_.attempts(); }
    bool pingOutstanding() const { return pingOutstanding_; }

    // Called with no arguments when a ping went unanswered for the ping time-out; the manager has then
    // already started reconnecting.
    std::function<void()> onPongNotReceived;

  private:
    friend class Socket;

    void Transition(ConnectionState next);
    void EnterConnecting();
    void EnterOpen();
    void EnterReconnectWait();
    void DropTransport();
    void ConnectFailed(const char* kind, const std::string& message);
    void ConnectionLost(const char* reason);
    void Heartbeat();
    void ReconnectTimerFired();

    // Runs `fn` on the next tick unless the transport of `attempt` was replaced or the manager destroyed.
    template <class Fn>
    void PostFromTransport(std::uint64_t attempt, Fn fn);
    void OnTransportOpen();
    void OnTransportText(const std::string& text);
    void OnTransportClose(int code, const std::string& reason);
    void OnTransportError(const std::string& message);
    void OnPacket(protocol::Packet packet);
    void OnMessage(const protocol::FrameHead& head, std::string_view frame);

    bool SendFrame(const std::string& frame);
    void JoinNamespace(Socket& socket);
    void SocketLeft();
    std::vector<std::shared_ptr<Socket>> ActiveSockets() const;
    // Fires a connection event on every active socket. False when the manager was destroyed meanwhile.
    bool EmitAll(const char* name, const Json& args = Json::array());
    // As Socket::Log.
    template <class Line>
    void Log(Line&& line) const {
        if (!log_) return;
        if constexpr (std::is_invocable_v<Line&>) {
            log_->Write(line());
        } else {
            log_->Write(line);
        }
    }
    double NowMs() const { return loop_.Now() * 1000.0; }

    MainLoop& loop_;
    TransportFactory factory_;
    std::string url_;
    ManagerOptions options_;
    Logger* log_;
    protocol::Limits sendLimits_;
    Backoff backoff_;

    ConnectionState state_ = ConnectionState::Closed;
    std::unique_ptr<WebSocketTransport> transport_;
    std::uint64_t attempt_ = 0;  // changes whenever the transport is replaced or dropped
    std::optional<protocol::OpenInfo> handshake_;
    bool reconnecting_ = false;
    bool rootJoined_ = false;
    std::map<std::string, std::shared_ptr<Socket>, std::less<>> sockets_;

    // Heartbeat, in ms of loop time.
    std::optional<double> lastPingMs_;
    double lastPongMs_ = 0;
    bool pingOutstanding_ = false;
    bool pongSincePing_ = false;
    int frameHook_ = 0;

    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace mirvo::socketio
