#include "mirvo/net/TableChannel.h"

#include <algorithm>
#include <exception>

#include "Decode.h"
#include "mirvo/core/Decode.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

using net_detail::PayloadKind;

namespace {

constexpr int kFullRecordDealType = 12;  // deal type whose `action` carries the whole table state

Json Object() {
    return Json::object();
}

}  // namespace

struct TableChannelMessages::Handler {
    std::string_view event;
    PayloadKind kind;
    void (TableChannelMessages::*fn)(const Json&);
    std::string_view log;  // the receive line; empty when the handler writes its own
};

namespace {

using H = TableChannelMessages;

}  // namespace

const std::vector<TableChannelMessages::Handler>& TableChannelMessages::Handlers() {
    static const std::vector<Handler> kHandlers = {
        {"tableInit", PayloadKind::Object, &H::OnTableInit, "Receiving tableinit"},
        {"roundInit", PayloadKind::Object, &H::OnRoundInit, "Receiving roundinit"},
        {"changeTable", PayloadKind::Object, &H::OnChangeTable, "Receiving CHangeTable"},
        {"action", PayloadKind::Object, &H::OnAction, "Receiving action"},
        {"side-show-request", PayloadKind::Object, &H::OnSideShowRequest, "Receiving side show request"},
        {"side-show-server-response", PayloadKind::Object, &H::OnSideShowServerResponseEvent,
         "Receiving side show server response"},
        {"side-show-close", PayloadKind::Any, &H::OnSideShowClose, "Receiving side show close"},
        {"card-seen", PayloadKind::Object, &H::OnCardSeen, "Receiving card seen"},
        {"cardSeenPlayer", PayloadKind::Object, &H::OnCardSeenPlayer, "Receiving card seen player"},
        {"recalculate", PayloadKind::Object, &H::OnRecalculate, "Receiving recalculate"},
        {"timer", PayloadKind::Object, &H::OnTimer, "Receiving timer"},
        {"roundComplete", PayloadKind::Object, &H::OnRoundComplete, "Receiving roundcomplete"},
        {"allCards", PayloadKind::Object, &H::OnAllCards, "Receiving AllCards"},
        {"tableCards", PayloadKind::ObjectOrArray, &H::OnTableCards, "Receiving tableCards"},
        {"set-cards", PayloadKind::Object, &H::OnSetCards, "Receiving set-cards"},
        {"faceup", PayloadKind::Object, &H::OnFaceUp, "Receiving faceup"},
        {"seatInServerResponse", PayloadKind::Object, &H::OnSeatInServerResponse,
         "Receiving seatinserveresponse"},
        {"seatInPlayerBroadcast", PayloadKind::Object, &H::OnSeatInPlayerBroadcast,
         "Receiving seatinplayerbradcast"},
        {"chat", PayloadKind::Object, &H::OnChat, "Receiving chat"},
        {"animationBroadcast", PayloadKind::Object, &H::OnAnimationBroadcast, "Receiving animationbroadcast"},
        {"dealerMsg", PayloadKind::Object, &H::OnDealerMsg, ""},
        {"openVariationPopup", PayloadKind::Object, &H::OnOpenVariationPopup,
         "Receiving openvarioationpopup"},
        {"variationPopupTimer", PayloadKind::Object, &H::OnVariationPopupTimer,
         "Receiving variationpopuptimer"},
        {"closeVariationPopup", PayloadKind::Any, &H::OnCloseVariationPopup, "Receiving closevariationpopup"},
        {"changedVariation", PayloadKind::Object, &H::OnChangedVariation, "Receiving changedvariation"},
        {"notEnoughBalance", PayloadKind::Any, &H::OnNotEnoughBalance, "Receiving notenoughbalance"},
        {"standUpUser", PayloadKind::Object, &H::OnStandUpUser, "Receiving standupUser"},
        {"leave", PayloadKind::Object, &H::OnLeave, "Receiving leave"},
        {"leaveSwitchedPlayer", PayloadKind::Object, &H::OnLeaveSwitchedPlayer,
         "Receiving leave switched player"},
        {"autoPackedExitUser", PayloadKind::Object, &H::OnAutoPackedExitUser, "Receiving autoPackedExitUser"},
        {"purchaseChips", PayloadKind::Object, &H::OnPurchaseChips, "Receiving purchaseChips"},
        {"uiStandup", PayloadKind::Object, &H::OnUiStandup, "Receiving uistandup"},
        {"packPing", PayloadKind::Any, &H::OnPackPing, "Receiving packping"},
        {"leaveFuncPing", PayloadKind::Any, &H::OnLeaveFuncPing, "Receiving leaveFuncPing"},
        {"serverIssue", PayloadKind::Any, &H::OnServerIssue, "Receiving serverissue"},
    };
    return kHandlers;
}

