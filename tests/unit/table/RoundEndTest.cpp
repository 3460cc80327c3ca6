// The boot, bet boxes and the pot, winners with split pots, the winner popup, the dealer bars, the new-round
// popup and going back to the lobby.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

// Plays the start and the end of a round on the table screen and reads the elements back. SetUp
// deals three entries through roundInit and moves the clock by 0.01 s, so a test body begins with
// the boot collection already under way. Tests about later moments first advance 2 s to let it
// finish, or 6 s when the dealer bar has to be gone too. After that they send server events or
// call the screen directly, and step time with Advance. Ids are not seat numbers: the user has id
// 3 and sits on seat 0, while ids 1 and 2 sit on seats 1 and 2.
struct RoundEndTest : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        Json init = Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}, {"balance", 24900}},
                            {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}, {"balance", 9900}},
                            {{"id", 2}, {"user_id", 102}, {"username", "Diya"}, {"mode", "waiting"}}},
                           1, 2);
        // The boot of 100 merged in here is the figure that the bet boxes and the first pot are
        // worked out from.
        init.update(Json{{"boot", 100}, {"blind", 4}, {"bet", 0}, {"pot", 0}, {"chaal", 0}});
        Event("roundInit", init);
        // This has to be checked before time moves, because the 0.01 s step below starts the boot
        // collection, which hides the popup.
        EXPECT_TRUE(Shown(screen->Find("newRoundBeginPopup")));
        Advance(0.01);
    }
};

// The pot counts entries, not payers: Diya is waiting and shows no box, yet 100 times 3 entries
// gives $300.
TEST_F(RoundEndTest, TheBootFliesToThePotWhichShowsBootTimesTheRecordsPlayers) {
    EXPECT_FALSE(Shown(screen->Find("newRoundBeginPopup"))) << "hidden by the boot collection";
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), g->GetLangMessage("init_boot_amount_collected"_msg));
    EXPECT_TRUE(Shown(Seat(0).userBetAmountInfo));
    EXPECT_EQ(Text(Seat(0).betAmount), "100");
    EXPECT_FALSE(Shown(Seat(2).userBetAmountInfo)) << "not playing";
    EXPECT_TRUE(loop.tweens().IsTweening(Seat(1).userBetAmountInfo));
    Advance(0.6);
    EXPECT_EQ(Text(screen->Find("currGamePotAmountText")), "$300")
        << "boot times the three entries of the record";
    EXPECT_TRUE(Shown(screen->Find("potAmountBarCoinsStack")));
    // About 1.6 s after the deal the box is hidden and back at its default position, where the
    // next flight starts.
    Advance(1.0);
    EXPECT_FALSE(Shown(Seat(0).userBetAmountInfo));
    EXPECT_EQ(Seat(0).userBetAmountInfo->position, Seat(0).userBetAmountInfoBoxDefaultPos);
    // Collecting the boot is display only, so no action message goes out for it.
    EXPECT_EQ(Sent("action").size(), 0u);
}

TEST_F(RoundEndTest, AStakesBetBoxReachesThePotAndThePotIsPunched) {
    Advance(2);
    // The pot text is read from this field once the box lands. It shows $500 and not $700, so the
    // animation itself adds nothing to the pot.
    screen->currGamePotAmount = 500;
    // playerIndex holds a player id, and the box drops the fraction of the stake: 200.7 reads
    // $200.
    Event("animationBroadcast", Json{{"playerIndex", 1},
                                     {"animationType", "BetAmountBoxAnim"},
                                     {"animData", {{"betAmount", 200.7}}}});
    EXPECT_TRUE(Shown(Seat(1).userBetAmountInfo));
    EXPECT_EQ(Text(Seat(1).betAmount), "$200");
    Advance(0.9);
    EXPECT_FALSE(Shown(Seat(1).userBetAmountInfo));
    EXPECT_EQ(Seat(1).userBetAmountInfo->position, Seat(1).userBetAmountInfoBoxDefaultPos);
    EXPECT_EQ(Text(screen->Find("currGamePotAmountText")), "$500");
    // Index 0, an unknown seat and an unknown type do nothing.
    for (const Json& anim :
         {Json{{"playerIndex", 0}, {"animationType", "BetAmountBoxAnim"}, {"animData", {{"betAmount", 5}}}},
          Json{{"playerIndex", 9}, {"animationType", "BetAmountBoxAnim"}, {"animData", {{"betAmount", 5}}}},
          Json{{"playerIndex", 1}, {"animationType", "Fireworks"}, {"animData", Json::object()}}}) {
        Event("animationBroadcast", anim);
        // No time passes after the event, and a valid stake shows its box at once, so a box
        // started by mistake would be visible here.
        for (Player& p : screen->seats().Seats()) EXPECT_FALSE(Shown(p.userBetAmountInfo));
    }
}

