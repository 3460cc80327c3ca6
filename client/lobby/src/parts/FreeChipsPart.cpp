/*
 * Handles the ways to get free chips: daily reward, timed redeem bonus, rewarded video and
 * referral code. Bonus and video add chips to the wallet at once and are corrected by the server's
 * reply, while a referral is paid only after the reply. The redeem count runs as a routine on the
 * loop and shares redeemRemaining_ and redeemCounted_ with the reply handler, which may arrive
 * before, during or after it. Popups close by button or by named timer, and three of them decide
 * whether the ad banner shows. Bind has to run before anything is shown.
 */
#include "mirvo/lobby/parts/FreeChipsPart.h"

#include <algorithm>
#include <random>
#include <string>

#include "mirvo/core/Decode.h"
#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/platform/Tween.h"

namespace mirvo {

namespace {

// These names identify routines and timers together with the owner passed to the loop. Starting,
// testing and cancelling must use the same one.
constexpr std::string_view kRedeemRoutine = "RedeemBonusAnimation";
constexpr const char* kHideDailyRewardInvoke = "HideDailyRewardPopup";
constexpr const char* kHideWatchVideoResultInvoke = "HideWatchVideoSuccessPopup";
constexpr const char* kHideMessageInvoke = "HideSuccessPopup";
constexpr const char* kReferralReplyInvoke = "ReferralReply";
constexpr std::size_t kCoinEffects = 3;
// How far the coins of an effect travel while the count runs.
constexpr float kCoinFall = 160.0f;

// Text made up only of blanks, tabs and line ends comes back empty; " AB 1 " becomes "AB 1", with
// inner blanks kept.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool Is(const std::string& message, MessageCode code) {
    return message == code.code;
}

// Count must be at least 1: for 0 the upper bound count - 1 would wrap to the largest size_t. The
// generator is seeded once and then shared by all calls.
std::size_t RandomIndex(std::size_t count) {
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng);
}

}  // namespace

// The picker is a replaceable function that starts out random. OnGetRedeemBonus copes with an
// empty or out-of-range one.
FreeChipsPart::FreeChipsPart(LobbyContext& lobby, LobbyScreenView& screen)
    : pickCoinEffect(RandomIndex), lobby_(lobby), screen_(screen) {}

// Web callbacks check alive_ before they touch this object, and the loop's timers and routines
// hold a bare this. Both have to be switched off before the members go.
FreeChipsPart::~FreeChipsPart() {
    *alive_ = false;
    lobby_.Loop().CancelInvokes(this);
    lobby_.Loop().StopRoutines(this);
}

