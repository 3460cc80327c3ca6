// The round-end verbs of the net layer and the other screens, forwarded to RoundEndPart; the broadcast
// animations.

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

void ViewGamePlayScreen::CollectInitialBootAmountFromAllUsers() {
    roundEnd_->CollectInitialBootAmountFromAllUsers();
}

// Moves the bet of the given seat; DoBroadcastAnimation reaches the same step directly through the
// part.
void ViewGamePlayScreen::BetBoxToPot(Player& p, Chips amount) {
    roundEnd_->BetBoxToPot(p, amount);
}

void ViewGamePlayScreen::DeclareWinner(const std::vector<int>& winners, int winnerHandType) {
    roundEnd_->DeclareWinner(winners, winnerHandType);
}

void ViewGamePlayScreen::ShowWinnerPopup() {
    roundEnd_->ShowWinnerPopup();
}

void ViewGamePlayScreen::HideWinnerPopup() {
    roundEnd_->HideWinnerPopup();
}

// Empties the table message before the popup opens. The base class version is named explicitly to
// close the server issue popup.
void ViewGamePlayScreen::ShowNewRoundBeginPopup() {
    SetTextOf(tableMessageText_, "");
    roundEnd_->ShowNewRoundBeginPopup();
    ScreenHooks::HideServerIssuePopup();
}

// Also used when the table is left and when a player's departure is handled.
void ViewGamePlayScreen::HideNewRoundBeginPopup() {
    roundEnd_->HideNewRoundBeginPopup();
}

void ViewGamePlayScreen::StartRound() {
    roundEnd_->StartRound();
}

// Chooses the animation by the type's exact text; an unknown type does nothing.
void ViewGamePlayScreen::DoBroadcastAnimation(const model::AnimationBroadcastEvent& animation) {
    const std::string& animationType = animation.animationType;
    // A bet needs a player index above 0, so index 0 is ignored even if a seat would match.
    if (animationType == "BetAmountBoxAnim" && animation.playerIndex > 0) {
        if (Player* p = FindSeat(animation.playerIndex)) roundEnd_->BetBoxToPot(*p, animation.betAmount);
    }
    if (animationType == "WinnerAmountBoxAnim") {
        // An index without a seat is skipped.
        if (Player* p = FindSeat(animation.winnerPlayerIndex))
            roundEnd_->WinnerBoxToSeat(*p, animation.winningAmount);
    }
    if (animationType == "ShowActionAnim") {
        // The message takes one name, so the second is left empty.
        DisplayDealerMessageOnTop(Msg("@@_asking_for_show"_msg), animation.showActionUserName, "");
        betting_->ShowShowActionPopup();
    }
}

}  // namespace mirvo
