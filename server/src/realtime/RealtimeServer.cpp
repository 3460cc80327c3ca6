#include "mirvo/server/realtime/RealtimeServer.h"

#include "mirvo/server/PushProvider.h"

#include "../Util.h"
#include "mirvo/msgcode/MessageCode.h"
#include "mirvo/protocol/EngineIo.h"
#include "mirvo/protocol/SocketIo.h"
#include "mirvo/server/AppStore.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtHttpServer/QHttpServerRequest>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>

#include <algorithm>

namespace mirvo::server::realtime {

using namespace mirvo::literals;

namespace {

constexpr const char* kTablePrefix = "/table-";

std::int64_t IntField(const Json& payload, const char* key, std::int64_t fallback = -1) {
    if (!payload.is_object()) return fallback;
    auto it = payload.find(key);
    if (it == payload.end()) return fallback;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
    if (it->is_string())
        if (auto v = ParseInt(Trim(it->get<std::string>()))) return *v;
    return fallback;
}

Json Refusal(const std::string& why) {
    return Json::array({Json{{"status", false}, {"message", why}}});
}

Json Accepted(Json extra = Json::object()) {
    Json j{{"status", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return Json::array({std::move(j)});
}

std::string NewSid() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string sid;
    for (int i = 0; i < 20; ++i) sid += alphabet[QRandomGenerator::system()->bounded(64)];
    return sid;
}

// "/table-52" -> 52; 0 for anything else.
std::int64_t TableOfNamespace(const std::string& nsp) {
    if (nsp.rfind(kTablePrefix, 0) != 0) return 0;
    const std::string digits = nsp.substr(std::char_traits<char>::length(kTablePrefix));
    if (digits.empty() || digits.size() > 15 || digits.front() == '0') return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return std::stoll(digits);
}

}  // namespace

struct RealtimeServer::Session {
    std::uint64_t id = 0;
    std::unique_ptr<QWebSocket> ws;
    std::int64_t userId = 0;
    std::map<std::string, std::int64_t> tables;  // joined table namespaces
    QTimer* heartbeat = nullptr;
    bool closing = false;
    bool announced = false;  // sent userConnected
};

RealtimeServer::RealtimeServer(game::RealtimeSettings settingsIn, const ServerConfig& config,
                               WebService& service, Database& db, const Clock& clock,
                               game::Scheduler& scheduler, Options options)
    : settings(std::move(settingsIn)),
      config(config),
      service(service),
      db(db),
      clock(clock),
      options(options),
      rewards(db, service.ledger(), config, clock) {
    limits.maxFrameBytes = settings.maxFrameBytes;
    game::TableManager::Hooks hooks;
    hooks.toTable = [this](const game::TableMessage& m) { ToTable(m); };
    hooks.toSeat = [this](std::int64_t t, std::int64_t u, const std::string& e, const Json& p) {
        ToSeat(t, u, e, p);
    };
    hooks.toUser = [this](std::int64_t u, const std::string& e, const Json& p) { ToUser(u, e, p); };
    hooks.invited = [this](std::int64_t u, const std::string& sender) { PushInvitation(u, sender); };
    manager = std::make_shared<game::TableManager>(settings, config, service.ledger(), service.accounts(),
                                                   scheduler, std::move(hooks));
    manager->UsePersistence(db);
    adminTimer = new QTimer(this);
    connect(adminTimer, &QTimer::timeout, this, [this] { PollAdminEvents(); });
    adminTimer->start(std::max(50, options.adminPollMs));
}

RealtimeServer::~RealtimeServer() {
    for (auto& [id, s] : sessions) {
        s->closing = true;
        if (s->ws) s->ws->disconnect();
    }
    // The tables go with this server (their timers live on its scheduler).
    service.SetTableRegistry(std::make_shared<SimpleTableRegistry>());
}

void RealtimeServer::Attach(HttpFront& front) {
    service.SetTableRegistry(manager);
    front.SetSocketIoHandler([this](const QHttpServerRequest& request, QTcpSocket* socket) {
        const QUrlQuery query(request.url());
        bool upgrade = false;
        std::string authorization;
        for (const auto& [name, value] : request.headers()) {
            const QByteArray lower = name.toLower();
            if (lower == "upgrade" && value.toLower() == "websocket") upgrade = true;
            if (lower == "authorization") authorization = value.toStdString();
        }
        // Only Engine.IO 3 over WebSocket; anything else is answered by the web service as unknown.
        if (!upgrade || query.queryItemValue("EIO") != "3" ||
            query.queryItemValue("transport") != "websocket")
            return false;
        handshakeAuth[socket->peerPort()] = authorization;
        return true;
    });
    connect(&front, &QAbstractHttpServer::newWebSocketConnection, this,
            [this, &front] { OnNewConnections(front); });
}

void RealtimeServer::OnNewConnections(HttpFront& front) {
    while (front.hasPendingWebSocketConnections()) {
        auto ws = front.nextPendingWebSocketConnection();
        if (ws) Open(std::move(ws));
    }
}

void RealtimeServer::Open(std::unique_ptr<QWebSocket> socket) {
    auto s = std::make_unique<Session>();
    s->id = nextSessionId++;
    Session& session = *s;
    QWebSocket* ws = socket.get();
    session.ws = std::move(socket);
    ws->setMaxAllowedIncomingFrameSize(settings.maxFrameBytes);
    ws->setMaxAllowedIncomingMessageSize(settings.maxFrameBytes);
    const std::uint64_t id = session.id;
    // Queued, so a session is never dropped inside a call that still uses it.
    connect(
        ws, &QWebSocket::disconnected, this, [this, id] { Forget(id); }, Qt::QueuedConnection);
    sessions.emplace(id, std::move(s));

    if (sessions.size() > static_cast<std::size_t>(settings.maxConnections)) {
        Log("refused a real-time connection: " + std::to_string(settings.maxConnections) + " already open");
        session.closing = true;
        ws->close(QWebSocketProtocol::CloseCodeTooMuchData, "too many connections");
        return;
    }

    // The bearer token: the handshake's "token" query key, or its Authorization header.
    std::string authorization;
    if (auto it = handshakeAuth.find(ws->peerPort()); it != handshakeAuth.end()) {
        authorization = it->second;
        handshakeAuth.erase(it);
    }
    const QUrlQuery query(ws->requestUrl());
    const std::string token = query.queryItemValue("token", QUrl::FullyDecoded).toStdString();
    if (!token.empty()) authorization = token;
    if (authorization.empty()) authorization = ws->request().rawHeader("Authorization").toStdString();
    std::optional<std::int64_t> user;
    if (!authorization.empty()) user = service.accounts().Authenticate(authorization);

    protocol::OpenInfo open;
    open.sid = NewSid();
    open.pingInterval = settings.pingIntervalMs;
    open.pingTimeout = settings.pingTimeoutMs;
    SendRaw(session, protocol::OpenFrame(open));
    if (!user) {
        Log(std::string("refused a real-time connection: ") +
            (authorization.empty() ? "no token" : "bad token"));
        if (auto frame = protocol::ErrorFrame("/", Json("invalid_token"))) SendRaw(session, *frame);
        Close(session, "unauthenticated");
        return;
    }
    session.userId = *user;
    connect(ws, &QWebSocket::textMessageReceived, this, [this, id](const QString& text) {
        auto it = sessions.find(id);
        if (it != sessions.end() && !it->second->closing) OnText(*it->second, text);
    });
    connect(ws, &QWebSocket::binaryMessageReceived, this, [this, id](const QByteArray&) {
        auto it = sessions.find(id);
        if (it != sessions.end()) Close(*it->second, "binary frame");
    });
    session.heartbeat = new QTimer(ws);
    session.heartbeat->setSingleShot(true);
    connect(session.heartbeat, &QTimer::timeout, this, [this, id] {
        auto it = sessions.find(id);
        if (it != sessions.end()) Close(*it->second, "ping timeout");
    });
    RestartHeartbeat(session);
    if (auto frame = protocol::ConnectFrame("/")) SendRaw(session, *frame);
}

void RealtimeServer::RestartHeartbeat(Session& s) {
    if (s.heartbeat) s.heartbeat->start(settings.pingIntervalMs + settings.pingTimeoutMs);
}

void RealtimeServer::SendRaw(Session& s, const std::string& frame) {
    if (!s.ws || s.closing) return;
    s.ws->sendTextMessage(QString::fromUtf8(frame.data(), static_cast<qsizetype>(frame.size())));
}

void RealtimeServer::Emit(Session& s, const std::string& nsp, const std::string& event, const Json& payload) {
    auto frame = protocol::EventFrame(nsp, event, Json::array({payload}), std::nullopt, limits);
    if (!frame) {
        Log("event " + event + " not sent: " + frame.error().message);
        return;
    }
    SendRaw(s, *frame);
}

void RealtimeServer::Ack(Session& s, const std::string& nsp, std::optional<std::uint64_t> ackId,
                         const Json& args) {
    if (!ackId) return;
    auto frame = protocol::AckFrame(nsp, *ackId, args, limits);
    if (frame) SendRaw(s, *frame);
}

void RealtimeServer::Close(Session& s, const std::string& why) {
    if (s.closing) return;
    Log("closing real-time connection " + std::to_string(s.id) + " of user " + std::to_string(s.userId) +
        ": " + why);
    SendRaw(s, protocol::CloseFrame());
    s.closing = true;
    if (s.heartbeat) s.heartbeat->stop();
    const std::uint64_t id = s.id;
    s.ws->close(QWebSocketProtocol::CloseCodeNormal, QString::fromStdString(why));
    // A peer that never answers the close handshake is let go all the same.
    QTimer::singleShot(2000, this, [this, id] {
        auto it = sessions.find(id);
        if (it != sessions.end() && it->second->ws) it->second->ws->abort();
    });
}

void RealtimeServer::Forget(std::uint64_t id) {
    auto it = sessions.find(id);
    if (it == sessions.end()) return;
    Session& s = *it->second;
    for (const auto& [nsp, tableId] : s.tables) {
        manager->SetConnected(tableId, s.userId, false);
        tableSessions[tableId].erase(id);
        if (tableSessions[tableId].empty()) tableSessions.erase(tableId);
    }
    if (auto g = globalSessions.find(s.userId); g != globalSessions.end()) {
        g->second.erase(id);
        if (g->second.empty()) globalSessions.erase(g);
    }
    std::unique_ptr<Session> owned = std::move(it->second);
    sessions.erase(it);
    if (owned->ws) {
        owned->ws->disconnect(this);
        owned->ws.release()->deleteLater();
    }
}

void RealtimeServer::OnText(Session& s, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    auto decoded = protocol::DecodeFrame(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), limits);
    if (!decoded) {
        Close(s, std::string("malformed frame (") + protocol::ToString(decoded.error().code) + ")");
        return;
    }
    protocol::Frame& frame = *decoded;
    switch (frame.engine.type) {
        case protocol::EngineType::Ping:
            RestartHeartbeat(s);
            SendRaw(s, protocol::EncodeEngineFrame(protocol::EngineType::Pong, frame.engine.data));
            return;
        case protocol::EngineType::Close:
            Close(s, "closed by the client");
            return;
        case protocol::EngineType::Message:
            if (frame.packet) OnPacket(s, std::move(*frame.packet));
            return;
        default:
            return;  // pong, upgrade and noop mean nothing on a WebSocket-only session
    }
}

void RealtimeServer::OnPacket(Session& s, protocol::Packet packet) {
    using protocol::PacketType;
    const std::string nsp = packet.nsp;
    const bool root = nsp == "/";
    const auto joined = s.tables.find(nsp);
    switch (packet.type) {
        case PacketType::Connect: {
            if (root) return;
            const std::int64_t tableId = TableOfNamespace(nsp);
            // The reason is the error's text: an unknown table, or a private table the user is not invited
            // to.
            const std::string refusal =
                tableId ? manager->JoinRefusal(tableId, s.userId) : "Invalid namespace";
            if (!refusal.empty()) {
                Log("refused namespace " + nsp + " for user " + std::to_string(s.userId) + ": " + refusal);
                if (auto frame = protocol::ErrorFrame(nsp, Json(refusal))) SendRaw(s, *frame);
                return;
            }
            if (joined == s.tables.end()) {
                s.tables[nsp] = tableId;
                tableSessions[tableId].insert(s.id);
                manager->SetConnected(tableId, s.userId, true);
            }
            if (auto frame = protocol::ConnectFrame(nsp)) SendRaw(s, *frame);
            return;
        }
        case PacketType::Disconnect:
            if (joined != s.tables.end()) {
                manager->SetConnected(joined->second, s.userId, false);
                tableSessions[joined->second].erase(s.id);
                s.tables.erase(joined);
            }
            return;
        case PacketType::Event: {
            if (!root && joined == s.tables.end()) {
                Log("dropped an event for namespace " + nsp + " not joined by user " +
                    std::to_string(s.userId));
                return;
            }
            auto event = protocol::ToEvent(std::move(packet));
            if (!event) {
                Close(s, "malformed event");
                return;
            }
            const Json payload = event->args.empty() ? Json() : event->args[0];
            const std::uint64_t id = s.id;
            const std::int64_t user = s.userId;
            try {
                if (root) {
                    OnGlobalEvent(s, event->name, payload, event->args, event->ackId);
                } else {
                    OnTableEvent(s, nsp, joined->second, event->name, payload, event->ackId);
                }
            } catch (const std::exception& e) {
                // A fault of the server (the database, most likely): the client shows its server-issue
                // notice.
                Log("fault while handling " + event->name + " from user " + std::to_string(user) + ": " +
                    e.what());
                auto it = sessions.find(id);
                if (it == sessions.end()) return;
                Emit(*it->second, nsp, "serverIssue", Json::object());
                Ack(*it->second, nsp, event->ackId, Refusal("server_error"));
            }
            return;
        }
        default:
            return;  // acknowledgements and errors from a client carry nothing the server uses
    }
}

// ---- table channel ----

void RealtimeServer::OnTableEvent(Session& s, const std::string& nsp, std::int64_t tableId,
                                  const std::string& name, const Json& payload,
                                  std::optional<std::uint64_t> ackId) {
    const std::uint64_t id = s.id;
    auto outcome = manager->OnEvent(tableId, s.userId, name, payload);
    // The table side may have sent on this session meanwhile; it is still alive (closing happens later).
    auto it = sessions.find(id);
    if (it == sessions.end()) return;
    for (const auto& [event, body] : outcome.direct) Emit(*it->second, nsp, event, body);
    Ack(*it->second, nsp, ackId, outcome.ack);
}

void RealtimeServer::ToTable(const game::TableMessage& m) {
    auto t = tableSessions.find(m.tableId);
    if (t == tableSessions.end()) return;
    const std::string nsp = kTablePrefix + std::to_string(m.tableId);
    auto frame = protocol::EventFrame(nsp, m.event, Json::array({m.payload}), std::nullopt, limits);
    if (!frame) {
        Log("event " + m.event + " not sent: " + frame.error().message);
        return;
    }
    for (std::uint64_t id : std::vector<std::uint64_t>(t->second.begin(), t->second.end())) {
        auto it = sessions.find(id);
        if (it == sessions.end()) continue;
        Session& s = *it->second;
        if (m.exceptUser && s.userId == m.exceptUser) continue;
        if (!m.to.includes(manager->PlayerIdOf(m.tableId, s.userId))) continue;
        SendRaw(s, *frame);
    }
}

void RealtimeServer::ToSeat(std::int64_t tableId, std::int64_t userId, const std::string& event,
                            const Json& payload) {
    auto t = tableSessions.find(tableId);
    if (t == tableSessions.end()) return;
    const std::string nsp = kTablePrefix + std::to_string(tableId);
    for (std::uint64_t id : std::vector<std::uint64_t>(t->second.begin(), t->second.end())) {
        auto it = sessions.find(id);
        if (it != sessions.end() && it->second->userId == userId) Emit(*it->second, nsp, event, payload);
    }
}

void RealtimeServer::ToUser(std::int64_t userId, const std::string& event, const Json& payload) {
    auto g = globalSessions.find(userId);
    if (g == globalSessions.end()) return;
    for (std::uint64_t id : std::vector<std::uint64_t>(g->second.begin(), g->second.end())) {
        auto it = sessions.find(id);
        if (it != sessions.end()) Emit(*it->second, "/", event, payload);
    }
}

// An invitee without a lobby connection hears of the invitation through the push service, when his account
// names a registered device.
void RealtimeServer::PushInvitation(std::int64_t userId, const std::string& senderName) {
    if (auto g = globalSessions.find(userId); g != globalSessions.end() && !g->second.empty()) return;
    auto user = service.accounts().Find(userId);
    if (!user || user->deviceId.empty()) return;
    PushProvider push(config.pushService, db, clock);
    if (push.Queue(user->deviceId, "Mirvo Teen Patti", senderName + " invites you to a private table."))
        Log("pushed a private-table invitation to user " + std::to_string(userId));
}

// ---- global channel ----

void RealtimeServer::PayDailyReward(std::int64_t userId) {
    auto reward = rewards.ClaimDailyReward(userId);
    if (!reward.ok) return;
    manager->CreditSeat(userId, reward.amount);
    ToUser(userId, "dailyRewards", Json{{"balance", reward.balance}});
}

void RealtimeServer::OnGlobalEvent(Session& s, const std::string& name, const Json& payload, const Json& args,
                                   std::optional<std::uint64_t> ackId) {
    const std::int64_t user = s.userId;
    auto refuse = [&](const std::string& why) {
        Log("refused " + name + " from user " + std::to_string(user) + ": " + why);
        Ack(s, "/", ackId, Refusal(why));
    };
    auto names = [&](const char* key) { return IntField(payload, key) == user; };

    if (name == "benchEcho" && options.benchEcho) {
        Ack(s, "/", ackId, args);
        return;
    }
    if (name == "userConnected") {
        if (!names("userId")) return refuse("names_another_user");
        s.announced = true;
        globalSessions[user].insert(s.id);
        Ack(s, "/", ackId, Accepted());
        PayDailyReward(user);
        PollAdminEvents();
        return;
    }
    if (name == "getPvtInvitations") {
        if (!names("userId")) return refuse("names_another_user");
        Ack(s, "/", ackId, Accepted());
        Emit(s, "/", "pvtTableInvitations", manager->InvitationsOf(user));
        return;
    }
    if (name == "pvtInviteResponse") {
        if (!names("userId")) return refuse("names_another_user");
        const std::string status = payload.is_object() ? payload.value("inviteStatus", std::string()) : "";
        if (status != "accepted" && status != "declined") return refuse("invalid_payload");
        const std::uint64_t id = s.id;
        Json reply =
            manager->RespondToInvitation(user, IntField(payload, "tableId", 0), status == "accepted");
        auto it = sessions.find(id);
        if (it == sessions.end()) return;
        Ack(*it->second, "/", ackId, Accepted());
        if (!reply.is_null()) Emit(*it->second, "/", "pvtInviteResponseACK", reply);
        ToUser(user, "pvtTableInvitationsCount", Json{{"count", manager->InvitationsOf(user).size()}});
        return;
    }
    if (name == "redeemBonus") {
        if (!names("userId")) return refuse("names_another_user");
        auto result = rewards.ClaimRedeemBonus(user);
        if (result.ok) {
            manager->CreditSeat(user, result.amount);
            Ack(s, "/", ackId, Accepted());
            Emit(s, "/", "redeemBonus",
                 Json{{"status", true}, {"balance", result.balance}, {"amount", result.amount}});
        } else {
            // The client counted the chips in already; the current balance puts its header right, and the
            // seconds since the last payment its countdown.
            refuse(std::string(result.code));
            Json answer{{"status", false}, {"message", std::string(result.code)}};
            if (result.code == "redeem_bonus_not_ready"_msg) {
                answer["balance"] = result.balance;
                answer["redeem_bonus_sec"] = result.elapsed;
            }
            Emit(s, "/", "redeemBonus", answer);
        }
        return;
    }
    if (name == "purchaseVariations") {
        if (!names("iUserId")) return refuse("names_another_user");
        const std::string code = std::to_string(IntField(payload, "iVariationId", 0));
        const Json* variation = nullptr;
        for (const auto& v : config.variations)
            if (v.is_object() && v.value("code", std::string()) == code) variation = &v;
        if (!variation) return refuse("variation_not_found");
        auto account = service.accounts().Find(user);
        if (!account) return refuse("invalid_token");
        std::vector<std::string> unlocked;
        for (std::size_t pos = 0; pos <= account->unlockedVariations.size();) {
            std::size_t end = account->unlockedVariations.find(',', pos);
            if (end == std::string::npos) end = account->unlockedVariations.size();
            std::string piece = Trim(std::string_view(account->unlockedVariations).substr(pos, end - pos));
            if (!piece.empty()) unlocked.push_back(piece);
            pos = end + 1;
        }
        // An unlock is charged once: a variation already owned or not locked is not sold.
        if (std::find(unlocked.begin(), unlocked.end(), code) != unlocked.end())
            return refuse("variation_already_unlocked");
        if (variation->value("eIsLocked", std::string()) != "Locked") return refuse("variation_not_locked");
        // Chips at stake in a deal stay at the table until it ends.
        if (manager->InRunningDeal(user)) return refuse("deal_in_progress");
        const auto price = ParseInt(Trim(variation->value("iChipsToUnlock", std::string("0"))));
        if (!price || *price < 0) return refuse("variation_not_found");
        Database::Transaction txn(db);
        auto posted = service.ledger().Post(user, LedgerKind::Purchase, -*price, "Variation " + code);
        if (!posted.ok()) return refuse("not_enough_balance");
        unlocked.push_back(code);
        std::string list;
        for (const auto& c : unlocked) list += (list.empty() ? "" : ",") + c;
        db.Run("UPDATE users SET unlocked_variations = ? WHERE id = ?", list, user);
        txn.Commit();
        Ack(s, "/", ackId, Accepted());
        Emit(s, "/", "purchaseVariations", Json{{"balance", posted.balance}, {"vUnlockedVariations", list}});
        return;
    }
    if (name == "purchaseChips") {
        if (!names("userId")) return refuse("names_another_user");
        // Chips are credited only for a store receipt of this account, once.
        const auto it = payload.find("receipt");
        const std::string receipt = it != payload.end() && it->is_string() ? it->get<std::string>() : "";
        std::optional<std::int64_t> claimed;
        if (payload.contains("chips")) claimed = IntField(payload, "chips", -1);
        auto redeemed = RedeemStoreReceipt(service.ledger(), config.storePublicKey, settings.Packs(), user,
                                           receipt, claimed);
        if (!redeemed.ok) return refuse(redeemed.refusal);
        manager->CreditSeat(user, redeemed.chips);
        Ack(s, "/", ackId, Accepted(Json{{"balance", redeemed.balance}, {"chips", redeemed.chips}}));
        return;
    }
    refuse("unknown_event");
}

void RealtimeServer::PollAdminEvents() {
    if (globalSessions.empty()) return;
    std::vector<AdminEvent> pending;
    try {
        pending = service.adminEvents().Pending();
    } catch (const std::exception& e) {
        Log(std::string("admin events not read: ") + e.what());
        return;
    }
    for (const auto& ev : pending) {
        if (!globalSessions.count(ev.userId)) continue;
        auto payload = protocol::ParseJson(ev.payload);
        if (!payload) {
            service.adminEvents().MarkDelivered(ev.id);
            continue;
        }
        ToUser(ev.userId, ev.event, *payload);
        service.adminEvents().MarkDelivered(ev.id);
        if (ev.event == "autoLogout") {
            if (auto seat = manager->SeatOf(ev.userId))
                manager->OnEvent(seat->tableId, ev.userId, "leave", Json::object());
            // The account is signed out: its live connections end once the notice has gone out.
            const std::int64_t user = ev.userId;
            QTimer::singleShot(500, this, [this, user] {
                std::vector<std::uint64_t> ids;
                for (const auto& [id, s] : sessions)
                    if (s->userId == user) ids.push_back(id);
                for (auto id : ids)
                    if (auto it = sessions.find(id); it != sessions.end()) Close(*it->second, "signed out");
            });
        }
    }
}

}  // namespace mirvo::server::realtime
