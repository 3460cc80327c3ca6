#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/Emitter.h"
#include "mirvo/net/GlobalChannel.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/Routine.h"
#include "mirvo/socketio/SocketManager.h"

namespace mirvo {

class GLOBALS;

namespace net_detail {
// Constructed before the message catalogues, which keep a reference to it.
struct ReceiversHolder {
    NetReceivers receivers;
};
}  // namespace net_detail

// Owns the two real-time connections (global and table), creates, resets and recovers them, sends every
// outgoing message (through the catalogues it derives from) and dispatches every incoming one.
//
// The screens plug in through `receivers` (table screen, lobby, launch screen); popups are reached through
// GLOBALS' routing. On every connect of the table namespace this object itself announces the player
// (assignSocket with isOnConnectTime true, 0.2 s later) and calls the lobby's GoToGamePlayScreen; a lost
// table connection (a missed pong, or a namespace not connected again within the ping time-out) shows the
// table screen's no-internet popup and, 2 s later, tells the table sink the connection is lost.
class MySocketManager : public AppComponent,
                        public net_detail::ReceiversHolder,
                        public MessageEmitter,
                        public GlobalChannelMessages,
                        public TableChannelMessages {
  public:
    static MySocketManager* instance;

    // Seconds between two recovery checks while the device is offline.
    static constexpr double kReconnectCheckInterval = 4.0;
    // Online tests (one a second) before a lost connection sends the user back to the lobby.
    static constexpr int kPoorConnectivityTests = 10;
    // How long the no-internet notice stays up before the redirect.
    static constexpr double kRedirectNoticeSeconds = 2.0;
    // Delay between the table namespace's connect and the player announcement.
    static constexpr double kAssignSocketDelay = 0.2;
    // How long a lost table connection may stay away when its ping time-out is not known yet.
    static constexpr double kTableLostFallbackSeconds = 20.0;
    // The longest seat grace window a server may announce; a longer one is not trusted.
    static constexpr double kMaxSeatGraceSeconds = 600.0;
    // The longest wait between two connection attempts of the table.
    static constexpr double kTableReconnectDelayMaxMs = 1000;

    MySocketManager(GLOBALS& globals, socketio::TransportFactory factory);
    ~MySocketManager() override;

    // ---- Fields
    std::unique_ptr<socketio::SocketManager> globalSocketManagerRef;
    std::shared_ptr<socketio::Socket> myGlobalSocket;
    std::unique_ptr<socketio::SocketManager> socketManagerRef;
    std::shared_ptr<socketio::Socket> mySocket;
    std::string namespaceForCurrentPlayer;
    bool isGlobalConnectDone = false;
    bool isRoomConnectDone = false;
    bool isCheckcingForReconnecting = false;
    // How long the server keeps the seat of a dropped connection (its tableInit says; 0: it does not).
    double seatGraceSeconds = 0;
    // The table connection dropped and is being brought back while the seat waits.
    bool isTableReconnecting = false;

    // ---- Connections
    void CreateSocketRef();
    void CreateGlobalSocketManager();
    void CreateLocalSocketManager();
    void ResetSocketManagers();
    void ResetGlobalSocketManager();
    void ResetLocalSocketManager();
    void SetGlobalConnection();
    void SetNamespaceForSocket(const std::string& socketNamespace) override;
    void DisconnectMySocket() override;
    void DisconnectMyGlobalSocket();

    // ---- Recovery
    void SocketErrorHandling();
    void CheckForReConnecting();
    void ReconnectWithSocket();
    void ShowPoorInternetConnectivityAndRedirectToLobby(int timeout);
    void ShowPoorInternetConnectivityAndRedirectToLobby();

    // ---- Error handlers (`args` as the connection layer reports them: [{"kind", "message"}])
    void OnError(const Json& args);
    void OnTableSocketError(const Json& args);

    // The base address both connections use (the live or the development server).
    std::string ServerAddress() const;
    // The connection settings of both managers, with the user's token for the handshake.
    socketio::ManagerOptions ConnectionOptions() const;

    // ---- MessageEmitter
    void Emit(Channel channel, std::string_view event, std::optional<Json> payload,
              std::optional<AckHandler> ack) override;
    bool HasSocket(Channel channel) const override;

  private:
    std::unique_ptr<socketio::SocketManager> CreateSocketManager(bool table = false);
    void ResetSocketManager(socketio::SocketManager* manager);
    void Retire(std::unique_ptr<socketio::SocketManager> manager);
    void InstallGlobalHandlers(const std::shared_ptr<socketio::Socket>& socket);
    void InstallTableHandlers(const std::shared_ptr<socketio::Socket>& socket);
    bool IsCurrentTableSocket(const std::weak_ptr<socketio::Socket>& socket) const;
    bool IsCurrentGlobalSocket(const std::weak_ptr<socketio::Socket>& socket) const;
    void AfterConnectAssignSocketToServer();
    Routine PoorConnectivityCountdown(int timeout);
    // After a table connection lost without the user leaving: redirects to the lobby, as for a missed pong,
    // unless the namespace connects again within the ping time-out, or within the seat's grace window when
    // the server keeps the seat (the table shows it reconnects meanwhile).
    void WatchLostTable();
    void SetTableReconnecting(bool on);
    void Log(std::string_view line) const;

    // The platform log as the connection layer writes to it, with the user's token masked out of every line
    // (error texts of a transport may quote the handshake address).
    class MaskingLogger : public Logger {
      public:
        explicit MaskingLogger(const MySocketManager& owner) : owner_(owner) {}
        void Write(std::string_view line) override;

      private:
        const MySocketManager& owner_;
    };
    std::string Masked(std::string_view text) const;

    GLOBALS& g_;
    socketio::TransportFactory factory_;
    MaskingLogger maskingLogger_{*this};
    // Listener ids installed on each table socket of the current table manager, by namespace.
    std::map<std::string, std::vector<int>, std::less<>> tableListeners_;
    std::vector<std::unique_ptr<socketio::SocketManager>> retired_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace mirvo
