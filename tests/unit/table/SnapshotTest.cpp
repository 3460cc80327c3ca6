// The table-state record: seating with the user at the bottom, updates merged into the held state, amounts,
// the show buttons and records that are not what they should be.

#include "TableFixture.h"
#include "mirvo/model/TableUpdate.h"

namespace mirvo::test {
namespace {

// Feeds table-state records to the screen and compares the seats, panels and held state with what
// they should give. Init draws a full record, after which action and recalculate events change it.
// An update is normally merged into the held state, and the seats are then drawn from the result,
// so many tests check both sides: Held for the stored entry, Seat or FindSeat for what is drawn.
// Seat takes a position on the screen and FindSeat a player id. In this five-player record the
// user is the fourth entry, which makes the seat order differ from the record order.
Json FivePlayers() {
    return Record({{{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                   {{"id", 2}, {"user_id", 102}, {"username", "Diya"}},
                   {{"id", 4}, {"user_id", 104}, {"username", "Kabir"}},
                   {{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                   {{"id", 5}, {"user_id", 105}, {"username", "Isha"}}},
                  1, 5);
}

// Seat s shows record position (3 + s) mod 5, so seat 1 takes position 4, which is id 5, and seat
// 2 wraps round to position 0, which is id 1.
TEST_F(TableTest, TheUsersEntryLandsOnSeatZeroAndTheOthersFollowInTheServersOrder) {
    // The user's entry (id 3) is at position 3 of the record: seats show positions 3, 4, 0, 1, 2.
    Init(FivePlayers());
    EXPECT_EQ(SeatNames(), (std::vector<std::string>{"3", "5", "1", "2", "4"}));
    EXPECT_EQ(Text(Seat(0).userNameUI), "Meera");
    EXPECT_EQ(Text(Seat(2).userNameUI), "Aarav");
    EXPECT_TRUE(screen->seats().MyPlayerFound());
    EXPECT_EQ(screen->seats().MyPlayer(), &Seat(0));
    EXPECT_EQ(g->myCurrGameState, "playing");
    EXPECT_EQ(screen->seats().CurrentPlayer(), &Seat(2));
    EXPECT_TRUE(Shown(Seat(2).userBorderShadow));
    EXPECT_EQ(g->dealerPlayerIndex, 5);
    // Dealing starts after the dealer (id 5, seat 1) and ends with him.
    std::vector<std::string> order;
    for (Player* p : screen->seats().SortedPlayers()) order.push_back(p->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "4", "3", "5"}));
    EXPECT_TRUE(Shown(Seat(1).dealerImage));
    EXPECT_FALSE(Shown(Seat(0).dealerImage));
}

// An entry that is not drawn still uses up its seat: ids 1 and 2 leave seats 1 and 2 empty, and id
// 4 stays on seat 3 instead of moving up.
TEST_F(TableTest, SeatOutAndExitEntriesStayEmptyAndASixthEntryIsNeverDrawn) {
    Json r = Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}, {"lastAction", "seat-out"}},
                     {{"id", 2}, {"user_id", 102}, {"username", "Diya"}, {"mode", "exit"}},
                     {{"id", 4}, {"user_id", 104}, {"username", "Kabir"}},
                     {{"id", 5}, {"user_id", 105}, {"username", "Isha"}},
                     {{"id", 6}, {"user_id", 106}, {"username", "Extra"}}},
                    3, 3);
    Init(r);
    EXPECT_EQ(SeatNames(), (std::vector<std::string>{"3", "User", "User", "4", "5"}));
    for (int i : {1, 2}) {
        EXPECT_FALSE(Shown(Seat(i).profilePic));
        EXPECT_FALSE(Shown(Seat(i).userDataBlackBox));
    }
    // The round's count covers the whole record, including the two empty seats and the sixth entry
    // that has no seat.
    EXPECT_EQ(screen->numOfPlayersForCurrRound, 6);
}

