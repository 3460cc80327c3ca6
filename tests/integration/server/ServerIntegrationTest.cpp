/*
 * Exercises a real mirvo-server process over HTTP on loopback and checks its answers, its database
 * file, its log and its admin commands. The fixture gives a test its own temporary directory and
 * server process, and its helpers register accounts, sign in and run admin commands against the
 * same database. Tests then compare reply codes and profile fields, and often read state back by a
 * second route, such as another request, the admin output or a direct SQL query. Values such as
 * the starting balance of 100000 are the server's defaults, so a change to its default config
 * shows up here.
 */
#include "ServerHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <fstream>
#include <random>
#include <sstream>

namespace mirvo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// GoogleTest builds a fresh fixture object for each TEST_F, so accounts, tokens and uploaded files
// never pass from one test to the next. The helpers that return a value use EXPECT, because ASSERT
// macros only compile in functions returning void.
class ServerTest : public ::testing::Test {
  protected:
    // A fatal failure in here makes GoogleTest skip the test body, so a test never runs against a
    // server that did not start.
    void SetUp() override { StartServer(); }

    // Can be called again in the middle of a test: the directory stays the same, so the new
    // process opens the same database and earlier accounts and tokens are still there. The port is
    // picked anew, because this is a new ServerProcess and not a ServerProcess::Restart.
    void StartServer(Json override = Json::object(), QStringList extraArgs = {}) {
        ASSERT_TRUE(tmp.isValid());
        // The new object is built before the assignment destroys the old one, but its process is
        // only launched by Start below, after the old one is gone.
        server = std::make_unique<ServerProcess>(tmp.path(), std::move(override), std::move(extraArgs));
        ASSERT_TRUE(server->Start());
    }
    // Stops the old process first, so it has let go of the database before the next one opens it.
    // The override given here stands alone: it is not added to the one from an earlier start, and
    // leaving it out goes back to the defaults.
    void Restart(Json override = Json::object(), QStringList extraArgs = {}) {
        server->Stop();
        StartServer(std::move(override), std::move(extraArgs));
    }

    // What a test needs to act as one player. The user field is the profile as it stood at
    // sign-in, so its balance goes stale after a reward; use Balance for the current one. Guests
    // have no email or password, and those stay empty.
    struct Account {
        std::int64_t id = 0;
        std::string token;
        std::string email;
        std::string password;
        Json user;
    };

    // Returns the raw result without checking it, so the same helper serves tests that expect a
    // refusal. The password goes through the client's cipher first, since the server refuses one
    // it cannot decrypt with invalid_request.
    HttpResult Register(const std::string& name, const std::string& email, const std::string& password,
                        const std::string& avatar = "GuestProfilePic_2") {
        return server->Post("/ws/registration", {{"username", name},
                                                 {"email", email},
                                                 {"password", ClientEncrypt(password)},
                                                 {"avatar", avatar},
                                                 {"device_id", "push-1"}});
    }
    // The address travels in the field called username, as the sign-in request has no email field.
    // Each successful call opens a further session with its own token, and earlier sessions stay
    // valid.
    HttpResult SignIn(const std::string& email, const std::string& password) {
        return server->Post("/ws/auth", {{"device_unique_id", "dev-1"},
                                         {"username", email},
                                         {"password", ClientEncrypt(password)},
                                         {"device_id", "push-1"}});
    }
    // Registers and then signs in, because the token is taken from the sign-in reply. If sign-in
    // is refused, the EXPECT records the body and data() then throws for the missing key, which
    // GoogleTest reports as a failure of the test.
    Account NewAccount(const std::string& name, const std::string& email,
                       const std::string& password = "secret12") {
        auto reg = Register(name, email, password);
        EXPECT_TRUE(reg.ok()) << reg.body.toStdString();
        auto auth = SignIn(email, password);
        EXPECT_TRUE(auth.ok()) << auth.body.toStdString();
        Account a;
        a.user = auth.data().at("user");
        a.id = a.user.at("id").get<std::int64_t>();
        a.token = a.user.at("token").get<std::string>();
        a.email = email;
        a.password = password;
        return a;
    }
    // One request both creates the guest and signs it in, so there is no separate sign-in step.
    // Calling it again with the same device gives the same account under the new name with a new
    // token.
    Account NewGuest(const std::string& device, const std::string& name = "Guest") {
        auto r =
            server->Post("/ws/guestuser",
                         {{"device_unique_id", device}, {"username", name}, {"avatar", "GuestProfilePic_3"}});
        EXPECT_TRUE(r.ok()) << r.body.toStdString();
        Account a;
        a.user = r.data().at("user");
        a.id = a.user.at("id").get<std::int64_t>();
        a.token = a.user.at("token").get<std::string>();
        return a;
    }
    // Runs the admin command as a second process on the database the server has open, so tests can
    // check that the running server notices the change. Refused commands are expected to exit with
    // 2, which callers pass as expectCode.
    std::string Admin(const QStringList& args, int expectCode = 0) {
        // By the usual command line convention, words after the bare double dash are plain
        // arguments and not options. That lets a test pass an amount such as -5 without it being
        // read as a flag.
        QStringList all{"--db", server->DbPath(), "--config", tmp.path() + "/override.json", "--", "admin"};
        auto [code, out] = RunServerCommand(all + args);
        EXPECT_EQ(code, expectCode) << out;
        return out;
    }
    // Asks the server and not the database, so it also shows that the token still works. On a
    // refusal it records a failure and returns -1, which matches none of the balances the tests
    // expect.
    std::int64_t Balance(const Account& a) {
        auto r = server->Get("/ws/me/profile", a.token);
        EXPECT_TRUE(r.ok()) << r.body.toStdString();
        return r.ok() ? r.data().at("balance").get<std::int64_t>() : -1;
    }

    // Must stay declared before server. Members are destroyed in reverse order, so the process
    // ends first and the directory holding its database is removed after it.
    QTemporaryDir tmp;
    // Replaced by each StartServer call, so a reference to the old process, its port or its base
    // address must not be kept across a restart.
    std::unique_ptr<ServerProcess> server;
};

// The profile fields in the order the server must write them, read row by row from left to right.
// Json is an ordered type that keeps the order of the body, so moving, adding or dropping a field
// on either side fails the comparison.
const char* kProfileKeys[] = {"country",         "id",
                              "fb_id",           "user_type",
                              "email",           "aliasname",
                              "reputation",      "balance",
                              "max_chip_level",  "game_won_count",
                              "games_played",    "best_hand_id",
                              "total_chips_bet", "total_bet_count",
                              "token",           "vReferCode",
                              "bReferUsed",      "vUnlockedVariations",
                              "debug_user",      "username",
                              "avatar",          "redeem_bonus_sec",
                              "watch_video_sec", "temp_pass"};

// Needs no running server, so it does not use the fixture. The words are matched as substrings
// anywhere in the help text, which leaves layout and wording free to change.
TEST(ServerCommandLine, HelpListsFlagsSettingsAndAdminCommands) {
    auto [code, out] = RunServerCommand({"--help"});
    EXPECT_EQ(code, 0);
    for (const char* word : {"--port", "--db", "--config", "--read-only", "cipherKey", "MAX_BLIND",
                             "LIMIT_BOOT", "REDEEM_BONUS_CHIP_TIMING", "privateTablePotLevels", "variations",
                             "set-balance", "disable", "delete", "outbox", "users"})
        EXPECT_THAT(out, HasSubstr(word));
}

