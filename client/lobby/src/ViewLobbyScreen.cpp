/*
 * Runs the lobby screen as a thin shell over a set of parts. The constructor builds one
 * PartsContext and hands it to the parts, which reach the globals, the loop, the elements and each
 * other's screen effects through it. Awake finds the elements and lets the parts bind their
 * buttons, Start attaches the screen to the socket's receivers, and Show redraws everything from
 * the globals and the settings store. Server events and profile hooks arrive here and are either
 * drawn directly or passed to the part concerned. The destructor undoes the registrations.
 */
#include "mirvo/lobby/ViewLobbyScreen.h"

#include <cmath>

#include "mirvo/core/MultiLangualManager.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/core/ViewController.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {

// Scheduling and cancelling in Show must use the same name, or a pending punch could not be found
// again.
constexpr const char* kPunchPowerBtnInvoke = "PunchPowerBtn";
}  // namespace

// Set by the constructor; the destructor clears it only while it still points to the screen being
// destroyed.
ViewLobbyScreen* ViewLobbyScreen::instance = nullptr;

// The screen as its parts see it.
class ViewLobbyScreen::PartsContext final : public LobbyContext, public LobbyScreenView, public TableSeating {
  public:
    // Runs while the screen itself is still being constructed, so it only keeps the reference and
    // calls nothing on the screen.
    explicit PartsContext(ViewLobbyScreen& screen) : screen_(screen) {}

    GLOBALS& Globals() const override { return screen_.app_.globals(); }
    MainLoop& Loop() const override { return screen_.loop_; }
    Element* Find(std::string_view name) const override { return screen_.Find(name); }
    void Bind(std::string_view name, std::function<void()> onClick) override {
        screen_.Bind(name, std::move(onClick));
    }
    void BindTouch(Element* button, std::function<void()> onClick) override {
        screen_.BindTouch(button, std::move(onClick));
    }
    // Looked up on each call rather than stored, so parts see a manager that was created or
    // removed later. The result can be null and has to be tested, as FreeChipsPart does before it
    // sends.
    MySocketManager* Net() const override { return MySocketManager::instance; }
    std::string Msg(MessageCode code) const override { return screen_.app_.globals().GetLangMessage(code); }
    bool Online() override { return screen_.app_.globals().CheckingForInternetConnectivity(); }
    void ShowLoadingPopup() override { screen_.ShowLoadingPopup(); }
    void HideLoadingPopup() override { screen_.HideLoadingPopup(); }
    void OfferRetry(const std::string& message, std::function<void()> retry) override {
        screen_.OfferRetry(message, std::move(retry));
    }
    void ShowSuccessPopup(const std::string& message) override { screen_.ShowSuccessPopup(message); }

    void RefreshScreenUI() override { screen_.RefreshScreenUI(); }
    void SetBalanceText(const std::string& text) override { screen_.SetBalanceText(text); }
    void PunchBalanceText() override { screen_.PunchBalanceText(); }
    void ShowGuestProfilePicture(const std::string& pictureName) override {
        screen_.ShowGuestProfilePicture(pictureName);
    }
    void ShowLobby() override { screen_.Show(); }

    // The table is looked up anew for each question, and the three calls below do nothing when
    // there is none. A part may therefore call them without asking HasTable first.
    bool HasTable() const override { return screen_.Table() != nullptr; }
    void SeatInEmptySeat() override {
        if (ViewGamePlayScreen* table = screen_.Table()) table->FindEmptySeatAndSeatInPlayer();
    }
    void DisplayDealerMessage(const std::string& text) override {
        if (ViewGamePlayScreen* table = screen_.Table()) table->DisplayDealerMessage(text, "", "");
    }
    void OfferDirectToLobby() override {
        if (ViewGamePlayScreen* table = screen_.Table()) table->leaving().OfferDirectToLobby();
    }

  private:
    ViewLobbyScreen& screen_;
};