void FreeChipsPart::Bind() {
    auto f = [this](std::string_view n) { return lobby_.Find(n); };
    pvtTableInvitationsPopup_ = f("pvtTableInvitationsPopup");
    dailyRewardPopup_ = f("dailyRewardPopup");
    dailyRewardsAmountText_ = f("dailyRewardsAmountText");
    redeemBonusPopup_ = f("redeemBonusPopup");
    redeemAmountTextRedeemBonusPopup_ = f("redeemAmountTextRedeemBonusPopup");
    // The coins' places are recorded before any effect has moved them, since HideCoinEffects puts
    // them back there. The lists are appended to, so Bind is meant to run once.
    if (Element* list = f("redeemBonusCoinsParticleList"))
        for (const auto& effect : list->children()) {
            redeemBonusCoinsParticleList_.push_back(effect.get());
            for (const auto& coin : effect->children()) coinHomes_.emplace_back(coin.get(), coin->position);
        }
    watchVideoPopup_ = f("watchVideoPopup");
    watchVideoPopupAmountText_ = f("watchVideoAmountTextWatchVideoPopup");
    watchVideoPopupWatchBtn_ = f("watchVideoPopupWatchBtn");
    watchVideoSuccessPopup_ = f("watchVideoSuccessPopup");
    watchVideoSuccessMsg_ = f("watchVideoSuccessMsg");
    watchVideoFailedPopup_ = f("watchVideoFailedPopup");
    earnFreeChipsPopup_ = f("earnFreeChipsPopup");
    earnFreeChipsAmountText_ = f("earnFreeChipsAmountText");
    getReferralBonusPopup_ = f("getReferralBonusPopup");
    // These four are looked up inside the popup, so elements of the same name elsewhere are not
    // picked up. Without the popup they stay unset.
    if (getReferralBonusPopup_) {
        getReferralBonusContentText_ = getReferralBonusPopup_->Find("getReferralBonusContentText");
        loveCodeText_ = getReferralBonusPopup_->Find("LoveCodeText");
        getReferralBonusAlertMsgText_ = getReferralBonusPopup_->Find("getReferralBonusAlertMsgText");
        userReferralCodeInputField_ = getReferralBonusPopup_->Find("userReferralCodeInputField");
    }

    GLOBALS& g = lobby_.Globals();
    // These two buttons come from the globals, which must hold them by now; ViewLobbyScreen::Awake
    // sees to that order.
    lobby_.BindTouch(g.redeemBonusBtn, [this] { OnRedeemBonus(); });
    lobby_.BindTouch(g.watchVideoPlayBtn, [this] { OnWatchVideo(); });
    lobby_.BindTouch("earnFreeChipsBtn", [this] { OnEarnFreeChips(); });
    lobby_.BindTouch("shareLuv", [this] { OnShareLove(); });
    lobby_.Bind("dailyRewardPopupCloseBtn", [this] { HideDailyRewardPopup(); });
    lobby_.Bind("dailyRewardPopupOkBtn", [this] { HideDailyRewardPopup(); });
    lobby_.Bind("watchVideoPopupCloseBtn", [this] { HideWatchVideoPopup(); });
    // The offer closes before the video is requested, so it does not stay open behind the result
    // popup.
    lobby_.Bind("watchVideoPopupWatchBtn", [this] {
        HideWatchVideoPopup();
        OnWatchVideo();
    });
    lobby_.Bind("watchVideoSuccessPopupCloseBtn", [this] { HideWatchVideoSuccessPopup(); });
    lobby_.Bind("watchVideoSuccessPopupOkBtn", [this] { HideWatchVideoSuccessPopup(); });
    lobby_.Bind("earnFreeChipsPopupCloseBtn", [this] { HideEarnFreeChipsPopup(); });
    lobby_.Bind("earnFreeChipsReferralBtn", [this] {
        HideEarnFreeChipsPopup();
        ShowGetReferralBonusPopup();
    });
    lobby_.Bind("earnFreeChipsWatchVideoBtn", [this] {
        HideEarnFreeChipsPopup();
        ShowWatchVideoPopup();
    });
    lobby_.Bind("getReferralBonusPopupCloseBtn", [this] { HideGetReferralBonusPopup(); });
    lobby_.Bind("getReferralBonusBtn", [this] { OnGetReferralBonus(); });
    lobby_.Bind("shareReferralCodeBtn", [this] { OnSendInvitationWithReferralCode(); });

    for (Element* p : {dailyRewardPopup_, redeemBonusPopup_, watchVideoPopup_, watchVideoSuccessPopup_,
                       watchVideoFailedPopup_, earnFreeChipsPopup_, getReferralBonusPopup_})
        lobbyui::SetShown(p, false);
    // Also returns the coins to their recorded places and clears the current effect.
    HideCoinEffects();
}

// spaced puts a blank between currency and amount; the daily reward and redeem popups use it, the
// other texts do not.
std::string FreeChipsPart::Money(Chips amount, bool spaced) const {
    const GLOBALS& g = lobby_.Globals();
    return g.myCurrency + (spaced ? " " : "") + FormatAmount(amount);
}

// Call this after showing or hiding any of the three popups. The banner is wanted while at least
// one is active, so closing one of two leaves it up. bannerShown_ keeps the ad service from being
// called when nothing has changed.
void FreeChipsPart::RefreshBanner() {
    const bool wanted = (dailyRewardPopup_ && dailyRewardPopup_->active) ||
                        (redeemBonusPopup_ && redeemBonusPopup_->active) ||
                        (earnFreeChipsPopup_ && earnFreeChipsPopup_->active);
    if (wanted == bannerShown_) return;
    bannerShown_ = wanted;
    if (!ads_) return;
    if (wanted)
        ads_->ShowBanner();
    else
        ads_->HideBanner();
}

