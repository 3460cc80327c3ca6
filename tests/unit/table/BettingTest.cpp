// The action panel: stakes, multiples, the balance check, what is sent, and the turn timer.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

// The user (id 3) and Aarav (id 1); it is the user's turn.
struct BettingTest : TableTest {
    // The base fixture must be set up first, since Init and Redraw work on the screen it provides.
    // Redraw is what opens the panel for the user's turn. If the panel is not open the ASSERT
    // fails and the test's body is not run, so every test below can count on it.
    void SetUp() override {
        TableTest::SetUp();
        Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}, {"balance", 25000}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}}},
                    3, 1));
        Redraw();
        ASSERT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));
    }
};

// The blind is $100, so the four buttons offer $100 to $400, and the third gives 3 * 100 = $300.
TEST_F(BettingTest, BlindWithTheThirdMultipleStakesThreeTimesTheBlind) {
    screen->OnIncreseBlindBtn();
    EXPECT_EQ(screen->betting().State(), TurnState::BlindPanelOpen);
    EXPECT_EQ(Text(screen->Find("blindXValText1")), "$100");
    EXPECT_EQ(Text(screen->Find("blindXValText4")), "$400");
    // The argument is the multiple itself, not a position counted from zero; the slider and the
    // amount must follow it.
    screen->OnNoLimitPotXValueBtnForBlind(3);
    EXPECT_EQ(screen->betting().BlindMultiple(), 3);
    EXPECT_EQ(screen->Find("increseBlindSlider")->slider->value, 3);
    EXPECT_EQ(Text(screen->Find("blindAmountText")), "$300");

    screen->OnBlindAction();
    // The broadcast carries the finished amount, 300, while the action carries just the multiple,
    // 3.
    EXPECT_EQ(Sent("animationBroadcast"),
              (std::vector<std::string>{
                  R"({"playerIndex":3,"animationType":"BetAmountBoxAnim","animData":{"betAmount":300}})"}));
    EXPECT_EQ(Sent("action"), (std::vector<std::string>{R"({"playerId":3,"action":"blind","xFactor":3})"}));
    EXPECT_EQ(sounds.back(), "betSound");
    // Sending closes the panel; reopening starts from the first multiple again.
    EXPECT_FALSE(Shown(screen->Find("userActionsBtnsPanel")));
    EXPECT_EQ(screen->betting().BlindMultiple(), 1);
    EXPECT_EQ(screen->Find("increseBlindSlider")->slider->value, 1);
}

TEST_F(BettingTest, TheBalanceIsCheckedAgainstTheMultipliedStake) {
    // 250 covers the plain blind of 100 and even twice that, but not three times, so a check
    // against the unmultiplied stake would wrongly let this through.
    g->wallet.Hold(250);
    screen->OnIncreseBlindBtn();
    screen->Find("increseBlindSlider")->slider->value = 3;
    // Setting the slider's value does not call its handler here, so the test calls it as a drag
    // would.
    screen->OnIncreseBlindSliderChanged();
    screen->OnBlindAction();
    EXPECT_TRUE(Sent("action").empty());
    EXPECT_TRUE(Shown(screen->Find("getMoreChipsPopup")));
    // With nothing left, a plain chaal without any multiple is held back too.
    g->wallet.Hold(0);
    screen->OnChaalAction();
    EXPECT_TRUE(Sent("action").empty());
    EXPECT_EQ(Text(Seat(0).userTotalChipsAmount), "$0");
}

// The actions are called one after another without a new turn in between, so this pins the words
// sent and not when each button is offered. The factor is 1 throughout, because no multiple was
// chosen.
TEST_F(BettingTest, EachActionSendsItsWord) {
    screen->OnChaalAction();
    screen->OnRaiseAction();
    screen->OnShowAction();
    screen->OnSideShowAction();
    screen->OnPackAction();
    EXPECT_EQ(Sent("action"), (std::vector<std::string>{R"({"playerId":3,"action":"chaal","xFactor":1})",
                                                        R"({"playerId":3,"action":"raise","xFactor":1})",
                                                        R"({"playerId":3,"action":"show","xFactor":1})",
                                                        R"({"playerId":3,"action":"side-show","xFactor":1})",
                                                        R"({"playerId":3,"action":"packed","xFactor":1})"}));
    const auto anims = Sent("animationBroadcast");
    ASSERT_EQ(anims.size(), 5u);
    EXPECT_EQ(
        anims[3],
        R"({"playerIndex":3,"animationType":"ShowActionAnim","animData":{"showActionUserName":"Meera"}})");
    // The count stays at the five actions already sent: offline, the action is dropped and not
    // queued.
    device.SetOnline(false);
    screen->OnChaalAction();
    EXPECT_EQ(Sent("action").size(), 5u) << "nothing goes out offline";
}

