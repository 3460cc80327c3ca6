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

struct MessageCatalogueTest : NetTest {
    RecordingEmitter emitter{calls};
    std::unique_ptr<TestTableChannel> tableChannel;
    std::unique_ptr<GlobalChannelMessages> globalChannel;

    void SetUp() override {
        NetTest::SetUp();
        tableChannel = std::make_unique<TestTableChannel>(*g, emitter, receivers, calls);
        globalChannel = std::make_unique<GlobalChannelMessages>(*g, emitter, receivers);
    }
    void TearDown() override {
        tableChannel.reset();
        globalChannel.reset();
        NetTest::TearDown();
    }

    bool Table(const std::string& event, const std::string& argsJson) {
        return tableChannel->DispatchTableEvent(event, Json::parse(argsJson));
    }
    bool Global(const std::string& event, const std::string& argsJson) {
        return globalChannel->DispatchGlobalEvent(event, Json::parse(argsJson));
    }
};

// ---------------------------------------------------------------------------------------------------------
// Incoming table events: which receiver operation gets which arguments.

struct DecodeRow {
    const char* name;
    const char* event;
    const char* args;  // the event's argument array
    std::function<void(NetTest&)> setup;
    Calls expected;
};

const std::vector<DecodeRow>& TableRows() {
    static const std::vector<DecodeRow> rows = {
        {"tableInit seats the players of a limit table",
         "tableInit",
         R"([{"isLimit":1,"bet":800,"pot":6400,"boot":50.5,"blind":4,"chaal":8,"potValue":150,"betAmount":25,
              "players":{"3":{"id":3}}}])",
         nullptr,
         {"table.DisplayDealerMessage({waiting_for_new_player}||)",
          "table.SetTableLimits(800|6400|50|4|8|150|25)", "table.RefreshGamePlayTableInitData",
          R"(table.PlayerInitialization({"isLimit":1,"bet":800,"pot":6400,"boot":50.5,"blind":4,"chaal":8,"potValue":150,"betAmount":25,"players":{"3":{"id":3}}}))"}},
        {"tableInit for a Facebook user without players: no waiting message, nobody seated",
         "tableInit",
         R"([{"isLimit":0,"bet":0,"pot":0,"boot":10,"blind":4,"chaal":8,"players":{}}])",
         [](NetTest& t) { Set(t.store, keys::userLastClickedBtnType, "fbBtn"); },
         {"table.SetTableLimits(0|0|10|4|8|0|0)", "table.RefreshGamePlayTableInitData"}},
        {"roundInit with two players opens the new-round popup and keeps the back button disabled",
         "roundInit",
         R"([{"bet":800,"pot":6400,"boot":50,"blind":4,"chaal":8,"potValue":99,"players":{"3":{},"4":{}}}])",
         nullptr,
         {"table.SetTableLimits(800|6400|50|4|8|-|-)", "table.RefreshGamePlayTableInitData",
          R"(table.PlayerInitialization({"bet":800,"pot":6400,"boot":50,"blind":4,"chaal":8,"potValue":99,"players":{"3":{},"4":{}}}))",
          "table.CollectInitialBootAmountFromAllUsers", "table.ShowNewRoundBeginPopup",
          "table.HideBackBtnPopup", "table.HideCloseBtn", "table.SetBackBtnInteractable(false)",
          "table.ClearTableMessageText"}},
        {"roundInit with one player: boot collected, no popup, back button shown and enabled",
         "roundInit",
         R"([{"boot":50,"players":{"3":{}}}])",
         nullptr,
         {"table.SetTableLimits(0|0|50|0|0|-|-)", "table.RefreshGamePlayTableInitData",
          R"(table.PlayerInitialization({"boot":50,"players":{"3":{}}}))",
          "table.CollectInitialBootAmountFromAllUsers", "table.HideBackBtnPopup", "table.HideCloseBtn",
          "table.SetBackBtnInteractable(false)", "table.ShowBackBtn", "table.SetBackBtnInteractable(true)",
          "table.ClearTableMessageText"}},
        {"roundInit without players seats nobody",
         "roundInit",
         R"([{"boot":50}])",
         nullptr,
         {"table.SetTableLimits(0|0|50|0|0|-|-)", "table.RefreshGamePlayTableInitData",
          "table.HideBackBtnPopup", "table.HideCloseBtn", "table.SetBackBtnInteractable(false)",
          "table.ClearTableMessageText"}},
        {"changeTable goes to the lobby",
         "changeTable",
         R"([{"status":"true","data":{"id":61}}])",
         nullptr,
         {R"(lobby.HandleChangeTableResponse({"status":"true","data":{"id":61}}))"}},
        {"action in the plain game is merged into the snapshot",
         "action",
         R"([{"currentPlayerId":4,"potValue":300}])",
         nullptr,
         {R"(table.RefreshGameData(snapshot|-|{"currentPlayerId":4,"potValue":300}))",
          "table.PunchActionPlayerCumulativeBetAmount"}},
        {"action with deal type 12 in the plain game is still merged",
         "action",
         R"([{"currentPlayerId":4}])",
         [](NetTest& t) {
             t.g->currSelectedVairationDealType = 12;
             t.g->gameMode = GameMode::PureTeenPatti;
         },
         {R"(table.RefreshGameData(snapshot|-|{"currentPlayerId":4}))",
          "table.PunchActionPlayerCumulativeBetAmount"}},
        {"action with deal type 12 in the variations game is drawn as a whole record",
         "action",
         R"([{"currentPlayerId":4,"players":{}}])",
         [](NetTest& t) {
             t.g->currSelectedVairationDealType = 12;
             t.g->gameMode = GameMode::VariationsDhamaal;
         },
         {R"(table.RefreshGameData({"currentPlayerId":4,"players":{}}|-|-))",
          "table.PunchActionPlayerCumulativeBetAmount"}},
        {"action with deal type 12 at a private table is drawn as a whole record",
         "action",
         R"([{"currentPlayerId":5}])",
         [](NetTest& t) {
             t.g->currSelectedVairationDealType = 12;
             t.g->gameMode = GameMode::PrivateYaarDost;
         },
         {R"(table.RefreshGameData({"currentPlayerId":5}|-|-))",
          "table.PunchActionPlayerCumulativeBetAmount"}},
        {"action with another deal type in the variations game is merged",
         "action",
         R"([{"currentPlayerId":4}])",
         [](NetTest& t) {
             t.g->currSelectedVairationDealType = 5;
             t.g->gameMode = GameMode::VariationsDhamaal;
         },
         {R"(table.RefreshGameData(snapshot|-|{"currentPlayerId":4}))",
          "table.PunchActionPlayerCumulativeBetAmount"}},
        {"side-show-request",
         "side-show-request",
         R"([{"who":3,"whom":4,"whoBalance":900}])",
         nullptr,
         {R"(table.HandleSideShowRequest({"who":3,"whom":4,"whoBalance":900}))"}},
        {"side-show-server-response",
         "side-show-server-response",
         R"([{"winnerPlayerId":4}])",
         nullptr,
         {R"(table.OnSideShowServerResponse({"winnerPlayerId":4}))"}},
        {"side-show-close reads nothing", "side-show-close", R"([])", nullptr, {"table.HideSideShowPopup"}},
        {"card-seen",
         "card-seen",
         R"([{"cards":[1]}])",
         nullptr,
         {R"(table.SetPlayerCardsUI({"cards":[1]}))"}},
        {"cardSeenPlayer",
         "cardSeenPlayer",
         R"([{"playerId":4}])",
         nullptr,
         {R"(table.SetCardSeenImage({"playerId":4}))"}},
        {"recalculate refreshes the snapshot with the recalculation",
         "recalculate",
         R"([{"currentPlayerId":4,"potValue":10}])",
         nullptr,
         {"table.HideNewRoundBeginPopup",
          R"(table.RefreshGameData(snapshot|{"currentPlayerId":4,"potValue":10}|-))",
          "table.SetBackBtnInteractable(true)"}},
        {"timer",
         "timer",
         R"([{"playerId":4,"timer":12}])",
         nullptr,
         {R"(table.RefreshPlayerTimeData({"playerId":4,"timer":12}))"}},
        {"roundComplete declares the current player with his hand type",
         "roundComplete",
         R"([{"currentPlayerId":4}])",
         [](NetTest& t) {
             static_cast<RecordingTable&>(*t.receivers.table).snapshot = Json::parse(
                 R"({"players":{"3":{"id":3,"cards":{"finalHands":{"handType":2}}},
                                "4":{"id":4,"cards":{"finalHands":{"handType":5}}}}})");
         },
         {R"(table.MergeData({"currentPlayerId":4}))", "table.DeclareWinner([4]|5)"}},
        {"roundComplete whose winner matches no entry declares hand type 0",
         "roundComplete",
         R"([{"currentPlayerId":9}])",
         [](NetTest& t) {
             static_cast<RecordingTable&>(*t.receivers.table).snapshot =
                 Json::parse(R"({"players":{"3":{"id":3,"cards":{"finalHands":{"handType":2}}}}})");
         },
         {R"(table.MergeData({"currentPlayerId":9}))", "table.DeclareWinner([9]|0)"}},
        {"roundComplete with players of the wrong shape still declares the winner",
         "roundComplete",
         R"([{"currentPlayerId":4,"players":"junk"}])",
         nullptr,
         {R"(table.MergeData({"currentPlayerId":4,"players":"junk"}))", "table.DeclareWinner([4]|0)"}},
        {"allCards",
         "allCards",
         R"([{"cards":{}}])",
         nullptr,
         {R"(table.SetShowAllPlayersCardsUI({"cards":{}}))"}},
        {"tableCards takes a list",
         "tableCards",
         R"([[{"rank":1}]])",
         nullptr,
         {R"(table.SetTableCardsUI([{"rank":1}]))"}},
        {"set-cards", "set-cards", R"([{"cards":[]}])", nullptr, {R"(table.SetCards({"cards":[]}))"}},
        {"faceup",
         "faceup",
         R"([{"playerId":4,"cards":[]}])",
         nullptr,
         {R"(table.SetFaceUpCardsUI({"playerId":4,"cards":[]}))"}},
        {"seatInServerResponse",
         "seatInServerResponse",
         R"([{"status":"true","userId":77}])",
         nullptr,
         {R"(table.HandleSeatInServerResponse({"status":"true","userId":77}))"}},
        {"seatInPlayerBroadcast of another user seats him",
         "seatInPlayerBroadcast",
         R"([{"userId":80,"playerIndex":5}])",
         nullptr,
         {R"(table.DirectSeatMyPlayerForOtherUserScreen({"userId":80,"playerIndex":5}))"}},
        {"the user's own seatInPlayerBroadcast is ignored",
         "seatInPlayerBroadcast",
         R"([{"userId":77,"playerIndex":3}])",
         nullptr,
         {}},
        {"chat",
         "chat",
         R"([{"senderPlayerIndex":2,"senderUserName":"Asha","message":"hello"}])",
         nullptr,
         {"table.CreateChatMessage(2|Asha|hello)"}},
        {"chat with chat switched off leaves no trace",
         "chat",
         R"([{"senderPlayerIndex":2,"senderUserName":"Asha","message":"hello"}])",
         [](NetTest& t) { t.g->isChatMessageOn = false; },
         {}},
        {"chat with values of the wrong types reads them leniently",
         "chat",
         R"([{"senderPlayerIndex":"x","senderUserName":5,"message":null}])",
         nullptr,
         {"table.CreateChatMessage(0|5|)"}},
        {"animationBroadcast",
         "animationBroadcast",
         R"([{"playerIndex":1,"animationType":"BetAmountBoxAnim","animData":{"betAmount":50.0}}])",
         nullptr,
         {R"(table.DoBroadcastAnimation(1|BetAmountBoxAnim|{"betAmount":50.0}))"}},
        {"dealerMsg on top",
         "dealerMsg",
         R"([{"msg":"@@_has_left_table","name1":"Asha","name2":"","isDisplayOnTop":true}])",
         nullptr,
         {"table.DisplayDealerMessageOnTop({@@_has_left_table}|Asha|)"}},
        {"dealerMsg below",
         "dealerMsg",
         R"([{"msg":"@@_will_join_from_new_round","name1":"Ravi","name2":"Asha","isDisplayOnTop":false}])",
         nullptr,
         {"table.DisplayDealerMessage({@@_will_join_from_new_round}|Ravi|Asha)"}},
        {"dealerMsg with a code the table lacks shows an empty text",
         "dealerMsg",
         R"([{"msg":"no_such_code_anywhere","name1":"Ravi"}])",
         nullptr,
         {"table.DisplayDealerMessage(|Ravi|)"}},
        {"openVariationPopup for the user opens the pick popup",
         "openVariationPopup",
         R"([{"playerIndex":3,"playerName":"Meera","avatar":"GuestProfilePic_4"}])",
         nullptr,
         {"table.ShowPickVariationsPopup"}},
        {"openVariationPopup for another player shows who chooses",
         "openVariationPopup",
         R"([{"playerIndex":4,"playerName":"Ravi","avatar":"GuestProfilePic_2"}])",
         nullptr,
         {"table.SetPickedVariationUser(Ravi|GuestProfilePic_2)", "table.ShowPickVariationsWaitingPopup"}},
        {"variationPopupTimer",
         "variationPopupTimer",
         R"([{"timer":19}])",
         nullptr,
         {R"(table.RefreshVariationPopupTimer({"timer":19}))"}},
        {"closeVariationPopup",
         "closeVariationPopup",
         R"([])",
         nullptr,
         {"table.StopVariationPopupTimer", "table.HidePickVariationsPopup",
          "table.HidePickVariationsWaitingPopup"}},
        {"changedVariation",
         "changedVariation",
         R"([{"variationId":7}])",
         nullptr,
         {R"(table.RefreshChangedVariationData({"variationId":7}))", "table.ShowCurrVariationInfoPopup"}},
        {"notEnoughBalance",
         "notEnoughBalance",
         R"([{}])",
         nullptr,
         {"table.DisplayDealerMessage({not_enough_balance}||)", "table.ShowQuickIAPPopup",
          "table.PunchQuickIAPBox"}},
        {"standUpUser names who stood up",
         "standUpUser",
         R"([{"playerId":4,"userName":"Asha","playerCount":2}])",
         nullptr,
         {"table.DisplayDealerMessageOnTop({@@_has_standup_from_round}|Asha|)",
          R"(table.AfterTableLeaveRefreshUI({"playerId":4,"userName":"Asha","playerCount":2}))"}},
        {"standUpUser without a name only refreshes the seats",
         "standUpUser",
         R"([{"playerId":4,"userName":"null","playerCount":"null"}])",
         nullptr,
         {R"(table.AfterTableLeaveRefreshUI({"playerId":4,"userName":"null","playerCount":"null"}))"}},
        {"leave names who left",
         "leave",
         R"([{"playerId":4,"userName":"Asha"}])",
         nullptr,
         {"table.DisplayDealerMessageOnTop({@@_has_left_table}|Asha|)",
          R"(table.AfterTableLeaveRefreshUI({"playerId":4,"userName":"Asha"}))"}},
        {"leaveSwitchedPlayer follows to the new table",
         "leaveSwitchedPlayer",
         R"([{"userId":80,"table_id":61}])",
         nullptr,
         {"table.ClearSeatsOfSwitchedUser(80)", "net.DisconnectMySocket",
          "net.SetNamespaceForSocket(/table-61)",
          R"(emit:table:assignSocket:{"userId":77,"playerIndex":3,"userName":"Meera","balance":12000,"avatar":"GuestProfilePic_4","isOnConnectTime":false}:ack)"}},
        {"leaveSwitchedPlayer naming the user himself changes nothing",
         "leaveSwitchedPlayer",
         R"([{"userId":77,"table_id":61}])",
         nullptr,
         {}},
        {"autoPackedExitUser",
         "autoPackedExitUser",
         R"([{"playerId":4}])",
         nullptr,
         {R"(table.AfterAutoPackedUserRefreshUI({"playerId":4}))"}},
        {"purchaseChips at the table",
         "purchaseChips",
         R"([{"playerId":3,"balance":17000}])",
         nullptr,
         {R"(table.RefreshBalanceAfterIAPDuringGame({"playerId":3,"balance":17000}))"}},
        {"purchaseChips while the lobby is in front is ignored",
         "purchaseChips",
         R"([{"playerId":3,"balance":1}])",
         [](NetTest& t) { t.g->currentScreenName = ScreenName::LobbyScreen; },
         {}},
        {"uiStandup",
         "uiStandup",
         R"([{"playerId":3}])",
         nullptr,
         {R"(table.AfterAutoPackedUserRefreshUI({"playerId":3}))", "table.HidePanelsAfterPhoneCall"}},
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