// The lobby calls this when it hides. A redeem count in progress is not stopped, so its remaining
// steps still reach the wallet.
void FreeChipsPart::CloseRewardPopups() {
    lobby_.Loop().CancelInvoke(this, kHideDailyRewardInvoke);
    for (Element* p : {dailyRewardPopup_, redeemBonusPopup_, earnFreeChipsPopup_})
        lobbyui::SetShown(p, false);
    RefreshBanner();
}

// ---- Daily reward

void FreeChipsPart::ShowDailyRewardPopup() {
    if (!dailyRewardPopup_) return;
    lobbyui::SetText(dailyRewardsAmountText_, Money(lobby_.Globals().dailyRewardChipsAmount, true));
    lobbyui::SetShown(dailyRewardPopup_, true);
    if (sounds_) sounds_->PlayNotifySound();
    RefreshBanner();
    // A second reward restarts the full display time instead of being closed by the first one's
    // timer.
    lobby_.Loop().CancelInvoke(this, kHideDailyRewardInvoke);
    lobby_.Loop().Invoke(this, kHideDailyRewardInvoke, kDailyRewardPopupSeconds,
                         [this] { HideDailyRewardPopup(); });
}

void FreeChipsPart::HideDailyRewardPopup() {
    // Closing by hand also drops the timer, which could otherwise close a later reward too early.
    lobby_.Loop().CancelInvoke(this, kHideDailyRewardInvoke);
    lobbyui::SetShown(dailyRewardPopup_, false);
    RefreshBanner();
}

// ---- Redeem bonus

void FreeChipsPart::OnRedeemBonus() {
    if (!lobby_.Online()) return;
    // The countdown decides when the bonus is due; the button is hidden until then.
    if (lobby_.Globals().currRedeemBonusTime > 0 || RedeemAnimationRunning()) return;
    // The invitations popup is put away first so that it does not overlap the bonus popup.
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    ShowRedeemBonusPopup();
    OnGetRedeemBonus();
}

void FreeChipsPart::ShowRedeemBonusPopup() {
    lobbyui::SetText(redeemAmountTextRedeemBonusPopup_, Money(lobby_.Globals().redeemBonusAmount, true));
    lobbyui::SetShown(redeemBonusPopup_, true);
    RefreshBanner();
}

void FreeChipsPart::HideRedeemBonusPopup() {
    lobbyui::SetShown(redeemBonusPopup_, false);
    RefreshBanner();
}

void FreeChipsPart::OnGetRedeemBonus() {
    // The checks are repeated here because this method can be entered without OnRedeemBonus.
    if (!lobby_.Online() || RedeemAnimationRunning()) return;
    GLOBALS& g = lobby_.Globals();
    if (!redeemBonusCoinsParticleList_.empty()) {
        // At most three effects take part, fewer if the layout has fewer. The pick is then held to
        // the last valid index: with 3 effects a pick of 5 becomes 2, and a missing picker gives
        // 0.
        const std::size_t count = std::min(kCoinEffects, redeemBonusCoinsParticleList_.size());
        ShowCoinEffect(std::min(pickCoinEffect ? pickCoinEffect(count) : 0, count - 1));
    }
    // Reset before the count starts, because a refusal takes exactly this many chips back.
    redeemCounted_ = 0;
    // The count does not wait for the server: chips are added while the request is on its way, and
    // GetRedeemBonusResponseFromServer settles the difference.
    StartRedeemBonusAnimation(g.redeemBonusAmount);
    if (auto* m = lobby_.Net()) {
        m->GetRedeemBonusFromGlobal(g.myUserId);
        redeemAnswerPending_ = true;
    }
    lobbyui::SetShown(g.redeemBonusBtn, false);
}