// Two stakes close together: both boxes fly, and each goes home when it lands, not only the latest.
TEST_F(RoundEndTest, StakesCloseTogetherEachBringTheirBoxHome) {
    Advance(2);
    auto stake = [&](int seat) {
        Event("animationBroadcast", Json{{"playerIndex", seat},
                                         {"animationType", "BetAmountBoxAnim"},
                                         {"animData", {{"betAmount", 100}}}});
    };
    // The argument is a player id: 1 flies from seat 1, and 3 from the user's seat 0.
    stake(1);
    Advance(0.3);
    stake(3);
    EXPECT_TRUE(Shown(Seat(1).userBetAmountInfo));
    // The clock is now 0.9 s after the first stake and 0.6 s after the second. A box needs more
    // than 0.6 s and is home by 0.9 s, so exactly one is still out.
    Advance(0.6);  // the first has landed, the second is still on its way
    EXPECT_FALSE(Shown(Seat(1).userBetAmountInfo));
    EXPECT_EQ(Seat(1).userBetAmountInfo->position, Seat(1).userBetAmountInfoBoxDefaultPos);
    EXPECT_TRUE(Shown(Seat(0).userBetAmountInfo));
    Advance(0.4);
    EXPECT_FALSE(Shown(Seat(0).userBetAmountInfo));
    EXPECT_EQ(Seat(0).userBetAmountInfo->position, Seat(0).userBetAmountInfoBoxDefaultPos);
}

TEST_F(RoundEndTest, TwoWinnersSplitThePot) {
    Advance(2);
    screen->currGamePotAmount = 1000;
    // The arguments are the winners' ids and the hand type; type 2 is the pair named in the popup
    // below. Each winner gets 1000 / 2 = 500 on top of his balance.
    screen->DeclareWinner({3, 1}, 2);
    EXPECT_EQ(Seat(0).balance, 24900 + 500);
    EXPECT_EQ(Seat(1).balance, 9900 + 500);
    // With several winners this field keeps the last id in the list, here 1 from {3, 1}.
    EXPECT_EQ(g->currTableWinnerPlayerId, 1);
    EXPECT_EQ(Text(Seat(0).userCurrentStatusText), g->GetLangMessage("winner"_msg));
    EXPECT_EQ(Sprite(Seat(1).userLastActionBarBG), "LastAction_Winner");
    EXPECT_TRUE(Shown(Seat(1).userBorderRayImg));
    EXPECT_TRUE(Shown(Seat(0).userBorderStars));
    std::vector<std::string> boxes;
    // Children that are not active are skipped, so only the boxes in flight are counted, one for
    // each winner.
    for (const auto& c : screen->animationManager.totalChipsObj->children()) {
        if (c->active) boxes.push_back(c->Child(0)->text->text);
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"$500", "$500"}));
    // The user won: the popup with the hand's name, the dealer claps.
    EXPECT_TRUE(Shown(screen->Find("winnerPopup")));
    EXPECT_EQ(Text(screen->Find("winnerHandTypeText")), g->GetLangMessage("hand_pair"_msg));
    EXPECT_EQ(Text(screen->Find("currGamePotAmountText")), "$0");
    Advance(3);
    // Seat 1 shows the 500 he won and not his new balance of 10,400.
    EXPECT_EQ(Text(Seat(1).userTotalChipsAmount), "$500") << "the last declared winner's texts after the box";
    Advance(1.5);
    EXPECT_FALSE(Shown(screen->Find("winnerPopup")));
    EXPECT_TRUE(screen->animationManager.totalChipsObj->children().size() <= 1) << "boxes removed";
    // The clap outlasts the popup, so the dealer is given 5 more seconds to return to the default
    // state.
    Advance(5);
    EXPECT_EQ(screen->Find("dealerLadyAnimator")->animator->state, "Default");
}

TEST_F(RoundEndTest, HandTypeZeroShowsNoHandNameAndNoDealerMessage) {
    // The boot message of SetUp must have timed out first, or the bar would be showing for that
    // reason and the checks below would mean nothing.
    Advance(6);
    ASSERT_FALSE(Shown(screen->Find("dealerMsgBar")));
    screen->currGamePotAmount = 600;
    // The winner is taken from currentPlayerId. The balance sent already includes the pot: 9900 +
    // 600 = 10500.
    Event("roundComplete", Json{{"currentPlayerId", 1}, {"players", {{"1", {{"balance", 10500}}}}}});
    EXPECT_EQ(g->currTableWinnerPlayerId, 1);
    EXPECT_FALSE(Shown(screen->Find("dealerMsgBar")));
    EXPECT_FALSE(Shown(screen->Find("winnerPopup"))) << "somebody else won";
    EXPECT_EQ(screen->Find("dealerLadyAnimator")->animator->state, "BothEyeBlinking");
    // The user wins here, so the popup opens even without a hand type; only the name stays empty.
    screen->DeclareWinner({3}, 0);
    EXPECT_TRUE(Shown(screen->Find("winnerPopup")));
    EXPECT_EQ(Text(screen->Find("winnerHandTypeText")), "");
    screen->DeclareWinner({2}, 42);
    EXPECT_FALSE(Shown(screen->Find("dealerMsgBar"))) << "a hand type without a name";
}

