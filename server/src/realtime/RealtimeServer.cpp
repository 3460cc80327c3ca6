/*
 * Runs the game's Socket.IO channel over WebSocket, from taking over an upgraded socket to
 * forgetting the connection. Accept builds a Session, Open authenticates it, and a read loop
 * passes text frames to OnText, which answers pings itself and sends packets on through OnPacket
 * to the global or table handler. Socket.IO frames leave through SendRaw, which drops them for a
 * closing session and bounds what may queue. The sessions map holds the connections, tableSessions
 * and globalSessions only their ids, and Forget clears all three. Handlers that complete later
 * test the shared alive flag before touching the server.
 */
#include "mirvo/server/realtime/RealtimeServer.h"

#include "mirvo/server/PushProvider.h"

#include "../Util.h"
#include "../net/RefusalLog.h"
#include "Frames.h"
#include "GatherSocket.h"
#include "mirvo/msgcode/MessageCode.h"
#include "mirvo/protocol/EngineIo.h"
#include "mirvo/protocol/SocketIo.h"
#include "mirvo/server/AppStore.h"

#include <sodium.h>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>

#include <unistd.h>

#include <algorithm>

namespace mirvo::server::realtime {

using namespace mirvo::literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr const char* kTablePrefix = "/table-";
constexpr auto kCloseGrace = std::chrono::seconds(2);         // a peer that never answers a close is let go
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);  // the upgrade's answer must go out within it
constexpr auto kSignOutDelay = std::chrono::milliseconds(500);

// Takes a number or text; 52.9 is cut to 52. A missing key, another type, text that ParseInt
// rejects or a payload that is no object gives the fallback, so callers need not check the payload
// first.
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

// The outer array is the acknowledgement's argument list, here with one object in it;
// WriteAckFrame gives no frame for anything but an array.
Json Refusal(std::string_view why) {
    return Json::array({Json{{"status", false}, {"message", std::string(why)}}});
}

// Fields of `extra` are laid over the base object, so a "status" among them would replace the one
// set here.
Json Accepted(Json extra = Json::object()) {
    Json j{{"status", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return Json::array({std::move(j)});
}

std::string NewSid() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // Each byte supplies six bits, so the 20 characters carry 120 random bits.
    unsigned char bytes[20];
    randombytes_buf(bytes, sizeof bytes);
    std::string sid;
    for (unsigned char b : bytes) sid += alphabet[b % 64];  // 64 divides 256: no bias
    return sid;
}

// "/table-52" -> 52; 0 for anything else.
std::int64_t TableOfNamespace(const std::string& nsp) {
    if (nsp.rfind(kTablePrefix, 0) != 0) return 0;
    const std::string digits = nsp.substr(std::char_traits<char>::length(kTablePrefix));
    // At most 15 digits keep the number well inside 64 bits, so stoll cannot overflow. Refusing a
    // leading zero leaves one spelling per table: "/table-052" gives 0, as a session could
    // otherwise join table 52 under two names.
    if (digits.empty() || digits.size() > 15 || digits.front() == '0') return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return std::stoll(digits);
}

// The first value of `key` in a raw query string, percent-decoded ("+" stays "+").
std::string QueryValue(std::string_view query, std::string_view key) {
    // Takes one item a pass: of "a=1&b=2" the first is "a=1", and "b=2" is left for the next.
    // Names are compared after decoding, and a name or value that does not decode counts as empty.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = item.find('=');
        if (PercentDecode(item.substr(0, eq), false).value_or("") != key) continue;
        if (eq == std::string_view::npos) return {};
        return PercentDecode(item.substr(eq + 1), false).value_or("");
    }
    return {};
}

// Events a connection may send: `burst` at once, `rate` a second after that.
struct TokenBucket {
    double tokens = -1;  // below zero: not started
    SteadyClock::time_point last;