// The index must lie within the effect list. Hiding everything first sends coins of an earlier run
// home, so each fall starts from the layout position.
void FreeChipsPart::ShowCoinEffect(std::size_t index) {
    HideCoinEffects();
    currRedeemBonusCoinsParticleObj_ = redeemBonusCoinsParticleList_[index];
    lobbyui::SetShown(currRedeemBonusCoinsParticleObj_, true);
    // The coins fall through the popup while the count runs, each a little later than the one before.
    TweenEngine& tweens = lobby_.Loop().tweens();
    const auto& coins = currRedeemBonusCoinsParticleObj_->children();
    for (std::size_t i = 0; i < coins.size(); ++i) {
        // A leftover tween would add its own movement to the new fall.
        tweens.Kill(coins[i].get());
        // The delay repeats every four coins: 0, 0.05, 0.10 and 0.15 seconds, then 0 again for the
        // fifth.
        tweens.MoveBy(coins[i], {0, -kCoinFall}, 1.0, Ease::InOutQuad, {}, 0.05 * static_cast<double>(i % 4));
    }
}

void FreeChipsPart::HideCoinEffects() {
    TweenEngine& tweens = lobby_.Loop().tweens();
    // Each coin goes back to where the layout put it.
    for (auto& [coin, home] : coinHomes_) {
        // The tween is stopped before the position is restored, or its next step would move the
        // coin away again.
        tweens.Kill(coin);
        coin->position = home;
    }
    for (Element* effect : redeemBonusCoinsParticleList_) lobbyui::SetShown(effect, false);
    currRedeemBonusCoinsParticleObj_ = nullptr;
}

// This doubles as the guard against a second redeem: while the routine runs, both entry methods
// return early.
bool FreeChipsPart::RedeemAnimationRunning() const {
    return lobby_.Loop().IsRoutineRunning(this, kRedeemRoutine);
}

// Stopping first keeps two counts from paying into the wallet side by side.
void FreeChipsPart::StartRedeemBonusAnimation(Chips bonusAmount) {
    lobby_.Loop().StopRoutine(this, kRedeemRoutine);
    lobby_.Loop().StartRoutine(this, std::string(kRedeemRoutine), RedeemBonusAnimation(bonusAmount));
}

Routine FreeChipsPart::RedeemBonusAnimation(Chips bonusAmount) {
    GLOBALS& g = lobby_.Globals();
    // A negative bonus counts as zero; the loop is then skipped and only the closing step runs.
    redeemRemaining_ = std::max<Chips>(bonusAmount, 0);
    while (redeemRemaining_ > 0) {
        // The last step of an amount that is not a whole number of steps moves only what is left.
        const Chips step = std::min(kRedeemStepChips, redeemRemaining_);
        // Until a reply arrives, counted and remaining add up to the bonus. If the step were 100,
        // a bonus of 250 would move 100, 100 and 50.
        redeemRemaining_ -= step;
        redeemCounted_ += step;
        // The balance is read again at each step, so a correction made by the server's reply
        // between two steps is carried on and not overwritten.
        g.wallet.Set(g.myBalance + step);
        lobbyui::SetText(redeemAmountTextRedeemBonusPopup_, g.myCurrency + FormatAmount(redeemRemaining_));
        screen_.SetBalanceText(g.wallet.Text(g.myCurrency));
        if (sounds_) sounds_->PlayRedeemBonusGetChipsSound();
        // Hands control back to the loop between steps. A reply handled during this pause may
        // change redeemRemaining_ or stop the routine.
        co_await WaitForSeconds{kRedeemStepSeconds};
    }
    EndRedeemBonusAnimation();
}

// Reached only when the count runs out by itself; a refusal stops the routine and does its own
// clean-up. The texts are redrawn from the wallet before the balance is punched.
void FreeChipsPart::EndRedeemBonusAnimation() {
    GLOBALS& g = lobby_.Globals();
    redeemRemaining_ = 0;
    lobbyui::SetText(redeemAmountTextRedeemBonusPopup_, g.myCurrency + "0");
    RestartRedeemCountdown(g.redeemBonusTimeInterval);
    HideCoinEffects();
    screen_.RefreshScreenUI();
    screen_.PunchBalanceText();
    HideRedeemBonusPopup();
}