// The client encrypts passwords with the key in its own config and the server decrypts them with
// this one. If the two files drift apart, no password sent by a client can be read, so both must
// change together.
TEST(ServerConfigFile, CipherKeyMatchesTheClientConfig) {
    // MIRVO_SOURCE_DIR has to be a string literal, because it is joined to the path at compile
    // time. If the file cannot be opened the text stays empty and Json::parse throws, which fails
    // the test.
    std::ifstream in(MIRVO_SOURCE_DIR "/server/config/default.json");
    std::stringstream s;
    s << in.rdbuf();
    auto config = Json::parse(s.str());
    EXPECT_EQ(config.at("cipherKey").get<std::string>(), ClientCipherKey());
}

// Covers the plain path of a new player: register, sign in with the address in another letter
// case, then use the token. The profile must show the address as it was registered, in lower case,
// whatever case was typed at sign-in.
TEST_F(ServerTest, RegistrationThenSignInWithClientCipher) {
    auto reg = Register("Asha", "asha@example.com", "secret12");
    ASSERT_TRUE(reg.ok()) << reg.body.toStdString();
    EXPECT_EQ(reg.message(), "registration_success");

    auto auth = SignIn("ASHA@example.com", "secret12");
    ASSERT_TRUE(auth.ok()) << auth.body.toStdString();
    const Json& user = auth.data().at("user");
    // Collected in the order they came over the wire, so the comparison below checks the sequence
    // and the number of keys as well as their names.
    std::vector<std::string> keys;
    for (auto it = user.begin(); it != user.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kProfileKeys), std::end(kProfileKeys)));
    EXPECT_EQ(user.at("username"), "Asha");
    EXPECT_EQ(user.at("email"), "asha@example.com");
    EXPECT_EQ(user.at("avatar"), "GuestProfilePic_2");
    EXPECT_EQ(user.at("balance"), 100000);
    EXPECT_EQ(user.at("temp_pass"), 0);
    EXPECT_EQ(user.at("bReferUsed"), 0);
    // The setting checked further down is 180 minutes, while the profile counts in seconds, so 180
    // * 60 = 10800 is expected here.
    EXPECT_EQ(user.at("redeem_bonus_sec"), 180 * 60);
    // MatchesRegex has to match the whole string, so the token is exactly 64 lower-case hex digits
    // with nothing before or after.
    EXPECT_THAT(user.at("token").get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{64}"));
    EXPECT_EQ(user.at("vReferCode").get<std::string>().size(), 8u);
    EXPECT_EQ(auth.data().at("generalSettings").at("MAX_BLIND"), 4);
    EXPECT_EQ(auth.data().at("generalSettings").at("REDEEM_BONUS_CHIP_TIMING"), 180);
    ASSERT_TRUE(auth.data().at("variations").is_array());
    // The code is the string "1" and not the number 1. JSON comparison tells the two apart, so a
    // change of type on the server fails here.
    EXPECT_EQ(auth.data().at("variations").at(0).at("code"), "1");

    // The token works for the combined request.
    auto combined =
        server->Get("/ws/me/profileWithSettingsAndVariations", user.at("token").get<std::string>());
    ASSERT_TRUE(combined.ok()) << combined.body.toStdString();
    EXPECT_EQ(combined.data().at("user").at("id"), user.at("id"));
    EXPECT_EQ(combined.data().at("user").at("token"), user.at("token"));
}

// Registers one valid account first, which gives the duplicate address case something to collide
// with and makes the account count at the end meaningful.
TEST_F(ServerTest, RegistrationRefusalsChangeNothing) {
    ASSERT_TRUE(Register("Taken", "taken@example.com", "secret12").ok());
    struct Case {
        Fields fields;
        std::string code;
    };
    // A valid encrypted password shared by the rows, so a row about the name or the address cannot
    // fail because of its password.
    const std::string good = ClientEncrypt("secret12");
    const std::vector<Case> cases = {
        {{{"username", ""}, {"email", "a@example.com"}, {"password", good}}, "empty_username"},
        {{{"username", "   "}, {"email", "a@example.com"}, {"password", good}}, "empty_username"},
        {{{"username", "bad.name"}, {"email", "a@example.com"}, {"password", good}}, "invalid_username"},
        {{{"username", "abcdefghijklm"}, {"email", "a@example.com"}, {"password", good}},
         "max_limit_username"},
        {{{"username", "Ok"}, {"email", ""}, {"password", good}}, "empty_email"},
        {{{"username", "Ok"}, {"email", "a@example.c"}, {"password", good}}, "invalid_email"},
        {{{"username", "Ok"}, {"email", "a@example.com"}, {"password", ""}}, "empty_pass"},
        {{{"username", "Ok"}, {"email", "a@example.com"}, {"password", "not-encrypted"}}, "invalid_request"},
        {{{"username", "Ok"}, {"email", "a@example.com"}, {"password", ClientEncrypt("12345")}},
         "min_limit_pass"},
        {{{"username", "Ok"}, {"email", "TAKEN@example.com"}, {"password", good}},
         "email_already_registered"},
        {{{"email", "a@example.com"}, {"password", good}}, "empty_username"},
    };
    // Refusals of this kind answer with HTTP 200 and carry the outcome in the body, so the client
    // has to look at the status field in the JSON and not at the HTTP code.
    for (const auto& c : cases) {
        auto r = server->Post("/ws/registration", c.fields);
        EXPECT_EQ(r.status, 200);
        EXPECT_FALSE(r.ok()) << c.code;
        EXPECT_EQ(r.message(), c.code);
    }
    // Counting lines of the admin list shows that none of the refused requests left an account
    // behind.
    auto users = Admin({"users"});
    EXPECT_EQ(std::count(users.begin(), users.end(), '\n'), 2) << users;  // header + one account
    // A password of exactly six characters is enough.
    EXPECT_TRUE(Register("Six", "six@example.com", "123456").ok());
}

// A wrong password and an unknown address get the same code, so the answer does not reveal which
// addresses are registered. A password that cannot be decrypted also counts as a wrong login here,
// whereas registration calls it invalid_request.
TEST_F(ServerTest, SignInRefusals) {
    ASSERT_TRUE(Register("Ravi", "ravi@example.com", "secret12").ok());
    EXPECT_EQ(SignIn("ravi@example.com", "wrong-pass").message(), "invalid_login_details");
    EXPECT_EQ(SignIn("nobody@example.com", "secret12").message(), "invalid_login_details");
    EXPECT_EQ(server->Post("/ws/auth", {{"username", "ravi@example.com"}}).message(), "empty_pass");
    EXPECT_EQ(server->Post("/ws/auth", {{"username", "ravi@example.com"}, {"password", "garbage"}}).message(),
              "invalid_login_details");
    // The field is called username, yet the code for leaving it out is empty_email, since it holds
    // the address.
    EXPECT_EQ(server->Post("/ws/auth", {{"password", ClientEncrypt("secret12")}}).message(), "empty_email");
}

