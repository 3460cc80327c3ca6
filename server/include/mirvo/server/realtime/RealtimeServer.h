#pragma once

#include "mirvo/protocol/Codec.h"
#include "mirvo/protocol/SocketIo.h"
#include "mirvo/server/Clock.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/HttpFront.h"
#include "mirvo/server/Rewards.h"
#include "mirvo/server/WebService.h"
#include "mirvo/server/game/Scheduler.h"
#include "mirvo/server/game/TableManager.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace mirvo::server::net {
class RefusalLog;
}

namespace mirvo::server::realtime {

using Json = nlohmann::ordered_json;

// The Socket.IO side of the server on the HTTP port: Engine.IO 3 sessions over WebSocket, the client-driven
// heartbeat, the root (global) channel and one namespace per table, every connection authenticated by its
// bearer token. Runs on the thread of `io`, beside the front and the table timers.
class RealtimeServer final {
  public:
    struct Options {
        bool benchEcho = false;  // answer "benchEcho" with its own arguments (load tests only)
        int adminPollMs = 1000;  // how often admin events are looked for
        FrontSettings front;     // event and chat rates, refusal log interval
    };

    RealtimeServer(boost::asio::io_context& io, game::RealtimeSettings settings, const ServerConfig& config,
                   WebService& service, Database& db, const Clock& clock, game::Scheduler& scheduler,
                   Options options);
    ~RealtimeServer();
    RealtimeServer(const RealtimeServer&) = delete;
    RealtimeServer& operator=(const RealtimeServer&) = delete;

    // Takes "/socket.io/" upgrades of the front and installs the table manager as its seat registry.
    void Attach(HttpFront& front);

    game::TableManager& tables() { return *manager; }
    std::size_t Connections() const { return sessions.size(); }

  private:
    struct Session;

    bool Accept(HttpFront::Request& request, HttpFront::Upgrade& upgrade);
    void Open(const std::shared_ptr<Session>& s);
    void Read(const std::shared_ptr<Session>& s);
    void WriteNext(const std::shared_ptr<Session>& s);
    void WatchHeartbeat(const std::shared_ptr<Session>& s);
    bool Admit(Session& s, const std::string& nsp, const std::string& event,
               std::optional<std::uint64_t> ackId);
    void Refused(Session& s, const std::string& kind, const std::string& line);
    void OnText(Session& s, std::string_view text);
    bool EchoInPlace(Session& s, const protocol::FrameHead& head);
    void OnPacket(Session& s, protocol::Packet packet);
    void OnGlobalEvent(Session& s, const std::string& name, const Json& payload, const Json& args,
                       std::optional<std::uint64_t> ackId);
    void OnTableEvent(Session& s, const std::string& nsp, std::int64_t tableId, const std::string& name,
                      const Json& payload, std::optional<std::uint64_t> ackId);
    void Close(Session& s, const std::string& why);
    void Forget(std::uint64_t sessionId);
    void CloseEndedSessions(std::int64_t userId);
    void SendRaw(Session& s, std::string frame);
    void Emit(Session& s, const std::string& nsp, const std::string& event, const Json& payload);
    void Ack(Session& s, const std::string& nsp, std::optional<std::uint64_t> ackId, const Json& args);
    void ToTable(const game::TableMessage& m);
    void ToSeat(std::int64_t tableId, std::int64_t userId, const std::string& event, const Json& payload);
    void ToUser(std::int64_t userId, const std::string& event, const Json& payload);
    void RestartHeartbeat(Session& s);
    void PollAdminEvents();
    void SchedulePoll();
    void PayDailyReward(std::int64_t userId);
    void PushInvitation(std::int64_t userId, const std::string& senderName);

    boost::asio::io_context& io;
    game::RealtimeSettings settings;
    const ServerConfig& config;
    WebService& service;
    Database& db;
    const Clock& clock;
    Options options;
    protocol::Limits limits;
    Rewards rewards;
    std::shared_ptr<game::TableManager> manager;
    std::map<std::uint64_t, std::shared_ptr<Session>> sessions;
    std::map<std::int64_t, std::set<std::uint64_t>> tableSessions;   // table id -> sessions on its namespace
    std::map<std::int64_t, std::set<std::uint64_t>> globalSessions;  // user id -> sessions that announced him
    std::uint64_t nextSessionId = 1;
    std::unique_ptr<net::RefusalLog> refusals;
    boost::asio::steady_timer adminTimer;
    std::shared_ptr<bool> alive;  // false once this server is gone, for completions still in flight
};

}  // namespace mirvo::server::realtime
