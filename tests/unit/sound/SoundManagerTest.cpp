// The sound manager alone on the manual clock: the switch, the clips it knows, the coin shower.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/testing/FakeAudio.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/services/SoundManager.h"

namespace mirvo {
namespace {

using Clips = std::vector<std::string>;

// Builds a real application around the sound manager, with FakePlatform supplying the loop, clock,
// store and other services. The audio channel is declared before app, so it is destroyed after the
// application whose manager points to it.
struct SoundManagerTest : ::testing::Test, testing::FakePlatform {
    testing::FakeAudioChannel audio;
    std::unique_ptr<CoreApplication> app;
    SoundManager* sounds = nullptr;

    void SetUp() override {
        std::string error;
        auto config =
            ClientConfig::LoadFile(std::string(MIRVO_SOURCE_DIR) + "/assets/config/client.json", &error);
        // A failed assertion in SetUp also skips the test body, so the missing config is never
        // dereferenced.
        ASSERT_TRUE(config) << error;
        app = std::make_unique<CoreApplication>(CoreServices{loop, store, device, http, logger, *config,
                                                             std::string(MIRVO_SOURCE_DIR) + "/assets"});
        sounds = &app->Add<SoundManager>(*app);
        app->Start();
        sounds->SetChannel(&audio, "/sounds");
    }
    // Steps of 0.01 s, fine enough for the shower test to check just before and just after a clip
    // is due.
    void Advance(double seconds) { testing::Advance(clock, loop, seconds, 0.01); }
};

TEST_F(SoundManagerTest, EveryClipIsLoadedFromItsFileAndAMissingOneIsLoggedAndSilent) {
    testing::FakeAudioChannel partial;
    partial.missing = {"winnerSound"};
    sounds->SetChannel(&partial, "/data/sounds");
    // The missing clip alone is left out; one absent file does not stop the others from loading.
    EXPECT_EQ(partial.loaded.size(), SoundManager::kClips.size() - 1);
    EXPECT_TRUE(logger.Contains("Sound winnerSound not loaded: no file /data/sounds/winnerSound.wav"));
    sounds->PlayOtherPlayerWinnerSound();
    sounds->PlayWinnerSound();
    EXPECT_EQ(partial.played, Clips{"applauseSound"});
}

TEST_F(SoundManagerTest, TheSwitchIsTheStoredSettingAndOnBeforeTheFirstStartStoredIt) {
    struct Case {
        int guard;
        int stored;
        bool plays;
    };
    // With the guard at 0 nothing has been stored yet, so the 0 in isSoundOn does not mean off and
    // the clips play. Once the guard is 1, the stored value decides.
    for (const Case c : {Case{0, 0, true}, Case{1, 1, true}, Case{1, 0, false}}) {
        audio.played.clear();
        Set(store, keys::isDefaultSoundSet, c.guard);
        Set(store, keys::isSoundOn, c.stored);
        sounds->PlayBetSound();
        sounds->PlayPackSound();
        EXPECT_EQ(audio.played, (c.plays ? Clips{"betSound", "packSound"} : Clips{})) << c.guard << c.stored;
    }
    // The last case left the setting at 0; this call writes 1 to the store and is heard with the
    // very next clip.
    sounds->SetSoundOn(true);
    EXPECT_EQ(Get(store, keys::isSoundOn), 1);
    sounds->PlayNotifySound();
    EXPECT_EQ(audio.played, Clips{"notifySound"});
}

TEST_F(SoundManagerTest, AnUnknownNameIsLoggedOnceAndPlaysNothing) {
    // One letter away from the clip cardSeenSound. Names must match exactly, and the repeated call
    // adds no second log line.
    sounds->Play("cardsSeenSound");
    sounds->Play("cardsSeenSound");
    EXPECT_TRUE(audio.played.empty());
    EXPECT_EQ(std::count(logger.lines.begin(), logger.lines.end(), "No sound named cardsSeenSound"), 1);
}

TEST_F(SoundManagerTest, AFullCoinShowerPlaysItsClipTwiceThreePointSixSecondsApart) {
    sounds->PlayCoinsShowerSound();
    // The first clip is due 0.1 s after the call: silent at 0.09, played by 0.11.
    Advance(0.09);
    EXPECT_TRUE(audio.played.empty());
    Advance(0.02);
    EXPECT_EQ(audio.played, Clips{"coinShowerSound"});
    EXPECT_EQ(sounds->coinShowerCounter, 1);
    // Switching sound off during a shower does not stop it.
    sounds->SetSoundOn(false);
    // Brings the time to 3.69 s, just short of the second clip at 0.1 + 3.6 = 3.7 s; the next
    // step, to 3.71, passes it.
    Advance(3.58);
    EXPECT_EQ(audio.played.size(), 1u);
    Advance(0.02);
    EXPECT_EQ(audio.played, (Clips{"coinShowerSound", "coinShowerSound"}));
    Advance(10);
    EXPECT_EQ(audio.played.size(), 2u);
    // The counter is back at 0 and the routine has ended, so a later shower starts afresh.
    EXPECT_EQ(sounds->coinShowerCounter, 0);
    EXPECT_FALSE(loop.IsRoutineRunning(sounds, "CoinShower"));
}

TEST_F(SoundManagerTest, WithSoundOffTheShowerStartsNothing) {
    // The switch is looked at when a shower starts, so here not even the routine is created.
    sounds->SetSoundOn(false);
    sounds->PlayCoinsShowerSound();
    EXPECT_FALSE(loop.IsRoutineRunning(sounds, "CoinShower"));
    Advance(5);
    EXPECT_TRUE(audio.played.empty());
}

TEST_F(SoundManagerTest, StoppingAShowerStopsTheChannelAndTheNextShowerPlaysInFull) {
    sounds->PlayCoinsShowerSound();
    // Past the first clip at 0.1 s and long before the second, so the stop falls in the middle of
    // the shower.
    Advance(0.2);
    sounds->StopCoinsShowerSound();
    EXPECT_EQ(audio.stops, 1);
    Advance(5);
    EXPECT_EQ(audio.played.size(), 1u);
    sounds->PlayCoinsShowerSound();
    Advance(5);
    EXPECT_EQ(audio.played.size(), 3u) << "two more: the stopped shower's count does not carry over";
}

TEST_F(SoundManagerTest, WithoutAChannelNothingPlaysAndNothingBreaks) {
    // Replaces the channel set in SetUp. From here on the calls have no channel to reach, so the
    // old one records neither clips nor stops.
    sounds->SetChannel(nullptr, "");
    sounds->PlayBetSound();
    sounds->PlayCoinsShowerSound();
    Advance(5);
    sounds->StopCoinsShowerSound();
    EXPECT_TRUE(audio.played.empty());
    EXPECT_EQ(audio.stops, 0);
}

}  // namespace
}  // namespace mirvo
