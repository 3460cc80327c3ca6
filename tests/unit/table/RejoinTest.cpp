// A kept seat rejoined mid-deal: the table's connection drops, comes back, and the server's answer to the
// new assignSocket (tableInit with the deal as it stands, the hand he had seen, the turn's timer) is drawn
// as the deal stands: his cards face up or face down, the others' cards and seen marks, the buttons, the
// last actions and the pot.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

Json Card(int rank, int suit) {
    return {{"rank", rank}, {"suit", suit}, {"visibility", 1}, {"isJoker", false}, {"isBurst", false}};
}

// The user's hand record, as set-cards and the cardSeen acknowledgement carry it.
Json HandRecord() {
    return {
        {"playerId", 3},
        {"cards",
         {{"playerHands", Json::array({Card(14, 0), Card(13, 1), Card(2, 3)})},
          {"finalHands", {{"cards", Json::array()}, {"modifiedHand", "false"}, {"handType", 1}}}}},
        {"computeVal", {{"blind", 100}, {"chaal", 400}, {"raise", 800}, {"show", 200}, {"sideshow", 200}}},
        {"isShowPossible", "false"},
        {"isSideShowPossible", "false"}};
}

// Meera (3, the user), Aarav (1), Diya (2) and Kabir (4); Kabir deals.
Json Players() {
    return Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}, {"balance", 24900}},
                   {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                   {{"id", 2}, {"user_id", 102}, {"username", "Diya"}},
                   {{"id", 4}, {"user_id", 104}, {"username", "Kabir"}}},
                  1, 4);
}

struct RejoinTest : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        g->currSelectedVariationDealCardCount = 3;
        // A deal starts: boots, the dealing, then the user's turn.
        Json start = Players();
        start["potValue"] = 400;
        start["betAmount"] = 100;
        start["boot"] = 100;
        Event("roundInit", start);
        Advance(10);
        Event("action", Json{{"currentPlayerId", 3}, {"actionPlayerId", 2}});
        Event("timer", Json{{"currentPlayerId", 3}, {"playerId", 3}});
        ASSERT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));
        for (int seat = 0; seat < 4; ++seat) ASSERT_TRUE(Shown(Seat(seat).coverCard.allCoverCardsList[2]));
    }
    // Looks at his cards before the cut.
    void SeeCards() {
        screen->OnCardsSee(&Seat(0));
        ASSERT_FALSE(emitter.acks.empty());
        emitter.acks.back()(Json::array({HandRecord()}));
        ASSERT_EQ(MyCards().size(), 3u);
    }
    // The connection drops; while it is down, the others play on.
    void Cut() {
        screen->OnTableReconnecting(true);
        ASSERT_TRUE(Shown(screen->Find("reconnectingNotice")));
        Advance(20);  // his turn timer runs out on the screen meanwhile
    }
    // The deal as the server has it when he comes back: Aarav chaals seen, Diya packed, Kabir blind; the
    // user's turn again (or Kabir's), his stakes seen or blind.
    Json RejoinRecord(bool seen, bool myTurn) {
        Json r = Players();
        r["currentPlayerId"] = myTurn ? 3 : 4;
        r["actionPlayerId"] = 1;
        r["dealerId"] = 4;
        r["potValue"] = 1100;
        r["betAmount"] = 200;
        r["boot"] = 100;
        Json& p = r["players"];
        p["1"]["isCardSeen"] = true;
        p["1"]["lastAction"] = "Chaal";
        p["1"]["blindCnt"] = 0;
        p["2"]["mode"] = "packed";
        p["2"]["lastAction"] = "Packed";
        p["4"]["lastAction"] = "Blind";
        p["3"]["isCardSeen"] = seen;
        p["3"]["blindCnt"] = seen ? 0 : 3;
        p["3"]["lastAction"] = "Blind";
        p["3"]["computeVal"] =
            seen ? Json{{"blind", 200}, {"chaal", 400}, {"raise", 800}, {"show", 400}, {"sideshow", 400}}
                 : Json{{"blind", 200}, {"chaal", 400}, {"raise", 400}, {"show", 200}, {"sideshow", 400}};
        r["seatGraceSeconds"] = 12;
        r["putIn"] = {{"3", 300}, {"1", 500}, {"2", 100}, {"4", 200}};
        return r;
    }
    // The frames of the new connection, in the server's order.
    void Rejoin(bool seen, bool myTurn) {
        screen->OnTableReconnecting(false);
        Event("tableInit", RejoinRecord(seen, myTurn));
        if (seen) Event("set-cards", HandRecord());
        Event("timer", Json{{"currentPlayerId", myTurn ? 3 : 4}, {"playerId", myTurn ? 3 : 4}});
    }
    // His cards face up, as drawn.
    std::vector<std::string> MyCards() {
        std::vector<std::string> out;
        for (const CardSlot& s : Seat(0).allCards.allCardsList)
            if (Shown(s.card)) out.push_back(Sprite(s.card));
        return out;
    }
    int CoversShown(int seat) {
        if (!Shown(Seat(seat).coverCardElement)) return 0;
        int n = 0;
        for (Element* c : Seat(seat).coverCard.allCoverCardsList) n += Shown(c) ? 1 : 0;
        return n;
    }
    // Screen seat of a player: the user at 0, the others in the record's order after him.
    Player& SeatOf(int playerId) {
        Player* p = screen->seats().FindSeat(playerId);
        EXPECT_TRUE(p) << "no seat shows player " << playerId;
        return p ? *p : Seat(0);
    }
};

