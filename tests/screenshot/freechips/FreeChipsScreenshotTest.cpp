// The free-chips popups in a real window on Qt's offscreen platform: the whole client signed in as a new
// guest of the development server, with the simulated ad network's banner and video. The daily reward over
// the banner, the redeem count half way, the video overlay mid-countdown and its reward popup, the
// earn-free-chips popup, and the referral popup in Gujarati with its alert. Time runs on a manual clock, a
// frame at a time. The pictures go to the build's screenshots/freechips folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 60000;
constexpr double kFrame = 1.0 / 30.0;

void Save(LiveClient& client, const char* name) {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/freechips");
    QDir().mkpath(dir);
    client.window().Frame();
    const QImage img = client.window().Capture();
    EXPECT_FALSE(img.isNull()) << name;
    EXPECT_TRUE(img.save(dir + "/" + name + ".png")) << name;
}

TEST(FreeChipsScreenshotTest, TheRewardPopupsTheVideoOverlayAndTheReferralPopupInGujarati) {
    testing::ManualClock clock;
    testing::LiveSession session(clock, "freechips_screenshot_test", "freechips-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();
        GLOBALS& g = client.g();
        ViewLobbyScreen& lobby = app.lobby;
        FreeChipsPart& chips = lobby.freeChips();
        auto tick = [&] { clock.Set(clock.Now() + kFrame); };
        auto frames = [&](double seconds) {
            for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
                tick();
                client.Frame();
            }
        };
        auto videoLoaded = [&] {
            const auto& ad = app.admobHandler.rewardedVideoRef->rewardBasedAd;
            return ad && ad->IsLoaded();
        };
        // Settled in the lobby with both ads filled.
        double lobbySince = -1;
        ASSERT_TRUE(client.RunUntil(
            [&] {
                if (client.InLobby() && lobbySince < 0) lobbySince = clock.Now();
                return lobbySince >= 0 && clock.Now() - lobbySince > 2 && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone &&
                       app.admobHandler.IsBannerAvailable() && videoLoaded();
            },
            kWatchdogMillis, tick))
            << client.Describe();

        // The day's reward with the banner: a banner is loaded again after every hide, so the popup is shown
        // again once it is.
        chips.HideDailyRewardPopup();
        ASSERT_TRUE(
            client.RunUntil([&] { return app.admobHandler.IsBannerAvailable(); }, kWatchdogMillis, tick));
        chips.ShowDailyRewardPopup();
        frames(0.5);
        ASSERT_TRUE(app.adStage->IsBannerShown(AdPosition::Bottom));
        Save(client, "daily_reward_with_banner_en");
        Tap(lobby.Find("dailyRewardPopupOkBtn"));
        EXPECT_FALSE(app.adStage->IsBannerShown(AdPosition::Bottom));

        // The redeem count half way.
        ASSERT_TRUE(Shown(g.redeemBonusBtn));
        Tap(g.redeemBonusBtn);
        frames(0.45);
        ASSERT_TRUE(Shown(lobby.Find("redeemBonusPopup")));
        Save(client, "redeem_bonus_counting_en");
        frames(1.5);
        Save(client, "lobby_redeem_countdown_en");

        // The rewarded video mid-countdown, then its reward popup.
        Tap(g.watchVideoPlayBtn);
        ASSERT_TRUE(app.adNetwork->IsVideoShown());
        frames(2.5);
        Save(client, "video_overlay_mid_countdown_en");
        Element* countdown = app.adStage->root()->Find("simAdCountdownText");
        ASSERT_TRUE(
            client.RunUntil([&] { return countdown->text->text == "Reward earned"; }, kWatchdogMillis, tick));
        Tap(app.adStage->root()->Find("simAdCloseBtn"));
        ASSERT_TRUE(client.RunUntil([&] { return Shown(lobby.Find("watchVideoSuccessPopup")); },
                                    kWatchdogMillis, tick));
        frames(0.7);
        Save(client, "watch_video_reward_en");
        frames(6.0);

        // The earn-free-chips popup, then the referral popup in Gujarati with the empty-code alert.
        Tap(lobby.Find("earnFreeChipsBtn"));
        frames(0.3);
        Save(client, "earn_free_chips_en");
        Tap(lobby.Find("earnFreeChipsPopupCloseBtn"));
        Tap(lobby.Find("LanguageBarLobbyScreen/guj"));
        ASSERT_EQ(g.myLangCode, "guj");
        Tap(lobby.Find("shareLuv"));
        ASSERT_TRUE(Shown(lobby.Find("getReferralBonusPopup")));
        lobby.Find("userReferralCodeInputField")->input->text = "   ";
        Tap(lobby.Find("getReferralBonusBtn"));
        frames(0.3);
        Save(client, "referral_popup_guj");
        lobby.Find("userReferralCodeInputField")->input->text = "ZZZZ2345";
        Tap(lobby.Find("getReferralBonusBtn"));
        const std::string invalid = g.GetLangMessage("redeem_referralcode_invaild"_msg);
        ASSERT_TRUE(client.RunUntil(
            [&] {
                return lobby.Find("getReferralBonusAlertMsgText")->text->text == invalid &&
                       !Shown(lobby.Find("loadingPopup"));
            },
            kWatchdogMillis, tick));
        Save(client, "referral_popup_invalid_code_guj");
        Tap(lobby.Find("getReferralBonusPopupCloseBtn"));
        Tap(lobby.Find("earnFreeChipsBtn"));
        frames(0.3);
        Save(client, "earn_free_chips_guj");
        Tap(lobby.Find("earnFreeChipsPopupCloseBtn"));
        frames(0.2);
    }
}

}  // namespace
}  // namespace mirvo
