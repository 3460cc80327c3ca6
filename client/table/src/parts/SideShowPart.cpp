// The side show between two seats: the request, the answer, the result on both seats and the close.

#include "mirvo/table/parts/SideShowPart.h"

#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/table/Player.h"
#include "mirvo/table/parts/ChatPart.h"
#include "mirvo/table/parts/DealerPart.h"

namespace mirvo {

namespace {
bool IsVariationMode(const GLOBALS& g) {
    return g.gameMode == GameMode::VariationsDhamaal || g.gameMode == GameMode::PrivateYaarDost;
}
}  // namespace

SideShowPart::SideShowPart(TableContext& table, SeatDirectory& seats, SeatDrawing& drawing,
                           HandDrawing& hands, TablePanels& panels, DealerPart& dealer, ChatPart& chat)
    : table_(table),
      seats_(seats),
      drawing_(drawing),
      hands_(hands),
      panels_(panels),
      dealer_(dealer),
      chat_(chat) {}

SideShowPart::~SideShowPart() {
    // Delayed calls registered for this object must not run once it is gone.
    table_.Loop().CancelInvokes(this);
}

void SideShowPart::Bind() {
    popup_ = table_.Find("sideShowPopup");
    msgText_ = table_.Find("sideShowPopupMsgText");
    buttons_ = table_.Find("SideShowButtons");
    whoPic_ = table_.Find("sideShowWhoPic");
    whomPic_ = table_.Find("sideShowWhomPic");
    // The answer travels as the text "true" or "false", and OnClientResponse compares it in that
    // form.
    table_.Bind("sideShowAcceptBtn", [this] { OnClientResponse("true"); });
    table_.Bind("sideShowDeclineBtn", [this] { OnClientResponse("false"); });
    ui::SetShown(popup_, false);
}

bool SideShowPart::IsPopupShown() const {
    return ui::Shown(popup_);
}

void SideShowPart::HideButtons() {
    ui::SetShown(buttons_, false);
}

void SideShowPart::ResetPopup() {
    ui::SetShown(popup_, false);
    // Moves the popup behind all its siblings in the child order, so it is in place for the next
    // time it is shown.
    if (popup_) popup_->SetAsLastSibling();
}

// The player in who asks and the one in whom answers. Both seats are kept in who_ and whom_ for
// the later result and close. If either is not at the table, nothing is drawn and the popup stays
// as it was.
void SideShowPart::HandleRequest(const model::SideShowRequestEvent& data) {
    GLOBALS& g = table_.Globals();
    const int who = data.who;
    const int whom = data.whom;
    who_ = seats_.FindSeat(who);
    whom_ = seats_.FindSeat(whom);
    if (!who_ || !whom_) return;
    // The balance is optional in the event; without it the seat keeps the amount it shows.
    if (data.whoBalance) drawing_.SetSeatBalance(*who_, *data.whoBalance);
    ui::SetShown(who_->sideShowRequestedImage, true);
    ui::SetShown(whom_->sideShowWaitingImage, true);
    ui::SetShown(who_->cardSeenImage, false);
    ui::SetShown(whom_->cardSeenImage, false);
    // A picture is copied only if the seat has one; otherwise the popup keeps the picture it had.
    if (whoPic_ && who_->profilePic && who_->profilePic->image)
        whoPic_->Image().sprite = who_->profilePic->image->sprite;
    if (whomPic_ && whom_->profilePic && whom_->profilePic->image)
        whomPic_->Image().sprite = whom_->profilePic->image->sprite;
    MessageArgs names;
    names.firstUser = who_->userName;
    names.secondUser = whom_->userName;
    // The popup has three views: the asker sees that he is waiting, the asked player gets the
    // accept and decline buttons, and everyone else reads both names. Only the asked player hears
    // the sound.
    if (who == g.myPlayerIndex) {
        ui::SetText(msgText_, ReplacePlaceholders(table_.Msg("sideshow_msg_for_who"_msg), names));
        ui::SetShown(buttons_, false);
    } else if (whom == g.myPlayerIndex) {
        MessageArgs asker;
        asker.firstUser = who_->userName;
        ui::SetText(msgText_, ReplacePlaceholders(table_.Msg("sideshow_msg_for_whom"_msg), asker));
        ui::SetShown(buttons_, true);
        table_.Sound("notifySound");
        panels_.HideUserActionsBtnsPanel();
        panels_.HideCurrentGameDataPanel();
    } else {
        ui::SetText(msgText_, ReplacePlaceholders(table_.Msg("sideshow_msg_for_others"_msg), names));
        ui::SetShown(buttons_, false);
    }
    if (popup_) popup_->SetAsLastSibling();
    dealer_.HideMessage();
    panels_.HideAllCommonPopupsDuringGame();
    // The asked player's panel was already hidden in his branch above.
    if (whom != g.myPlayerIndex) panels_.HideCurrentGameDataPanel();
    panels_.SetBackBtnShown(false);
    chat_.SetButtonShown(false);
    // Crosses and rays left from an earlier side show are cleared before the new one begins.
    for (Player* p : {who_, whom_}) {
        ui::SetShown(p->sideShowCrossImage, false);
        ui::SetShown(p->userBorderRayImg, false);
    }
    // The popup is shown last, after the common popups have been hidden.
    ui::SetShown(popup_, true);
}

// A decline closes the popup at once. After an accept it stays open without buttons, so no second
// answer can be given while the result is on its way. When offline nothing is sent and the buttons
// remain.
void SideShowPart::OnClientResponse(const std::string& clientResponse) {
    if (!table_.Online()) return;
    if (TableChannelMessages* n = table_.Net())
        n->SendSideShowClientResponseDataToServer(clientResponse, table_.Globals().myUserName);
    if (clientResponse == "false") Hide();
    ui::SetShown(buttons_, false);
}

void SideShowPart::OnServerResponse(const model::SideShowResponseEvent& res) {
    GLOBALS& g = table_.Globals();
    winnerId_ = res.winnerPlayerId;
    // Without a request that found both seats there is nowhere to draw the result; the winner's id
    // is stored all the same.
    if (!who_ || !whom_) return;
    for (Player* p : {who_, whom_}) {
        ui::SetShown(p->userBetAmountInfo, false);
        ui::SetShown(p->coverCardElement, false);
        ui::SetShown(p->cardSeenImage, true);
    }
    ui::SetShown(who_->sideShowRequestedImage, false);
    ui::SetShown(whom_->sideShowWaitingImage, false);
    // Only the two players in the side show get to see the hands. Others just see who won and who
    // packed.
    const bool involved = g.myPlayerIndex == who_->playerIndex || g.myPlayerIndex == whom_->playerIndex;
    if (involved) {
        for (Player* p : {who_, whom_}) {
            const model::SideShowHand* hand = model::FindSideShowHand(res, p->playerIndex);
            if (!hand) continue;
            if (hand->cards.playerHands) hands_.DrawHandOnSeat(*p, *hand->cards.playerHands);
            const model::FinalHands& fh = hand->cards.finalHands;
            // A hand changed by the variation is drawn after the dealt one and so replaces it on
            // the seat. With deal type 13 the face-up cards are hidden instead.
            if (fh.modifiedHand && IsVariationMode(g) && !fh.cards.empty()) {
                if (g.currSelectedVairationDealType == 13) {
                    hands_.HideFaceUpCardsForAllPlayers();
                } else {
                    hands_.DrawFinalHandOnSeat(*p, fh.cards);
                }
            }
        }
    }
    Player* winner = nullptr;
    for (Player* p : {who_, whom_}) {
        // The winner is matched by seat name. A seat that doesn't match gets the cross and the
        // packed label, so the loser is marked without waiting for another event.
        if (p->Name() == std::to_string(winnerId_)) {
            winner = p;
            continue;
        }
        ui::SetShown(p->sideShowCrossImage, true);
        if (p->userLastActionBarBG) {
            ui::SetShown(p->userLastActionBarBG, true);
            p->userLastActionBarBG->Image().sprite = "LastAction_Packed";
            ui::SetText(p->userCurrentStatusText, "Packed");
        }
    }
    if (winner) {
        if (Element* seat = winner->seat) {
            TweenEngine& tweens = table_.Loop().tweens();
            // A running tween on the seat is ended first, so that two of them don't change its
            // scale at the same time.
            tweens.Kill(seat, true);
            tweens.PunchScale(seat->shared_from_this(), ui::PunchSwing(kWinnerPunch), kWinnerPunchSeconds);
        }
        ui::SetShown(winner->userBorderRayImg, true);
        MessageArgs a;
        a.firstUser = winner->userName;
        ui::SetText(msgText_, ReplacePlaceholders(table_.Msg("@@_won_sideshow"_msg), a));
    }
}

// Both marks are cleared on both seats, whichever role each had. The pointers may still be null if
// no request has come yet. They are not reset here, so a result that arrives after a local decline
// can still be drawn on the seats.
void SideShowPart::Hide() {
    panels_.SetBackBtnShown(table_.Globals().myCurrGameState == "playing");
    chat_.SetButtonShown(seats_.MyPlayerFound());
    for (Player* p : {who_, whom_}) {
        if (!p) continue;
        ui::SetShown(p->sideShowRequestedImage, false);
        ui::SetShown(p->sideShowWaitingImage, false);
    }
    ResetPopup();
}

}  // namespace mirvo
