#include "mirvo/model/TableEvents.h"

#include "Read.h"

namespace mirvo::model {

using namespace read;

namespace {

const Json& EmptyObject() {
    static const Json kEmpty = Json::object();
    return kEmpty;
}

// The member when it is an object, else an empty object.
const Json& ObjectAt(const Json& object, std::string_view key) {
    const Json* v = Find(object, key);
    return v && v->is_object() ? *v : EmptyObject();
}

}  // namespace

Decoded<TableInitEvent> DecodeTableInit(const Json& payload) {
    auto state = DecodeTableState(payload);
    return {{std::move(state.value), CountPlayerEntries(payload)}, std::move(state.warnings)};
}

Decoded<RoundInitEvent> DecodeRoundInit(const Json& payload) {
    auto state = DecodeTableState(payload);
    return {{std::move(state.value), CountPlayerEntries(payload)}, std::move(state.warnings)};
}

TimerEvent DecodeTimer(const Json& payload) {
    TimerEvent e;
    e.currentPlayerId = Int32(payload, "currentPlayerId");
    e.playerId = Int32(payload, "playerId");
    e.preSideShowRequest = Bool(payload, "preSideShowRequest");
    e.timer = Int32(payload, "timer");
    return e;
}

Decoded<RoundCompleteEvent> DecodeRoundComplete(const Json& payload) {
    auto update = DecodeActionUpdate(payload);
    Decoded<RoundCompleteEvent> out{{std::move(update.value), {}}, std::move(update.warnings)};
    if (const Json* winners = Find(payload, "winners"); winners && winners->is_array()) {
        for (const Json& w : *winners) {
            if (!w.is_object()) continue;
            RoundWinnerEntry e;
            e.id = Int32(w, "id");
            e.amount = ChipsAt(w, "amount", "amount of winner " + std::to_string(e.id), out.warnings);
            e.handType = Int32(w, "handType");
            out.value.winners.push_back(e);
        }
    }
    return out;
}

AllCardsEvent DecodeAllCards(const Json& payload) {
    AllCardsEvent e;
    const Json* cards = Find(payload, "cards");
    if (cards && cards->is_array()) {
        for (const Json& entry : *cards) {
            if (!entry.is_object()) continue;
            ShownHand h;
            h.id = Int32(entry, "id");
            if (const Json* hands = Find(entry, "playerHands")) h.playerHands = DecodeCards(*hands);
            h.finalHands = DecodeFinalHands(ObjectAt(entry, "finalHands"));
            e.hands.push_back(std::move(h));
        }
    }
    if (const Json* winners = Find(payload, "winnerPlayerId"); winners && winners->is_array()) {
        for (const Json& w : *winners) e.winnerPlayerIds.push_back(AsInt32(w));
    }
    if (!e.winnerPlayerIds.empty()) {
        for (const ShownHand& h : e.hands) {
            if (h.id == e.winnerPlayerIds.front()) e.winnerHandType = h.finalHands.handType;
        }
    }
    return e;
}

TableCardsEvent DecodeTableCards(const Json& payload) {
    return {DecodeCards(payload)};
}

SetCardsEvent DecodeSetCards(const Json& payload) {
    return {DecodeHandCards(ObjectAt(payload, "cards"))};
}

Decoded<CardSeenEvent> DecodeCardSeen(const Json& payload) {
    Decoded<CardSeenEvent> out;
    CardSeenEvent& e = out.value;
    e.playerId = Int32(payload, "playerId");
    e.cards = DecodeHandCards(ObjectAt(payload, "cards"));
    if (const Json* cv = Find(payload, "computeVal"); cv && cv->is_object()) {
        ComputeVal c;
        c.blind = ChipsAt(*cv, "blind", "computeVal.blind", out.warnings);
        c.chaal = ChipsAt(*cv, "chaal", "computeVal.chaal", out.warnings);
        c.raise = ChipsAt(*cv, "raise", "computeVal.raise", out.warnings);
        c.show = ChipsAt(*cv, "show", "computeVal.show", out.warnings);
        c.sideShow = ChipsAt(*cv, "sideshow", "computeVal.sideshow", out.warnings);
        e.computeVal = c;
    }
    e.isShowPossible = Text(payload, "isShowPossible") == "true";
    e.isSideShowPossible = Text(payload, "isSideShowPossible") == "true";
    return out;
}

CardSeenPlayerEvent DecodeCardSeenPlayer(const Json& payload) {
    return {Int32(payload, "playerId")};
}

FaceUpEvent DecodeFaceUp(const Json& payload) {
    FaceUpEvent e;
    e.playerIndex = Int32(payload, "playerIndex");
    if (const Json* cards = Find(payload, "cards")) e.cards = DecodeCards(*cards);
    return e;
}

Decoded<SideShowRequestEvent> DecodeSideShowRequest(const Json& payload) {
    Decoded<SideShowRequestEvent> out;
    out.value.who = Int32(payload, "who");
    out.value.whom = Int32(payload, "whom");
    out.value.whoBalance = ChipsAt(payload, "whoBalance", "whoBalance", out.warnings);
    return out;
}

SideShowResponseEvent DecodeSideShowResponse(const Json& payload) {
    SideShowResponseEvent e;
    e.winnerPlayerId = Int32(payload, "winnerPlayerId");
    const Json* cards = Find(payload, "cards");
    if (!cards || !cards->is_object()) return e;
    for (auto it = cards->begin(); it != cards->end(); ++it) {
        if (!it->is_object()) continue;
        e.hands.push_back({it.key(), DecodeHandCards(*it)});
    }
    return e;
}

const SideShowHand* FindSideShowHand(const SideShowResponseEvent& response, int playerIndex) {
    const std::string key = std::to_string(playerIndex);
    for (const SideShowHand& h : response.hands) {
        if (h.key == key) return &h;
    }
    return nullptr;
}

namespace {

SeatInPlayer DecodeSeatInPlayer(const Json& payload) {
    SeatInPlayer p;
    p.userId = Int32(payload, "userId");
    p.playerIndex = Int32(payload, "playerIndex");
    p.userName = Text(payload, "userName");
    p.avatar = Text(payload, "avatar");
    return p;
}

}  // namespace

SeatInResponseEvent DecodeSeatInResponse(const Json& payload) {
    return {Text(payload, "status") == "true", DecodeSeatInPlayer(payload)};
}

SeatInBroadcastEvent DecodeSeatInBroadcast(const Json& payload) {
    return DecodeSeatInPlayer(payload);
}

LeftTableEvent DecodeLeftTable(const Json& payload) {
    LeftTableEvent e;
    e.playerId = Int32(payload, "playerId");
    e.userName = Text(payload, "userName");
    if (Find(payload, "playerCount") && Text(payload, "playerCount") != "null")
        e.playerCount = Int(payload, "playerCount");
    return e;
}

SeatLostEvent DecodeSeatLost(const Json& payload) {
    return {Int32(payload, "playerId")};
}

SeatReconnectingEvent DecodeSeatReconnecting(const Json& payload) {
    return {Int32(payload, "playerId"), Bool(payload, "reconnecting")};
}

LeaveSwitchedPlayerEvent DecodeLeaveSwitchedPlayer(const Json& payload) {
    return {Int32(payload, "userId"), Int32(payload, "table_id")};
}

ChatEvent DecodeChat(const Json& payload) {
    return {Int32(payload, "senderPlayerIndex"), Text(payload, "senderUserName"), Text(payload, "message")};
}

Decoded<AnimationBroadcastEvent> DecodeAnimationBroadcast(const Json& payload) {
    Decoded<AnimationBroadcastEvent> out;
    AnimationBroadcastEvent& e = out.value;
    e.playerIndex = Int32(payload, "playerIndex");
    e.animationType = Text(payload, "animationType");
    const Json& data = ObjectAt(payload, "animData");
    e.betAmount = ChipsAt(data, "betAmount", "animData.betAmount", out.warnings);
    e.winnerPlayerIndex = Int32(data, "winnerPlayerIndex");
    e.winningAmount = ChipsAt(data, "winningAmount", "animData.winningAmount", out.warnings);
    e.showActionUserName = Text(data, "showActionUserName");
    return out;
}

DealerMsgEvent DecodeDealerMsg(const Json& payload) {
    DealerMsgEvent e;
    e.msg = Text(payload, "msg");
    e.name1 = Text(payload, "name1");
    e.name2 = Text(payload, "name2");
    const Json* onTop = Find(payload, "isDisplayOnTop");
    e.onTop = onTop && AsBool(*onTop);
    e.isDisplayOnTopText = onTop ? onTop->dump(-1, ' ', false, Json::error_handler_t::replace) : "null";
    return e;
}

OpenVariationPopupEvent DecodeOpenVariationPopup(const Json& payload) {
    return {Int32(payload, "playerIndex"), Text(payload, "playerName"), Text(payload, "avatar")};
}

VariationPopupTimerEvent DecodeVariationPopupTimer(const Json& payload) {
    return {Int32(payload, "timer")};
}

ChangedVariationEvent DecodeChangedVariation(const Json& payload) {
    return {Int32(payload, "variationId")};
}

Decoded<PurchaseChipsEvent> DecodePurchaseChips(const Json& payload) {
    Decoded<PurchaseChipsEvent> out;
    out.value.playerId = Int32(payload, "playerId");
    out.value.balance = ChipsAt(payload, "balance", "balance", out.warnings);
    return out;
}

}  // namespace mirvo::model
