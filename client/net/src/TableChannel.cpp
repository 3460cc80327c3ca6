/*
 * Carries the messages of the table socket in both directions. Outgoing methods pack their
 * arguments into a JSON object and hand it to the emitter, then write a debug line. Incoming
 * events are looked up by name in one static handler table, checked for payload shape, decoded
 * into a model value and passed to an On... member, which usually forwards it to the table screen.
 * Two dispatch overloads share that table: one takes a parsed tree, the other reads the raw text
 * in place and acts only after the text has been checked to its end. The globals, emitter and
 * receivers are held by reference, so they must outlive this object.
 */
#include "mirvo/net/TableChannel.h"

#include <algorithm>
#include <exception>

#include "Decode.h"
#include "mirvo/core/Decode.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/fair/FairDeal.h"

namespace mirvo {

using net_detail::PayloadKind;

namespace {

Json Object() {
    return Json::object();
}

}  // namespace

// One row of the dispatch table. The functions are plain pointers, so the lambdas that fill them
// cannot capture anything; the object they act on comes in as the first argument.
struct TableChannelMessages::Handler {
    std::string_view event;
    // The payload shape the dispatcher demands before it calls either function, so a decoder of an
    // Object row never meets an array or a missing payload.
    PayloadKind kind;
    // Decodes the payload and acts: from a tree, and in place (acting only once the whole text checked).
    void (*tree)(TableChannelMessages&, const Json& payload);
    // Returns the protocol error when the text turns out malformed, in which case the member has
    // not been called, or nullopt once it has run.
    std::optional<protocol::Error> (*inPlace)(TableChannelMessages&, const socketio::RawSocketEvent& event,
                                              bool hasPayload);
    std::string_view log;  // the receive line; empty when the handler writes its own
};

namespace {

using H = TableChannelMessages;

// The payload, for the events that read nothing from it: a tree's is ignored, a reader's passed over.
struct Ignored {
    static H::Nothing Decode(const Json&) { return {}; }
    static H::Nothing Decode(protocol::JsonReader& r) {
        // The value still has to be stepped over, because the handler calls Finish next to check
        // the rest of the text.
        r.Skip();
        return {};
    }
};

// Stands in for the payload when an event arrives without one. Only rows of kind Any get this far
// with no payload, since the dispatcher drops the others. The static lives for the whole run, so
// handing out a reference to it is fine.
const Json& kEmptyPayload() {
    static const Json kEmpty = Json::object();
    return kEmpty;
}

// The payload whole, for the rare events handed on as a tree.
Json TreeOf(const Json& p) {
    // Copies the tree, since the caller's payload is const and the member takes its own value.
    return p;
}
// Reads the value at the reader into a tree of its own. A failed read gives a null Json, which the
// in-place handler holds only until its Finish check; the member is called after that check, not
// before.
Json TreeOf(protocol::JsonReader& r) {
    Json tree;
    if (!protocol::ReadJsonTree(r, tree)) return Json();
    return tree;
}

}  // namespace

// One handler: DECODE(in) is the model's decoder (overloaded for a tree and a reader), ACT the member that
// takes its value. In place, the payload stands at the reader when there is one.
#define MIRVO_TABLE_HANDLER(name, kind, DECODE, ACT, log)                      \
    Handler {                                                                  \
        name, kind, [](H& self, const Json& p) { self.ACT(DECODE(p)); },       \
            [](H& self, const socketio::RawSocketEvent& e,                     \
               bool hasPayload) -> std::optional<protocol::Error> {            \
                protocol::JsonReader& r = e.args();                            \
                auto value = hasPayload ? DECODE(r) : DECODE(kEmptyPayload()); \
                if (auto err = e.Finish()) return err;                         \
                if (!std::string_view(log).empty()) self.Log(log);             \
                self.ACT(std::move(value));                                    \
                return std::nullopt;                                           \
            },                                                                 \
            log                                                                \
    }

// The single list of incoming events, which both dispatch overloads and TableEventNames draw on.
// To add an event, add a row here with its name, payload kind, decoder and member; the decoder
// needs overloads for a tree and for a reader, because the macro calls it with both.
const std::vector<TableChannelMessages::Handler>& TableChannelMessages::Handlers() {
    using model::DecodeAllCards;
    using model::DecodeAnimationBroadcast;
    using model::DecodeCardSeen;
    using model::DecodeCardSeenPlayer;
    using model::DecodeChangedVariation;
    using model::DecodeChat;
    using model::DecodeDealerMsg;
    using model::DecodeFaceUp;
    using model::DecodeLeaveSwitchedPlayer;
    using model::DecodeLeftTable;
    using model::DecodeOpenVariationPopup;
    using model::DecodePurchaseChips;
    using model::DecodeRecalculate;
    using model::DecodeRoundComplete;
    using model::DecodeRoundInit;
    using model::DecodeSeatInBroadcast;
    using model::DecodeSeatInResponse;
    using model::DecodeSeatLost;
    using model::DecodeSeatReconnecting;
    using model::DecodeSetCards;
    using model::DecodeSideShowRequest;
    using model::DecodeSideShowResponse;
    using model::DecodeTableCards;
    using model::DecodeTableInit;
    using model::DecodeTimer;
    using model::DecodeVariationPopupTimer;
    // Built on the first call and constant from then on, so pointers to its rows and views of its
    // names stay valid.
    static const std::vector<Handler> kHandlers = {
        MIRVO_TABLE_HANDLER("tableInit", PayloadKind::Object, DecodeTableInit, OnTableInit,
                            "Receiving tableinit"),
        MIRVO_TABLE_HANDLER("roundInit", PayloadKind::Object, DecodeRoundInit, OnRoundInit,
                            "Receiving roundinit"),
        MIRVO_TABLE_HANDLER("changeTable", PayloadKind::Object, TreeOf, OnChangeTable,
                            "Receiving CHangeTable"),
        // The action's payload text goes to the debug log when it is on: its own handler.
        Handler{"action", PayloadKind::Object,
                [](H& self, const Json& p) {
                    // The payload is dumped to text only while the debug log is on; otherwise
                    // OnAction gets an empty string and the cost is saved.
                    self.OnAction(model::DecodeAction(p), self.LogOn() ? json::Dump(p) : std::string());
                },
                [](H& self, const socketio::RawSocketEvent& e, bool) -> std::optional<protocol::Error> {
                    // The bool is ignored here because the row is of kind Object, so the
                    // dispatcher has already made sure that a payload is present.
                    protocol::JsonReader& r = e.args();
                    r.Peek();
                    // The offsets before and after decoding mark where the payload lies in the raw
                    // text. With start 10 and end 42, the 32 characters from position 10 are the
                    // payload. They have to be taken around the decode call, since that is what
                    // moves the reader.
                    const std::size_t start = r.offset();
                    auto value = model::DecodeAction(r);
                    const std::size_t end = r.offset();
                    // Nothing may be logged as received or acted on before this check: an error
                    // further on in the text must leave the table untouched.
                    if (auto err = e.Finish()) return err;
                    self.Log("Receiving action");
                    std::string text;
                    if (self.LogOn()) {
                        // Parsing the slice again and dumping it gives the log the same form as
                        // the tree path, which also goes through Dump. If the slice does not
                        // parse, the text stays empty and the action is still delivered.
                        if (auto tree = protocol::ParseJson(r.text().substr(start, end - start))) {
                            text = json::Dump(*tree);
                        }
                    }
                    self.OnAction(std::move(value), std::move(text));
                    return std::nullopt;
                },
                "Receiving action"},
        MIRVO_TABLE_HANDLER("side-show-request", PayloadKind::Object, DecodeSideShowRequest,
                            OnSideShowRequest, "Receiving side show request"),
        MIRVO_TABLE_HANDLER("side-show-server-response", PayloadKind::Object, DecodeSideShowResponse,
                            OnSideShowServerResponse, "Receiving side show server response"),
        MIRVO_TABLE_HANDLER("side-show-close", PayloadKind::Any, Ignored::Decode, OnSideShowClose,
                            "Receiving side show close"),
        MIRVO_TABLE_HANDLER("card-seen", PayloadKind::Object, DecodeCardSeen, OnCardSeen,
                            "Receiving card seen"),
        MIRVO_TABLE_HANDLER("cardSeenPlayer", PayloadKind::Object, DecodeCardSeenPlayer, OnCardSeenPlayer,
                            "Receiving card seen player"),
        MIRVO_TABLE_HANDLER("recalculate", PayloadKind::Object, DecodeRecalculate, OnRecalculate,
                            "Receiving recalculate"),
        MIRVO_TABLE_HANDLER("timer", PayloadKind::Object, DecodeTimer, OnTimer, "Receiving timer"),
        MIRVO_TABLE_HANDLER("roundComplete", PayloadKind::Object, DecodeRoundComplete, OnRoundComplete,
                            "Receiving roundcomplete"),
        MIRVO_TABLE_HANDLER("allCards", PayloadKind::Object, DecodeAllCards, OnAllCards,
                            "Receiving AllCards"),
        MIRVO_TABLE_HANDLER("tableCards", PayloadKind::ObjectOrArray, DecodeTableCards, OnTableCards,
                            "Receiving tableCards"),
        MIRVO_TABLE_HANDLER("set-cards", PayloadKind::Object, DecodeSetCards, OnSetCards,
                            "Receiving set-cards"),
        MIRVO_TABLE_HANDLER("faceup", PayloadKind::Object, model::DecodeFaceUp, OnFaceUp, "Receiving faceup"),
        MIRVO_TABLE_HANDLER("seatInServerResponse", PayloadKind::Object, DecodeSeatInResponse,
                            OnSeatInServerResponse, "Receiving seatinserveresponse"),
        MIRVO_TABLE_HANDLER("seatInPlayerBroadcast", PayloadKind::Object, DecodeSeatInBroadcast,
                            OnSeatInPlayerBroadcast, "Receiving seatinplayerbradcast"),
        MIRVO_TABLE_HANDLER("chat", PayloadKind::Object, DecodeChat, OnChat, "Receiving chat"),
        MIRVO_TABLE_HANDLER("animationBroadcast", PayloadKind::Object, DecodeAnimationBroadcast,
                            OnAnimationBroadcast, "Receiving animationbroadcast"),
        MIRVO_TABLE_HANDLER("dealerMsg", PayloadKind::Object, DecodeDealerMsg, OnDealerMsg, ""),
        MIRVO_TABLE_HANDLER("openVariationPopup", PayloadKind::Object, DecodeOpenVariationPopup,
                            OnOpenVariationPopup, "Receiving openvarioationpopup"),
        MIRVO_TABLE_HANDLER("variationPopupTimer", PayloadKind::Object, DecodeVariationPopupTimer,
                            OnVariationPopupTimer, "Receiving variationpopuptimer"),
        MIRVO_TABLE_HANDLER("closeVariationPopup", PayloadKind::Any, Ignored::Decode, OnCloseVariationPopup,
                            "Receiving closevariationpopup"),
        MIRVO_TABLE_HANDLER("changedVariation", PayloadKind::Object, DecodeChangedVariation,
                            OnChangedVariation, "Receiving changedvariation"),
        MIRVO_TABLE_HANDLER("notEnoughBalance", PayloadKind::Any, Ignored::Decode, OnNotEnoughBalance,
                            "Receiving notenoughbalance"),
        MIRVO_TABLE_HANDLER("standUpUser", PayloadKind::Object, DecodeLeftTable, OnStandUpUser,
                            "Receiving standupUser"),
        MIRVO_TABLE_HANDLER("leave", PayloadKind::Object, DecodeLeftTable, OnLeave, "Receiving leave"),
        MIRVO_TABLE_HANDLER("leaveSwitchedPlayer", PayloadKind::Object, DecodeLeaveSwitchedPlayer,
                            OnLeaveSwitchedPlayer, "Receiving leave switched player"),
        MIRVO_TABLE_HANDLER("autoPackedExitUser", PayloadKind::Object, DecodeSeatLost, OnAutoPackedExitUser,
                            "Receiving autoPackedExitUser"),
        MIRVO_TABLE_HANDLER("seatReconnecting", PayloadKind::Object, DecodeSeatReconnecting,
                            OnSeatReconnecting, "Receiving seatReconnecting"),
        MIRVO_TABLE_HANDLER("purchaseChips", PayloadKind::Object, DecodePurchaseChips, OnPurchaseChips,
                            "Receiving purchaseChips"),
        MIRVO_TABLE_HANDLER("uiStandup", PayloadKind::Object, DecodeSeatLost, OnUiStandup,
                            "Receiving uistandup"),
        MIRVO_TABLE_HANDLER("packPing", PayloadKind::Any, Ignored::Decode, OnPackPing, "Receiving packping"),
        MIRVO_TABLE_HANDLER("leaveFuncPing", PayloadKind::Any, Ignored::Decode, OnLeaveFuncPing,
                            "Receiving leaveFuncPing"),
        MIRVO_TABLE_HANDLER("serverIssue", PayloadKind::Any, Ignored::Decode, OnServerIssue,
                            "Receiving serverissue"),
    };
    return kHandlers;
}

#undef MIRVO_TABLE_HANDLER

// Scans the rows in order and returns the first whose name matches exactly, case included:
// "card-seen" is found, "cardSeen" is not. An unknown name gives null, and both dispatchers test
// for that.
const TableChannelMessages::Handler* TableChannelMessages::FindHandler(std::string_view event) {
    for (const auto& h : Handlers()) {
        if (h.event == event) return &h;
    }
    return nullptr;
}

// Collects the names from the handler table once, in row order, so the list cannot drift from what
// the dispatchers accept. The views point at string literals and stay valid.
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

// The delayed message set up in OnLeaveSwitchedPlayer captures this object. Cancelling by the same
// owner key keeps the loop from running it after the object is gone.
TableChannelMessages::~TableChannelMessages() {
    globals_.loop().CancelInvokes(this);
}

void TableChannelMessages::Log(std::string_view line) const {
    globals_.createLog(line);
}

// Callers ask this before building costly log text; Log itself passes its line on without asking.
bool TableChannelMessages::LogOn() const {
    return globals_.debugUser == "Y";
}

// Sends one event on the table channel. With ack true an empty handler goes along, so an
// acknowledgement is asked for but its content is ignored; with ack false no handler is passed.
// Messages that need the answer call the emitter directly with a handler of their own. A payload
// of nullopt sends the event without data, which differs from sending an empty object.
void TableChannelMessages::EmitTable(std::string_view event, std::optional<Json> payload, bool ack) {
    std::optional<AckHandler> handler;
    if (ack) handler = [](const Json&) {};
    emitter_.Emit(Channel::Table, event, std::move(payload), std::move(handler));
}

// Returns the current table screen, or null after logging that the event is dropped, so callers
// need only test the pointer. The receiver is read afresh for each event rather than kept, because
// it can be absent at one event and present at the next.
TableEventSink* TableChannelMessages::Sink(std::string_view event) const {
    if (!receivers_.table)
        globals_.logger().Write("Table event " + std::string(event) + " dropped: no table screen");
    return receivers_.table;
}

// The same lookup for the events that the lobby handles instead of the table screen.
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
    // Announces this player on the table socket. OnLeaveSwitchedPlayer sends it again after moving
    // to another table's namespace, with isOnConnectTime false. The seed is drawn anew for each
    // call, so two announcements do not reuse one.
    Json p = Object();
    p["userId"] = userId;
    p["playerIndex"] = playerIndex;
    p["userName"] = userName;
    p["balance"] = balance;
    p["avatar"] = avatar;
    p["isOnConnectTime"] = isOnConnectTime;
    p["clientSeed"] = fair::RandomSeed();  // mixed into the shuffle of the deals (docs/fair-deals.md)
    EmitTable("assignSocket", std::move(p), true);
    Log("Emitting assignsocket");
}