// The same PartsContext is often passed twice because a part takes its separate interfaces as
// separate arguments. C++ initialises members in the order of their declaration, not of this list,
// so parts_ has to be declared before the parts, and artwork_ and tableEntry_ before the parts
// that receive them. Destruction runs in reverse, which keeps the context alive for destructors
// that still use it, such as FreeChipsPart's call to Loop.
ViewLobbyScreen::ViewLobbyScreen(CoreApplication& app)
    : UIViewWithPopups(app, "lobby.json", "ViewLobbyScreen", ScreenName::LobbyScreen),
      parts_(std::make_unique<PartsContext>(*this)),
      artwork_(std::make_unique<ArtworkPart>(*parts_)),
      tableEntry_(std::make_unique<TableEntryPart>(*parts_, *parts_, *artwork_)),
      signOut_(std::make_unique<SignOutPart>(*parts_, *parts_)),
      variations_(std::make_unique<VariationCataloguePart>(*parts_, *parts_)),
      freeChips_(std::make_unique<FreeChipsPart>(*parts_, *parts_)),
      purchase_(std::make_unique<PurchasePart>(*parts_, *parts_)),
      profile_(std::make_unique<ProfilePart>(*parts_, *parts_)),
      settings_(std::make_unique<SettingsPart>(*parts_)),
      information_(std::make_unique<InformationPart>(*parts_)),
      privateTables_(std::make_unique<PrivateTableEntryPart>(*parts_, *parts_, *tableEntry_,
                                                             [this] { GoToGamePlayScreen(); })) {
    // The lambda reads the member when it is called, so a value assigned after construction is the
    // one the purchase part gets.
    purchase_->purchases = [this] { return purchases; };
    instance = this;
}

// This body runs before the parts are destroyed. Timers and routines go first, so none of them can
// fire on a screen that is half gone.
ViewLobbyScreen::~ViewLobbyScreen() {
    loop_.CancelInvokes(this);
    loop_.StopRoutines(this);
    // Another screen may have taken the receiver slot since Start; the comparison keeps this one
    // from unhooking it. The lobby registration and the instance pointer below follow the same
    // rule.
    if (auto* m = MySocketManager::instance; m && m->receivers.lobby == this) m->receivers.lobby = nullptr;
    if (GLOBALS::instance) {
        GLOBALS::instance->RegisterScreen(ScreenName::LobbyScreen, nullptr);
        if (GLOBALS::instance->Lobby() == this) GLOBALS::instance->RegisterLobby(nullptr);
        GLOBALS::instance->SetLobbyElements(nullptr);
    }
    // Awake gave the language manager a shared reference to the limit button; dropping it here
    // lets the element be freed with its screen.
    if (auto* lang = MultiLangualManager::instance) {
        lang->limitBtn.reset();
        lang->lobbyVariationInstructionContainer.reset();
    }
    if (instance == this) instance = nullptr;
}

// The order matters: elements are found first, then shared with the globals and the language
// manager, and only then do the parts bind.
void ViewLobbyScreen::Awake() {
    UIViewWithPopups::Awake();
    auto f = [this](std::string_view n) { return Find(n); };
    userNameText = f("userNameTextLobbyScreen");
    userBalanceText = f("userBalanceTextLobbyScreen");
    userProfilePic = f("userProfilePicLobbyScreen");
    watchVideoAmountText = f("watchVideoAmountText");
    balanceAndActivityBalanceText = f("balanceAndActivityBalanceText");
    profileBalanceText = f("profileBalanceText");
    languageBar = f("LanguageBarLobbyScreen");
    guestPowerBtn = f("guestPowerBtn");
    signInPowerBtn = f("signInPowerBtn");
    fbPowerBtn = f("fbPowerBtn");
    showPvtTableInvitationsBtn = f("showPvtTableInvitationsBtn");
    // The layout may carry this button under either of two names; the second is tried only when
    // the first is not found.
    if (!showPvtTableInvitationsBtn) showPvtTableInvitationsBtn = f("showPvtInvitationsBtn");
    limitBtn = f("limitBtn");
    limitBtnSetPrivateTable = f("limitBtnSetPrivateTable");
    noLimitBtnSetPrivateTable = f("noLimitBtnSetPrivateTable");
    lobbyBackgroundParticles = f("lobbyBackgroundParticles");
    successPopup = f("successPopup");
    successPopupMsgText = f("successPopupMsgText");

    GLOBALS& g = app_.globals();
    // The globals get the lobby's elements before the parts bind, since FreeChipsPart::Bind takes
    // its redeem and video buttons from the globals and not from a lookup by name.
    g.SetLobbyElements(cam);
    g.RegisterLobby(this);
    if (auto* lang = MultiLangualManager::instance; lang && limitBtn) {
        // shared_from_this needs an element that is already held by a shared_ptr. The destructor
        // releases this extra reference.
        lang->limitBtn = limitBtn->shared_from_this();
        // Both arrays share the index of kLangCodes, so they need at least as many slots as it has
        // codes. A code xx gives LimitBtn_xx and NoLimitBtn_xx.
        for (std::size_t i = 0; i < MultiLangualManager::kLangCodes.size(); ++i) {
            const std::string code(MultiLangualManager::kLangCodes[i]);
            lang->limitBtnSpriteData[i] = "LimitBtn_" + code;
            lang->noLimitBtnSpriteData[i] = "NoLimitBtn_" + code;
        }
    }

    // Header (the language bar and the gear are the settings part's).
    BindTouch("limitBtn", [this] { OnLimitOrNoLimit(); });

    // Ways to play, the artwork popup and the sign-out.
    artwork_->Bind();
    tableEntry_->Bind();
    signOut_->Bind();
    variations_->Bind();
    freeChips_->Bind();
    purchase_->Bind();
    profile_->Bind();
    settings_->Bind();
    information_->Bind();
    BindTouch("settingQuitBtn", [this] { ShowQuitPopup(); });
    privateTables_->Bind();

    // Popups.
    Bind("successBoxLobbyScreenCloseBtn", [this] { HideSuccessPopup(); });
    Bind("internetConnectivityPopupOkBtn", [this] { HideInternetConnectivityPopup(); });
    // Hidden last, so the popup is closed whatever state the layout gave it.
    SetShown(successPopup, false);
}