    // Refills for the time since the last call, up to the burst, then takes one token. With rate 2
    // and burst 10, the first event leaves 9, three more at the same moment leave 6, and a second
    // later there are 8, of which 7 remain. A refused call moves `last` too, but its refill is
    // already in `tokens`, so no waiting time is lost.
    bool Take(double rate, double burst, SteadyClock::time_point now) {
        if (tokens < 0) {
            tokens = burst;
        } else {
            tokens = std::min(burst, tokens + std::chrono::duration<double>(now - last).count() * rate);
        }
        last = now;
        if (tokens < 1) return false;
        tokens -= 1;
        return true;
    }
};

bool IsRelay(const std::string& event) {
    return event == "chat" || event == "dealerMsg" || event == "animationBroadcast";
}

}  // namespace

// One connection's state, owned by the sessions map and shared with the handlers waiting on its
// socket and timers, so that these can still read `gone` after Forget has removed it. `closing`
// comes first: it stops output and the handling of further text while the close is under way.
// `gone` follows once the session has left the maps.
struct RealtimeServer::Session {
    explicit Session(Socket socket)
        : ws(std::move(socket)), heartbeat(ws.get_executor()), closer(ws.get_executor()) {}

    std::uint64_t id = 0;
    websocket::stream<GatherSocket> ws;  // the session's frames go straight to the stream under it
    std::shared_ptr<void> slot;          // the place in the front's per-address count
    std::string authorization;           // the bearer token of the upgrade request
    beast::flat_buffer in;
    std::optional<websocket::close_reason> closeFrame;  // queued after the frames before it
    bool closeSent = false;
    std::int64_t userId = 0;
    std::map<std::string, std::int64_t> tables;  // joined table namespaces
    asio::steady_timer heartbeat;
    asio::steady_timer closer;
    SteadyClock::time_point lastPing;
    TokenBucket events;
    TokenBucket relays;
    bool closing = false;
    bool gone = false;       // forgotten: completions still in flight do nothing
    bool announced = false;  // sent userConnected
    bool ended = false;      // its session ended (the token was revoked): no seat is kept for it

    // Drops the TCP connection without a close handshake. The pending read then ends with an
    // error, and its handler calls Forget.
    void Abort() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).close(ignored);
    }
};

RealtimeServer::RealtimeServer(asio::io_context& io, game::RealtimeSettings settingsIn,
                               const ServerConfig& config, WebService& service, Database& db,
                               const Clock& clock, game::Scheduler& scheduler, Options options)
    : io(io),
      settings(std::move(settingsIn)),
      config(config),
      service(service),
      db(db),
      clock(clock),
      options(options),
      rewards(db, service.ledger(), config, clock),
      refusals(std::make_unique<net::RefusalLog>(options.front.refusalLogInterval)),
      adminTimer(io),
      alive(std::make_shared<bool>(true)) {
    limits.maxFrameBytes = settings.maxFrameBytes;
    // The hooks hold a plain `this`, while Attach shares the manager with the web service; the
    // destructor therefore puts another registry in its place.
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
    // Revoked tokens take their live connections with them, once the change that revoked them is over.
    service.accounts().OnSessionsEnded([this, alive = alive](std::int64_t userId) {
        asio::post(this->io, [this, alive, userId] {
            if (*alive) CloseEndedSessions(userId);
        });
    });
    SchedulePoll();
}

// Clears `alive` before anything else: closing the sockets ends their pending operations with
// errors, and those handlers would otherwise call into a destroyed server.
RealtimeServer::~RealtimeServer() {
    *alive = false;
    service.accounts().OnSessionsEnded({});
    for (auto& [id, s] : sessions) {
        s->closing = true;
        s->gone = true;
        s->Abort();
    }
    // The tables go with this server (their timers live on its scheduler).
    service.SetTableRegistry(std::make_shared<SimpleTableRegistry>());
}

// A one-shot timer, set again after each round, so rounds never overlap however long one takes.
// The period is at least 50 ms: an adminPollMs of 10 gives 50. Each round also writes the refusal
// counts whose interval is over.
void RealtimeServer::SchedulePoll() {
    adminTimer.expires_after(std::chrono::milliseconds(std::max(50, options.adminPollMs)));
    adminTimer.async_wait([this, alive = alive](const beast::error_code& ec) {
        if (ec || !*alive) return;
        refusals->Flush();
        PollAdminEvents();
        SchedulePoll();
    });
}