// The device id is the guest's only credential: the same one leads back to the same account and a
// different one makes a new account. Without a device id there is nothing to look up, so the
// request is refused.
TEST_F(ServerTest, GuestAccountIsKeyedByDevice) {
    auto first = NewGuest("device-A", "Player One");
    EXPECT_EQ(first.user.at("user_type"), "guest");
    EXPECT_EQ(first.user.at("username"), "Player One");
    EXPECT_EQ(first.user.at("balance"), 100000);
    // The second call keeps the id but takes over the new name and issues a different token.
    auto again = NewGuest("device-A", "Renamed");
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.user.at("username"), "Renamed");
    EXPECT_NE(again.token, first.token);
    auto other = NewGuest("device-B");
    EXPECT_NE(other.id, first.id);

    EXPECT_EQ(
        server->Post("/ws/guestuser", {{"device_unique_id", "device-C"}, {"username", "a.b"}}).message(),
        "invalid_username");
    EXPECT_EQ(server->Post("/ws/guestuser", {{"username", "NoDevice"}}).message(), "missing_field");
}

// Reads one integer from the server's database file (the test's own connection, read-only).
std::int64_t QueryInt(const QString& dbPath, const std::string& sql) {
    // Starts as null so that the close at the end does nothing if SQLite could not even allocate a
    // handle.
    sqlite3* db = nullptr;
    // Stays -1 when the open, the prepare or the step fails. The queries in these tests are
    // counts, which cannot be negative, so a failed query never passes for a real result.
    std::int64_t value = -1;
    if (sqlite3_open_v2(dbPath.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        // Finalizing a null statement is harmless, so this also covers a failed prepare. It has to
        // come before the close, because sqlite3_close refuses to close a connection that still
        // has open statements.
        sqlite3_finalize(st);
    }
    // Runs after a failed open too, since SQLite usually hands back a handle even then and that
    // handle must be released.
    sqlite3_close(db);
    return value;
}

// Sends each signed-in request with no token, an unknown one, a malformed one and, where the
// request names a user, somebody else's. It then checks that A is unchanged and repeats most of
// them with the right token, which shows that the token was the reason for the refusals. A new
// signed-in request belongs in the list below.
TEST_F(ServerTest, EverySignedInRequestChecksTheToken) {
    auto a = NewAccount("Alpha", "alpha@example.com");
    auto b = NewAccount("Beta", "beta@example.com");
    const std::string aId = std::to_string(a.id), bId = std::to_string(b.id);
    struct Req {
        bool post;
        std::string path;
        Fields fields;
    };
    // The fields name A and are otherwise acceptable, so the same request that is refused with a
    // bad token goes through with A's.
    const Fields table = {{"userId", aId},        {"variationId", "1"}, {"gameMode", "PureTeenPatti"},
                          {"tableNum", "1"},      {"deckNum", "1"},     {"maxBlind", "4"},
                          {"bootAmount", "1000"}, {"maxBet", "128000"}, {"potLimit", "1024000"},
                          {"isLimit", "1"},       {"fb_email", ""}};
    const std::vector<Req> requests = {
        {false, "/ws/me/profileWithSettingsAndVariations", {}},
        {false, "/ws/me/profile", {}},
        {true, "/ws/me/profile", {{"username", "Hacked"}}},
        {false, "/ws/me/generalsettings", {}},
        {false, "/ws/me/variations", {}},
        {true, "/ws/me/getTable", table},
        {false, "/ws/me/privatetableinfo", {}},
        {true, "/ws/me/changepassword", {{"current_password", "secret12"}, {"new_password", "other123"}}},
        {true, "/ws/watchVideoCompleted", {{"userId", aId}}},
        {true, "/ws/getReferralBonus", {{"userId", aId}, {"vReferCode", b.user.at("vReferCode")}}},
        {false, "/ws/leaderboard", {}},
        {true, "/ws/userActivity", {{"userId", aId}, {"activityType", "balance"}}},
    };
    // Takes a full authorization value for both kinds of request. PostRaw sends it as given, while
    // Get wants the bare token, so the 7 characters of "Bearer " are cut off. An empty value is
    // handled apart, because substr(7) on an empty string throws.
    auto send = [&](const Req& r, const std::string& authorization) {
        return r.post ? server->PostRaw(r.path, FormEncode(r.fields), "application/x-www-form-urlencoded",
                                        authorization)
                      : server->Get(r.path, authorization.empty() ? "" : authorization.substr(7));
    };
    // The three bad tokens must give the same code, so a well-formed token of 64 digits that was
    // never issued looks no different from a malformed one or from none.
    for (const auto& r : requests) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(send(r, "").message(), "invalid_token");
        EXPECT_EQ(send(r, "Bearer " + std::string(64, 'f')).message(), "invalid_token");
        EXPECT_EQ(send(r, "Bearer not-a-token").message(), "invalid_token");
        // B's token with A's id in the request.
        bool namesUser =
            std::any_of(r.fields.begin(), r.fields.end(), [](auto& f) { return f.first == "userId"; });
        // Only requests that carry a userId can contradict the token. For the others B's token is
        // simply a valid one for B, and the username update, for instance, would rename B.
        if (namesUser) {
            EXPECT_EQ(send(r, "Bearer " + b.token).message(), "user_mismatch");
        }
    }
    // Nothing above changed A.
    auto profile = server->Get("/ws/me/profile", a.token);
    ASSERT_TRUE(profile.ok());
    EXPECT_EQ(profile.data().at("username"), "Alpha");
    EXPECT_EQ(profile.data().at("balance"), 100000);
    // Signing in with the first password shows that the changepassword requests above had no
    // effect.
    EXPECT_TRUE(SignIn("alpha@example.com", "secret12").ok());
    // And the same requests pass with the right token.
    for (const auto& r : requests) {
        // These paths are left out of the second pass: one would change A's password, one would
        // rename A, and one would redeem a referral code. The match is by path, so the GET of the
        // profile is skipped as well, but it already passed above.
        if (r.path == "/ws/getReferralBonus" || r.path == "/ws/me/changepassword" ||
            r.path == "/ws/me/profile")
            continue;
        // The text after the assertion is only evaluated when it fails, so the request is sent a
        // second time only to show the body. The video reward passing here also means that none of
        // the refused attempts started its waiting time.
        EXPECT_TRUE(send(r, "Bearer " + a.token).ok())
            << r.path << " " << send(r, "Bearer " + a.token).body.toStdString();
    }
}

// Starts its own server because it needs a lifetime of one second. An expired token gets
// session_expired and not invalid_token, so a client can tell a session that ran out from one that
// never existed.
TEST(ServerTokens, ExpiredTokenIsRefused) {
    QTemporaryDir tmp;
    // Declared after the directory, so the process is ended before the directory is removed.
    ServerProcess server(tmp.path(), {{"tokenLifetimeSeconds", 1}});
    ASSERT_TRUE(server.Start());
    auto guest = server.Post("/ws/guestuser", {{"device_unique_id", "d1"}, {"username", "Short"}});
    ASSERT_TRUE(guest.ok());
    const std::string token = guest.data().at("user").at("token");
    // More than two seconds for a lifetime of one leaves room even if times are kept in whole
    // seconds. Issued at 10.0 the token would end at 11, and a check at 12.1 is past that even
    // when rounded down to 12, while one at 11.1 would round to 11.
    QThread::msleep(2100);  // real process: the lifetime runs on its wall clock
    auto r = server.Get("/ws/me/profile", token);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "session_expired");
}