void ViewLobbyScreen::Start() {
    UIViewWithPopups::Start();
    // From here on the socket manager can reach this screen; the destructor takes the pointer
    // back.
    if (auto* m = MySocketManager::instance) m->receivers.lobby = this;
}

void ViewLobbyScreen::RefereshIAPProductPriceUI() {
    purchase_->RefereshIAPProductPriceUI();
}

void ViewLobbyScreen::OnProductPurchased(std::int64_t chips, const std::string& receipt, bool) {
    purchase_->OnProductPurchased(chips, receipt);
}

void ViewLobbyScreen::OnPurchaseNotCompleted(const std::string& msgCode) {
    purchase_->OnPurchaseNotCompleted(msgCode);
}

// Null as long as no table screen exists, so callers test the result.
ViewGamePlayScreen* ViewLobbyScreen::Table() const {
    return ViewGamePlayScreen::instance;
}

// The flag is tested at the click and not at binding, so Show and SignOut can switch buttons on or
// off that were bound long before. A missing element is ignored, which lets callers pass the
// result of a lookup unchecked. A second binding replaces the first.
void ViewLobbyScreen::BindTouch(Element* e, std::function<void()> onClick) {
    if (!e) return;
    e->Button().onClick = [this, onClick = std::move(onClick)] {
        if (acceptsTouches) onClick();
    };
}

// ---- Showing the lobby