// The time is set before the timer starts, so it counts from the new value. Shared by the normal
// end and the refusal.
void FreeChipsPart::RestartRedeemCountdown(std::int32_t seconds) {
    GLOBALS& g = lobby_.Globals();
    lobbyui::SetShown(g.redeemBonusTimerTitle, true);
    g.currRedeemBonusTime = seconds;
    g.StartTimerForRedeemBonus();
}

// May come while the count is running or after it has ended, and both cases are handled. A refusal
// undoes the count, while an accepted bonus only adjusts it.
void FreeChipsPart::GetRedeemBonusResponseFromServer(const BalanceEvent& e) {
    GLOBALS& g = lobby_.Globals();
    redeemAnswerPending_ = false;
    if (e.refused) {
        // Nothing was paid. The channel gave the wallet the server's balance; without one the chips the
        // count added are taken back.
        lobby_.Loop().StopRoutine(this, kRedeemRoutine);
        redeemRemaining_ = 0;
        // With 1000 chips at the start and 300 counted so far, the wallet holds 1300 and returns
        // to 1000.
        if (!e.balance) g.wallet.Set(g.myBalance - redeemCounted_);
        redeemCounted_ = 0;
        HideCoinEffects();
        HideRedeemBonusPopup();
        screen_.RefreshScreenUI();
        // The server's figure is the time since the last bonus, held between 0 and the interval.
        // With an interval of 3600 and 600 seconds gone, 3000 remain; without a figure the full
        // interval starts again. The interval must not be negative for the clamp to be valid.
        const std::int32_t since =
            e.redeemBonusSec ? std::clamp(*e.redeemBonusSec, 0, g.redeemBonusTimeInterval) : 0;
        RestartRedeemCountdown(g.redeemBonusTimeInterval - since);
        // The server's message is used if it can be looked up; an empty result falls back to the
        // fixed text, so the popup is not blank.
        std::string text = e.message.empty() ? std::string() : g.GetLangMessage(e.message);
        if (text.empty()) text = lobby_.Msg("redeem_bonus_not_ready"_msg);
        lobby_.ShowSuccessPopup(text);
        return;
    }
    // An accepted bonus without a balance changes nothing: the count simply runs on to its end.
    if (!e.balance) return;
    // The bonus is now granted, so the chips counted up to here are no longer open to being taken
    // back.
    redeemCounted_ = 0;
    if (RedeemAnimationRunning()) {
        // The server's balance holds the whole bonus; the steps still to come end there.
        g.wallet.Set(*e.balance - redeemRemaining_);
    } else {
        // The count is over, so no step will redraw the header; the server's figure is written
        // there directly.
        screen_.SetBalanceText(Money(*e.balance, false));
    }
    lobbyui::SetShown(g.redeemBonusBtn, false);
}

// ---- Rewarded video

void FreeChipsPart::OnWatchVideo() {
    if (!lobby_.Online()) return;
    if (lobby_.Globals().currWatchVideoTime > 0) return;
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    // Set before the ad service is called, since an outcome is accepted only while this flag is
    // up, even one reported at once.
    videoRequested_ = true;
    if (ads_)
        ads_->ShowRewardedVideo();
    else
        ShowWatchVideoSuccessPopup(false);
}

void FreeChipsPart::ShowWatchVideoPopup() {
    const GLOBALS& g = lobby_.Globals();
    lobbyui::SetText(watchVideoPopupAmountText_, Money(g.watchVideoAmount, false));
    // The video is offered only once its countdown has run out.
    lobbyui::SetShown(watchVideoPopupWatchBtn_, g.currWatchVideoTime <= 0);
    lobbyui::SetShown(watchVideoPopup_, true);
}

void FreeChipsPart::HideWatchVideoPopup() {
    lobbyui::SetShown(watchVideoPopup_, false);
}

