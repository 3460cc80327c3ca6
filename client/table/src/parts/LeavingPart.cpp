// Leaving the table, the interruptions (focus lost, the server gone, poor connectivity) and the screenshot.

#include "mirvo/table/parts/LeavingPart.h"

#include "mirvo/core/Globals.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/table/parts/ChatPart.h"
#include "mirvo/table/parts/PrivateTablePart.h"
#include "mirvo/table/parts/VariationsPart.h"

namespace mirvo {

namespace {
// Runs the ways out of the table: the back button, the stood-up and reconnecting notices, and the
// screenshot button. Bind looks up the elements and wires the buttons, so it has to run before the
// other methods have anything to show. The back button leads through a menu popup to a permission
// popup, whose OK goes to the exits; with the room not connected, those popups are skipped.
// Delayed calls and the screenshot routine are registered on the main loop under this object, and
// the destructor withdraws them.
constexpr const char* kScreenshotAlbum = "MirvoTeenPatti";
constexpr const char* kScreenshotName = "MyScreenshot";
constexpr const char* kScreenshotEffect = "ScreenshotEffect";
}  // namespace

LeavingPart::LeavingPart(TableContext& table, TableExits& exits, ChatPart& chat, VariationsPart& variations,
                         PrivateTablePart& privateTable)
    : table_(table), exits_(exits), chat_(chat), variations_(variations), privateTable_(privateTable) {}

// The queued calls capture this object, and the clean-up inside ScreenshotEffect touches its
// members, so both are ended here while the members still exist.
LeavingPart::~LeavingPart() {
    table_.Loop().StopRoutines(this);
    table_.Loop().CancelInvokes(this);
}

void LeavingPart::Bind() {
    backBtn_ = table_.Find("backBtn");
    backBtnDirectGoToLobby_ = table_.Find("backBtnDirectGoToLobby");
    closeBtn_ = table_.Find("closeBtn");
    backBtnPopup_ = table_.Find("backBtnPopup");
    backBtnPermissionPopup_ = table_.Find("backBtnPermissionPopup");
    screenshotBtn_ = table_.Find("screenshotBtn");
    screenshotBorder_ = table_.Find("screenshotBorder");
    table_.Bind("backBtn", [this] { OnBack(); });
    table_.Bind("closeBtn", [this] { OnClose(); });
    table_.Bind("backToLobbyBtn", [this] { OnBackToLobby(); });
    table_.Bind("backBtnPermissionOkBtn", [this] { OnBackToLobbyOKBtn(); });
    table_.Bind("backBtnPermissionCancelBtn", [this] { HideBackBtnPermissionPopup(); });
    // The direct button shares the handler of the permission popup's OK, so it leaves without
    // asking first.
    table_.Bind("backBtnDirectGoToLobby", [this] { OnBackToLobbyOKBtn(); });
    table_.Bind("screenshotBtn", [this] { OnTakeScreenShot(); });
    standUpNoticePopup_ = table_.Find("standUpNoticePopup");
    reconnectingNotice_ = table_.Find("reconnectingNotice");
    standUpNoticePlayAgainBtn_ = table_.Find("standUpNoticePlayAgainBtn");
    table_.Bind("standUpNoticeLobbyBtn", [this] {
        HideStoodUpNotice();
        exits_.CommonBackToLobby();
    });
    // Goes back to the lobby before calling playAgain, so the callback starts from a table already
    // left. It is optional and is tested before the call.
    table_.Bind("standUpNoticePlayAgainBtn", [this] {
        HideStoodUpNotice();
        exits_.CommonBackToLobby();
        if (playAgain) playAgain();
    });
    // These start hidden whatever the layout says; backBtn_ is not in the list and keeps its
    // state.
    for (Element* e : {backBtnPopup_, backBtnPermissionPopup_, closeBtn_, backBtnDirectGoToLobby_,
                       standUpNoticePopup_, reconnectingNotice_})
        ui::SetShown(e, false);
}

// ---- The seat given up

void LeavingPart::ShowStoodUpNotice(const std::string& message, bool canPlayAgain) {
    ui::SetText(table_.Find("standUpNoticeMsgText"), message);
    // The button needs both the caller's permission and a playAgain callback. With no callback set
    // it stays hidden, even when canPlayAgain is true. This must be settled before the lobby
    // button is placed, because the position below depends on it.
    ui::SetShown(standUpNoticePlayAgainBtn_, canPlayAgain && playAgain);
    // Alone, the lobby button takes the middle.
    if (Element* lobby = table_.Find("standUpNoticeLobbyBtn"))
        lobby->position.x = ui::Shown(standUpNoticePlayAgainBtn_) ? -kStoodUpButtonsApart : 0;
    // Moved behind its siblings in the child order, so that it is drawn over them.
    if (standUpNoticePopup_) standUpNoticePopup_->SetAsLastSibling();
    ui::SetShown(standUpNoticePopup_, true);
}

void LeavingPart::HideStoodUpNotice() {
    ui::SetShown(standUpNoticePopup_, false);
}

void LeavingPart::ShowReconnectingNotice(bool on) {
    ui::SetShown(reconnectingNotice_, on);
}

bool LeavingPart::IsReconnectingNoticeShown() const {
    return ui::Shown(reconnectingNotice_);
}

bool LeavingPart::IsStoodUpNoticeShown() const {
    return ui::Shown(standUpNoticePopup_);
}

// ---- The back button and its popups

void LeavingPart::HideBackBtnPopup() {
    ui::SetShown(backBtnPopup_, false);
}

void LeavingPart::HideCloseBtn() {
    ui::SetShown(closeBtn_, false);
}

void LeavingPart::ShowBackBtn() {
    ui::SetShown(backBtn_, true);
}

void LeavingPart::SetBackBtnShown(bool on) {
    ui::SetShown(backBtn_, on);
}

void LeavingPart::SetBackBtnInteractable(bool interactable) {
    if (backBtn_) backBtn_->Button().interactable = interactable;
}

// Covers both ways out, the normal back button and the direct one, because either may be the one
// on show. RoundEndPart turns them off while its new-round popup is up and on again when that
// popup is hidden.
void LeavingPart::SetLeaveBtnsInteractable(bool interactable) {
    if (backBtn_) backBtn_->Button().interactable = interactable;
    if (backBtnDirectGoToLobby_) backBtnDirectGoToLobby_->Button().interactable = interactable;
}

// Swaps the back button for the one that leaves without a popup. OfferBack is the exact reverse,
// and the two buttons should be switched through this pair so that one replaces the other.
void LeavingPart::OfferDirectToLobby() {
    ui::SetShown(backBtn_, false);
    ui::SetShown(backBtnDirectGoToLobby_, true);
}

void LeavingPart::OfferBack() {
    ui::SetShown(backBtn_, true);
    ui::SetShown(backBtnDirectGoToLobby_, false);
}

// Opens the back menu, or leaves at once when the socket manager exists but its room connection is
// not done. When offline nothing happens. The friends popup, the chat popup and the variation
// description are closed first so the menu does not share the screen with them, and the close
// button takes the place of the back button.
void LeavingPart::OnBack() {
    if (!table_.Online()) return;
    auto* m = MySocketManager::instance;
    if (m && !m->isRoomConnectDone) {
        OnBackToLobbyOKBtn();
        return;
    }
    privateTable_.SetMyFBFriendPopupShown(false);
    chat_.HidePopup();
    variations_.HideDescriptionBox();
    ShowBackBtnPopup();
    ui::SetShown(closeBtn_, true);
    ui::SetShown(backBtn_, false);
}

void LeavingPart::ShowBackBtnPopup() {
    HideBackBtnPermissionPopup();
    ui::SetShown(backBtnPopup_, true);
}

// The back button returns only while the game state is "playing". In other states it stays hidden
// until ShowBackBtn, SetBackBtnShown or OfferBack brings it back.
void LeavingPart::OnClose() {
    ui::SetShown(backBtnPopup_, false);
    ui::SetShown(closeBtn_, false);
    if (table_.Globals().myCurrGameState == "playing") ui::SetShown(backBtn_, true);
}

// Going online is needed only for the question; the friends popup is closed in both cases.
void LeavingPart::OnBackToLobby() {
    if (table_.Online()) ShowBackBtnPermissionPopup();
    privateTable_.SetMyFBFriendPopupShown(false);
}

// The menu and the permission popup replace each other: this hides the menu, and ShowBackBtnPopup
// hides the permission popup.
void LeavingPart::ShowBackBtnPermissionPopup() {
    ui::SetShown(backBtnPopup_, false);
    ui::SetShown(backBtnPermissionPopup_, true);
}

void LeavingPart::HideBackBtnPermissionPopup() {
    ui::SetShown(backBtnPermissionPopup_, false);
}

void LeavingPart::OnBackToLobbyOKBtn() {
    if (table_.Online()) exits_.CommonBackToLobby();
}

// ---- Interruptions

void LeavingPart::ShowPoorInternetConnectivityAndRedirectToLobby() {
    exits_.ShowNoInternetConnectionPopup();
    table_.Loop().Invoke(this, "RedirectToLobby", kRedirectSeconds, [this] {
        exits_.HideNoInternetConnectionPopup();
        exits_.CommonBackToLobby();
    });
}

void LeavingPart::OnServerIssue() {
    OfferDirectToLobby();
}

// Acts on losing focus only, and only on the game play screen, so returning to the app or
// switching away from another screen changes nothing here.
void LeavingPart::OnApplicationFocus(bool hasFocus) {
    if (hasFocus) return;
    if (table_.Globals().currentScreenName != ScreenName::GamePlayScreen) return;
    exits_.HidePanelsAfterPhoneCall();
}

// ---- The screenshot

void LeavingPart::OnTakeScreenShot() {
    // The button is disabled while the effect runs; a call that still gets here waits for it to end.
    if (table_.Loop().IsRoutineRunning(this, kScreenshotEffect)) return;
    // Saved before the effect starts, so the picture shows the table without the border.
    if (screenSaver_) {
        std::string error;
        // An empty result means the save failed. That is only logged: the shutter sound and the
        // border effect follow in any case, also when no screenSaver_ is set.
        if (screenSaver_->SaveScreenshot(kScreenshotAlbum, kScreenshotName, &error).empty())
            table_.Globals().logger().Write("The screenshot could not be saved: " + error);
    }
    table_.Sound("cameraShutterSound");
    table_.Loop().StartRoutine(this, kScreenshotEffect, ScreenshotEffect());
}

void LeavingPart::StopScreenshotEffect() {
    table_.Loop().StopRoutine(this, kScreenshotEffect);
}

// Shows the border, scales it for one step, slides it sideways for a second step, then ends. Each
// wait is as long as the tween before it, so the steps follow one another and the clean-up comes
// after the slide.
Routine LeavingPart::ScreenshotEffect() {
    // Runs when the routine ends and when it is stopped (leaving the table): the border is back in place
    // and hidden, and the button works again.
    struct Restore {
        LeavingPart& part;
        ~Restore() {
            if (Element* border = part.screenshotBorder_) {
                // The tween is ended before the values are reset; one still running would move or
                // scale the border again afterwards.
                part.table_.Loop().tweens().Kill(border);
                border->position = {0, 0};
                border->scale = {1, 1};
                ui::SetShown(border, false);
            }
            if (part.screenshotBtn_) part.screenshotBtn_->Button().interactable = true;
        }
    } restore{*this};

    if (screenshotBtn_) screenshotBtn_->Button().interactable = false;
    ui::SetShown(screenshotBorder_, true);
    // Lets one frame pass with the border at its normal scale before the scaling begins.
    co_await NextFrame();
    TweenEngine& tweens = table_.Loop().tweens();
    if (screenshotBorder_)
        tweens.ScaleTo(screenshotBorder_->shared_from_this(), kScreenshotBorderScale, kScreenshotStepSeconds);
    co_await WaitForSeconds{kScreenshotStepSeconds};
    if (screenshotBorder_) {
        tweens.MoveBy(screenshotBorder_->shared_from_this(),
                      {screenshotBorder_->position.x + kScreenshotBorderSlide, 0}, kScreenshotStepSeconds);
    }
    co_await WaitForSeconds{kScreenshotStepSeconds};
}

}  // namespace mirvo