void TableChannelMessages::LeaveTableFromServer() {
    // Without a table socket there is nothing to leave, so neither the event nor its log line is
    // produced.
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
    // The player's index travels under the key "playerId", as it does in the card-seen and
    // stand-up messages; the user's id has its own key, "userId", where it is sent.
    p["playerId"] = playerIndex;
    p["action"] = action;
    p["xFactor"] = xFactor;
    EmitTable("action", std::move(p), true);
    // An action of "call" with a factor of 2 is logged as "Emitting
    // action--action:call-xFactor:2".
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
    // The answer to this message comes back in its acknowledgement, so it needs a real handler. It
    // ends in the same OnCardSeen of the screen as the incoming "card-seen" event, which means the
    // screen can be called from either path.
    AckHandler onAck = [this](const Json& args) {
        Log("Emit(cardSeen): In callback...");
        // The acknowledgement arrives as an array of arguments and only its first item is used. An
        // empty array, a value that is not an array, or a first item such as a number or null is
        // logged by its shape and dropped before the decoder sees it.
        if (!args.is_array() || args.empty() || !(args[0].is_object() || args[0].is_array())) {
            globals_.logger().Write("cardSeen acknowledgement dropped: " + net_detail::ShapeOf(args));
            return;
        }
        // Looked up when the answer arrives, not when the message was sent, because the screen may
        // have changed in between. Decoding is skipped if there is none.
        if (auto* sink = Sink("cardSeen"))
            sink->OnCardSeen(Warned("cardSeen", model::DecodeCardSeen(args[0])));
    };
    emitter_.Emit(Channel::Table, "cardSeen", std::move(p), std::move(onAck));
    Log("Emitting cardSeen");
}

