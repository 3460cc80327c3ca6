// The simulated ad network in a real window on Qt's offscreen platform: the whole client signed in as a new
// guest of the development server, its banner above the lobby and its rewarded video mid-countdown, closed
// after its end by a mouse click. Time runs on a manual clock, a frame at a time. The pictures go to the
// build's screenshots/ads folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

using testing::LiveClient;

constexpr int kWatchdogMillis = 60000;
constexpr double kFrame = 1.0 / 30.0;

struct Lobby : AdRewardListener {
    void ShowWatchVideoSuccessPopup(bool v) override { results.push_back(v); }
    std::vector<bool> results;
};

int Colours(const QImage& img) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) ++counts[img.pixel(x, y) & 0xF8F8F8];
    return static_cast<int>(counts.size());
}

QImage Save(LiveClient& client, const char* name) {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/ads");
    QDir().mkpath(dir);
    client.window().Frame();
    QImage img = client.window().Capture();
    EXPECT_TRUE(img.save(dir + "/" + name + ".png"));
    return img;
}

TEST(AdsScreenshotTest, TheBannerAndTheVideoOverlayAboveTheLobby) {
    testing::ManualClock clock;
    testing::LiveSession session(clock, "ads_screenshot_test", "ads-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        AdmobHandler& ads = app.admobHandler;
        Lobby lobby;
        ads.rewardListener = &lobby;
        app.Start();
        auto tick = [&] { clock.Set(clock.Now() + kFrame); };
        auto rewardedLoaded = [&] {
            const auto& ad = ads.rewardedVideoRef->rewardBasedAd;
            return ad && ad->IsLoaded();
        };
        // The lobby settled (its slide-in over), both ads filled.
        double lobbySince = -1;
        ASSERT_TRUE(client.RunUntil(
            [&] {
                if (client.InLobby() && lobbySince < 0) lobbySince = clock.Now();
                return lobbySince >= 0 && clock.Now() - lobbySince > 2 && ads.IsBannerAvailable() &&
                       rewardedLoaded();
            },
            kWatchdogMillis, tick))
            << client.Describe();

        ads.ShowBanner();
        ASSERT_TRUE(app.adStage->IsBannerShown(AdPosition::Bottom));
        const QImage banner = Save(client, "lobby_banner");
        EXPECT_GT(Colours(banner), 20);
        ads.HideBanner();
        EXPECT_FALSE(app.adStage->IsBannerShown(AdPosition::Bottom));

        ads.ShowRewardedVideo();
        ASSERT_TRUE(app.adNetwork->IsVideoShown());
        for (int i = 0; i < 75; ++i) {  // 2.5 s
            tick();
            client.Frame();
        }
        Element* countdown = app.adStage->root()->Find("simAdCountdownText");
        EXPECT_EQ(countdown->text->text, "Reward in 3 s");
        const QImage mid = Save(client, "video_mid_countdown");
        EXPECT_NE(mid, banner);
        // A click on Close before the end would forfeit; run to the end first.
        for (int i = 0; i < 80; ++i) {
            tick();
            client.Frame();
        }
        EXPECT_EQ(countdown->text->text, "Reward earned");
        Save(client, "video_ended");
        EXPECT_TRUE(lobby.results.empty());

        // The close button, clicked where the window draws it.
        Element* close = app.adStage->root()->Find("simAdCloseBtn");
        const Rect r =
            ComputeWorldRect(*close, Rect{0, 0, GameWindow::kStageWidth, GameWindow::kStageHeight});
        const QPointF p = client.window().StageToWindow().map(QPointF(r.x + r.width / 2, r.y + r.height / 2));
        QMouseEvent press(QEvent::MouseButtonPress, p, client.window().mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&client.window(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, client.window().mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&client.window(), &release);
        ASSERT_TRUE(client.RunUntil([&] { return !lobby.results.empty(); }, kWatchdogMillis, tick));
        EXPECT_FALSE(app.adNetwork->IsFullScreenAdShown());
        EXPECT_EQ(lobby.results, (std::vector<bool>{true}));
        ads.rewardListener = nullptr;
    }
}

}  // namespace
}  // namespace mirvo