const TableChannelMessages::Handler* TableChannelMessages::FindHandler(std::string_view event) {
    for (const auto& h : Handlers()) {
        if (h.event == event) return &h;
    }
    return nullptr;
}

const std::vector<std::string_view>& TableChannelMessages::TableEventNames() {
    static const std::vector<std::string_view> kNames = [] {
        std::vector<std::string_view> names;
        for (const auto& h : Handlers()) names.push_back(h.event);
        return names;
    }();
    return kNames;
}

TableChannelMessages::TableChannelMessages(GLOBALS& globals, MessageEmitter& emitter, NetReceivers& receivers)
    : globals_(globals), emitter_(emitter), receivers_(receivers) {}

TableChannelMessages::~TableChannelMessages() {
    globals_.loop().CancelInvokes(this);
}

void TableChannelMessages::Log(std::string_view line) const {
    globals_.createLog(line);
}

bool TableChannelMessages::LogOn() const {
    return globals_.debugUser == "Y";
}

void TableChannelMessages::EmitTable(std::string_view event, std::optional<Json> payload, bool ack) {
    std::optional<AckHandler> handler;
    if (ack) handler = [](const Json&) {};
    emitter_.Emit(Channel::Table, event, std::move(payload), std::move(handler));
}

TableScreenReceiver* TableChannelMessages::Table(std::string_view event) const {
    if (!receivers_.table)
        globals_.logger().Write("Table event " + std::string(event) + " dropped: no table screen");
    return receivers_.table;
}

LobbyReceiver* TableChannelMessages::Lobby(std::string_view event) const {
    if (!receivers_.lobby)
        globals_.logger().Write("Table event " + std::string(event) + " dropped: no lobby");
    return receivers_.lobby;
}

// ---------------------------------------------------------------------------------------------------------
// Outgoing

void TableChannelMessages::SendMyPlayerUserIdToServer(int userId, int playerIndex,
                                                      const std::string& userName, Chips balance,
                                                      const std::string& avatar, bool isOnConnectTime) {
    Json p = Object();
    p["userId"] = userId;
    p["playerIndex"] = playerIndex;
    p["userName"] = userName;
    p["balance"] = balance;
    p["avatar"] = avatar;
    p["isOnConnectTime"] = isOnConnectTime;
    EmitTable("assignSocket", std::move(p), true);
    Log("Emitting assignsocket");
}

void TableChannelMessages::LeaveTableFromServer() {
    if (!emitter_.HasSocket(Channel::Table)) return;
    EmitTable("leave", std::nullopt, true);
    Log("Emitting Leave");
}

void TableChannelMessages::RoundStartToServer() {
    EmitTable("roundStart", std::nullopt, true);
    Log("Emitting roundStart");
}

void TableChannelMessages::SendPlayerActionDataToServer(int playerIndex, std::string_view action,
                                                        int xFactor) {
    if (receivers_.table) {
        receivers_.table->ShowCurrentGameDataPanel();
        receivers_.table->HideCurrPlayerBetAmountInfo();
    }
    Json p = Object();
    p["playerId"] = playerIndex;
    p["action"] = action;
    p["xFactor"] = xFactor;
    EmitTable("action", std::move(p), true);
    Log("Emitting action--action:" + std::string(action) + "-xFactor:" + std::to_string(xFactor));
}

void TableChannelMessages::SendSideShowClientResponseDataToServer(const std::string& whomResponse,
                                                                  const std::string& userName) {
    Json p = Object();
    p["response"] = whomResponse;
    p["userName"] = userName;
    EmitTable("side-show-client-response", std::move(p), true);
    Log("Emitting side-show-client-response");
}

void TableChannelMessages::SendCardSeenDataToServer(int playerIndex) {
    Json p = Object();
    p["playerId"] = playerIndex;
    AckHandler onAck = [this](const Json& args) {
        Log("Emit(cardSeen): In callback...");
        if (!args.is_array() || args.empty() || !(args[0].is_object() || args[0].is_array())) {
            globals_.logger().Write("cardSeen acknowledgement dropped: " + net_detail::ShapeOf(args));
            return;
        }
        if (auto* table = Table("cardSeen")) table->SetPlayerCardsUI(args[0]);
    };
    emitter_.Emit(Channel::Table, "cardSeen", std::move(p), std::move(onAck));
    Log("Emitting cardSeen");
}

