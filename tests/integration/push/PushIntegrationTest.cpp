// The push manager on the simulated push service against a real mirvo-server over real HTTP: a fresh
// installation registers once, keeps its id across a restart with the same data folder, the id reaches the
// account as `device_id` on sign-in, and an administrator's push reaches the device once. The push service
// is a trust domain of its own. Polling runs on a manual clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ServerHarness.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"
#include "mirvo/platform/sim/SimPushService.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/services/OneSignalManager.h"

namespace mirvo::test {
namespace {

// The path hangs on MIRVO_SOURCE_DIR, which has to be defined when this file is compiled; the
// client configuration is read from below it.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
constexpr int kWatchdogMillis = 15000;  // an answer that never comes fails the test instead of hanging

// Keeps each notification and its "opened" callback at the same index, so shown[0] and open[0]
// belong together. Presenting does not run the callback; a test calls it to act out the user's
// tap.
struct RecordingPresenter : NotificationPresenter {
    void Present(const PushNotification& n, std::function<void()> opened) override {
        shown.push_back(n);
        open.push_back(std::move(opened));
    }
    std::vector<PushNotification> shown;
    std::vector<std::function<void()>> open;
};

// One run of the client on a data folder: its settings file, its installation key, the push manager.
struct ClientRun {
    // The loop is built from this clock and members are built in declaration order, so the clock
    // has to stand before it.
    mirvo::testing::ManualClock clock;
    MainLoop loop{clock};
    std::unique_ptr<QtHttpClient> http;
    std::unique_ptr<qt::SqliteSettingsStore> store;
    mirvo::testing::FakeDevice device;
    mirvo::testing::MemoryLogger logger;
    std::unique_ptr<SimPushService> push;
    RecordingPresenter presenter;
    std::unique_ptr<CoreApplication> app;
    // Points at the manager that `app` holds and must not be used once `app` is reset. It stays
    // null when the constructor returns early.
    OneSignalManager* manager = nullptr;

    // Opens the settings, points the client at the test server, builds the push service and starts
    // the application with its manager. gtest's ASSERT macros cannot be used in a constructor, so
    // a failed set-up is recorded and leaves `app` null; that is why each test checks `run.app`
    // before it goes on.
    ClientRun(const QString& dataDir, const std::string& serverBase) {
        std::string error;
        store = qt::SqliteSettingsStore::Open(dataDir.toStdString() + "/settings.sqlite", &error);
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        if (!store || !config) {
            ADD_FAILURE() << error;
            return;
        }
        // Both addresses are replaced before the push base is worked out and before the
        // configuration is handed to the application, so neither starts from the addresses in
        // client.json.
        config->serverURI = config->localURI = serverBase;
        device.dataFolder = dataDir.toStdString();
        http = std::make_unique<QtHttpClient>(loop);
        const std::string base = config->PushServiceBase(serverBase);
        // The installation key lies in the data folder: a second run on the same folder meets the
        // same key, and a run on another folder has one of its own. The lambda holds its own copy
        // of `base`, because the local ends with this constructor while the service lives on.
        push = std::make_unique<SimPushService>(
            loop, *http, logger, [base] { return base; }, device.dataFolder + "/push-installation.key");
        push->presenter = &presenter;
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, *store, device, *http, logger, *config, kAssetsDir});
        manager = &app->Add<OneSignalManager>(*app, *push);
        app->Start();
    }
    // Takes things down from the user to the used: the application's manager was given the push
    // service, and that was given the HTTP client. Left to reverse declaration order, `presenter`
    // would go before `push`, which has a pointer to it.
    ~ClientRun() {
        app.reset();
        push.reset();
        http.reset();
    }
    GLOBALS& g() { return app->globals(); }

    // Qt's events and the loop until `done` or the watchdog; `step` moves the clock each turn.
    bool RunUntil(const std::function<bool()>& done, double step = 0) {
        // The watchdog runs on real time, because the manual clock stands still when `step` is 0
        // and would not end the loop.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kWatchdogMillis) {
            // One turn: Qt's network events for at most 10 ms, then the clock, then the loop's due
            // work. `done` is asked after the turn, so at least one turn runs even if it already
            // held.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            clock.Set(clock.Now() + step);
            loop.Tick();
            if (done()) return true;
        }
        return false;
    }
    // Waits for the push id to appear in the globals. On a time-out it records a failure but still
    // returns, with an empty string, so the calling test carries on.
    std::string Registered() {
        EXPECT_TRUE(RunUntil([&] { return !g().myDeviceToken.empty(); })) << "no push id";
        return g().myDeviceToken;
    }
};

