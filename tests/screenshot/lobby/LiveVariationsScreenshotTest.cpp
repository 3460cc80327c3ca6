// The lobby's variations catalogue live: the whole client in a real window on Qt's offscreen platform, signed
// in as a new guest of the development server. The guest opens the unlock popup, chooses a variation, buys a
// locked one through the buy popups and the server's answer, and reads the rules in Hindi. The pictures go to
// the build's screenshots/lobby folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/table/VariationBoxes.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 60000;

QString ShotDir() {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/lobby");
    QDir().mkpath(dir);
    return dir;
}

void Save(LiveClient& client, const char* name) {
    // A few frames so that lists and scroll views are laid out.
    for (int i = 0; i < 3; ++i) client.Frame();
    const QImage img = client.window().Capture();
    EXPECT_FALSE(img.isNull()) << name;
    EXPECT_TRUE(img.save(ShotDir() + "/" + name)) << name;
}

TEST(LiveVariationsScreenshotTest, TheUnlockGridTheBuyPopupsAndTheRulesInHindi) {
    testing::LiveSession session("lobby_screenshot_test", "live-lobby-variations-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();
        GLOBALS& g = client.g();
        ViewLobbyScreen& lobby = app.lobby;
        VariationGrid& grid = lobby.variations().grid();

        // Signed in, on the lobby, with the catalogue in the grid and the global connection up.
        ASSERT_TRUE(client.RunUntil(
            [&] {
                return client.InLobby() && g.myUserId != 0 && !g.allVariationsDataList.empty() &&
                       grid.boxes().size() == g.allVariationsDataList.size() && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone && !Shown(lobby.Find("loadingPopup"));
            },
            kWatchdogMillis))
            << client.Describe();
        auto box = [&](const std::string& name) -> Element* {
            auto it =
                std::find_if(grid.boxes().begin(), grid.boxes().end(),
                             [&](const VariationButtonProperties& b) { return b.variationName == name; });
            return it == grid.boxes().end() ? nullptr : it->box;
        };
        const bool anyLocked = std::any_of(grid.boxes().begin(), grid.boxes().end(),
                                           [](const VariationButtonProperties& b) { return b.IsLocked(); });
        ASSERT_TRUE(anyLocked) << "the development server offers locked variations";

        // The grid with a chosen variation.
        Tap(lobby.Find("unlockVariationRankBtn"));
        ASSERT_TRUE(Shown(lobby.Find("unlockVariationPopup")));
        Tap(box("Joker"));
        EXPECT_EQ(g.currSelectedVariationCode, "2");
        Save(client, "lobby_unlock_variations_en.png");

        // A locked one offered, confirmed and bought from the server.
        const Chips before = g.myBalance;
        Tap(box("Best of Four"));
        ASSERT_TRUE(Shown(lobby.Find("BuyVariationPopup")));
        Save(client, "lobby_buy_variation_en.png");
        Tap(lobby.Find("buyVariationBtn"));
        ASSERT_TRUE(Shown(lobby.Find("ConfirmBuyVariationPopup"))) << "a guest starts with enough chips";
        Save(client, "lobby_confirm_buy_variation_en.png");
        Tap(lobby.Find("confirmBuyVariationBtn"));
        ASSERT_TRUE(client.RunUntil([&] { return !Shown(lobby.Find("BuyVariationPopup")); }, kWatchdogMillis))
            << "no answer to the purchase: " << client.Describe();
        EXPECT_NE(std::find(g.UnlockByUserdata.begin(), g.UnlockByUserdata.end(), "6"),
                  g.UnlockByUserdata.end());
        EXPECT_FALSE(grid.Find("6")->IsLocked());
        EXPECT_LT(g.myBalance, before);
        Save(client, "lobby_unlock_variations_bought_en.png");

        // Too few chips for another one.
        Element* dear = nullptr;
        for (const VariationButtonProperties& b : grid.boxes())
            if (b.IsLocked()) dear = b.box;
        ASSERT_NE(dear, nullptr);
        Tap(dear);
        g.wallet.Hold(0);
        Tap(lobby.Find("buyVariationBtn"));
        ASSERT_TRUE(Shown(lobby.Find("InsufficientBalancePopup")));
        Save(client, "lobby_insufficient_balance_en.png");
        Tap(lobby.Find("insufficientBalanceOkBtn"));
        Tap(lobby.Find("BuyVariationPopupCloseBtn"));
        Tap(lobby.Find("unlockVariationCloseBtn"));

        // Hindi: the grid and the rules.
        Tap(lobby.Find("LanguageBarLobbyScreen/hd"));
        ASSERT_EQ(g.myLangCode, "hd");
        Tap(lobby.Find("unlockVariationRankBtn"));
        Save(client, "lobby_unlock_variations_hd.png");
        Tap(lobby.Find("unlockVariationCloseBtn"));
        Tap(lobby.Find("learnVariationsBtn"));
        ASSERT_TRUE(Shown(lobby.Find("learnAllVariationsPopup")));
        Element* rows = lobby.Find("variationInstructionParent");
        ASSERT_EQ(rows->children().size(), g.allVariationsDataList.size());
        EXPECT_EQ(rows->Child(0)->Child(0)->text->text.find("<B>" + g.allVariationsDataList[0].variationName),
                  0u);
        Save(client, "lobby_learn_variations_hd.png");
        // Further down the list.
        ScrollViewPart& scroll = *lobby.Find("variationInstructionScrollView")->scroll;
        scroll.normalizedPosition = {0, 0.5f};
        Save(client, "lobby_learn_variations_hd_middle.png");
        scroll.normalizedPosition = {0, 0};
        Save(client, "lobby_learn_variations_hd_end.png");
        Tap(lobby.Find("learnAllVariationsBoxCloseBtn"));
        for (int i = 0; i < 5; ++i) client.Frame();
    }
}

}  // namespace
}  // namespace mirvo