void TableChannelMessages::SendChangedVariationTypeForPvtTableDataToServer(bool isAllVariations) {
    Json p = Object();
    p["isAllVariations"] = isAllVariations;
    EmitTable("changePrivateType", std::move(p), false);
    Log("Emitting changePrivateType");
}

void TableChannelMessages::SendSelectedVariationDataToServer(const std::string& selectedVariationCode,
                                                             int selectedVariationDealType,
                                                             int selectedVariationCardCount) {
    Json p = Object();
    p["selectedVariationCode"] = selectedVariationCode;
    p["selectedVariationDealType"] = selectedVariationDealType;
    p["selectedVariationCardCount"] = selectedVariationCardCount;
    EmitTable("selectedVariation", std::move(p), false);
    Log("Emitting selectedVariation");
}

void TableChannelMessages::SendSeatInUserDataToServer(int userId, int tableId) {
    Json p = Object();
    p["userId"] = userId;
    p["tableId"] = tableId;
    EmitTable("seatInUser", std::move(p), false);
    Log("Emitting seatInUser");
}

void TableChannelMessages::SendChatDataToServer(int playerIndex, const std::string& senderUserName,
                                                const std::string& message) {
    Json p = Object();
    p["senderPlayerIndex"] = playerIndex;
    p["senderUserName"] = senderUserName;
    p["message"] = message;
    EmitTable("chat", std::move(p), true);
    Log("Emitting chat");
}

void TableChannelMessages::SendDealerMessageDataToServer(const std::string& message, const std::string& name1,
                                                         const std::string& name2, bool isDisplayOnTop) {
    Json p = Object();
    p["msg"] = message;
    p["name1"] = name1;
    p["name2"] = name2;
    p["isDisplayOnTop"] = isDisplayOnTop;
    EmitTable("dealerMsg", std::move(p), true);
    Log(std::string("Emitting dealerMsg--isDisplayOnTop:") + (isDisplayOnTop ? "True" : "False") +
        "-msg:" + message);
}

void TableChannelMessages::SendBroadcastAnimationDataToServer(int playerIndex, std::string_view animationType,
                                                              const Json& animData) {
    Json p = Object();
    p["playerIndex"] = playerIndex;
    p["animationType"] = animationType;
    p["animData"] = animData.is_object() ? animData : Object();
    EmitTable("animationBroadcast", std::move(p), true);
    Log("Emitting animationBroadcast");
}

void TableChannelMessages::SendStandUpUserDataToServer(int playerIndex) {
    Json p = Object();
    p["playerId"] = playerIndex;
    EmitTable("stand-up", std::move(p), true);
    Log("Emitting stand-up");
}

void TableChannelMessages::SendPvtTableInviteUserDataToServer(const std::string& userFBId, int userId,
                                                              const std::string& senderUserName,
                                                              int tableId) {
    Json p = Object();
    p["fbId"] = userFBId;
    p["userId"] = userId;
    p["sender"] = senderUserName;
    p["tableId"] = tableId;
    EmitTable("pvtTableInvite", std::move(p), true);
    Log("Emitting pvtTableInvite");
}

void TableChannelMessages::ProductPurchasedInformToServer(Chips purchasedChips) {
    Json p = Object();
    p["userId"] = globals_.myUserId;
    p["playerId"] = globals_.myPlayerIndex;
    p["chips"] = purchasedChips;
    EmitTable("purchaseChips", std::move(p), true);
    Log("Emitting purchaseChips");
}

void TableChannelMessages::BraodcastMsgAfterSwitchedTable() {
    SendDealerMessageDataToServer(std::string("@@_will_join_from_new_round"_msg.code), globals_.myUserName,
                                  "", false);
}

Json TableChannelMessages::BetAmountBoxAnimData(Chips betAmount) {
    Json d = Object();
    d["betAmount"] = betAmount;
    return d;
}

Json TableChannelMessages::ShowActionAnimData(const std::string& showActionUserName) {
    Json d = Object();
    d["showActionUserName"] = showActionUserName;
    return d;
}

// ---------------------------------------------------------------------------------------------------------
// Incoming

