/*
 * Tests the limits the server puts on sign-ins, reset mails, new accounts and password hashing,
 * and how long tokens and avatar files live. The first tests drive the throttle and the worker
 * pool directly; most others send requests to a real service over a database in a temporary
 * directory, with cheap hashing. The limits take their time from a manual clock, so a lock runs
 * out only when a test advances it. The fixture can rebuild the service on the same database,
 * which is how restarts and changed settings are tried. The asynchronous tests run the service's
 * posted calls by hand.
 */
#include "mirvo/cipher/AesCryptor.h"
#include "mirvo/server/Accounts.h"
#include "mirvo/server/Admin.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/WebService.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvo::server {
namespace {

using Json = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Used both as the config's cipherKey and by the fixture's Cipher; the two must agree, or the
// service could not read the passwords the tests send.
constexpr const char* kKey = "00112233445566778899aabbccddeeff";

// Builds a form body or query string by percent-encoding every byte outside the unreserved set, so
// a value may hold '&', '=' or '+' without breaking the field borders. For example, the field k
// with the value "a+b" becomes "k=a%2Bb"; a bare '+' in Base64 text would be read back as a space.
std::string FormEncode(const Fields& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        // Walks the key and then the value by pointer, so that the comparison with &k below can
        // tell when to write the '='.
        for (const std::string* part : {&k, &v}) {
            // The bytes are taken as unsigned because isalnum is undefined for negative values,
            // and a sign-extended char would print more than two hex digits.
            for (unsigned char ch : *part) {
                if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
                    out += static_cast<char>(ch);
                } else {
                    // Holds '%', two hex digits and the terminating zero.
                    char buf[4];
                    std::snprintf(buf, sizeof buf, "%%%02X", ch);
                    out += buf;
                }
            }
            if (part == &k) out += '=';
        }
    }
    return out;
}

// A 1-by-1 PNG, as Base64, different for each `shade`.
std::string Png(int shade) {
    // The explicit length is needed because the header holds zero bytes, and a plain literal would
    // be cut at the first one. It is 8 bytes of signature, 4 of chunk length, 4 of chunk type and
    // 13 of header data, 29 in all.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 29);
    bytes += std::string(4, static_cast<char>(shade));  // stands in for the chunk's CRC
    bytes += std::string(16, static_cast<char>(shade));
    return Base64Encode(bytes);
}

TEST(SignInThrottle, TheLockDoublesPastTheFreeAttemptsUpToItsCapAndASuccessClearsIt) {
    ManualClock clock;
    SignInLimits limits;  // 5 free, then 30 s doubling up to 900 s
    SignInThrottle t(limits, clock);
    // Begin counts the attempt as a failure at once and returns the seconds to wait, 0 meaning it
    // may go. Passed or Dropped takes the count back later, so attempts still in progress already
    // use up the free ones.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Begin("a@x.in", ""), 0) << i;
    EXPECT_EQ(t.AccountWait("a@x.in"), 0);
    EXPECT_EQ(t.Begin("a@x.in", ""), 0);  // the fifth may go; a failure locks
    // Each round waits out one lock and makes one more failing attempt, which sets the next lock:
    // the sixth attempt gives 60, the seventh 120. After 480 the doubling would give 960, so the
    // cap holds it at 900, and the second 900 shows that it stays there.
    for (std::int64_t lock : {30, 60, 120, 240, 480, 900, 900}) {
        EXPECT_EQ(t.Begin("a@x.in", ""), lock);  // refused: not counted, the lock stays as it was
        EXPECT_EQ(t.Begin("a@x.in", ""), lock);
        clock.Advance(lock - 1);
        // One second before the end the attempt is still refused, and the answer is the time left,
        // not the full lock.
        EXPECT_EQ(t.Begin("a@x.in", ""), 1);
        clock.Advance(1);
        EXPECT_EQ(t.Begin("a@x.in", ""), 0) << "after the lock of " << lock;
    }
    EXPECT_GT(t.AccountWait("a@x.in"), 0);
    EXPECT_EQ(t.AccountWait("b@x.in"), 0);  // other accounts are not held
    clock.Advance(900);
    EXPECT_EQ(t.Begin("a@x.in", ""), 0);
    t.Passed("a@x.in", "");
    EXPECT_EQ(t.AccountWait("a@x.in"), 0);
    // All five free attempts are back after the success, and the next lock starts at 30 again
    // instead of going on from 900.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.Begin("a@x.in", ""), 0) << i;
    EXPECT_EQ(t.Begin("a@x.in", ""), 30);
}

