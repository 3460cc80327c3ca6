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

void ViewGamePlayScreen::HideAllCommonPopupsDuringGame() {
    chat_->HidePopup();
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
    SetTextOf(tableMessageText, "");
}

void ViewGamePlayScreen::CommonBackToLobby() {
    GLOBALS& g = app_.globals();
    auto* m = MySocketManager::instance;
    if (m) m->namespaceForCurrentPlayer.clear();
    betting_->DropHeldBackTurn();
    HideAllCommonPopupsDuringGame();
    leaving_->HideBackBtnPermissionPopup();
    if (TableChannelMessages* n = Net()) n->LeaveTableFromServer();

    for (Player& p : allPlayers) {
        if (p.seat) p.seat->name = "User";
        p.userId = 0;
        p.playerIndex = 0;
        p.mode.clear();
    }
    chat_->ClearContent();
    chat_->HidePopup();
    HideNewRoundBeginPopup();
    ShowCurrentGameDataPanel();
    roundEnd_->HidePotCoins();
    currCardNumForDealing = 1;
    currPlayerNumForDealing = 1;
    SetAllPlayersDefaultUI();
    HideWinnerPopup();
    dealer_->HideMessage();
    dealer_->HideMessageFromTop();
    held_ = model::TableState{};
    currPlayer = nullptr;
    myPlayer = nullptr;
    isMyPlayerFound = false;
    g.myCurrGameState.clear();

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
    loop_.StopRoutines(this);
    roundEnd_->StopBootCollection();
    leaving_->StopScreenshotEffect();
    variations_->StopVariationPopupTimer();
    betting_->ResetTurnTimeVars();
    GoToLobbyScreen();
    g.currentScreenName = ScreenName::LobbyScreen;
    dealer_->SetDefaultAnim(kLeaveDealerDefault);
}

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

void ViewGamePlayScreen::LoseSeat(int playerId) {
    GLOBALS& g = app_.globals();
    if (playerId != g.myPlayerIndex) return;
    g.myPlayerIndex = -100;
    g.myCurrGameState = "watching";
    for (Player& p : allPlayers) {
        if (p.userId == g.myUserId && g.myUserId != 0) {
            p.userId = 0;
            p.playerIndex = -100;
        }
    }
    myPlayer = nullptr;
    isMyPlayerFound = false;
}

void ViewGamePlayScreen::AfterTableLeaveRefreshUI(const model::LeftTableEvent& data) {
    GLOBALS& g = app_.globals();
    const int playerId = data.playerId;
    if (Player* p = FindSeat(playerId)) {
        HideChildren(p->seat);
        p->seat->name = "LeavedUser";
        if (currPlayer == p) currPlayer = nullptr;
    }
    if (data.playerCount) {
        const auto count = *data.playerCount;
        if (count < 2) {
            ShowCurrentGameDataPanel();
            HideNewRoundBeginPopup();
            for (Player& p : allPlayers) {
                HideAllCardSlots(p);
                for (Element* e : {p.cardSeenImage, p.finalCardValueImage, p.sideShowRequestedImage,
                                   p.sideShowWaitingImage, p.sideShowCrossImage, p.userBorderRayImg,
                                   p.userBorderShiningImg, p.userBorderStars, p.userBetAmountInfo})
                    SetShown(e, false);
            }
            if (tableCards.holder) HideChildren(tableCards.holder);
            if (myPlayer) {
                SetShown(myPlayer->coverCardElement, false);
                SetShown(myPlayer->cardSeeBtn, false);
                SetShown(myPlayer->dealerImage, false);
            }
            if (playerId == g.currTableWinnerPlayerId) {
                for (Player& p : allPlayers) {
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
                for (Player& p : allPlayers) SetShown(p.userLastActionBarBG, false);
            }
        }
    }
    LoseSeat(playerId);
    SetPlayerSeatingImage();
}

void ViewGamePlayScreen::AfterAutoPackedUserRefreshUI(int playerId) {
    GLOBALS& g = app_.globals();
    Player* seat = nullptr;
    for (Player& p : allPlayers) {
        if (p.IsOccupied() && p.playerIndex == playerId) seat = &p;
    }
    if (!seat) return;
    seat->seat->name = "LeavedUser";
    const bool mine = IsMe(*seat);
    if (mine) {
        g.myCurrGameState = "watching";
        for (Player& p : allPlayers) {
            SetSeatPicture(p, true, playerSeatInSprite);
            SetSeatButton(p, true);
        }
    }
    HideChildren(seat->seat);
    if (mine) {
        leaving_->OfferDirectToLobby();
        chat_->SetButtonShown(false);
        ShowCurrentGameDataPanel();
    } else {
        chat_->SetButtonShown(true);
    }
    if (currPlayer == seat) currPlayer = nullptr;
    LoseSeat(playerId);
    if (mine) isMyPlayerFound = false;
    SetPlayerSeatingImage();
}

void ViewGamePlayScreen::ClearSeatsOfSwitchedUser(int userId) {
    for (Player& p : allPlayers) {
        if (!p.seat || p.userId != userId || userId == 0) continue;
        HideChildren(p.seat);
        p.seat->name = "LeavedUser";
        p.userId = 0;
        p.playerIndex = -100;
        SetSeatPicture(p, true);
    }
    SetPlayerSeatingImage();
}

void ViewGamePlayScreen::HidePanelsAfterPhoneCall() {
    HideLoadingPopup();
    HidePickVariationsPopup();
    HidePickVariationsWaitingPopup();
    HideAllCommonPopupsDuringGame();
    if (sideShow_->Who() && sideShow_->Whom()) sideShow_->Hide();
    leaving_->OfferDirectToLobby();
}

}  // namespace mirvo
