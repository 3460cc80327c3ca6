// Private tables live: the whole client in a real window on Qt's offscreen platform, signed in as a guest of
// the development server. The guest taps Private Table and is told why to sign in with the social network,
// signs in there as Asha granting the permissions, sets up a table, opens the invite popup with her friends'
// pictures, and, back in the lobby, looks at two invitations. The pictures go to the build's
// screenshots/private folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <string>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 60000;

QString ShotDir() {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/private");
    QDir().mkpath(dir);
    return dir;
}

void Save(LiveClient& client, const char* name) {
    for (int i = 0; i < 3; ++i) client.Frame();
    const QImage img = client.window().Capture();
    EXPECT_FALSE(img.isNull()) << name;
    EXPECT_TRUE(img.save(ShotDir() + "/" + name)) << name;
}

// The simulated network's popup answered as Asha, every permission granted.
bool AnswerChooserAsAsha(ClientApplication& app) {
    SimSocialChooser* chooser = app.socialChooser.get();
    if (!chooser || !chooser->IsShown()) return false;
    chooser->PickAccount(0);
    for (std::size_t i = 0; i < chooser->granted().size(); ++i)
        if (!chooser->granted()[i]) chooser->TogglePermission(i);
    chooser->Continue();
    return true;
}

TEST(PrivateTableScreenshotTest, TheGuestsExplanationTheSetUpTheInvitePopupAndTwoInvitations) {
    testing::LiveSession session("private_screenshot_test", "live-private-table-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();
        GLOBALS& g = client.g();
        ViewLobbyScreen& lobby = app.lobby;
        ASSERT_TRUE(client.RunUntil(
            [&] {
                return client.InLobby() && g.myUserId != 0 && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone && !Shown(lobby.Find("loadingPopup"));
            },
            kWatchdogMillis))
            << client.Describe();
        const std::int32_t guestId = g.myUserId;

        // A guest without a social sign-in is told why and offered it (the day's reward put away first).
        ASSERT_TRUE(client.RunUntil([&] { return Shown(lobby.Find("dailyRewardPopup")); }, 5000));
        lobby.freeChips().HideDailyRewardPopup();
        Tap(lobby.Find("privateTableBtn"));
        ASSERT_TRUE(Shown(lobby.Find("playWithFacebookFriendsPopup"))) << client.Describe();
        Save(client, "private_guest_explanation_en.png");

        // Signed in as Asha with the permissions: the set-up popup with the server's levels.
        Tap(lobby.Find("playWithFacebookFriendsLoginBtn"));
        ASSERT_TRUE(client.RunUntil([&] { return Shown(lobby.Find("setPrivateTablePopup")); },
                                    kWatchdogMillis, [&] { AnswerChooserAsAsha(app); }))
            << client.Describe();
        EXPECT_NE(g.myUserId, guestId) << "the social account is signed in";
        EXPECT_FALSE(lobby.privateTables().bootAmountValueList().empty());
        Element* slider = lobby.Find("potSlider");
        slider->slider->value = 1;
        slider->slider->onValueChanged(1);
        Save(client, "private_setup_en.png");
        Tap(lobby.Find("LanguageBarLobbyScreen/hd"));
        Save(client, "private_setup_hd.png");
        Tap(lobby.Find("LanguageBarLobbyScreen/en"));

        // The table, and its invite popup with the friends of the social account and their pictures.
        Tap(lobby.Find("createTableSetPrivateTableBtn"));
        ASSERT_TRUE(client.RunUntil(
            [&] {
                if (Shown(lobby.Find("selectTablePopup"))) Tap(lobby.Find("playTeenPattiBtn"));
                return app.table.IsShown() && MySocketManager::instance->isRoomConnectDone;
            },
            kWatchdogMillis))
            << client.Describe();
        ASSERT_TRUE(client.RunUntil(
            [&] {
                const auto rows = app.table.privateTable().FriendRows();
                if (rows.size() < 2) return false;
                for (Element* row : rows)
                    if (!row->Find("friendPic")->image->sprite.starts_with("url:")) return false;
                return true;
            },
            kWatchdogMillis))
            << client.Describe();
        app.table.privateTable().HidePrivateTableInfoPopup();
        Tap(app.table.Find("showMyFriendsBtn"));
        ASSERT_TRUE(Shown(app.table.Find("myFBFriendPopup")));
        Save(client, "private_invite_friends_en.png");
        Tap(app.table.Find("myFBFriendPopupCloseBtn"));

        // Back in the lobby: two invitations from friends, as the lobby channel lists them.
        app.table.CommonBackToLobby();
        ASSERT_TRUE(client.RunUntil([&] { return client.InLobby(); }, kWatchdogMillis)) << client.Describe();
        Tap(lobby.Find("showPvtInvitationsBtn"));
        ASSERT_TRUE(Shown(lobby.Find("pvtTableInvitationsPopup")));
        // The server's answer (none yet), then a list of two.
        ASSERT_TRUE(client.RunUntil([&] { return Shown(lobby.Find("pvtTableInvitationsMessageText")); },
                                    kWatchdogMillis));
        lobby.HandlePvtTableInvitations(Json::parse(R"([
            {"user_id": 1, "owner_id": 7, "table_id": 31, "username": "Ravi", "avatar": "GuestProfilePic_4",
             "boot_amount": 500, "created_at": "2026-12-26 04:10:00"},
            {"user_id": 1, "owner_id": 8, "table_id": 32, "username": "Meera", "avatar": "GuestProfilePic_7",
             "boot_amount": 10000, "created_at": "2026-12-26 04:12:30"}])"));
        ASSERT_EQ(lobby.privateTables().InvitationRows().size(), 2u);
        Save(client, "private_invitations_en.png");
        Tap(lobby.Find("pvtTableInvitationsBoxCloseBtn"));
        for (int i = 0; i < 5; ++i) client.Frame();
    }
}

}  // namespace
}  // namespace mirvo