TEST(SignInThrottle, AnAddressCountsFailuresOverAllAccountsAndForgetsAfterAQuietDay) {
    ManualClock clock;
    SignInLimits limits;  // 20 per address
    SignInThrottle t(limits, clock);
    // Right attempts are taken back, so a busy address of honest players is never held.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(t.Begin("ok" + std::to_string(i) + "@x.in", "10.0.0.1"), 0);
        t.Passed("ok" + std::to_string(i) + "@x.in", "10.0.0.1");
    }
    // Each account is tried once, far below its own five, so only the address count can cause the
    // lock that follows.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(t.Begin("u" + std::to_string(i) + "@x.in", "10.0.0.1"), 0) << i;
    EXPECT_EQ(t.Begin("fresh@x.in", "10.0.0.1"), 30);
    EXPECT_EQ(t.AddressWait("10.0.0.1"), 30);
    EXPECT_EQ(t.Begin("fresh@x.in", "10.0.0.2"), 0);  // another address goes on
    // An attempt that never ran is taken back from both counts.
    ASSERT_EQ(t.Begin("d@x.in", "10.0.0.3"), 0);
    t.Dropped("d@x.in", "10.0.0.3");
    // Had the dropped attempt stayed counted, the fourth of these would have been the fifth
    // failure and the last one would be refused.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.Begin("d@x.in", ""), 0);
    // Four failures, then a quiet day: counting starts again.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(t.Begin("q@x.in", ""), 0);
    // Without the forgetting, the first attempt after this would be the fifth failure and the
    // second would already be refused.
    clock.Advance(limits.forgetSeconds);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.Begin("q@x.in", ""), 0) << i;
    EXPECT_EQ(t.Begin("q@x.in", ""), 30);
}

TEST(HashWorkers, RefusesWorkBeyondItsQueue) {
    std::promise<void> started, release;
    // A shared future can be copied into the task, which a plain future cannot.
    auto released = release.get_future().share();
    // One thread and room for two waiting tasks. Declared after the promises, so it is destroyed
    // before the objects its first task refers to.
    HashWorkers workers(1, 2);
    ASSERT_TRUE(workers.Submit([&started, released] {
        started.set_value();
        released.wait();
    }));
    // Without this wait the first task might still sit in the queue and take one of the two
    // places, and the second Submit below could be refused.
    started.get_future().wait();  // the one thread is busy from here on
    EXPECT_TRUE(workers.Submit([] {}));
    EXPECT_TRUE(workers.Submit([] {}));
    EXPECT_FALSE(workers.Submit([] {}));  // two wait already
    // Must come before the end of the test, since the worker stays blocked in its first task until
    // then.
    release.set_value();
}

class LimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // sodium_init returns 1 when the library is already set up, which is normal from the
        // second test in a process on; only a negative value is a failure.
        ASSERT_GE(sodium_init(), 0);
        // The process id and the test's name keep tests that run at the same time out of each
        // other's directory.
        dir = std::filesystem::temp_directory_path() /
              ("mirvo-limits-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Start();
    }
    void TearDown() override {
        // The service works on the database through a reference, so it has to go first.
        service.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    // The default config with cheap hashing, merged with `overlay`.
    void Start(const Json& overlay = Json::object()) {
        // A second call acts as a server restart: the old service and database are closed in that
        // order, then reopened on the same directory. Accounts, tokens and kept locks survive, and
        // the clock runs on from where it was.
        service.reset();
        db.reset();
        std::ifstream in(MIRVO_SOURCE_DIR "/server/config/default.json");
        std::stringstream text;
        text << in.rdbuf();
        Json merged = Json::parse(text.str());
        // The order of the merges decides who wins: the test's key and cheap hashing replace the
        // defaults, and the overlay is applied last, so it can replace either.
        MergeJson(merged, Json{{"cipherKey", kKey}, {"passwordHash", {{"opsLimit", 1}, {"memLimitKiB", 8}}}});
        MergeJson(merged, overlay);
        std::string error;
        auto parsed = ServerConfig::FromJson(merged, &error);
        ASSERT_TRUE(parsed) << error;
        config = *parsed;
        db = Database::Open({(dir / "server.db").string(), 1000, false}, &error);
        ASSERT_TRUE(db) << error;
        service = std::make_unique<WebService>(config, *db, clock, dir / "avatars");
    }

    // Puts the encoded fields where the method expects them, in the query for GET and in the body
    // otherwise. An empty token leaves the authorization header out, as for a caller who is not
    // signed in.
    static WebRequest Request(const std::string& method, const std::string& path, const Fields& fields,
                              const std::string& token, const std::string& peer) {
        WebRequest r;
        r.method = method;
        r.path = path;
        (method == "GET" ? r.query : r.body) = FormEncode(fields);
        r.contentType = "application/x-www-form-urlencoded";
        if (!token.empty()) r.authorization = "Bearer " + token;
        r.peerAddress = peer;
        return r;
    }
    // Sends the request through the synchronous Handle and parses the reply. Calls that name no
    // peer share one address, so their failures and new accounts add up on it; tests that count
    // per address depend on this.
    Json Post(const std::string& path, const Fields& fields, const std::string& token = {},
              const std::string& peer = "10.0.0.1") {
        return Json::parse(service->Handle(Request("POST", path, fields, token, peer)).body);
    }
    Json Get(const std::string& path, const std::string& token) {
        return Json::parse(service->Handle(Request("GET", path, {}, token, "10.0.0.1")).body);
    }
    static std::string Cipher(const std::string& password) {
        return AesCryptor(*AesCryptor::ParseKey(kKey)).Encrypt(password);
    }
    Fields SignInFields(const std::string& email, const std::string& password) {
        return {{"device_unique_id", "dev"}, {"username", email}, {"password", Cipher(password)}};
    }
    Json SignIn(const std::string& email, const std::string& password, const std::string& peer = "10.0.0.1") {
        return Post("/ws/auth", SignInFields(email, password), {}, peer);
    }
    // The ASSERT returns only from this helper, so a test goes on after a failed registration.
    // Each call also counts as a new account from the default peer.
    void Register(const std::string& email, const std::string& password = "secret12") {
        auto r = Post("/ws/registration",
                      {{"username", "Player"}, {"email", email}, {"password", Cipher(password)}});
        ASSERT_EQ(r.at("status"), true) << r.dump();
    }
    // Only for replies that succeeded: at() throws when the user or token is not there, which ends
    // the test at that point.
    std::string TokenOf(const Json& reply) {
        return reply.at("data").at("user").at("token").get<std::string>();
    }
    // Counts as zero while the directory has not been made, so it can be asked before the first
    // upload.
    std::size_t AvatarFiles() {
        std::size_t n = 0;
        if (std::filesystem::exists(dir / "avatars"))
            for (const auto& e : std::filesystem::directory_iterator(dir / "avatars"))
                n += e.is_regular_file();
        return n;
    }

    std::filesystem::path dir;
    // Kept in the fixture, not in the service, so that time does not start over when Start builds
    // a new one.
    ManualClock clock;
    ServerConfig config;
    // Declared before the service, so that the service is also destroyed first when the fixture's
    // members go.
    std::unique_ptr<Database> db;
    std::unique_ptr<WebService> service;
};

TEST_F(LimitsTest, TwoHundredWrongPasswordsLockTheAccountAndTheRightOneIsToldToWait) {
    Register("asha@example.com");
    int wrong = 0, locked = 0;
    for (int i = 0; i < 200; ++i) {
        auto r = SignIn("asha@example.com", "guess" + std::to_string(i));
        ASSERT_EQ(r.at("status"), false);
        if (r.at("message") == "invalid_login_details") ++wrong;
        if (r.at("message") == "too_many_signin_attempts") {
            ++locked;
            // The clock stands still and refused attempts are not counted, so all 195 refusals
            // name the same 30 seconds; if they counted, the lock would grow.
            EXPECT_EQ(r.at("data").at("retry_after_sec"), 30);
        }
    }
    EXPECT_EQ(wrong, 5);
    EXPECT_EQ(locked, 195);
    // The right password waits like any other; the address in a different case is the same account.
    auto right = SignIn("ASHA@example.com", "secret12", "10.9.9.9");
    EXPECT_EQ(right.at("message"), "too_many_signin_attempts");
    EXPECT_EQ(right.at("data").at("retry_after_sec"), 30);
    clock.Advance(30);
    ASSERT_EQ(SignIn("asha@example.com", "secret12").at("status"), true);
    // A success clears the account's count.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SignIn("asha@example.com", "nope").at("message"), "invalid_login_details");
    EXPECT_EQ(SignIn("asha@example.com", "nope").at("message"), "too_many_signin_attempts");
}

