// The simulated push service on scripted HTTP and the manual clock: the installation key kept in its file,
// one registration answered to every asker, retries after a failure, and the inbox polled, each
// notification shown once and its opening reported.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mirvo/platform/sim/SimPushService.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::Advance;

// Each test creates the service through the fixture, answers its requests on the fake HTTP and
// then moves the manual clock. Effects are checked after that step because answers reach callers
// in a later turn of the loop. A successful registration leads straight to the first inbox poll,
// so tests that need a live service begin with an inbox request waiting for its answer. The
// presenter stands in for the screen: it keeps each notification and its opening callback at the
// same index, so a test can open one whenever it likes.
struct RecordingPresenter : NotificationPresenter {
    void Present(const PushNotification& n, std::function<void()> opened) override {
        shown.push_back(n);
        open.push_back(std::move(opened));
    }
    std::vector<PushNotification> shown;
    std::vector<std::function<void()>> open;
};

// The first match wins, and an absent field gives a marker rather than an empty string, so a field
// sent empty still looks different from one not sent.
std::string Field(const HttpRequest& r, const std::string& name) {
    for (const auto& [k, v] : r.form)
        if (k == name) return v;
    return "<missing>";
}

struct SimPushServiceTest : ::testing::Test, mirvo::testing::FakePlatform {
    fs::path dir;
    // The service points at the presenter and its callback writes to `opened`. Both are declared
    // later and so destroyed earlier, which is why TearDown ends the service by hand.
    std::unique_ptr<SimPushService> service;
    RecordingPresenter presenter;
    std::vector<PushNotification> opened;