// Changes two parts of the config and looks at both what changed and what did not.
TEST_F(ServerTest, SettingsVariationsAndPotLevelsComeFromTheConfig) {
    // Objects merge key by key, so MAX_BLIND becomes 6 while LIMIT_BOOT keeps its default of 1000.
    // The array of pot levels replaces the default list as a whole, which is why a single level is
    // expected at the end.
    Restart({{"generalSettings", {{"MAX_BLIND", 6}}},
             {"privateTablePotLevels", Json::array({{{"boot", 100}, {"bet", 200}, {"pot", 300}}})}});
    auto a = NewGuest("dev-settings");
    auto settings = server->Get("/ws/me/generalsettings", a.token);
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings.data().at("MAX_BLIND"), 6);
    EXPECT_EQ(settings.data().at("LIMIT_BOOT"), 1000);
    for (const char* key :
         {"INITIAL_USER_BALANCE", "MAX_CHAAL", "NO_LIMIT_BOOT", "LIMIT_BET", "NO_LIMIT_BET", "LIMIT_POT",
          "NO_LIMIT_POT", "WATCHING_VIDEO_INTERVAL", "WATCHING_VIDEO_AMOUNT", "FB_CONVERT_OR_REGISTER_AMOUNT",
          "REDEEM_BONUS_CHIP_TIMING", "REDEEM_BONUS_CHIP_AMOUNT", "DAILY_REWARDS_CHIP_AMOUNT",
          "REFERRAL_BONUS_AMOUNT", "DEFAULT_CLIENT_WAIT_INTERVAL", "DEFAULT_CLIENT_PING_TIMEOUT"})
        EXPECT_TRUE(settings.data().contains(key)) << key;

    auto variations = server->Get("/ws/me/variations", a.token);
    ASSERT_TRUE(variations.ok());
    ASSERT_TRUE(variations.data().is_array());
    ASSERT_GE(variations.data().size(), 1u);
    std::vector<std::string> keys;
    for (auto it = variations.data()[0].begin(); it != variations.data()[0].end(); ++it)
        keys.push_back(it.key());
    // Only the first nine keys have a fixed order, so the server may add more after them. The min
    // keeps the range inside the vector when there are fewer, and the comparison then fails
    // instead of reading past the end.
    std::vector<std::string> wire(keys.begin(), keys.begin() + std::min<std::size_t>(keys.size(), 9));
    EXPECT_EQ(wire, (std::vector<std::string>{"code", "name", "description", "description_hindi",
                                              "description_gujarati", "deal_type", "deal_card_count",
                                              "eIsLocked", "iChipsToUnlock"}));
    EXPECT_TRUE(variations.data()[0].at("deal_type").is_number_integer());

    auto pot = server->Get("/ws/me/privatetableinfo", a.token);
    ASSERT_TRUE(pot.ok());
    // Compares the complete array, so a default level left in place beside the configured one
    // would fail.
    EXPECT_EQ(pot.data(), Json::parse(R"([{"boot":100,"bet":200,"pot":300}])"));
}

// Two guests asking for the same kind of table must share it and get seats 1 and 2. The refusals
// after that each change one field of the same request.
TEST_F(ServerTest, SeatRequestsAnswerTableAndPlayerIndex) {
    auto a = NewGuest("dev-a"), b = NewGuest("dev-b");
    // Builds a complete, acceptable seat request for the given player and lays extra over it, so a
    // case only has to name the field it is about.
    auto seat = [&](const ServerTest::Account& who, Fields extra) {
        Fields f = {{"userId", std::to_string(who.id)},
                    {"variationId", "1"},
                    {"gameMode", "PureTeenPatti"},
                    {"tableNum", "2"},
                    {"deckNum", "3"},
                    {"maxBlind", "4"},
                    {"bootAmount", "1000"},
                    {"maxBet", "128000"},
                    {"potLimit", "1024000"},
                    {"isLimit", "1"}};
        // Overwrites a field that is already there instead of adding a second one, because the
        // server treats a repeated field as a malformed request. That would hide the code the case
        // is looking for.
        for (auto& [k, v] : extra) {
            auto it = std::find_if(f.begin(), f.end(), [&](auto& p) { return p.first == k; });
            if (it != f.end())
                it->second = v;
            else
                f.emplace_back(k, v);
        }
        // The value "<drop>" is a marker that is never sent. For gameMode it first replaces
        // PureTeenPatti and then the whole field is removed here, which is how a case leaves out a
        // required field.
        f.erase(std::remove_if(f.begin(), f.end(), [](auto& p) { return p.second == "<drop>"; }), f.end());
        return server->Post("/ws/me/getTable", f, who.token);
    };
    auto first = seat(a, {});
    ASSERT_TRUE(first.ok()) << first.body.toStdString();
    EXPECT_EQ(first.data().at("playerIndex"), 1);
    auto second = seat(b, {});
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.data().at("table_id"), first.data().at("table_id"));
    EXPECT_EQ(second.data().at("playerIndex"), 2);

    struct Case {
        Fields extra;
        std::string code;
    };
    // The limits are taken close to the edge where possible: a fresh guest has 100000, so a boot
    // of 100001 is one chip too many. A maxBlind of 9 is over the default MAX_BLIND of 4 and gets
    // the same code as 0. Variation 5 exists but is locked for a new player, while 77 does not
    // exist.
    for (const Case& c : std::vector<Case>{
             {{{"maxBlind", "9"}}, "max_blind_must_greater_zero"},
             {{{"maxBlind", "0"}}, "max_blind_must_greater_zero"},
             {{{"gameMode", "Poker"}}, "invalid_field_value"},
             {{{"gameMode", "<drop>"}}, "missing_field"},
             {{{"bootAmount", "abc"}}, "invalid_field_value"},
             {{{"bootAmount", "100001"}}, "not_enough_balance"},
             {{{"isLimit", "2"}}, "invalid_field_value"},
             {{{"userId", "x1"}}, "invalid_field_value"},
             {{{"gameMode", "VariationsDhamaal"}, {"variationId", "5"}}, "variation_locked"},
             {{{"gameMode", "VariationsDhamaal"}, {"variationId", "77"}}, "variation_not_found"},
         }) {
        auto r = seat(a, c.extra);
        EXPECT_EQ(r.message(), c.code) << r.body.toStdString();
        EXPECT_FALSE(r.ok());
    }
    // Variation 2 is open to a new player. Its table must differ from the first one, since players
    // of different games cannot share a table.
    auto variation = seat(a, {{"gameMode", "VariationsDhamaal"}, {"variationId", "2"}});
    ASSERT_TRUE(variation.ok());
    EXPECT_NE(variation.data().at("table_id"), first.data().at("table_id"));
}