TEST_F(LimitsTest, OneAddressTryingManyAccountsIsHeldForAllOfThem) {
    Register("ravi@example.com");
    // None of these accounts exists, yet each attempt counts on the address, and the reply is the
    // same as for a wrong password.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(SignIn("user" + std::to_string(i) + "@example.com", "x12345").at("message"),
                  "invalid_login_details");
    EXPECT_EQ(SignIn("ravi@example.com", "secret12").at("message"), "too_many_signin_attempts");
    EXPECT_EQ(SignIn("ravi@example.com", "secret12", "10.0.0.2").at("status"), true);
    // The forwarded-for header is not believed unless the config says a proxy sets it.
    auto viaHeader =
        Request("POST", "/ws/auth", SignInFields("ravi@example.com", "secret12"), {}, "10.0.0.1");
    // The header names an address with no failures, but the peer's twenty still decide, so the
    // attempt stays refused.
    viaHeader.forwardedFor = "203.0.113.7";
    EXPECT_EQ(Json::parse(service->Handle(viaHeader).body).at("message"), "too_many_signin_attempts");
    // The service is rebuilt with the header believed. The failures below come from another peer
    // and name the address to be held only in the header.
    Start({{"signInLimits", {{"trustForwardedFor", true}}}});
    for (int i = 0; i < 20; ++i) {
        auto r = Request("POST", "/ws/auth", SignInFields("x" + std::to_string(i) + "@example.com", "x12345"),
                         {}, "127.0.0.1");
        r.forwardedFor = "198.51.100.1, 203.0.113.7";  // the proxy's own entry is the last
        ASSERT_EQ(Json::parse(service->Handle(r).body).at("message"), "invalid_login_details");
    }
    // Same peer and same last header entry as the twenty failures, so this is held. The next
    // request changes only the header and gets in, which shows that the proxy's own address is not
    // the one counted.
    viaHeader.peerAddress = "127.0.0.1";
    EXPECT_EQ(Json::parse(service->Handle(viaHeader).body).at("message"), "too_many_signin_attempts");
    viaHeader.forwardedFor = "203.0.113.8";
    EXPECT_EQ(Json::parse(service->Handle(viaHeader).body).at("status"), true);
}

