/*
 * Lets tests drive the application core and the message catalogues against recording doubles,
 * whose calls become lines of text that a test can compare. The fixture owns one log and its three
 * screen recorders append to it, as do an emitter and a table channel built on the same log, so
 * lines from different receivers keep their order relative to each other. Typed events pass
 * through the describe helpers, which reduce them to short strings. SetUp starts the application
 * before it registers the screens and sets a seated player's state. Expand then prepares expected
 * lines for comparison with the log, while LogLines reads the separate debug log.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/fair/FairDeal.h"
#include "mirvo/net/Emitter.h"
#include "mirvo/net/GlobalChannel.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo::test {

// The build has to define MIRVO_SOURCE_DIR as the root of the source tree. Both the client
// configuration and the application under test read from this folder, so the tests depend on the
// real assets.
inline const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

// A failed load is reported through a non-fatal check that prints the loader's error: the test is
// marked as failed but carries on with a default-constructed config, so look at this message
// before any later mismatch.
inline ClientConfig TestConfig() {
    std::string error;
    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
    EXPECT_TRUE(config) << error;
    return config.value_or(ClientConfig{});
}

// Uses the stream's default format of six significant digits, without trailing zeros: 2.50 gives
// "2.5", and 1234567.0 gives "1.23457e+06". std::to_string would give "2.500000" for the first.
inline std::string Num(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Every call a fake receives, in order, as "who.Operation(arg|arg)". JSON arguments are written compactly.
using CallLog = std::vector<std::string>;

// The class that uses this needs members named log and who. A call without arguments is written
// without parentheses, so Show on the lobby is logged as "lobby.Show", and expected lines must
// leave them out too.
#define MIRVO_REC0(Name)                \
    void Name() override {              \
        log.push_back(who + "." #Name); \
    }
// Dumps the JSON on one line without spaces, so an argument holding id 7 is logged as ({"id":7}).
// Expected lines have to use the same compact form.
#define MIRVO_RECJ(Name)                                     \
    void Name(const Json& j) override {                      \
        log.push_back(who + "." #Name "(" + j.dump() + ")"); \
    }

// Compact descriptions of the typed table events, as the recording sink writes them.
namespace describe {

// An absent value becomes "-", which keeps it distinct from a present zero, written "0".
inline std::string Opt(const std::optional<Chips>& v) {
    return v ? std::to_string(*v) : std::string("-");
}

inline std::string Flag(bool on) {
    return on ? "true" : "false";
}

// "[3,4]": the seats by key (by id when listed).
inline std::string Seats(const model::TableState& t) {
    // The text starts with the bracket, so a size above 1 means that a seat has already been
    // written and a comma is due.
    std::string out = "[";
    for (const model::SeatRecord& seat : t.seats)
        out += (out.size() > 1 ? "," : "") + (seat.key.empty() ? std::to_string(seat.id) : seat.key);
    return out + "]";
}

// The "limits" group holds bet, pot, boot, blind and chaal in that order; its pot is a different
// field from the potValue written after "pot", which may be "-". The entry count is passed in
// rather than taken from the seats, so a test can see when the two differ. Two seats might end as
// "seats [3,4] entries 2".
inline std::string Record(const model::TableState& t, std::size_t entries) {
    return "limits " + std::to_string(t.bet) + "|" + std::to_string(t.pot) + "|" + std::to_string(t.boot) +
           "|" + std::to_string(t.blind) + "|" + std::to_string(t.chaal) + " limit " + Flag(t.isLimit) +
           " pot " + Opt(t.potValue) + " stake " + std::to_string(t.betAmount) + " seats " + Seats(t) +
           " entries " + std::to_string(entries);
}

// The fields an update carries, in a fixed order, then its seats' keys.
inline std::string Update(const model::ActionUpdate& u) {
    // Stays empty when the update carries nothing, so such an action is logged as
    // "table.OnAction()". Otherwise fields are parted by single spaces, as in "currentPlayerId=3
    // potValue=40 players=keyed[3,4]".
    std::string out;
    auto add = [&out](const std::string& field) { out += (out.empty() ? "" : " ") + field; };
    // Tests whether the field is present, not whether it is non-zero: a pot value of 0 that was
    // sent still appears as "potValue=0". The generic parameter lets one lambda serve fields of
    // different number types.
    auto num = [&add](const char* name, const auto& v) {
        if (v) add(std::string(name) + "=" + std::to_string(*v));
    };
    num("currentPlayerId", u.currentPlayerId);
    num("actionPlayerId", u.actionPlayerId);
    num("dealerId", u.dealerId);
    num("potValue", u.potValue);
    num("betAmount", u.betAmount);
    // The shape is written as well as the seats, because an empty set of players is not the same
    // as none sent: the first gives "players=keyed[]" or "players=listed[]", the second adds
    // nothing.
    switch (u.playersShape) {
        case model::PlayersShape::Absent:
            break;
        case model::PlayersShape::Keyed:
        case model::PlayersShape::Listed: {
            std::string seats =
                u.playersShape == model::PlayersShape::Keyed ? "players=keyed[" : "players=listed[";
            for (std::size_t i = 0; i < u.seats.size(); ++i) seats += (i ? "," : "") + u.seats[i].key;
            add(seats + "]");
            break;
        }
        case model::PlayersShape::Other:
            add("players=other");
            break;
    }
    return out;
}

// A hand that is present but empty reads "0 cards", while an absent one reads "no hand". The hand
// type follows in both cases, as in "3 cards type 2".
inline std::string Hand(const model::HandCards& h) {
    std::string out =
        h.playerHands ? std::to_string(h.playerHands->size()) + " cards" : std::string("no hand");
    return out + " type " + std::to_string(h.finalHands.handType);
}

// Each card is written as rank/suit in the order received, so two cards may read "[14/2,3/1]".
// Nothing is sorted, and a change of order shows up as a mismatch.
inline std::string Cards(const std::vector<model::Card>& cards) {
    std::string out = "[";
    for (std::size_t i = 0; i < cards.size(); ++i)
        out += (i ? "," : "") + std::to_string(cards[i].rank) + "/" + std::to_string(cards[i].suit);
    return out + "]";
}

}  // namespace describe

// The text argument is an expression evaluated inside the method, where the event is named e.
// Wrapping it in std::string accepts both literals and built strings. Commas in it must sit inside
// parentheses, or the preprocessor takes them for further macro arguments. Events that need a loop
// are therefore written out as methods below.
#define MIRVO_SINK(Name, Type, text)                                  \
    void Name(const Type& e) override {                               \
        log.push_back(who + "." #Name "(" + std::string(text) + ")"); \
    }

// The table's event sink: every typed event it receives, described.
struct RecordingTable : TableEventSink, TableHooks {
    // Keeps a reference to the log, not a copy, so the log must outlive the recorder.
    RecordingTable(CallLog& log) : log(log) {}
    CallLog& log;
    // Read only by the macro-made methods; those written out by hand have "table." in their text,
    // so changing this value alone would leave the log with mixed names.
    std::string who = "table";
    // Set by a test that wants to see how the caller copes when the screen throws.
    bool throwOnTableInit = false;

    // The throw comes before the log line, so a failed init leaves no "table.OnTableInit" entry.
    // Its absence from the log is what shows that the event was not recorded.
    void OnTableInit(const model::TableInitEvent& e) override {
        if (throwOnTableInit) throw std::runtime_error("the screen failed");
        log.push_back("table.OnTableInit(" + describe::Record(e.state, e.playerEntries) + ")");
    }
    // Uses the same description as OnTableInit, so only the method name tells the two events apart
    // in the log.
    MIRVO_SINK(OnRoundInit, model::RoundInitEvent, describe::Record(e.state, e.playerEntries))
    MIRVO_SINK(OnAction, model::ActionEvent, describe::Update(e))
    MIRVO_SINK(OnRecalculate, model::RecalculateEvent,
               "currentPlayerId=" + std::to_string(e.currentPlayerId) +
                   " potValue=" + std::to_string(e.potValue) + " seats=" + std::to_string(e.seats.size()))
    MIRVO_SINK(OnTimer, model::TimerEvent,
               "currentPlayerId=" + std::to_string(e.currentPlayerId) +
                   " playerId=" + std::to_string(e.playerId) + " timer=" + std::to_string(e.timer) +
                   " preSideShowRequest=" + describe::Flag(e.preSideShowRequest))
    void OnRoundComplete(const model::RoundCompleteEvent& e) override {
        // Winners are written as id:amount in the order of the event, for instance
        // "winners=[3:500,4:20]"; with none, the brackets stay empty.
        std::string winners;
        for (const auto& w : e.winners)
            winners += (winners.empty() ? "" : ",") + std::to_string(w.id) + ":" + std::to_string(w.amount);
        log.push_back("table.OnRoundComplete(" + describe::Update(e.update) + " winners=[" + winners + "])");
    }
    // Reads like "3 asks 4, balance 900". A missing balance is written "none" here, not "-" as in
    // Opt.
    MIRVO_SINK(OnSideShowRequest, model::SideShowRequestEvent,
               std::to_string(e.who) + " asks " + std::to_string(e.whom) + ", balance " +
                   (e.whoBalance ? std::to_string(*e.whoBalance) : std::string("none")))
    void OnSideShowResponse(const model::SideShowResponseEvent& e) override {
        // Each hand is written as seat key, colon and description, such as "3:3 cards type 2"; the
        // first 3 is the key and the second the number of cards.
        std::string hands;
        for (const auto& h : e.hands)
            hands += (hands.empty() ? "" : ",") + h.key + ":" + describe::Hand(h.cards);
        log.push_back("table.OnSideShowResponse(winner " + std::to_string(e.winnerPlayerId) + " hands [" +
                      hands + "])");
    }
    void OnSideShowClose() override { log.push_back("table.OnSideShowClose"); }
    // The stakes appear as blind|chaal|raise, or as a single "-" when the event has no computed
    // values. The two flags are always written, so an expected line must state both.
    MIRVO_SINK(OnCardSeen, model::CardSeenEvent,
               "player " + std::to_string(e.playerId) + " " + describe::Hand(e.cards) + " stakes " +
                   (e.computeVal
                        ? std::to_string(e.computeVal->blind) + "|" + std::to_string(e.computeVal->chaal) +
                              "|" + std::to_string(e.computeVal->raise)
                        : std::string("-")) +
                   " show " + describe::Flag(e.isShowPossible) + " side show " +
                   describe::Flag(e.isSideShowPossible))
    MIRVO_SINK(OnCardSeenPlayer, model::CardSeenPlayerEvent, std::to_string(e.playerId))
    void OnAllCards(const model::AllCardsEvent& e) override {
        // Only the number of hands is logged, not their cards, so a test that cares about the
        // cards themselves cannot rely on this line.
        std::string winners;
        for (int w : e.winnerPlayerIds) winners += (winners.empty() ? "" : ",") + std::to_string(w);
        log.push_back("table.OnAllCards(hands " + std::to_string(e.hands.size()) + " winners [" + winners +
                      "] type " + std::to_string(e.winnerHandType) + ")");
    }
    // From here on, most events are logged as their fields joined by "|" in the order given in
    // each text, and expected lines must follow that order. OnStandUpUser and OnLeave take the
    // same event type and the same text, so only their names differ; a missing player count reads
    // "-" in both.
    MIRVO_SINK(OnTableCards, model::TableCardsEvent, describe::Cards(e.cards))
    MIRVO_SINK(OnSetCards, model::SetCardsEvent, describe::Hand(e.cards))
    MIRVO_SINK(OnFaceUp, model::FaceUpEvent,
               "player " + std::to_string(e.playerIndex) + " " + describe::Cards(e.cards))
    MIRVO_SINK(OnSeatInResponse, model::SeatInResponseEvent,
               describe::Flag(e.status) + "|" + std::to_string(e.player.userId) + "|" +
                   std::to_string(e.player.playerIndex) + "|" + e.player.userName)
    MIRVO_SINK(OnSeatInBroadcast, model::SeatInBroadcastEvent,
               std::to_string(e.userId) + "|" + std::to_string(e.playerIndex) + "|" + e.userName)
    MIRVO_SINK(OnStandUpUser, model::LeftTableEvent,
               std::to_string(e.playerId) + "|" + e.userName + "|" +
                   (e.playerCount ? std::to_string(*e.playerCount) : std::string("-")))
    MIRVO_SINK(OnLeave, model::LeftTableEvent,
               std::to_string(e.playerId) + "|" + e.userName + "|" +
                   (e.playerCount ? std::to_string(*e.playerCount) : std::string("-")))
    MIRVO_SINK(OnLeaveSwitchedPlayer, model::LeaveSwitchedPlayerEvent,
               std::to_string(e.userId) + "|" + std::to_string(e.tableId))
    MIRVO_SINK(OnAutoPackedExitUser, model::SeatLostEvent, std::to_string(e.playerId))
    MIRVO_SINK(OnUiStandup, model::SeatLostEvent, std::to_string(e.playerId))
    MIRVO_SINK(OnChat, model::ChatEvent,
               std::to_string(e.senderPlayerIndex) + "|" + e.senderUserName + "|" + e.message)
    MIRVO_SINK(OnAnimationBroadcast, model::AnimationBroadcastEvent,
               std::to_string(e.playerIndex) + "|" + e.animationType + "|bet " + std::to_string(e.betAmount) +
                   "|winner " + std::to_string(e.winnerPlayerIndex) + " " + std::to_string(e.winningAmount) +
                   "|show " + e.showActionUserName)
    MIRVO_SINK(OnDealerMsg, model::DealerMsgEvent,
               e.msg + "|" + e.name1 + "|" + e.name2 + "|" + (e.onTop ? "on top" : "below"))
    MIRVO_SINK(OnOpenVariationPopup, model::OpenVariationPopupEvent,
               std::to_string(e.playerIndex) + "|" + e.playerName + "|" + e.avatar)
    MIRVO_SINK(OnVariationPopupTimer, model::VariationPopupTimerEvent, std::to_string(e.timer))
    void OnCloseVariationPopup() override { log.push_back("table.OnCloseVariationPopup"); }
    MIRVO_SINK(OnChangedVariation, model::ChangedVariationEvent, std::to_string(e.variationId))
    void OnNotEnoughBalance() override { log.push_back("table.OnNotEnoughBalance"); }
    // A missing balance is written "none", so "77|none" differs from "77|0".
    MIRVO_SINK(OnPurchaseChips, model::PurchaseChipsEvent,
               std::to_string(e.playerId) + "|" +
                   (e.balance ? std::to_string(*e.balance) : std::string("none")))
    void OnTableConnectionLost() override { log.push_back("table.OnTableConnectionLost"); }
    // Writes "on" or "off", unlike the flags of the typed events, which are written "true" or
    // "false".
    void OnTableReconnecting(bool on) override {
        log.push_back(std::string("table.OnTableReconnecting(") + (on ? "on" : "off") + ")");
    }
    MIRVO_SINK(OnSeatReconnecting, model::SeatReconnectingEvent,
               std::to_string(e.playerId) + "|" + describe::Flag(e.reconnecting))
    void OnSignOutLeavesTable() override { log.push_back("table.OnSignOutLeavesTable"); }
    void OnSignedOut() override { log.push_back("table.OnSignedOut"); }

    // Popups, as routed by GLOBALS.
    MIRVO_REC0(ShowNoInternetConnectionPopup)
    MIRVO_REC0(HideNoInternetConnectionPopup)
    MIRVO_REC0(ShowServerIssuePopup)
    MIRVO_REC0(HideServerIssuePopup)
    MIRVO_REC0(ShowLoadingPopup)
    MIRVO_REC0(HideLoadingPopup)
};

#undef MIRVO_SINK

struct RecordingLobby : LobbyReceiver, LobbyHooks {
    // Borrows the same kind of shared log as the table recorder, which is what lets a test check
    // the order of calls across screens.
    RecordingLobby(CallLog& log) : log(log) {}
    CallLog& log;
    std::string who = "lobby";

    MIRVO_REC0(GoToGamePlayScreen)
    MIRVO_RECJ(HandleChangeTableResponse)
    void OnDailyRewards(const BalanceEvent& e) override {
        // An event without a balance gives "lobby.OnDailyRewards(-)", so it cannot be mistaken for
        // a balance of 0.
        log.push_back("lobby.OnDailyRewards(" + describe::Opt(e.balance) + ")");
    }
    void OnChipsEditedByAdmin(const BalanceEvent& e) override {
        log.push_back("lobby.OnChipsEditedByAdmin(" + describe::Opt(e.balance) + ")");
    }
    void OnRedeemBonus(const BalanceEvent& e) override {
        log.push_back("lobby.OnRedeemBonus(" + describe::Opt(e.balance) + ")");
    }
    MIRVO_REC0(RefreshScreenUI)
    MIRVO_RECJ(HandlePvtTableInvitations)
    void RefreshPvtTableInvitationCount(int count) override {
        log.push_back("lobby.RefreshPvtTableInvitationCount(" + std::to_string(count) + ")");
    }
    MIRVO_RECJ(HandlePvtTableResponseACK)
    MIRVO_RECJ(UnlockBuyVariation)
    std::function<void()> onLogout;  // what the lobby's sign-out does besides being recorded
    void OnLogout() override {
        // Logged before the callback runs, so whatever the callback causes to be recorded comes
        // after "lobby.OnLogout".
        log.push_back("lobby.OnLogout");
        // The callback is optional, and calling an empty std::function would throw.
        if (onLogout) onLogout();
    }
    MIRVO_REC0(Show)

    MIRVO_REC0(ShowNoInternetConnectionPopup)
    MIRVO_REC0(HideNoInternetConnectionPopup)
    MIRVO_REC0(ShowServerIssuePopup)
    MIRVO_REC0(HideServerIssuePopup)
    MIRVO_REC0(ShowLoadingPopup)
    MIRVO_REC0(HideLoadingPopup)
};

struct RecordingLaunch : LaunchReceiver, ScreenHooks {
    RecordingLaunch(CallLog& log) : log(log) {}
    CallLog& log;
    std::string who = "launch";

    MIRVO_REC0(Hide)
    void OnSignedOutByServer(const std::optional<std::string>& message) override {
        // No message is written as "(-)", while an empty message gives "()".
        log.push_back("launch.OnSignedOutByServer(" + message.value_or("-") + ")");
    }

    MIRVO_REC0(ShowNoInternetConnectionPopup)
    MIRVO_REC0(HideNoInternetConnectionPopup)
    MIRVO_REC0(ShowServerIssuePopup)
    MIRVO_REC0(HideServerIssuePopup)
};

#undef MIRVO_REC0
#undef MIRVO_RECJ

// Records what the catalogues send, as "emit:<channel>:<event>:<payload or ->:<ack|noack>".
struct RecordingEmitter : MessageEmitter {
    RecordingEmitter(CallLog& log) : log(log) {}
    CallLog& log;
    bool hasGlobal = true;
    bool hasTable = true;
    // Holds the handlers in the order of sending, so a test can play the server and answer later.
    // Emits without a handler add nothing: if only the second of two emits asks for an answer, its
    // handler is at index 0.
    std::vector<AckHandler> acks;

    // The payload arrives by value, so replacing the seed changes the logged text and not the
    // caller's JSON. The seed differs from run to run and could not be compared otherwise; one
    // that is not well formed is logged as it is, which makes the comparison fail visibly.
    void Emit(Channel channel, std::string_view event, std::optional<Json> payload,
              std::optional<AckHandler> ack) override {
        // The fresh random seed of assignSocket is recorded as "<seed>" when it is a well-formed one.
        if (payload && payload->is_object() && payload->contains("clientSeed") &&
            (*payload)["clientSeed"].is_string() &&
            mirvo::fair::IsSeedText((*payload)["clientSeed"].get<std::string>()))
            (*payload)["clientSeed"] = "<seed>";
        // A missing payload is written "-", which differs from an empty object, written "{}".
        log.push_back(std::string("emit:") + ToString(channel) + ":" + std::string(event) + ":" +
                      (payload ? payload->dump() : "-") + ":" + (ack ? "ack" : "noack"));
        if (ack) acks.push_back(*ack);
    }
    // Tests clear the two flags to play a missing connection. Emit does not look at them, so a
    // message sent regardless is still recorded.
    bool HasSocket(Channel channel) const override {
        return channel == Channel::Global ? hasGlobal : hasTable;
    }
};

// The table catalogue with its connection operations recorded.
struct TestTableChannel : TableChannelMessages {
    // The base gets the emitter and receivers and keeps its own message handling; only the two
    // overrides below replace behaviour, logging under "net." instead of touching a connection.
    TestTableChannel(GLOBALS& g, MessageEmitter& e, NetReceivers& r, CallLog& log)
        : TableChannelMessages(g, e, r), log(log) {}
    CallLog& log;
    void DisconnectMySocket() override { log.push_back("net.DisconnectMySocket"); }
    void SetNamespaceForSocket(const std::string& ns) override {
        log.push_back("net.SetNamespaceForSocket(" + ns + ")");
    }
};

// A fresh application with recording screens, for every test.
struct NetTest : ::testing::Test, mirvo::testing::FakePlatform {
    // Declared ahead of the recorders, so as a plain member it would be destroyed after them;
    // TearDown therefore releases it explicitly.
    std::unique_ptr<CoreApplication> app;
    // Points into the application and is valid only between SetUp and TearDown.
    GLOBALS* g = nullptr;

    // Must stay above the recorders, which hold references to it: members are built in order of
    // declaration and destroyed in reverse.
    CallLog calls;
    RecordingTable table{calls};
    RecordingLobby lobby{calls};
    RecordingLaunch launch{calls};
    NetReceivers receivers{&table, &lobby, &launch};

    void SetUp() override {
        // The store is emptied and the device set online before the application is built, so
        // construction and Start both see this state.
        store.values.clear();
        device.SetOnline(true);
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, TestConfig(), kAssetsDir});
        // Taken before Start because the registrations and settings below go through it.
        g = &app->globals();
        app->Start();  // fills the message table
        // The application gets its first pointers to the recorders here, so nothing done during
        // Start can appear in calls.
        g->RegisterScreen(ScreenName::LaunchScreen, &launch);
        g->RegisterLobby(&lobby);
        g->RegisterTable(&table);
        // Fixed values for a player already seated at table 52 with 12000 chips, so expected lines
        // can contain them literally. They are set after Start; a test that needs other values
        // overwrites them in its own body.
        g->debugUser = "Y";
        g->myLangCode = "en";
        g->myCurrency = "$";
        g->myUserId = 77;
        g->myUserName = "Meera";
        g->wallet.Hold(12000);
        g->myAvatarUrl = "GuestProfilePic_4";
        g->seating.JoinedTable(52, 3);
        g->isChatMessageOn = true;
        g->currentScreenName = ScreenName::GamePlayScreen;
    }
    // Destroys the application while the recorders registered with it still exist.
    void TearDown() override { app.reset(); }

    void Advance(double seconds) { mirvo::testing::Advance(clock, loop, seconds); }

    // "{code}" in an expected call stands for the message text of that code.
    std::vector<std::string> Expand(const std::vector<std::string>& expected) const {
        // Each line is copied before it is edited, so the caller's expectations stay unchanged.
        // The message texts come from the running application, so this has to be called before
        // TearDown.
        std::vector<std::string> out;
        for (std::string line : expected) {
            for (std::size_t open = line.find('{'); open != std::string::npos;
                 open = line.find('{', open + 1)) {
                std::size_t close = line.find('}', open);
                // A brace that is never closed ends the scan, and the rest of the line stays as
                // written.
                if (close == std::string::npos) break;
                std::string code = line.substr(open + 1, close - open - 1);
                // Braces also occur in logged JSON, so text that is empty or holds a quote, colon,
                // comma or square bracket is not taken for a code. The search then moves on by one
                // character and can still find a code inside: in {"msg":"{12}"} the outer brace is
                // skipped and {12} is replaced.
                if (code.empty() || code.find_first_of("\":,[") != std::string::npos) continue;
                std::string text = g->GetLangMessage(std::string_view(code));
                line.replace(open, close - open + 1, text);
                // Moves to the last character of the inserted text, so the search resumes behind
                // it: five characters put in at 10 take open to 14, and the next search starts at
                // 15. Braces within a message text are thus not expanded again.
                open += text.size() == 0 ? 0 : text.size() - 1;
            }
            out.push_back(line);
        }
        return out;
    }

    // The debug-log lines written so far, without their time stamps.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> out;
        std::istringstream in(g->sbLog);
        // The stamp takes 20 characters: a dash, ten for the date, a space and eight for the time.
        // Lines no longer than that are returned whole, which also keeps the subtraction from
        // wrapping below zero. Cutting by length leaves dashes within the message alone, but
        // relies on each message filling one line.
        for (std::string line; std::getline(in, line);) {
            // "<message>-MM/DD/YYYY HH:MM:SS"
            out.push_back(line.size() > 20 ? line.substr(0, line.size() - 20) : line);
        }
        return out;
    }
};

}  // namespace mirvo::test
