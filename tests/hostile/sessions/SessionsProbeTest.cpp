// Ended sessions and request floods against the real server process over real HTTP and WebSocket: the live
// connections of a session that a password change or a temporary-password sign-in ended are closed at once
// (the lobby's told why), their token is refused on reconnection, the seat they held is not kept; floods of
// reset mails and of new accounts are refused with the seconds to wait, and the server stays up.
#include "../db/Probe.h"

#include <QtCore/QTemporaryDir>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace mirvo::testing {
namespace {

// One real-time connection as the client makes it: the lobby's announces the user on the root namespace,
// the table's joins its namespace and assigns the seat. It records what the server sends and its close.
class Connection {
  public:
    Connection(int port, const std::string& token, long long userId, long long tableId = 0)
        : userId(userId), prefix(tableId ? "/table-" + std::to_string(tableId) + "," : "") {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& f) { OnFrame(f); });
        QObject::connect(&ws, &QWebSocket::disconnected, [this] { closed = true; });
        QObject::connect(&ping, &QTimer::timeout, [this] { ws.sendTextMessage("2"); });
        ping.start(5000);
        ws.open(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                         .arg(port)
                         .arg(QString::fromStdString(token))));
    }
    ~Connection() { ws.close(); }

    // The namespace joined and, for the lobby, the user announced.
    bool Ready() {
        return WaitUntil([this] { return ready || closed; }) && ready;
    }
    bool Closed(int ms = 15000) {
        return WaitUntil([this] { return closed; }, ms);
    }
    Json Emit(const std::string& event, const Json& payload) {
        const int id = ++lastAck;
        ws.sendTextMessage(QString::fromStdString("42" + prefix + std::to_string(id) +
                                                  Json::array({event, payload}).dump()));
        if (!WaitUntil([&] { return acks.count(id) > 0 || closed; }) || !acks.count(id)) return nullptr;
        return acks[id];
    }
    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& [n, payload] : events)
            if (n == name) out.push_back(payload);
        return out;
    }
    bool WaitForEvent(const std::string& name, const std::function<bool(const Json&)>& match = {},
                      int ms = 15000) {
        return WaitUntil(
            [&] {
                for (const auto& e : Events(name))
                    if (!match || match(e)) return true;
                return false;
            },
            ms);
    }
    // The text of the root namespace's error packets ("44…").
    const std::vector<std::string>& Errors() const { return errors; }

  private:
    void OnFrame(const QString& text) {
        const std::string f = text.toStdString();
        if (f.rfind("0{", 0) == 0 && !prefix.empty())
            ws.sendTextMessage(QString::fromStdString("40" + prefix));
        if (f == "40" && prefix.empty()) {
            const std::string announce = "42" + std::to_string(++lastAck) +
                                         Json::array({"userConnected", {{"userId", userId}}}).dump();
            ws.sendTextMessage(QString::fromStdString(announce));
        }
        if (!prefix.empty() && f == "40" + prefix) ready = true;
        if (f.rfind("44", 0) == 0) errors.push_back(f.substr(2));
        const std::string event = "42" + prefix, ack = "43" + prefix;
        if (f.rfind(event, 0) == 0) {
            const Json a = Json::parse(f.substr(event.size()), nullptr, false);
            if (a.is_array() && !a.empty() && a[0].is_string())
                events.emplace_back(a[0].get<std::string>(), a.size() > 1 ? a[1] : Json());
        } else if (f.rfind(ack, 0) == 0) {
            const std::size_t open = f.find('[', ack.size());
            if (open == std::string::npos) return;
            const Json a = Json::parse(f.substr(open), nullptr, false);
            const int id = std::stoi(f.substr(ack.size(), open - ack.size()));
            acks[id] = a.is_array() && !a.empty() ? a[0] : Json();
            if (prefix.empty() && id == 1) ready = true;  // userConnected answered
        }
    }

    long long userId;
    std::string prefix;  // "/table-N," or "" for the root namespace
    QWebSocket ws;
    QTimer ping;
    bool ready = false;
    bool closed = false;
    int lastAck = 0;
    std::map<int, Json> acks;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::string> errors;
};

struct Account {
    long long id = 0;
    std::string email;
    std::string password;
};

Account Register(ServerProcess& server, const std::string& email, const std::string& password) {
    auto r = server.Post("/ws/registration", {{"username", "Asha"},
                                              {"email", email},
                                              {"password", ClientEncrypt(password)},
                                              {"avatar", "GuestProfilePic_1"}});
    EXPECT_TRUE(r.ok()) << r.body.toStdString();
    return {0, email, password};
}