TEST_F(LimitsTest, WrongCurrentPasswordsCountOnTheAccountLikeSignIns) {
    Register("meera@example.com", "first123");
    const std::string token = TokenOf(SignIn("meera@example.com", "first123"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(
            Post("/ws/me/changepassword",
                 {{"current_password", "wrong" + std::to_string(i)}, {"new_password", "second12"}}, token)
                .at("message"),
            "pass_not_match_with_current_pass");
    // The current password is right this time, but the five free attempts are used up. The sign-in
    // after it is refused as well, so both ways of testing a password share one count.
    auto held = Post("/ws/me/changepassword",
                     {{"current_password", "first123"}, {"new_password", "second12"}}, token);
    EXPECT_EQ(held.at("message"), "too_many_signin_attempts");
    EXPECT_EQ(SignIn("meera@example.com", "first123").at("message"), "too_many_signin_attempts");
    clock.Advance(30);
    EXPECT_EQ(
        Post("/ws/me/changepassword", {{"current_password", "first123"}, {"new_password", "second12"}}, token)
            .at("message"),
        "success_pass_update");
    // Works without a further wait because the successful change cleared the account's count;
    // otherwise the sixth counted attempt would have set a lock of 60 seconds.
    EXPECT_EQ(SignIn("meera@example.com", "second12").at("status"), true);
}

TEST_F(LimitsTest, ATemporaryPasswordSignInEndsEverySessionButARequestAloneEndsNone) {
    Register("pass@example.com", "first123");
    const std::string phone = TokenOf(SignIn("pass@example.com", "first123"));
    const std::string tablet = TokenOf(SignIn("pass@example.com", "first123"));
    ASSERT_EQ(Post("/ws/forgot", {{"email", "pass@example.com"}}).at("status"), true);
    // Anyone may ask for a reset, so asking signs nobody out.
    EXPECT_EQ(Get("/ws/me/profile", phone).at("status"), true);
    std::ostringstream out, err;
    ASSERT_EQ(RunAdminCommand(*db, config, {"outbox"}, out, err), 0) << err.str();
    std::smatch m;
    // The match results point into this string, so it must stay alive and unchanged while they are
    // read; a temporary would not do.
    const std::string mail = out.str();
    ASSERT_TRUE(std::regex_search(mail, m, std::regex("temporary password is: (\\S+)"))) << mail;
    auto temp = SignIn("pass@example.com", m[1].str());
    ASSERT_EQ(temp.at("status"), true) << temp.dump();
    const std::string fresh = TokenOf(temp);
    // It is the sign-in with the mailed password that ends the earlier sessions, as the profile
    // read before it still worked.
    for (const auto& old : {phone, tablet})
        EXPECT_EQ(Get("/ws/me/profile", old).at("message"), "invalid_token");
    EXPECT_EQ(Get("/ws/me/profile", fresh).at("status"), true);
    // No current password is sent: a session begun with the temporary password may set a new one
    // without it. The session that made the change stays valid, as the next line checks.
    ASSERT_EQ(Post("/ws/me/changepassword", {{"new_password", "third123"}}, fresh).at("status"), true);
    EXPECT_EQ(Get("/ws/me/profile", fresh).at("status"), true);
    EXPECT_EQ(SignIn("pass@example.com", "third123").at("status"), true);
}

TEST_F(LimitsTest, ExpiredTokensTemporaryPasswordsAndSocialTokensAreRefused) {
    Register("old@example.com");
    const std::string token = TokenOf(SignIn("old@example.com", "secret12"));
    ASSERT_EQ(Post("/ws/forgot", {{"email", "old@example.com"}}).at("status"), true);
    std::ostringstream out, err;
    RunAdminCommand(*db, config, {"outbox"}, out, err);
    std::smatch m;
    const std::string mail = out.str();
    ASSERT_TRUE(std::regex_search(mail, m, std::regex("temporary password is: (\\S+)")));
    const std::string temp = m[1].str();
    auto social = Json::parse(
        service
            ->Handle(Request("POST", "/graph/signin", {{"id", "100001"}, {"scope", "email"}}, {}, "10.0.0.1"))
            .body);
    const std::string fbToken = social.at("access_token");
    const Fields fb = {{"fb_id", "100001"}, {"fb_access_token", fbToken}, {"device_unique_id", "dev-fb"}};

    clock.Advance(config.graphTokenLifetimeSeconds - 1);  // 1 day: the social token's last second
    EXPECT_EQ(Post("/ws/fbregistration", fb).at("status"), true);
    // Now exactly one lifetime has passed since the token was given out. It is refused at that
    // age, so the last valid second is lifetime - 1.
    clock.Advance(1);
    EXPECT_EQ(Post("/ws/fbregistration", fb).at("message"), "facebook_token_invalid");
    // The temporary password has the same day (the default config) and is gone with it.
    EXPECT_EQ(SignIn("old@example.com", temp).at("message"), "invalid_login_details");
    // The clock already stands one graph token lifetime after the sign-in, so this brings the
    // session to one second before its own end. It needs tokenLifetimeSeconds to be the larger of
    // the two.
    clock.Advance(config.tokenLifetimeSeconds - config.graphTokenLifetimeSeconds - 1);
    EXPECT_EQ(Get("/ws/me/profile", token).at("status"), true);
    clock.Advance(1);
    // An expired session gets a message of its own, unlike one ended by a new sign-in, which
    // answers invalid_token.
    EXPECT_EQ(Get("/ws/me/profile", token).at("message"), "session_expired");
}

TEST_F(LimitsTest, AReturningGuestHasOnePictureFileAndChangesItOnlyWithItsToken) {
    const Fields first = {{"device_unique_id", "dev-g"}, {"username", "Guest"}, {"avatar", Png(1)}};
    auto created = Post("/ws/guestuser", first);
    ASSERT_EQ(created.at("status"), true) << created.dump();
    const std::string token = TokenOf(created);
    const std::string picture = created.at("data").at("user").at("avatar");
    ASSERT_EQ(AvatarFiles(), 1u);
    // Every round sends different picture bytes but no token. Knowing the device id is enough to
    // sign in again as the guest, but the picture sent along is ignored.
    for (int i = 0; i < 50; ++i) {
        auto again = Post("/ws/guestuser",
                          {{"device_unique_id", "dev-g"}, {"username", "Guest"}, {"avatar", Png(2 + i)}});
        ASSERT_EQ(again.at("status"), true);
        ASSERT_EQ(again.at("data").at("user").at("avatar"), picture) << i;
    }
    EXPECT_EQ(AvatarFiles(), 1u);
    // Another account's token is no better than none.
    const std::string other =
        TokenOf(Post("/ws/guestuser", {{"device_unique_id", "dev-h"}, {"username", "Other"}}));
    Post("/ws/guestuser", {{"device_unique_id", "dev-g"}, {"username", "Guest"}, {"avatar", Png(60)}}, other);
    // Asked with the guest's own token, so this shows what is stored for the account and not just
    // what the last reply said.
    EXPECT_EQ(Get("/ws/me/profile", token).at("data").at("avatar"), picture);
    // With its own token the new picture replaces the old file.
    auto own = Post("/ws/guestuser",
                    {{"device_unique_id", "dev-g"}, {"username", "Guest"}, {"avatar", Png(61)}}, token);
    const std::string replaced = own.at("data").at("user").at("avatar");
    EXPECT_NE(replaced, picture);
    EXPECT_EQ(AvatarFiles(), 1u);
    // substr(9) drops the first nine characters of the avatar's path and leaves the file's name
    // inside the avatars directory.
    EXPECT_TRUE(std::filesystem::exists(dir / "avatars" / replaced.substr(9)));
    // A built-in picture needs no file at all.
    Post("/ws/guestuser",
         {{"device_unique_id", "dev-g"}, {"username", "Guest"}, {"avatar", "GuestProfilePic_3"}});
    EXPECT_EQ(AvatarFiles(), 0u);
}

TEST_F(LimitsTest, OnlyTheAccountsOwnPictureFilesAreEverRemoved) {
    auto guest =
        Post("/ws/guestuser", {{"device_unique_id", "dev-a"}, {"username", "Asha"}, {"avatar", Png(1)}});
    const std::string ashaFile = guest.at("data").at("user").at("avatar");
    // A social sign-in may name any stored picture as its own; replacing it later leaves the file alone.
    auto social = Json::parse(
        service
            ->Handle(Request("POST", "/graph/signin", {{"id", "100002"}, {"scope", "email"}}, {}, "10.0.0.1"))
            .body);
    auto fb = Post("/ws/fbregistration", {{"fb_id", "100002"},
                                          {"fb_access_token", social.at("access_token").get<std::string>()},
                                          {"fb_avatar", ashaFile}});
    ASSERT_EQ(fb.at("status"), true) << fb.dump();
    const std::string fbToken = TokenOf(fb);
    // This account's picture now changes from the guest's file to one of its own. Deleting the old
    // one here would take away the guest's picture, so two files must be left.
    auto upload = Post("/ws/me/profile", {{"username", "Ravi"}, {"avatar", Png(2)}}, fbToken);
    ASSERT_EQ(upload.at("status"), true);
    EXPECT_TRUE(std::filesystem::exists(dir / "avatars" / ashaFile.substr(9)));
    EXPECT_EQ(AvatarFiles(), 2u);
    // A refused update writes no file.
    EXPECT_EQ(Post("/ws/me/profile", {{"username", "Ravi"}, {"avatar", "bad!"}}, fbToken).at("message"),
              "invalid_avatar");
    EXPECT_EQ(AvatarFiles(), 2u);
}

// The event loop as a queue the test runs by hand; the workers post to it from their threads.
struct ManualLoop {
    std::mutex mutex;
    std::condition_variable posted;
    // Guarded by the mutex, since workers add to it while the test's thread takes from it.
    std::vector<std::function<void()>> calls;

    // The returned function keeps a pointer to this object, so the loop must outlive every worker
    // that may still post to it.
    WebService::LoopPost Post() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
            posted.notify_all();
        };
    }
    // Runs posted calls until `done` holds (or nothing comes for a long while).
    void RunUntil(const std::function<bool()>& done) {
        while (!done()) {
            std::vector<std::function<void()>> now;
            {
                std::unique_lock lock(mutex);
                // The predicate also covers calls posted before the wait began and spurious
                // wakeups. On a timeout the function returns without a failure of its own, so the
                // caller has to check afterwards that its condition holds.
                if (!posted.wait_for(lock, std::chrono::seconds(30), [this] { return !calls.empty(); }))
                    return;
                // The batch is taken out under the lock and run without it, so that a call may
                // itself post, and workers can go on posting meanwhile.
                now.swap(calls);
            }
            for (auto& call : now) call();
        }
    }
};