bool TableChannelMessages::DispatchTableEvent(std::string_view event, const Json& args) {
    const Handler* h = FindHandler(event);
    if (!h) {
        globals_.logger().Write("Unknown table event dropped: " + std::string(event));
        return false;
    }
    const Json* payload = net_detail::Payload(args, h->kind);
    if (!payload) {
        globals_.logger().Write("Table event " + std::string(event) +
                                " dropped: " + net_detail::ShapeOf(args));
        Log("Dropped " + std::string(event) + ": malformed payload");
        return false;
    }
    if (!h->log.empty()) Log(h->log);
    try {
        (this->*(h->fn))(*payload);
    } catch (const std::exception& e) {
        // A record of an unexpected shape deeper down; the event is lost, the connection goes on.
        globals_.logger().Write("Table event " + std::string(event) + " failed: " + e.what());
        return false;
    }
    return true;
}

void TableChannelMessages::ApplyLimits(const Json& p, bool withPot) {
    TableLimits limits;
    Logger& log = globals_.logger();
    limits.bet = ReadAmount(p, "bet", log);
    limits.pot = ReadAmount(p, "pot", log);
    limits.boot = ReadAmount(p, "boot", log);
    limits.blind = ReadAmount(p, "blind", log);
    limits.chaal = ReadAmount(p, "chaal", log);
    if (withPot) {
        limits.potValue = ReadAmount(p, "potValue", log);
        limits.betAmount = ReadAmount(p, "betAmount", log);
    }
    receivers_.table->SetTableLimits(limits);
    receivers_.table->RefreshGamePlayTableInitData();
}

void TableChannelMessages::OnTableInit(const Json& p) {
    auto* table = Table("tableInit");
    if (!table) return;
    if (Get(globals_.store(), keys::userLastClickedBtnType) != "fbBtn") {
        table->DisplayDealerMessage(globals_.GetLangMessage("waiting_for_new_player"_msg), "", "");
    }
    globals_.currGameIsLimitTable = json::Int(p, "isLimit") == 1;
    Set(globals_.store(), keys::currGameIsLimitTable, globals_.currGameIsLimitTable ? 1 : 0);
    ApplyLimits(p, true);
    if (net_detail::CountEntries(p, "players") > 0) table->PlayerInitialization(p);
}

void TableChannelMessages::OnRoundInit(const Json& p) {
    auto* table = Table("roundInit");
    if (!table) return;
    ApplyLimits(p, false);
    std::size_t players = net_detail::CountEntries(p, "players");
    if (players > 0) {
        Log("Receiving roundinit: playercount greater than 0");
        table->PlayerInitialization(p);
        table->CollectInitialBootAmountFromAllUsers();
        if (players > 1) {
            Log("Receiving roundinit: playercount greater than 1");
            table->ShowNewRoundBeginPopup();
        }
    }
    table->HideBackBtnPopup();
    table->HideCloseBtn();
    table->SetBackBtnInteractable(false);
    if (players == 1) {
        Log("Receiving roundinit: playercount 1");
        table->ShowBackBtn();
        table->SetBackBtnInteractable(true);
    }
    table->ClearTableMessageText();
}

void TableChannelMessages::OnChangeTable(const Json& p) {
    if (auto* lobby = Lobby("changeTable")) lobby->HandleChangeTableResponse(p);
}

void TableChannelMessages::OnAction(const Json& p) {
    auto* table = Table("action");
    if (!table) return;
    Json& snapshot = table->playerInitializationData();
    const int dealType = globals_.currSelectedVairationDealType;
    const GameMode mode = globals_.gameMode;
    if (LogOn()) {
        Log("In Action: Res Value:" + json::Dump(p));
        Log("In Action: Initialization:" + json::Dump(snapshot));
        Log("Select Varition type" + std::to_string(dealType));
        Log(std::string("Game Mode") + ToString(mode));
    }
    const bool wholeRecord = dealType == kFullRecordDealType &&
                             (mode == GameMode::VariationsDhamaal || mode == GameMode::PrivateYaarDost);
    if (wholeRecord) {
        Json record = p;  // drawn by itself; the snapshot stays as it was
        table->RefreshGameData(record, nullptr, nullptr);
    } else {
        table->RefreshGameData(snapshot, nullptr, &p);
    }
    table->PunchActionPlayerCumulativeBetAmount();
}

void TableChannelMessages::OnSideShowRequest(const Json& p) {
    if (auto* table = Table("side-show-request")) table->HandleSideShowRequest(p);
}

void TableChannelMessages::OnSideShowServerResponseEvent(const Json& p) {
    if (auto* table = Table("side-show-server-response")) table->OnSideShowServerResponse(p);
}