TEST_F(RejoinTest, HisSeenCardsAreDrawnAgainFaceUpWithTheSeenButtons) {
    SeeCards();
    const std::vector<std::string> before = MyCards();
    Cut();
    Rejoin(true, true);
    EXPECT_FALSE(Shown(screen->Find("reconnectingNotice")));
    EXPECT_EQ(MyCards(), before);
    EXPECT_EQ(CoversShown(0), 0);
    EXPECT_FALSE(Shown(Seat(0).cardSeeBtn));
    EXPECT_TRUE(Seat(0).isCardSeen);
    // His turn, seen: chaal at the record's stake instead of blind.
    EXPECT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));
    EXPECT_TRUE(screen->betting().TurnTimerRunning());
    EXPECT_FALSE(Shown(screen->Find("blindActionBtn")));
    EXPECT_TRUE(Shown(screen->Find("chaalActionBtn")));
    EXPECT_EQ(Text("chaalAmountText"), "$400");
    EXPECT_EQ(Text("raiseAmountText"), "$800");
    screen->OnChaalAction();
    EXPECT_EQ(Sent("action").back(), R"({"playerId":3,"action":"chaal","xFactor":1})");
}

TEST_F(RejoinTest, TheDealIsDrawnAsItStandsSeenOrBlindOnHisTurnOrNot) {
    struct Row {
        const char* name;
        bool seen;
        bool myTurn;
    };
    const Row rows[] = {{"seen, his turn", true, true},
                        {"blind, his turn", false, true},
                        {"seen, another's turn", true, false},
                        {"blind, another's turn", false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        if (row.seen) SeeCards();
        Cut();
        Rejoin(row.seen, row.myTurn);
        // His own seat: face up once seen, else three face-down cards and the see-cards button.
        EXPECT_EQ(MyCards().size(), row.seen ? 3u : 0u);
        EXPECT_EQ(CoversShown(0), row.seen ? 0 : 3);
        EXPECT_EQ(Shown(Seat(0).cardSeeBtn), !row.seen);
        EXPECT_EQ(Seat(0).isCardSeen, row.seen);
        // The others: Aarav's seen mark, Diya packed with her cards down, Kabir blind.
        EXPECT_TRUE(Shown(SeatOf(1).cardSeenImage));
        EXPECT_EQ(CoversShown(SeatOf(1).playerSeatIndex), 0);
        EXPECT_EQ(CoversShown(SeatOf(2).playerSeatIndex), 3);
        EXPECT_EQ(Text(SeatOf(2).userCurrentStatusText), g->GetLangMessage("packed_action"_msg));
        EXPECT_EQ(CoversShown(SeatOf(4).playerSeatIndex), 3);
        EXPECT_FALSE(Shown(SeatOf(4).cardSeenImage));
        EXPECT_EQ(Text(SeatOf(1).userCurrentStatusText), g->GetLangMessage("chaal_action"_msg));
        // Each seat's stake so far, the pot and whose turn it is, as the server has them.
        EXPECT_EQ(Text(Seat(0).BetDeductedValueText), "$300");
        EXPECT_EQ(Text(Seat(0).userTotalChipsAmount), "$24,900");
        EXPECT_EQ(Text(SeatOf(1).userTotalChipsAmount), "$500");
        EXPECT_EQ(Text(SeatOf(4).userTotalChipsAmount), "$200");
        EXPECT_EQ(Text("currGamePotAmountText"), "$1,100");
        EXPECT_EQ(g->currPlayerIndex, row.myTurn ? 3 : 4);
        EXPECT_TRUE(Shown(SeatOf(row.myTurn ? 3 : 4).userTurnTimebarBG));
        EXPECT_EQ(Shown(screen->Find("userActionsBtnsPanel")), row.myTurn);
        if (row.myTurn) {
            EXPECT_EQ(Shown(screen->Find("blindActionBtn")), !row.seen);
            EXPECT_EQ(Shown(screen->Find("chaalActionBtn")), row.seen);
            EXPECT_EQ(Text(row.seen ? "chaalAmountText" : "blindAmountText"), row.seen ? "$400" : "$200");
        }
        // Back at his seat nobody is waited for.
        EXPECT_NE(Text("dealerMsgText"), g->GetLangMessage("waiting_for_new_player"_msg));
        EXPECT_FALSE(Shown(screen->Find("reconnectingNotice")));
    }
}

TEST_F(RejoinTest, AWatcherEnteringMidDealSeesEveryDealtSeatAndIsToldToWait) {
    // Another user's view of the same record: no seat of his in it.
    g->myUserId = 500;
    g->seating.JoinedTable(52, 0);
    Event("tableInit", RejoinRecord(false, false));
    for (int id : {1, 2, 3, 4}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CoversShown(SeatOf(id).playerSeatIndex), id == 1 ? 0 : 3);
        EXPECT_FALSE(Shown(SeatOf(id).cardSeeBtn));
    }
    EXPECT_FALSE(Shown(screen->Find("userActionsBtnsPanel")));
    EXPECT_EQ(Text("dealerMsgText"), g->GetLangMessage("waiting_for_new_player"_msg));
    // Between deals (no pot) a record draws no cards.
    Json between = RejoinRecord(false, false);
    between["potValue"] = 0;
    Event("tableInit", between);
    for (int id : {1, 2, 3, 4}) EXPECT_EQ(CoversShown(SeatOf(id).playerSeatIndex), 0);
}

