// The table channel's events, each in one place: the table state updated with the model's pure functions,
// then the screen and its parts asked to draw.

#include <charconv>
#include <cstdlib>
#include <system_error>

#include "mirvo/core/StoredKeys.h"
#include "mirvo/model/TableUpdate.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {

model::TableMode ModeOf(GameMode mode) {
    switch (mode) {
        case GameMode::VariationsDhamaal:
            return model::TableMode::Variations;
        case GameMode::PrivateYaarDost:
            return model::TableMode::PrivateTable;
        case GameMode::PureTeenPatti:
            break;
    }
    return model::TableMode::PureTeenPatti;
}

}  // namespace

// ---- The table state

void ViewGamePlayScreen::OnTableInit(const model::TableInitEvent& e) {
    GLOBALS& g = app_.globals();
    // A user back at his kept seat of a running deal waits for nobody.
    const model::SeatRecord* mine = SeatOf(e.state, g.myPlayerIndex);
    const bool dealRuns = DealRunsIn(e.state);
    const bool rejoined =
        dealRuns && mine && mine->userId == g.myUserId && (mine->mode == "playing" || mine->mode == "packed");
    if (!rejoined && Get(g.store(), keys::userLastClickedBtnType) != "fbBtn")
        DisplayDealerMessage(Msg("waiting_for_new_player"_msg), "", "");
    fairDeal_->OnTableInit(e);
    SetTableLimits(e.state, true);
    RefreshGamePlayTableInitData();
    // A deal joined while it runs: its "changedVariation" came before the user did; the record names it.
    int variationId = 0;
    const std::string& code = e.state.variationCode;
    if (dealRuns && !code.empty() &&
        std::from_chars(code.data(), code.data() + code.size(), variationId).ec == std::errc{} &&
        variationId > 0)
        variations_->RefreshChangedVariationData(model::ChangedVariationEvent{variationId});
    if (e.playerEntries > 0) {
        PlayerInitialization(e.state);
        if (dealRuns && Online()) DrawRunningDeal(held_, e.putIn);
    }
    // The timer that follows the record goes on with the turn as far as it is.
    turnSecondsLeft_ = dealRuns ? e.turnSecondsLeft : std::nullopt;
}

void ViewGamePlayScreen::OnRoundInit(const model::RoundInitEvent& e) {
    turnSecondsLeft_.reset();
    fairDeal_->OnRoundInit(e);
    SetTableLimits(e.state, false);
    RefreshGamePlayTableInitData();
    if (e.playerEntries > 0) {
        PlayerInitialization(e.state);
        CollectInitialBootAmountFromAllUsers();
        if (e.playerEntries > 1) ShowNewRoundBeginPopup();
    }
    // The way back is closed for the deal; a player alone at the table may leave.
    leaving_->HideBackBtnPopup();
    leaving_->HideCloseBtn();
    leaving_->SetBackBtnInteractable(false);
    if (e.playerEntries == 1) {
        leaving_->ShowBackBtn();
        leaving_->SetBackBtnInteractable(true);
    }
    ClearTableMessageText();
}

void ViewGamePlayScreen::OnAction(const model::ActionEvent& e) {
    GLOBALS& g = app_.globals();
    const int dealType = g.currSelectedVairationDealType;
    if (g.debugUser == "Y") {
        g.createLog("In Action: Initialization:" + json::Dump(model::EncodeTableState(held_)));
        g.createLog("Select Varition type" + std::to_string(dealType));
        g.createLog(std::string("Game Mode") + ToString(g.gameMode));
    }
    // The deal-type-12 rule (model::ApplyAction) without its copy of the merged state: a whole record is
    // drawn by itself and the held state stays; anything else is merged into it and drawn from there.
    if (model::ActionIsWholeRecord(dealType, ModeOf(g.gameMode))) {
        RefreshGameData(model::ToTableState(e));
    } else {
        held_ = model::Merge(held_, e);
        RefreshGameData(held_);
    }
    seats_->PunchActionPlayerCumulativeBetAmount(g.actionPlayerIndex);
}

void ViewGamePlayScreen::OnRecalculate(const model::RecalculateEvent& e) {
    HideNewRoundBeginPopup();
    held_ = model::ApplyRecalculate(held_, e);
    RefreshGameData(held_);
    // The record that follows a settled deal redraws the last actions; its winners stay marked.
    roundEnd_->DrawDeclaredWinners();
    leaving_->SetBackBtnInteractable(true);
}

