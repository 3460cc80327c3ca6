// The table state drawn: the limits, a whole record seated, and the turn, pot and stakes of a state.

#include <string>

#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

// Table init passes true and takes the pot and stake from the record too, with a missing pot read
// as 0. Round init passes false, so those two fields keep their values here and only the limits
// change.
void ViewGamePlayScreen::SetTableLimits(const model::TableState& limits, bool withPotAndStake) {
    currGameMaxBet = limits.bet;
    currGamePotLimit = limits.pot;
    currGameBootAmount = limits.boot;
    currGameMaxBlind = limits.blind;
    currGameMaxChaal = limits.chaal;
    if (withPotAndStake) {
        currGamePotAmount = limits.potValue.value_or(0);
        currGameBetAmount = limits.betAmount;
    }
}

// Reads the fields SetTableLimits writes, so it has to run after it, as both callers do. With a
// pot limit of 500, a limit table shows the amount and any other table shows the no-limit text.
void ViewGamePlayScreen::RefreshGamePlayTableInitData() {
    SetTextOf(currGameBootAmountText_, Money(currGameBootAmount));
    SetTextOf(currGameMaxBlindText_, std::to_string(currGameMaxBlind));
    // A limit of 0 is no limit, on a limit table too.
    const bool limit = app_.globals().currGameIsLimitTable;
    SetTextOf(currGameMaxBetText_,
              limit && currGameMaxBet > 0 ? Money(currGameMaxBet) : Msg("nolimit_text"_msg));
    SetTextOf(currGamePotLimitText_,
              limit && currGamePotLimit > 0 ? Money(currGamePotLimit) : Msg("nolimit_text"_msg));
}

// Does nothing offline, so held_ then keeps its earlier record. Online the record becomes held_,
// and the table is reset to its default look before seats are filled, or the reset would wipe what
// was just drawn.
void ViewGamePlayScreen::PlayerInitialization(const model::TableState& record) {
    GLOBALS& g = app_.globals();
    if (!Online()) return;
    held_ = record;
    roundEnd_->ForgetDeclaredWinners();
    const model::TableState& data = held_;
    SetAllPlayersDefaultUI();

    const bool owner = data.ownerId == g.myUserId && g.gameMode == GameMode::PrivateYaarDost;
    privateTable_->SetChangeVariationTypeBtn(owner);

    ShowLoadingPopup();
    const std::vector<model::SeatRecord>& entries = data.seats;
    // Counts every entry whatever its mode, so a table with 0 or 1 entries shows the waiting
    // message.
    numOfPlayersForCurrRound = static_cast<int>(entries.size());
    if (numOfPlayersForCurrRound <= 1) {
        HideNewRoundBeginPopup();
        DisplayDealerMessage(Msg("waiting_for_new_player"_msg), "", "");
    }

    g.seating.Dealt(data.currentPlayerId, data.dealerId);
    // A record without a pot value leaves the current amount alone, whereas RefreshGameData turns
    // a missing one into 0.
    if (data.potValue) currGamePotAmount = *data.potValue;
    seats_->SeatFromRecord(entries);
    seats_->ShowSeatedOrWatching();
    seats_->SetCurrentPlayer(g.currPlayerIndex);
    HideLoadingPopup();
}

// Draws from res alone, because OnAction may pass a whole record that is never stored in held_.
void ViewGamePlayScreen::RefreshGameData(const model::TableState& res) {
    GLOBALS& g = app_.globals();
    const model::SeatRecord* currentEntry = model::FindSeatByKey(res, std::to_string(res.currentPlayerId));
    // A user id of 0 matches nobody, so an entry with user id 0 is not taken for the user's own.
    const bool myTurn = currentEntry && g.myUserId != 0 && currentEntry->userId == g.myUserId;
    g.seating.Turn(res.currentPlayerId, res.actionPlayerId);
    seats_->SetCurrentPlayer(g.currPlayerIndex);
    currGamePotAmount = res.potValue.value_or(0);

    betting_->BeginTurn(myTurn, res.preSideShowRequest);

    // Recounted from zero on each draw. Entries in modes playing, packed and exit give a count of
    // 1 and two drawn seats.
    numOfPlayingPlayers = 0;
    for (const model::SeatRecord& entry : res.seats) {
        if (entry.mode == "playing") ++numOfPlayingPlayers;
        if (entry.mode == "exit") continue;
        seats_->DrawSeatRecord(entry);
    }

    if (Player* current = seats_->CurrentPlayer()) betting_->ShowStakesOf(*current);
    if (betting_->TurnTimerRunning()) betting_->ResetTurnTimeVars();
    dealer_->PlayRandomAnimations();
}

// The result points into the record, so it is good only while that record lives and its seats are
// unchanged. Ids of 0 or below give null.
const model::SeatRecord* ViewGamePlayScreen::SeatOf(const model::TableState& record, int playerId) {
    if (playerId <= 0) return nullptr;
    for (const model::SeatRecord& entry : record.seats)
        if (entry.id == playerId) return &entry;
    return nullptr;
}

// Needs both a pot above 0 and a current player who is playing: a pot of 300 with a packed current
// player gives false.
bool ViewGamePlayScreen::DealRunsIn(const model::TableState& record) {
    if (record.potValue.value_or(0) <= 0) return false;
    const model::SeatRecord* current = SeatOf(record, record.currentPlayerId);
    return current && current->mode == "playing";
}

// Runs after PlayerInitialization, since it looks up seats that must already be filled. Other
// modes than playing and packed get no cover cards.
void ViewGamePlayScreen::DrawRunningDeal(const model::TableState& record, const std::map<int, Chips>& putIn) {
    GLOBALS& g = app_.globals();
    cards_->StopDealing();
    const int cardsEach =
        record.dealCardCount > 0 ? record.dealCardCount : g.currSelectedVariationDealCardCount;
    for (const model::SeatRecord& entry : record.seats) {
        if (entry.mode != "playing" && entry.mode != "packed") continue;
        Player* seat = seats_->FindSeat(entry.id);
        if (!seat) continue;
        cards_->DrawDealtCoverCards(*seat, cardsEach);
        // The seat's amount put in this deal is its balance's fall from the deal's start.
        if (const auto it = putIn.find(entry.id); it != putIn.end() && it->second > 0)
            seat->round_starting_balance = seat->balance + it->second;
        if (entry.userId != 0 && entry.userId == g.myUserId) {
            // His own cards face up come with the hand message; blind he may still look at them.
            if (entry.isCardSeen) SetShown(seat->coverCardElement, false);
            // This can only hide the button or leave it as it was, never bring it up.
            SetShown(seat->cardSeeBtn,
                     !entry.isCardSeen && entry.mode == "playing" && Shown(seat->cardSeeBtn));
        } else if (entry.isCardSeen) {
            cards_->SetCardSeenImage(entry.id, false);
        }
    }
    // Sets currGamePotAmount, which the next line draws, so the two cannot change places.
    RefreshGameData(record);
    roundEnd_->DrawPot(currGamePotAmount);
}

}  // namespace mirvo