    void SetUp() override {
        // The test's name in the path keeps tests from sharing a key file, and clearing the folder
        // first drops a key left by a run that was cut short.
        dir = fs::path(::testing::TempDir()) /
              ("push-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        service.reset();
        fs::remove_all(dir);
    }
    std::string KeyFile() const { return (dir / "push.key").string(); }
    // A second call replaces the service but keeps the folder, so the new one finds the key file
    // of the old one.
    void Make() {
        service = std::make_unique<SimPushService>(
            loop, http, logger, [] { return std::string("http://push.test/push"); }, KeyFile());
        service->presenter = &presenter;
    }
    // A failed assertion here leaves only this helper, not the calling test. On success the first
    // inbox poll is sent and still unanswered when it returns.
    void StartRegistered() {
        Make();
        service->Initialize("app-1", [this](const PushNotification& n) { opened.push_back(n); });
        service->RegisterForPushNotifications();
        ASSERT_TRUE(http.Reply(200, R"({"userId": "psu-1", "pushToken": "pst-1"})", "/v1/register"));
        Advance(clock, loop, 0.1);
    }
    // Counts what was ever sent, answered or not, so an expected number is a total since `sent`
    // was last cleared.
    int Count(const std::string& suffix) const {
        int n = 0;
        for (const auto& r : http.sent) n += r.url.ends_with(suffix);
        return n;
    }
};

TEST_F(SimPushServiceTest, TheInstallationKeyIsKeptInItsFileAndABadOneIsReplaced) {
    const std::string first = SimPushService::LoadOrCreateKey(KeyFile(), logger);
    EXPECT_EQ(first.size(), 32u);
    // The folder was empty at the start, so the same key can come back only if the first call
    // wrote it.
    EXPECT_EQ(SimPushService::LoadOrCreateKey(KeyFile(), logger), first);

    // The temporary stream closes at the end of this statement, so the bad text is on disk before
    // the next load reads it.
    std::ofstream(KeyFile(), std::ios::trunc) << "not a key\n";
    const std::string replaced = SimPushService::LoadOrCreateKey(KeyFile(), logger);
    EXPECT_NE(replaced, first);
    // The replacement must have been written over the bad text, or this call would make yet
    // another key.
    EXPECT_EQ(SimPushService::LoadOrCreateKey(KeyFile(), logger), replaced);
    EXPECT_TRUE(logger.Contains("is not usable"));

    // A folder that cannot hold the file: a key for this run all the same.
    const std::string unwritable = (dir / "missing" / "push.key").string();
    EXPECT_EQ(SimPushService::LoadOrCreateKey(unwritable, logger).size(), 32u);
    EXPECT_TRUE(logger.Contains("cannot be stored"));
}

TEST_F(SimPushServiceTest, RegistersOnceAndAnswersEveryAskerWithTheSameIds) {
    Make();
    std::vector<std::string> answers;
    // Asked before there are any ids: the question is kept and answered once registration
    // succeeds.
    service->IdsAvailable(
        [&](const std::string& u, const std::string& t) { answers.push_back(u + " " + t); });
    service->RegisterForPushNotifications();  // before initialising: refused
    EXPECT_TRUE(http.sent.empty());
    EXPECT_TRUE(logger.Contains("before the push service was initialised"));

    service->Initialize("app-1", {});
    service->RegisterForPushNotifications();
    // The first request is still unanswered here, so the second call must join it instead of
    // sending another.
    service->RegisterForPushNotifications();
    ASSERT_EQ(http.sent.size(), 1u);
    EXPECT_EQ(http.sent[0].method, HttpRequest::Method::Post);
    EXPECT_EQ(http.sent[0].url, "http://push.test/push/v1/register");
    EXPECT_EQ(Field(http.sent[0], "app"), "app-1");
    EXPECT_EQ(Field(http.sent[0], "key"), service->InstallationKey());
    EXPECT_TRUE(http.sent[0].headers.empty()) << "no credentials of the game";

    ASSERT_TRUE(http.Reply(200, R"({"userId": "psu-1", "pushToken": "pst-1"})", "/v1/register"));
    Advance(clock, loop, 0.1);
    EXPECT_EQ(answers, (std::vector<std::string>{"psu-1 pst-1"}));
    service->IdsAvailable(
        [&](const std::string& u, const std::string& t) { answers.push_back(u + " " + t); });
    EXPECT_EQ(answers.size(), 1u) << "never inside the asking call";
    Advance(clock, loop, 0.1);
    EXPECT_EQ(answers, (std::vector<std::string>{"psu-1 pst-1", "psu-1 pst-1"}));
    // With the ids already known, registering again sends nothing.
    service->RegisterForPushNotifications();
    EXPECT_EQ(Count("/v1/register"), 1);
}

TEST_F(SimPushServiceTest, AFailedRegistrationIsLoggedAndTriedAgainLater) {
    struct Case {
        const char* what;
        int status;
        // Null means that no answer arrives at all, and the loop then fails the transport instead
        // of replying.
        const char* body;
        const char* logged;
    };
    const Case cases[] = {
        {"no connection", 0, nullptr, "cannot be reached"},
        {"a server error", 503, "oops", "HTTP 503"},
        {"an error object", 403, R"({"error": {"code": "unknown_app", "message": "Unknown application"}})",
         "Unknown application"},
        {"not JSON", 200, "<html>", "not a JSON object"},
        {"no user id", 200, R"({"userId": "", "pushToken": "x"})", "no user id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts below are per case, so requests and log lines of the previous case must go
        // first.
        http.sent.clear();
        logger.lines.clear();
        Make();
        service->Initialize("app-1", {});
        service->RegisterForPushNotifications();
        if (c.body)
            ASSERT_TRUE(http.Reply(c.status, c.body, "/v1/register"));
        else
            ASSERT_TRUE(http.FailTransport("refused", "/v1/register"));
        Advance(clock, loop, 0.1);
        EXPECT_TRUE(logger.Contains(c.logged));
        EXPECT_FALSE(service->ids());
        // 0.1 seconds have passed since the failure, so this stops 0.9 seconds short of the retry
        // delay and the count stays 1. The next 1.1 seconds carry the clock 0.2 past it, and the
        // second request goes out.
        Advance(clock, loop, SimPushService::kRetrySeconds - 1);
        EXPECT_EQ(Count("/v1/register"), 1);
        Advance(clock, loop, 1.1);
        EXPECT_EQ(Count("/v1/register"), 2);
        ASSERT_TRUE(http.Reply(200, R"({"userId": "psu-2", "pushToken": "pst-2"})", "/v1/register"));
        Advance(clock, loop, 0.1);
        ASSERT_TRUE(service->ids());
        EXPECT_EQ(service->ids()->userId, "psu-2");
        // The successful retry has already sent an inbox poll. The service goes first, then its
        // unanswered request, so the next case starts with nothing pending.
        service.reset();
        http.pending.clear();
    }
}

TEST_F(SimPushServiceTest, TheInboxIsPolledAndEachNotificationShownOnceAndItsOpeningReported) {
    StartRegistered();
    ASSERT_EQ(Count("/v1/inbox"), 1) << "the first poll right after registering";
    EXPECT_EQ(Field(http.sent.back(), "key"), service->InstallationKey());
    // Four entries, of which the one without an id and the bare number are skipped without losing
    // the valid entry that follows them.
    ASSERT_TRUE(http.Reply(200,
                           R"({"notifications": [{"id": "push-1", "title": "Hello", "body": "A table waits"},
        {"title": "no id"}, 7, {"id": "push-2", "title": "Bonus", "body": ""}]})",
                           "/v1/inbox"));
    Advance(clock, loop, 0.1);
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[0].title, "Hello");
    EXPECT_EQ(presenter.shown[0].body, "A table waits");
    EXPECT_EQ(presenter.shown[1].id, "push-2");

    // Opens the second notification, to show that each callback carries its own notification and
    // not the first or the latest.
    presenter.open[1]();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].id, "push-2");

    // Every five seconds, never two at once; a notification seen before is not shown again.
    Advance(clock, loop, SimPushService::kPollSeconds);
    EXPECT_EQ(Count("/v1/inbox"), 2);
    Advance(clock, loop, SimPushService::kPollSeconds * 3);
    EXPECT_EQ(Count("/v1/inbox"), 2) << "the second poll is still unanswered";
    // The same id comes back, this time without a body. It is recognised by its id, so the count
    // of shown notifications stays at two.
    ASSERT_TRUE(http.Reply(200, R"({"notifications": [{"id": "push-2", "title": "Bonus"}]})", "/v1/inbox"));
    Advance(clock, loop, SimPushService::kPollSeconds);
    EXPECT_EQ(Count("/v1/inbox"), 3);
    EXPECT_EQ(presenter.shown.size(), 2u);

    // A bad answer is logged and polling goes on.
    ASSERT_TRUE(http.Reply(200, R"({"notifications": "none"})", "/v1/inbox"));
    Advance(clock, loop, SimPushService::kPollSeconds);
    EXPECT_TRUE(
        logger.Contains("Push notifications not fetched: The push service's inbox has no notification list"));
    EXPECT_EQ(Count("/v1/inbox"), 4);
}