void TableChannelMessages::OnSideShowClose(const Json&) {
    if (auto* table = Table("side-show-close")) table->HideSideShowPopup();
}

void TableChannelMessages::OnCardSeen(const Json& p) {
    if (auto* table = Table("card-seen")) table->SetPlayerCardsUI(p);
}

void TableChannelMessages::OnCardSeenPlayer(const Json& p) {
    if (auto* table = Table("cardSeenPlayer")) table->SetCardSeenImage(p);
}

void TableChannelMessages::OnRecalculate(const Json& p) {
    auto* table = Table("recalculate");
    if (!table) return;
    table->HideNewRoundBeginPopup();
    table->RefreshGameData(table->playerInitializationData(), &p, nullptr);
    table->SetBackBtnInteractable(true);
}

void TableChannelMessages::OnTimer(const Json& p) {
    if (auto* table = Table("timer")) table->RefreshPlayerTimeData(p);
}

void TableChannelMessages::OnRoundComplete(const Json& p) {
    auto* table = Table("roundComplete");
    if (!table) return;
    Json& snapshot = table->playerInitializationData();
    table->MergeData(snapshot, p);
    const std::string current = json::Text(snapshot, "currentPlayerId");
    int handType = 0;
    if (const Json* players = json::Find(snapshot, "players"); players && players->is_structured()) {
        for (const auto& entry : *players) {
            if (!entry.is_object() || json::Text(entry, "id") != current) continue;
            int found = 0;
            if (const Json* cards = json::Find(entry, "cards"); cards && cards->is_object()) {
                if (const Json* finalHands = json::Find(*cards, "finalHands");
                    finalHands && finalHands->is_object()) {
                    found = Int32(*finalHands, "handType");
                }
            }
            handType = found;  // the last matching entry wins
        }
    }
    table->DeclareWinner({Int32(snapshot, "currentPlayerId")}, handType);
}

void TableChannelMessages::OnAllCards(const Json& p) {
    if (auto* table = Table("allCards")) table->SetShowAllPlayersCardsUI(p);
}

void TableChannelMessages::OnTableCards(const Json& p) {
    if (auto* table = Table("tableCards")) table->SetTableCardsUI(p);
}

void TableChannelMessages::OnSetCards(const Json& p) {
    if (auto* table = Table("set-cards")) table->SetCards(p);
}

void TableChannelMessages::OnFaceUp(const Json& p) {
    if (auto* table = Table("faceup")) table->SetFaceUpCardsUI(p);
}

void TableChannelMessages::OnSeatInServerResponse(const Json& p) {
    if (auto* table = Table("seatInServerResponse")) table->HandleSeatInServerResponse(p);
}

void TableChannelMessages::OnSeatInPlayerBroadcast(const Json& p) {
    if (json::Int(p, "userId") == globals_.myUserId) return;  // the user's own seat-in
    if (auto* table = Table("seatInPlayerBroadcast")) table->DirectSeatMyPlayerForOtherUserScreen(p);
}

void TableChannelMessages::OnChat(const Json& p) {
    if (!globals_.isChatMessageOn) return;
    if (auto* table = Table("chat")) {
        table->CreateChatMessage(Int32(p, "senderPlayerIndex"), json::Text(p, "senderUserName"),
                                 json::Text(p, "message"));
    }
}

void TableChannelMessages::OnAnimationBroadcast(const Json& p) {
    auto* table = Table("animationBroadcast");
    if (!table) return;
    const Json* data = json::Find(p, "animData");
    static const Json kNoData = Json::object();
    table->DoBroadcastAnimation(Int32(p, "playerIndex"), json::Text(p, "animationType"),
                                (data && data->is_object()) ? *data : kNoData);
}

void TableChannelMessages::OnDealerMsg(const Json& p) {
    const std::string msg = json::Text(p, "msg");
    const Json* onTop = json::Find(p, "isDisplayOnTop");
    if (LogOn()) {
        Log("Receiving dealermsg--Message:" + msg + "-displayontop:" + (onTop ? json::Dump(*onTop) : "null"));
    }
    auto* table = Table("dealerMsg");
    if (!table) return;
    const std::string text = globals_.GetLangMessage(msg);
    const std::string name1 = json::Text(p, "name1");
    const std::string name2 = json::Text(p, "name2");
    if (onTop && json::AsBool(*onTop)) {
        table->DisplayDealerMessageOnTop(text, name1, name2);
    } else {
        table->DisplayDealerMessage(text, name1, name2);
    }
}

