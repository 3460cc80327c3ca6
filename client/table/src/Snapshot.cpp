// The table state drawn: the limits, a whole record seated, and the turn, pot and stakes of a state.

#include <string>

#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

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
    numOfPlayersForCurrRound = static_cast<int>(entries.size());
    if (numOfPlayersForCurrRound <= 1) {
        HideNewRoundBeginPopup();
        DisplayDealerMessage(Msg("waiting_for_new_player"_msg), "", "");
    }

    g.seating.Dealt(data.currentPlayerId, data.dealerId);
    if (data.potValue) currGamePotAmount = *data.potValue;
    seats_->SeatFromRecord(entries);
    seats_->ShowSeatedOrWatching();
    seats_->SetCurrentPlayer(g.currPlayerIndex);
    HideLoadingPopup();
}

void ViewGamePlayScreen::RefreshGameData(const model::TableState& res) {
    GLOBALS& g = app_.globals();
    const model::SeatRecord* currentEntry = model::FindSeatByKey(res, std::to_string(res.currentPlayerId));
    const bool myTurn = currentEntry && g.myUserId != 0 && currentEntry->userId == g.myUserId;
    g.seating.Turn(res.currentPlayerId, res.actionPlayerId);
    seats_->SetCurrentPlayer(g.currPlayerIndex);
    currGamePotAmount = res.potValue.value_or(0);

    betting_->BeginTurn(myTurn, res.preSideShowRequest);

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

}  // namespace mirvo