// The avatar field carries either the name of a built-in picture or a base64 PNG. The test goes
// through both, then the refusals, and then repeated uploads.
TEST_F(ServerTest, ProfileUpdateWithBuiltInOrUploadedPicture) {
    auto a = NewAccount("Pic", "pic@example.com");
    auto builtIn =
        server->Post("/ws/me/profile", {{"username", "New Name"}, {"avatar", "GuestProfilePic_4"}}, a.token);
    ASSERT_TRUE(builtIn.ok()) << builtIn.body.toStdString();
    EXPECT_EQ(builtIn.message(), "profile_update");
    EXPECT_EQ(builtIn.data().at("username"), "New Name");
    EXPECT_EQ(builtIn.data().at("avatar"), "GuestProfilePic_4");

    // A PNG from the social provider's picture address stands in for the user's own photo.
    auto picture = server->Get("/graph/100001/picture?type=large");
    ASSERT_EQ(picture.status, 200);
    // The first byte of a PNG is 0x89. The hex escape ends there because P is not a hex digit, so
    // the literal is the four bytes 89 50 4E 47.
    ASSERT_TRUE(picture.body.startsWith("\x89PNG"));
    auto upload =
        server->Post("/ws/me/profile",
                     {{"username", "New Name"}, {"avatar", picture.body.toBase64().toStdString()}}, a.token);
    ASSERT_TRUE(upload.ok()) << upload.body.toStdString();
    // An upload is answered with a path on the server, not with the picture data. The path can be
    // fetched without a token, as the next request does, and gives back the same bytes.
    const std::string path = upload.data().at("avatar");
    EXPECT_THAT(path, ::testing::MatchesRegex("/avatars/[A-Za-z0-9_]+\\.png"));
    auto served = server->Get(path);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, picture.body);

    struct Case {
        Fields fields;
        std::string code;
    };
    // The second row is valid base64, but what it decodes to is not a PNG, so the content is
    // checked as well as the encoding. GuestProfilePic_0 has the shape of a built-in name without
    // being one. The last row shows that a valid avatar does not make up for a missing username.
    for (const Case& c : std::vector<Case>{
             {{{"username", "Ok"}, {"avatar", "not base64!"}}, "invalid_avatar"},
             {{{"username", "Ok"}, {"avatar", QByteArray("GIF89a-not-png").toBase64().toStdString()}},
              "invalid_avatar"},
             {{{"username", "Ok"}, {"avatar", "GuestProfilePic_0"}}, "invalid_avatar"},
             {{{"username", "dot.name"}}, "invalid_username"},
             {{{"avatar", "GuestProfilePic_1"}}, "empty_username"},
         }) {
        auto r = server->Post("/ws/me/profile", c.fields, a.token);
        EXPECT_EQ(r.message(), c.code);
    }
    // The refused updates must leave both fields as the successful upload set them, so an update
    // is never applied in part.
    auto after = server->Get("/ws/me/profile", a.token);
    EXPECT_EQ(after.data().at("avatar"), path);
    EXPECT_EQ(after.data().at("username"), "New Name");
    // Many large requests on one kept-alive connection: the size cap counts each request on its own.
    const std::string padded = (picture.body + QByteArray(60000, 'x')).toBase64().toStdString();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(
            server->Post("/ws/me/profile", {{"username", "New Name"}, {"avatar", padded}}, a.token).ok())
            << i;
    EXPECT_EQ(QDir(tmp.path() + "/avatars").entryList(QDir::Files).size(),
              1);  // replaced pictures are removed
    // server.db does exist one level above the avatars directory, so this 404 is not merely the
    // answer for a missing file.
    EXPECT_EQ(server->Get("/avatars/../server.db").status, 404);
    EXPECT_EQ(server->Get("/avatars/missing.png").status, 404);
}

// First changes the password in an ordinary session, then goes through a forgotten one. The steps
// depend on each other: each part signs in with the password the previous part left behind.
TEST_F(ServerTest, ChangePasswordAndTheTemporaryPasswordFlow) {
    auto a = NewAccount("Pass", "pass@example.com", "first123");
    EXPECT_EQ(server
                  ->Post("/ws/me/changepassword",
                         {{"current_password", "wrong123"}, {"new_password", "second12"}}, a.token)
                  .message(),
              "pass_not_match_with_current_pass");
    EXPECT_EQ(server
                  ->Post("/ws/me/changepassword",
                         {{"current_password", "first123"}, {"new_password", "12345"}}, a.token)
                  .message(),
              "min_limit_pass");
    // An ordinary session has to give the current password. The session opened with a temporary
    // password further down does not, so the two cases must stay apart.
    EXPECT_EQ(server->Post("/ws/me/changepassword", {{"new_password", "second12"}}, a.token).message(),
              "empty_current_pass");
    // A second session, say on another device.
    auto other = SignIn("pass@example.com", "first123");
    ASSERT_TRUE(other.ok());
    const std::string otherToken = other.data().at("user").at("token");
    // Shows that the second session works before the change, so its refusal afterwards can only
    // come from the change.
    ASSERT_TRUE(server->Get("/ws/me/profile", otherToken).ok());
    auto changed = server->Post("/ws/me/changepassword",
                                {{"current_password", "first123"}, {"new_password", "second12"}}, a.token);
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(changed.message(), "success_pass_update");
    // The change ends every other session; the one that made it goes on.
    EXPECT_FALSE(server->Get("/ws/me/profile", otherToken).ok());
    EXPECT_TRUE(server->Get("/ws/me/profile", a.token).ok());
    EXPECT_FALSE(SignIn("pass@example.com", "first123").ok());
    ASSERT_TRUE(SignIn("pass@example.com", "second12").ok());

    // Forgotten password: the temporary one goes to the outbox.
    EXPECT_EQ(server->Post("/ws/forgot", {{"email", "nobody@example.com"}}).message(),
              "email_not_registered");
    EXPECT_EQ(server->Post("/ws/forgot", {{"email", "bad"}}).message(), "invalid_email");
    EXPECT_EQ(server->Post("/ws/forgot", {}).message(), "empty_email");
    // The spaces and capitals are deliberate: the address is trimmed and compared without regard
    // to case, and the mail below goes to the registered lower-case form.
    ASSERT_TRUE(server->Post("/ws/forgot", {{"email", " PASS@example.com "}}).ok());
    const std::string outbox = Admin({"outbox"});
    // Captures everything up to the next white space after the colon, so the wording of this line
    // in the mail is part of what the test relies on.
    static const QRegularExpression tempLine("temporary password is: (\\S+)");
    auto m = tempLine.match(QString::fromStdString(outbox));
    ASSERT_TRUE(m.hasMatch()) << outbox;
    EXPECT_THAT(outbox, HasSubstr("To: pass@example.com"));
    const std::string temp = m.captured(1).toStdString();
    // The mail is sealed in the database; only the admin command beside it can read it.
    QFile dbFile(server->DbPath() + "-wal");
    // In write-ahead mode SQLite keeps recent commits in the -wal file until they are copied over,
    // so the mail may be in either file and both are searched. The -wal file may be missing and is
    // optional, but the main file has to open.
    QByteArray stored;
    if (dbFile.open(QIODevice::ReadOnly)) stored += dbFile.readAll();
    QFile mainFile(server->DbPath());
    ASSERT_TRUE(mainFile.open(QIODevice::ReadOnly));
    stored += mainFile.readAll();
    EXPECT_EQ(stored.indexOf(QByteArray::fromStdString(temp)), -1);

    auto tempSignIn = SignIn("pass@example.com", temp);
    ASSERT_TRUE(tempSignIn.ok()) << tempSignIn.body.toStdString();
    // The flag tells the client that this session was opened with a temporary password. It goes
    // back to 0 once a new password is set, as checked below.
    EXPECT_EQ(tempSignIn.data().at("user").at("temp_pass"), 1);
    const std::string tempToken = tempSignIn.data().at("user").at("token");
    // Leaves out current_password on purpose. The user has forgotten it, and signing in with the
    // temporary password stands in for it.
    auto reset = server->Post("/ws/me/changepassword", {{"new_password", "third123"}}, tempToken);
    ASSERT_TRUE(reset.ok()) << reset.body.toStdString();
    auto after = SignIn("pass@example.com", "third123");
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.data().at("user").at("temp_pass"), 0);
    // The temporary password ends with the reset, so the mail in the outbox can no longer open the
    // account.
    EXPECT_FALSE(SignIn("pass@example.com", temp).ok());
}

