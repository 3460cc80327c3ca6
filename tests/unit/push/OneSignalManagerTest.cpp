// The push manager over a fake push service: the start-up calls, the device token taken once and kept, the
// support mail; and inside the whole client, the token a sign-in sends as `device_id`.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/services/OneSignalManager.h"

namespace mirvo {
namespace {

// Built from the source directory given at compile time, so the tests find the assets from
// whatever directory they are run in.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

// Records the start-up calls and keeps the handlers it is given, so that a test decides when the
// service answers by calling them itself.
class FakePushService : public PushService {
  public:
    void Initialize(const std::string& appId, OpenedHandler opened) override {
        calls.push_back("Initialize " + appId);
        // The parameter hides the member of the same name, hence the explicit this.
        this->opened = std::move(opened);
    }
    void RegisterForPushNotifications() override { calls.push_back("Register"); }
    void IdsAvailable(IdsHandler handler) override {
        calls.push_back("IdsAvailable");
        ids = std::move(handler);
    }
    // Kept out of the call list, so the expected start-up order holds just the three recorded
    // calls.
    void SetSubscription(bool on) override { subscribed = on; }
    std::vector<std::string> calls;
    // Empty until the service is told anything, which keeps "never called" apart from "switched
    // off".
    std::optional<bool> subscribed;
    OpenedHandler opened;
    IdsHandler ids;
};

// The push service is declared before the application, so it is destroyed after it and the
// manager's reference stays valid throughout.
struct OneSignalManagerTest : ::testing::Test, mirvo::testing::FakePlatform {
    FakePushService push;
    std::unique_ptr<CoreApplication> app;
    // Owned by the application and therefore dangling once app is reset.
    OneSignalManager* manager = nullptr;