void TableChannelMessages::OnOpenVariationPopup(const Json& p) {
    auto* table = Table("openVariationPopup");
    if (!table) return;
    if (json::Int(p, "playerIndex") == globals_.myPlayerIndex) {
        table->ShowPickVariationsPopup();
    } else {
        table->SetPickedVariationUser(json::Text(p, "playerName"), json::Text(p, "avatar"));
        table->ShowPickVariationsWaitingPopup();
    }
}

void TableChannelMessages::OnVariationPopupTimer(const Json& p) {
    if (auto* table = Table("variationPopupTimer")) table->RefreshVariationPopupTimer(p);
}

void TableChannelMessages::OnCloseVariationPopup(const Json&) {
    auto* table = Table("closeVariationPopup");
    if (!table) return;
    table->StopVariationPopupTimer();
    table->HidePickVariationsPopup();
    table->HidePickVariationsWaitingPopup();
}

void TableChannelMessages::OnChangedVariation(const Json& p) {
    auto* table = Table("changedVariation");
    if (!table) return;
    table->RefreshChangedVariationData(p);
    table->ShowCurrVariationInfoPopup();
}

void TableChannelMessages::OnNotEnoughBalance(const Json&) {
    auto* table = Table("notEnoughBalance");
    if (!table) return;
    table->DisplayDealerMessage(globals_.GetLangMessage("not_enough_balance"_msg), "", "");
    table->ShowQuickIAPPopup();
    table->PunchQuickIAPBox();
}

void TableChannelMessages::LeftTable(const Json& p, std::string_view event, std::string_view messageCode) {
    auto* table = Table(event);
    if (!table) return;
    const std::string userName = json::Text(p, "userName");
    if (userName != "null") {
        table->DisplayDealerMessageOnTop(globals_.GetLangMessage(messageCode), userName, "");
    }
    table->AfterTableLeaveRefreshUI(p);
}

void TableChannelMessages::OnStandUpUser(const Json& p) {
    LeftTable(p, "standUpUser", "@@_has_standup_from_round"_msg);
}

void TableChannelMessages::OnLeave(const Json& p) {
    LeftTable(p, "leave", "@@_has_left_table"_msg);
}

void TableChannelMessages::OnLeaveSwitchedPlayer(const Json& p) {
    const int userId = Int32(p, "userId");
    if (userId == globals_.myUserId) return;
    if (receivers_.table) {
        receivers_.table->ClearSeatsOfSwitchedUser(userId);
    }
    const int tableId = Int32(p, "table_id");
    DisconnectMySocket();
    globals_.runningGameTableId = tableId;
    SetNamespaceForSocket("/table-" + std::to_string(tableId));
    SendMyPlayerUserIdToServer(globals_.myUserId, globals_.myPlayerIndex, globals_.myUserName,
                               globals_.myBalance, globals_.myAvatarUrl, false);
    globals_.loop().Invoke(this, "BraodcastMsgAfterSwitchedTable", kSwitchedTableMsgDelay,
                           [this] { BraodcastMsgAfterSwitchedTable(); });
}

void TableChannelMessages::OnAutoPackedExitUser(const Json& p) {
    if (auto* table = Table("autoPackedExitUser")) table->AfterAutoPackedUserRefreshUI(p);
}

void TableChannelMessages::OnPurchaseChips(const Json& p) {
    if (globals_.currentScreenName != ScreenName::GamePlayScreen) return;
    if (auto* table = Table("purchaseChips")) table->RefreshBalanceAfterIAPDuringGame(p);
}

void TableChannelMessages::OnUiStandup(const Json& p) {
    auto* table = Table("uiStandup");
    if (!table) return;
    table->AfterAutoPackedUserRefreshUI(p);
    table->HidePanelsAfterPhoneCall();
}

void TableChannelMessages::OnPackPing(const Json&) {
    Json reply = Object();
    reply["userId"] = globals_.myUserId;
    reply["playerId"] = globals_.myPlayerIndex;
    reply["tableId"] = globals_.runningGameTableId;
    EmitTable("ACK packPing", std::move(reply), true);
    Log("sending Ack packping");
}

void TableChannelMessages::OnLeaveFuncPing(const Json&) {
    EmitTable("ACK leaveFuncPing", std::nullopt, true);
    Log("sending Ack leaveFuncPing");
}

void TableChannelMessages::OnServerIssue(const Json&) {
    if (ScreenHooks* screen = globals_.CurrentScreen()) screen->ShowServerIssuePopup();
}

}  // namespace mirvo
