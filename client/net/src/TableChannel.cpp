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
        {"side-show-server-response", PayloadKind::Object, &H::OnSideShowServerResponse,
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
        {"seatReconnecting", PayloadKind::Object, &H::OnSeatReconnecting, "Receiving seatReconnecting"},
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

TableEventSink* TableChannelMessages::Sink(std::string_view event) const {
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
        if (auto* sink = Sink("cardSeen"))
            sink->OnCardSeen(Warned("cardSeen", model::DecodeCardSeen(args[0])));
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
                                                              const std::string& senderUserName, int tableId,
                                                              std::function<void(const Json&)> answered) {
    Json p = Object();
    p["fbId"] = userFBId;
    p["userId"] = userId;
    p["sender"] = senderUserName;
    p["tableId"] = tableId;
    AckHandler handler = [answered = std::move(answered)](const Json& reply) {
        if (answered) answered(reply);
    };
    emitter_.Emit(Channel::Table, "pvtTableInvite", std::move(p), std::move(handler));
    Log("Emitting pvtTableInvite");
}

void TableChannelMessages::ProductPurchasedInformToServer(Chips purchasedChips, const std::string& receipt,
                                                          std::function<void(const Json&)> answered) {
    Json p = Object();
    p["userId"] = globals_.myUserId;
    p["playerId"] = globals_.myPlayerIndex.get();
    p["chips"] = purchasedChips;
    if (!receipt.empty()) p["receipt"] = receipt;
    AckHandler handler = [answered = std::move(answered)](const Json& reply) {
        if (answered) answered(reply);
    };
    emitter_.Emit(Channel::Table, "purchaseChips", std::move(p), std::move(handler));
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

template <class T>
T TableChannelMessages::Warned(std::string_view event, model::Decoded<T> decoded) const {
    for (const std::string& w : decoded.warnings)
        globals_.logger().Write("Table event " + std::string(event) + ": " + w);
    return std::move(decoded.value);
}

void TableChannelMessages::OnTableInit(const Json& p) {
    auto* sink = Sink("tableInit");
    if (!sink) return;
    globals_.currGameIsLimitTable = json::Int(p, "isLimit") == 1;
    Set(globals_.store(), keys::currGameIsLimitTable, globals_.currGameIsLimitTable ? 1 : 0);
    sink->OnTableInit(Warned("tableInit", model::DecodeTableInit(p)));
}

void TableChannelMessages::OnRoundInit(const Json& p) {
    auto* sink = Sink("roundInit");
    if (!sink) return;
    const model::RoundInitEvent e = Warned("roundInit", model::DecodeRoundInit(p));
    if (e.playerEntries > 0) Log("Receiving roundinit: playercount greater than 0");
    if (e.playerEntries > 1) Log("Receiving roundinit: playercount greater than 1");
    if (e.playerEntries == 1) Log("Receiving roundinit: playercount 1");
    sink->OnRoundInit(e);
}

void TableChannelMessages::OnChangeTable(const Json& p) {
    if (auto* lobby = Lobby("changeTable")) lobby->HandleChangeTableResponse(p);
}

void TableChannelMessages::OnAction(const Json& p) {
    auto* sink = Sink("action");
    if (!sink) return;
    if (LogOn()) Log("In Action: Res Value:" + json::Dump(p));
    sink->OnAction(Warned("action", model::DecodeAction(p)));
}

void TableChannelMessages::OnSideShowRequest(const Json& p) {
    if (auto* sink = Sink("side-show-request"))
        sink->OnSideShowRequest(Warned("side-show-request", model::DecodeSideShowRequest(p)));
}

void TableChannelMessages::OnSideShowServerResponse(const Json& p) {
    if (auto* sink = Sink("side-show-server-response"))
        sink->OnSideShowResponse(model::DecodeSideShowResponse(p));
}

void TableChannelMessages::OnSideShowClose(const Json&) {
    if (auto* sink = Sink("side-show-close")) sink->OnSideShowClose();
}

void TableChannelMessages::OnCardSeen(const Json& p) {
    if (auto* sink = Sink("card-seen")) sink->OnCardSeen(Warned("card-seen", model::DecodeCardSeen(p)));
}

void TableChannelMessages::OnCardSeenPlayer(const Json& p) {
    if (auto* sink = Sink("cardSeenPlayer")) sink->OnCardSeenPlayer(model::DecodeCardSeenPlayer(p));
}

void TableChannelMessages::OnRecalculate(const Json& p) {
    if (auto* sink = Sink("recalculate"))
        sink->OnRecalculate(Warned("recalculate", model::DecodeRecalculate(p)));
}

void TableChannelMessages::OnTimer(const Json& p) {
    if (auto* sink = Sink("timer")) sink->OnTimer(model::DecodeTimer(p));
}

void TableChannelMessages::OnRoundComplete(const Json& p) {
    if (auto* sink = Sink("roundComplete"))
        sink->OnRoundComplete(Warned("roundComplete", model::DecodeRoundComplete(p)));
}

void TableChannelMessages::OnAllCards(const Json& p) {
    if (auto* sink = Sink("allCards")) sink->OnAllCards(model::DecodeAllCards(p));
}

void TableChannelMessages::OnTableCards(const Json& p) {
    if (auto* sink = Sink("tableCards")) sink->OnTableCards(model::DecodeTableCards(p));
}

void TableChannelMessages::OnSetCards(const Json& p) {
    if (auto* sink = Sink("set-cards")) sink->OnSetCards(model::DecodeSetCards(p));
}

void TableChannelMessages::OnFaceUp(const Json& p) {
    if (auto* sink = Sink("faceup")) sink->OnFaceUp(model::DecodeFaceUp(p));
}

void TableChannelMessages::OnSeatInServerResponse(const Json& p) {
    if (auto* sink = Sink("seatInServerResponse")) sink->OnSeatInResponse(model::DecodeSeatInResponse(p));
}

void TableChannelMessages::OnSeatInPlayerBroadcast(const Json& p) {
    if (auto* sink = Sink("seatInPlayerBroadcast")) sink->OnSeatInBroadcast(model::DecodeSeatInBroadcast(p));
}

void TableChannelMessages::OnChat(const Json& p) {
    if (!globals_.isChatMessageOn) return;
    if (auto* sink = Sink("chat")) sink->OnChat(model::DecodeChat(p));
}

void TableChannelMessages::OnAnimationBroadcast(const Json& p) {
    if (auto* sink = Sink("animationBroadcast"))
        sink->OnAnimationBroadcast(Warned("animationBroadcast", model::DecodeAnimationBroadcast(p)));
}

void TableChannelMessages::OnDealerMsg(const Json& p) {
    const model::DealerMsgEvent e = model::DecodeDealerMsg(p);
    if (LogOn()) Log("Receiving dealermsg--Message:" + e.msg + "-displayontop:" + e.isDisplayOnTopText);
    if (auto* sink = Sink("dealerMsg")) sink->OnDealerMsg(e);
}

void TableChannelMessages::OnOpenVariationPopup(const Json& p) {
    if (auto* sink = Sink("openVariationPopup"))
        sink->OnOpenVariationPopup(model::DecodeOpenVariationPopup(p));
}

void TableChannelMessages::OnVariationPopupTimer(const Json& p) {
    if (auto* sink = Sink("variationPopupTimer"))
        sink->OnVariationPopupTimer(model::DecodeVariationPopupTimer(p));
}

void TableChannelMessages::OnCloseVariationPopup(const Json&) {
    if (auto* sink = Sink("closeVariationPopup")) sink->OnCloseVariationPopup();
}

void TableChannelMessages::OnChangedVariation(const Json& p) {
    if (auto* sink = Sink("changedVariation")) sink->OnChangedVariation(model::DecodeChangedVariation(p));
}

void TableChannelMessages::OnNotEnoughBalance(const Json&) {
    if (auto* sink = Sink("notEnoughBalance")) sink->OnNotEnoughBalance();
}

void TableChannelMessages::OnStandUpUser(const Json& p) {
    if (auto* sink = Sink("standUpUser")) sink->OnStandUpUser(model::DecodeLeftTable(p));
}

void TableChannelMessages::OnLeave(const Json& p) {
    if (auto* sink = Sink("leave")) sink->OnLeave(model::DecodeLeftTable(p));
}

void TableChannelMessages::OnLeaveSwitchedPlayer(const Json& p) {
    const model::LeaveSwitchedPlayerEvent e = model::DecodeLeaveSwitchedPlayer(p);
    if (e.userId == globals_.myUserId) return;
    if (receivers_.table) receivers_.table->OnLeaveSwitchedPlayer(e);
    DisconnectMySocket();
    globals_.seating.SwitchedTable(e.tableId);
    SetNamespaceForSocket("/table-" + std::to_string(e.tableId));
    SendMyPlayerUserIdToServer(globals_.myUserId, globals_.myPlayerIndex, globals_.myUserName,
                               globals_.myBalance, globals_.myAvatarUrl, false);
    globals_.loop().Invoke(this, "BraodcastMsgAfterSwitchedTable", kSwitchedTableMsgDelay,
                           [this] { BraodcastMsgAfterSwitchedTable(); });
}

void TableChannelMessages::OnAutoPackedExitUser(const Json& p) {
    if (auto* sink = Sink("autoPackedExitUser")) sink->OnAutoPackedExitUser(model::DecodeSeatLost(p));
}

void TableChannelMessages::OnSeatReconnecting(const Json& p) {
    if (auto* sink = Sink("seatReconnecting")) sink->OnSeatReconnecting(model::DecodeSeatReconnecting(p));
}

void TableChannelMessages::OnPurchaseChips(const Json& p) {
    if (auto* sink = Sink("purchaseChips"))
        sink->OnPurchaseChips(Warned("purchaseChips", model::DecodePurchaseChips(p)));
}

void TableChannelMessages::OnUiStandup(const Json& p) {
    if (auto* sink = Sink("uiStandup")) sink->OnUiStandup(model::DecodeSeatLost(p));
}

void TableChannelMessages::OnPackPing(const Json&) {
    Json reply = Object();
    reply["userId"] = globals_.myUserId;
    reply["playerId"] = globals_.myPlayerIndex.get();
    reply["tableId"] = globals_.runningGameTableId.get();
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