void ViewLobbyScreen::Show() {
    // Show may run many times in one session, so each step below sets its state outright or
    // cancels what an earlier run left behind.
    UIView::Show();
    GLOBALS& g = app_.globals();
    SettingsStore& store = g.store();

    const std::string langCode = Get(store, keys::myLangCode);
    // The stored language is applied only if the bar has a child of that name; an unknown or unset
    // code leaves the language UI as it is.
    if (languageBar) {
        for (const auto& child : languageBar->children())
            if (child->name == langCode) SetDefaultLanguageUI(langCode);
    }
    g.sessionToken.Restore();
    // Local data is loaded before the redraws further down, because they take the name, balance
    // and avatar from the globals.
    if (!g.isLocalDataSet) {
        g.GetMyProfileFromLocal();
        g.GetGeneralSettingsFromLocal();
    }
    Set(store, keys::isLogoutBtnPressed, 0);

    RefreshPowerBtnUI();
    // A punch still waiting from an earlier Show is dropped first, otherwise two would be
    // scheduled.
    loop_.CancelInvoke(this, kPunchPowerBtnInvoke);
    // The stored token flag decides whether the lobby's touch buttons respond at all: 1 opens
    // them, any other value keeps them shut.
    if (Get(store, keys::isDefaultAccessTokenSet) == 1) {
        acceptsTouches = true;
        loop_.Invoke(this, kPunchPowerBtnInvoke, kPowerBtnPunchDelay, [this] {
            // Whether a button is active is asked when the delay is over, so a button hidden in
            // the meantime is left alone. RefreshPowerBtnUI shows one of the three at a time.
            for (Element* b : {guestPowerBtn, signInPowerBtn, fbPowerBtn})
                if (b && b->active) Punch(b, 1.1f, 0.5);
        });
    } else {
        acceptsTouches = false;
        if (Get(store, keys::isDefaultWatchVideoBtnUISet) == 0) g.SetRewardButtonsReady();
    }
    // The invitations button is offered only when the last sign-in button used was the Facebook
    // one.
    SetShown(showPvtTableInvitationsBtn, Get(store, keys::userLastClickedBtnType) == "fbBtn");

    RefreshLimitBtnUI();
    g.DisplayRedeemBonusAndWatchVideoInitTime();
    RefreshScreenUI();

    if (stopOwnSound) stopOwnSound();
    SetShown(lobbyBackgroundParticles, true);

    // Read only after DisplayRedeemBonusAndWatchVideoInitTime has run. The bonus button and its
    // countdown exclude each other: with 30 seconds left the button is hidden and the timer title
    // shown.
    const bool counting = g.currRedeemBonusTime > 0;
    SetShown(g.redeemBonusBtn, !counting);
    if (counting) SetShown(g.redeemBonusTimerTitle, true);
}

void ViewLobbyScreen::Hide() {
    // The reward popups and their banner do not follow the user to the table.
    freeChips_->CloseRewardPopups();
    UIView::Hide();
}

// Only positive balances go through FormatAmount. Zero and negative ones are written as plain
// digits, so 0 becomes the currency followed by 0, and -50 the currency followed by -50.
std::string ViewLobbyScreen::BalanceText() const {
    const GLOBALS& g = app_.globals();
    const Chips balance = g.myBalance;
    return g.myCurrency + (balance > 0 ? FormatAmount(balance) : std::to_string(balance));
}

void ViewLobbyScreen::RefreshScreenUI() {
    GLOBALS& g = app_.globals();
    // After a sign-out nobody is signed in: the last user's name and balance are not kept drawn.
    const bool signedIn = Get(g.store(), keys::isDefaultAccessTokenSet) == 1;
    // Signed out, the name and all three balance texts are set to an empty string. The picture is
    // changed only when the globals hold a sprite name, so an avatar without one leaves the
    // present picture in place.
    if (userNameText) userNameText->SetText(signedIn ? g.myUserName : std::string());
    const std::string balance = signedIn ? BalanceText() : std::string();
    for (Element* e : {userBalanceText, balanceAndActivityBalanceText, profileBalanceText})
        if (e) e->SetText(balance);
    if (userProfilePic && !g.myAvatar.sprite.empty()) userProfilePic->Image().sprite = g.myAvatar.sprite;
}

void ViewLobbyScreen::RefreshPowerBtnUI() {
    const std::string kind = Get(app_.globals().store(), keys::userLastClickedBtnType);
    // An unknown or unset kind leaves the three buttons as they are instead of hiding them all.
    if (kind != "guestBtn" && kind != "signInBtn" && kind != "fbBtn") return;
    SetShown(guestPowerBtn, kind == "guestBtn");
    SetShown(signInPowerBtn, kind == "signInBtn");
    SetShown(fbPowerBtn, kind == "fbBtn");
}

void ViewLobbyScreen::RefreshLimitBtnUI() {
    GLOBALS& g = app_.globals();
    // The two boxes act as a pair, with exactly one filled. The limit button first gets its plain
    // sprite, and the language manager is called after that so its own choice is not overwritten.
    const bool limit = g.currGameIsLimitTable;
    if (limitBtnSetPrivateTable)
        limitBtnSetPrivateTable->Image().sprite = limit ? filledGreenBox : emptyGreenBox;
    if (noLimitBtnSetPrivateTable)
        noLimitBtnSetPrivateTable->Image().sprite = limit ? emptyGreenBox : filledGreenBox;
    if (limitBtn) limitBtn->Image().sprite = limit ? limitBtnSprite : noLimitBtnSprite;
    if (auto* lang = MultiLangualManager::instance) lang->ConvertLimitBtnImageDataByLanguage();
}