void TableChannelMessages::SendChangedVariationTypeForPvtTableDataToServer(bool isAllVariations) {
    Json p = Object();
    p["isAllVariations"] = isAllVariations;
    // Sent without asking for an acknowledgement, as are the selected variation and the seat-in
    // request below.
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
    // The flag goes out as a JSON boolean; the words True and False are only for the log line,
    // which also holds the whole message text.
    Log(std::string("Emitting dealerMsg--isDisplayOnTop:") + (isDisplayOnTop ? "True" : "False") +
        "-msg:" + message);
}

void TableChannelMessages::SendBroadcastAnimationDataToServer(int playerIndex, std::string_view animationType,
                                                              const Json& animData) {
    Json p = Object();
    p["playerIndex"] = playerIndex;
    p["animationType"] = animationType;
    // Receivers can count on an object here: anything else, such as null or an array, is replaced
    // by {}. The AnimData helpers below build objects that fit.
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
    // The callback is moved into the handler, which then owns it until the answer comes. It may be
    // empty, and calling an empty std::function throws, hence the test before the call.
    AckHandler handler = [answered = std::move(answered)](const Json& reply) {
        if (answered) answered(reply);
    };
    emitter_.Emit(Channel::Table, "pvtTableInvite", std::move(p), std::move(handler));
    Log("Emitting pvtTableInvite");
}

