// Back to the lobby (every part reset), other players leaving, the panels after a call.

#include <algorithm>
#include <cmath>

#include "mirvo/core/ViewController.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {
constexpr double kLeaveDealerDefault = 0.3;
}  // namespace

// Closes the popups that can lie over a running game. With keepChat true the chat stays as it is
// and the rest still closes. The friends popup is closed through its own hide step in
// PrivateYaarDost mode, and merely switched to hidden in the other modes.
void ViewGamePlayScreen::HideAllCommonPopupsDuringGame(bool keepChat) {
    if (!keepChat) chat_->HidePopup();
    if (app_.globals().gameMode == GameMode::PrivateYaarDost)
        privateTable_->HideMyFBFriendsPopup();
    else
        privateTable_->SetMyFBFriendPopupShown(false);
    variations_->HideDescriptionBox();
    variations_->HideLearnAllVariationsPopup();
    HideGetMoreChipsPopup();
    leaving_->OnClose();
}

void ViewGamePlayScreen::ClearTableMessageText() {
    SetTextOf(tableMessageText_, "");
}

// Takes the screen from a live table back to an empty one and then to the lobby. The order
// matters: say goodbye to the server, clear players and panels, replace the socket, stop what is
// still running, and only then change the screen.
void ViewGamePlayScreen::CommonBackToLobby() {
    GLOBALS& g = app_.globals();
    auto* m = MySocketManager::instance;
    if (m) m->namespaceForCurrentPlayer.clear();
    betting_->DropHeldBackTurn();
    HideAllCommonPopupsDuringGame();
    leaving_->HideBackBtnPermissionPopup();
    leaving_->HideStoodUpNotice();
    leaving_->ShowReconnectingNotice(false);
    // The leave message needs the connection, so it goes out before DisconnectMySocket further
    // down.
    if (TableChannelMessages* n = Net()) n->LeaveTableFromServer();

    seats_->ForgetPlayers();
    chat_->ClearContent();
    chat_->HidePopup();
    HideNewRoundBeginPopup();
    ShowCurrentGameDataPanel();
    roundEnd_->HidePotCoins();
    SetAllPlayersDefaultUI();
    HideWinnerPopup();
    dealer_->HideMessage();
    dealer_->HideMessageFromTop();
    // Overwriting the held state with a default one keeps data of the old table from showing up at
    // the next.
    held_ = model::TableState{};
    seats_->ForgetSeating();
    g.myCurrGameState.clear();

    // The old connection is closed before a new local manager is reset and created, and the lobby
    // is refreshed after that. The profile is requested only while the device is online; without a
    // manager that request is all that remains to do.
    if (m) {
        m->DisconnectMySocket();
        if (IsOnline(app_.services().device.GetReachability())) g.GetMyProfile(false);
        m->ResetLocalSocketManager();
        m->CreateLocalSocketManager();
        if (m->receivers.lobby) m->receivers.lobby->RefreshScreenUI();
    } else if (IsOnline(app_.services().device.GetReachability())) {
        g.GetMyProfile(false);
    }
    leaving_->OnClose();
    // This call covers routines registered under the screen itself. The parts are told separately
    // to stop dealing, boot collection, the screenshot effect and the timers, so a part that gains
    // a new routine needs its own stop here.
    loop_.StopRoutines(this);
    cards_->StopDealing();
    roundEnd_->StopBootCollection();
    leaving_->StopScreenshotEffect();
    variations_->StopVariationPopupTimer();
    betting_->ResetTurnTimeVars();
    GoToLobbyScreen();
    g.currentScreenName = ScreenName::LobbyScreen;
    dealer_->SetDefaultAnim(kLeaveDealerDefault);
}

// Makes this screen the current view before asking for the change to the lobby. Without a
// controller or a lobby view, the table just hides itself.
void ViewGamePlayScreen::GoToLobbyScreen() {
    auto* vc = ViewController::instance;
    if (vc && vc->viewLobbyScreen) {
        vc->currentView = this;
        vc->ChangeView(vc->viewLobbyScreen);
    } else {
        Hide();
    }
}

void ViewGamePlayScreen::ShowServerIssuePopup() {
    ScreenHooks::ShowServerIssuePopup();
    leaving_->OnServerIssue();
}

// Updates the table after another player has left. The seat is emptied first and given up last, so
// the FindSeat lookup in between runs before LoseSeat.
void ViewGamePlayScreen::AfterTableLeaveRefreshUI(const model::LeftTableEvent& data) {
    GLOBALS& g = app_.globals();
    const int playerId = data.playerId;
    seats_->EmptyLeftSeat(playerId);
    // The count is optional. Without it the panels stay untouched and only the seat steps before
    // and after this block run.
    if (data.playerCount) {
        const auto count = *data.playerCount;
        // With fewer than two players no game can go on: a count of 1 clears cards, marks and
        // borders on every seat, while a count of 3 only hides the new round popup and, if the
        // last winner left, the action bars.
        if (count < 2) {
            ShowCurrentGameDataPanel();
            HideNewRoundBeginPopup();
            for (Player& p : seats_->Seats()) {
                cards_->HideAllCardSlots(p);
                for (Element* e : {p.cardSeenImage, p.finalCardValueImage, p.sideShowRequestedImage,
                                   p.sideShowWaitingImage, p.sideShowCrossImage, p.userBorderRayImg,
                                   p.userBorderShiningImg, p.userBorderStars, p.userBetAmountInfo})
                    SetShown(e, false);
            }
            cards_->HideTableCards();
            if (Player* me = seats_->MyPlayer()) {
                SetShown(me->coverCardElement, false);
                SetShown(me->cardSeeBtn, false);
                SetShown(me->dealerImage, false);
            }
            // If the one who left was the winner, the action bars of all seats go away. Otherwise
            // the leaver's own bar is shown, provided the seat is still found.
            if (playerId == g.currTableWinnerPlayerId) {
                for (Player& p : seats_->Seats()) {
                    SetShown(p.userLastActionBarBG, false);
                    SetShown(p.cardSeeBtn, false);
                }
            } else if (Player* p = FindSeat(playerId)) {
                SetShown(p->userLastActionBarBG, true);
                SetShown(p->cardSeeBtn, false);
            }
        } else {
            HideNewRoundBeginPopup();
            if (playerId == g.currTableWinnerPlayerId) {
                for (Player& p : seats_->Seats()) SetShown(p.userLastActionBarBG, false);
            }
        }
    }
    seats_->LoseSeat(playerId);
    seats_->SetPlayerSeatingImage();
}

void ViewGamePlayScreen::AfterAutoPackedUserRefreshUI(int playerId) {
    seats_->EmptyAutoPackedSeat(playerId);
}

// Clears the table of panels after an interruption. The side show is hidden only when both of its
// players are set. The offer to go to the lobby comes last, because HideAllCommonPopupsDuringGame
// calls OnClose on the same part.
void ViewGamePlayScreen::HidePanelsAfterPhoneCall() {
    HideLoadingPopup();
    HidePickVariationsPopup();
    HidePickVariationsWaitingPopup();
    HideAllCommonPopupsDuringGame();
    if (sideShow_->Who() && sideShow_->Whom()) sideShow_->Hide();
    leaving_->OfferDirectToLobby();
}

}  // namespace mirvo