TEST_F(MessageCatalogueTest, TableEventsReachTheirReceivers) {
    ASSERT_FALSE(g->GetLangMessage("waiting_for_new_player"_msg).empty());
    for (const auto& row : TableRows()) {
        SCOPED_TRACE(row.name);
        TearDown();
        calls.clear();
        SetUp();
        table.snapshot = Json::parse(R"({"players":{"3":{"id":3}}})");
        if (row.setup) row.setup(*this);
        const Json before = table.snapshot;
        EXPECT_TRUE(Table(row.event, row.args));
        EXPECT_EQ(calls, Expand(row.expected));
        if (std::string(row.event) == "action") {
            EXPECT_EQ(table.snapshot, before) << "the snapshot is the screen's";
        }
    }
}

TEST_F(MessageCatalogueTest, EveryTableEventHasADecodeRow) {
    std::set<std::string> covered;
    for (const auto& row : TableRows()) covered.insert(row.event);
    for (auto name : TableChannelMessages::TableEventNames())
        EXPECT_TRUE(covered.count(std::string(name))) << name;
}

TEST_F(MessageCatalogueTest, TableEntrySetsTheLimitSwitchAndItsStoredSetting) {
    EXPECT_TRUE(Table("tableInit", R"([{"isLimit":1}])"));
    EXPECT_TRUE(g->currGameIsLimitTable);
    EXPECT_EQ(Get(store, keys::currGameIsLimitTable), 1);
    EXPECT_TRUE(Table("tableInit", R"([{"isLimit":2}])"));
    EXPECT_FALSE(g->currGameIsLimitTable);
    EXPECT_EQ(Get(store, keys::currGameIsLimitTable), 0);
}

