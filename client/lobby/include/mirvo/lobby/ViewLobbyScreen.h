#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "mirvo/core/UIView.h"
#include "mirvo/lobby/parts/ArtworkPart.h"
#include "mirvo/lobby/parts/FreeChipsPart.h"
#include "mirvo/lobby/parts/InformationPart.h"
#include "mirvo/lobby/parts/PrivateTableEntryPart.h"
#include "mirvo/lobby/parts/ProfilePart.h"
#include "mirvo/lobby/parts/PurchasePart.h"
#include "mirvo/lobby/parts/SettingsPart.h"
#include "mirvo/lobby/parts/SignOutPart.h"
#include "mirvo/lobby/parts/TableEntryPart.h"
#include "mirvo/lobby/parts/VariationCataloguePart.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/platform/StoreService.h"

namespace mirvo {

class ViewGamePlayScreen;

// The lobby screen: the user's name, picture and balance, the three ways to play, limit or no-limit stakes,
// the table and deck artwork, the seat request that leads to a table, the variations catalogue, the free
// chips and the chip packs. The artwork popup, the table entry, the sign-out, the variations, the free chips
// and the packs are parts the screen composes; the screen keeps what other screens, the net layer and the
// tools call, and forwards it.
class ViewLobbyScreen : public UIViewWithPopups<LobbyHooks>,
                        public LobbyReceiver,
                        public AdRewardListener,
                        public PurchaseScreen {
  public:
    static ViewLobbyScreen* instance;

    // The matching logout button is punched this long after the lobby comes up.
    static constexpr double kPowerBtnPunchDelay = 0.3;
    // Punch of the header balance after a reward.
    static constexpr double kBalancePunchSeconds = 2.0;

    explicit ViewLobbyScreen(CoreApplication& app);
    ~ViewLobbyScreen() override;

    void Awake() override;
    void Start() override;
    void Show() override;
    void Hide() override;
    void ShowAnimated(AnimationDirection sourceDirection) override { UIView::ShowAnimated(sourceDirection); }
    void HideAnimated(AnimationDirection getAwayDirection) override {
        UIView::HideAnimated(getAwayDirection);
    }

    // ---- Header
    void RefreshScreenUI() override;
    void RefreshPowerBtnUI();
    void RefreshLimitBtnUI();
    // SettingsPart's: marks the language buttons of `langCode` and puts the screens in that language (the
    // button: only when it is not the stored language already).
    void SetDefaultLanguageUI(const std::string& langCode) { settings_->SetDefaultLanguageUI(langCode); }
    void OnLanguageBtn(const std::string& langCode) { settings_->OnSelectLanguage(langCode); }

    // ---- Limit
    void OnLimitOrNoLimit();

    // ---- The parts
    ArtworkPart& artwork() { return *artwork_; }
    TableEntryPart& tableEntry() { return *tableEntry_; }
    SignOutPart& signOut() { return *signOut_; }
    VariationCataloguePart& variations() { return *variations_; }
    FreeChipsPart& freeChips() { return *freeChips_; }
    PurchasePart& purchase() { return *purchase_; }
    ProfilePart& profile() { return *profile_; }
    SettingsPart& settings() { return *settings_; }
    InformationPart& information() { return *information_; }
    PrivateTableEntryPart& privateTables() { return *privateTables_; }

    // ---- Chip packs
    // The purchase manager the shop's buy buttons call; nothing is sold while unset.
    PurchaseRequests* purchases = nullptr;
    // PurchaseScreen: the prices, a paid pack (told to the server with its receipt), a purchase that failed.
    void RefereshIAPProductPriceUI() override;
    void OnProductPurchased(std::int64_t chips, const std::string& receipt, bool quick) override;
    void OnPurchaseNotCompleted(const std::string& msgCode) override;

    // ---- LobbyReceiver
    void GoToGamePlayScreen() override;
    // TableEntryPart's.
    void HandleChangeTableResponse(const Json& changedTableData) override;
    void OnDailyRewards(const BalanceEvent& e) override;
    void OnChipsEditedByAdmin(const BalanceEvent& e) override;
    void OnRedeemBonus(const BalanceEvent& e) override;
    void SetBalanceText(const std::string& text) override;
    void PunchBalanceText();  // punch scale (1.1, 1.1, 1.1) for 2 s
    // FreeChipsPart's.
    void ShowDailyRewardPopup() { freeChips_->ShowDailyRewardPopup(); }
    // The ad layer: the banner and the rewarded video the free chips ask for (none: no ads), and the
    // rewarded video's outcome.
    void SetAds(AdRequests* ads) { freeChips_->SetAds(ads); }
    void SetShares(ShareRequests* shares) { freeChips_->SetShares(shares); }
    void SetSounds(SoundEffects* sounds) { freeChips_->SetSounds(sounds); }
    void ShowWatchVideoSuccessPopup(bool isVideoAvailable) override {
        freeChips_->ShowWatchVideoSuccessPopup(isVideoAvailable);
    }
    // PrivateTableEntryPart's.
    void HandlePvtTableInvitations(const Json& invitations) override;
    void RefreshPvtTableInvitationCount(int count) override;
    void HandlePvtTableResponseACK(const Json& res) override;
    // VariationCataloguePart's.
    void UnlockBuyVariation(const Json& res) override;
    // SignOutPart's.
    void OnLogout() override;

    // ---- Focus: the countdowns lose the seconds spent in the background
    void OnApplicationFocus(bool hasFocus);

    // ---- Popups
    void ShowSuccessPopup(const std::string& message);
    void HideSuccessPopup();
    // The no-internet popup's button: the general settings when they never came, then the popup and the
    // loading indicator go.
    void HideInternetConnectivityPopup();

    // ---- LobbyHooks
    void OnProfileApplied() override;
    void OnLocalProfileLoaded() override;
    void SetWatchVideoAmountText(const std::string& text) override;
    void ShowGuestProfilePicture(const std::string& pictureName) override;
    // ProfilePart's pictures and the header's.
    void ShowMyAvatar(const Picture& avatar) override;
    void OnAvatarDownloaded() override;
    void SignOut() override;
    void ConnectGlobalSocketIfNeeded() override { ConnectWithGlobalSocket(); }
    // VariationCataloguePart's: the grid and the rules rows when the catalogue arrives, the bought marks
    // after a profile, the buy popup for a locked box.
    void RebuildVariationCatalogue() override;
    void RefreshUnlockedVariationMarks() override;
    void ShowBuyUnlockVariation(const std::string& variationId, const std::string& variationName,
                                const std::string& variationDescriptionStr,
                                const std::string& chipsToUnlock) override;
    // Opens the lobby channel unless it is open: the connection managers, the global connection, then
    // userConnected.
    void ConnectWithGlobalSocket();

    // Touches reach the lobby's controls only while a user is signed in.
    bool acceptsTouches = false;

    // ---- Fields
    std::int64_t lastMaximizedTime = 0;  // UTC milliseconds at the last loss of focus; 0 before the first
    std::int64_t lastMinimizedTime = 0;  // UTC milliseconds at the last return of focus
    TimeSpan diffTime{0};
    std::string limitBtnSprite = "LimitBtn_en";
    std::string noLimitBtnSprite = "NoLimitBtn_en";
    std::string filledGreenBox = "FilledGreenBox";
    std::string emptyGreenBox = "EmptyGreenBox";
    // Stops a sound still playing on the sound player; nothing when unset.
    std::function<void()> stopOwnSound;

    Element* userNameText = nullptr;
    Element* userBalanceText = nullptr;
    Element* userProfilePic = nullptr;
    Element* watchVideoAmountText = nullptr;
    Element* balanceAndActivityBalanceText = nullptr;
    Element* profileBalanceText = nullptr;
    Element* languageBar = nullptr;
    Element* guestPowerBtn = nullptr;
    Element* signInPowerBtn = nullptr;
    Element* fbPowerBtn = nullptr;
    Element* showPvtTableInvitationsBtn = nullptr;
    Element* limitBtn = nullptr;
    Element* limitBtnSetPrivateTable = nullptr;
    Element* noLimitBtnSetPrivateTable = nullptr;
    Element* lobbyBackgroundParticles = nullptr;
    Element* successPopup = nullptr;
    Element* successPopupMsgText = nullptr;

  private:
    class PartsContext;

    ViewGamePlayScreen* Table() const;
    // Sets a click handler that only runs while the lobby accepts touches.
    void BindTouch(Element* e, std::function<void()> onClick);
    void BindTouch(std::string_view name, std::function<void()> onClick) { BindTouch(Find(name), onClick); }
    std::string BalanceText() const;
    void Punch(Element* e, float strength, double seconds);

    std::unique_ptr<PartsContext> parts_;
    std::unique_ptr<ArtworkPart> artwork_;
    std::unique_ptr<TableEntryPart> tableEntry_;
    std::unique_ptr<SignOutPart> signOut_;
    std::unique_ptr<VariationCataloguePart> variations_;
    std::unique_ptr<FreeChipsPart> freeChips_;
    std::unique_ptr<PurchasePart> purchase_;
    std::unique_ptr<ProfilePart> profile_;
    std::unique_ptr<SettingsPart> settings_;
    std::unique_ptr<InformationPart> information_;
    std::unique_ptr<PrivateTableEntryPart> privateTables_;
};

}  // namespace mirvo
