/*
 * Runs one WebSocket connection shared by the sockets of several namespaces, through the states
 * Closed, Connecting, Open and ReconnectWait. A transport callback is posted to the main loop;
 * from there OnTransportText decodes the frame, and OnMessage or OnPacket passes it to the socket
 * of its namespace. State changes go through Transition, which cancels the old state's timer and
 * runs the new state's entry action. attempt_ rises whenever a transport is dropped, so late
 * callbacks of an old one are ignored. Listeners may destroy the manager while it is calling them,
 * which is what the weak pointers to life_ detect.
 */
#include "mirvo/socketio/SocketManager.h"

#include "LogText.h"

#include <algorithm>
#include <exception>
#include <random>

namespace mirvo::socketio {

using detail::Describe;
using detail::Excerpt;

namespace {

// The engine sits behind a shared_ptr so that copies of the returned function go on with one
// sequence instead of each repeating it.
std::function<double()> DefaultRandom() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

Json ErrorArgs(const char* kind, const std::string& message) {
    return Json::array({Json{{"kind", kind}, {"message", message}}});
}

}  // namespace

const char* ToString(ConnectionState state) {
    switch (state) {
        case ConnectionState::Closed:
            return "closed";
        case ConnectionState::Connecting:
            return "connecting";
        case ConnectionState::Open:
            return "open";
        case ConnectionState::ReconnectWait:
            return "reconnect-wait";
    }
    return "unknown";
}

// Members are initialised in the order the class declares them, not in this list's order. url_
// reads options, so it must come before options_, which moves from it; sendLimits_ and backoff_
// read options_ and must come after it.
SocketManager::SocketManager(MainLoop& loop, TransportFactory factory, std::string baseUrl,
                             ManagerOptions options, Logger* log)
    : loop_(loop),
      factory_(std::move(factory)),
      url_(BuildHandshakeUrl(baseUrl, options.path, options.query)),
      options_(std::move(options)),
      log_(log),
      sendLimits_(options_.limits),
      backoff_(options_.reconnectionDelayMs, options_.reconnectionDelayMaxMs, options_.randomizationFactor,
               options_.random01 ? options_.random01 : DefaultRandom()) {
    for (const auto& [key, value] : options_.query) {
        // A key the URL builder leaves out gives the same URL as an empty query, which finds
        // reserved keys without a second list of them here.
        if (BuildHandshakeUrl("", "/", {{key, value}}) == BuildHandshakeUrl("", "/", {})) {
            Log([&key = key] {
                return "socket.io: handshake query key \"" + key + "\" is reserved and was left out";
            });
        }
    }
    frameHook_ = loop_.AddFrameHook([this](double) { Heartbeat(); });
}

// The hook and timers go first, as they call into this object. Callers may still hold sockets,
// which then outlive the map, so each loses its manager_ pointer and from then on refuses emits
// and joins.
SocketManager::~SocketManager() {
    loop_.RemoveFrameHook(frameHook_);
    loop_.CancelInvokes(this);
    ++attempt_;
    if (transport_) transport_->Close(1000, "");
    transport_.reset();
    for (auto& [nsp, socket] : sockets_) socket->manager_ = nullptr;
}

std::shared_ptr<Socket> SocketManager::socket(std::string_view nsp, std::string query) {
    // Names are brought to one form before the lookup, so "chat" and "/chat" are the same socket
    // and an empty name is "/".
    std::string name(nsp.empty() ? "/" : nsp);
    if (name.front() != '/') name.insert(name.begin(), '/');
    auto it = sockets_.find(name);
    if (it == sockets_.end()) {
        std::shared_ptr<Socket> created(new Socket(this, name, std::move(query)));
        it = sockets_.emplace(name, std::move(created)).first;
    } else if (!query.empty()) {
        it->second->query_ = std::move(query);
    }
    auto socket = it->second;
    if (options_.autoConnect && !socket->active_) {
        // Joined on the next tick, so that the caller's listeners see "connecting" and what follows.
        socket->autoConnectPending_ = true;
        // Connect() and Disconnect() clear autoConnectPending_, so a socket handled by hand before
        // the tick is left alone. The weak pointer covers the socket being gone by then.
        loop_.Post([weak = std::weak_ptr<Socket>(socket)] {
            auto s = weak.lock();
            if (s && s->autoConnectPending_) s->Connect();
        });
    }
    return socket;
}

void SocketManager::Open() {
    if (state_ != ConnectionState::Closed) return;
    reconnecting_ = false;
    backoff_.Reset();
    Transition(ConnectionState::Connecting);
}

// The state changes first, so a "disconnect" listener sees a closed manager and may open it again.
// Sockets stay active_, which is why Socket::Connect() can reopen the manager for them.
void SocketManager::Close() {
    if (state_ == ConnectionState::Closed) return;
    std::weak_ptr<int> alive = life_;
    reconnecting_ = false;
    backoff_.Reset();
    Transition(ConnectionState::Closed);
    for (auto& socket : ActiveSockets()) {
        socket->HandleClose(kReasonClientDisconnect);
        if (alive.expired()) return;
    }
}

// --- state machine ---------------------------------------------------------------------------------------

void SocketManager::Transition(ConnectionState next) {
    // Exit actions: each state's timer belongs to it.
    switch (state_) {
        case ConnectionState::Connecting:
            loop_.CancelInvoke(this, "connect-timeout");
            break;
        case ConnectionState::ReconnectWait:
            loop_.CancelInvoke(this, "reconnect-delay");
            break;
        case ConnectionState::Open:
        case ConnectionState::Closed:
            break;
    }
    // Set before the entry action, because that may itself call Transition: with no retries
    // allowed, EnterReconnectWait goes straight on to Closed.
    state_ = next;
    switch (next) {
        case ConnectionState::Closed:
            DropTransport();
            break;
        case ConnectionState::Connecting:
            EnterConnecting();
            break;
        case ConnectionState::Open:
            EnterOpen();
            break;
        case ConnectionState::ReconnectWait:
            EnterReconnectWait();
            break;
    }
}

// Drops fn if the manager is gone or the transport was replaced since. The life check must come
// first, as reading attempt_ needs a live manager.
template <class Fn>
void SocketManager::PostFromTransport(std::uint64_t attempt, Fn fn) {
    loop_.Post([this, alive = std::weak_ptr<int>(life_), attempt, fn = std::move(fn)] {
        if (!alive.expired() && attempt == attempt_) fn();
    });
}

void SocketManager::EnterConnecting() {
    DropTransport();
    const std::uint64_t attempt = ++attempt_;
    transport_ = factory_ ? factory_() : nullptr;
    if (!transport_) {
        // Failing on a later tick lets this transition finish first; ConnectFailed would otherwise
        // start another one inside it.
        loop_.Post([this, alive = std::weak_ptr<int>(life_), attempt] {
            if (!alive.expired() && attempt == attempt_) ConnectFailed(kErrorTransport, "no transport");
        });
        return;
    }
    // Transport callbacks are re-posted onto the main loop; those of a replaced transport are dropped. Each
    // captures only [this, attempt], small enough for its std::function to hold without an allocation.
    WebSocketTransport::Callbacks callbacks;
    callbacks.onOpen = [this, attempt] { PostFromTransport(attempt, [this] { OnTransportOpen(); }); };
    callbacks.onText = [this, attempt](std::string text) {
        PostFromTransport(attempt, [this, text = std::move(text)] { OnTransportText(text); });
    };
    callbacks.onBinary = [this, attempt](std::string bytes) {
        PostFromTransport(attempt, [this, size = bytes.size()] {
            Log([&] {
                return "socket.io: dropped binary frame of " + std::to_string(size) +
                       " bytes: binary not supported";
            });
        });
    };
    callbacks.onClose = [this, attempt](int code, std::string reason) {
        PostFromTransport(attempt,
                          [this, code, reason = std::move(reason)] { OnTransportClose(code, reason); });
    };
    callbacks.onError = [this, attempt](std::string message) {
        PostFromTransport(attempt, [this, message = std::move(message)] { OnTransportError(message); });
    };
    transport_->SetCallbacks(std::move(callbacks));
    // Covers the whole way to the Engine.IO handshake, not just the WebSocket's opening, since it
    // is cancelled when Connecting is left. 20000 ms is passed as 20.0.
    loop_.Invoke(this, "connect-timeout", options_.timeoutMs / 1000.0,
                 [this] { ConnectFailed(kErrorTimeout, "connection timed out"); });
    Headers headers = options_.headers;
    transport_->Open(url_, headers);
}

void SocketManager::EnterOpen() {
    const std::int64_t attempts = backoff_.attempts();
    backoff_.Reset();
    lastPongMs_ = NowMs();
    lastPingMs_.reset();
    if (options_.clearPingMarkOnOpen) pingOutstanding_ = false;
    // Starts from the configured limits each time, so one handshake's smaller maxPayload does not
    // stick. A limit of 1000000 with maxPayload 100000 gives 100000; a missing or zero maxPayload
    // changes nothing.
    sendLimits_ = options_.limits;
    if (handshake_ && handshake_->maxPayload && *handshake_->maxPayload > 0) {
        sendLimits_.maxFrameBytes = std::min<std::size_t>(sendLimits_.maxFrameBytes,
                                                          static_cast<std::size_t>(*handshake_->maxPayload));
    }
    rootJoined_ = false;
    const bool wasReconnecting = reconnecting_;
    reconnecting_ = false;
    const std::uint64_t attempt = attempt_;
    for (auto& socket : ActiveSockets()) {
        if (socket->nsp_ != "/") JoinNamespace(*socket);
    }
    if (wasReconnecting && attempt == attempt_) EmitAll(kReconnect, Json::array({attempts}));
}

void SocketManager::EnterReconnectWait() {
    DropTransport();
    // ConnectFailed has checked the limit already, so this catches a lost connection with
    // reconnectionAttempts at 0: the count was reset on opening, and 0 >= 0 closes at once.
    if (backoff_.attempts() >= options_.reconnectionAttempts) {
        reconnecting_ = false;
        backoff_.Reset();
        Transition(ConnectionState::Closed);
        EmitAll(kReconnectFailed);
        return;
    }
    // Duration() also counts the attempt. With a limit of 3 and a server that cannot be reached,
    // the counts at successive failures are 0, 1, 2 and 3, so three retries follow the first
    // failure.
    const double delayMs = backoff_.Duration();
    loop_.Invoke(this, "reconnect-delay", delayMs / 1000.0, [this] { ReconnectTimerFired(); });
}

void SocketManager::ReconnectTimerFired() {
    if (state_ != ConnectionState::ReconnectWait) return;
    const Json n = Json::array({backoff_.attempts()});
    // EmitAll is tested first: false means the manager no longer exists and state_ must not be
    // read. A listener may also have closed the manager, which calls off the retry.
    if (!EmitAll(kReconnectAttempt, n) || state_ != ConnectionState::ReconnectWait) return;
    if (!EmitAll(kReconnecting, n) || state_ != ConnectionState::ReconnectWait) return;
    Transition(ConnectionState::Connecting);
}

void SocketManager::DropTransport() {
    // Closing the transport ends the heartbeat's ping schedule; the outstanding mark stays as it is.
    lastPingMs_.reset();
    // Raised before Close, so whatever the transport reports while closing is already out of date.
    // Moving it to a local leaves transport_ null, so nothing is sent through it meanwhile.
    ++attempt_;
    if (transport_) {
        auto transport = std::move(transport_);
        transport->Close(1000, "");
    }
}

void SocketManager::ConnectFailed(const char* kind, const std::string& message) {
    if (state_ != ConnectionState::Connecting) return;
    Log([&] { return std::string("socket.io: connection attempt failed (") + kind + "): " + message; });
    const bool wasReconnecting = reconnecting_;
    // Worked out before Transition, which counts another attempt on entering ReconnectWait.
    const bool exhausted = backoff_.attempts() >= options_.reconnectionAttempts;
    const bool retry = options_.reconnection && !exhausted;
    reconnecting_ = retry;
    Transition(retry ? ConnectionState::ReconnectWait : ConnectionState::Closed);
    // The new state is in place before listeners run. If one of them changes it, the remaining
    // events describe a course that no longer holds and are left out.
    const ConnectionState after = state_;
    const Json args = ErrorArgs(kind, message);
    if (!EmitAll(kConnectError, args) || state_ != after) return;
    if (wasReconnecting && (!EmitAll(kReconnectError, args) || state_ != after)) return;
    if (options_.reconnection && exhausted) {
        backoff_.Reset();
        EmitAll(kReconnectFailed);
    }
}

void SocketManager::ConnectionLost(const char* reason) {
    if (state_ != ConnectionState::Open) return;
    Log([&] { return std::string("socket.io: connection lost: ") + reason; });
    // Taken before the transition, which may fire events whose listeners make sockets inactive.
    // HandleClose skips sockets that are not connected; the others keep active_, so EnterOpen can
    // join them again.
    const auto sockets = ActiveSockets();
    if (options_.reconnection) {
        reconnecting_ = true;
        Transition(ConnectionState::ReconnectWait);
    } else {
        Transition(ConnectionState::Closed);
    }
    std::weak_ptr<int> alive = life_;
    for (auto& socket : sockets) {
        socket->HandleClose(reason);
        if (alive.expired()) return;
    }
}

// --- heartbeat -------------------------------------------------------------------------------------------

void SocketManager::Heartbeat() {
    if (state_ != ConnectionState::Open || !handshake_) return;
    const double now = NowMs();
    // The first frame after opening starts the schedule. With pingInterval 25000, a ping goes out
    // on the first frame more than 25000 ms after this mark, and the next is measured from that
    // ping, not from its pong.
    if (!lastPingMs_) {
        lastPingMs_ = now;
        return;
    }
    if (!pingOutstanding_) {
        if (now - *lastPingMs_ > static_cast<double>(handshake_->pingInterval)) {
            SendFrame(protocol::PingFrame());
            lastPingMs_ = now;
            // The wait for the pong is measured from lastPongMs_, so it has to start at the ping's
            // own time; an older value could run out at once.
            lastPongMs_ = now;
            pingOutstanding_ = true;
            pongSincePing_ = false;
        }
        return;
    }
    if (now - lastPongMs_ > static_cast<double>(handshake_->pingTimeout)) {
        lastPongMs_ = now;
        std::weak_ptr<int> alive = life_;
        Log([&] { return "socket.io: no pong within " + std::to_string(handshake_->pingTimeout) + " ms"; });
        ConnectionLost(kReasonPingTimeout);
        if (alive.expired()) return;
        if (onPongNotReceived) {
            // A copy, since the callback may replace onPongNotReceived or destroy the manager
            // while it runs.
            auto callback = onPongNotReceived;
            try {
                callback();
            } catch (const std::exception& e) {
                if (!alive.expired())
                    Log([&] {
                        return std::string("socket.io: pong-not-received callback threw: ") + e.what();
                    });
            } catch (...) {
                if (!alive.expired()) Log("socket.io: pong-not-received callback threw");
            }
            if (alive.expired()) return;
        }
        pingOutstanding_ = false;
    } else if (pongSincePing_ || lastPongMs_ > *lastPingMs_) {
        // pongSincePing_ covers a pong with the same clock reading as the ping, which the
        // comparison alone would miss.
        pingOutstanding_ = false;
    }
}

// --- transport input -------------------------------------------------------------------------------------

void SocketManager::OnTransportOpen() {
    // The WebSocket is up; the connection opens with the server's handshake packet.
}

void SocketManager::OnTransportText(const std::string& text) {
    // A leading '4' marks an Engine.IO message, as in 42["chat","hi"]. A frame longer than the
    // limit goes to DecodeEngineFrame below, which is given the same limits.
    if (!text.empty() && text.front() == '4' && text.size() <= options_.limits.maxFrameBytes) {
        // A message: taken apart in place; an event's payload is read by its listeners without a tree.
        if (state_ != ConnectionState::Open) {
            Log("socket.io: dropped message before the handshake");
            return;
        }
        auto head = protocol::DecodeFrameHead(text, options_.limits);
        if (!head) {
            Log([&] {
                return "socket.io: dropped packet (" + Describe(head.error()) + "): " + Excerpt(text);
            });
            return;
        }
        OnMessage(*head, text);
        return;
    }
    auto frame = protocol::DecodeEngineFrame(text, options_.limits);
    if (!frame) {
        Log([&] { return "socket.io: dropped frame (" + Describe(frame.error()) + "): " + Excerpt(text); });
        return;
    }
    switch (frame->type) {
        case protocol::EngineType::Open: {
            if (state_ != ConnectionState::Connecting) {
                Log("socket.io: dropped unexpected handshake");
                return;
            }
            auto info = protocol::ParseOpen(frame->data, options_.limits);
            if (!info) {
                ConnectFailed(kErrorHandshake, info.error().message);
                return;
            }
            // Stored before the transition: EnterOpen reads maxPayload from it, and Heartbeat the
            // ping interval and timeout.
            handshake_ = std::move(info).value();
            Transition(ConnectionState::Open);
            return;
        }
        case protocol::EngineType::Close:
            if (state_ == ConnectionState::Connecting) {
                ConnectFailed(kErrorTransport, "closed by the server");
            } else {
                ConnectionLost(kReasonTransportClose);
            }
            return;
        case protocol::EngineType::Ping:
            // The ping's data goes back unchanged, so "2probe" is answered with "3probe".
            if (state_ == ConnectionState::Open)
                SendFrame(protocol::EncodeEngineFrame(protocol::EngineType::Pong, frame->data));
            return;
        case protocol::EngineType::Pong:
            lastPongMs_ = NowMs();
            if (pingOutstanding_) pongSincePing_ = true;
            return;
        case protocol::EngineType::Message: {
            if (state_ != ConnectionState::Open) {
                Log("socket.io: dropped message before the handshake");
                return;
            }
            auto packet = protocol::DecodePacket(frame->data, options_.limits);
            if (!packet) {
                Log([&] {
                    return "socket.io: dropped packet (" + Describe(packet.error()) + "): " + Excerpt(text);
                });
                return;
            }
            OnPacket(std::move(packet).value());
            return;
        }
        case protocol::EngineType::Upgrade:
        case protocol::EngineType::Noop:
            return;
    }
}

// Before the handshake a close counts as a failed attempt, afterwards as a lost connection. Code
// 1006 without a reason reads "closed (1006)", code 1001 with "bye" reads "closed (1001 bye)".
void SocketManager::OnTransportClose(int code, const std::string& reason) {
    if (state_ == ConnectionState::Connecting) {
        ConnectFailed(kErrorTransport,
                      "closed (" + std::to_string(code) + (reason.empty() ? "" : " " + reason) + ")");
    } else {
        if (code != 1000)
            Log([&] { return "socket.io: transport closed with " + std::to_string(code) + " " + reason; });
        ConnectionLost(kReasonTransportClose);
    }
}

void SocketManager::OnTransportError(const std::string& message) {
    if (state_ == ConnectionState::Connecting) {
        ConnectFailed(kErrorTransport, message);
    } else {
        Log([&] { return "socket.io: transport error: " + message; });
        ConnectionLost(kReasonTransportError);
    }
}

void SocketManager::OnMessage(const protocol::FrameHead& head, std::string_view frame) {
    if (head.type == protocol::PacketType::Event && protocol::ReadsWithoutTree(options_.limits)) {
        // An event for an unknown or inactive namespace falls through: it is decoded in full and
        // OnPacket logs that it was dropped.
        const auto it = sockets_.find(head.nsp);
        if (it != sockets_.end() && it->second->active_) {
            auto socket = it->second;
            socket->HandleEventText(head.json, head.ackId, frame);
            return;
        }
    }
    auto packet = protocol::ToPacket(head, options_.limits);
    if (!packet) {
        Log([&] {
            return "socket.io: dropped packet (" + Describe(packet.error()) + "): " + Excerpt(frame);
        });
        return;
    }
    OnPacket(std::move(packet).value());
}

void SocketManager::OnPacket(protocol::Packet packet) {
    const auto it = sockets_.find(packet.nsp);
    std::shared_ptr<Socket> socket = it != sockets_.end() && it->second->active_ ? it->second : nullptr;
    using protocol::PacketType;
    // Remembered even without a root socket, so that JoinNamespace can connect one asked for
    // later.
    if (packet.type == PacketType::Connect && packet.nsp == "/") rootJoined_ = true;
    if (!socket && packet.type == PacketType::Connect && packet.nsp != "/") {
        // Joined after the socket left (or never asked): leave again so the server does not keep it.
        Log([&] { return "socket.io: leaving namespace " + packet.nsp + " joined without a socket"; });
        if (auto frame = protocol::DisconnectFrame(packet.nsp)) SendFrame(*frame);
        return;
    }
    if (!socket) {
        if (packet.type != PacketType::Connect || packet.nsp != "/") {
            Log([&] {
                return std::string("socket.io: dropped ") + protocol::ToString(packet.type) +
                       " for namespace " + packet.nsp + " not joined";
            });
        }
        return;
    }
    switch (packet.type) {
        case PacketType::Connect:
            socket->HandleConnect();
            return;
        case PacketType::Disconnect: {
            std::weak_ptr<int> alive = life_;
            // Cleared before the event, so a "disconnect" listener may call Connect() and make the
            // socket active again; SocketLeft then keeps the connection open.
            socket->active_ = false;
            socket->queue_.clear();
            socket->HandleClose(kReasonServerDisconnect);
            socket->acks_.clear();
            if (!alive.expired()) SocketLeft();
            return;
        }
        case PacketType::Event:
            socket->HandleEvent(std::move(packet));
            return;
        case PacketType::Ack:
            socket->HandleAck(packet);
            return;
        case PacketType::Error:
            socket->HandleError(packet);
            return;
        case PacketType::BinaryEvent:
        case PacketType::BinaryAck:
            return;  // refused by the decoder
    }
}

// --- sockets ---------------------------------------------------------------------------------------------

bool SocketManager::SendFrame(const std::string& frame) {
    // Nothing is queued here: a frame offered while not open is lost, and waiting emits are kept
    // by the sockets.
    if (state_ != ConnectionState::Open || !transport_) return false;
    transport_->SendText(frame);
    return true;
}

void SocketManager::JoinNamespace(Socket& socket) {
    if (state_ == ConnectionState::Closed) {
        Open();
        return;  // joins when the connection opens
    }
    if (state_ != ConnectionState::Open || socket.connected_) return;
    if (socket.nsp_ == "/") {
        // The server joins the root by itself; a socket asked for after that is connected at once.
        if (rootJoined_) socket.HandleConnect();
        return;
    }
    // One CONNECT per namespace and connection: a 4.x server drops the whole connection on a second one.
    if (socket.joinSentOn_ == attempt_) return;
    auto frame = protocol::ConnectFrame(socket.nsp_, socket.query_);
    if (!frame) {
        Log([&] { return "socket.io: cannot join " + socket.nsp_ + ": " + frame.error().message; });
        return;
    }
    // Noted after the frame was built, so one that cannot be built leaves the socket free to try
    // again on this connection. A new attempt number allows a new CONNECT.
    socket.joinSentOn_ = attempt_;
    SendFrame(*frame);
}

// Closes the shared connection when the last active socket has gone. ActiveSockets() is then
// empty, so Close() fires no events.
void SocketManager::SocketLeft() {
    for (const auto& [nsp, socket] : sockets_) {
        if (socket->active_) return;
    }
    Close();
}

// Returns strong references in a new vector, so callers can run listeners that add sockets to the
// map or destroy the manager.
std::vector<std::shared_ptr<Socket>> SocketManager::ActiveSockets() const {
    std::vector<std::shared_ptr<Socket>> out;
    for (const auto& [nsp, socket] : sockets_) {
        if (socket->active_) out.push_back(socket);
    }
    return out;
}

// Returns false if a listener destroyed the manager; the caller must then return without touching
// a member.
bool SocketManager::EmitAll(const char* name, const Json& args) {
    std::weak_ptr<int> alive = life_;
    for (auto& socket : ActiveSockets()) {
        socket->Fire(name, args);
        if (alive.expired()) return false;
    }
    return true;
}

}  // namespace mirvo::socketio