TEST_F(MessageCatalogueTest, FollowingASwitchedPlayerMovesToTheNewTableAndAnnouncesTheUserThere) {
    EXPECT_TRUE(Table("leaveSwitchedPlayer", R"([{"userId":80,"table_id":61}])"));
    EXPECT_EQ(g->runningGameTableId, 61);
    calls.clear();
    Advance(3.9);
    EXPECT_TRUE(calls.empty());
    Advance(0.2);
    EXPECT_EQ(
        calls,
        (Calls{
            R"(emit:table:dealerMsg:{"msg":"@@_will_join_from_new_round","name1":"Meera","name2":"","isDisplayOnTop":false}:ack)"}));
}

TEST_F(MessageCatalogueTest, ReceiveLinesGoToTheDebugLog) {
    g->currSelectedVairationDealType = 12;
    g->gameMode = GameMode::VariationsDhamaal;
    table.snapshot = Json::parse(R"({"potValue":1})");
    Table("action", R"([{"potValue":2}])");
    Table("roundInit", R"([{"players":{"3":{}}}])");
    Table("dealerMsg", R"([{"msg":"x","isDisplayOnTop":true}])");
    Table("packPing", "[]");
    EXPECT_EQ(LogLines(),
              (Calls{"Receiving action", R"(In Action: Res Value:{"potValue":2})",
                     R"(In Action: Initialization:{"potValue":1})", "Select Varition type12",
                     "Game ModeVariationsDhamaal", "Receiving roundinit",
                     "Receiving roundinit: playercount greater than 0", "Receiving roundinit: playercount 1",
                     "Receiving dealermsg--Message:x-displayontop:true", "Receiving packping",
                     "sending Ack packping"}));
}