void TableChannelMessages::ProductPurchasedInformToServer(Chips purchasedChips, const std::string& receipt,
                                                          std::function<void(const Json&)> answered) {
    Json p = Object();
    // The identity is taken from the globals at the time of the call, not passed in, so they must
    // already describe the player who bought the chips.
    p["userId"] = globals_.myUserId;
    p["playerId"] = globals_.myPlayerIndex.get();
    p["chips"] = purchasedChips;
    // The key is left out altogether when there is no receipt, rather than sent as an empty text.
    if (!receipt.empty()) p["receipt"] = receipt;
    AckHandler handler = [answered = std::move(answered)](const Json& reply) {
        if (answered) answered(reply);
    };
    emitter_.Emit(Channel::Table, "purchaseChips", std::move(p), std::move(handler));
    Log("Emitting purchaseChips");
}

void TableChannelMessages::BraodcastMsgAfterSwitchedTable() {
    // Sends a message code, not finished text, with this player's name as the first name and the
    // second left empty. It goes out as an ordinary dealer message, with the on-top flag off.
    SendDealerMessageDataToServer(std::string("@@_will_join_from_new_round"_msg.code), globals_.myUserName,
                                  "", false);
}

// Builds the animData for SendBroadcastAnimationDataToServer; a bet of 500 gives
// {"betAmount":500}.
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
    // The observer hears the event before any check, so it also gets unknown events and ones that
    // are dropped further down.
    if (observeTableEvent) observeTableEvent(event, args);
    const Handler* h = FindHandler(event);
    if (!h) {
        globals_.logger().Write("Unknown table event dropped: " + std::string(event));
        return false;
    }
    // Picks the payload out of the arguments if it fits the row's kind, and gives null if not. The
    // pointer is used only within this call, while the arguments are alive.
    const Json* payload = net_detail::Payload(args, h->kind);
    if (!payload) {
        globals_.logger().Write("Table event " + std::string(event) +
                                " dropped: " + net_detail::ShapeOf(args));
        Log("Dropped " + std::string(event) + ": malformed payload");
        return false;
    }
    // Written before decoding, so an event whose decoder throws still shows up as received. The
    // in-place path differs: it logs only after the text has been checked.
    if (!h->log.empty()) Log(h->log);
    try {
        h->tree(*this, *payload);
    } catch (const std::exception& e) {
        // A record of an unexpected shape deeper down; the event is lost, the connection goes on.
        globals_.logger().Write("Table event " + std::string(event) + " failed: " + e.what());
        return false;
    }
    return true;
}