// Two left after the cut (Kabir packed too): the panel redrawn from the record offers the show. The show
// goes out at the record's amount and the server's answer settles the deal on the screen whoever wins it:
// his turn is over, the winner's seat says so and keeps saying so when the settled record is drawn after,
// and only his own win brings the winner popup.
TEST_F(RejoinTest, AShowOfferedAfterTheRejoinSettlesTheDealWhoeverWins) {
    for (const int winner : {1, 3}) {
        SCOPED_TRACE(winner);
        TearDown();
        SetUp();
        SeeCards();
        Cut();
        screen->OnTableReconnecting(false);
        Json record = RejoinRecord(true, true);
        record["players"]["4"]["mode"] = "packed";
        record["players"]["3"]["isShowPossible"] = true;
        Event("tableInit", record);
        Event("set-cards", HandRecord());
        Event("timer", Json{{"currentPlayerId", 3}, {"playerId", 3}});
        Element* show = screen->Find("showActionBtn");
        ASSERT_TRUE(Shown(show) && show->button->interactable);
        emitter.sent.clear();
        show->button->onClick();
        EXPECT_EQ(Sent("animationBroadcast").front(),
                  R"({"playerIndex":3,"animationType":"BetAmountBoxAnim","animData":{"betAmount":400}})");
        EXPECT_EQ(Sent("action"), std::vector<std::string>{R"({"playerId":3,"action":"show","xFactor":1})"});

        // The server's answer, in its order: the broadcasts echoed, the show, both hands, the round end.
        Event("animationBroadcast", Json{{"playerIndex", 3},
                                         {"animationType", "BetAmountBoxAnim"},
                                         {"animData", {{"betAmount", 400}}}});
        Event("animationBroadcast", Json{{"playerIndex", 3},
                                         {"animationType", "ShowActionAnim"},
                                         {"animData", {{"showActionUserName", "Meera"}}}});
        Event("action", Json{{"players", {{"3", {{"balance", 24500}, {"lastAction", "Show"}}}}},
                             {"currentPlayerId", 0},
                             {"actionPlayerId", 3},
                             {"potValue", 1500}});
        const Json hands = Json::array({{{"id", 3},
                                         {"playerHands", Json::array({Card(14, 0), Card(13, 1), Card(2, 3)})},
                                         {"finalHands", {{"cards", Json::array()}, {"handType", 1}}}},
                                        {{"id", 1},
                                         {"playerHands", Json::array({Card(3, 0), Card(3, 1), Card(3, 3)})},
                                         {"finalHands", {{"cards", Json::array()}, {"handType", 6}}}}});
        Event("allCards", Json{{"cards", hands}, {"winnerPlayerId", Json::array({winner})}});
        Event("roundComplete", Json{{"currentPlayerId", winner}});
        Event("recalculate",
              Json{{"currentPlayerId", 0},
                   {"potValue", 0},
                   {"players", Json::array({{{"id", 3}, {"balance", winner == 3 ? 26000 : 24500}},
                                            {{"id", 1}, {"balance", winner == 1 ? 11500 : 10000}},
                                            {{"id", 4}, {"balance", 10000}}})}});
        EXPECT_FALSE(Shown(screen->Find("userActionsBtnsPanel")));
        EXPECT_FALSE(screen->betting().TurnTimerRunning());
        EXPECT_EQ(g->currTableWinnerPlayerId, winner);
        EXPECT_EQ(Text(SeatOf(winner).userCurrentStatusText), g->GetLangMessage("winner"_msg));
        EXPECT_EQ(Sprite(SeatOf(winner).userLastActionBarBG), "LastAction_Winner");
        EXPECT_EQ(Shown(screen->Find("winnerPopup")), winner == 3);
        // The show's popup goes after its time and holds no turn back.
        Advance(BettingPart::kShowActionPopupSeconds + 0.5);
        EXPECT_FALSE(Shown(screen->Find("showActionPopup")));
        EXPECT_EQ(screen->betting().State(), TurnState::Waiting);
    }
}