TEST_F(LimitsTest, OtherRequestsAreAnsweredWhileTheHashesRunOnTheWorkers) {
    Register("asha@example.com");
    const std::string token = TokenOf(SignIn("asha@example.com", "secret12"));
    ManualLoop loop;
    service->SetLoopPost(loop.Post());
    const auto loopThread = std::this_thread::get_id();
    std::vector<std::string> order;
    std::vector<std::string> messages;
    bool offThread = false;
    // With the right password below, these four make exactly the five free attempts; one more
    // wrong one would leave the right one refused.
    for (int i = 0; i < 4; ++i)
        service->HandleAsync(
            Request("POST", "/ws/auth", SignInFields("asha@example.com", "wrong" + std::to_string(i)), {},
                    "10.0.0.1"),
            [&, i](WebReply r) {
                offThread = offThread || std::this_thread::get_id() != loopThread;
                order.push_back("signin" + std::to_string(i));
                messages.push_back(Json::parse(r.body).at("message"));
            });
    service->HandleAsync(
        Request("POST", "/ws/auth", SignInFields("asha@example.com", "secret12"), {}, "10.0.0.1"),
        [&](WebReply r) {
            order.push_back("right");
            EXPECT_EQ(Json::parse(r.body).at("status"), true) << r.body;
        });
    service->HandleAsync(Request("GET", "/ws/me/profile", {}, token, "10.0.0.1"), [&](WebReply r) {
        order.push_back("profile");
        EXPECT_EQ(Json::parse(r.body).at("status"), true);
    });
    // Nothing has come back from the workers yet: the plain read is answered at once.
    ASSERT_EQ(order, std::vector<std::string>{"profile"});
    // Six answers in all: four wrong sign-ins, the right one and the profile already there. The
    // hashes may finish in any order, so only their number is waited for.
    loop.RunUntil([&] { return order.size() == 6; });
    ASSERT_EQ(order.size(), 6u);
    EXPECT_FALSE(offThread);  // replies are finished on the loop's thread
    for (const auto& m : messages) EXPECT_EQ(m, "invalid_login_details");
    // All five were counted as they began; the right one cleared the count, whichever finished first.
    EXPECT_EQ(SignIn("asha@example.com", "wrong").at("message"), "invalid_login_details");
}