// Handles an event straight from its raw text. The result reports only malformed text; an unknown
// event, a payload of the wrong kind or a throwing handler gives nullopt. The optional handled
// flag tells these apart: it becomes true only when the handler ran through without error or
// exception. A handler that found no screen still counts as handled.
std::optional<protocol::Error> TableChannelMessages::DispatchTableEvent(const socketio::RawSocketEvent& e,
                                                                        bool* handled) {
    // Cleared first, so every early return below leaves it false.
    if (handled) *handled = false;
    if (observeTableEvent) {
        // The hand history hears the event as received; only while it listens is a tree built.
        if (auto whole = json::Parse(e.payload.args().text());
            whole && whole->is_array() && !whole->empty()) {
            Json args = Json::array();
            // Item 0 of the raw array is the event name, so copying starts at 1: ["timer",{"a":1}]
            // reaches the observer as [{"a":1}]. That is the form the tree overload passes on, so
            // an observer need not know which path the event took.
            for (std::size_t i = 1; i < whole->size(); ++i) args.push_back((*whole)[i]);
            observeTableEvent(e.name, args);
        }
    }
    const Handler* h = FindHandler(e.name);
    if (!h) {
        // Even an event nobody handles has its text checked to the end, so malformed input is
        // reported as an error instead of being logged as merely unknown.
        if (auto err = e.Finish()) return err;
        globals_.logger().Write("Unknown table event dropped: " + std::string(e.name));
        return std::nullopt;
    }
    protocol::JsonReader& r = e.args();
    const bool hasPayload = r.NextItem();
    // Peek looks at the type without consuming the value, which the decoder still has to read.
    // With no payload the kind is Invalid, which fits only rows of kind Any.
    const protocol::JsonKind kind = hasPayload ? r.Peek() : protocol::JsonKind::Invalid;
    // If the reader has already failed, the kind means nothing; Finish is left to report the
    // error.
    if (!r.ok()) return e.Finish();
    const bool fits = h->kind == PayloadKind::Any || (kind == protocol::JsonKind::Object) ||
                      (h->kind == PayloadKind::ObjectOrArray && kind == protocol::JsonKind::Array);
    if (!fits) {
        // The unwanted value is stepped over first, so that Finish can check what follows it.
        if (hasPayload) r.Skip();
        if (auto err = e.Finish()) return err;
        globals_.logger().Write("Table event " + std::string(e.name) + " dropped: " +
                                (hasPayload ? std::string("payload of type ") + protocol::ToString(kind)
                                            : std::string("no payload")));
        Log("Dropped " + std::string(e.name) + ": malformed payload");
        return std::nullopt;
    }
    try {
        auto err = h->inPlace(*this, e, hasPayload);
        // Set after the handler returns: an exception skips this line and leaves the flag false.
        if (handled) *handled = !err;
        // An exception from a handler costs only that one event. It is logged and answered with
        // nullopt, because the caller should see an error for malformed text only.
        return err;
    } catch (const std::exception& ex) {
        globals_.logger().Write("Table event " + std::string(e.name) + " failed: " + ex.what());
        return std::nullopt;
    }
}