TEST_F(TableTest, AWatcherSeesTheRecordFromEntryZeroAndGetsTheWayBackToTheLobby) {
    // The record does hold an entry with the user's id, yet he is not matched to it: without an
    // assigned seat nothing is rotated and seat i shows entry i.
    g->seating.SeatAssigned(0);
    Init(FivePlayers());
    EXPECT_EQ(SeatNames(), (std::vector<std::string>{"1", "2", "4", "3", "5"}));
    EXPECT_FALSE(screen->seats().MyPlayerFound());
    EXPECT_EQ(g->myCurrGameState, "watching");
    EXPECT_FALSE(Shown(screen->Find("backBtn")));
    EXPECT_TRUE(Shown(screen->Find("backBtnDirectGoToLobby")));
}

TEST_F(TableTest, AnUpdateCarryingOnlyTheRaiseKeepsEverythingElse) {
    Init(FivePlayers());
    // Only the raise is present, so everything compared below must come from the state held
    // before.
    Json update = {{"players", {{"4", {{"computeVal", {{"raise", 800}}}}}}}};
    Event("action", update);
    const model::SeatRecord& kabir = Held("4");
    // The raise is the third value and goes from 200 to 800; its four neighbours keep the record's
    // stakes.
    EXPECT_EQ(kabir.computeVal, (model::ComputeVal{100, 200, 800, 100, 200}));
    EXPECT_EQ(kabir.userName, "Kabir");
    EXPECT_EQ(kabir.balance, 10000);
    EXPECT_EQ(screen->tableState().dealerId, 5);
    EXPECT_EQ(screen->FindSeat(4)->raiseAmount, 800);
    EXPECT_EQ(screen->FindSeat(4)->chaalAmount, 200);
    // A new entry key gets an entry of its own; cards replace the old ones whole.
    Json more = {{"players", {{"9", {{"id", 9}}}, {"3", {{"cards", {{"finalHands", {{"handType", 2}}}}}}}}}};
    Event("action", more);
    // Comparing with a default SeatRecord that has only key and id set proves that nothing from
    // another entry leaks into the new one. It is added at the end, which leaves existing
    // positions unchanged.
    model::SeatRecord nine;
    nine.key = "9";
    nine.id = 9;
    EXPECT_EQ(Held("9"), nine);
    EXPECT_EQ(screen->tableState().seats.back().key, "9");
    // Only handType was sent, so the other fields fall back to their defaults instead of keeping
    // earlier cards.
    EXPECT_EQ(Held("3").cards, (model::HandCards{std::nullopt, model::FinalHands{{}, false, 0, 2}}));
}

TEST_F(TableTest, ZeroStakesShowNothingAndZeroBalancesAZero) {
    // With no blinds left the panel offers the chaal stake, which is why the chaal text is the one
    // checked below.
    Json r = Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}, {"balance", 0}, {"blindCnt", 0}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}}},
                    3, 1);
    // The loop works on references into r, so the stakes of both entries are replaced in the
    // record itself before it is drawn.
    for (auto& [key, entry] : r["players"].items()) entry["computeVal"] = {{"chaal", 0}, {"raise", 0}};
    Init(r);
    Redraw();
    EXPECT_EQ(Text(screen->Find("chaalAmountText")), "") << "never a bare symbol";
    EXPECT_EQ(Text(screen->Find("raiseAmountText")), "");
    EXPECT_EQ(Text(Seat(0).userTotalChipsAmount), "$0");
    EXPECT_EQ(Text(Seat(0).BetDeductedValueText), "$0");
    // Seat 1 still has his starting balance of 10,000 and has put in nothing, so his text is a
    // zero too.
    EXPECT_EQ(Text(Seat(1).userTotalChipsAmount), "$0");
    // The user's balance follows the record, even down to 0.
    EXPECT_EQ(g->myBalance, 0);
}