void RealtimeServer::Attach(HttpFront& front) {
    service.SetTableRegistry(manager);
    front.SetSocketIoHandler([this](HttpFront::Request& request, HttpFront::Upgrade& upgrade) {
        return Accept(request, upgrade);
    });
}

// True tells the front that the connection was taken, even if the takeover then failed; false
// leaves the socket untouched for the web service.
bool RealtimeServer::Accept(HttpFront::Request& request, HttpFront::Upgrade& upgrade) {
    const std::string_view target(request.target().data(), request.target().size());
    const std::size_t question = target.find('?');
    const std::string_view query = question == std::string_view::npos ? "" : target.substr(question + 1);
    // Only Engine.IO 3 over WebSocket; anything else is answered by the web service as unknown.
    if (!websocket::is_upgrade(request) || QueryValue(query, "EIO") != "3" ||
        QueryValue(query, "transport") != "websocket")
        return false;
    beast::error_code ec;
    // The connection moves to a socket of this io_context through its native handle. The protocol
    // is read first, since a released socket no longer has an endpoint to ask. Between release and
    // assign no object owns the handle, which is why a failed assign must close it by hand.
    const auto protocol = upgrade.socket.local_endpoint(ec).protocol();
    Socket socket(io.get_executor());
    if (!ec) {
        const auto handle = upgrade.socket.release(ec);
        if (!ec) {
            socket.assign(protocol, handle, ec);
            if (ec) ::close(handle);
        }
    }
    if (ec) {
        Log("refused a real-time connection: " + ec.message());
        return true;  // taken, and gone with its socket
    }
    auto s = std::make_shared<Session>(std::move(socket));
    // The session now holds the place in the per-address count, so it is given back when the last
    // reference to the session goes.
    s->slot = std::move(upgrade.slot);
    // The bearer token: the handshake's "token" query key, or its Authorization header.
    s->authorization = QueryValue(query, "token");
    if (s->authorization.empty())
        if (auto it = request.find(beast::http::field::authorization); it != request.end())
            s->authorization = std::string(it->value());
    s->ws.read_message_max(settings.maxFrameBytes);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kHandshakeTimeout;
    // Engine.IO pings and WatchHeartbeat decide when a peer is dead, so Beast's idle timeout and
    // its own pings are off.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    s->ws.set_option(timeouts);
    // The front has already read the upgrade request, so it is passed in rather than read from the
    // socket. The session joins the map in Open; if the handshake fails, this handler drops it and
    // there is nothing to undo.
    s->ws.async_accept(request, [this, alive = alive, s](const beast::error_code& ec) {
        if (!*alive || ec) return;
        Open(s);
    });
    return true;
}

// Registers the session and starts reading before any check. Forget is reached through the read
// handler, so a connection refused below also needs both to leave the map.
void RealtimeServer::Open(const std::shared_ptr<Session>& s) {
    s->id = nextSessionId++;
    Session& session = *s;
    sessions.emplace(s->id, s);
    Read(s);

    // The new session is already counted: with a maximum of 100, the 101st is refused.
    if (sessions.size() > static_cast<std::size_t>(settings.maxConnections)) {
        Log("refused a real-time connection: " + std::to_string(settings.maxConnections) + " already open");
        // No Engine.IO session is open yet, so only the WebSocket close goes out. `closing` does
        // not hold WriteNext back, but makes Read ignore any text that still arrives.
        session.closing = true;
        session.closeFrame = websocket::close_reason(websocket::close_code::too_big, "too many connections");
        WriteNext(s);
        return;
    }

    std::optional<std::int64_t> user;
    if (!session.authorization.empty()) user = service.accounts().Authenticate(session.authorization);

    protocol::OpenInfo open;
    open.sid = NewSid();
    open.pingInterval = settings.pingIntervalMs;
    open.pingTimeout = settings.pingTimeoutMs;
    // Sent even when the token is bad: the client needs an open Engine.IO session before it can
    // take the Socket.IO error and the close that follow.
    SendRaw(session, protocol::OpenFrame(open));
    if (!user) {
        Log(std::string("refused a real-time connection: ") +
            (session.authorization.empty() ? "no token" : "bad token"));
        if (auto frame = protocol::ErrorFrame("/", Json("invalid_token"))) SendRaw(session, *frame);
        Close(session, "unauthenticated");
        return;
    }
    session.userId = *user;
    // `lastPing` starts at the clock's epoch, so it must be set before WatchHeartbeat derives a
    // deadline from it.
    RestartHeartbeat(session);
    WatchHeartbeat(s);
    if (auto frame = protocol::ConnectFrame("/")) SendRaw(session, *frame);
}