void FreeChipsPart::ShowWatchVideoSuccessPopup(bool isVideoAvailable) {
    GLOBALS& g = lobby_.Globals();
    // Each request allows one outcome. A second or unasked report is logged and dropped, so it
    // cannot add chips again.
    if (!videoRequested_) {
        g.logger().Write(std::string("Rewarded video outcome nobody asked for ignored: ") +
                         (isVideoAvailable ? "earned" : "no video"));
        return;
    }
    videoRequested_ = false;
    lobbyui::SetShown(watchVideoFailedPopup_, false);
    lobbyui::SetShown(watchVideoSuccessPopup_, true);
    if (sounds_) sounds_->PlayCoinsShowerSound();
    // Counted locally so the player sees it at once; OnWatchVideoReply later replaces the sum with
    // the server's balance if the reply has one.
    g.wallet.Set(g.myBalance + g.watchVideoAmount);
    screen_.RefreshScreenUI();
    screen_.PunchBalanceText();
    const MessageCode code =
        isVideoAvailable ? "watch_video_successfully_completed"_msg : "watch_video_failed"_msg;
    lobbyui::SetText(watchVideoSuccessMsg_, g.GetLangMessage(code, MessageArgs{.amount = g.watchVideoAmount,
                                                                               .currency = g.myCurrency}));
    WatchVideoCompletedInformToServer();
    // The close timer is started afresh, giving this result its full time on screen.
    lobby_.Loop().CancelInvoke(this, kHideWatchVideoResultInvoke);
    lobby_.Loop().Invoke(this, kHideWatchVideoResultInvoke, kWatchVideoResultSeconds,
                         [this] { HideWatchVideoSuccessPopup(); });
}

void FreeChipsPart::HideWatchVideoSuccessPopup() {
    GLOBALS& g = lobby_.Globals();
    // Read before the popup is hidden. Without it, a call on a closed popup would restart the
    // video countdown.
    const bool wasShown = watchVideoSuccessPopup_ && watchVideoSuccessPopup_->active;
    lobby_.Loop().CancelInvoke(this, kHideWatchVideoResultInvoke);
    lobbyui::SetShown(watchVideoSuccessPopup_, false);
    if (!wasShown) return;
    if (sounds_) sounds_->StopCoinsShowerSound();
    lobbyui::SetShown(g.watchVideoTimerBtn, true);
    lobbyui::SetShown(g.watchVideoPlayBtn, false);
    // The wait for the next video starts when the result is closed, not when the chips are added.
    g.currWatchVideoTime = g.watchVideoTimeInterval;
    g.StartTimerForWatchVideo();
}

void FreeChipsPart::WatchVideoCompletedInformToServer() {
    GLOBALS& g = lobby_.Globals();
    if (!lobby_.Online()) return;
    WebRequest request{.method = HttpRequest::Method::Post,
                       .path = "watchVideoCompleted",
                       .form = {{"userId", std::to_string(g.myUserId)}},
                       .authorized = true};
    // The reply can arrive after this part is destroyed. The callback holds only a weak reference
    // to the flag, and a failed lock or a false value makes it drop the reply.
    std::weak_ptr<bool> alive = alive_;
    videoReportPending_ = true;
    g.web().Send(request, [this, alive](const WebReply& reply) {
        if (auto live = alive.lock(); live && *live) OnWatchVideoReply(reply);
    });
}

void FreeChipsPart::OnWatchVideoReply(const WebReply& reply) {
    videoReportPending_ = false;
    // A transfer failure is in the platform log already; the chips stay as counted.
    if (reply.failed) return;
    GLOBALS& g = lobby_.Globals();
    // The server's balance, paid or not, is the one to show.
    if (auto balance = ReadAmountIfValid(reply.data, "balance", g.logger(), ChipsSign::Signed)) {
        // Set and not added, so the amount counted earlier is not included twice.
        g.wallet.Set(*balance);
        screen_.RefreshScreenUI();
    }
    // A refusal replaces the message only while the result popup is still open and only when the
    // lookup yields a text.
    if (!reply.status && watchVideoSuccessPopup_ && watchVideoSuccessPopup_->active) {
        const std::string text = reply.message.empty() ? std::string() : g.GetLangMessage(reply.message);
        if (!text.empty()) lobbyui::SetText(watchVideoSuccessMsg_, text);
    }
}

