// A whole recorded deal (the table screen's fixture: the user, seat 3, chaals twice, asks for a side show,
// raises and wins the show) through the table catalogue, with the user's taps where the recording has her
// act: the sounds of its events in order on a fake audio channel, and the vibration of her turns.

#include <string>
#include <vector>

#include "../table/TableFixture.h"
#include "mirvo/platform/testing/FakeAudio.h"
#include "mirvo/services/SoundManager.h"

namespace mirvo::test {
namespace {

using Clips = std::vector<std::string>;

Json LoadDeal() {
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/tests/screenshot/table/fixtures/deal_show.json");
    std::stringstream s;
    s << in.rdbuf();
    auto parsed = json::Parse(s.str());
    EXPECT_TRUE(parsed && parsed->is_array());
    return parsed.value_or(Json::array());
}

struct DealSoundsTest : TableTest {
    mirvo::testing::FakeAudioChannel audio;
    SoundManager* soundManager = nullptr;

    void SetUp() override {
        TableTest::SetUp();
        // The switches' first-run defaults, as the start-up does.
        g->ApplySwitchDefaults();
        screen->RefreshSoundAndVibrationButtons();
        soundManager = &app->Add<SoundManager>(*app);
        soundManager->SetChannel(&audio, "/sounds");
        screen->playSound = [this](const std::string& clip) { soundManager->Play(clip); };
    }

    // Plays the recording; before each action the server reports for the user, the user taps it.
    void PlayDeal() {
        const int me = g->myPlayerIndex;
        std::string myLastAction;
        for (const Json& e : LoadDeal()) {
            const std::string name = json::Text(e, "event");
            const Json payload = e.contains("payload") ? e["payload"] : Json();
            if (name == "action" && payload.value("actionPlayerId", 0) == me) {
                const Json& mine = payload["players"][std::to_string(me)];
                if (mine.contains("lastAction")) myLastAction = mine["lastAction"].get<std::string>();
                ASSERT_TRUE(Shown(screen->Find("userActionsBtnsPanel")))
                    << "the user's turn before " << myLastAction;
                if (myLastAction == "Chaal")
                    screen->OnChaalAction();
                else if (myLastAction == "SideShow")
                    screen->OnSideShowAction();
                else if (myLastAction == "Raise")
                    screen->OnRaiseAction();
                else
                    FAIL() << "no tap for " << myLastAction;
            }
            Event(name, payload);
            Advance(name == "roundInit" ? 6.0 : 1.0);
        }
        Advance(10);
    }
};

// What the recording plays, in order.
Clips DealSounds() {
    Clips clips = {"collectChipsSound"};
    clips.insert(clips.end(), 15, "cardDealSound");  // three cards to each of five players
    for (const char* clip : {
             "currPlayerTurnSound", "cardSeenSound", "betSound",  // the user sees and chaals
             "cardSeenSound",                                     // seat 4 sees, then packs
             "cardSeenSound",                                     // seat 1 sees, then packs
             "currPlayerTurnSound", "betSound",                   // the user chaals again
             "cardSeenSound",                                     // seat 2 sees and chaals
             "currPlayerTurnSound", "betSound",                   // the user asks seat 2 for a side show
             "currPlayerTurnSound", "betSound",                   // the user raises
             "cardSeenSound",                                     // seat 5 sees and asks for the show
             "applauseSound",                                     // the user wins it
         })
        clips.push_back(clip);
    return clips;
}

TEST_F(DealSoundsTest, ADealPlaysTheSoundsOfItsEventsInOrder) {
    PlayDeal();
    EXPECT_EQ(audio.played, DealSounds());
    EXPECT_EQ(device.vibrations, 4) << "once at the start of each of the user's turns";
}

TEST_F(DealSoundsTest, WithSoundAndVibrationSwitchedOffTheDealIsSilentAndStill) {
    // Through the table's switches, as the user turns them off.
    screen->OnSoundOnOff();
    screen->OnVibrationOnOff();
    PlayDeal();
    EXPECT_EQ(audio.played, Clips{});
    EXPECT_EQ(device.vibrations, 0);
}

}  // namespace
}  // namespace mirvo::test
