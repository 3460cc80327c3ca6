#pragma once

#include <functional>
#include <string>

#include "mirvo/platform/Element.h"

namespace mirvo {

struct Picture;

// What the shared routines of GLOBALS need from a screen in front (launch, lobby, table). The default
// operations show and hide the popup elements the screen binds here; screens override to add behaviour.
class ScreenHooks {
  public:
    virtual ~ScreenHooks() = default;

    Element* internetConnectivityPopup = nullptr;
    Element* serverIssuePopup = nullptr;
    Element* loadingPopup = nullptr;

    virtual void ShowNoInternetConnectionPopup() { SetShown(internetConnectivityPopup, true); }
    virtual void HideNoInternetConnectionPopup() { SetShown(internetConnectivityPopup, false); }
    virtual void ShowServerIssuePopup() { SetShown(serverIssuePopup, true); }
    virtual void HideServerIssuePopup() { SetShown(serverIssuePopup, false); }
    virtual void ShowLoadingPopup() { SetShown(loadingPopup, true); }
    virtual void HideLoadingPopup() { SetShown(loadingPopup, false); }

    // A request failed (no reply, or a reply that is not JSON): offer the user to try again.
    virtual void OfferRetry(const std::string& message, std::function<void()> retry) {
        (void)message;
        (void)retry;
    }
    // The user's avatar changed (RefreshAvatarAfterUpdate).
    virtual void ShowMyAvatar(const Picture& avatar) { (void)avatar; }

  protected:
    static void SetShown(Element* e, bool on) {
        if (e) e->SetActive(on);
    }
};

// What account-data operations ask of the lobby beyond its popups.
class LobbyHooks : public ScreenHooks {
  public:
    virtual void RefreshUnlockedVariationMarks() {}
    virtual void ShowGuestProfilePicture(const std::string& pictureName) { (void)pictureName; }
    // Connects the global socket unless it is already connected.
    virtual void ConnectGlobalSocketIfNeeded() {}
    // Sign-in buttons, the whole screen and the derived profile figures after a profile was applied.
    virtual void OnProfileApplied() {}
    // Sign-in buttons and the screen after the cached profile was loaded.
    virtual void OnLocalProfileLoaded() {}
    virtual void SetBalanceText(const std::string& text) { (void)text; }
    virtual void SetWatchVideoAmountText(const std::string& text) { (void)text; }
    // The catalogue and the rules texts after the variations were rebuilt.
    virtual void RebuildVariationCatalogue() {}
    // Offers a locked variation for chips (the lobby's buy popup).
    virtual void ShowBuyUnlockVariation(const std::string& variationId, const std::string& variationName,
                                        const std::string& variationDescriptionStr,
                                        const std::string& chipsToUnlock) {
        (void)variationId, (void)variationName, (void)variationDescriptionStr, (void)chipsToUnlock;
    }
    // Sign-out of the lobby (the stored token is invalid).
    virtual void SignOut() {}
    // After the avatar was downloaded.
    virtual void OnAvatarDownloaded() {}
};

// What account-data operations ask of the table screen beyond its popups.
class TableHooks : public ScreenHooks {
  public:
    virtual void RebuildVariationButtons() {}
    // The server confirmed a variation purchase: the table's buy popups close and its picker is rebuilt.
    virtual void OnVariationPurchased() {}
    // Unselects every box of the table's variation picker.
    virtual void UnSelectAllVariations() {}
    // Offers a locked variation for chips (the table's buy popup).
    virtual void ShowBuyVariationPopup(const std::string& variationId, const std::string& variationName,
                                       const std::string& variationDescriptionStr,
                                       const std::string& chipsToUnlock) {
        (void)variationId, (void)variationName, (void)variationDescriptionStr, (void)chipsToUnlock;
    }
};

// Start-up and screen flow as seen from the account-data operations.
class AppFlowHooks {
  public:
    virtual ~AppFlowHooks() = default;
    virtual void HideSplashScreen() {}
    virtual void GameStart() {}
    // A start-up request failed while the splash screen is up; true when handled (retry offered).
    virtual bool OfferRetry(const std::string& message, std::function<void()> retry) {
        (void)message;
        (void)retry;
        return false;
    }
};

}  // namespace mirvo