TEST_F(MessageCatalogueTest, BadTableInputIsLoggedAndDropped) {
    struct Row {
        const char* name;
        const char* event;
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
        logger.lines.clear();
        EXPECT_FALSE(tableChannel->DispatchTableEvent(row.event, row.args));
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(logger.lines.empty());
    }
    // the channel goes on
    EXPECT_TRUE(Table("timer", R"([{"timer":3}])"));
    EXPECT_EQ(calls, (Calls{R"(table.RefreshPlayerTimeData({"timer":3}))"}));
}

TEST_F(MessageCatalogueTest, AReceiverThatFailsLosesOnlyThatEvent) {
    table.throwOnPlayerInitialization = true;
    EXPECT_FALSE(Table("tableInit", R"([{"players":{"3":{}}}])"));
    EXPECT_TRUE(logger.Contains("tableInit failed"));
    calls.clear();
    EXPECT_TRUE(Table("timer", R"([{"timer":3}])"));
    EXPECT_EQ(calls, (Calls{R"(table.RefreshPlayerTimeData({"timer":3}))"}));
}

TEST_F(MessageCatalogueTest, EventsWithoutAScreenAreDropped) {
    receivers.table = nullptr;
    receivers.lobby = nullptr;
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
    std::function<void(NetTest&)> check;
};

