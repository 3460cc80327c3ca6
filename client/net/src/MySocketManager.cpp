/*
 * Runs the client's two Socket.IO connections, one for global events and one for the table.
 * SetGlobalConnection and SetNamespaceForSocket create a manager if needed, install listeners and
 * connect. Received events pass to the message base classes, whose outgoing messages return
 * through Emit. When a connection fails, timers on the shared loop decide whether to wait, rebuild
 * both managers or send the user back to the lobby. The connect flags, the current namespace and
 * the seat window are shared by these paths, and listeners compare their socket with the current
 * one before they touch that state.
 */
#include "mirvo/net/MySocketManager.h"

#include <algorithm>
#include <utility>

#include "mirvo/core/Globals.h"
#include "mirvo/platform/Device.h"

namespace mirvo {

// Points to the manager constructed last. The destructor clears it only if it still points to that
// object, so destroying an older one leaves a newer one in place.
MySocketManager* MySocketManager::instance = nullptr;

const char* ToString(Channel channel) {
    return channel == Channel::Global ? "global" : "table";
}

namespace {

// The loop finds timers and routines by owner and name. Starting, testing and cancelling must
// therefore use the same constant, or a cancel would miss its timer.
constexpr const char* kCountdownRoutine = "ShowPoorInternetConnectivityAndRedirectToLobby";
constexpr const char* kRedirectInvoke = "RedirectToLobby";
constexpr const char* kRecoveryInvoke = "CheckForReConnecting";
constexpr const char* kAssignInvoke = "AfterConnectAssignSocketToServer";
constexpr const char* kTableLostInvoke = "TableConnectionLost";

// Error codes of a global connection error.
constexpr int kInternalError = 4;  // the connection itself failed (time-out, transport)
constexpr int kHandlerError = 5;   // an event handler threw

// Code 0 means neither a connection failure nor a handler failure; OnError then reports a server
// error.
struct ErrorInfo {
    int code = 0;
    std::string text;
    bool tokenRefused = false;  // the server refused the connection's token: its session is over
};

// Accepts a plain string or an object with `kind` and `message`. A string fills only the text, and
// any other input leaves the result empty.
ErrorInfo ReadError(const Json& args) {
    ErrorInfo info;
    const Json* first = (args.is_array() && !args.empty()) ? &args[0] : nullptr;
    if (!first) return info;
    if (first->is_string()) {
        info.text = first->get<std::string>();
        return info;
    }
    if (!first->is_object()) return info;
    const std::string kind = json::Text(*first, "kind");
    info.text = json::Text(*first, "message");
    // Both the server kind and one of two exact messages are needed, so a transport failure that
    // happens to carry the same text does not end the session.
    info.tokenRefused =
        kind == socketio::kErrorServer && (info.text == "invalid_token" || info.text == "session_expired");
    if (kind == socketio::kErrorTransport || kind == socketio::kErrorTimeout ||
        kind == socketio::kErrorHandshake) {
        info.code = kInternalError;
    } else if (kind == socketio::kErrorHandler) {
        info.code = kHandlerError;
    }
    return info;
}

}  // namespace

// The message bases receive *this and `receivers` while construction is still under way, so their
// constructors may store these references but must not call through them.
MySocketManager::MySocketManager(GLOBALS& globals, socketio::TransportFactory factory)
    : GlobalChannelMessages(globals, *this, receivers),
      TableChannelMessages(globals, *this, receivers),
      g_(globals),
      factory_(std::move(factory)) {
    instance = this;
    // The hook captures this object, which is why the destructor has to clear it.
    g_.isCheckingForReconnecting = [this] { return isCheckcingForReconnecting; };
}

// Timers and routines go first because their callbacks use this object. The sockets are released
// before the managers they came from.
MySocketManager::~MySocketManager() {
    g_.loop().CancelInvokes(this);
    g_.loop().StopRoutines(this);
    g_.isCheckingForReconnecting = nullptr;
    mySocket.reset();
    myGlobalSocket.reset();
    socketManagerRef.reset();
    globalSocketManagerRef.reset();
    retired_.clear();
    if (instance == this) instance = nullptr;
}

void MySocketManager::Log(std::string_view line) const {
    g_.createLog(line);
}

// Replaces each occurrence of the bare token with "***". The search goes on three characters
// later, just behind the inserted text. An empty token must return early, since it would match at
// every position and the loop would never end.
std::string MySocketManager::Masked(std::string_view text) const {
    std::string out(text);
    const std::string_view token = g_.sessionToken.bare();
    if (token.empty()) return out;
    for (std::size_t at = out.find(token); at != std::string::npos; at = out.find(token, at + 3)) {
        out.replace(at, token.size(), "***");
    }
    return out;
}

// The socket managers write through this logger, so their own lines are masked before they reach
// the platform log.
void MySocketManager::MaskingLogger::Write(std::string_view line) {
    owner_.g_.logger().Write(owner_.Masked(line));
}

std::string MySocketManager::ServerAddress() const {
    return g_.isServerLive ? g_.serverURI : g_.localURI;
}

// The attempt count is the largest 32-bit integer, so in practice retrying does not end by itself;
// delays run from 1 to 5 seconds before randomising. The token is copied in when a manager is
// created, so a changed token takes effect only with a new manager. With no token, neither the
// query key nor the header is sent.
socketio::ManagerOptions MySocketManager::ConnectionOptions() const {
    socketio::ManagerOptions options;
    options.reconnection = true;
    options.reconnectionAttempts = 2147483647;
    options.reconnectionDelayMs = 1000;
    options.reconnectionDelayMaxMs = 5000;
    options.randomizationFactor = 0.5;
    options.timeoutMs = 20000;
    options.autoConnect = true;
    options.path = "/socket.io/";
    // The server authenticates the connection with the user's token: the bare token as a query key, and
    // the full authorisation value as a header where the transport sends headers.
    if (const std::string_view token = g_.sessionToken.bare(); !token.empty()) {
        options.query.emplace_back("token", std::string(token));
        options.headers.emplace_back("Authorization", g_.sessionToken.header());
    }
    return options;
}

// ---------------------------------------------------------------------------------------------------------
// Creating and resetting the managers

std::unique_ptr<socketio::SocketManager> MySocketManager::CreateSocketManager(bool table) {
    Log("In create Socket Manager");
    socketio::ManagerOptions options = ConnectionOptions();
    // A seat kept through a drop waits only so long: the table tries again at least once a second.
    if (table) options.reconnectionDelayMaxMs = kTableReconnectDelayMaxMs;
    return std::make_unique<socketio::SocketManager>(g_.loop(), factory_, ServerAddress(), std::move(options),
                                                     &maskingLogger_);
}

void MySocketManager::Retire(std::unique_ptr<socketio::SocketManager> manager) {
    if (!manager) return;
    // A replaced manager must not come back to life on its own: it is closed, and destroyed on the next
    // tick (it may be the one whose event is being handled right now).
    if (manager->state() != socketio::ConnectionState::Closed) manager->Close();
    retired_.push_back(std::move(manager));
    // The posted task may run after this object is gone; the weak pointer tells it so without
    // touching a member. If two managers retire in the same tick, the first task destroys both and
    // the second finds an empty list.
    std::weak_ptr<int> alive = life_;
    g_.loop().Post([this, alive] {
        if (alive.expired()) return;
        retired_.clear();
    });
}

// Only replaces the managers. The sockets are opened afterwards by SetGlobalConnection and
// SetNamespaceForSocket.
void MySocketManager::CreateSocketRef() {
    Log("In create socket ref");
    CreateGlobalSocketManager();
    CreateLocalSocketManager();
}

void MySocketManager::CreateGlobalSocketManager() {
    Log("In create global Socket Manager");
    // The socket is let go before its manager closes, so a late disconnect from it is no longer
    // current and cannot change the flag for the new connection.
    myGlobalSocket.reset();
    isGlobalConnectDone = false;
    Retire(std::move(globalSocketManagerRef));
    globalSocketManagerRef = CreateSocketManager();
}

void MySocketManager::CreateLocalSocketManager() {
    Log("In create local Socket Manager");
    // A pending check belongs to the old connection and would otherwise judge the new one by the
    // earlier drop.
    g_.loop().CancelInvoke(this, kTableLostInvoke);
    mySocket.reset();
    isRoomConnectDone = false;
    // The listener ids belong to sockets of the old manager and mean nothing to those of the new
    // one.
    tableListeners_.clear();
    Retire(std::move(socketManagerRef));
    socketManagerRef = CreateSocketManager(true);
    socketManagerRef->onPongNotReceived = [this] {
        // A seat kept through the drop is watched by WatchLostTable for its whole window.
        if (seatGraceSeconds > 0 && !namespaceForCurrentPlayer.empty()) return;
        ShowPoorInternetConnectivityAndRedirectToLobby();
    };
}

// Closes both connections but keeps the manager objects and sockets, while the Create methods
// replace them.
void MySocketManager::ResetSocketManagers() {
    Log("In Reset Socket ManagerS");
    ResetGlobalSocketManager();
    ResetLocalSocketManager();
}

void MySocketManager::ResetSocketManager(socketio::SocketManager* manager) {
    Log("In Reset Socket Manager");
    // A manager that is still connecting or waiting to reconnect is closed as well, so it cannot connect
    // afterwards.
    if (manager && manager->state() != socketio::ConnectionState::Closed) {
        Log("In Reset Socket Manager:closing connection");
        manager->Close();
    }
}

void MySocketManager::ResetGlobalSocketManager() {
    Log("In Reset Global Socket Manager");
    isGlobalConnectDone = false;
    ResetSocketManager(globalSocketManagerRef.get());
}

void MySocketManager::ResetLocalSocketManager() {
    Log("In Reset Local Socket Manager");
    isRoomConnectDone = false;
    ResetSocketManager(socketManagerRef.get());
}

// ---------------------------------------------------------------------------------------------------------
// Joining and leaving

void MySocketManager::SetGlobalConnection() {
    Log("In SetGlobalConnection");
    // Without internet nothing is created or changed, and the caller gets no result to tell it so.
    if (!g_.CheckingForInternetConnectivity()) return;
    Log("In SetGlobalConnection: Internet working");
    if (!globalSocketManagerRef) CreateGlobalSocketManager();
    auto socket = globalSocketManagerRef->socket("/");
    // Listeners are added once per socket. Installing them again on the same one would handle each
    // event twice, as no ids are kept here for removing them.
    if (socket != myGlobalSocket) {
        myGlobalSocket = socket;
        InstallGlobalHandlers(socket);
    }
    if (!socket->active()) socket->Connect();  // also after a disconnect of the same socket
}

void MySocketManager::SetNamespaceForSocket(const std::string& socketNamespace) {
    // Stored before the check, so an empty name also takes effect: the reconnect and the
    // lost-table check both read it as "no table".
    namespaceForCurrentPlayer = socketNamespace;
    if (socketNamespace.empty() || socketNamespace.front() != '/') {
        g_.logger().Write("Table namespace \"" + socketNamespace + "\" refused");
        return;
    }
    if (!socketManagerRef) CreateLocalSocketManager();
    auto socket = socketManagerRef->socket(socketNamespace);
    // Set before connecting, because the listeners ignore events of a socket that is not the
    // current one.
    mySocket = socket;
    InstallTableHandlers(socket);
    if (!socket->active()) socket->Connect();
}

// Leaving on purpose. The watch, the reconnecting notice and the seat window are cleared before
// the disconnect, so that it is not taken for a lost table. The namespace itself is kept.
void MySocketManager::DisconnectMySocket() {
    Log("in DisconnectMySocket");
    isRoomConnectDone = false;
    g_.loop().CancelInvoke(this, kTableLostInvoke);
    SetTableReconnecting(false);
    seatGraceSeconds = 0;
    if (mySocket) {
        Log("in DisconnectMySocket: calling mysocket.disconnect");
        mySocket->Disconnect();
    }
}

void MySocketManager::DisconnectMyGlobalSocket() {
    Log("in DisconnectMyGlobalSocket");
    isGlobalConnectDone = false;
    if (myGlobalSocket) {
        Log("in DisconnectMySocket: calling myglobalsocket.disconnect");
        myGlobalSocket->Disconnect();
    }
}

// False when the socket is already destroyed, as well as when another one has taken its place.
bool MySocketManager::IsCurrentTableSocket(const std::weak_ptr<socketio::Socket>& socket) const {
    auto s = socket.lock();
    return s && s == mySocket;
}

bool MySocketManager::IsCurrentGlobalSocket(const std::weak_ptr<socketio::Socket>& socket) const {
    auto s = socket.lock();
    return s && s == myGlobalSocket;
}

void MySocketManager::InstallGlobalHandlers(const std::shared_ptr<socketio::Socket>& socket) {
    using socketio::SocketEvent;
    // The listeners live inside the socket, so a shared pointer captured in them would keep the
    // socket alive for ever.
    std::weak_ptr<socketio::Socket> weak = socket;
    socket->On(socketio::kConnect, [this, weak](const SocketEvent&) {
        Log("Receiving Global Connect");
        if (!IsCurrentGlobalSocket(weak)) return;
        isGlobalConnectDone = true;
        g_.HideServerIssuePopup();
    });
    socket->On(socketio::kDisconnect, [this, weak](const SocketEvent&) {
        Log("Receiving Global DisConnect");
        if (IsCurrentGlobalSocket(weak)) isGlobalConnectDone = false;
    });
    socket->On(socketio::kReconnect, [this](const SocketEvent&) { Log("Receiving Global ReConnect"); });
    socket->On(socketio::kReconnecting, [this](const SocketEvent&) { Log("Receiving Global ReConnectING"); });
    socket->On(socketio::kReconnectAttempt,
               [this](const SocketEvent&) { Log("Receiving Global reConnect_attempt"); });
    socket->On(socketio::kReconnectFailed,
               [this](const SocketEvent&) { Log("Receiving Global reConnect failed"); });
    // Failed connection attempts and general errors end in the same method, which tells them apart
    // by their `kind`.
    socket->On(socketio::kConnectError, [this, weak](const SocketEvent& e) {
        if (IsCurrentGlobalSocket(weak)) OnError(e.args);
    });
    socket->On(socketio::kError, [this, weak](const SocketEvent& e) {
        if (IsCurrentGlobalSocket(weak)) OnError(e.args);
    });
    for (std::string_view name : GlobalEventNames()) {
        socket->On(std::string(name), [this, weak](const SocketEvent& e) {
            if (IsCurrentGlobalSocket(weak)) DispatchGlobalEvent(e.name, e.args);
        });
    }
    // A name without a listener still goes to the dispatcher, which logs it as unknown and drops
    // it.
    socket->OnUnhandled([this](const SocketEvent& e) { DispatchGlobalEvent(e.name, e.args); });
}

void MySocketManager::InstallTableHandlers(const std::shared_ptr<socketio::Socket>& socket) {
    using socketio::SocketEvent;
    // Joining the same namespace again reuses its socket: the listeners installed last time go first.
    auto& ids = tableListeners_[socket->nsp()];
    for (int id : ids) socket->Off(id);
    ids.clear();

    std::weak_ptr<socketio::Socket> weak = socket;
    ids.push_back(
        socket->On(socketio::kConnecting, [this](const SocketEvent&) { Log("Receivingroom  connecting"); }));
    ids.push_back(socket->On(socketio::kConnect, [this, weak](const SocketEvent&) {
        Log("Receiving table socket connect");
        if (!IsCurrentTableSocket(weak)) return;
        isRoomConnectDone = true;
        // The connection is back in time: the pending redirect is called off and the table hears
        // that reconnecting is over.
        g_.loop().CancelInvoke(this, kTableLostInvoke);
        SetTableReconnecting(false);
        g_.HideServerIssuePopup();
        // Joining waits for kAssignSocketDelay. Cancelling first means that several connects in
        // quick succession lead to one join.
        g_.loop().CancelInvoke(this, kAssignInvoke);
        g_.loop().Invoke(this, kAssignInvoke, kAssignSocketDelay,
                         [this] { AfterConnectAssignSocketToServer(); });
    }));
    ids.push_back(socket->On(socketio::kReconnect,
                             [this](const SocketEvent&) { Log("Receiving table socket reconnect"); }));
    ids.push_back(socket->On(socketio::kReconnecting,
                             [this](const SocketEvent&) { Log("Receiving table socket reconnecting"); }));
    ids.push_back(socket->On(socketio::kReconnectAttempt, [this](const SocketEvent&) {
        Log("Receiving table socket reconnect attempt");
    }));
    ids.push_back(socket->On(socketio::kReconnectFailed,
                             [this](const SocketEvent&) { Log("Receiving table socket reconnect failed"); }));
    ids.push_back(socket->On(socketio::kDisconnect, [this, weak](const SocketEvent& e) {
        Log("Receiving table socket disconnect");
        // A late disconnect of a namespace already left must not mark the current one as down.
        if (!IsCurrentTableSocket(weak)) return;
        isRoomConnectDone = false;
        // A missing or non-text reason becomes an empty string, which counts as a lost table
        // below.
        const std::string reason = e.args.is_array() && !e.args.empty() && e.args[0].is_string()
                                       ? e.args[0].get<std::string>()
                                       : std::string();
        // A disconnect the client asked for is no loss and starts no watch.
        if (reason != socketio::kReasonClientDisconnect) WatchLostTable();
    }));
    ids.push_back(socket->On(socketio::kConnectError, [this, weak](const SocketEvent& e) {
        if (IsCurrentTableSocket(weak)) OnTableSocketError(e.args);
    }));
    ids.push_back(socket->On("tableInit", [this, weak](const SocketEvent& e) {
        if (!IsCurrentTableSocket(weak)) return;
        // An absent or unusable window means the server keeps no seat: the ping time-out applies.
        double grace = 0;
        if (e.args.is_array() && !e.args.empty() && e.args[0].is_object()) {
            const auto it = e.args[0].find("seatGraceSeconds");
            if (it != e.args[0].end() && it->is_number()) grace = it->get<double>();
        }
        // A value above the maximum is discarded, not cut down to it. Zero, negative numbers and
        // NaN also give 0, and each tableInit of the current table sets the window anew.
        seatGraceSeconds = grace > 0 && grace <= kMaxSeatGraceSeconds ? grace : 0;
    }));
    ids.push_back(socket->On(socketio::kError, [](const SocketEvent&) {}));
    // The table's events are decoded in place, without a tree.
    for (std::string_view name : TableEventNames()) {
        ids.push_back(
            socket->OnRaw(std::string(name),
                          [this, weak](const socketio::RawSocketEvent& e) -> std::optional<protocol::Error> {
                              // An event from a table already left is finished without being
                              // dispatched, so it cannot change the state of the present table.
                              if (!IsCurrentTableSocket(weak)) return e.Finish();
                              return DispatchTableEvent(e);
                          }));
    }
    socket->OnUnhandledRaw([this](const socketio::RawSocketEvent& e) { return DispatchTableEvent(e); });
}

// Runs shortly after the table socket connects, whether for the first time or after a drop. The
// user is announced to the server before the lobby switches to the game screen.
void MySocketManager::AfterConnectAssignSocketToServer() {
    SendMyPlayerUserIdToServer(g_.myUserId, g_.myPlayerIndex, g_.myUserName, g_.myBalance, g_.myAvatarUrl,
                               true);
    if (receivers.lobby) receivers.lobby->GoToGamePlayScreen();
}

// ---------------------------------------------------------------------------------------------------------
// Errors and recovery

void MySocketManager::OnError(const Json& args) {
    ErrorInfo error = ReadError(args);
    // Masked before it is first logged, since the text comes from outside and could repeat the
    // token sent with the connection.
    error.text = Masked(error.text);
    Log("In OnError:" + error.text);
    Logger& platform = g_.logger();
    if (error.code == kInternalError) {
        platform.Write("Internal error!");
        platform.Write(
            "Something went wrong! \n Please check your internet connection or Please Close The App And Try "
            "Again "
            "Later.");
    } else if (error.code == kHandlerError) {
        platform.Write("Exception in an event handler!");
    } else {
        platform.Write("Server error!");
    }
    platform.Write(error.text);
    // Only a failed connection starts the countdown, and the method itself does nothing away from
    // the game screen.
    if (error.code == kInternalError) ShowPoorInternetConnectivityAndRedirectToLobby(kPoorConnectivityTests);
    // Trying again with a token the server refuses would loop for ever: signed out, with the reason.
    if (error.tokenRefused)
        DispatchGlobalEvent("autoLogout", Json::array({Json{{"reason", "session_ended"}}}));
}

// Table errors are just logged. A lost table is handled by the disconnect listener and the
// missed-pong callback.
void MySocketManager::OnTableSocketError(const Json& args) {
    Log("In OnTableSocketError:" + Masked(ReadError(args).text));
}

void MySocketManager::SocketErrorHandling() {
    Log("In socketerrorhandling");
    // Cancelled and set again, so a burst of errors leaves one pending check, counted from the
    // last of them.
    g_.loop().CancelInvoke(this, kRecoveryInvoke);
    g_.loop().Invoke(this, kRecoveryInvoke, kReconnectCheckInterval, [this] { CheckForReConnecting(); });
}

// Polls until the internet is back: while offline it schedules itself again and raises the flag
// that GLOBALS can read through its hook. Once online it lowers the flag, rebuilds the connections
// and hides the notice.
void MySocketManager::CheckForReConnecting() {
    if (g_.CheckingForInternetConnectivityDuringReconnecting()) {
        Log("CheckForReConnecting: In yes internet code");
        isCheckcingForReconnecting = false;
        ReconnectWithSocket();
        g_.HideNoInternetConnectionPopup();
    } else {
        g_.loop().CancelInvoke(this, kRecoveryInvoke);
        g_.loop().Invoke(this, kRecoveryInvoke, kReconnectCheckInterval, [this] { CheckForReConnecting(); });
        isCheckcingForReconnecting = true;
        Log("CheckForReConnecting: In no internet code");
    }
}

void MySocketManager::ReconnectWithSocket() {
    Log("in ReconnectWithSocket");
    // Clears both connect flags along with the managers, so the tests below look at the new
    // connections and not at the old ones.
    CreateSocketRef();
    if (!isGlobalConnectDone) {
        Log("in ReconnectWithSocket:Not-IsGlobalCOnnectDone");
        SetGlobalConnection();
        // Must follow SetGlobalConnection, because this message is sent only when a global socket
        // exists.
        UserConnetToGlobal(g_.myUserId);
        g_.HideLoadingPopupFromGLOBAL();
    }
    // The table is rejoined only if the user is still on the game screen and a namespace is known.
    if (!isRoomConnectDone && g_.currentScreenName == ScreenName::GamePlayScreen &&
        !namespaceForCurrentPlayer.empty()) {
        Log("in ReconnectWithSocket:Not-IsRoomCOnnectDone");
        SetNamespaceForSocket(namespaceForCurrentPlayer);
        // Passes false as the last argument, where the join after a connect event passes true.
        SendMyPlayerUserIdToServer(g_.myUserId, g_.myPlayerIndex, g_.myUserName, g_.myBalance, g_.myAvatarUrl,
                                   false);
        g_.HideLoadingPopupFromGLOBAL();
    }
}

void MySocketManager::WatchLostTable() {
    // The heartbeat only runs on an open connection: a server that is gone (or closed the namespace) would
    // leave the table waiting for ever. Not back within the ping time-out counts as a missed pong.
    double seconds = kTableLostFallbackSeconds;
    // The server states its ping time-out in milliseconds, so 20000 becomes 20 seconds. Before a
    // handshake the fallback applies.
    if (socketManagerRef && socketManagerRef->handshake())
        seconds = static_cast<double>(socketManagerRef->handshake()->pingTimeout) / 1000.0;
    // The seat waits for the grace window: so long the table tries again, saying so.
    const bool keptSeat = seatGraceSeconds > 0 && g_.currentScreenName == ScreenName::GamePlayScreen;
    if (keptSeat) {
        // A drop while the table already reconnects keeps the first window.
        if (isTableReconnecting && g_.loop().IsInvoking(this, kTableLostInvoke)) return;
        // The longer time wins: with a ping time-out of 20 and a seat window of 60 seconds the
        // table waits 60.
        seconds = std::max(seconds, seatGraceSeconds);
        SetTableReconnecting(true);
    }
    // Without a kept seat, a further drop starts the wait again from the beginning.
    g_.loop().CancelInvoke(this, kTableLostInvoke);
    g_.loop().Invoke(this, kTableLostInvoke, seconds, [this] {
        // The reconnecting notice ends first, whatever follows. The redirect is then skipped if
        // the table came back or no namespace is set.
        SetTableReconnecting(false);
        if (isRoomConnectDone || namespaceForCurrentPlayer.empty()) return;
        g_.logger().Write("The table connection did not come back");
        ShowPoorInternetConnectivityAndRedirectToLobby();
    });
}

void MySocketManager::SetTableReconnecting(bool on) {
    // Repeated calls with the same value stop here, so the table receiver hears only real changes.
    if (isTableReconnecting == on) return;
    isTableReconnecting = on;
    Log(on ? "table reconnecting" : "table reconnecting over");
    if (receivers.table) receivers.table->OnTableReconnecting(on);
}

// Looks at the connection once a second and stops quietly at the first sign of being online. With
// a timeout of 3 it tests after 1, 2 and 3 seconds, and if all three fail the notice comes up.
Routine MySocketManager::PoorConnectivityCountdown(int timeout) {
    for (int i = 0; i < timeout; ++i) {
        co_await WaitForSeconds{1.0};
        if (IsOnline(g_.device().GetReachability())) co_return;
    }
    ShowPoorInternetConnectivityAndRedirectToLobby();
}

void MySocketManager::ShowPoorInternetConnectivityAndRedirectToLobby(int timeout) {
    // A timeout of zero or less skips the countdown and shows the notice at once.
    if (timeout <= 0) {
        ShowPoorInternetConnectivityAndRedirectToLobby();
        return;
    }
    if (g_.currentScreenName != ScreenName::GamePlayScreen) return;
    // Every failed attempt of a reconnecting connection reports an error: one countdown at a time.
    if (g_.loop().IsRoutineRunning(this, kCountdownRoutine)) return;
    g_.loop().StartRoutine(this, kCountdownRoutine, PoorConnectivityCountdown(timeout));
}

// Shows the notice and leaves the table kRedirectNoticeSeconds later. The pending timer also marks
// the notice as being up, so calls in the meantime change nothing.
void MySocketManager::ShowPoorInternetConnectivityAndRedirectToLobby() {
    if (g_.currentScreenName != ScreenName::GamePlayScreen) return;
    if (g_.loop().IsInvoking(this, kRedirectInvoke)) return;  // a notice is already up
    if (ScreenHooks* screen = g_.CurrentScreen()) screen->ShowNoInternetConnectionPopup();
    g_.loop().Invoke(this, kRedirectInvoke, kRedirectNoticeSeconds, [this] {
        // Hidden before the screen is tested, so the notice goes away even if the user has left
        // the table.
        if (ScreenHooks* table = g_.Table()) table->HideNoInternetConnectionPopup();
        // The user may have left the table meanwhile; leaving twice would disturb the lobby.
        if (g_.currentScreenName != ScreenName::GamePlayScreen) return;
        if (receivers.table) receivers.table->OnTableConnectionLost();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Sending

bool MySocketManager::HasSocket(Channel channel) const {
    // Tells whether a socket object exists, not whether it is connected.
    return static_cast<bool>(channel == Channel::Global ? myGlobalSocket : mySocket);
}

void MySocketManager::Emit(Channel channel, std::string_view event, std::optional<Json> payload,
                           std::optional<AckHandler> ack) {
    const auto& socket = channel == Channel::Global ? myGlobalSocket : mySocket;
    if (!socket) {
        g_.logger().Write(std::string("Not sent (no ") + ToString(channel) +
                          " socket): " + std::string(event));
        return;
    }
    Json args = Json::array();
    // Without a payload the event goes out with an empty argument list, not with a null argument.
    if (payload) args.push_back(std::move(*payload));
    bool sent = false;
    if (ack) {
        AckHandler handler = std::move(*ack);
        // The acknowledgement can arrive long after this call, so the lambda owns the handler. It
        // is tested because the optional may hold an empty function.
        sent = socket->Emit(event, std::move(args), [handler = std::move(handler)](const Json& a) {
            if (handler) handler(a);
        });
    } else {
        sent = socket->Emit(event, std::move(args));
    }
    // A refused send is only logged: nothing is queued here, and the caller is not told.
    if (!sent)
        g_.logger().Write(std::string("Not sent on the ") + ToString(channel) +
                          " socket: " + std::string(event));
}

}  // namespace mirvo