// Looks again one character after each hit, so overlapping hits count as well: "aa" is found twice
// in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct PushIntegrationTest : ::testing::Test {
    QTemporaryDir serverDir;
    std::unique_ptr<mirvo::testing::ServerProcess> server;

    void SetUp() override {
        // The Qt application object has to exist before RunUntil processes events.
        mirvo::testing::EnsureApp();
        server = std::make_unique<mirvo::testing::ServerProcess>(serverDir.path());
        ASSERT_TRUE(server->Start()) << server->Log();
    }
    void TearDown() override {
        // The log is printed for failed tests. TearDown also runs after a failed SetUp, and
        // `server` is set by then because it is assigned before the assertion.
        if (HasFailure()) std::cerr << "server log:\n" << server->Log();
    }
    // Runs an admin command as a separate server command on the running server's database and
    // gives back its exit code and its output.
    std::pair<int, std::string> Admin(const QStringList& args) {
        return mirvo::testing::RunServerCommand(QStringList{"--db", server->DbPath(), "--", "admin"} + args);
    }
};

// Three client runs against one server: a new folder, the same folder again, and another folder.
// Each run sits in its own block, so it is torn down before the next begins and two clients do not
// share a settings file.
TEST_F(PushIntegrationTest, AFreshInstallationRegistersOnceAndKeepsItsIdAcrossARestart) {
    QTemporaryDir clientDir, otherDir;
    std::string first;
    {
        ClientRun run(clientDir.path(), server->base());
        ASSERT_TRUE(run.app);
        first = run.Registered();
        EXPECT_TRUE(first.starts_with("psu-")) << first;
        EXPECT_EQ(run.manager->oneSignalUserId, first);
        EXPECT_TRUE(run.manager->oneSignalPushToken.starts_with("pst-"));
        EXPECT_TRUE(run.logger.Contains(" One Signal USER ID : " + first + " "));
    }
    const std::string log = server->Log();
    EXPECT_EQ(Count(log, "/push/v1/register"), 1);
    EXPECT_EQ(Count(log, "push registered again"), 0);
    {
        ClientRun again(clientDir.path(), server->base());
        ASSERT_TRUE(again.app);
        EXPECT_EQ(Get(*again.store, keys::myDeviceToken), first) << "kept in the settings file";
        // Waits on the manager's own id. The token in the settings file is left over from the
        // first run, so its presence would not show that this run had an answer from the push
        // service.
        ASSERT_TRUE(again.RunUntil([&] { return !again.manager->oneSignalUserId.empty(); }));
        EXPECT_EQ(again.manager->oneSignalUserId, first) << "the same key, the same id";
        EXPECT_EQ(Get(*again.store, keys::myDeviceToken), first);
    }
    EXPECT_EQ(Count(server->Log(), "push registered again"), 1);
    {
        ClientRun other(otherDir.path(), server->base());
        ASSERT_TRUE(other.app);
        EXPECT_NE(other.Registered(), first);
    }
}