TEST_F(SimPushServiceTest, UnsubscribedNothingIsShownAndSubscribedAgainTheNextOneIs) {
    StartRegistered();
    service->SetSubscription(false);
    ASSERT_TRUE(http.Reply(200, R"({"notifications": [{"id": "push-1", "title": "Hello"}]})", "/v1/inbox"));
    // A whole poll period, not just 0.1 seconds: it handles this answer and also sends the next
    // poll, which is answered below. Polling therefore goes on while notifications are off.
    Advance(clock, loop, SimPushService::kPollSeconds);
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_TRUE(logger.Contains("Push notification not shown: notifications are off"));
    service->SetSubscription(true);
    ASSERT_TRUE(http.Reply(200, R"({"notifications": [{"id": "push-2", "title": "Bonus"}]})", "/v1/inbox"));
    Advance(clock, loop, 0.1);
    // Only the second one appears: what arrived while notifications were off is not kept for
    // later.
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].id, "push-2");
}

TEST_F(SimPushServiceTest, OpeningANotificationAfterTheServiceIsGoneDoesNothing) {
    StartRegistered();
    ASSERT_TRUE(http.Reply(200, R"({"notifications": [{"id": "push-1", "title": "Hello"}]})", "/v1/inbox"));
    Advance(clock, loop, 0.1);
    ASSERT_EQ(presenter.open.size(), 1u);
    // The presenter still holds the callback after this, so calling it must neither reach into the
    // destroyed service nor report an opening.
    service.reset();
    presenter.open[0]();
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace mirvo
