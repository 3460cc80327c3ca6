/*
 * Checks the messages of the table channel and the global channel in both directions, by comparing
 * text lines. Receivers and the emitter append what reaches them to one shared list, calls, so a
 * test can check content and order together. Incoming events are dispatched with JSON arguments
 * and must end in the expected receiver calls; table events run twice, once from a parsed tree and
 * once read in place from text. Outgoing operations are called directly and must give the exact
 * payload, acknowledgement flag and log line. Where a table of rows covers incoming events, it is
 * also compared with the channel's own list of event names, so a new event needs a row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo::test {
namespace {

using Calls = std::vector<std::string>;

// Holds both channels over the state, receivers and call list that NetTest provides. They sit
// behind pointers so that tests can rebuild them between rows.
struct MessageCatalogueTest : NetTest {
    // Writes into the same list as the receivers, so emitted messages and screen calls keep their
    // order relative to each other.
    RecordingEmitter emitter{calls};
    std::unique_ptr<TestTableChannel> tableChannel;
    std::unique_ptr<GlobalChannelMessages> globalChannel;

    // The base runs first, because the channels are constructed from *g and the receivers it
    // prepares.
    void SetUp() override {
        NetTest::SetUp();
        tableChannel = std::make_unique<TestTableChannel>(*g, emitter, receivers, calls);
        globalChannel = std::make_unique<GlobalChannelMessages>(*g, emitter, receivers);
    }
    // The reverse order of SetUp: the channels go before the state they were constructed with.
    void TearDown() override {
        tableChannel.reset();
        globalChannel.reset();
        NetTest::TearDown();
    }

    // Through the tree (as from a tree listener) or, with `inPlace`, read from the event's text in place.
    bool inPlace = false;
    // Sends one event by the path that inPlace selects and returns whether it was handled, so the
    // same expectations serve both paths.
    bool Table(const std::string& event, const std::string& argsJson) {
        if (!inPlace) return tableChannel->DispatchTableEvent(event, Json::parse(argsJson));
        // Takes off the outer brackets, so the text must begin with [ and end with ] and have
        // nothing around them: [{"timer":3}] leaves {"timer":3}.
        const std::string rest = argsJson.substr(1, argsJson.size() - 2);
        // Rebuilds the event as one list with its name in front, such as ["timer",{"timer":3}].
        // Empty arguments must not leave a comma behind, so [] with packPing gives ["packPing"].
        // Dumping the name as JSON adds its quotes and any escapes.
        const std::string text =
            "[" + Json(event).dump() +
            (rest.find_first_not_of(" \n") == std::string::npos ? std::string() : "," + rest) + "]";
        protocol::EventPayloadReader payload(text);
        std::string_view name;
        // Begin has to run before the dispatch: it reads the event name and leaves the reader at
        // the arguments that follow.
        EXPECT_TRUE(payload.Begin(name)) << payload.error().message;
        // Starts as false, so a dispatch that does not set it counts as not handled.
        bool handled = false;
        const auto err =
            tableChannel->DispatchTableEvent(socketio::RawSocketEvent{name, payload, {}}, &handled);
        // A refused event is not a reading error. Unknown names, wrong payloads and failing
        // receivers also come through here, and they must show only as handled being false.
        EXPECT_FALSE(err) << err->message;
        return handled;
    }
    // Global events have just the tree path here, so inPlace has no effect on them.
    bool Global(const std::string& event, const std::string& argsJson) {
        return globalChannel->DispatchGlobalEvent(event, Json::parse(argsJson));
    }
};

// The table's events both ways: from a tree, and read in place from the event's text.
struct TableEventTest : MessageCatalogueTest, ::testing::WithParamInterface<bool> {
    void SetUp() override {
        MessageCatalogueTest::SetUp();
        // Set after the base SetUp and again whenever a test calls SetUp itself, so rebuilding the
        // fixture keeps the chosen path.
        inPlace = GetParam();
    }
};

// The values become readable endings of the test names, so a failure shows which path broke.
INSTANTIATE_TEST_SUITE_P(Paths, TableEventTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InPlace" : "FromTree";
                         });

// ---------------------------------------------------------------------------------------------------------
// Incoming table events: the typed event the sink receives.

struct DecodeRow {
    const char* name;
    const char* event;
    const char* args;  // the event's argument array
    // Changes the fresh state before the event is sent; nullptr means the state is used as SetUp
    // leaves it.
    std::function<void(NetTest&)> setup;
    // All calls in their order, not just the one of interest. An empty list therefore asserts that
    // nothing happened at all.
    Calls expected;
};

// A function rather than a local table, because the delivery test and the coverage test both need
// the rows.
const std::vector<DecodeRow>& TableRows() {
    // Built once and shared by all runs, so rows must not carry state; whatever a row changes
    // belongs in its setup, which works on the fixture passed in.
    static const std::vector<DecodeRow> rows = {
        {"tableInit sets the limit switch and hands on the decoded record",
         "tableInit",
         R"([{"isLimit":1,"bet":800,"pot":6400,"boot":50,"blind":4,"chaal":8,"potValue":150,"betAmount":25,
              "players":{"3":{"id":3}}}])",
         nullptr,
         {"table.OnTableInit(limits 800|6400|50|4|8 limit true pot 150 stake 25 seats [3] entries 1)"}},
        {"tableInit without players",
         "tableInit",
         R"([{"isLimit":0,"bet":0,"pot":0,"boot":10,"blind":4,"chaal":8,"players":{}}])",
         [](NetTest& t) { Set(t.store, keys::userLastClickedBtnType, "fbBtn"); },
         {"table.OnTableInit(limits 0|0|10|4|8 limit false pot - stake 0 seats [] entries 0)"}},
        {"roundInit counts the entries of any type",
         "roundInit",
         R"([{"bet":800,"pot":6400,"boot":50,"blind":4,"chaal":8,"potValue":99,"players":{"3":{},"4":5}}])",
         nullptr,
         {"table.OnRoundInit(limits 800|6400|50|4|8 limit false pot 99 stake 0 seats [3] entries 2)"}},
        {"roundInit without players",
         "roundInit",
         R"([{"boot":50}])",
         nullptr,
         {"table.OnRoundInit(limits 0|0|50|0|0 limit false pot - stake 0 seats [] entries 0)"}},
        {"changeTable goes to the lobby",
         "changeTable",
         R"([{"status":"true","data":{"id":61}}])",
         nullptr,
         {R"(lobby.HandleChangeTableResponse({"status":"true","data":{"id":61}}))"}},
        {"action carries only the fields it names",
         "action",
         R"([{"currentPlayerId":4,"potValue":300,"players":{"4":{"balance":9700}}}])",
         nullptr,
         {"table.OnAction(currentPlayerId=4 potValue=300 players=keyed[4])"}},
        {"action is decoded alike whatever the deal type and mode (the table decides)",
         "action",
         R"([{"currentPlayerId":4,"players":[{"id":4}]}])",
         [](NetTest& t) {
             // Deal type 12 in a variations mode would make the table draw the update as a whole
             // record. The channel must not act on that, so the decoded action has the same form
             // as in other modes.
             t.g->currSelectedVairationDealType = 12;
             t.g->gameMode = GameMode::VariationsDhamaal;
         },
         {"table.OnAction(currentPlayerId=4 players=listed[])"}},
        {"action with a fraction reads the chips' fallback",
         "action",
         R"([{"potValue":12.5}])",
         nullptr,
         {"table.OnAction(potValue=12)"}},
        {"side-show-request",
         "side-show-request",
         R"([{"who":3,"whom":4,"whoBalance":900}])",
         nullptr,
         {"table.OnSideShowRequest(3 asks 4, balance 900)"}},
        {"side-show-server-response",
         "side-show-server-response",
         R"([{"winnerPlayerId":4,"cards":{"3":{"playerHands":[{"rank":2}]},"4":7}}])",
         nullptr,
         {"table.OnSideShowResponse(winner 4 hands [3:1 cards type 0])"}},
        {"side-show-close reads nothing", "side-show-close", R"([])", nullptr, {"table.OnSideShowClose"}},
        {"card-seen",
         "card-seen",
         R"([{"playerId":3,"cards":{"playerHands":[{"rank":14},{"rank":2}],"finalHands":{"handType":4}},
              "computeVal":{"blind":200,"chaal":400,"raise":800},"isShowPossible":"true"}])",
         nullptr,
         {"table.OnCardSeen(player 3 2 cards type 4 stakes 200|400|800 show true side show false)"}},
        {"cardSeenPlayer", "cardSeenPlayer", R"([{"playerId":4}])", nullptr, {"table.OnCardSeenPlayer(4)"}},
        {"recalculate",
         "recalculate",
         R"([{"currentPlayerId":4,"potValue":10,"players":{"3":{"balance":1}}}])",
         nullptr,
         {"table.OnRecalculate(currentPlayerId=4 potValue=10 seats=1)"}},
        {"timer",
         "timer",
         R"([{"playerId":4,"timer":12}])",
         nullptr,
         {"table.OnTimer(currentPlayerId=0 playerId=4 timer=12 preSideShowRequest=false)"}},
        {"roundComplete carries its update and the winners",
         "roundComplete",
         R"([{"currentPlayerId":4,"winners":[{"id":4,"amount":900,"handType":5}]}])",
         nullptr,
         {"table.OnRoundComplete(currentPlayerId=4 winners=[4:900])"}},
        {"roundComplete with players of the wrong shape",
         "roundComplete",
         R"([{"currentPlayerId":4,"players":"junk"}])",
         nullptr,
         {"table.OnRoundComplete(currentPlayerId=4 players=other winners=[])"}},
        {"allCards names the first winner's hand type",
         "allCards",
         R"([{"cards":[{"id":3,"finalHands":{"handType":2}},{"id":4,"finalHands":{"handType":6}}],
              "winnerPlayerId":[4,3]}])",
         nullptr,
         {"table.OnAllCards(hands 2 winners [4,3] type 6)"}},
        {"tableCards takes a list",
         "tableCards",
         R"([[{"rank":1,"suit":2},"x"]])",
         nullptr,
         {"table.OnTableCards([1/2,0/0])"}},
        {"set-cards", "set-cards", R"([{"cards":[]}])", nullptr, {"table.OnSetCards(no hand type 0)"}},
        {"faceup",
         "faceup",
         R"([{"playerIndex":4,"cards":[{"rank":9,"suit":1}]}])",
         nullptr,
         {"table.OnFaceUp(player 4 [9/1])"}},
        {"seatInServerResponse",
         "seatInServerResponse",
         R"([{"status":"true","userId":77,"playerIndex":2,"userName":"Meera"}])",
         nullptr,
         {"table.OnSeatInResponse(true|77|2|Meera)"}},
        {"seatInPlayerBroadcast",
         "seatInPlayerBroadcast",
         R"([{"userId":80,"playerIndex":5,"userName":"Ravi"}])",
         nullptr,
         {"table.OnSeatInBroadcast(80|5|Ravi)"}},
        {"chat",
         "chat",
         R"([{"senderPlayerIndex":2,"senderUserName":"Asha","message":"hello"}])",
         nullptr,
         {"table.OnChat(2|Asha|hello)"}},
        {"chat with chat switched off leaves no trace",
         "chat",
         R"([{"senderPlayerIndex":2,"senderUserName":"Asha","message":"hello"}])",
         [](NetTest& t) { t.g->isChatMessageOn = false; },
         {}},
        {"chat with values of the wrong types reads them leniently",
         "chat",
         R"([{"senderPlayerIndex":"x","senderUserName":5,"message":null}])",
         nullptr,
         {"table.OnChat(0|5|)"}},
        {"animationBroadcast",
         "animationBroadcast",
         R"([{"playerIndex":1,"animationType":"BetAmountBoxAnim","animData":{"betAmount":50.0}}])",
         nullptr,
         {"table.OnAnimationBroadcast(1|BetAmountBoxAnim|bet 50|winner 0 0|show )"}},
        {"dealerMsg on top",
         "dealerMsg",
         R"([{"msg":"@@_has_left_table","name1":"Asha","name2":"","isDisplayOnTop":true}])",
         nullptr,
         {"table.OnDealerMsg(@@_has_left_table|Asha||on top)"}},
        {"dealerMsg below",
         "dealerMsg",
         R"([{"msg":"@@_will_join_from_new_round","name1":"Ravi","name2":"Asha","isDisplayOnTop":false}])",
         nullptr,
         {"table.OnDealerMsg(@@_will_join_from_new_round|Ravi|Asha|below)"}},
        {"openVariationPopup",
         "openVariationPopup",
         R"([{"playerIndex":4,"playerName":"Ravi","avatar":"GuestProfilePic_2"}])",
         nullptr,
         {"table.OnOpenVariationPopup(4|Ravi|GuestProfilePic_2)"}},
        {"variationPopupTimer",
         "variationPopupTimer",
         R"([{"timer":19}])",
         nullptr,
         {"table.OnVariationPopupTimer(19)"}},
        {"closeVariationPopup", "closeVariationPopup", R"([])", nullptr, {"table.OnCloseVariationPopup"}},
        {"changedVariation",
         "changedVariation",
         R"([{"variationId":7}])",
         nullptr,
         {"table.OnChangedVariation(7)"}},
        {"notEnoughBalance", "notEnoughBalance", R"([{}])", nullptr, {"table.OnNotEnoughBalance"}},
        {"standUpUser",
         "standUpUser",
         R"([{"playerId":4,"userName":"Asha","playerCount":2}])",
         nullptr,
         {"table.OnStandUpUser(4|Asha|2)"}},
        {"standUpUser without a count",
         "standUpUser",
         R"([{"playerId":4,"userName":"null","playerCount":"null"}])",
         nullptr,
         {"table.OnStandUpUser(4|null|-)"}},
        {"leave", "leave", R"([{"playerId":4,"userName":"Asha"}])", nullptr, {"table.OnLeave(4|Asha|-)"}},
        {"leaveSwitchedPlayer follows to the new table",
         "leaveSwitchedPlayer",
         R"([{"userId":80,"table_id":61}])",
         nullptr,
         {"table.OnLeaveSwitchedPlayer(80|61)", "net.DisconnectMySocket",
          "net.SetNamespaceForSocket(/table-61)",
          R"(emit:table:assignSocket:{"userId":77,"playerIndex":3,"userName":"Meera","balance":12000,"avatar":"GuestProfilePic_4","isOnConnectTime":false,"clientSeed":"<seed>"}:ack)"}},
        {"leaveSwitchedPlayer naming the user himself changes nothing",
         "leaveSwitchedPlayer",
         R"([{"userId":77,"table_id":61}])",
         nullptr,
         {}},
        {"autoPackedExitUser",
         "autoPackedExitUser",
         R"([{"playerId":4}])",
         nullptr,
         {"table.OnAutoPackedExitUser(4)"}},
        {"seatReconnecting",
         "seatReconnecting",
         R"([{"playerId":3,"userId":12,"reconnecting":true,"seconds":30}])",
         nullptr,
         {"table.OnSeatReconnecting(3|true)"}},
        {"purchaseChips",
         "purchaseChips",
         R"([{"playerId":3,"balance":17000}])",
         nullptr,
         {"table.OnPurchaseChips(3|17000)"}},
        {"uiStandup", "uiStandup", R"([{"playerId":3}])", nullptr, {"table.OnUiStandup(3)"}},
        {"packPing is answered at once",
         "packPing",
         R"([])",
         nullptr,
         {R"(emit:table:ACK packPing:{"userId":77,"playerId":3,"tableId":52}:ack)"}},
        {"leaveFuncPing is answered at once",
         "leaveFuncPing",
         R"([{"anything":1}])",
         nullptr,
         {"emit:table:ACK leaveFuncPing:-:ack"}},
        {"serverIssue shows the popup of the table screen in front",
         "serverIssue",
         R"([])",
         nullptr,
         {"table.ShowServerIssuePopup"}},
        {"serverIssue shows the popup of the lobby in front",
         "serverIssue",
         R"([])",
         [](NetTest& t) { t.g->currentScreenName = ScreenName::LobbyScreen; },
         {"lobby.ShowServerIssuePopup"}},
    };
    return rows;
}

// Feeds every row through the chosen path and compares the full call list.
TEST_P(TableEventTest, TableEventsReachTheirReceivers) {
    for (const auto& row : TableRows()) {
        SCOPED_TRACE(row.name);
        // Takes down what the framework or the previous row set up. Each TearDown is paired with
        // the SetUp below, and the framework's own TearDown closes the last row.
        TearDown();
        // Cleared between the two, so calls made while the old fixture goes away are not counted
        // for this row.
        calls.clear();
        // A virtual call, so it also restores the path parameter. A row that turned chat off, for
        // example, does not affect the next one.
        SetUp();
        // Has to follow SetUp, which would otherwise overwrite the state this prepares.
        if (row.setup) row.setup(*this);
        // True is expected even from rows without calls: a chat message that is switched off was
        // still understood.
        EXPECT_TRUE(Table(row.event, row.args));
        EXPECT_EQ(calls, Expand(row.expected));
    }
}

// A payload that can only be read leniently is still delivered, and its warnings name the event
// and the player, so the bad value can be traced.
TEST_P(TableEventTest, DecodeWarningsGoToThePlatformLoggerWithTheEventName) {
    logger.lines.clear();
    EXPECT_TRUE(Table("action", R"([{"potValue":12.5,"players":{"4":{"balance":"x"}}}])"));
    EXPECT_TRUE(logger.Contains("Table event action: "));
    EXPECT_TRUE(logger.Contains("balance of player 4"));
    // The warnings belong to the platform logger alone; the debug log must stay free of them.
    for (const std::string& line : LogLines()) EXPECT_EQ(line.find("balance of player"), std::string::npos);
}

TEST_P(TableEventTest, EveryTableEventHasADecodeRow) {
    // A set, since several rows may share an event, such as the two for tableInit.
    std::set<std::string> covered;
    for (const auto& row : TableRows()) covered.insert(row.event);
    // Starts from the channel's own list, so an event added there without a row in TableRows fails
    // here by name.
    for (auto name : TableChannelMessages::TableEventNames())
        EXPECT_TRUE(covered.count(std::string(name))) << name;
}

// The switch in memory and the stored setting must move together, in both directions.
TEST_P(TableEventTest, TableEntrySetsTheLimitSwitchAndItsStoredSetting) {
    EXPECT_TRUE(Table("tableInit", R"([{"isLimit":1}])"));
    EXPECT_TRUE(g->currGameIsLimitTable);
    EXPECT_EQ(Get(store, keys::currGameIsLimitTable), 1);
    // Only 1 turns the limit on. The second event also shows that the off state is written as 0
    // and does not leave the stored 1 behind.
    EXPECT_TRUE(Table("tableInit", R"([{"isLimit":2}])"));
    EXPECT_FALSE(g->currGameIsLimitTable);
    EXPECT_EQ(Get(store, keys::currGameIsLimitTable), 0);
}

// The move itself happens at once, while the message to the new table waits for the clock, so time
// is advanced by hand.
TEST_P(TableEventTest, FollowingASwitchedPlayerMovesToTheNewTableAndAnnouncesTheUserThere) {
    EXPECT_TRUE(Table("leaveSwitchedPlayer", R"([{"userId":80,"table_id":61}])"));
    EXPECT_EQ(g->runningGameTableId, 61);
    // Drops the calls of the move, which TableRows already covers, so that only the later
    // announcement remains.
    calls.clear();
    // Brackets the delay: nothing may be sent at 3.9, and the message must be out at 4.1.
    Advance(3.9);
    EXPECT_TRUE(calls.empty());
    Advance(0.2);
    EXPECT_EQ(
        calls,
        (Calls{
            R"(emit:table:dealerMsg:{"msg":"@@_will_join_from_new_round","name1":"Meera","name2":"","isDisplayOnTop":false}:ack)"}));
}

// The four events share one log, so their lines are compared as one list, with exact wording and
// order.
TEST_P(TableEventTest, ReceiveLinesGoToTheDebugLog) {
    Table("action", R"([{"potValue":2}])");
    Table("roundInit", R"([{"players":{"3":{}}}])");
    Table("dealerMsg", R"([{"msg":"x","isDisplayOnTop":true}])");
    Table("packPing", "[]");
    // The action line repeats the payload as {"potValue":2} on both paths, so reading in place
    // must still be able to give the payload's text. The one entry in roundInit gives player count
    // 1, and packPing logs its reception before its answer.
    EXPECT_EQ(LogLines(),
              (Calls{"Receiving action", R"(In Action: Res Value:{"potValue":2})", "Receiving roundinit",
                     "Receiving roundinit: playercount greater than 0", "Receiving roundinit: playercount 1",
                     "Receiving dealermsg--Message:x-displayontop:true", "Receiving packping",
                     "sending Ack packping"}));
}

// Bad input must leave three traces: not handled, no receiver call, and at least one line in the
// platform log.
TEST_P(TableEventTest, BadTableInputIsLoggedAndDropped) {
    struct Row {
        const char* name;
        const char* event;
        // Kept as JSON rather than text because one row passes an object instead of an argument
        // list, which the in-place path cannot express.
        Json args;
    };
    const Row rows[] = {
        {"payload is text", "action", Json::parse(R"(["oops"])")},
        {"no payload", "tableInit", Json::array()},
        {"payload is a list where an object is expected", "chat", Json::parse(R"([[1,2]])")},
        {"payload is null", "roundComplete", Json::parse(R"([null])")},
        {"arguments are not a list", "timer", Json::object()},
        {"unknown event", "dropEverything", Json::parse(R"([{}])")},
        {"empty event name", "", Json::parse(R"([{}])")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        // Emptied for each row, so a line logged for an earlier one cannot satisfy the check
        // below.
        logger.lines.clear();
        if (inPlace && !row.args.is_array()) continue;  // the wire's arguments are always a list
        // In place, the arguments are turned back into text for Table; from the tree they go to
        // the channel directly, so the object row arrives as it is.
        EXPECT_FALSE(inPlace ? Table(row.event, row.args.dump())
                             : tableChannel->DispatchTableEvent(row.event, row.args));
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(logger.lines.empty());
    }
    // the channel goes on
    EXPECT_TRUE(Table("timer", R"([{"timer":3}])"));
    EXPECT_EQ(calls, (Calls{"table.OnTimer(currentPlayerId=0 playerId=0 timer=3 preSideShowRequest=false)"}));
}

TEST_P(TableEventTest, AReceiverThatFailsLosesOnlyThatEvent) {
    // Makes the table receiver throw when the event arrives, which tests a failure after decoding
    // has succeeded.
    table.throwOnTableInit = true;
    // The exception must stop at the dispatch: the caller gets false, and the log names the event.
    EXPECT_FALSE(Table("tableInit", R"([{"players":{"3":{}}}])"));
    EXPECT_TRUE(logger.Contains("tableInit failed"));
    calls.clear();
    // The following event goes through the same channel and receiver, so one failure must not
    // disable either of them.
    EXPECT_TRUE(Table("timer", R"([{"timer":3}])"));
    EXPECT_EQ(calls, (Calls{"table.OnTimer(currentPlayerId=0 playerId=0 timer=3 preSideShowRequest=false)"}));
}

TEST_P(TableEventTest, EventsWithoutAScreenAreDropped) {
    // Cleared after the channels were built, so they have to look the receivers up at each event
    // and not remember them from construction.
    receivers.table = nullptr;
    receivers.lobby = nullptr;
    // Still handled: the event was valid and merely had nobody to go to, which differs from the
    // false that bad input gives.
    EXPECT_TRUE(Table("action", R"([{"potValue":2}])"));
    EXPECT_TRUE(Table("changeTable", R"([{}])"));
    EXPECT_TRUE(Global("redeemBonus", R"([{}])"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(logger.Contains("dropped: no table screen"));
}

// ---------------------------------------------------------------------------------------------------------
// Incoming global events.

struct GlobalRow {
    const char* name;
    const char* event;
    const char* args;
    std::function<void(NetTest&)> setup;
    Calls expected;
    // Runs after the calls are compared; nullptr when the calls say everything.
    std::function<void(NetTest&)> check;
};

// The rows can stay local here, since the coverage check stands at the end of the same test.
TEST_F(MessageCatalogueTest, GlobalEventsReachTheLobby) {
    const std::vector<GlobalRow> rows = {
        {"dailyRewards replaces the balance",
         "dailyRewards",
         R"([{"balance":25000}])",
         nullptr,
         {"lobby.OnDailyRewards(25000)"},
         [](NetTest& t) {
             // The new balance goes to the session and to the store, where it is kept as text.
             EXPECT_EQ(t.g->myBalance, 25000);
             EXPECT_EQ(Get(t.store, keys::myBalance), "25000");
         }},
        {"dailyRewards with balance 0",
         "dailyRewards",
         R"([{"balance":0}])",
         nullptr,
         {"lobby.OnDailyRewards(0)"},
         [](NetTest& t) { EXPECT_EQ(Get(t.store, keys::myBalance), "0"); }},
        {"dailyRewards without a balance keeps the current one",
         "dailyRewards",
         R"([{"bonus":5}])",
         nullptr,
         {},
         [](NetTest& t) {
             EXPECT_EQ(t.g->myBalance, 12000);
             // The key must not even exist: writing the unchanged 12000 or a 0 would also count as
             // a wrong reaction.
             EXPECT_FALSE(t.store.HasKey(keys::myBalance.name));
         }},
        {"pvtTableInvitations hands on the list",
         "pvtTableInvitations",
         R"([[{"tableId":9}]])",
         nullptr,
         {R"(lobby.HandlePvtTableInvitations([{"tableId":9}]))"},
         nullptr},
        {"pvtTableInvitationsCount",
         "pvtTableInvitationsCount",
         R"([{"count":3}])",
         nullptr,
         {"lobby.RefreshPvtTableInvitationCount(3)"},
         nullptr},
        {"purchaseVariations",
         "purchaseVariations",
         R"([{"status":"true"}])",
         nullptr,
         {R"(lobby.UnlockBuyVariation({"status":"true"}))"},
         nullptr},
        {"pvtInviteResponseACK",
         "pvtInviteResponseACK",
         R"([{"status":"true"}])",
         nullptr,
         {R"(lobby.HandlePvtTableResponseACK({"status":"true"}))"},
         nullptr},
        {"redeemBonus with a balance gives it to the wallet",
         "redeemBonus",
         R"([{"chips":500,"balance":12500}])",
         nullptr,
         {"lobby.OnRedeemBonus(12500)"},
         [](NetTest& t) { EXPECT_EQ(t.g->myBalance, 12500); }},
        {"redeemBonus without a balance keeps the current one",
         "redeemBonus",
         R"([{"chips":500}])",
         nullptr,
         {"lobby.OnRedeemBonus(-)"},
         [](NetTest& t) { EXPECT_EQ(t.g->myBalance, 12000); }},
        {"editChipsByAdmin while at the table",
         "editChipsByAdmin",
         R"([{"balance":"250000"}])",
         nullptr,
         {"lobby.OnChipsEditedByAdmin(250000)"},
         [](NetTest& t) {
             // The amount arrives as text and is accepted because all of it is a whole number.
             EXPECT_EQ(t.g->myBalance, 250000);
             EXPECT_EQ(Get(t.store, keys::myBalance), "250000");
         }},
        {"editChipsByAdmin with a balance that is not a whole number is dropped",
         "editChipsByAdmin",
         R"([{"balance":"12abc"}])",
         nullptr,
         {},
         [](NetTest& t) {
             // Reading must cover the whole text. Stopping at the first letter would turn "12abc"
             // into a balance of 12.
             EXPECT_EQ(t.g->myBalance, 12000);
             EXPECT_FALSE(t.store.HasKey(keys::myBalance.name));
         }},
        {"autoLogout of a disabled user while playing",
         "autoLogout",
         R"([{"reason":"user_disabled"}])",
         nullptr,
         {"lobby.OnLogout", "lobby.RefreshScreenUI", "launch.Hide", "lobby.Show", "table.OnSignedOut",
          "launch.OnSignedOutByServer({account_inactive_by_admin})"},
         [](NetTest& t) {
             // For a disabled account the user id and the avatar are reset as well, so the session
             // no longer belongs to that user.
             EXPECT_EQ(t.g->myUserId, 0);
             EXPECT_EQ(t.g->myAvatarUrl, "GuestProfilePic_1");
             EXPECT_EQ(t.g->currentScreenName, ScreenName::LaunchScreen);
         }},
        {"autoLogout of a deleted user in the lobby",
         "autoLogout",
         R"([{"reason":"user_deleted"}])",
         [](NetTest& t) { t.g->currentScreenName = ScreenName::LobbyScreen; },
         {"lobby.OnLogout", "lobby.RefreshScreenUI", "launch.Hide", "lobby.Show", "table.OnSignedOut",
          "launch.OnSignedOutByServer({account_deleted_by_admin})"},
         nullptr},
        {"autoLogout of an ended session while playing leaves the table and says why",
         "autoLogout",
         R"([{"reason":"session_ended"}])",
         nullptr,
         {"lobby.OnLogout", "table.OnSignOutLeavesTable", "launch.Hide", "lobby.Show", "table.OnSignedOut",
          "launch.OnSignedOutByServer({session_ended})"},
         [](NetTest& t) {
             // An ended session leads to the launch screen too, but the user id stays, unlike for
             // a disabled account.
             EXPECT_EQ(t.g->myUserId, 77);
             EXPECT_EQ(t.g->currentScreenName, ScreenName::LaunchScreen);
         }},
        {"autoLogout for another reason while playing leaves the table, without a message",
         "autoLogout",
         R"([{"reason":"token_expired"}])",
         nullptr,
         {"lobby.OnLogout", "table.OnSignOutLeavesTable", "launch.Hide", "lobby.Show", "table.OnSignedOut",
          "launch.OnSignedOutByServer(-)"},
         [](NetTest& t) {
             // A reason without a message of its own takes the same steps as an ended session;
             // only the launch screen gets "-" in place of a text.
             EXPECT_EQ(t.g->myUserId, 77);
             EXPECT_EQ(t.g->currentScreenName, ScreenName::LaunchScreen);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same rebuilding as in the table test. It matters more here, since a sign-out row
        // changes the user, the screen and the balance that later rows start from.
        TearDown();
        calls.clear();
        SetUp();
        if (row.setup) row.setup(*this);
        const bool handled = Global(row.event, row.args);
        EXPECT_EQ(calls, Expand(row.expected));
        if (row.check) row.check(*this);
        // The return value is checked only for rows that expect calls; for the others, the calls
        // and the check are what is asserted.
        if (!row.expected.empty()) {
            EXPECT_TRUE(handled);
        }
    }
    // Every event the global channel names must appear in a row, as for the table's events.
    std::set<std::string> covered;
    for (const auto& row : rows) covered.insert(row.event);
    for (auto name : GlobalChannelMessages::GlobalEventNames())
        EXPECT_TRUE(covered.count(std::string(name))) << name;
}

// Covers text where an object is needed, no arguments at all, a number where a list is needed, and
// an unknown name.
TEST_F(MessageCatalogueTest, BadGlobalInputIsLoggedAndDropped) {
    EXPECT_FALSE(Global("dailyRewards", R"(["25000"])"));
    EXPECT_FALSE(Global("autoLogout", R"([])"));
    EXPECT_FALSE(Global("pvtTableInvitations", R"([7])"));
    EXPECT_FALSE(Global("somethingNew", R"([{}])"));
    EXPECT_TRUE(calls.empty());
    // An autoLogout without a payload must not sign the user out.
    EXPECT_EQ(g->myUserId, 77);
    EXPECT_TRUE(logger.Contains("Unknown global event dropped: somethingNew"));
}

// ---------------------------------------------------------------------------------------------------------
// Outgoing: event, exact payload, ack flag and debug-log line.

struct SendRow {
    const char* name;
    // Takes the fixture itself, so a row can switch a socket off before it sends.
    std::function<void(MessageCatalogueTest&)> send;
    Calls expected;
    const char* logLine;  // last debug-log line; null when nothing is written
};

// Payloads are compared as text, so the order of the keys and the type of each value are part of
// what is checked: 77 and "77" would differ.
TEST_F(MessageCatalogueTest, SendOperationsEmitTheirPayloads) {
    const std::vector<SendRow> rows = {
        {"assignSocket",
         [](MessageCatalogueTest& t) {
             t.tableChannel->SendMyPlayerUserIdToServer(77, 3, "Meera", 12000, "pic/7.png", true);
         },
         {R"(emit:table:assignSocket:{"userId":77,"playerIndex":3,"userName":"Meera","balance":12000,"avatar":"pic/7.png","isOnConnectTime":true,"clientSeed":"<seed>"}:ack)"},
         "Emitting assignsocket"},
        {"leave",
         [](MessageCatalogueTest& t) { t.tableChannel->LeaveTableFromServer(); },
         {"emit:table:leave:-:ack"},
         "Emitting Leave"},
        {"leave without a table socket is skipped",
         [](MessageCatalogueTest& t) {
             // Without a table socket the operation must neither send nor write a log line, hence
             // the null below.
             t.emitter.hasTable = false;
             t.tableChannel->LeaveTableFromServer();
         },
         {},
         nullptr},
        {"roundStart",
         [](MessageCatalogueTest& t) { t.tableChannel->RoundStartToServer(); },
         {"emit:table:roundStart:-:ack"},
         "Emitting roundStart"},
        {"action",
         [](MessageCatalogueTest& t) {
             t.tableChannel->SendPlayerActionDataToServer(3, action_words::kRaise, 2);
         },
         {R"(emit:table:action:{"playerId":3,"action":"raise","xFactor":2}:ack)"},
         "Emitting action--action:raise-xFactor:2"},
        {"side-show-client-response",
         [](MessageCatalogueTest& t) {
             t.tableChannel->SendSideShowClientResponseDataToServer("true", "Meera");
         },
         {R"(emit:table:side-show-client-response:{"response":"true","userName":"Meera"}:ack)"},
         "Emitting side-show-client-response"},
        {"cardSeen",
         [](MessageCatalogueTest& t) { t.tableChannel->SendCardSeenDataToServer(3); },
         {R"(emit:table:cardSeen:{"playerId":3}:ack)"},
         "Emitting cardSeen"},
        {"changePrivateType without ack",
         [](MessageCatalogueTest& t) {
             // Ends in noack: this message, like selectedVariation and seatInUser, is sent without
             // a callback for an answer.
             t.tableChannel->SendChangedVariationTypeForPvtTableDataToServer(false);
         },
         {R"(emit:table:changePrivateType:{"isAllVariations":false}:noack)"},
         "Emitting changePrivateType"},
        {"selectedVariation without ack",
         [](MessageCatalogueTest& t) { t.tableChannel->SendSelectedVariationDataToServer("7", 12, 4); },
         {R"(emit:table:selectedVariation:{"selectedVariationCode":"7","selectedVariationDealType":12,"selectedVariationCardCount":4}:noack)"},
         "Emitting selectedVariation"},
        {"seatInUser without ack",
         [](MessageCatalogueTest& t) { t.tableChannel->SendSeatInUserDataToServer(77, 52); },
         {R"(emit:table:seatInUser:{"userId":77,"tableId":52}:noack)"},
         "Emitting seatInUser"},
        {"chat",
         [](MessageCatalogueTest& t) { t.tableChannel->SendChatDataToServer(3, "Meera", "hi all"); },
         {R"(emit:table:chat:{"senderPlayerIndex":3,"senderUserName":"Meera","message":"hi all"}:ack)"},
         "Emitting chat"},
        {"dealerMsg",
         [](MessageCatalogueTest& t) {
             t.tableChannel->SendDealerMessageDataToServer("@@_has_left_table", "Meera", "", true);
         },
         {R"(emit:table:dealerMsg:{"msg":"@@_has_left_table","name1":"Meera","name2":"","isDisplayOnTop":true}:ack)"},
         "Emitting dealerMsg--isDisplayOnTop:True-msg:@@_has_left_table"},
        {"animationBroadcast of a bet",
         [](MessageCatalogueTest& t) {
             // The helper builds the animData object, and its shape depends on the animation type:
             // a bet carries betAmount, a show carries showActionUserName.
             t.tableChannel->SendBroadcastAnimationDataToServer(
                 3, animation_types::kBetAmountBoxAnim, TableChannelMessages::BetAmountBoxAnimData(400));
         },
         {R"(emit:table:animationBroadcast:{"playerIndex":3,"animationType":"BetAmountBoxAnim","animData":{"betAmount":400}}:ack)"},
         "Emitting animationBroadcast"},
        {"animationBroadcast of a show",
         [](MessageCatalogueTest& t) {
             t.tableChannel->SendBroadcastAnimationDataToServer(
                 3, animation_types::kShowActionAnim, TableChannelMessages::ShowActionAnimData("Meera"));
         },
         {R"(emit:table:animationBroadcast:{"playerIndex":3,"animationType":"ShowActionAnim","animData":{"showActionUserName":"Meera"}}:ack)"},
         "Emitting animationBroadcast"},
        {"stand-up",
         [](MessageCatalogueTest& t) { t.tableChannel->SendStandUpUserDataToServer(3); },
         {R"(emit:table:stand-up:{"playerId":3}:ack)"},
         "Emitting stand-up"},
        {"pvtTableInvite",
         [](MessageCatalogueTest& t) {
             t.tableChannel->SendPvtTableInviteUserDataToServer("fb-123", 77, "Meera", 52);
         },
         {R"(emit:table:pvtTableInvite:{"fbId":"fb-123","userId":77,"sender":"Meera","tableId":52}:ack)"},
         "Emitting pvtTableInvite"},
        {"purchaseChips at the table",
         [](MessageCatalogueTest& t) { t.tableChannel->ProductPurchasedInformToServer(5000); },
         {R"(emit:table:purchaseChips:{"userId":77,"playerId":3,"chips":5000}:ack)"},
         "Emitting purchaseChips"},
        {"userConnected",
         [](MessageCatalogueTest& t) { t.globalChannel->UserConnetToGlobal(77); },
         {R"(emit:global:userConnected:{"userId":77}:ack)"},
         "Emitting Userconnected"},
        {"userConnected without a global socket is skipped but logged",
         [](MessageCatalogueTest& t) {
             // The opposite of leaving without a table socket: nothing is sent, but the log line
             // is still written.
             t.emitter.hasGlobal = false;
             t.globalChannel->UserConnetToGlobal(77);
         },
         {},
         "Emitting Userconnected"},
        {"getPvtInvitations",
         [](MessageCatalogueTest& t) { t.globalChannel->GetPvtTableInvitationsFromGlobal(77); },
         {R"(emit:global:getPvtInvitations:{"userId":77}:ack)"},
         "Emitting getPvtInvitations"},
        {"pvtInviteResponse",
         [](MessageCatalogueTest& t) {
             t.globalChannel->SendAcceptPvtTableInvitationToGlobal(77, 61, "accepted");
         },
         {R"(emit:global:pvtInviteResponse:{"version":"1.0.0","userId":77,"tableId":61,"inviteStatus":"accepted"}:ack)"},
         "Emitting pvtInviteResponse--tableId:61-InvitationStatus:accepted"},
        {"redeemBonus",
         [](MessageCatalogueTest& t) { t.globalChannel->GetRedeemBonusFromGlobal(77); },
         {R"(emit:global:redeemBonus:{"userId":77}:ack)"},
         "Emitting redeemBonus"},
        {"purchaseVariations",
         [](MessageCatalogueTest& t) { t.globalChannel->VariationPurchasedInformToServerFromGlobal("14"); },
         {R"(emit:global:purchaseVariations:{"iUserId":77,"iVariationId":14}:ack)"},
         "Emitting purchaseVariations--iVariationId:14"},
        {"purchaseVariations with a code that is no number is not sent",
         [](MessageCatalogueTest& t) { t.globalChannel->VariationPurchasedInformToServerFromGlobal("14b"); },
         {},
         nullptr},
        {"purchaseChips in the lobby",
         [](MessageCatalogueTest& t) { t.globalChannel->ProductPurchasedInformToServerFromGlobal(5000); },
         {R"(emit:global:purchaseChips:{"userId":77,"chips":5000}:ack)"},
         "Emitting purchaseChips--purchasedChips:5000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        // Only this row's lines may remain, because the last line is compared and null requires an
        // empty log.
        g->sbLog.clear();
        // The fixture is not rebuilt between these rows, so the sockets that a row switched off
        // must be switched on again.
        emitter.hasGlobal = emitter.hasTable = true;
        row.send(*this);
        EXPECT_EQ(calls, row.expected);
        auto lines = LogLines();
        if (row.logLine) {
            ASSERT_FALSE(lines.empty());
            // Only the final line is compared; an operation may write others before it.
            EXPECT_EQ(lines.back(), row.logLine);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

// The user's own cards come back in the acknowledgement of cardSeen, not as an event, so the
// callback has to reach the table screen as well.
TEST_F(MessageCatalogueTest, TheCardSeenAcknowledgementCarriesTheUsersHand) {
    tableChannel->SendCardSeenDataToServer(3);
    // The emitter keeps each callback instead of calling it, so the test can play the server's
    // answer. The assertion guards acks[0] below.
    ASSERT_EQ(emitter.acks.size(), 1u);
    calls.clear();
    // The answer has the form of an argument list with the record as its first element.
    emitter.acks[0](Json::parse(R"([{"cards":{"playerHands":[{"rank":14}]},"isSideShowPossible":"true"}])"));
    // The answer names no player and no stakes, so they read as 0 and "-"; the text "true" turns
    // side show on, and show, not sent, is false.
    EXPECT_EQ(calls, (Calls{"table.OnCardSeen(player 0 1 cards type 0 stakes - show false side show true)"}));
    EXPECT_EQ(LogLines().back(), "Emit(cardSeen): In callback...");
    calls.clear();
    emitter.acks[0](Json::parse(R"(["not a hand"])"));  // an acknowledgement without a record is dropped
    emitter.acks[0](Json::array());
    EXPECT_TRUE(calls.empty());
}

// Chat and leave ask for an acknowledgement but do nothing with its content.
TEST_F(MessageCatalogueTest, OtherAcknowledgementsAreIgnored) {
    tableChannel->SendChatDataToServer(3, "Meera", "hi");
    tableChannel->LeaveTableFromServer();
    // Ensures that both callbacks were registered; with none, the loop below would pass without
    // testing anything.
    ASSERT_EQ(emitter.acks.size(), 2u);
    // Removes the two emitted messages, so anything left afterwards comes from the callbacks.
    calls.clear();
    for (auto& ack : emitter.acks) ack(Json::parse(R"([{"anything":true}])"));
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace mirvo::test