TEST_F(PushIntegrationTest, TheIdReachesTheAccountOnSignInAndAnAdminPushReachesTheDeviceOnce) {
    QTemporaryDir clientDir;
    ClientRun run(clientDir.path(), server->base());
    ASSERT_TRUE(run.app);
    const std::string id = run.Registered();

    // The guest sign-in as the launch screen sends it.
    auto guest = server->Post("/ws/guestuser", {{"device_unique_id", "push-device-1"},
                                                {"username", "Meera"},
                                                {"avatar", "GuestProfilePic_4"},
                                                {"device_id", run.g().myDeviceToken}});
    ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
    const QString userId = QString::number(guest.data().at("user").at("id").get<long long>());

    auto [code, out] = Admin({"push", userId, "Table ready", "Your friends wait at table 7"});
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("push queued for " + id), std::string::npos) << out;

    // Each turn moves the clock by a whole poll period, so the next poll falls due without real
    // waiting.
    ASSERT_TRUE(run.RunUntil([&] { return !run.presenter.shown.empty(); }, SimPushService::kPollSeconds));
    // Fatal, because the following lines index the first entry.
    ASSERT_EQ(run.presenter.shown.size(), 1u);
    EXPECT_EQ(run.presenter.shown[0].title, "Table ready");
    EXPECT_EQ(run.presenter.shown[0].body, "Your friends wait at table 7");
    run.presenter.open[0]();  // the manager's handler does nothing, and nothing breaks

    // Fetched once: the server keeps nothing more for the device, and polling shows nothing again.
    const int polls = Count(server->Log(), "/push/v1/inbox");
    ASSERT_TRUE(run.RunUntil([&] { return Count(server->Log(), "/push/v1/inbox") >= polls + 2; },
                             SimPushService::kPollSeconds));
    EXPECT_EQ(run.presenter.shown.size(), 1u);

    // Accounts without a push device and unknown accounts are refused.
    auto other = server->Post("/ws/guestuser", {{"device_unique_id", "push-device-2"}, {"username", "Asha"}});
    ASSERT_TRUE(other.ok());
    const QString otherId = QString::number(other.data().at("user").at("id").get<long long>());
    auto [noDevice, noDeviceOut] = Admin({"push", otherId, "Hello", "There"});
    EXPECT_EQ(noDevice, 1);
    EXPECT_NE(noDeviceOut.find("has no device registered for push"), std::string::npos) << noDeviceOut;
    // The exit code tells the refusals apart: 1 for a known account without a push device, 2 for
    // an unknown account or an empty title.
    EXPECT_EQ(Admin({"push", "9999", "Hello", "There"}).first, 2);
    EXPECT_EQ(Admin({"push", userId, "", "no title"}).first, 2);
}

TEST_F(PushIntegrationTest, ThePushServiceIsATrustDomainOfItsOwn) {
    // The cases below pick single fields by position: good[0] is the application, good[1] the key.
    const mirvo::testing::Fields good{{"app", "mirvo-sim-push"}, {"key", "0123456789abcdef0123456789abcdef"}};
    struct Case {
        const char* what;
        mirvo::testing::Fields fields;
        std::string path;
        std::string authorization;
        int status;
        const char* code;
    };
    // These have to run before the registration at the end of the test: "an inbox before
    // registering" uses the same good key and expects 404, which relies on that key not being
    // registered yet.
    const std::vector<Case> cases = {
        {"the game's credentials", good, "/push/v1/register", "Bearer abc", 400, "credentials"},
        {"another application", {{"app", "other"}, good[1]}, "/push/v1/register", "", 403, "unknown_app"},
        {"no key", {good[0]}, "/push/v1/register", "", 400, "bad_key"},
        {"a short key", {good[0], {"key", "abc"}}, "/push/v1/register", "", 400, "bad_key"},
        {"an inbox before registering", good, "/push/v1/inbox", "", 404, "not_registered"},
        {"an unknown path", good, "/push/v1/other", "", 404, "unknown_path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray body;
        // Joins the fields as a form, with "&" before every field but the first, such as
        // `app=other&key=...`. The values are percent-encoded, the names are written as they are.
        for (const auto& [k, v] : c.fields)
            body += (body.isEmpty() ? "" : "&") + QByteArray::fromStdString(k) + "=" +
                    QByteArray::fromStdString(v).toPercentEncoding();
        auto r = server->PostRaw(c.path, body, "application/x-www-form-urlencoded", c.authorization);
        EXPECT_EQ(r.status, c.status) << r.body.toStdString();
        // The defaults turn a reply object without an `error` into an empty code, which fails the
        // comparison with the case's name in the trace instead of throwing.
        EXPECT_EQ(r.json.value("error", mirvo::testing::Json::object()).value("code", ""), c.code);
    }
    EXPECT_EQ(server->Get("/push/v1/register").status, 405);
    auto registered = server->Post("/push/v1/register", good);
    EXPECT_EQ(registered.status, 200);
    EXPECT_EQ(server->Post("/push/v1/register", good).json, registered.json) << "the same key, the same ids";
}

}  // namespace
}  // namespace mirvo::test