void ViewGamePlayScreen::OnTimer(const model::TimerEvent& e) {
    RefreshPlayerTimeData(e);
}

void ViewGamePlayScreen::OnRoundComplete(const model::RoundCompleteEvent& e) {
    held_ = model::Merge(held_, e.update);
    const model::RoundWinner w = model::DeriveRoundWinner(held_);
    DeclareWinner({w.playerId}, w.handType);
    fairDeal_->OnRoundComplete(e);
}

// ---- Side show

void ViewGamePlayScreen::OnSideShowRequest(const model::SideShowRequestEvent& e) {
    sideShow_->HandleRequest(e);
}

void ViewGamePlayScreen::OnSideShowResponse(const model::SideShowResponseEvent& e) {
    for (const model::SideShowHand& h : e.hands)
        if (h.cards.playerHands) fairDeal_->SawHand(std::atoi(h.key.c_str()), *h.cards.playerHands);
    sideShow_->OnServerResponse(e);
}

void ViewGamePlayScreen::OnSideShowClose() {
    sideShow_->Hide();
}

// ---- Cards

void ViewGamePlayScreen::OnCardSeen(const model::CardSeenEvent& e) {
    // The user's hand, then his stakes and show rule after seeing it.
    cards_->SetCards(e.cards);
    if (e.cards.playerHands)
        fairDeal_->SawHand(e.playerId > 0 ? e.playerId : app_.globals().myPlayerIndex, *e.cards.playerHands);
    Player* me = seats_->MyPlayer();
    if (!me) return;
    if (const auto& cv = e.computeVal) {
        me->blindAmount = cv->blind;
        me->chaalAmount = cv->chaal;
        me->raiseAmount = cv->raise;
    }
    me->isCardSeen = true;
    betting_->ShowSeenStakes(*me, e.isShowPossible, e.isSideShowPossible);
    SetShown(me->coverCardElement, false);
    SetShown(me->cardSeeBtn, false);
}

void ViewGamePlayScreen::OnCardSeenPlayer(const model::CardSeenPlayerEvent& e) {
    cards_->SetCardSeenImage(e.playerId);
}

void ViewGamePlayScreen::OnAllCards(const model::AllCardsEvent& e) {
    cards_->ShowHands(e.hands);
    for (const model::ShownHand& h : e.hands) fairDeal_->SawHand(h.id, h.playerHands);
    ShowCurrentGameDataPanel();
    if (!e.winnerPlayerIds.empty()) DeclareWinner(e.winnerPlayerIds, e.winnerHandType);
}

void ViewGamePlayScreen::OnTableCards(const model::TableCardsEvent& e) {
    cards_->SetTableCardsUI(e.cards);
    fairDeal_->SawTableCards(e.cards);
}

void ViewGamePlayScreen::OnSetCards(const model::SetCardsEvent& e) {
    cards_->SetCards(e.cards);
    if (e.cards.playerHands) fairDeal_->SawHand(app_.globals().myPlayerIndex, *e.cards.playerHands);
}

void ViewGamePlayScreen::OnFaceUp(const model::FaceUpEvent& e) {
    cards_->SetFaceUpCardsUI(e);
    fairDeal_->SawHand(e.playerIndex, e.cards);
}

// ---- Seats

void ViewGamePlayScreen::OnSeatInResponse(const model::SeatInResponseEvent& e) {
    seats_->HandleSeatInServerResponse(e);
}

void ViewGamePlayScreen::OnSeatInBroadcast(const model::SeatInBroadcastEvent& e) {
    if (e.userId == app_.globals().myUserId) return;  // the user's own seat-in came with its answer
    seats_->DirectSeatMyPlayerForOtherUserScreen(e);
}

void ViewGamePlayScreen::OnStandUpUser(const model::LeftTableEvent& e) {
    if (e.userName != "null") DisplayDealerMessageOnTop(Msg("@@_has_standup_from_round"_msg), e.userName, "");
    AfterTableLeaveRefreshUI(e);
}

void ViewGamePlayScreen::OnLeave(const model::LeftTableEvent& e) {
    if (e.userName != "null") DisplayDealerMessageOnTop(Msg("@@_has_left_table"_msg), e.userName, "");
    AfterTableLeaveRefreshUI(e);
}