// The request alone does not change the panel; the switch comes with the server's acknowledgement,
// which carries the cards and the new prices.
TEST_F(BettingTest, SeeingTheCardsSwitchesThePanelToSeenPlay) {
    screen->OnCardsSee(&Seat(0));
    EXPECT_EQ(Sent("cardSeen"), (std::vector<std::string>{R"({"playerId":3})"}));
    // The possible-show flags are texts, "true" and "false", not JSON booleans. The amounts under
    // computeVal replace the old ones: chaal 400 and raise 800.
    Json hand = {{"playerId", 3},
                 {"cards",
                  {{"playerHands", Json::array({{{"rank", 14}, {"suit", 0}},
                                                {{"rank", 13}, {"suit", 1}},
                                                {{"rank", 2}, {"suit", 3}}})},
                   {"finalHands", {{"cards", Json::array()}, {"modifiedHand", "false"}, {"handType", 1}}}}},
                 {"computeVal", {{"blind", 200}, {"chaal", 400}, {"raise", 800}}},
                 {"isShowPossible", "true"},
                 {"isSideShowPossible", "false"}};
    // Plays the server's answer by calling the latest acknowledgement callback, whose argument is
    // an array holding the one object.
    emitter.acks.back()(Json::array({hand}));
    EXPECT_FALSE(Shown(screen->Find("blindActionBtn")));
    EXPECT_TRUE(Shown(screen->Find("chaalActionBtn")));
    EXPECT_EQ(Text(screen->Find("chaalAmountText")), "$400");
    EXPECT_EQ(Text(screen->Find("raiseAmountText")), "$800");
    EXPECT_TRUE(Shown(screen->Find("showActionBtn")));
    EXPECT_TRUE(screen->Find("showActionBtn")->button->interactable);
    EXPECT_FALSE(Shown(Seat(0).coverCardElement));
    EXPECT_FALSE(Shown(Seat(0).cardSeeBtn));
    // The sprite's name is built from suit and rank: suit 0 with rank 14 gives SpadeRank14, suit 3
    // with rank 2 gives DiamondRank2.
    EXPECT_EQ(Sprite(Seat(0).allCards.allCardsList[0].card), "SpadeRank14");
    EXPECT_EQ(Sprite(Seat(0).allCards.allCardsList[2].card), "DiamondRank2");
}

TEST_F(BettingTest, OnALimitTableARaiseAtTheMaximumBetIsDisabled) {
    // Both values are read when the panel is drawn, so a change to them needs a Redraw before it
    // can be seen.
    g->currGameIsLimitTable = true;
    screen->currGameMaxBet = 200;
    Redraw();
    EXPECT_FALSE(screen->Find("raiseActionBtn")->button->interactable);
    EXPECT_FALSE(Shown(screen->Find("raiseAmountText")));
    EXPECT_FALSE(Shown(screen->Find("increseBlindBtn")));
    // With the limit far above the raise, the button must come back; the disabled state may not
    // stick.
    screen->currGameMaxBet = 6400;
    Redraw();
    EXPECT_TRUE(screen->Find("raiseActionBtn")->button->interactable);
}

