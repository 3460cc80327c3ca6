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
class Connection : public RawSocket {
  public:
    Connection(int port, const std::string& token, long long userId, long long tableId = 0)
        : RawSocket(port, token, tableId ? "/table-" + std::to_string(tableId) : "/"), root_(tableId == 0) {
        if (root_) onJoined = [this, userId] { announce_ = Send("userConnected", {{"userId", userId}}); };
    }

    // The namespace joined and, for the lobby, the user announced.
    bool Ready() {
        if (!root_) return Joined();
        return WaitUntil([this] { return (announce_ && Ack(announce_)) || IsClosed(); }) && announce_ &&
               Ack(announce_);
    }

  private:
    bool root_;
    int announce_ = 0;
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
    ASSERT_TRUE(watcher.WaitForEvent("roundComplete", {}, 0, 30000)) << server.Log();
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