// ---- Earn free chips

void FreeChipsPart::OnEarnFreeChips() {
    if (!lobby_.Online()) return;
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    ShowEarnFreeChipsPopup();
}

void FreeChipsPart::ShowEarnFreeChipsPopup() {
    // The amount shown here is the Facebook bonus from the globals.
    lobbyui::SetText(earnFreeChipsAmountText_, Money(lobby_.Globals().fbBonusAmount, false));
    lobbyui::SetShown(earnFreeChipsPopup_, true);
    RefreshBanner();
}

void FreeChipsPart::HideEarnFreeChipsPopup() {
    lobbyui::SetShown(earnFreeChipsPopup_, false);
    RefreshBanner();
}

// ---- Referral

void FreeChipsPart::ShowAlreadyGotReferralBonus() {
    lobby_.ShowSuccessPopup(lobby_.Msg("referral_bonus_already_got"_msg));
    // The message popup belongs to the screen, but its timer belongs to this part and ends with
    // it. The popup is looked up when the timer fires.
    lobby_.Loop().CancelInvoke(this, kHideMessageInvoke);
    lobby_.Loop().Invoke(this, kHideMessageInvoke, kAlreadyGotMessageSeconds,
                         [this] { lobbyui::SetShown(lobby_.Find("successPopup"), false); });
}

void FreeChipsPart::OnShareLove() {
    // Shows the player's own code. It serves both the share button and the referral offer, since
    // the same popup also takes a friend's code.
    lobbyui::SetText(loveCodeText_, lobby_.Globals().myReferralCode);
    if (getReferralBonusContentText_ && getReferralBonusContentText_->text) {
        const GLOBALS& g = lobby_.Globals();
        getReferralBonusContentText_->SetText(
            ReplacePlaceholders(getReferralBonusContentText_->text->text,
                                MessageArgs{.amount = g.referralBonusChipAmount, .currency = g.myCurrency}));
    }
    lobbyui::SetShown(getReferralBonusPopup_, true);
}

void FreeChipsPart::ShowGetReferralBonusPopup() {
    // A code can be used once per player, so the entry popup is not opened again afterwards.
    if (lobby_.Globals().isReferralCodeAlreadyUsed) {
        ShowAlreadyGotReferralBonus();
        return;
    }
    OnShareLove();
}

void FreeChipsPart::HideGetReferralBonusPopup() {
    // The typed code is cleared, so the next opening starts with an empty field.
    if (userReferralCodeInputField_ && userReferralCodeInputField_->input)
        userReferralCodeInputField_->input->text.clear();
    lobbyui::SetShown(getReferralBonusPopup_, false);
}

bool FreeChipsPart::CheckingReferralBonusValidation() {
    const std::string code = userReferralCodeInputField_ && userReferralCodeInputField_->input
                                 ? userReferralCodeInputField_->input->text
                                 : std::string();
    // A code of blanks only counts as empty. A true result also proves that the input field
    // exists, which OnGetReferralBonus relies on.
    if (!Trim(code).empty()) return true;
    lobby_.Globals().ShowMyAlertMsg(getReferralBonusAlertMsgText_, lobby_.Msg("empty_referralcode"_msg),
                                    kAlertRed, kAlertSeconds);
    return false;
}