TEST_F(LimitsTest, AHashFinishingAfterTheServiceIsGoneIsDropped) {
    Register("asha@example.com");
    ManualLoop loop;
    service->SetLoopPost(loop.Post());
    bool answered = false;
    service->HandleAsync(
        Request("POST", "/ws/auth", SignInFields("asha@example.com", "secret12"), {}, "10.0.0.1"),
        [&](WebReply) { answered = true; });
    service.reset();  // waits for the running hash; its result is on the loop's queue, or was never made
    std::vector<std::function<void()>> left;
    {
        std::lock_guard lock(loop.mutex);
        left.swap(loop.calls);
    }
    // Run only now that the service is gone. Each left-over call has to notice this by itself and
    // neither touch the service nor call the reply function.
    for (auto& call : left) call();
    EXPECT_FALSE(answered);
}

TEST_F(LimitsTest, WithoutALoopPostTheAsyncCallAnswersBeforeItReturns) {
    Register("asha@example.com");
    std::optional<Json> reply;
    service->HandleAsync(
        Request("POST", "/ws/auth", SignInFields("asha@example.com", "secret12"), {}, "10.0.0.1"),
        [&](WebReply r) { reply = Json::parse(r.body); });
    // The optional is still empty if the reply function has not run by now, and the ASSERT stops
    // the test before it is read.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->at("status"), true);
}

TEST_F(LimitsTest, ResetMailsAreLimitedPerRecipientAndPerAddressOverAnHour) {
    Register("asha@example.com");
    Register("ravi@example.com");
    auto forgot = [this](const std::string& email, const std::string& peer) {
        return Post("/ws/forgot", {{"email", email}}, {}, peer);
    };
    // Counts the password mails in the outbox table directly, so a refusal that still queued a
    // mail would be noticed.
    auto mails = [this] {
        auto st = db->Query("SELECT COUNT(*) FROM outbox WHERE kind = 'password'");
        st.Step();
        return st.Int(0);
    };
    // Five mails to one address, asked from five places a minute apart; the sixth waits for the first to
    // leave the hour.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(forgot("asha@example.com", "10.0.1." + std::to_string(i)).at("status"), true) << i;
        clock.Advance(60);
    }
    // The mails went out at 0, 60, 120, 180 and 240 seconds and the clock is at 300. The first
    // leaves the hour at 3600, hence a wait of 3600 - 300 = 3300 seconds. The upper-case spelling
    // counts as the same recipient.
    auto refused = forgot("ASHA@example.com", "10.0.1.9");
    EXPECT_EQ(refused.at("message"), "too_many_requests");
    EXPECT_EQ(refused.at("data").at("retry_after_sec"), 3600 - 300);
    EXPECT_EQ(forgot("ravi@example.com", "10.0.1.9").at("status"), true) << "another recipient goes on";
    clock.Advance(3600 - 300);
    EXPECT_EQ(forgot("asha@example.com", "10.0.1.9").at("status"), true);
    // Five to the first recipient, one to the second and one more to the first after the wait; the
    // refused request added none.
    EXPECT_EQ(mails(), 7);

    // One address asking for twenty, unknown recipients among them, is held for every recipient.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(forgot("nobody" + std::to_string(i) + "@example.com", "10.0.2.1").at("message"),
                  "email_not_registered");
    refused = forgot("ravi@example.com", "10.0.2.1");
    EXPECT_EQ(refused.at("message"), "too_many_requests");
    // All twenty requests came at the same moment, so the full hour has to pass before the first
    // of them drops out.
    EXPECT_EQ(refused.at("data").at("retry_after_sec"), 3600);
    EXPECT_EQ(mails(), 7);
    EXPECT_EQ(forgot("ravi@example.com", "10.0.2.2").at("status"), true);
}