// ---- Limit

void ViewLobbyScreen::OnLimitOrNoLimit() {
    GLOBALS& g = app_.globals();
    // The flag is flipped before UseTableKindStakes and the store call, so both work with the new
    // kind of table. It is stored as 1 for limit and 0 for no limit.
    g.currGameIsLimitTable = !g.currGameIsLimitTable;
    g.UseTableKindStakes();
    Set(g.store(), keys::currGameIsLimitTable, g.currGameIsLimitTable ? 1 : 0);
    if (limitBtn) limitBtn->Image().sprite = g.currGameIsLimitTable ? limitBtnSprite : noLimitBtnSprite;
    if (auto* lang = MultiLangualManager::instance) lang->ConvertLimitBtnImageDataByLanguage();
}

// ---- Moving between the lobby and the table

void ViewLobbyScreen::GoToGamePlayScreen() {
    // Without a table screen the lobby stays up. Otherwise the lobby and the loading popup are put
    // away before the reconnect test, so they also disappear when the table is already on screen
    // and needs no redraw.
    ViewGamePlayScreen* table = Table();
    if (!table) return;
    Hide();
    HideLoadingPopup();
    // A reconnect of the same table must not redraw the table from scratch.
    if (table->IsShown() && app_.globals().currentScreenName == ScreenName::GamePlayScreen) return;
    // The controller learns of the new view before it is shown.
    if (auto* vc = ViewController::instance) vc->currentView = table;
    table->Show();
}

void ViewLobbyScreen::HandleChangeTableResponse(const Json& changedTableData) {
    tableEntry_->HandleChangeTableResponse(changedTableData);
}

// ---- Balance and rewards from the lobby channel

void ViewLobbyScreen::SetBalanceText(const std::string& text) {
    if (userBalanceText) userBalanceText->SetText(text);
}

void ViewLobbyScreen::Punch(Element* e, float strength, double seconds) {
    if (!e) return;
    // A tween still running on the element is ended first, so two punches never work on the same
    // scale. The new one receives a shared pointer to the element.
    loop_.tweens().Kill(e, true);
    loop_.tweens().PunchScale(e->shared_from_this(), {strength, strength}, seconds);
}

void ViewLobbyScreen::PunchBalanceText() {
    Punch(userBalanceText, 1.1f, kBalancePunchSeconds);
}

void ViewLobbyScreen::OnDailyRewards(const BalanceEvent&) {
    // The event's own fields are not read: the amount drawn is what the wallet holds at this
    // moment.
    SetBalanceText(app_.globals().wallet.Text(app_.globals().myCurrency));
    freeChips_->ShowDailyRewardPopup();
}

void ViewLobbyScreen::OnChipsEditedByAdmin(const BalanceEvent&) {
    // Unlike the daily reward, this redraws all the balance texts and then punches the one in the
    // header.
    RefreshScreenUI();
    PunchBalanceText();
}

void ViewLobbyScreen::OnRedeemBonus(const BalanceEvent& e) {
    freeChips_->GetRedeemBonusResponseFromServer(e);
}

void ViewLobbyScreen::HandlePvtTableInvitations(const Json& invitations) {
    privateTables_->HandlePvtTableInvitations(invitations);
}
void ViewLobbyScreen::RefreshPvtTableInvitationCount(int count) {
    privateTables_->RefreshPvtTableInvitationCount(count);
}
void ViewLobbyScreen::HandlePvtTableResponseACK(const Json& res) {
    privateTables_->HandlePvtTableResponseACK(res);
}
void ViewLobbyScreen::UnlockBuyVariation(const Json& res) {
    variations_->UnlockBuyVariation(res);
}

// ---- Logout

void ViewLobbyScreen::OnLogout() {
    signOut_->OnLogout();
}

// ---- Focus