// A show declares the winner and the round end that follows names him again: he is credited once.
TEST_F(RoundEndTest, AWinnerNamedAgainByTheRoundEndIsCreditedOnce) {
    Advance(2);
    screen->currGamePotAmount = 800;
    // The show credits the pot first: 24900 + 800 = 25700. The round end then brings the same
    // total as a balance, and a second credit would give 26500.
    Event("allCards", Json{{"cards", Json::array()}, {"winnerPlayerId", Json::array({3})}});
    Event("roundComplete", Json{{"currentPlayerId", 3}, {"players", {{"3", {{"balance", 25700}}}}}});
    EXPECT_EQ(Seat(0).balance, 24900 + 800);
    Advance(3);
    EXPECT_EQ(Text(Seat(0).userTotalChipsAmount), "$25,700");
}

TEST_F(RoundEndTest, TheDealerBarsHideThemselves) {
    Advance(6);
    screen->DisplayDealerMessage("first", "", "");
    Advance(3);
    // The markers @@ and ## are replaced by the second and third arguments.
    screen->DisplayDealerMessage("@@ and ## second", "A", "B");
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), "A and B second");
    // The first message is now 5.5 s old and the second 2.5 s. Below, the second is gone at that
    // same age of 5.5 s, so a timer left over from the first would already have hidden the bar
    // here.
    Advance(2.5);
    EXPECT_TRUE(Shown(screen->Find("dealerMsgBar"))) << "the newer message keeps its own time";
    Advance(3);
    EXPECT_FALSE(Shown(screen->Find("dealerMsgBar")));
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), "");

    screen->DisplayDealerMessage("lower", "", "");
    screen->DisplayDealerMessageOnTop("@@ on top", "Diya", "");
    EXPECT_EQ(Text(screen->Find("dealerMsgTextTop")), "Diya on top");
    EXPECT_EQ(screen->Find("dealerMsgBarTop")->animator->state, "DealerMsgBarIn_Anim");
    // The top bar outlives the lower one: it is still up at 3.05 s and gone by 5.05 s.
    Advance(3.05);
    EXPECT_FALSE(Shown(screen->Find("dealerMsgBar"))) << "a top message hides the lower bar after 3 s";
    EXPECT_TRUE(Shown(screen->Find("dealerMsgBarTop")));
    Advance(2);
    EXPECT_FALSE(Shown(screen->Find("dealerMsgBarTop")));
}

TEST_F(RoundEndTest, NewRoundPopupAndBackButtonFollowThePlayerCount) {
    // With two players a round can start, so the back button is locked while the popup announces
    // it.
    Event("roundInit", Record({{{"id", 3}, {"user_id", 77}}, {{"id", 1}, {"user_id", 101}}}, 1, 3));
    EXPECT_TRUE(Shown(screen->Find("newRoundBeginPopup")));
    EXPECT_FALSE(screen->Find("backBtn")->button->interactable);
    Advance(0.01);
    EXPECT_FALSE(Shown(screen->Find("newRoundBeginPopup"))) << "the boot collection hides it";
    // Alone at the table the user must be able to leave, so the button is usable again, and the
    // recalculation below must not lock it.
    Event("roundInit", Record({{{"id", 3}, {"user_id", 77}}}, 3, 3));
    EXPECT_TRUE(Shown(screen->Find("backBtn")));
    EXPECT_TRUE(screen->Find("backBtn")->button->interactable);
    Event("recalculate", Json{{"currentPlayerId", 3}, {"potValue", 0}, {"players", Json::object()}});
    EXPECT_TRUE(screen->Find("backBtn")->button->interactable);
}

TEST_F(RoundEndTest, GoingBackToTheLobbyLeavesTheTableAndClearsIt) {
    // Leaving takes three steps in this order: the back popup, the permission popup, then OK. Only
    // OK sends the leave message and clears the seats.
    screen->leaving().OnBack();
    EXPECT_TRUE(Shown(screen->Find("backBtnPopup")));
    EXPECT_TRUE(Shown(screen->Find("closeBtn")));
    EXPECT_FALSE(Shown(screen->Find("backBtn")));
    screen->leaving().OnBackToLobby();
    EXPECT_TRUE(Shown(screen->Find("backBtnPermissionPopup")));
    screen->OnBackToLobbyOKBtn();
    EXPECT_EQ(Sent("leave"), (std::vector<std::string>{"-"}));
    EXPECT_EQ(SeatNames(), (std::vector<std::string>(5, "User")));
    EXPECT_FALSE(Shown(screen->Find("backBtnPermissionPopup")));
    EXPECT_FALSE(screen->IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
    // No time has passed since SetUp, so the boot collection was still running when the user left.
    // Leaving has to stop it; the 10 s below would let a surviving routine show a bet box on the
    // cleared table.
    EXPECT_EQ(loop.RunningRoutineCount(), 0u);
    Advance(10);
    for (Player& p : screen->seats().Seats()) EXPECT_FALSE(Shown(p.userBetAmountInfo));
}

}  // namespace
}  // namespace mirvo::test