TEST_F(TableTest, OnTheUsersTurnThePanelOpensWithTheStakesAndTheShowRule) {
    // Player 1 is to act first, so the panel is opened by the update below and not by this record.
    Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}, {"balance", 12345}},
                 {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}}},
                1, 1));
    // The update names both the player who just acted, 1, and the one whose turn it is, 3. Player
    // 1's balance drops from 10,000 to 9,800, which gives the $200 shown on his seat.
    Json update = {{"currentPlayerId", 3},
                   {"actionPlayerId", 1},
                   {"potValue", 1500},
                   {"players", {{"1", {{"balance", 9800}, {"lastAction", "Blind"}}}}}};
    Event("action", update);
    EXPECT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));
    EXPECT_FALSE(Shown(screen->Find("currentGameDataPanel")));
    EXPECT_EQ(Text(screen->Find("blindAmountText")), "$100");
    // The user has not seen his cards, so the blind button is offered and the chaal button is
    // hidden.
    EXPECT_TRUE(Shown(screen->Find("blindActionBtn")));
    EXPECT_FALSE(Shown(screen->Find("chaalActionBtn")));
    EXPECT_TRUE(Shown(screen->Find("increseBlindBtn"))) << "no-limit table";
    // Two playing players, neither show nor side show possible: a show button that cannot be used.
    EXPECT_TRUE(Shown(screen->Find("showActionBtn")));
    EXPECT_FALSE(screen->Find("showActionBtn")->button->interactable);
    EXPECT_FALSE(Shown(screen->Find("sideShowActionBtn")));
    // The other seat shows what he put in, with his last action.
    EXPECT_EQ(Text(Seat(1).userTotalChipsAmount), "$200");
    EXPECT_EQ(Text(Seat(1).userCurrentStatusText), g->GetLangMessage("blind_action"_msg));
    EXPECT_EQ(Sprite(Seat(1).userLastActionBarBG), "LastAction_Blind");
    // The user's own seat shows his balance, unlike the other seats, which show what was put in.
    EXPECT_EQ(Text(Seat(0).userTotalChipsAmount), "$12,345");
    EXPECT_EQ(screen->currGamePotAmount, 1500);
    EXPECT_EQ(g->actionPlayerIndex, 1);

    // Three playing players: the side-show button stands in, disabled.
    Init(Record({{{"id", 3}, {"user_id", 77}},
                 {{"id", 1}, {"user_id", 101}},
                 {{"id", 2}, {"user_id", 102}, {"isSideShowPossible", false}}},
                3, 1));
    // The record already gives the turn to the user, so redrawing it is enough to refresh the
    // panel.
    Redraw();
    EXPECT_TRUE(Shown(screen->Find("sideShowActionBtn")));
    EXPECT_FALSE(screen->Find("sideShowActionBtn")->button->interactable);
    EXPECT_FALSE(Shown(screen->Find("showActionBtn")));
}

TEST_F(TableTest, DealTypeTwelveDrawsTheWholeUpdateOnlyInTheVariationsModes) {
    Init(FivePlayers());
    // This is a full record with one changed balance and no dealerId. The missing key shows
    // whether the held dealer, 5, survives.
    Json whole = FivePlayers();
    whole["players"]["4"]["balance"] = 7777;
    whole["currentPlayerId"] = 4;
    whole.erase("dealerId");
    g->currSelectedVairationDealType = 12;

    g->gameMode = GameMode::VariationsDhamaal;
    Event("action", whole);
    EXPECT_EQ(Held("4").balance, 10000) << "the held state left as it was";
    EXPECT_EQ(screen->tableState().dealerId, 5);
    // The seat shows 7777 while the held entry stays at 10,000: in this mode the update is drawn
    // directly and is not stored.
    EXPECT_EQ(screen->FindSeat(4)->balance, 7777);

    // The same update in an ordinary mode takes the usual way, so the held balance changes, and
    // the dealer it does not name stays 5.
    g->gameMode = GameMode::PureTeenPatti;
    Event("action", whole);
    EXPECT_EQ(Held("4").balance, 7777) << "merged into the held state";
    EXPECT_EQ(screen->tableState().dealerId, 5);
}