template <class T>
T TableChannelMessages::Warned(std::string_view event, model::Decoded<T> decoded) const {
    // Writes the decoder's warnings to the log under the event's name and hands back the bare
    // value. Warnings do not stop the event. Members call it only once they have a screen, so a
    // dropped event logs the drop and not its warnings.
    for (const std::string& w : decoded.warnings)
        globals_.logger().Write("Table event " + std::string(event) + ": " + w);
    return std::move(decoded.value);
}

void TableChannelMessages::OnTableInit(model::Decoded<model::TableInitEvent> e) {
    auto* sink = Sink("tableInit");
    if (!sink) return;
    // The limit flag is read before the value is moved away below, and it is set in the globals
    // and the store before the screen is called, so the screen already finds it current. Without a
    // screen both keep their old values.
    globals_.currGameIsLimitTable = e.value.state.isLimit;
    Set(globals_.store(), keys::currGameIsLimitTable, globals_.currGameIsLimitTable ? 1 : 0);
    sink->OnTableInit(Warned("tableInit", std::move(e)));
}

void TableChannelMessages::OnRoundInit(model::Decoded<model::RoundInitEvent> decoded) {
    auto* sink = Sink("roundInit");
    if (!sink) return;
    const model::RoundInitEvent e = Warned("roundInit", std::move(decoded));
    // The lines overlap by design of the tests: 1 entry logs "greater than 0" and "playercount 1",
    // 3 entries log "greater than 0" and "greater than 1", and 0 logs none.
    if (e.playerEntries > 0) Log("Receiving roundinit: playercount greater than 0");
    if (e.playerEntries > 1) Log("Receiving roundinit: playercount greater than 1");
    if (e.playerEntries == 1) Log("Receiving roundinit: playercount 1");
    sink->OnRoundInit(e);
}