TEST_F(MessageCatalogueTest, GlobalEventsReachTheLobby) {
    const std::vector<GlobalRow> rows = {
        {"dailyRewards replaces the balance",
         "dailyRewards",
         R"([{"balance":25000}])",
         nullptr,
         {"lobby.SetBalanceText($25,000)", "lobby.ShowDailyRewardPopup"},
         [](NetTest& t) {
             EXPECT_EQ(t.g->myBalance, 25000);
             EXPECT_EQ(Get(t.store, keys::myBalance), "25000");
         }},
        {"dailyRewards with balance 0 shows the symbol alone",
         "dailyRewards",
         R"([{"balance":0}])",
         nullptr,
         {"lobby.SetBalanceText($)", "lobby.ShowDailyRewardPopup"},
         [](NetTest& t) { EXPECT_EQ(Get(t.store, keys::myBalance), "0"); }},
        {"dailyRewards without a balance keeps the current one",
         "dailyRewards",
         R"([{"bonus":5}])",
         nullptr,
         {},
         [](NetTest& t) {
             EXPECT_EQ(t.g->myBalance, 12000);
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
        {"redeemBonus",
         "redeemBonus",
         R"([{"chips":500}])",
         nullptr,
         {R"(lobby.GetRedeemBonusResponseFromServer({"chips":500}))"},
         nullptr},
        {"editChipsByAdmin while at the table",
         "editChipsByAdmin",
         R"([{"balance":"250000"}])",
         nullptr,
         {"lobby.RefreshScreenUI", "lobby.PunchBalanceText"},
         [](NetTest& t) {
             EXPECT_EQ(t.g->myBalance, 250000);
             EXPECT_EQ(Get(t.store, keys::myBalance), "250000");
         }},
        {"editChipsByAdmin with a balance that is not a whole number is dropped",
         "editChipsByAdmin",
         R"([{"balance":"12abc"}])",
         nullptr,
         {},
         [](NetTest& t) {
             EXPECT_EQ(t.g->myBalance, 12000);
             EXPECT_FALSE(t.store.HasKey(keys::myBalance.name));
         }},
        {"autoLogout of a disabled user while playing",
         "autoLogout",
         R"([{"reason":"user_disabled"}])",
         nullptr,
         {"lobby.OnLogout", "lobby.RefreshScreenUI", "launch.Hide", "lobby.Show", "table.Hide",
          "launch.ChangeViewToLaunchScreen", "launch.SetSuccessPopupMsgText({account_inactive_by_admin})",
          "launch.ShowSuccessPopup"},
         [](NetTest& t) {
             EXPECT_EQ(t.g->myUserId, 0);
             EXPECT_EQ(t.g->myAvatarUrl, "GuestProfilePic_1");
             EXPECT_EQ(t.g->currentScreenName, ScreenName::LaunchScreen);
         }},
        {"autoLogout of a deleted user in the lobby",
         "autoLogout",
         R"([{"reason":"user_deleted"}])",
         [](NetTest& t) { t.g->currentScreenName = ScreenName::LobbyScreen; },
         {"lobby.OnLogout", "lobby.RefreshScreenUI", "launch.Hide", "lobby.Show", "table.Hide",
          "launch.ChangeViewToLaunchScreen", "launch.SetSuccessPopupMsgText({account_deleted_by_admin})",
          "launch.ShowSuccessPopup"},
         nullptr},
        {"autoLogout for another reason while playing leaves the table, without a message",
         "autoLogout",
         R"([{"reason":"token_expired"}])",
         nullptr,
         {"lobby.OnLogout", "table.OnBackToLobbyOKBtn", "launch.Hide", "lobby.Show", "table.Hide",
          "launch.ChangeViewToLaunchScreen"},
         [](NetTest& t) {
             EXPECT_EQ(t.g->myUserId, 77);
             EXPECT_EQ(t.g->currentScreenName, ScreenName::LaunchScreen);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        calls.clear();
        SetUp();
        if (row.setup) row.setup(*this);
        const bool handled = Global(row.event, row.args);
        EXPECT_EQ(calls, Expand(row.expected));
        if (row.check) row.check(*this);
        if (!row.expected.empty()) {
            EXPECT_TRUE(handled);
        }
    }
    std::set<std::string> covered;
    for (const auto& row : rows) covered.insert(row.event);
    for (auto name : GlobalChannelMessages::GlobalEventNames())
        EXPECT_TRUE(covered.count(std::string(name))) << name;
}

TEST_F(MessageCatalogueTest, BadGlobalInputIsLoggedAndDropped) {
    EXPECT_FALSE(Global("dailyRewards", R"(["25000"])"));
    EXPECT_FALSE(Global("autoLogout", R"([])"));
    EXPECT_FALSE(Global("pvtTableInvitations", R"([7])"));
    EXPECT_FALSE(Global("somethingNew", R"([{}])"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(g->myUserId, 77);
    EXPECT_TRUE(logger.Contains("Unknown global event dropped: somethingNew"));
}

// ---------------------------------------------------------------------------------------------------------
// Outgoing: event, exact payload, ack flag and debug-log line.

struct SendRow {
    const char* name;
    std::function<void(MessageCatalogueTest&)> send;
    Calls expected;
    const char* logLine;  // last debug-log line; null when nothing is written
};

TEST_F(MessageCatalogueTest, SendOperationsEmitTheirPayloads) {
    const std::vector<SendRow> rows = {
        {"assignSocket",
         [](MessageCatalogueTest& t) {
             t.tableChannel->SendMyPlayerUserIdToServer(77, 3, "Meera", 12000, "pic/7.png", true);
         },
         {R"(emit:table:assignSocket:{"userId":77,"playerIndex":3,"userName":"Meera","balance":12000,"avatar":"pic/7.png","isOnConnectTime":true}:ack)"},
         "Emitting assignsocket"},
        {"leave",
         [](MessageCatalogueTest& t) { t.tableChannel->LeaveTableFromServer(); },
         {"emit:table:leave:-:ack"},
         "Emitting Leave"},
        {"leave without a table socket is skipped",
         [](MessageCatalogueTest& t) {
             t.emitter.hasTable = false;
             t.tableChannel->LeaveTableFromServer();
         },
         {},
         nullptr},
        {"roundStart",
         [](MessageCatalogueTest& t) { t.tableChannel->RoundStartToServer(); },
         {"emit:table:roundStart:-:ack"},
         "Emitting roundStart"},
        {"action closes the action panel first",
         [](MessageCatalogueTest& t) {
             t.tableChannel->SendPlayerActionDataToServer(3, action_words::kRaise, 2);
         },
         {"table.ShowCurrentGameDataPanel", "table.HideCurrPlayerBetAmountInfo",
          R"(emit:table:action:{"playerId":3,"action":"raise","xFactor":2}:ack)"},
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
        g->sbLog.clear();
        emitter.hasGlobal = emitter.hasTable = true;
        row.send(*this);
        EXPECT_EQ(calls, row.expected);
        auto lines = LogLines();
        if (row.logLine) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), row.logLine);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(MessageCatalogueTest, TheCardSeenAcknowledgementCarriesTheUsersHand) {
    tableChannel->SendCardSeenDataToServer(3);
    ASSERT_EQ(emitter.acks.size(), 1u);
    calls.clear();
    emitter.acks[0](Json::parse(R"([{"playerHands":[{"rank":14}]}])"));
    EXPECT_EQ(calls, (Calls{R"(table.SetPlayerCardsUI({"playerHands":[{"rank":14}]}))"}));
    EXPECT_EQ(LogLines().back(), "Emit(cardSeen): In callback...");
    calls.clear();
    emitter.acks[0](Json::parse(R"(["not a hand"])"));  // an acknowledgement without a record is dropped
    emitter.acks[0](Json::array());
    EXPECT_TRUE(calls.empty());
}

TEST_F(MessageCatalogueTest, OtherAcknowledgementsAreIgnored) {
    tableChannel->SendChatDataToServer(3, "Meera", "hi");
    tableChannel->LeaveTableFromServer();
    ASSERT_EQ(emitter.acks.size(), 2u);
    calls.clear();
    for (auto& ack : emitter.acks) ack(Json::parse(R"([{"anything":true}])"));
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace mirvo::test