void RealtimeServer::Read(const std::shared_ptr<Session>& s) {
    // The next read starts only after this message is handled, which keeps a session's frames in
    // order. Reading goes on while closing, because the peer's answer to the close arrives here
    // and leads to Forget.
    s->ws.async_read(s->in, [this, alive = alive, s](const beast::error_code& ec, std::size_t) {
        if (!*alive || s->gone) return;
        // Closed, reset, or refused by the WebSocket layer itself (an oversized message is closed with
        // 1009, invalid UTF-8 with 1007).
        if (ec) return Forget(s->id);
        if (!s->ws.got_text()) {
            Close(*s, "binary frame");
        } else if (!s->closing) {
            // The view points into the session's buffer and ends with the consume below, so
            // nothing that OnText calls may keep it.
            const auto data = s->in.cdata();
            OnText(*s, std::string_view(static_cast<const char*>(data.data()), data.size()));
        }
        s->in.consume(s->in.size());
        if (!s->gone) Read(s);
    });
}

// The WebSocket close, once asked for: the stream under it keeps it behind the frames queued before.
void RealtimeServer::WriteNext(const std::shared_ptr<Session>& s) {
    if (s->gone || !s->closeFrame || s->closeSent) return;
    s->closeSent = true;
    s->ws.async_close(*s->closeFrame, [alive = alive, s](const beast::error_code&) {
        // The read side sees the end and forgets the session; a peer that does not answer is let go.
        if (*alive) s->Abort();
    });
}

void RealtimeServer::RestartHeartbeat(Session& s) {
    s.lastPing = SteadyClock::now();
}

// One timer a session, moved on only when it fires: a ping costs no timer operation.
void RealtimeServer::WatchHeartbeat(const std::shared_ptr<Session>& s) {
    // With an interval of 25 s and a timeout of 60 s the limit is 85 s. A ping at 25 s only moves
    // `lastPing`; the timer fires at 85 s, finds 60 s passed and is set again for 110 s.
    const auto limit = std::chrono::milliseconds(settings.pingIntervalMs + settings.pingTimeoutMs);
    s->heartbeat.expires_at(s->lastPing + limit);
    s->heartbeat.async_wait([this, alive = alive, s, limit](const beast::error_code& ec) {
        if (ec || !*alive || s->gone || s->closing) return;
        if (SteadyClock::now() - s->lastPing >= limit) return Close(*s, "ping timeout");
        WatchHeartbeat(s);
    });
}

void RealtimeServer::SendRaw(Session& s, std::string frame) {
    if (s.closing || s.gone) return;
    // A peer that reads nothing while frames pile up is cut off rather than held in memory.
    const std::size_t cap = std::max<std::size_t>(16u << 20, 4 * settings.maxFrameBytes);
    // The cap is 16 MiB or four full frames, whichever is more: a frame limit of 8 MiB gives 32
    // MiB. Pending includes the bytes now on the wire.
    if (s.ws.next_layer().Pending() + frame.size() > cap) {
        Log("closing real-time connection " + std::to_string(s.id) + " of user " + std::to_string(s.userId) +
            ": it reads too slowly");
        // Close would queue still more for a peer that does not read, so the socket is dropped
        // instead. The session stays in the map until its read handler runs, and the caller's
        // reference stays valid.
        s.closing = true;
        s.Abort();
        return;
    }
    // One frame, written at once or, behind a write on the wire, with the others queued meanwhile.
    s.ws.next_layer().SendText(std::move(frame));
}