TEST_F(BettingTest, TheTurnTimerCountsDownInStepsWithItsColours) {
    Event("timer", Json{{"currentPlayerId", 3}});
    Player& me = Seat(0);
    EXPECT_TRUE(Shown(me.userTurnTimebarBG));
    EXPECT_EQ(Text(me.userCurrentStatusText), g->GetLangMessage("thinking_action"_msg));
    Element* label = me.userTurnTimeTextValue->Child(0);
    // Nothing is written when the timer starts; the first number comes with its first step.
    EXPECT_EQ(Text(label), "");
    // Seconds left written into the text, and the bar's colour, at these times.
    struct Step {
        double at;
        std::string text;
        Color colour;
    };
    const Color green{0, 1, 0, 0.7f}, yellow{1, 1, 0, 0.7f}, red{1, 0, 0, 0.7f};
    // The text is 15 less the whole seconds gone: at 5.2 it is 15 - 5 = 10, at 14.2 it is 15 - 14
    // = 1. The rows sit on both sides of each colour change: 10 is still green and 9 yellow, 6 is
    // still yellow and 5 red.
    const std::vector<Step> steps = {{0.2, "15", green}, {5.2, "10", green}, {6.2, "9", yellow},
                                     {9.2, "6", yellow}, {10.2, "5", red},   {14.2, "1", red}};
    double now = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        // The times in the table count from the start of the timer, so each round advances by the
        // difference, plus a hundredth to land safely past the step.
        Advance(s.at - now + 0.01);
        now = s.at + 0.01;
        EXPECT_EQ(Text(label), s.text);
        EXPECT_EQ(me.userTurnTimeBar->image->color, s.colour);
        EXPECT_TRUE(screen->betting().TurnTimerRunning());
    }
    // With one second left of fifteen the bar is at most 1/15, about 0.067.
    EXPECT_LT(me.userTurnTimeBar->image->fillAmount, 0.07f);
    // This passes the fifteenth second. The timer must end by itself, hide its bar and leave no
    // routine running.
    Advance(1.0);
    EXPECT_FALSE(screen->betting().TurnTimerRunning());
    EXPECT_FALSE(Shown(me.userTurnTimebarBG));
    EXPECT_FALSE(loop.IsRoutineRunning(&screen->betting(), "DecreaseTurnTime"));
}

TEST_F(BettingTest, ATimerForAnotherPlayerRunsOnHisSeatAndARefreshStopsIt) {
    // Both settings are needed for the bar on the see-cards button, which is checked at the end;
    // until then it must stay hidden because the turn is not the user's.
    g->isNeedToShowTimerOnSeenBtnForCurrSelectedVariation = 1;
    g->gameMode = GameMode::VariationsDhamaal;
    Json update = {{"currentPlayerId", 1}, {"actionPlayerId", 3}};
    Event("action", update);
    // The event names no player, so the timer goes to the one whose turn the last action update
    // set, here player 1.
    Event("timer", Json::object());
    Advance(1.0);
    EXPECT_TRUE(Shown(Seat(1).userTurnTimebarBG));
    EXPECT_FALSE(Shown(Seat(0).userTurnTimebarBG));
    EXPECT_FALSE(Shown(Seat(0).UserTurnTimerbarBGForSeenBtn)) << "not the user's turn";
    // The refresh passes the turn on, so the old countdown has to stop at once rather than run out
    // on a seat that has already acted.
    Event("action", Json{{"currentPlayerId", 3}, {"actionPlayerId", 1}});
    EXPECT_FALSE(screen->betting().TurnTimerRunning());
    EXPECT_FALSE(Shown(Seat(1).userTurnTimebarBG));
    Event("timer", Json::object());
    Advance(0.5);
    EXPECT_TRUE(Shown(Seat(0).UserTurnTimerbarBGForSeenBtn)) << "the variation asks for the see-cards bar";
}

TEST_F(BettingTest, AShowActionPopupKeepsThePanelClosedUntilTheNextRefresh) {
    Event("animationBroadcast", Json{{"playerIndex", 1},
                                     {"animationType", "ShowActionAnim"},
                                     {"animData", {{"showActionUserName", "Aarav"}}}});
    EXPECT_TRUE(Shown(screen->Find("showActionPopup")));
    EXPECT_EQ(Text(screen->Find("dealerMsgTextTop")), "Aarav asked for a show.");
    // Without the popup this redraw would open the panel, as it does in SetUp.
    Redraw();
    EXPECT_FALSE(Shown(screen->Find("userActionsBtnsPanel")));
    // The popup stays for about two seconds; 2.1 is just past that.
    Advance(2.1);
    EXPECT_FALSE(Shown(screen->Find("showActionPopup")));
    Redraw();
    EXPECT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));
}

