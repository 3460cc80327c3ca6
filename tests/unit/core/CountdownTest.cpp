/*
 * Runs the redeem-bonus and watch-video countdowns against a small lobby tree and checks the
 * texts, buttons and stored seconds they leave. A test seeds the remaining seconds, starts the
 * timer and advances the fake clock, with one step per second. When a countdown ends, its text
 * returns to the full interval and its button comes back.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"

namespace mirvo::test {
namespace {

struct CountdownTest : CoreTest {
    Element::Ptr lobby = Element::Create("lobby");
    void SetUp() override {
        CoreTest::SetUp();
        // The countdown code works on elements by these names, and Text and Shown look them up the
        // same way, so a renamed element has to change here too.
        for (const char* name :
             {"redeemBonusBtn", "redeemBonusAmountTextForBtn", "redeemBonusTimerTitle",
              "redeemBonusTimerText", "watchVideoPlayBtn", "watchVideoTimerBtn", "watchVideoTimerText"})
            lobby->AddChild(Element::Create(name));
        g->SetLobbyElements(lobby);
        // Currency, amount and intervals are set before the display call, which fills the texts
        // from them; 10800 seconds shows as 03:00:00.
        g->myCurrency = "₹";
        g->redeemBonusAmount = 2500;
        g->redeemBonusTimeInterval = 10800;
        g->watchVideoTimeInterval = 1800;
        g->DisplayRedeemBonusAndWatchVideoInitTime();
    }
    std::string Text(const char* name) { return lobby->Find(name)->Text().text; }
    bool Shown(const char* name) { return lobby->Find(name)->active; }
};

TEST_F(CountdownTest, RedeemEndsShowingTheFullIntervalAndTheButton) {
    lobby->Find("redeemBonusBtn")->SetActive(false);
    g->currRedeemBonusTime = 1;
    g->StartTimerForRedeemBonus();
    Advance(0.5);
    EXPECT_FALSE(Shown("redeemBonusBtn"));
    // This completes the first second, so the seed of 1 drops to 0 and the countdown ends. The
    // time string keeps the zero while the visible text goes back to the whole interval.
    Advance(0.5);
    EXPECT_EQ(store.GetInt("redeemBonusSec"), 0);
    EXPECT_EQ(g->redeemTimeStr, "00:00:00");
    EXPECT_EQ(Text("redeemBonusTimerText"), "03:00:00");
    EXPECT_TRUE(Shown("redeemBonusBtn"));
    EXPECT_FALSE(Shown("redeemBonusTimerTitle"));
    EXPECT_EQ(Text("redeemBonusAmountTextForBtn"), "₹2,500");
    EXPECT_FALSE(loop.IsRoutineRunning(g, "UpdateTimerForRedeemBonus"));
}

TEST_F(CountdownTest, VideoCountdownUsesShortFormBelowAnHour) {
    g->currWatchVideoTime = 3600;
    g->StartTimerForWatchVideo();
    EXPECT_TRUE(Shown("watchVideoTimerBtn"));
    EXPECT_FALSE(Shown("watchVideoPlayBtn"));
    EXPECT_FALSE(lobby->Find("watchVideoPlayBtn")->Button().interactable);
    // 3600 drops to 3599, the first value below an hour, so the hours part disappears and 59:59 is
    // shown.
    Advance(1.0);
    EXPECT_EQ(Text("watchVideoTimerText"), "59:59");
    EXPECT_EQ(store.GetInt("watchVideoTimeSec"), 3599);
    Advance(3599.0);
    EXPECT_EQ(Text("watchVideoTimerText"), "30:00");  // the full interval once it ends
    EXPECT_FALSE(Shown("watchVideoTimerBtn"));
    EXPECT_TRUE(Shown("watchVideoPlayBtn"));
    EXPECT_TRUE(lobby->Find("watchVideoPlayBtn")->Button().interactable);
}

TEST_F(CountdownTest, DaysAreNotShown) {
    g->redeemBonusTimeInterval = 25 * 3600;
    g->DisplayRedeemBonusAndWatchVideoInitTime();
    EXPECT_EQ(Text("redeemBonusTimerText"), "01:00:00");
    // 25 hours plus one second becomes exactly 25 hours after one tick. The whole day is dropped
    // and 01:00:00 remains.
    g->currRedeemBonusTime = 25 * 3600 + 1;
    g->StartTimerForRedeemBonus();
    Advance(1.0);
    EXPECT_EQ(Text("redeemBonusTimerText"), "01:00:00");
}

TEST_F(CountdownTest, ReseedingNeverRunsTwoTickers) {
    g->currRedeemBonusTime = 100;
    g->StartTimerForRedeemBonus();
    Advance(0.5);
    g->currRedeemBonusTime = 50;
    // Starting again replaces the running ticker. With one ticker, ten seconds take 50 to 40; a
    // leftover one would also count down and bring it lower.
    g->StartTimerForRedeemBonus();
    g->StartTimerForRedeemBonus();
    EXPECT_EQ(loop.RunningRoutineCount(), 1u);
    Advance(10.0);
    EXPECT_EQ(g->currRedeemBonusTime, 40);
    EXPECT_EQ(Text("redeemBonusTimerText"), "00:00:40");
}

TEST_F(CountdownTest, SeedAlreadyOverEndsAtTheFirstTick) {
    lobby->Find("redeemBonusBtn")->SetActive(false);
    // The clock is not advanced in this test: a seed of zero or less has to finish inside the
    // start call, without waiting a second.
    g->currRedeemBonusTime = -30;
    g->StartTimerForRedeemBonus();
    EXPECT_TRUE(Shown("redeemBonusBtn"));
    EXPECT_EQ(Text("redeemBonusTimerText"), "03:00:00");
}

TEST_F(CountdownTest, ReadyButtonsBeforeAnyoneSignedIn) {
    lobby->Find("watchVideoPlayBtn")->SetActive(false);
    lobby->Find("redeemBonusBtn")->SetActive(false);
    g->SetRewardButtonsReady();
    EXPECT_TRUE(Shown("watchVideoPlayBtn"));
    EXPECT_FALSE(Shown("watchVideoTimerBtn"));
    EXPECT_TRUE(Shown("redeemBonusBtn"));
    EXPECT_FALSE(Shown("redeemBonusTimerTitle"));
    // SetUp had filled this text with 03:00:00, so the ready state clears it as well as hiding the
    // title.
    EXPECT_EQ(Text("redeemBonusTimerText"), "");
}

}  // namespace
}  // namespace mirvo::test