// Needs no account and no token. The user's address goes into Reply-To while the mail itself is
// addressed to support, so an answer reaches the user.
TEST_F(ServerTest, SupportMailGoesToTheOutbox) {
    // The client escapes the address and the body once more before the form encoding.
    auto r = server->Post("/ws/supportEmail", {{"userEmail", "help%40example.com"},
                                               {"emailSubject", "Asha - Need Your Support"},
                                               {"emailBody", "My%20chips%3F<br><br>Build No : 1.0"}});
    ASSERT_TRUE(r.ok()) << r.body.toStdString();
    EXPECT_EQ(r.message(), "sendSupportEmail_Success");
    // The address is not escaped this time and still gets past the address check, so undoing the
    // client's extra escaping must leave a plain address as it is.
    EXPECT_EQ(
        server->Post("/ws/supportEmail", {{"userEmail", "help@example.com"}, {"emailBody", ""}}).message(),
        "empty_send_email_message");
    EXPECT_EQ(server->Post("/ws/supportEmail", {{"userEmail", "nope"}, {"emailBody", "x"}}).message(),
              "invalid_email");
    const std::string outbox = Admin({"outbox"});
    EXPECT_THAT(outbox, HasSubstr("Reply-To: help@example.com"));
    EXPECT_THAT(outbox, HasSubstr("Subject: Asha - Need Your Support"));
    EXPECT_THAT(outbox, HasSubstr("My chips?<br><br>Build No : 1.0"));
    EXPECT_THAT(outbox, HasSubstr("To: support@mirvo.example"));
}

// Follows a provider token from sign-in to account. The server has to check the claimed fb_id
// against the token, pay the bonus once per account and turn a guest into a provider account
// without losing it.
TEST_F(ServerTest, SocialProviderVouchesForFacebookSignIn) {
    auto signin = server->Post("/graph/signin", {{"id", "100001"}, {"scope", "email,user_friends"}});
    ASSERT_EQ(signin.status, 200) << signin.body.toStdString();
    const std::string fbToken = signin.json.at("access_token");
    // The basic profile permission comes first although it was not asked for.
    EXPECT_EQ(signin.json.at("permissions"), Json::parse(R"(["public_profile","email","user_friends"])"));

    auto me = server->Get("/graph/me?fields=id,name,email,first_name", fbToken);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.json, Json::parse(R"({"id":"100001","name":"Asha Patel","email":"asha@social.example",
                                      "first_name":"Asha"})"));
    // Passes the token in the address and not in the header, so both ways have to work. The friend
    // list is nested one level down, under data.
    auto friends =
        server->Get("/graph/me?fields=email,friends.fields(id,first_name,name)&access_token=" + fbToken);
    ASSERT_EQ(friends.status, 200);
    EXPECT_EQ(friends.json.at("email"), "asha@social.example");
    EXPECT_EQ(friends.json.at("friends").at("data"),
              Json::parse(R"([{"id":"100002","first_name":"Ravi","name":"Ravi Shah"},
                              {"id":"100003","first_name":"Meera","name":"Meera Joshi"}])"));
    EXPECT_EQ(server->Get("/graph/me?fields=id", "bogus").status, 401);
    auto picture = server->Get("/graph/100002/picture?type=large");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");

    Fields fb = {{"device_unique_id", "dev-fb"},
                 {"fb_username", "Asha"},
                 {"fb_id", "100001"},
                 {"fb_email", "asha@social.example"},
                 {"fb_avatar", server->base() + "/graph/100001/picture?type=large"},
                 {"device_id", "push"}};
    // Without a provider token the request is refused, however complete its other fields are.
    EXPECT_EQ(server->Post("/ws/fbregistration", fb).message(), "facebook_token_invalid");
    auto other = server->Post("/graph/signin", {{"id", "100002"}});
    // Copied before the right token is added to fb, so it carries only the token of user 100002.
    // That token is genuine but does not belong to fb_id 100001, and it must be refused just like
    // a missing one.
    Fields wrongToken = fb;
    wrongToken.emplace_back("fb_access_token", other.json.at("access_token").get<std::string>());
    EXPECT_EQ(server->Post("/ws/fbregistration", wrongToken).message(), "facebook_token_invalid");

    fb.emplace_back("fb_access_token", fbToken);
    auto reg = server->Post("/ws/fbregistration", fb);
    ASSERT_TRUE(reg.ok()) << reg.body.toStdString();
    // Refers into reg, which therefore has to stay alive and unchanged while user is used, down to
    // the comparison with the second sign-in.
    const Json& user = reg.data().at("user");
    EXPECT_EQ(user.at("user_type"), "facebook");
    EXPECT_EQ(user.at("fb_id"), "100001");
    EXPECT_EQ(user.at("username"), "Asha");
    // The username comes from the form, while the alias is the full name held by the provider,
    // which the form never sent.
    EXPECT_EQ(user.at("aliasname"), "Asha Patel");
    EXPECT_EQ(user.at("email"), "asha@social.example");
    // The starting balance plus the bonus for signing in with the provider.
    EXPECT_EQ(user.at("balance"), 100000 + 10000);
    EXPECT_TRUE(reg.data().contains("generalSettings"));
    auto again = server->Post("/ws/fbregistration", fb);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.data().at("user").at("id"), user.at("id"));
    EXPECT_EQ(again.data().at("user").at("balance"), 110000);  // the bonus pays once

    // A guest who signs in with the provider on the same device keeps the account and gets the bonus.
    auto guest = NewGuest("dev-guest-fb", "Meera");
    auto meera = server->Post("/graph/signin", {{"id", "100003"}, {"scope", "email,user_friends"}});
    ASSERT_EQ(meera.status, 200);
    // Asked for two permissions and got one: this user does not grant the e-mail address. The form
    // below sends an address all the same, and the account must not take it over.
    EXPECT_EQ(meera.json.at("permissions"), Json::parse(R"(["public_profile","user_friends"])"));
    auto converted = server->Post("/ws/fbregistration", {{"device_unique_id", "dev-guest-fb"},
                                                         {"fb_username", "Meera"},
                                                         {"fb_id", "100003"},
                                                         {"fb_email", "meera@social.example"},
                                                         {"fb_avatar", "GuestProfilePic_2"},
                                                         {"fb_access_token", meera.json.at("access_token")}});
    ASSERT_TRUE(converted.ok()) << converted.body.toStdString();
    EXPECT_EQ(converted.data().at("user").at("id"), guest.id);
    EXPECT_EQ(converted.data().at("user").at("user_type"), "facebook");
    EXPECT_EQ(converted.data().at("user").at("email"), "");  // the e-mail permission was not granted
    EXPECT_EQ(converted.data().at("user").at("avatar"), "GuestProfilePic_2");
    EXPECT_EQ(converted.data().at("user").at("balance"), 110000);
}

