// The seat operations the other screens, the net layer and the tests call, forwarded to SeatsPart.

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

Player* ViewGamePlayScreen::FindSeat(int playerIndex) {
    return seats_->FindSeat(playerIndex);
}

void ViewGamePlayScreen::SetAllPlayersDefaultUI() {
    ClearTableMessageText();
    seats_->SetAllPlayersDefaultUI();
    cards_->HideTableCards();
    ShowCurrentGameDataPanel();
}

void ViewGamePlayScreen::FindEmptySeatAndSeatInPlayer() {
    seats_->FindEmptySeatAndSeatInPlayer();
}

void ViewGamePlayScreen::OnPlayerSeatBtn(int seatIndx) {
    seats_->OnPlayerSeatBtn(seatIndx);
}

void ViewGamePlayScreen::OnStandUp() {
    seats_->OnStandUp();
}

void ViewGamePlayScreen::OnCardsSee(Player* player) {
    seats_->OnCardsSee(player);
}

}  // namespace mirvo