void RealtimeServer::Emit(Session& s, const std::string& nsp, const std::string& event, const Json& payload) {
    auto frame = WriteEventFrame(nsp, event, payload, limits);
    if (!frame) {
        Log("event " + event + " not sent: over " + std::to_string(limits.maxFrameBytes) + " bytes");
        return;
    }
    SendRaw(s, std::move(*frame));
}

void RealtimeServer::Ack(Session& s, const std::string& nsp, std::optional<std::uint64_t> ackId,
                         const Json& args) {
    // Tests whether there is an id, not its value: 0 is an id like any other.
    if (!ackId) return;
    if (auto frame = WriteAckFrame(nsp, *ackId, args, limits)) SendRaw(s, std::move(*frame));
}

// Sends the Engine.IO close, then the WebSocket close, and aborts after kCloseGrace if the peer
// has not finished. The close frame must go before `closing` is set, since SendRaw drops frames
// after that. The session is not removed here; the read handler does that through Forget, so
// callers may still use `s` afterwards.
void RealtimeServer::Close(Session& s, const std::string& why) {
    if (s.closing) return;
    Log("closing real-time connection " + std::to_string(s.id) + " of user " + std::to_string(s.userId) +
        ": " + why);
    SendRaw(s, protocol::CloseFrame());
    s.closing = true;
    s.heartbeat.cancel();
    // `why` travels in the close frame, where WebSocket leaves at most 123 bytes for the reason.
    s.closeFrame = websocket::close_reason(websocket::close_code::normal, why);
    auto it = sessions.find(s.id);
    if (it == sessions.end()) return;
    // The handlers below need shared ownership, and the caller gave only a reference, so the owner
    // is looked up by id.
    const std::shared_ptr<Session> self = it->second;
    WriteNext(self);
    s.closer.expires_after(kCloseGrace);
    s.closer.async_wait([alive = alive, self](const beast::error_code& ec) {
        if (!ec && *alive && !self->gone) self->Abort();
    });
}

void RealtimeServer::Forget(std::uint64_t id) {
    auto it = sessions.find(id);
    if (it == sessions.end()) return;
    Session& s = *it->second;
    for (const auto& [nsp, tableId] : s.tables) {
        // Must run while `s.tables` and `s.userId` are at hand. The last argument is false for a
        // revoked session, whose seat is not kept.
        manager->SetConnected(tableId, s.userId, false, !s.ended);
        tableSessions[tableId].erase(id);
        if (tableSessions[tableId].empty()) tableSessions.erase(tableId);
    }
    if (auto g = globalSessions.find(s.userId); g != globalSessions.end()) {
        g->second.erase(id);
        // A user's last session must take the entry with it: PollAdminEvents reads the mere
        // presence of an entry as an open lobby connection.
        if (g->second.empty()) globalSessions.erase(g);
    }
    refusals->Forget(id);
    std::shared_ptr<Session> owned = std::move(it->second);
    sessions.erase(it);
    // Set before the cancels and the abort, so that the handlers they complete return at once.
    owned->gone = true;
    owned->closing = true;
    owned->heartbeat.cancel();
    owned->closer.cancel();
    owned->Abort();
}