void ViewGamePlayScreen::OnLeaveSwitchedPlayer(const model::LeaveSwitchedPlayerEvent& e) {
    seats_->ClearSeatsOfSwitchedUser(e.userId);
}

void ViewGamePlayScreen::OnAutoPackedExitUser(const model::SeatLostEvent& e) {
    const bool mine = e.playerId > 0 && e.playerId == app_.globals().myPlayerIndex;
    AfterAutoPackedUserRefreshUI(e.playerId);
    if (mine) TellStoodUp("stood_up_after_missed_turns"_msg);
}

void ViewGamePlayScreen::OnSeatReconnecting(const model::SeatReconnectingEvent& e) {
    seats_->SetReconnectingMark(e.playerId, e.reconnecting);
}

void ViewGamePlayScreen::OnUiStandup(const model::SeatLostEvent& e) {
    const bool mine = e.playerId > 0 && e.playerId == app_.globals().myPlayerIndex;
    AfterAutoPackedUserRefreshUI(e.playerId);
    HidePanelsAfterPhoneCall();
    if (mine) TellStoodUp("stood_up_not_enough_chips"_msg);
}

void ViewGamePlayScreen::TellStoodUp(MessageCode why) {
    // Without a person left the server closes the table: the way on is the lobby or a new table.
    leaving_->ShowStoodUpNotice(Msg(why), app_.globals().gameMode != GameMode::PrivateYaarDost);
}

// ---- Chat, the dealer and animations

void ViewGamePlayScreen::OnChat(const model::ChatEvent& e) {
    chat_->CreateChatMessage(e.senderPlayerIndex, e.senderUserName, e.message);
}

void ViewGamePlayScreen::OnAnimationBroadcast(const model::AnimationBroadcastEvent& e) {
    DoBroadcastAnimation(e);
}

void ViewGamePlayScreen::OnDealerMsg(const model::DealerMsgEvent& e) {
    const std::string text = app_.globals().GetLangMessage(e.msg);
    if (e.onTop) {
        DisplayDealerMessageOnTop(text, e.name1, e.name2);
    } else {
        DisplayDealerMessage(text, e.name1, e.name2);
    }
}

// ---- Variations

void ViewGamePlayScreen::OnOpenVariationPopup(const model::OpenVariationPopupEvent& e) {
    variations_->OnOpenVariationPopup(e);
}

void ViewGamePlayScreen::OnVariationPopupTimer(const model::VariationPopupTimerEvent& e) {
    variations_->RefreshVariationPopupTimer(e);
}

void ViewGamePlayScreen::OnCloseVariationPopup() {
    variations_->OnCloseVariationPopup();
}

void ViewGamePlayScreen::OnChangedVariation(const model::ChangedVariationEvent& e) {
    variations_->RefreshChangedVariationData(e);
    variations_->ShowCurrVariationInfoPopup();
}

// ---- Chips during play

void ViewGamePlayScreen::OnNotEnoughBalance() {
    DisplayDealerMessage(Msg("not_enough_balance"_msg), "", "");
    ShowQuickIAPPopup();
    PunchQuickIAPBox();
}

void ViewGamePlayScreen::OnPurchaseChips(const model::PurchaseChipsEvent& e) {
    if (app_.globals().currentScreenName != ScreenName::GamePlayScreen) return;
    RefreshBalanceAfterIAPDuringGame(e);
}

// ---- The connection

void ViewGamePlayScreen::OnTableConnectionLost() {
    CommonBackToLobby();
}

void ViewGamePlayScreen::OnTableReconnecting(bool on) {
    leaving_->ShowReconnectingNotice(on);
}

void ViewGamePlayScreen::OnSignOutLeavesTable() {
    OnBackToLobbyOKBtn();
}

void ViewGamePlayScreen::OnSignedOut() {
    Hide();
}

// ---- Sending

void ViewGamePlayScreen::SendPlayerAction(int playerIndex, std::string_view action, int xFactor) {
    ShowCurrentGameDataPanel();
    seats_->HideCurrPlayerBetAmountInfo();
    if (TableChannelMessages* n = Net()) n->SendPlayerActionDataToServer(playerIndex, action, xFactor);
}

}  // namespace mirvo
