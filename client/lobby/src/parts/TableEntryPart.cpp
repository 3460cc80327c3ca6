/*
 * Takes the player from a game mode button to a seat at a table. The mode handlers store the game
 * mode and either open the table choice or reuse the stored one; OnPlayTeenPatti then sends the
 * seat request. The reply is handled after a short delay in OnSeatReply, which records the table
 * in the session, points the socket at it and seats the player. HandleChangeTableResponse makes a
 * similar move for a player who changes tables. Too small a balance stops the request and opens
 * the popup for more chips.
 */
#include "mirvo/lobby/parts/TableEntryPart.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "mirvo/core/Decode.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/lobby/parts/ArtworkPart.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/MainLoop.h"

namespace mirvo {

namespace {

constexpr const char* kSeatReplyInvoke = "SeatReply";

// A table id or player index of a reply: a whole number that fits the session's 32-bit fields.
std::optional<std::int32_t> Int32Field(const Json& object, std::string_view key) {
    const Json* v = json::Find(object, key);
    // Whole numbers and strings are let through; fractions, booleans and null count as missing.
    if (!v || !(v->is_number_integer() || v->is_string())) return std::nullopt;
    std::int64_t n = 0;
    if (v->is_number_integer()) {
        n = json::AsInt(*v);
    } else {
        const std::string& s = v->get_ref<const std::string&>();
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        // The whole string must be digits with at most a leading minus: "12" gives 12, while
        // "12a", " 12" and "" give nothing.
        if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    }
    // Checked before the cast, which would otherwise change the number: 2147483648 is one above
    // the limit and is rejected instead of turning negative.
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

}  // namespace

TableEntryPart::TableEntryPart(LobbyContext& lobby, TableSeating& table, ArtworkPart& artwork)
    : lobby_(lobby), table_(table), artwork_(artwork) {}

// A seat reply may still be waiting out its delay with a captured this, so it is cancelled.
TableEntryPart::~TableEntryPart() {
    lobby_.Loop().CancelInvokes(this);
}

void TableEntryPart::Bind() {
    getMoreChipsPopup_ = lobby_.Find("getMoreChipsPopup");
    getMoreChipsMsgText_ = lobby_.Find("getMoreChipsMsgText");
    lobby_.BindTouch("getMoreChipsBtn", [this] { OnGetMoreChips(); });
    lobby_.BindTouch("pureTeenPattiBtn", [this] { OnPureTeenPattiNow(); });
    lobby_.BindTouch("variationsBtn", [this] { OnPlayTeenPattiForVariation(); });
    lobby_.BindTouch("playTeenPattiBtn", [this] { OnPlayTeenPatti(); });
    lobby_.Bind("getMoreChipsBoxCloseBtn", [this] { HideGetMoreChipsPopup(); });
    lobbyui::SetShown(getMoreChipsPopup_, false);
}

void TableEntryPart::OnPureTeenPattiNow() {
    if (!lobby_.Online()) return;
    SelectTableOrPlayTeenPatti(GameMode::PureTeenPatti);
}

void TableEntryPart::OnPlayTeenPattiForVariation() {
    if (!lobby_.Online()) return;
    SelectTableOrPlayTeenPatti(GameMode::VariationsDhamaal);
}

// The mode is stored first because OnPlayTeenPatti reads it from the globals, possibly much later:
// while isSelect is 0 this only opens the table choice, and the playTeenPattiBtn press goes on
// from there. Otherwise the stored deck and table are selected again and play starts at once.
void TableEntryPart::SelectTableOrPlayTeenPatti(GameMode mode) {
    GLOBALS& g = lobby_.Globals();
    g.gameMode = mode;
    if (Get(g.store(), keys::isSelect) == 0) {
        artwork_.ShowSelectTablePopup();
        return;
    }
    artwork_.AutomaticOnSelectDeck(static_cast<int>(Get(g.store(), keys::deck)));
    artwork_.AutomaticOnSelectTable(static_cast<int>(Get(g.store(), keys::table)));
    OnPlayTeenPatti();
}

void TableEntryPart::OnPlayTeenPatti() {
    GLOBALS& g = lobby_.Globals();
    if (!lobby_.Online()) return;
    switch (g.gameMode) {
        case GameMode::PureTeenPatti:
            // Set back to the standard count, since a variation played before may have left
            // another one.
            g.currSelectedVariationDealCardCount = kStandardDealCardCount;
            OnCreateOrJoinTable();
            break;
        case GameMode::VariationsDhamaal:
            OnCreateOrJoinTableWithVariation();
            break;
        case GameMode::PrivateYaarDost:
            OnCreateOrJoinTable();
            break;
    }
    // Set as soon as the seat request has been tried, without waiting for its answer, so the next
    // mode press skips the table choice.
    Set(g.store(), keys::isSelect, 1);
    artwork_.HideSelectTablePopup();
}

// Builds the form from the globals at the moment of sending, so a retry picks up changed values. A
// variation request uses table 1 and deck 1 whatever was selected, carries the chosen variation
// code and leaves out fb_email. Any other request sends the selected table and deck with the
// standard variation id.
std::vector<std::pair<std::string, std::string>> TableEntryPart::SeatRequestFields(bool withVariation) const {
    const GLOBALS& g = lobby_.Globals();
    auto n = [](std::int64_t v) { return std::to_string(v); };
    std::vector<std::pair<std::string, std::string>> form;
    form.emplace_back("userId", n(g.myUserId));
    // The variation chosen in the catalogue; the standard one while none is.
    const std::string variation = withVariation && !g.currSelectedVariationCode.empty()
                                      ? g.currSelectedVariationCode
                                      : n(kStandardVariationId);
    form.emplace_back("variationId", variation);
    form.emplace_back("gameMode", withVariation ? "VariationsDhamaal" : ToString(g.gameMode));
    form.emplace_back("tableNum", n(withVariation ? 1 : g.selectedTableNum));
    form.emplace_back("deckNum", n(withVariation ? 1 : g.selectedDeckNum));
    form.emplace_back("maxBlind", n(g.currGameMaxBlind));
    form.emplace_back("bootAmount", n(g.currGameBootAmount));
    form.emplace_back("maxBet", n(g.currGameMaxBet));
    form.emplace_back("potLimit", n(g.currGamePotLimit));
    form.emplace_back("isLimit", g.currGameIsLimitTable ? "1" : "0");
    if (!withVariation) form.emplace_back("fb_email", g.myEmail);
    return form;
}

void TableEntryPart::OnCreateOrJoinTable() {
    SendSeatRequest(false);
}

void TableEntryPart::OnCreateOrJoinTableWithVariation() {
    SendSeatRequest(true);
}

// A balance equal to the amount is enough: 500 chips pay a boot of 500, 499 open the popup.
// Nothing is deducted here.
bool TableEntryPart::CheckForEnoughBalance(Chips amount) {
    if (lobby_.Globals().myBalance >= amount) return true;
    ShowGetMoreChipsPopup();
    return false;
}

void TableEntryPart::SendSeatRequest(bool withVariation) {
    GLOBALS& g = lobby_.Globals();
    if (!CheckForEnoughBalance(g.currGameBootAmount)) {
        g.logger().Write("You Don't Have Enough Balance...");
        // Replaces whatever text the popup held, because CheckForEnoughBalance shows it without
        // setting a message.
        lobbyui::SetText(getMoreChipsMsgText_, lobby_.Msg("not_enough_balance"_msg));
        return;
    }
    WebRequest request{.method = HttpRequest::Method::Post,
                       .path = "me/getTable",
                       .form = SeatRequestFields(withVariation),
                       .authorized = true,
                       .handlingDelay = 0};
    g.web().Send(request, [this, withVariation](const WebReply& reply) {
        // The variations request makes sure the catalogue is there before the table needs it.
        GLOBALS& g = lobby_.Globals();
        if (withVariation && g.allVariationsDataList.empty()) g.GetVariationsData();
        // The reply is copied into the delayed call, as the reference ends with this callback. The
        // call is registered under this part, which lets the destructor cancel it.
        lobby_.Loop().Invoke(this, kSeatReplyInvoke, kReplyHandlingDelay,
                             [this, reply, withVariation] { OnSeatReply(reply, withVariation); });
    });
    lobby_.ShowLoadingPopup();
}

void TableEntryPart::OnSeatReply(const WebReply& reply, bool withVariation) {
    GLOBALS& g = lobby_.Globals();
    if (reply.failed) {
        // Already in the platform log; the user may try again.
        lobby_.OfferRetry(lobby_.Msg("table_join_failed"_msg),
                          [this, withVariation] { SendSeatRequest(withVariation); });
        return;
    }
    const auto tableId = Int32Field(reply.data, "table_id");
    const auto playerIndex = Int32Field(reply.data, "playerIndex");
    // A positive table id is required, while the player index only has to be readable, so index 0
    // passes. All of this is tested before the session is touched, so a bad reply leaves it as it
    // was.
    if (!reply.status || !tableId || *tableId <= 0 || !playerIndex) {
        lobby_.HideLoadingPopup();
        // A refusal shows the server's message in the user's language. An accepted reply with
        // unusable ids has no message of its own, so the general text is used, as it is when the
        // translation is empty.
        std::string text = reply.status ? std::string() : g.GetLangMessage(reply.message);
        if (text.empty()) text = lobby_.Msg("table_join_failed"_msg);
        lobby_.ShowSuccessPopup(text);
        return;
    }
    // The session and the socket namespace are set before the player is seated, so the table view
    // starts with the new table's data. Table 42, for example, uses the namespace "/table-42".
    g.seating.JoinedTable(*tableId, *playerIndex);
    if (auto* m = lobby_.Net()) m->SetNamespaceForSocket("/table-" + std::to_string(*tableId));
    table_.SeatInEmptySeat();
    WelcomeAtTable();
    if (!withVariation) table_.OfferDirectToLobby();
}

void TableEntryPart::WelcomeAtTable() {
    // Without a table on screen there is no dealer to speak, and the greeting is dropped.
    if (!table_.HasTable()) return;
    GLOBALS& g = lobby_.Globals();
    table_.DisplayDealerMessage(g.GetLangMessage("welcome_@@_wait_untill_start_new_round"_msg,
                                                 MessageArgs{.firstUser = g.myUserName}));
}

void TableEntryPart::OnGetMoreChips() {
    // Emptied because the player asked for chips himself; a balance message from an earlier
    // attempt would otherwise still be there.
    lobbyui::SetText(getMoreChipsMsgText_, "");
    ShowGetMoreChipsPopup();
}

void TableEntryPart::ShowGetMoreChipsPopup() {
    lobbyui::SetShown(getMoreChipsPopup_, true);
}

void TableEntryPart::HideGetMoreChipsPopup() {
    lobbyui::SetShown(getMoreChipsPopup_, false);
}

void TableEntryPart::HandleChangeTableResponse(const Json& changedTableData) {
    GLOBALS& g = lobby_.Globals();
    const auto tableId = Int32Field(changedTableData, "table_id");
    const auto playerIndex = Int32Field(changedTableData, "playerIndex");
    // Tested before the disconnect, so an unusable answer leaves the player connected to the
    // present table.
    if (!tableId || *tableId <= 0 || !playerIndex) {
        g.logger().Write("changeTable without a usable table_id and playerIndex: " +
                         json::Dump(changedTableData));
        return;
    }
    MySocketManager* m = lobby_.Net();
    // The old table's socket is closed before the session changes, and the new namespace is set
    // before the player's data is sent, so that it goes to the new table. Without a socket manager
    // the session still moves and the welcome is still tried.
    if (m) m->DisconnectMySocket();
    g.seating.JoinedTable(*tableId, *playerIndex);
    if (m) {
        m->SetNamespaceForSocket("/table-" + std::to_string(*tableId));
        m->SendMyPlayerUserIdToServer(g.myUserId, g.myPlayerIndex, g.myUserName, g.myBalance, g.myAvatarUrl,
                                      false);
    }
    WelcomeAtTable();
}

}  // namespace mirvo