// Goes to the lobby, not the table screen, and is handed over as an undecoded tree, so its fields
// are not checked here.
void TableChannelMessages::OnChangeTable(Json p) {
    if (auto* lobby = Lobby("changeTable")) lobby->HandleChangeTableResponse(p);
}

void TableChannelMessages::OnAction(model::Decoded<model::ActionEvent> e, std::string payloadText) {
    auto* sink = Sink("action");
    if (!sink) return;
    // The text was prepared by the handler row under the same LogOn test, so it is filled only
    // when this line is written.
    if (LogOn()) Log("In Action: Res Value:" + payloadText);
    sink->OnAction(Warned("action", std::move(e)));
}

void TableChannelMessages::OnSideShowRequest(model::Decoded<model::SideShowRequestEvent> e) {
    if (auto* sink = Sink("side-show-request"))
        sink->OnSideShowRequest(Warned("side-show-request", std::move(e)));
}

void TableChannelMessages::OnSideShowServerResponse(model::SideShowResponseEvent e) {
    if (auto* sink = Sink("side-show-server-response")) sink->OnSideShowResponse(e);
}

void TableChannelMessages::OnSideShowClose(Nothing) {
    if (auto* sink = Sink("side-show-close")) sink->OnSideShowClose();
}

void TableChannelMessages::OnCardSeen(model::Decoded<model::CardSeenEvent> e) {
    if (auto* sink = Sink("card-seen")) sink->OnCardSeen(Warned("card-seen", std::move(e)));
}

void TableChannelMessages::OnCardSeenPlayer(model::CardSeenPlayerEvent e) {
    if (auto* sink = Sink("cardSeenPlayer")) sink->OnCardSeenPlayer(e);
}

void TableChannelMessages::OnRecalculate(model::Decoded<model::RecalculateEvent> e) {
    if (auto* sink = Sink("recalculate")) sink->OnRecalculate(Warned("recalculate", std::move(e)));
}

void TableChannelMessages::OnTimer(model::TimerEvent e) {
    if (auto* sink = Sink("timer")) sink->OnTimer(e);
}

void TableChannelMessages::OnRoundComplete(model::Decoded<model::RoundCompleteEvent> e) {
    if (auto* sink = Sink("roundComplete")) sink->OnRoundComplete(Warned("roundComplete", std::move(e)));
}

void TableChannelMessages::OnAllCards(model::AllCardsEvent e) {
    if (auto* sink = Sink("allCards")) sink->OnAllCards(e);
}

void TableChannelMessages::OnTableCards(model::TableCardsEvent e) {
    if (auto* sink = Sink("tableCards")) sink->OnTableCards(e);
}

void TableChannelMessages::OnSetCards(model::SetCardsEvent e) {
    if (auto* sink = Sink("set-cards")) sink->OnSetCards(e);
}

void TableChannelMessages::OnFaceUp(model::FaceUpEvent e) {
    if (auto* sink = Sink("faceup")) sink->OnFaceUp(e);
}

void TableChannelMessages::OnSeatInServerResponse(model::SeatInResponseEvent e) {
    if (auto* sink = Sink("seatInServerResponse")) sink->OnSeatInResponse(e);
}

void TableChannelMessages::OnSeatInPlayerBroadcast(model::SeatInBroadcastEvent e) {
    if (auto* sink = Sink("seatInPlayerBroadcast")) sink->OnSeatInBroadcast(e);
}

void TableChannelMessages::OnChat(model::ChatEvent e) {
    // Tested before the screen is looked up, so chat that is switched off is dropped without a log
    // line about a missing screen.
    if (!globals_.isChatMessageOn) return;
    if (auto* sink = Sink("chat")) sink->OnChat(e);
}

void TableChannelMessages::OnAnimationBroadcast(model::Decoded<model::AnimationBroadcastEvent> e) {
    if (auto* sink = Sink("animationBroadcast"))
        sink->OnAnimationBroadcast(Warned("animationBroadcast", std::move(e)));
}

void TableChannelMessages::OnDealerMsg(model::DealerMsgEvent e) {
    // This row's receive line is written here because it includes the decoded message. It comes
    // before the screen lookup, so the message is logged even when no screen can show it.
    if (LogOn()) Log("Receiving dealermsg--Message:" + e.msg + "-displayontop:" + e.isDisplayOnTopText);
    if (auto* sink = Sink("dealerMsg")) sink->OnDealerMsg(e);
}

void TableChannelMessages::OnOpenVariationPopup(model::OpenVariationPopupEvent e) {
    if (auto* sink = Sink("openVariationPopup")) sink->OnOpenVariationPopup(e);
}

