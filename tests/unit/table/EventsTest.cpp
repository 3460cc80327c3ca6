// What the table decides on the channel's typed events: the way back at a deal's start, the winner of a
// round end taken from the held state, the variation popups, chips during play, the action's debug lines
// and the panel closed before an action goes out.

#include <sstream>

#include "TableFixture.h"

namespace mirvo::test {
namespace {

// Sends typed events to a table and checks popups, seat texts, the values in g and the messages
// sent out. Some events carry just part of the picture, so those tests first load a record with
// Init and expect the rest to come from the state the table holds. DebugLines splits the log in g
// into lines that can be compared with a fixed list.
std::vector<std::string> DebugLines(const GLOBALS& g) {
    std::vector<std::string> out;
    std::istringstream in(g.sbLog);
    // A line longer than 20 characters loses its last 20, so the expected lists hold just the text
    // before that tail. Shorter lines are kept whole.
    for (std::string line; std::getline(in, line);)
        out.push_back(line.size() > 20 ? line.substr(0, line.size() - 20) : line);
    return out;
}

TEST_F(TableTest, ADealStartClosesTheWayBackUnlessThePlayerIsAlone) {
    struct Row {
        const char* name;
        Json players;
        bool newRoundPopup;
        bool backShown;
        bool backUsable;
    };
    // Record builds a full table record; here its players object alone is wanted, to be put into
    // the roundInit record below.
    const Json two = Record({{{"id", 3}, {"user_id", 77}}, {{"id", 1}, {"user_id", 101}}}, 3, 1)["players"];
    const Json one = Record({{{"id", 3}, {"user_id", 77}}}, 3, 3)["players"];
    const Row rows[] = {
        {"two players", two, true, true, false},
        {"one player", one, false, true, true},
        {"nobody", Json(), false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Element* back = screen->Find("backBtn");
        Element* close = screen->Find("closeBtn");
        Element* popup = screen->Find("backBtnPopup");
        // The elements start in the opposite state to the one expected in the two-player row: both
        // popups open, the back button hidden but usable. What is checked afterwards must then
        // come from the event.
        for (Element* e : {close, popup}) e->SetActive(true);
        back->SetActive(false);
        back->Button().interactable = true;
        Json record = {{"boot", 100}, {"currentPlayerId", 3}, {"dealerId", 1}};
        // For the "nobody" row the field is left out altogether instead of being sent as null.
        if (!row.players.is_null()) record["players"] = row.players;
        Event("roundInit", record);
        EXPECT_EQ(Shown(screen->Find("newRoundBeginPopup")), row.newRoundPopup);
        EXPECT_FALSE(Shown(close));
        EXPECT_FALSE(Shown(popup));
        EXPECT_EQ(Shown(back), row.backShown);
        EXPECT_EQ(back->button->interactable, row.backUsable);
        // The rows share one screen, so time passes here for what this round's start set going
        // before the next row begins.
        Advance(10);
    }
}

TEST_F(TableTest, TheRoundEndsWinnerAndHandTypeComeFromTheHeldState) {
    // The hand type is an index into this list: type 5 picks the sixth entry, "Sequence", which is
    // then looked up as the dealer's message.
    g->wonHandsNameList = {"", "", "", "", "", "Sequence"};
    Json record =
        Record({{{"id", 3}, {"user_id", 77}}, {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}}}, 3, 1);
    record["players"]["1"]["cards"] = {{"finalHands", {{"handType", 5}}}};
    Init(record);
    // The update names only the winner; his hand type is the one the held state's seat carries.
    Event("roundComplete", Json{{"currentPlayerId", 1}});
    EXPECT_EQ(g->currTableWinnerPlayerId, 1);
    EXPECT_EQ(Sprite(Seat(1).userLastActionBarBG), "LastAction_Winner");
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), g->GetLangMessage(std::string_view("Sequence")));
    // The update is also merged into the held state, whose current player becomes the winner.
    EXPECT_EQ(screen->tableState().currentPlayerId, 1);
}