// Every open connection of the user whose token no longer signs in: the lobby's hears "autoLogout" with
// the reason, then each is closed; a seat they held is not kept for them.
void RealtimeServer::CloseEndedSessions(std::int64_t userId) {
    std::vector<std::shared_ptr<Session>> ended;
    for (const auto& [id, s] : sessions)
        if (s->userId == userId && !s->closing) ended.push_back(s);
    for (const auto& s : ended) {
        // A user may be connected with several tokens of which only some were revoked, so each
        // connection's own token is checked again.
        std::optional<std::int64_t> still;
        try {
            still = service.accounts().Authenticate(s->authorization);
        } catch (const std::exception& e) {
            Log("session of real-time connection " + std::to_string(s->id) + " not checked: " + e.what());
            continue;
        }
        if (still == userId) continue;
        // Must be set before the read side ends, because Forget reads it to decide about the seat.
        // The notice comes before Close, after which SendRaw would drop it.
        s->ended = true;
        if (s->announced) Emit(*s, "/", "autoLogout", Json{{"reason", "session_ended"}});
        Close(*s, "session ended");
    }
}

void RealtimeServer::Refused(Session& s, const std::string& kind, const std::string& line) {
    refusals->Note(s.id, kind, line);
}

// The rates of one connection: every event against one bucket, the table's chat relays against another.
// Over the rate an acknowledged event is refused with "too_many_requests", any other one dropped.
bool RealtimeServer::Admit(Session& s, const std::string& nsp, const std::string& event,
                           std::optional<std::uint64_t> ackId) {
    if (options.benchEcho && event == "benchEcho") return true;
    const auto now = SteadyClock::now();
    const auto& f = options.front;
    const bool relay = nsp != "/" && IsRelay(event);
    const char* kind = nullptr;
    // The chat bucket is asked only when the event bucket has let the event through. A relay
    // refused for the chat rate has therefore still used up one token of the event rate.
    if (!s.events.Take(f.eventsPerSecond, f.eventBurst, now)) {
        kind = "event rate";
    } else if (relay && !s.relays.Take(f.chatPerSecond, f.chatBurst, now)) {
        kind = "chat rate";
    }
    if (!kind) return true;
    Refused(s, kind,
            "refused " + event + " from user " + std::to_string(s.userId) + " on connection " +
                std::to_string(s.id) + ": over the " + kind + (ackId ? "" : " (dropped)"));
    Ack(s, nsp, ackId, Refusal("too_many_requests"_msg));
    return false;
}

void RealtimeServer::OnText(Session& s, std::string_view text) {
    const auto malformed = [&](const protocol::Error& error) {
        Close(s, std::string("malformed frame (") + protocol::ToString(error.code) + ")");
    };
    // The head first, without JSON: the tree is built only for the packets that need one.
    auto head = protocol::DecodeFrameHead(text, limits);
    if (!head) return malformed(head.error());
    switch (head->engine) {
        case protocol::EngineType::Ping:
            RestartHeartbeat(s);
            // The pong must carry the ping's data back: "2probe" is answered with "3probe".
            SendRaw(s, protocol::EncodeEngineFrame(protocol::EngineType::Pong, head->engineData));
            return;
        case protocol::EngineType::Close:
            Close(s, "closed by the client");
            return;
        case protocol::EngineType::Message: {
            if (options.benchEcho && EchoInPlace(s, *head)) return;
            auto packet = protocol::ToPacket(*head, limits);
            if (!packet) return malformed(packet.error());
            OnPacket(s, std::move(packet).value());
            return;
        }
        default:
            return;  // pong, upgrade and noop mean nothing on a WebSocket-only session
    }
}

// The root channel's "benchEcho" under --bench-echo, read in place: its arguments are checked as strictly as
// a tree would be and answered as the text they came in. False for any other packet (and for a reader that
// cannot stand in for the tree parser): the ordinary path takes it.
bool RealtimeServer::EchoInPlace(Session& s, const protocol::FrameHead& head) {
    if (head.type != protocol::PacketType::Event || head.nsp != "/" || !protocol::ReadsWithoutTree(limits))
        return false;
    protocol::EventPayloadReader event(head.json, limits);
    std::string_view name;
    if (!event.Begin(name)) {
        Close(s, std::string("malformed frame (") + protocol::ToString(event.error().code) + ")");
        return true;
    }
    if (name != "benchEcho") return false;
    // Taken before Finish, which reads on through the arguments and moves the offset.
    const std::size_t afterName = event.args().offset();
    // The arguments are echoed as raw text, so they have to pass the reader's checks in full
    // before any of it is sent back.
    if (auto error = event.Finish()) {
        Close(s, std::string("malformed frame (") + protocol::ToString(error->code) + ")");
        return true;
    }
    if (!head.ackId) return true;
    const auto args = ArgumentsText(head.json, afterName);
    if (!args) return false;  // not of the plain form: the tree answers it
    if (auto frame = WriteAckFrameOfText(*head.ackId, *args, limits)) SendRaw(s, std::move(*frame));
    return true;
}