    // Builds the application from the shipped client configuration and starts it. Tests may
    // prepare the store first, and may call this again after resetting app to play a second start.
    void Start() {
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
        // The manager has to be added before Start, since its calls to the push service are
        // expected as part of the start.
        manager = &app->Add<OneSignalManager>(*app, push);
        app->Start();
    }
    GLOBALS& g() { return app->globals(); }
};

TEST_F(OneSignalManagerTest, StartsTheServiceInOrderAndRegistersAsTheInstance) {
    Start();
    EXPECT_EQ(OneSignalManager::instance, manager);
    EXPECT_EQ(push.calls,
              (std::vector<std::string>{"Initialize mirvo-sim-push", "Register", "IdsAvailable"}));
    ASSERT_TRUE(push.opened);
    push.opened(PushNotification{"n1", "Title", "Body"});  // does nothing, and nothing breaks
    app.reset();
    // Destroying the application must clear the static pointer, or the next test would find a
    // manager that is gone.
    EXPECT_EQ(OneSignalManager::instance, nullptr);
}

TEST_F(OneSignalManagerTest, TheFirstReportedIdBecomesTheDeviceTokenAndAStoredOneIsKept) {
    struct Case {
        const char* what;
        bool flagSet;
        const char* stored;
        const char* expected;
    };
    // The middle row is the subtle one: the flag says a token was stored, yet there is none, and
    // the reported id must still be taken. Only a non-empty stored token wins over the new id.
    const Case cases[] = {
        {"a first start before the launch screen", false, "", "psu-new"},
        {"the launch screen stored an empty token first", true, "", "psu-new"},
        {"a token stored before", true, "psu-old", "psu-old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop runs within one fixture, so the store, the log and the push service are emptied
        // by hand. A fresh fake also means the ids handler checked below comes from this start.
        store.values.clear();
        logger.lines.clear();
        push = FakePushService{};
        if (c.flagSet) Set(store, keys::isDefaultDeviceTokenSet, 1);
        // Looks at the first character, so an empty string leaves the key unwritten.
        if (*c.stored) Set(store, keys::myDeviceToken, c.stored);
        Start();
        ASSERT_TRUE(push.ids);
        push.ids("psu-new", "pst-new");
        EXPECT_EQ(Get(store, keys::myDeviceToken), c.expected);
        EXPECT_EQ(Get(store, keys::isDefaultDeviceTokenSet), 1);
        if (!*c.stored) {
            EXPECT_EQ(g().myDeviceToken, c.expected);
        }
        EXPECT_TRUE(logger.Contains(" One Signal USER ID : psu-new "));
        EXPECT_TRUE(logger.Contains(" One Signal pushToken : pst-new "));
        // The manager keeps the reported ids even when the stored device token is left as it was.
        EXPECT_EQ(manager->oneSignalUserId, "psu-new");
        EXPECT_EQ(manager->oneSignalPushToken, "pst-new");
        app.reset();
    }
}

TEST_F(OneSignalManagerTest, TheServiceIsSubscribedExactlyWhileThePushSwitchIsOn) {
    Start();
    EXPECT_EQ(push.subscribed, true) << "on until the switch is first written";
    manager->SetPushNotificationsOn(false);
    EXPECT_EQ(push.subscribed, false);
    app.reset();
    Set(store, keys::isDefaultPushNotificationSet, 1);
    Set(store, keys::isPushNotificationOn, 0);
    // Cleared so that the value checked below can only come from the second start.
    push.subscribed.reset();
    Start();
    EXPECT_EQ(push.subscribed, false) << "a stored off holds at the next start";
}

TEST_F(OneSignalManagerTest, TheSupportMailCarriesBothIdsEscaped) {
    Start();
    // The space and the plus are there to be escaped: they must arrive in the mail as %20 and %2B.
    push.ids("psu-1", "pst a+b");
    manager->SendPushTokenToEmail();
    ASSERT_EQ(device.openedUrls.size(), 1u);
    EXPECT_EQ(device.openedUrls[0],
              "mailto:support@mirvo.example?subject=My%20OneSignal%20Push%20Token"
              "&body=UserID%3A%0Apsu-1%0A%0APushToken%3A%0Apst%20a%2Bb");
    // A space becomes %20 and not '+', which a mail program could show as a plus sign.
    EXPECT_EQ(OneSignalManager::MyEscapeURL("a b+c&d"), "a%20b%2Bc%26d");
}

// The whole client on fake platform services: the simulated push service's answer reaches the guest
// sign-in's `device_id`.
TEST(OneSignalInTheClientTest, TheGuestSignInSendsThePushUserIdAsDeviceId) {
    mirvo::testing::FakePlatform p;
    p.device.dataFolder = ::testing::TempDir();
    std::string error;
    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
    ASSERT_TRUE(config) << error;
    config->localURI = "http://127.0.0.1:9";
    ClientApplication app(CoreServices{p.loop, p.store, p.device, p.http, p.logger, *config, kAssetsDir});
    app.Start();
    // Lets the loop run so that the registration request is sent; the reply below needs it to
    // answer to.
    mirvo::testing::Advance(p.clock, p.loop, 0.1);
    ASSERT_TRUE(p.http.Reply(200, R"({"userId": "psu-77", "pushToken": "pst-77"})", "/push/v1/register"));
    mirvo::testing::Advance(p.clock, p.loop, 0.1);
    EXPECT_EQ(Get(p.store, keys::myDeviceToken), "psu-77");

    // From here the guest popup is used as a player would: confirm, type a name, press play. The
    // token must already be stored by then.
    app.launch.OnGuestAccountConfirmOK();
    app.launch.Find("userNameInputFieldGuestAccount")->input->text = "Meera";
    app.launch.OnPlayNow_GuestPopup();
    // If several requests match, the last one is kept.
    const HttpRequest* guest = nullptr;
    for (const auto& r : p.http.sent)
        if (r.url.ends_with("/ws/guestuser")) guest = &r;
    ASSERT_TRUE(guest);
    // A value no sign-in would send, so a missing field fails visibly instead of looking like an
    // empty id.
    std::string deviceId = "<missing>";
    for (const auto& [k, v] : guest->form)
        if (k == "device_id") deviceId = v;
    EXPECT_EQ(deviceId, "psu-77");
}

}  // namespace
}  // namespace mirvo
