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

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override { StartServer(); }

    void StartServer(Json override = Json::object(), QStringList extraArgs = {}) {
        ASSERT_TRUE(tmp.isValid());
        server = std::make_unique<ServerProcess>(tmp.path(), std::move(override), std::move(extraArgs));
        ASSERT_TRUE(server->Start());
    }
    void Restart(Json override = Json::object(), QStringList extraArgs = {}) {
        server->Stop();
        StartServer(std::move(override), std::move(extraArgs));
    }

    struct Account {
        std::int64_t id = 0;
        std::string token;
        std::string email;
        std::string password;
        Json user;
    };

    HttpResult Register(const std::string& name, const std::string& email, const std::string& password,
                        const std::string& avatar = "GuestProfilePic_2") {
        return server->Post("/ws/registration", {{"username", name},
                                                 {"email", email},
                                                 {"password", ClientEncrypt(password)},
                                                 {"avatar", avatar},
                                                 {"device_id", "push-1"}});
    }
    HttpResult SignIn(const std::string& email, const std::string& password) {
        return server->Post("/ws/auth", {{"device_unique_id", "dev-1"},
                                         {"username", email},
                                         {"password", ClientEncrypt(password)},
                                         {"device_id", "push-1"}});
    }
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
    std::string Admin(const QStringList& args, int expectCode = 0) {
        QStringList all{"admin", "--db", server->DbPath(), "--config", tmp.path() + "/override.json"};
        auto [code, out] = RunServerCommand(all + args);
        EXPECT_EQ(code, expectCode) << out;
        return out;
    }
    std::int64_t Balance(const Account& a) {
        auto r = server->Get("/ws/me/profile", a.token);
        EXPECT_TRUE(r.ok()) << r.body.toStdString();
        return r.ok() ? r.data().at("balance").get<std::int64_t>() : -1;
    }

    QTemporaryDir tmp;
    std::unique_ptr<ServerProcess> server;
};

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

TEST(ServerCommandLine, HelpListsFlagsSettingsAndAdminCommands) {
    auto [code, out] = RunServerCommand({"--help"});
    EXPECT_EQ(code, 0);
    for (const char* word : {"--port", "--db", "--config", "--read-only", "cipherKey", "MAX_BLIND",
                             "LIMIT_BOOT", "REDEEM_BONUS_CHIP_TIMING", "privateTablePotLevels", "variations",
                             "set-balance", "disable", "delete", "outbox", "users"})
        EXPECT_THAT(out, HasSubstr(word));
}

TEST(ServerConfigFile, CipherKeyMatchesTheClientConfig) {
    std::ifstream in(MIRVO_SOURCE_DIR "/server/config/default.json");
    std::stringstream s;
    s << in.rdbuf();
    auto config = Json::parse(s.str());
    EXPECT_EQ(config.at("cipherKey").get<std::string>(), ClientCipherKey());
}

TEST_F(ServerTest, RegistrationThenSignInWithClientCipher) {
    auto reg = Register("Asha", "asha@example.com", "secret12");
    ASSERT_TRUE(reg.ok()) << reg.body.toStdString();
    EXPECT_EQ(reg.message(), "registration_success");

    auto auth = SignIn("ASHA@example.com", "secret12");
    ASSERT_TRUE(auth.ok()) << auth.body.toStdString();
    const Json& user = auth.data().at("user");
    std::vector<std::string> keys;
    for (auto it = user.begin(); it != user.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kProfileKeys), std::end(kProfileKeys)));
    EXPECT_EQ(user.at("username"), "Asha");
    EXPECT_EQ(user.at("email"), "asha@example.com");
    EXPECT_EQ(user.at("avatar"), "GuestProfilePic_2");
    EXPECT_EQ(user.at("balance"), 100000);
    EXPECT_EQ(user.at("temp_pass"), 0);
    EXPECT_EQ(user.at("bReferUsed"), 0);
    EXPECT_EQ(user.at("redeem_bonus_sec"), 180 * 60);
    EXPECT_THAT(user.at("token").get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{64}"));
    EXPECT_EQ(user.at("vReferCode").get<std::string>().size(), 8u);
    EXPECT_EQ(auth.data().at("generalSettings").at("MAX_BLIND"), 4);
    EXPECT_EQ(auth.data().at("generalSettings").at("REDEEM_BONUS_CHIP_TIMING"), 180);
    ASSERT_TRUE(auth.data().at("variations").is_array());
    EXPECT_EQ(auth.data().at("variations").at(0).at("code"), "1");

    // The token works for the combined request.
    auto combined =
        server->Get("/ws/me/profileWithSettingsAndVariations", user.at("token").get<std::string>());
    ASSERT_TRUE(combined.ok()) << combined.body.toStdString();
    EXPECT_EQ(combined.data().at("user").at("id"), user.at("id"));
    EXPECT_EQ(combined.data().at("user").at("token"), user.at("token"));
}

TEST_F(ServerTest, RegistrationRefusalsChangeNothing) {
    ASSERT_TRUE(Register("Taken", "taken@example.com", "secret12").ok());
    struct Case {
        Fields fields;
        std::string code;
    };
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
    for (const auto& c : cases) {
        auto r = server->Post("/ws/registration", c.fields);
        EXPECT_EQ(r.status, 200);
        EXPECT_FALSE(r.ok()) << c.code;
        EXPECT_EQ(r.message(), c.code);
    }
    auto users = Admin({"users"});
    EXPECT_EQ(std::count(users.begin(), users.end(), '\n'), 2) << users;  // header + one account
    // A password of exactly six characters is enough.
    EXPECT_TRUE(Register("Six", "six@example.com", "123456").ok());
}

TEST_F(ServerTest, SignInRefusals) {
    ASSERT_TRUE(Register("Ravi", "ravi@example.com", "secret12").ok());
    EXPECT_EQ(SignIn("ravi@example.com", "wrong-pass").message(), "invalid_login_details");
    EXPECT_EQ(SignIn("nobody@example.com", "secret12").message(), "invalid_login_details");
    EXPECT_EQ(server->Post("/ws/auth", {{"username", "ravi@example.com"}}).message(), "empty_pass");
    EXPECT_EQ(server->Post("/ws/auth", {{"username", "ravi@example.com"}, {"password", "garbage"}}).message(),
              "invalid_login_details");
    EXPECT_EQ(server->Post("/ws/auth", {{"password", ClientEncrypt("secret12")}}).message(), "empty_email");
}

TEST_F(ServerTest, GuestAccountIsKeyedByDevice) {
    auto first = NewGuest("device-A", "Player One");
    EXPECT_EQ(first.user.at("user_type"), "guest");
    EXPECT_EQ(first.user.at("username"), "Player One");
    EXPECT_EQ(first.user.at("balance"), 100000);
    auto again = NewGuest("device-A", "Renamed");
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.user.at("username"), "Renamed");
    EXPECT_NE(again.token, first.token);
    auto other = NewGuest("device-B");
    EXPECT_NE(other.id, first.id);

    EXPECT_EQ(
        server->Post("/ws/guestuser", {{"device_unique_id", "device-C"}, {"username", "a.b"}}).message(),
        "invalid_username");
    EXPECT_EQ(server->Post("/ws/guestuser", {{"username", "NoDevice"}}).message(), "invalid_request");
}

}  // namespace
}  // namespace mirvo::testing