void RealtimeServer::OnPacket(Session& s, protocol::Packet packet) {
    using protocol::PacketType;
    // A copy, because the packet is moved into ToEvent below while the name is still needed for
    // answers.
    const std::string nsp = packet.nsp;
    const bool root = nsp == "/";
    const auto joined = s.tables.find(nsp);
    // Joins and leaves are charged to the event bucket here. Events are charged in their own case,
    // once their name is known, and have an acknowledgement to refuse.
    if ((packet.type == PacketType::Connect || packet.type == PacketType::Disconnect) &&
        !Admit(s, nsp, packet.type == PacketType::Connect ? "a namespace join" : "a namespace leave",
               std::nullopt))
        return;
    switch (packet.type) {
        case PacketType::Connect: {
            if (root) return;
            const std::int64_t tableId = TableOfNamespace(nsp);
            // The reason is the error's text: an unknown table, or a private table the user is not invited
            // to.
            const std::string refusal =
                tableId ? manager->JoinRefusal(tableId, s.userId) : "Invalid namespace";
            if (!refusal.empty()) {
                Refused(
                    s, "namespace",
                    "refused namespace " + nsp + " for user " + std::to_string(s.userId) + ": " + refusal);
                if (auto frame = protocol::ErrorFrame(nsp, Json(refusal))) SendRaw(s, *frame);
                return;
            }
            // A repeated join is confirmed again but changes nothing, so the manager hears of each
            // joined table once.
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
            // Comes before ToEvent and Admit, so such an event is neither parsed further, charged
            // nor acknowledged.
            if (!root && joined == s.tables.end()) {
                Refused(s, "not joined",
                        "dropped an event for namespace " + nsp + " not joined by user " +
                            std::to_string(s.userId));
                return;
            }
            auto event = protocol::ToEvent(std::move(packet));
            if (!event) {
                Close(s, "malformed event");
                return;
            }
            if (!Admit(s, nsp, event->name, event->ackId)) return;
            // Handlers work on the first argument. Without arguments it is null, which IntField
            // treats like any other payload that is no object.
            const Json payload = event->args.empty() ? Json() : event->args[0];
            // Copied so that the catch block need not touch `s`: the handler may have failed after
            // other calls, and the session is looked up anew before it is answered.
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
    // Events for the sender alone go out ahead of the acknowledgement. `outcome.ack` must be an
    // array, or Ack sends nothing.
    for (const auto& [event, body] : outcome.direct) Emit(*it->second, nsp, event, body);
    Ack(*it->second, nsp, ackId, outcome.ack);
}

void RealtimeServer::ToTable(const game::TableMessage& m) {
    auto t = tableSessions.find(m.tableId);
    if (t == tableSessions.end()) return;
    const std::string nsp = kTablePrefix + std::to_string(m.tableId);
    // Written once and copied per recipient, since the text is the same for all of them.
    auto frame = WriteEventFrame(nsp, m.event, m.payload, limits);
    if (!frame) {
        Log("event " + m.event + " not sent: over " + std::to_string(limits.maxFrameBytes) + " bytes");
        return;
    }
    for (std::uint64_t id : std::vector<std::uint64_t>(t->second.begin(), t->second.end())) {
        auto it = sessions.find(id);
        if (it == sessions.end()) continue;
        Session& s = *it->second;
        // An `exceptUser` of 0 leaves nobody out; any other value skips all of that user's
        // connections at the table.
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
    // Only connections that have sent userConnected are listed here, so a user connected without
    // it gets nothing.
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
    // The account's deviceId is used as the push user id that PushProvider handed out at
    // registration. Queue returns false for an id it does not know, and then no push is logged.
    PushProvider push(config.pushService, db, clock);
    if (push.Queue(user->deviceId, "Mirvo Teen Patti", senderName + " invites you to a private table."))
        Log("pushed a private-table invitation to user " + std::to_string(userId));
}

// ---- global channel ----

void RealtimeServer::PayDailyReward(std::int64_t userId) {
    auto reward = rewards.ClaimDailyReward(userId);
    if (!reward.ok) return;
    // Whatever this class pays out is reported to the manager as well: the daily reward here, the
    // bonus and bought chips further down.
    manager->CreditSeat(userId, reward.amount);
    ToUser(userId, "dailyRewards", Json{{"balance", reward.balance}});
}

// Tests the names one by one; each branch answers and returns, and a name that matches none ends
// in "unknown_event". Refusals go through `refuse`, which logs and acknowledges but does not send
// the event itself, so redeemBonus adds its own answer.
void RealtimeServer::OnGlobalEvent(Session& s, const std::string& name, const Json& payload, const Json& args,
                                   std::optional<std::uint64_t> ackId) {
    const std::int64_t user = s.userId;
    auto refuse = [&](const std::string& why) {
        Refused(s, name + ": " + why, "refused " + name + " from user " + std::to_string(user) + ": " + why);
        Ack(s, "/", ackId, Refusal(why));
    };
    // The payload must name the signed-in user; a missing or unreadable id counts as -1 and does
    // not match. Passing this test also shows that the payload is an object, which the later
    // lookups in it rely on.
    auto names = [&](const char* key) { return IntField(payload, key) == user; };

    if (name == "benchEcho" && options.benchEcho) {
        Ack(s, "/", ackId, args);
        return;
    }
    if (name == "userConnected") {
        if (!names("userId")) return refuse("names_another_user");
        s.announced = true;
        // Must come before the two calls below, as both reach the user through ToUser, which looks
        // here. Polling at once delivers what was stored while the user was away instead of
        // waiting for the timer.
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
        // Kept to find the session again after the manager call, which may send on it.
        const std::uint64_t id = s.id;
        Json reply =
            manager->RespondToInvitation(user, IntField(payload, "tableId", 0), status == "accepted");
        auto it = sessions.find(id);
        if (it == sessions.end()) return;
        Ack(*it->second, "/", ackId, Accepted());
        if (!reply.is_null()) Emit(*it->second, "/", "pvtInviteResponseACK", reply);
        // Goes to all of the user's lobby connections, so that one which did not answer the
        // invitation shows the new count too.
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
        // Splits the stored list at commas. For "3,7" the first pass takes "3" and moves to 2, the
        // second takes "7" and moves to 4, past the size of 3, which ends the loop. Empty pieces
        // are skipped, so an empty list gives none.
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
        // A missing price means free. A negative one is refused because the posting below negates
        // it, which would turn the charge into a credit.
        const auto price = ParseInt(Trim(variation->value("iChipsToUnlock", std::string("0"))));
        if (!price || *price < 0) return refuse("variation_not_found");
        // The charge and the new list are committed together, so a failure between them cannot
        // take the chips without the unlock. The client is answered after the commit.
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
        // Stays without a value when the client names no amount, which differs from -1, an amount
        // that could not be read.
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
        // An event for a user without a lobby connection stays pending; userConnected polls again
        // when he comes.
        if (!globalSessions.count(ev.userId)) continue;
        auto payload = protocol::ParseJson(ev.payload);
        if (!payload) {
            // Marked as delivered although it was not sent, or it would come back with every poll.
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
            // The handler holds the timer it waits on; without that reference the timer would be
            // destroyed at the end of this block and the wait cancelled.
            auto timer = std::make_shared<asio::steady_timer>(io, kSignOutDelay);
            timer->async_wait([this, alive = alive, timer, user](const beast::error_code& ec) {
                if (ec || !*alive) return;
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