// The turn running when he comes back is drawn with the time the server says is left of it, on his seat or
// another's; without the field, and for the turns after, the bar starts full.
TEST_F(RejoinTest, TheTurnBarGoesOnWithTheSecondsTheServerHasLeft) {
    struct Row {
        const char* name;
        bool myTurn;
        Json left;  // "turnSecondsLeft", null for none
        int secondsShown;
    };
    const Row rows[] = {{"his turn, 8 s left", true, 8.0, 8},
                        {"another's turn, 3 s left", false, 3.0, 3},
                        {"longer than the bar", true, 40, 15},
                        {"no field", true, nullptr, 15}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Cut();
        screen->OnTableReconnecting(false);
        Json record = RejoinRecord(false, row.myTurn);
        if (!row.left.is_null()) record["turnSecondsLeft"] = row.left;
        Event("tableInit", record);
        const int current = row.myTurn ? 3 : 4;
        Event("timer", Json{{"currentPlayerId", current}, {"playerId", current}});
        Player& seat = SeatOf(current);
        EXPECT_NEAR(seat.userTurnTimeBar->image->fillAmount, row.secondsShown / BettingPart::kTurnDuration,
                    0.02);
        Advance(BettingPart::kTurnStep + 0.01);
        EXPECT_EQ(Text(seat.userTurnTimeTextValue->Child(0)), std::to_string(row.secondsShown));
        // The timer runs out with the server's turn.
        Advance(row.secondsShown + 0.5);
        EXPECT_FALSE(screen->betting().TurnTimerRunning());
        // The next turn's timer is a whole one.
        Event("action", Json{{"currentPlayerId", 1}, {"actionPlayerId", current}});
        Event("timer", Json{{"currentPlayerId", 1}, {"playerId", 1}});
        Advance(BettingPart::kTurnStep + 0.01);
        EXPECT_EQ(Text(SeatOf(1).userTurnTimeTextValue->Child(0)), "15");
    }
}

}  // namespace
}  // namespace mirvo::test