// A new session of the account: its token (empty when refused); sets the account's id.
std::string SignIn(ServerProcess& server, Account& a, const std::string& password) {
    auto r = server.Post(
        "/ws/auth",
        {{"device_unique_id", "dev"}, {"username", a.email}, {"password", ClientEncrypt(password)}});
    if (!r.ok()) return {};
    a.id = r.data().at("user").at("id").get<long long>();
    return r.data().at("user").at("token").get<std::string>();
}

TEST(SessionsProbe, APasswordChangeClosesTheOtherSessionsConnectionsAndItsSeatIsNotKept) {
    EnsureApp();
    QTemporaryDir tmp;
    ServerProcess server(tmp.path(), {{"realtime",
                                       {{"turnSeconds", 5},
                                        {"betweenDealsSeconds", 0.3},
                                        {"botThinkSeconds", 0.05},
                                        {"seatGraceSeconds", 600}}}});
    ASSERT_TRUE(server.Start()) << server.Log();
    Account asha = Register(server, "asha@example.com", "first123");
    const std::string phone = SignIn(server, asha, "first123");   // session A, at the table
    const std::string tablet = SignIn(server, asha, "first123");  // session B, changes the password
    ASSERT_FALSE(phone.empty() || tablet.empty());
    const Seated seat = SeatAtTable(server, Guest{asha.id, phone, "Asha"});
    ASSERT_GT(seat.tableId, 0);
    const Guest watcherGuest = NewGuest(server, "Watcher");

    Connection lobbyA(server.port(), phone, asha.id);
    Connection tableA(server.port(), phone, asha.id, seat.tableId);
    Connection lobbyB(server.port(), tablet, asha.id);
    Connection watcher(server.port(), watcherGuest.token, watcherGuest.id, seat.tableId);
    ASSERT_TRUE(lobbyA.Ready() && tableA.Ready() && lobbyB.Ready() && watcher.Ready()) << server.Log();
    tableA.Emit("assignSocket", {{"userId", asha.id}, {"playerIndex", seat.playerIndex}});
    watcher.Emit("assignSocket", {{"userId", watcherGuest.id}});
    const int me = seat.playerIndex;
    ASSERT_TRUE(tableA.WaitForEvent("timer", [me](const Json& t) { return t.value("playerId", 0) == me; }))
        << "Asha's turn in a deal\n"
        << server.Log();

    auto changed = server.Post("/ws/me/changepassword",
                               {{"current_password", "first123"}, {"new_password", "second12"}}, tablet);
    ASSERT_TRUE(changed.ok()) << changed.body.toStdString();

    // Session A's connections go at once, the lobby's with the reason; session B's stays.
    EXPECT_TRUE(lobbyA.Closed()) << server.Log();
    EXPECT_TRUE(tableA.Closed()) << server.Log();
    const auto notices = lobbyA.Events("autoLogout");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].value("reason", std::string()), "session_ended");
    EXPECT_TRUE(lobbyB.Events("autoLogout").empty());
    EXPECT_FALSE(lobbyB.Closed(300));
    EXPECT_TRUE(server.Get("/ws/me/profile", tablet).ok());
    EXPECT_EQ(server.Get("/ws/me/profile", phone).message(), "invalid_token");

    // A's token is refused on reconnection, and the connection closed.
    Connection again(server.port(), phone, asha.id);
    EXPECT_TRUE(again.Closed()) << server.Log();
    EXPECT_EQ(again.Errors(), std::vector<std::string>{"\"invalid_token\""});
    EXPECT_FALSE(again.Ready());

    // The seat waits for nobody: the deal goes on by the turn time-out and ends; chips are conserved.
    ASSERT_TRUE(watcher.WaitForEvent("roundComplete", {}, 30000)) << server.Log();
    for (const Json& r : watcher.Events("seatReconnecting"))
        EXPECT_FALSE(r.value("reconnecting", false))
            << "the seat of an ended session is not kept: " << r.dump();
    const std::string log = server.Log();
    EXPECT_NE(log.find("user " + std::to_string(asha.id) + " left table " + std::to_string(seat.tableId) +
                       " with his session; seat not kept"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("user " + std::to_string(asha.id) + " dropped at table"), std::string::npos);
    EXPECT_TRUE(server.Running());
    EXPECT_TRUE(ChipsConserved(server.DbPath()));
}