// A turn of the user's that begins under the popup (the first of a new deal, say) gets its panel when the
// popup goes; no other refresh would come before his time ran out. A deal settled meanwhile opens nothing.
TEST_F(BettingTest, ATurnHeldBackByTheShowActionPopupOpensWhenThePopupGoes) {
    Event("animationBroadcast", Json{{"playerIndex", 1},
                                     {"animationType", "ShowActionAnim"},
                                     {"animData", {{"showActionUserName", "Aarav"}}}});
    Redraw();
    // Half-way through, the popup still holds the panel back; the second step brings the total to
    // 2.1 seconds, and no Redraw follows it.
    Advance(1.0);
    EXPECT_FALSE(Shown(screen->Find("userActionsBtnsPanel")));
    Advance(1.1);
    EXPECT_FALSE(Shown(screen->Find("showActionPopup")));
    EXPECT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));

    // Closes the panel again so that the second half starts from the same state as the first.
    screen->HideUserActionsBtnsPanel();
    Event("animationBroadcast", Json{{"playerIndex", 1},
                                     {"animationType", "ShowActionAnim"},
                                     {"animData", {{"showActionUserName", "Aarav"}}}});
    Redraw();
    // The deal ends while the turn is held back, so the popup's end must not open a panel for a
    // turn that no longer exists.
    screen->DeclareWinner({1}, 2);
    Advance(2.1);
    EXPECT_FALSE(Shown(screen->Find("userActionsBtnsPanel")));
}

// One state for the turn: the multiples' panels take turns, the show-action popup puts them away, and a
// turn under the popup stays held back until it goes.
TEST_F(BettingTest, TheTurnStateFollowsThePanelsAndTheShowActionPopup) {
    BettingPart& betting = screen->betting();
    EXPECT_EQ(betting.State(), TurnState::MyTurn);
    screen->OnIncreseBlindBtn();
    // Opening one panel of multiples closes the other, so a single state value can describe both.
    screen->OnIncreseRaiseBtn();
    EXPECT_EQ(betting.State(), TurnState::RaisePanelOpen);
    EXPECT_FALSE(Shown(screen->Find("increseBlindPanel")));
    // A second press on the same button closes its panel and returns to the plain turn.
    screen->OnIncreseRaiseBtn();
    EXPECT_EQ(betting.State(), TurnState::MyTurn);
    screen->OnIncreseBlindBtn();
    Event("animationBroadcast", Json{{"playerIndex", 1},
                                     {"animationType", "ShowActionAnim"},
                                     {"animData", {{"showActionUserName", "Aarav"}}}});
    // The popup alone gives ShowPopup; a redraw that finds the user's turn under it changes this
    // to HeldBackByShowPopup, and that is the state which reopens the panel afterwards.
    EXPECT_EQ(betting.State(), TurnState::ShowPopup);
    EXPECT_FALSE(Shown(screen->Find("increseBlindPanel")));
    Redraw();
    EXPECT_EQ(betting.State(), TurnState::HeldBackByShowPopup);
    Advance(2.1);
    EXPECT_EQ(betting.State(), TurnState::MyTurn);
    // When the turn passes to the other player, the state falls back to Waiting.
    Event("action", Json{{"currentPlayerId", 1}, {"actionPlayerId", 3}});
    EXPECT_EQ(betting.State(), TurnState::Waiting);
}

TEST_F(BettingTest, TheActingPlayersAmountIsPunchedAfterAnAction) {
    // The amount is worked out from the balances: 25000 before and 24700 now give $300.
    Event("action",
          Json{{"currentPlayerId", 1}, {"actionPlayerId", 3}, {"players", {{"3", {{"balance", 24700}}}}}});
    EXPECT_EQ(Text(Seat(0).BetDeductedValueText), "$300");
    EXPECT_TRUE(loop.tweens().IsTweening(Seat(0).BetDeductedValueText));
    // For another player the amount appears in his chips text, which reads $1,000 here and not the
    // balance of 9000 that was sent.
    Event("action",
          Json{{"currentPlayerId", 3}, {"actionPlayerId", 1}, {"players", {{"1", {{"balance", 9000}}}}}});
    EXPECT_TRUE(loop.tweens().IsTweening(Seat(1).userTotalChipsAmount));
    EXPECT_EQ(Text(Seat(1).userTotalChipsAmount), "$1,000");
}

}  // namespace
}  // namespace mirvo::test