void ViewLobbyScreen::OnApplicationFocus(bool hasFocus) {
    // The field names run against their use: lastMaximizedTime takes the moment focus is lost and
    // lastMinimizedTime the moment it returns. The time between them is taken off both reward
    // countdowns.
    GLOBALS& g = app_.globals();
    const std::int64_t now = loop_.clock().UtcMillis();
    if (!hasFocus) {
        lastMaximizedTime = now;
        return;
    }
    lastMinimizedTime = now;
    // Zero means focus was never lost before, so there is no absence to subtract.
    if (lastMaximizedTime == 0) return;
    diffTime = TimeSpan(static_cast<double>(lastMinimizedTime - lastMaximizedTime) / 1000.0);
    // Halves go to the even neighbour.
    const auto seconds = static_cast<std::int32_t>(std::nearbyint(diffTime.count()));
    // A countdown may drop below zero, such as 1 - 4 = -3. The tests on it ask for more than zero
    // or for zero and less, so a negative value counts as run out.
    if (g.currRedeemBonusTime > 0) g.currRedeemBonusTime -= seconds;
    if (g.currWatchVideoTime > 0) g.currWatchVideoTime -= seconds;
}

// ---- Popups

void ViewLobbyScreen::ShowSuccessPopup(const std::string& message) {
    if (successPopupMsgText) successPopupMsgText->SetText(message);
    SetShown(successPopup, true);
}

void ViewLobbyScreen::HideSuccessPopup() {
    SetShown(successPopup, false);
}

void ViewLobbyScreen::HideInternetConnectivityPopup() {
    GLOBALS& g = app_.globals();
    // Closing this popup also serves as a retry: general settings that have not arrived yet are
    // requested again.
    if (!g.isGeneralSettingsDataSet) g.GetGeneralSettings();
    SetShown(internetConnectivityPopup, false);
    HideLoadingPopup();
}

// ---- LobbyHooks

void ViewLobbyScreen::OnProfileApplied() {
    // Does what OnLocalProfileLoaded does and also has the profile part recompute its fields.
    RefreshPowerBtnUI();
    RefreshScreenUI();
    profile_->UserDataFieldComputations();
}

void ViewLobbyScreen::OnLocalProfileLoaded() {
    RefreshPowerBtnUI();
    RefreshScreenUI();
}

void ViewLobbyScreen::SetWatchVideoAmountText(const std::string& text) {
    if (watchVideoAmountText) watchVideoAmountText->SetText(text);
}

void ViewLobbyScreen::ShowGuestProfilePicture(const std::string& pictureName) {
    // The picture appears in the lobby header and in the profile part, so both are changed
    // together.
    if (userProfilePic) userProfilePic->Image().sprite = pictureName;
    profile_->ShowGuestProfilePicture(pictureName);
}

void ViewLobbyScreen::ShowMyAvatar(const Picture& avatar) {
    // An avatar without a sprite leaves the header picture alone, yet the profile part is still
    // told.
    if (userProfilePic && !avatar.sprite.empty()) userProfilePic->Image().sprite = avatar.sprite;
    profile_->ShowMyAvatar(avatar);
}

void ViewLobbyScreen::OnAvatarDownloaded() {
    ShowMyAvatar(app_.globals().myAvatar);
}

void ViewLobbyScreen::ConnectWithGlobalSocket() {
    MySocketManager* m = MySocketManager::instance;
    // A global connection that is already made turns the whole call into a no-op, so it may be
    // repeated freely.
    if (!m || m->isGlobalConnectDone) return;
    // A table connection that is up stays as it is.
    if (m->isRoomConnectDone)
        m->CreateGlobalSocketManager();
    else
        m->CreateSocketRef();
    // The user is announced last, once the manager has its sockets and the global connection has
    // been set up.
    m->SetGlobalConnection();
    m->UserConnetToGlobal(app_.globals().myUserId);
}

void ViewLobbyScreen::RebuildVariationCatalogue() {
    variations_->SetAllVariationsData();
    variations_->SetVaraitionsInstructionUIData();
}

void ViewLobbyScreen::RefreshUnlockedVariationMarks() {
    variations_->SetUIDataForUnlockVariation();
}

void ViewLobbyScreen::ShowBuyUnlockVariation(const std::string& variationId, const std::string& variationName,
                                             const std::string& variationDescriptionStr,
                                             const std::string& chipsToUnlock) {
    variations_->ShowBuyUnlockVariation(variationId, variationName, variationDescriptionStr, chipsToUnlock);
}

void ViewLobbyScreen::SignOut() {
    // The stored token is no longer valid.
    app_.globals().sessionToken.Clear();
    // Touch buttons stay dead until a later Show finds the token flag set.
    acceptsTouches = false;
    HideLoadingPopup();
}

}  // namespace mirvo