TEST_F(LimitsTest, NewAccountsFromOneAddressAreLimitedAndReturningGuestsAreNot) {
    auto guest = [this](const std::string& device, const std::string& peer) {
        return Post("/ws/guestuser", {{"device_unique_id", device}, {"username", "Guest"}}, {}, peer);
    };
    Register("first@example.com");  // from 10.0.0.1, like the guests below
    // Nine guests and the registration above make ten, the default limit. Guests and registered
    // players share one count, which is why the next of either kind is refused.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(guest("dev-" + std::to_string(i), "10.0.0.1").at("status"), true) << i;
    auto refused = guest("dev-new", "10.0.0.1");
    EXPECT_EQ(refused.at("message"), "too_many_requests");
    EXPECT_EQ(refused.at("data").at("retry_after_sec"), 3600);
    auto signUp =
        Post("/ws/registration",
             {{"username", "Late"}, {"email", "late@example.com"}, {"password", Cipher("secret12")}});
    EXPECT_EQ(signUp.at("message"), "too_many_requests");
    EXPECT_EQ(guest("dev-0", "10.0.0.1").at("status"), true) << "a returning guest is no new account";
    EXPECT_EQ(SignIn("first@example.com", "secret12").at("status"), true);
    EXPECT_EQ(guest("dev-new", "10.0.0.2").at("status"), true);
    clock.Advance(3600);
    EXPECT_EQ(guest("dev-later", "10.0.0.1").at("status"), true);

    // 0 lifts the limit.
    Start({{"requestLimits", {{"newAccountsPerAddress", 0}, {"resetMailsPerAddress", 0}}}});
    // Thirty new accounts at one moment, three times the default limit of ten.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(guest("free-" + std::to_string(i), "10.0.0.1").at("status"), true) << i;
}

TEST_F(LimitsTest, ALockOutlivesARestartAndARightPasswordStillClearsIt) {
    Register("asha@example.com");
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(SignIn("asha@example.com", "wrong" + std::to_string(i)).at("message"),
                  "invalid_login_details");
    // One attempt on each account, so this locks the address but none of the twenty accounts.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(SignIn("u" + std::to_string(i) + "@example.com", "x12345", "10.0.0.7").at("message"),
                  "invalid_login_details");
    clock.Advance(10);
    Start();  // a new server on the same database
    // Asked from a third address, so that only the account's own lock can refuse it. Ten of the 30
    // seconds passed before the restart, which leaves 20: the end of the lock is kept, and the
    // restart does not begin it anew.
    auto held = SignIn("asha@example.com", "secret12", "10.0.0.2");
    EXPECT_EQ(held.at("message"), "too_many_signin_attempts");
    EXPECT_EQ(held.at("data").at("retry_after_sec"), 20);
    EXPECT_EQ(SignIn("ravi@example.com", "x12345", "10.0.0.7").at("data").at("retry_after_sec"), 20)
        << "the address is held too";
    clock.Advance(20);
    EXPECT_EQ(SignIn("asha@example.com", "secret12", "10.0.0.2").at("status"), true);
    // A second restart, so the next answer depends on what was stored and not on what the earlier
    // service held in memory.
    Start();
    EXPECT_EQ(SignIn("asha@example.com", "wrong", "10.0.0.2").at("message"), "invalid_login_details")
        << "the right password cleared the kept lock";
    // Twenty accounts have failed once each, and this one has just failed again, yet there is no
    // account row: a few failures below the limit leave none, and the success removed the one that
    // was there.
    auto st = db->Query("SELECT COUNT(*) FROM signin_locks WHERE kind = 'account'");
    st.Step();
    EXPECT_EQ(st.Int(0), 0);
}

TEST(RequestLimitsConfig, OutOfRangeValuesAreRefused) {
    std::string error;
    // Only the key and the section under test are given, so the rest of the config must come from
    // built-in defaults.
    auto config = [](Json limits) { return Json{{"cipherKey", kKey}, {"requestLimits", std::move(limits)}}; };
    // A window of zero, a negative count, a text instead of a number, and a section that is not an
    // object at all. Zero is refused only for the window; for the limits it means no limit.
    for (const Json& bad : {Json{{"windowSeconds", 0}}, Json{{"resetMailsPerEmail", -1}},
                            Json{{"newAccountsPerAddress", "ten"}}, Json(5)}) {
        EXPECT_FALSE(ServerConfig::FromJson(config(bad), &error)) << bad.dump();
        EXPECT_NE(error.find("must be"), std::string::npos) << error;
    }
    auto good = ServerConfig::FromJson(config({{"resetMailsPerEmail", 2}}), &error);
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(good->requestLimits.resetMailsPerEmail, 2);
    // Setting one limit leaves the others in the section at their defaults.
    EXPECT_EQ(good->requestLimits.resetMailsPerAddress, 20);
    EXPECT_EQ(good->requestLimits.newAccountsPerAddress, 10);
}

}  // namespace
}  // namespace mirvo::server