void FreeChipsPart::OnGetReferralBonus() {
    GLOBALS& g = lobby_.Globals();
    // The remembered flag is checked first, so a used code is answered without a connection or a
    // request.
    if (g.isReferralCodeAlreadyUsed) {
        ShowAlreadyGotReferralBonus();
        return;
    }
    if (!lobby_.Online()) return;
    if (!CheckingReferralBonusValidation()) return;
    // The server pays the code to the account of the token, so the request carries it.
    WebRequest request{.method = HttpRequest::Method::Post,
                       .path = "getReferralBonus",
                       .form = {{"userId", std::to_string(g.myUserId)},
                                {"vReferCode", userReferralCodeInputField_->input->text}},
                       .authorized = true,
                       .handlingDelay = 0};
    std::weak_ptr<bool> alive = alive_;
    g.web().Send(request, [this, alive](const WebReply& reply) {
        // The same lifetime check as for the video report, made before the loop is touched.
        auto live = alive.lock();
        if (!live || !*live) return;
        // The reply is copied into the timer because the reference ends with this callback.
        // Passing this as owner lets the destructor cancel a reply that is still waiting.
        lobby_.Loop().Invoke(this, kReferralReplyInvoke, kReplyHandlingDelay,
                             [this, reply] { OnReferralReply(reply); });
    });
    // OnReferralReply hides this again. As the reply goes through the loop's delay, the hiding
    // comes after this line even when the answer is immediate.
    lobby_.ShowLoadingPopup();
}

void FreeChipsPart::OnReferralReply(const WebReply& reply) {
    GLOBALS& g = lobby_.Globals();
    // Hidden before the reply is examined, so a failed transfer does not leave it on screen.
    lobby_.HideLoadingPopup();
    if (reply.failed) return;  // in the platform log already
    // Either sign of success will do: the status, or the message saying the bonus was added.
    if (reply.status || Is(reply.message, "referal_bonus_added"_msg)) {
        // The sum named by the server is preferred; without that field the amount from the globals
        // is used, for the text and the wallet alike.
        const Chips bonus = reply.data.is_object() && reply.data.contains("bonusamount")
                                ? ReadAmount(reply.data, "bonusamount", g.logger())
                                : g.referralBonusChipAmount;
        const std::string text = g.GetLangMessage("redeem_referralcode_success"_msg,
                                                  MessageArgs{.amount = bonus, .currency = g.myCurrency});
        // Kept in memory for this session and in the store for the next one.
        g.isReferralCodeAlreadyUsed = 1;
        Set(g.store(), keys::isReferralCodeAlreadyUsed, 1);
        HideGetReferralBonusPopup();
        // The server's balance when it says it; else what it says it paid.
        if (auto balance = ReadAmountIfValid(reply.data, "balance", g.logger(), ChipsSign::Signed))
            g.wallet.Set(*balance);
        else
            g.wallet.Set(g.myBalance + bonus);
        // Drawn after the wallet has its final value, so the punch falls on the new balance.
        screen_.RefreshScreenUI();
        screen_.PunchBalanceText();
        lobby_.ShowSuccessPopup(text);
        return;
    }
    // A wrong code leaves the popup and the typed text in place, so the player can correct it.
    if (Is(reply.message, "invalid_refer_code"_msg)) {
        g.ShowMyAlertMsg(getReferralBonusAlertMsgText_, lobby_.Msg("redeem_referralcode_invaild"_msg),
                         kAlertRed, kAlertSeconds);
    } else if (Is(reply.message, "referral_code_alerady_used"_msg)) {
        // The server knows of an earlier use that was not recorded here. Remembering it lets the
        // next attempt be answered locally.
        g.isReferralCodeAlreadyUsed = 1;
        Set(g.store(), keys::isReferralCodeAlreadyUsed, 1);
        g.ShowMyAlertMsg(getReferralBonusAlertMsgText_, lobby_.Msg("redeem_referralcode_already_used"_msg),
                         kAlertRed, kAlertSeconds);
    } else {
        // Other refusals go to the log only; the popup stays open without an alert.
        g.logger().Write("getReferralBonus refused: " + reply.message);
    }
}

void FreeChipsPart::OnSendInvitationWithReferralCode() {
    lobby_.Globals().logger().Write("Share your referral code via general sharing...");
    // Without a sharing service the player gets a message instead of a button that does nothing.
    if (shares_)
        shares_->OnShareViaWhatsapp();
    else
        lobby_.ShowSuccessPopup(lobby_.Msg("share_failed"_msg));
}

}  // namespace mirvo