// Follows one player's balance through rewards and an admin change and compares it with the
// ledger. The query at the end counts users whose balance differs from the sum of their rows.
// COALESCE makes the sum 0 for a user without rows; a NULL sum would make the comparison NULL and
// leave that user out of the count.
TEST_F(ServerTest, RewardsAndActivityGoThroughTheLedger) {
    auto a = NewAccount("Rich", "rich@example.com");
    auto b = NewAccount("Poor", "poor@example.com");
    const std::string aId = std::to_string(a.id), bId = std::to_string(b.id);

    auto video = server->Post("/ws/watchVideoCompleted", {{"userId", aId}}, a.token);
    ASSERT_TRUE(video.ok());
    EXPECT_EQ(video.message(), "watch_video_successfully_completed");
    // Too soon: refused with the balance as it stands, and nothing paid.
    auto again = server->Post("/ws/watchVideoCompleted", {{"userId", aId}}, a.token);
    EXPECT_EQ(again.message(), "watch_video_not_ready");
    EXPECT_FALSE(again.ok());
    // Even the refusal carries the current balance, 100000 plus one reward of 1000, so the client
    // can correct what it shows.
    EXPECT_EQ(again.data().at("balance"), 101000);
    EXPECT_EQ(server->Post("/ws/watchVideoCompleted", {}, a.token).message(), "missing_field");
    EXPECT_EQ(Balance(a), 101000);
    EXPECT_EQ(server->Get("/ws/me/profile", a.token).data().at("watch_video_sec"), 0);

    const std::string aCode = a.user.at("vReferCode");
    EXPECT_EQ(
        server->Post("/ws/getReferralBonus", {{"userId", bId}, {"vReferCode", "   "}}, b.token).message(),
        "empty_referralcode");
    EXPECT_EQ(server->Post("/ws/getReferralBonus", {{"userId", bId}, {"vReferCode", "ZZZZZZZZ"}}, b.token)
                  .message(),
              "invalid_refer_code");
    // A player's own code gets the same answer as a code that does not exist.
    EXPECT_EQ(
        server->Post("/ws/getReferralBonus", {{"userId", aId}, {"vReferCode", aCode}}, a.token).message(),
        "invalid_refer_code");
    // The 5000 goes to B, who enters the code. A's balance is not raised, which the amount of the
    // admin entry below depends on.
    auto referral = server->Post("/ws/getReferralBonus", {{"userId", bId}, {"vReferCode", aCode}}, b.token);
    ASSERT_TRUE(referral.ok()) << referral.body.toStdString();
    EXPECT_EQ(referral.message(), "referal_bonus_added");
    EXPECT_EQ(referral.data().at("bonusamount"), 5000);
    EXPECT_EQ(
        server->Post("/ws/getReferralBonus", {{"userId", bId}, {"vReferCode", aCode}}, b.token).message(),
        "referral_code_alerady_used");
    EXPECT_EQ(Balance(b), 105000);
    EXPECT_EQ(referral.data().at("balance"), 105000);
    EXPECT_EQ(server->Get("/ws/me/profile", b.token).data().at("bReferUsed"), 1);
    // One ledger row per grant, whatever was asked.
    auto rows = [&](const char* note) {
        return QueryInt(server->DbPath(),
                        std::string("SELECT COUNT(*) FROM ledger WHERE note = '") + note + "'");
    };
    EXPECT_EQ(rows("Video reward"), 1);
    EXPECT_EQ(rows("Referral bonus"), 1);

    // Written by a separate process while the server runs. The leaderboard right after it must
    // already show the new balance.
    Admin({"set-balance", QString::number(a.id), "250000"});
    auto board = server->Get("/ws/leaderboard", b.token);
    ASSERT_TRUE(board.ok());
    ASSERT_GE(board.data().size(), 2u);
    EXPECT_EQ(board.data()[0].at("username"), "Rich");
    EXPECT_EQ(board.data()[0].at("balance"), 250000);
    EXPECT_EQ(board.data()[1].at("username"), "Poor");
    EXPECT_TRUE(board.data()[0].contains("avatar"));

    auto activity = server->Post("/ws/userActivity", {{"userId", aId}, {"activityType", "balance"}}, a.token);
    ASSERT_TRUE(activity.ok());
    // Newest first: the admin change, the video reward, the starting balance. The refused second
    // video left no entry.
    ASSERT_EQ(activity.data().size(), 3u);
    EXPECT_EQ(activity.data()[0].at("msg"), "Balance set by admin");
    // The ledger records the difference and not the new balance: 250000 - 101000 = 149000.
    EXPECT_EQ(activity.data()[0].at("amount"), 250000 - 101000);
    EXPECT_EQ(activity.data()[1].at("msg"), "Video reward");
    EXPECT_EQ(activity.data()[2].at("amount"), 100000);
    EXPECT_THAT(activity.data()[0].at("created_at").get<std::string>(),
                ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_EQ(
        server->Post("/ws/userActivity", {{"userId", aId}, {"activityType", "bets"}}, a.token).message(),
        "invalid_field_value");

    // Every balance equals the sum of its ledger.
    EXPECT_EQ(QueryInt(server->DbPath(),
                       "SELECT COUNT(*) FROM users u WHERE u.balance != "
                       "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.user_id = u.id)"),
              0);
}

// The admin commands change the database from outside, and the running server must follow at its
// next request. Each accepted change also leaves an event, which is counted at the end.
TEST_F(ServerTest, AdminCommandsEditDisableAndDelete) {
    auto a = NewAccount("Admin1", "admin1@example.com");
    auto b = NewAccount("Admin2", "admin2@example.com");
    const std::string users = Admin({"users"});
    EXPECT_THAT(users, HasSubstr("admin1@example.com"));
    EXPECT_THAT(users, HasSubstr("admin2@example.com"));

    EXPECT_THAT(Admin({"set-balance", QString::number(a.id), "42"}), HasSubstr("balance 42"));
    EXPECT_EQ(Balance(a), 42);
    // A negative amount and an unknown user id both end with exit code 2 and leave the balance at
    // 42. The event count below is 1 for the same reason: refused commands record nothing.
    Admin({"set-balance", QString::number(a.id), "-5"}, 2);
    Admin({"set-balance", "999", "5"}, 2);
    EXPECT_EQ(Balance(a), 42);

    // Disabling ends the open session and blocks new ones, but the sign-in gets a code of its own,
    // so the player learns why. After a delete the sign-in answers as if the account had never
    // existed.
    Admin({"disable", QString::number(a.id)});
    EXPECT_EQ(server->Get("/ws/me/profile", a.token).message(), "invalid_token");
    EXPECT_EQ(SignIn("admin1@example.com", "secret12").message(), "account_inactive_by_admin");
    Admin({"enable", QString::number(a.id)});
    EXPECT_TRUE(SignIn("admin1@example.com", "secret12").ok());

    Admin({"delete", QString::number(b.id)});
    EXPECT_EQ(server->Get("/ws/me/profile", b.token).message(), "invalid_token");
    EXPECT_EQ(SignIn("admin2@example.com", "secret12").message(), "invalid_login_details");
    EXPECT_TRUE(Register("Again", "admin2@example.com", "secret12").ok());  // the address is free again

    // Recorded for the running server to push: editChipsByAdmin, autoLogout (disabled, deleted).
    EXPECT_EQ(
        QueryInt(server->DbPath(), "SELECT COUNT(*) FROM admin_events WHERE event = 'editChipsByAdmin'"), 1);
    // Disabling and deleting use the same event name, and only the reason in the payload tells
    // them apart, so each is counted through its payload.
    EXPECT_EQ(QueryInt(server->DbPath(),
                       "SELECT COUNT(*) FROM admin_events WHERE event = 'autoLogout' AND payload LIKE "
                       "'%user_disabled%'"),
              1);
    EXPECT_EQ(
        QueryInt(
            server->DbPath(),
            "SELECT COUNT(*) FROM admin_events WHERE event = 'autoLogout' AND payload LIKE '%user_deleted%'"),
        1);
    Admin({"frobnicate"}, 2);
}

// Malformed requests, unlike refused ones, answer with a real HTTP error code. A guest made at the
// start is used at the end to show that the server still serves sessions.
TEST_F(ServerTest, BadInputGetsARefusalAndTheServerCarriesOn) {
    auto a = NewGuest("dev-bad");
    auto malformed =
        server->PostRaw("/ws/registration", "username=%zz&email=x", "application/x-www-form-urlencoded");
    EXPECT_EQ(malformed.status, 400);
    EXPECT_EQ(malformed.message(), "malformed_request");
    // Neither value of a repeated field is picked; the request as a whole is refused.
    auto duplicate =
        server->PostRaw("/ws/auth", "username=a&username=b", "application/x-www-form-urlencoded");
    EXPECT_EQ(duplicate.status, 400);
    // The body is valid JSON, but the endpoint only takes form data.
    auto json = server->PostRaw("/ws/auth", R"({"username":"a"})", "application/json");
    EXPECT_EQ(json.status, 400);
    EXPECT_EQ(json.message(), "malformed_request");
    auto unknown = server->Get("/ws/nothing/here");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.message(), "unknown_request");
    EXPECT_EQ(server->Get("/elsewhere").status, 404);
    // The path exists but only takes POST, so the answer is 405 and not the 404 of an unknown
    // path.
    auto method = server->Get("/ws/auth");
    EXPECT_EQ(method.status, 405);
    EXPECT_EQ(method.message(), "method_not_allowed");

    // Over the cap: refused with 413 (or the connection is closed while the client still sends).
    QByteArray huge = "username=" + QByteArray(2 * 1024 * 1024, 'a');
    auto big = server->PostRaw("/ws/guestuser", huge, "application/x-www-form-urlencoded");
    EXPECT_TRUE(big.status == 413 || big.status == 0) << big.status;
    if (big.status == 413) {
        EXPECT_EQ(big.message(), "request_too_large");
    }

    EXPECT_TRUE(server->Running());
    EXPECT_TRUE(server->Get("/ws/me/profile", a.token).ok());
    // Checked whichever way the client saw the refusal. With status 0 there is no answer to read,
    // and only this line shows that the size was the reason.
    EXPECT_THAT(server->Log(), HasSubstr("refused a request of more than"));
}