TEST(SessionsProbe, ATemporaryPasswordSignInClosesTheConnectionsOfEveryEarlierSession) {
    EnsureApp();
    QTemporaryDir tmp;
    ServerProcess server(tmp.path());
    ASSERT_TRUE(server.Start()) << server.Log();
    Account asha = Register(server, "asha@example.com", "first123");
    const std::string phone = SignIn(server, asha, "first123");
    Connection lobby(server.port(), phone, asha.id);
    ASSERT_TRUE(lobby.Ready()) << server.Log();
    ASSERT_TRUE(server.Post("/ws/forgot", {{"email", asha.email}}).ok());
    EXPECT_FALSE(lobby.Closed(300)) << "asking for a reset ends no session";

    auto [code, mail] = RunServerCommand({"--db", server.DbPath(), "--", "admin", "outbox"});
    ASSERT_EQ(code, 0) << mail;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(mail, m, std::regex("temporary password is: (\\S+)"))) << mail;
    const std::string fresh = SignIn(server, asha, m[1].str());
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(lobby.Closed()) << server.Log();
    ASSERT_EQ(lobby.Events("autoLogout").size(), 1u);
    Connection next(server.port(), fresh, asha.id);
    EXPECT_TRUE(next.Ready()) << "the new session connects\n" << server.Log();
    EXPECT_TRUE(server.Running());
}

TEST(SessionsProbe, AFloodOfResetMailsIsRefusedPerRecipientAndPerAddress) {
    EnsureApp();
    QTemporaryDir tmp;
    ServerProcess server(tmp.path());
    ASSERT_TRUE(server.Start()) << server.Log();
    Register(server, "asha@example.com", "first123");
    std::map<std::string, int> counts;
    long long wait = 0;
    for (int i = 0; i < 100; ++i) {
        auto r = server.Post("/ws/forgot", {{"email", "asha@example.com"}});
        counts[r.ok() ? "mailed" : r.message()]++;
        if (r.message() == "too_many_requests") wait = r.data().value("retry_after_sec", 0LL);
    }
    EXPECT_EQ(counts["mailed"], 5);
    EXPECT_EQ(counts["too_many_requests"], 95);
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 3600);
    EXPECT_EQ(QueryNumber(server.DbPath(), "SELECT COUNT(*) FROM outbox WHERE kind = 'password'"), 5);
    // The address asked 100 times: held for any other recipient too.
    auto other = server.Post("/ws/forgot", {{"email", "someone@example.com"}});
    EXPECT_EQ(other.message(), "too_many_requests");
    EXPECT_TRUE(server.Running());
    EXPECT_TRUE(server.Get("/ws/me/generalsettings", "nobody").json.is_object()) << "the server answers";
}

TEST(SessionsProbe, AFloodOfNewAccountsFromOneAddressIsRefusedAndReturningGuestsGoOn) {
    EnsureApp();
    QTemporaryDir tmp;
    ServerProcess server(tmp.path());
    ASSERT_TRUE(server.Start()) << server.Log();
    int made = 0, refused = 0;
    long long wait = 0;
    for (int i = 0; i < 50; ++i) {
        auto r = server.Post("/ws/guestuser",
                             {{"device_unique_id", "flood-" + std::to_string(i)}, {"username", "Flood"}});
        made += r.ok();
        if (r.message() == "too_many_requests") {
            ++refused;
            wait = r.data().value("retry_after_sec", 0LL);
        }
    }
    EXPECT_EQ(made, 10);
    EXPECT_EQ(refused, 40);
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 3600);
    auto signUp = server.Post(
        "/ws/registration",
        {{"username", "Late"}, {"email", "late@example.com"}, {"password", ClientEncrypt("secret12")}});
    EXPECT_EQ(signUp.message(), "too_many_requests");
    EXPECT_TRUE(server.Post("/ws/guestuser", {{"device_unique_id", "flood-0"}, {"username", "Flood"}}).ok())
        << "a returning guest signs in";
    EXPECT_EQ(QueryNumber(server.DbPath(), "SELECT COUNT(*) FROM users"), 10);
    EXPECT_TRUE(server.Running());
}

TEST(SessionsProbe, ASignInLockOutlivesARestart) {
    EnsureApp();
    QTemporaryDir tmp;
    ServerProcess server(tmp.path());
    ASSERT_TRUE(server.Start()) << server.Log();
    Account asha = Register(server, "asha@example.com", "first123");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(SignIn(server, asha, "wrong-" + std::to_string(i)).empty());
    ASSERT_TRUE(server.Restart()) << server.Log();
    auto r = server.Post(
        "/ws/auth",
        {{"device_unique_id", "dev"}, {"username", asha.email}, {"password", ClientEncrypt("first123")}});
    EXPECT_EQ(r.message(), "too_many_signin_attempts") << r.body.toStdString();
    EXPECT_GT(r.data().value("retry_after_sec", 0LL), 0);
    EXPECT_TRUE(server.Running());
}

}  // namespace
}  // namespace mirvo::testing