TEST_F(TableTest, OnlyTheChooserGetsThePickPopupAndTheChosenVariationIsTheSessions) {
    // Player 3 is the user, so this event makes him the chooser. The event further down names
    // player 4 and must leave the box closed.
    Event("openVariationPopup", Json{{"playerIndex", 3}, {"playerName", "Meera"}});
    EXPECT_TRUE(Shown(screen->Find("picVariationBox")));
    Event("closeVariationPopup", Json::object());
    EXPECT_FALSE(Shown(screen->Find("picVariationBox")));

    Event("openVariationPopup", Json{{"playerIndex", 4}, {"playerName", "Ravi"}});
    EXPECT_FALSE(Shown(screen->Find("picVariationBox")));

    VariationsData half;
    // The catalogue keeps the code as text while the event sends the number 7, so the lookup has
    // to match across the two types.
    half.variationCode = "7";
    half.variationName = "Half Open";
    half.dealType = 6;
    half.dealCardCount = 4;
    g->allVariationsDataList = {half};
    Event("changedVariation", Json{{"variationId", 7}});
    EXPECT_EQ(g->currSelectedVariationCode, "7");
    EXPECT_EQ(g->currSelectedVariationName, "Half Open");
    EXPECT_EQ(g->currSelectedVairationDealType, 6);
    EXPECT_EQ(g->currSelectedVariationDealCardCount, 4);
    // A code the catalogue does not hold changes nothing.
    Event("changedVariation", Json{{"variationId", 99}});
    EXPECT_EQ(g->currSelectedVariationCode, "7");
}

TEST_F(TableTest, ChipsDuringPlayReachTheSeatOnlyWhileTheTableIsInFront) {
    Init(Record({{{"id", 3}, {"user_id", 77}, {"balance", 1000}}, {{"id", 1}, {"user_id", 101}}}, 3, 1));
    Event("notEnoughBalance", Json::object());
    EXPECT_TRUE(Shown(screen->Find("quickIAPPopup")));
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), g->GetLangMessage("not_enough_balance"_msg));

    // The same record is sent twice. With the lobby in front the seat stays at 1000; with the
    // table in front it takes 6000, and so does the wallet.
    g->currentScreenName = ScreenName::LobbyScreen;
    Event("purchaseChips", Json{{"playerId", 3}, {"balance", 6000}});
    EXPECT_EQ(Seat(0).balance, 1000);
    g->currentScreenName = ScreenName::GamePlayScreen;
    Event("purchaseChips", Json{{"playerId", 3}, {"balance", 6000}});
    EXPECT_EQ(Seat(0).balance, 6000);
    EXPECT_EQ(g->myBalance, 6000);
}

TEST_F(TableTest, AnActionWritesTheHeldStateAndTheRuleItWasMergedBy) {
    g->debugUser = "Y";
    g->currSelectedVairationDealType = 12;
    g->gameMode = GameMode::VariationsDhamaal;
    Init(Record({{{"id", 3}, {"user_id", 77}}}, 3, 3));
    // Taken before the event, because the expected log line shows the state as it stood before the
    // new pot value was merged in.
    const std::string held = json::Dump(model::EncodeTableState(screen->tableState()));
    // Drops what Init wrote, so the list below holds the action's lines alone.
    g->sbLog.clear();
    Event("action", Json{{"potValue", 2}});
    // Whole lists are compared, so an extra line or another order fails too. The spelling and
    // missing spaces in the expected text are part of the match.
    EXPECT_EQ(DebugLines(*g),
              (std::vector<std::string>{"Receiving action", R"(In Action: Res Value:{"potValue":2})",
                                        "In Action: Initialization:" + held, "Select Varition type12",
                                        "Game ModeVariationsDhamaal"}));
}

TEST_F(TableTest, TheActionPanelClosesBeforeTheActionGoesOut) {
    Init(Record({{{"id", 3}, {"user_id", 77}}, {{"id", 1}, {"user_id", 101}}}, 3, 1));
    Redraw();
    // Without the panel open at this point, finding it hidden after the action would prove
    // nothing.
    ASSERT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));
    // Switched on by hand, so that the action has something to hide at the seat.
    Seat(0).userBetAmountInfo->SetActive(true);
    screen->OnChaalAction();
    EXPECT_FALSE(Shown(screen->Find("userActionsBtnsPanel")));
    EXPECT_TRUE(Shown(screen->Find("currentGameDataPanel")));
    EXPECT_FALSE(Shown(Seat(0).userBetAmountInfo));
    // The message is compared as text, so the order of its keys counts as well as the values.
    EXPECT_EQ(Sent("action"), (std::vector<std::string>{R"({"playerId":3,"action":"chaal","xFactor":1})"}));
}

}  // namespace
}  // namespace mirvo::test