TEST_F(TableTest, ARecalculationCopiesItsFieldsByPositionAndEnablesTheBackButton) {
    Init(FivePlayers());
    Json recalc = {{"currentPlayerId", 2}, {"potValue", 900}, {"players", Json::object()}};
    int k = 0;
    // The ids follow the order of FivePlayers, so position and key agree. Id 3 comes fourth and
    // gets k = 4, which means a balance of 4000 and 4 hands won.
    for (int id : {1, 2, 4, 3, 5})
        recalc["players"][std::to_string(id)] = {{"balance", 1000 * ++k}, {"hands_won", k}};
    Event("recalculate", recalc);
    EXPECT_EQ(Held("3").balance, 4000);
    EXPECT_EQ(Held("3").handsWon, 4);
    EXPECT_EQ(g->myBalance, 4000);
    EXPECT_EQ(screen->currGamePotAmount, 900);
    // The 2 is a player id; that player sits on seat 3.
    EXPECT_EQ(screen->seats().CurrentPlayer(), screen->FindSeat(2));
}

// One entry is not enough for a round, so the waiting message replaces the new-round popup and the
// seat shows neither a card back nor a see button.
TEST_F(TableTest, ARecordWithOnePlayerWaitsForOthers) {
    Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}}}, 3, 3));
    EXPECT_TRUE(Shown(screen->Find("dealerMsgBar")));
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), g->GetLangMessage("waiting_for_new_player"_msg));
    EXPECT_FALSE(Shown(screen->Find("newRoundBeginPopup")));
    EXPECT_FALSE(Shown(Seat(0).coverCardElement));
    EXPECT_FALSE(Shown(Seat(0).cardSeeBtn));
}

TEST_F(TableTest, WithoutANetworkTheRecordIsNotDrawn) {
    // The network is cut before the record arrives, so the seats keep the name "User" they have
    // when empty.
    device.SetOnline(false);
    Init(FivePlayers());
    EXPECT_EQ(SeatNames(), (std::vector<std::string>(5, "User")));
}

// Records with missing keys, wrong types, unknown seats or too many entries draw what they can.
TEST_F(TableTest, MalformedRecordsNeverBreakTheScreen) {
    const std::vector<Json> records = {
        Json::object(),
        Json::array({1, 2}),
        Json{{"players", "none"}},
        Json{{"players", Json::array({1, "x", nullptr})}},
        Json{{"players", {{"3", {{"id", "3"}, {"user_id", "77"}, {"balance", "oops"}, {"computeVal", 5}}}}},
             {"currentPlayerId", "3"}},
        Json{{"players", {{"a", nullptr}, {"b", {{"id", -4}}}}}, {"dealerId", {{"x", 1}}}},
        LoadJson("too_many_players.json"),
    };
    // The screen is not reset between records, so each one also meets whatever the previous ones
    // left behind.
    for (const Json& r : records) {
        SCOPED_TRACE(r.dump());
        Init(r);
        // Player 42 is in none of the hand-written records, so both the update and the turn point
        // to a seat that may not exist; entry 3 is a number where an object belongs.
        Json update = {{"players", {{"42", {{"computeVal", {{"raise", "x"}}}}}, {"3", 7}}},
                       {"currentPlayerId", 42}};
        Event("action", update);
        Event("recalculate", Json{{"players", Json::array({Json::object(), 3})}});
        Event("roundComplete", Json{{"currentPlayerId", 99}});
        // The record is also decoded as an update and drawn directly, so the merge meets the same
        // bad values without going through an event.
        screen->RefreshGameData(model::Merge(screen->tableState(), model::DecodeActionUpdate(r).value));
        Event("allCards", Json{{"cards", Json::array({Json{{"id", 3}, {"playerHands", "x"}}, 4})},
                               {"winnerPlayerId", 3}});
        Event("faceup", Json{{"playerIndex", 3}, {"cards", Json::array({Json::object(), 1})}});
        // Six table cards are sent, among them a rank and a suit out of range and entries that are
        // not objects.
        Event("tableCards", Json::array({Json{{"rank", 99}, {"suit", -1}}, "x", 1, 2, 3, 4}));
        Event("set-cards", Json{{"cards", {{"playerHands", Json::array({1, 2, 3, 4, 5, 6})}}}});
        Event("seatInServerResponse", Json{{"status", 5}});
        Event("standUpUser", Json{{"playerId", "3"}, {"playerCount", "null"}, {"userName", 1}});
    }
    // Animations and timers started by these events get 20 s to run out, since a bad value may
    // only do harm in a later step. The test passes if nothing crashes or throws.
    Advance(20);
    SUCCEED();
}