void TableChannelMessages::OnVariationPopupTimer(model::VariationPopupTimerEvent e) {
    if (auto* sink = Sink("variationPopupTimer")) sink->OnVariationPopupTimer(e);
}

void TableChannelMessages::OnCloseVariationPopup(Nothing) {
    if (auto* sink = Sink("closeVariationPopup")) sink->OnCloseVariationPopup();
}

void TableChannelMessages::OnChangedVariation(model::ChangedVariationEvent e) {
    if (auto* sink = Sink("changedVariation")) sink->OnChangedVariation(e);
}

void TableChannelMessages::OnNotEnoughBalance(Nothing) {
    if (auto* sink = Sink("notEnoughBalance")) sink->OnNotEnoughBalance();
}

void TableChannelMessages::OnStandUpUser(model::LeftTableEvent e) {
    if (auto* sink = Sink("standUpUser")) sink->OnStandUpUser(e);
}

void TableChannelMessages::OnLeave(model::LeftTableEvent e) {
    if (auto* sink = Sink("leave")) sink->OnLeave(e);
}

void TableChannelMessages::OnLeaveSwitchedPlayer(model::LeaveSwitchedPlayerEvent e) {
    if (e.userId == globals_.myUserId) return;
    // The pointer is used directly instead of through Sink, because a missing screen must not end
    // the work here: the move to the other table goes on either way.
    if (receivers_.table) receivers_.table->OnLeaveSwitchedPlayer(e);
    // The order matters. The old socket is dropped first, then the seating and the namespace are
    // set to the new table, and only then is the player announced, so that the announcement
    // belongs to the new table. Table 42 gives the namespace "/table-42".
    DisconnectMySocket();
    globals_.seating.SwitchedTable(e.tableId);
    SetNamespaceForSocket("/table-" + std::to_string(e.tableId));
    SendMyPlayerUserIdToServer(globals_.myUserId, globals_.myPlayerIndex, globals_.myUserName,
                               globals_.myBalance, globals_.myAvatarUrl, false);
    // The message to the new table is delayed by kSwitchedTableMsgDelay and registered under this
    // object, which lets the destructor cancel it.
    globals_.loop().Invoke(this, "BraodcastMsgAfterSwitchedTable", kSwitchedTableMsgDelay,
                           [this] { BraodcastMsgAfterSwitchedTable(); });
}

void TableChannelMessages::OnAutoPackedExitUser(model::SeatLostEvent e) {
    if (auto* sink = Sink("autoPackedExitUser")) sink->OnAutoPackedExitUser(e);
}

void TableChannelMessages::OnSeatReconnecting(model::SeatReconnectingEvent e) {
    if (auto* sink = Sink("seatReconnecting")) sink->OnSeatReconnecting(e);
}

void TableChannelMessages::OnPurchaseChips(model::Decoded<model::PurchaseChipsEvent> e) {
    if (auto* sink = Sink("purchaseChips")) sink->OnPurchaseChips(Warned("purchaseChips", std::move(e)));
}

// Shares its decoder and event type with autoPackedExitUser but calls a different method of the
// screen, so the two cases stay distinct there.
void TableChannelMessages::OnUiStandup(model::SeatLostEvent e) {
    if (auto* sink = Sink("uiStandup")) sink->OnUiStandup(e);
}

// Answers the server directly, without a screen. The reply is a separate event whose name begins
// with "ACK", not a socket acknowledgement, and it carries the ids held in the globals at that
// moment.
void TableChannelMessages::OnPackPing(Nothing) {
    Json reply = Object();
    reply["userId"] = globals_.myUserId;
    reply["playerId"] = globals_.myPlayerIndex.get();
    reply["tableId"] = globals_.runningGameTableId.get();
    EmitTable("ACK packPing", std::move(reply), true);
    Log("sending Ack packping");
}

// Like the reply to packPing, but sent with no payload.
void TableChannelMessages::OnLeaveFuncPing(Nothing) {
    EmitTable("ACK leaveFuncPing", std::nullopt, true);
    Log("sending Ack leaveFuncPing");
}

void TableChannelMessages::OnServerIssue(Nothing) {
    // Shown on whichever screen is current, since the notice does not depend on the table screen.
    // With no current screen the event passes without effect.
    if (ScreenHooks* screen = globals_.CurrentScreen()) screen->ShowServerIssuePopup();
}

}  // namespace mirvo
