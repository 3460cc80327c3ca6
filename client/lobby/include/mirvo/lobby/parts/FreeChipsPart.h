#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/WebService.h"
#include "mirvo/lobby/parts/LobbyContext.h"
#include "mirvo/platform/AdService.h"
#include "mirvo/platform/Audio.h"
#include "mirvo/platform/Routine.h"
#include "mirvo/platform/ShareService.h"

namespace mirvo {

struct BalanceEvent;

// The free chips of the lobby: the daily-reward popup, the redeem bonus (its popup, a coin effect and the
// count into the header), the rewarded video and its result popup, the earn-free-chips popup and the
// referral popup. The server decides every grant; the balance shown ends at the server's.
class FreeChipsPart {
  public:
    // The daily-reward popup hides itself after this long, the video result after `kWatchVideoResultSeconds`.
    static constexpr double kDailyRewardPopupSeconds = 10.0;
    static constexpr double kWatchVideoResultSeconds = 6.0;
    // The redeem count moves `kRedeemStepChips` every `kRedeemStepSeconds`.
    static constexpr double kRedeemStepSeconds = 0.1;
    static constexpr Chips kRedeemStepChips = 500;
    static constexpr double kAlreadyGotMessageSeconds = 5.0;
    static constexpr float kAlertSeconds = 4.0f;
    static constexpr Color kAlertRed = GLOBALS::kAlertRed;

    FreeChipsPart(LobbyContext& lobby, LobbyScreenView& screen);
    ~FreeChipsPart();
    FreeChipsPart(const FreeChipsPart&) = delete;
    FreeChipsPart& operator=(const FreeChipsPart&) = delete;

    // Finds the popups, binds the reward buttons and the popups' buttons, and hides the popups.
    void Bind();
    // The ad layer: the banner while a reward popup is open and the rewarded video, whose outcome comes back
    // through ShowWatchVideoSuccessPopup. Without one there is no banner and no video.
    void SetAds(AdRequests* ads) { ads_ = ads; }
    // The share manager: the referral popup's share button opens the device's share chooser.
    void SetShares(ShareRequests* shares) { shares_ = shares; }
    // The sound effects of the rewards (none: silent).
    void SetSounds(SoundEffects* sounds) { sounds_ = sounds; }
    // Picks the coin effect: an index below the count it is given (random by default).
    std::function<std::size_t(std::size_t count)> pickCoinEffect;

    // The lobby goes: the daily-reward, redeem and earn-free-chips popups close, and the banner with them
    // (a redeem count still running ends in the header).
    void CloseRewardPopups();

    // ---- Daily reward (the channel has set the balance already)
    void ShowDailyRewardPopup();
    void HideDailyRewardPopup();

    // ---- Redeem bonus
    // The redeem button: the popup, then the bonus is collected (nothing while offline or counting down).
    void OnRedeemBonus();
    void ShowRedeemBonusPopup();
    void HideRedeemBonusPopup();
    // A coin effect, the count, the request to the server; the button goes.
    void OnGetRedeemBonus();
    void StartRedeemBonusAnimation(Chips bonusAmount);
    // The server's answer: its balance (the count still running ends there), or its refusal.
    void GetRedeemBonusResponseFromServer(const BalanceEvent& e);
    bool RedeemAnimationRunning() const;
    // A redeemBonus was sent and its answer has not come yet.
    bool RedeemAnswerPending() const { return redeemAnswerPending_; }

    // ---- Rewarded video
    // The play button: a rewarded video (nothing while offline or counting down).
    void OnWatchVideo();
    void ShowWatchVideoPopup();
    void HideWatchVideoPopup();
    // The ad layer's outcome: true when the user earned the reward, false when no video could be shown.
    // Both pay; an outcome nobody asked for is only logged.
    void ShowWatchVideoSuccessPopup(bool isVideoAvailable);
    void HideWatchVideoSuccessPopup();
    void WatchVideoCompletedInformToServer();
    bool WaitingForVideo() const { return videoRequested_; }
    // The view was reported and the server has not replied yet.
    bool VideoReportPending() const { return videoReportPending_; }

    // ---- Earn free chips
    void OnEarnFreeChips();
    void ShowEarnFreeChipsPopup();
    void HideEarnFreeChipsPopup();

    // ---- Referral
    // The share button: the user's own code, and the popup without the already-used check.
    void OnShareLove();
    // The popup, unless a code was redeemed already (then the message box says so).
    void ShowGetReferralBonusPopup();
    void HideGetReferralBonusPopup();
    void OnGetReferralBonus();
    bool CheckingReferralBonusValidation();
    void OnSendInvitationWithReferralCode();

  private:
    void OnReferralReply(const WebReply& reply);
    void OnWatchVideoReply(const WebReply& reply);
    void ShowAlreadyGotReferralBonus();
    Routine RedeemBonusAnimation(Chips bonusAmount);
    void EndRedeemBonusAnimation();
    void ShowCoinEffect(std::size_t index);
    void HideCoinEffects();
    void RestartRedeemCountdown(std::int32_t seconds);
    // The banner is up exactly while the daily-reward, redeem or earn-free-chips popup is open.
    void RefreshBanner();
    std::string Money(Chips amount, bool spaced) const;

    LobbyContext& lobby_;
    LobbyScreenView& screen_;
    AdRequests* ads_ = nullptr;
    ShareRequests* shares_ = nullptr;
    SoundEffects* sounds_ = nullptr;
    bool bannerShown_ = false;
    bool videoRequested_ = false;
    bool videoReportPending_ = false;
    bool redeemAnswerPending_ = false;
    // Chips the running count has still to add, and the chips counted in that no answer has confirmed yet.
    Chips redeemRemaining_ = 0;
    Chips redeemCounted_ = 0;

    Element* pvtTableInvitationsPopup_ = nullptr;
    Element* dailyRewardPopup_ = nullptr;
    Element* dailyRewardsAmountText_ = nullptr;
    Element* redeemBonusPopup_ = nullptr;
    Element* redeemAmountTextRedeemBonusPopup_ = nullptr;
    std::vector<Element*> redeemBonusCoinsParticleList_;
    Element* currRedeemBonusCoinsParticleObj_ = nullptr;
    std::vector<std::pair<Element*, Vec2>> coinHomes_;  // each coin's place in the layout
    Element* watchVideoPopup_ = nullptr;
    Element* watchVideoPopupAmountText_ = nullptr;
    Element* watchVideoPopupWatchBtn_ = nullptr;
    Element* watchVideoSuccessPopup_ = nullptr;
    Element* watchVideoSuccessMsg_ = nullptr;
    Element* watchVideoFailedPopup_ = nullptr;
    Element* earnFreeChipsPopup_ = nullptr;
    Element* earnFreeChipsAmountText_ = nullptr;
    Element* getReferralBonusPopup_ = nullptr;
    Element* getReferralBonusContentText_ = nullptr;
    Element* loveCodeText_ = nullptr;
    Element* getReferralBonusAlertMsgText_ = nullptr;
    Element* userReferralCodeInputField_ = nullptr;
    // Replies that arrive after the part is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