// Holds the write lock from the test's own connection while the server tries to write. The
// requests must come back as server_busy without a half-made account, and the same registration
// must work once the lock is gone.
TEST_F(ServerTest, LockedDatabaseRefusesAndChangesNothing) {
    sqlite3* lock = nullptr;
    ASSERT_EQ(sqlite3_open(server->DbPath().toStdString().c_str(), &lock), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write, and as
    // the test writes nothing, the server would not be blocked.
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto r = Register("Locked", "locked@example.com", "secret12");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "server_busy");
    auto g = server->Post("/ws/guestuser", {{"device_unique_id", "dev-locked"}, {"username", "Locked"}});
    EXPECT_EQ(g.message(), "server_busy");
    // Has to come before the last registration, which needs the write lock.
    sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lock);
    EXPECT_THAT(server->Log(), HasSubstr("database error"));
    EXPECT_EQ(QueryInt(server->DbPath(), "SELECT COUNT(*) FROM users"), 0);
    EXPECT_TRUE(Register("Locked", "locked@example.com", "secret12").ok());
}

// The account and its token have to be made before the restart, since nothing can be saved
// afterwards. The old token still works because checking it only needs a read.
TEST_F(ServerTest, ReadOnlyDatabaseRefusesWrites) {
    auto a = NewAccount("Reader", "reader@example.com");
    Restart({}, {"--read-only"});
    auto signIn = SignIn("reader@example.com", "secret12");  // issuing a token is a write
    EXPECT_FALSE(signIn.ok());
    EXPECT_EQ(signIn.message(), "server_cannot_save");
    EXPECT_EQ(Register("Other", "other@example.com", "secret12").message(), "server_cannot_save");
    auto profile = server->Get("/ws/me/profile", a.token);  // reads still work
    EXPECT_TRUE(profile.ok());
    EXPECT_TRUE(server->Running());
}

// Runs a session through a killed process and then searches the raw database files and the log for
// the password and the tokens.
TEST_F(ServerTest, AccountsSurviveARestartAndSecretsAreNeverInTheClear) {
    // Long and unusual, so finding these bytes in a file cannot be a coincidence.
    const std::string password = "Pa55word-unique-9731";
    auto a = NewAccount("Keeper", "keeper@example.com", password);
    auto fbSignIn = server->Post("/graph/signin", {{"id", "100002"}, {"scope", "email"}});
    const std::string fbToken = fbSignIn.json.at("access_token");
    server->Crash();  // committed writes survive even a killed process
    // Starts directly and not through Restart, so nothing calls Stop after the kill. The new
    // process has to recover from what was left on disk.
    StartServer();
    auto profile = server->Get("/ws/me/profile", a.token);
    ASSERT_TRUE(profile.ok()) << profile.body.toStdString();
    EXPECT_EQ(profile.data().at("username"), "Keeper");
    auto again = SignIn("keeper@example.com", password);
    ASSERT_TRUE(again.ok());
    const std::string token2 = again.data().at("user").at("token");
    // The provider's tokens outlive the crash as well, although the search below does not find
    // them in the files in readable form.
    EXPECT_EQ(server->Get("/graph/me?fields=id", fbToken).status, 200);
    // Nothing may write to the files while they are read below.
    server->Stop();

    QByteArray stored;
    // The pattern also takes in files SQLite keeps beside the database, such as a write-ahead log,
    // where recent rows may be found.
    for (const QString& name : QDir(tmp.path()).entryList({"server.db*"}, QDir::Files)) {
        QFile f(tmp.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        stored += f.readAll();
    }
    // An empty buffer or log would contain no secret and let the loop below pass without having
    // checked anything.
    ASSERT_FALSE(stored.isEmpty());
    const std::string log = server->Log();
    ASSERT_FALSE(log.empty());
    for (const std::string& secret : {password, a.token, token2, fbToken}) {
        EXPECT_EQ(stored.indexOf(QByteArray::fromStdString(secret)), -1) << "stored in the clear";
        EXPECT_THAT(log, Not(HasSubstr(secret))) << "logged in the clear";
    }
    // The opposite check: the marker of an Argon2id hash has to be there. It shows that the
    // password hashes are among the bytes that were searched.
    EXPECT_NE(stored.indexOf("$argon2id$"), -1);
}

}  // namespace
}  // namespace mirvo::testing