TEST_F(TableTest, TheTopPanelShowsTheLimitsOrNoLimit) {
    // The boot and both limits are amounts and carry the currency symbol; the blind is a count and
    // is shown as a bare 4.
    Event("tableInit", Json{{"isLimit", 1},
                            {"bet", 6400},
                            {"pot", 51200},
                            {"boot", 100},
                            {"blind", 4},
                            {"chaal", 0},
                            {"potValue", 0},
                            {"players", Json::object()}});
    EXPECT_EQ(Text(screen->Find("currGameBootAmountText")), "$100");
    EXPECT_EQ(Text(screen->Find("currGameMaxBlindText")), "4");
    EXPECT_EQ(Text(screen->Find("currGameMaxBetText")), "$6,400");
    EXPECT_EQ(Text(screen->Find("currGamePotLimitText")), "$51,200");
    // Bet and pot are left out here, and both texts must change from the amounts above to the
    // no-limit text.
    Event("tableInit", Json{{"isLimit", 0}, {"boot", 1000}, {"blind", 4}, {"players", Json::object()}});
    EXPECT_EQ(Text(screen->Find("currGameMaxBetText")), g->GetLangMessage("nolimit_text"_msg));
    EXPECT_EQ(Text(screen->Find("currGamePotLimitText")), g->GetLangMessage("nolimit_text"_msg));
    EXPECT_EQ(Text(screen->Find("currGameBootAmountText")), "$1,000");
    // A limit table asked for without limits has none: never "Chaal limit $".
    Event("tableInit",
          Json{{"isLimit", 1}, {"bet", 0}, {"pot", 0}, {"boot", 1000}, {"players", Json::object()}});
    EXPECT_EQ(Text(screen->Find("currGameMaxBetText")), g->GetLangMessage("nolimit_text"_msg));
    EXPECT_EQ(Text(screen->Find("currGamePotLimitText")), g->GetLangMessage("nolimit_text"_msg));
}

TEST_F(TableTest, ARaiseAtTheLimitIsGreyedOutWithItsLabel) {
    struct Case {
        bool limit;
        Chips maxBet;
        bool usable;
    };
    // The raise is 200 in the four cases. A limit of 200 is already reached and blocks it, 6400
    // leaves room, 0 means no limit, and a table without limits ignores its 200.
    for (const Case& c :
         {Case{true, 200, false}, Case{true, 6400, true}, Case{true, 0, true}, Case{false, 200, true}}) {
        SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.maxBet));
        // Both values are set before the record is drawn, because the button's state is worked out
        // during drawing.
        g->currGameIsLimitTable = c.limit;
        screen->currGameMaxBet = c.maxBet;
        Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}}},
                    3, 1));  // raise 200, the user's turn
        Redraw();
        Element* raise = screen->Find("raiseActionBtn");
        // The checks on the button only mean something with the panel open, so the test stops here
        // if it is not.
        ASSERT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));
        EXPECT_EQ(raise->button->interactable, c.usable);
        EXPECT_TRUE(Shown(screen->Find("raiseActionBtnText")));
        // The label stays in both states; only the amount disappears when the raise cannot be
        // used.
        EXPECT_EQ(Shown(screen->Find("raiseAmountText")), c.usable);
    }
}

}  // namespace
}  // namespace mirvo::test
