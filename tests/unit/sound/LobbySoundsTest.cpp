// The lobby's reward sounds through the sound manager: the daily reward's notice, the redeem count's chips,
// the coin shower of a watched video that its popup's closing stops, and the channel stopped when the lobby
// is shown.

#include <algorithm>

#include "../lobby/LobbyFixture.h"
#include "mirvo/platform/testing/FakeAudio.h"
#include "mirvo/services/SoundManager.h"

namespace mirvo {
namespace {

using Clips = std::vector<std::string>;

struct LobbySoundsTest : LobbyTest {
    testing::FakeAudioChannel audio;
    SoundManager* sounds = nullptr;

    void SetUp() override {
        LobbyTest::SetUp();
        sounds = &app->Add<SoundManager>(*app);
        sounds->SetChannel(&audio, "/sounds");
        lobby->SetSounds(sounds);
        lobby->stopOwnSound = [this] { sounds->StopSound(); };
        lobby->freeChips().pickCoinEffect = [](std::size_t) { return 0; };
        g->isGeneralSettingsDataSet = true;
        g->redeemBonusAmount = 2000;
        g->redeemBonusTimeInterval = 3 * 3600;
        g->watchVideoAmount = 1000;
        g->watchVideoTimeInterval = 1800;
        g->dailyRewardChipsAmount = 2500;
        g->currRedeemBonusTime = 0;
        g->currWatchVideoTime = 0;
        g->SetRewardButtonsReady();
        ASSERT_NE(ConnectGlobal(), nullptr);
    }
};

TEST_F(LobbySoundsTest, TheRewardsPlayTheirSounds) {
    lobby->ShowDailyRewardPopup();
    EXPECT_EQ(audio.played, Clips{"notifySound"});

    audio.played.clear();
    Click("redeemBonusBtn");
    Advance(2);
    EXPECT_EQ(audio.played, Clips(4, "redeemBonusGetChipSound")) << "one for each 500 chips counted in";

    audio.played.clear();
    Click("watchVideoPlayBtn");  // no ad layer: the result popup at once
    Advance(4);
    EXPECT_EQ(audio.played, Clips(2, "coinShowerSound"));
}

TEST_F(LobbySoundsTest, ClosingTheVideoRewardStopsItsShower) {
    Click("watchVideoPlayBtn");  // no ad layer: the result popup at once
    Advance(1);
    ASSERT_EQ(audio.played.size(), 1u);
    Click("watchVideoSuccessPopupOkBtn");
    EXPECT_EQ(audio.stops, 1);
    Advance(5);
    EXPECT_EQ(audio.played.size(), 1u);

    lobby->Show();
    EXPECT_EQ(audio.stops, 2) << "the lobby stops the channel when it is shown";
}

}  // namespace
}  // namespace mirvo
