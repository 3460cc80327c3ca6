#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/core/StoredKeys.h"
#include "mirvo/lobby/parts/LobbyContext.h"

namespace mirvo {

// The settings popup: the push, sound, vibration and chat switches with their check boxes, the user's own
// referral code, and the language choice, which the lobby bar's language buttons share.
class SettingsPart {
  public:
    // A check box's looks, and a language button's active and inactive looks (sprite, label font).
    static constexpr std::string_view kFilledGreenBox = "FilledGreenBox";
    static constexpr std::string_view kEmptyGreenBox = "EmptyGreenBox";
    static constexpr std::string_view kActiveBtnSprite = "ActiveBtn";
    static constexpr std::string_view kDeactiveBtnSprite = "DeactiveBtn";
    static constexpr std::string_view kActiveFont = "latinSemiBold";
    static constexpr std::string_view kInactiveFont = "latinLight";

    explicit SettingsPart(LobbyContext& lobby);
    SettingsPart(const SettingsPart&) = delete;
    SettingsPart& operator=(const SettingsPart&) = delete;

    // Finds the popup, the check boxes and both language bars, binds them and hides the popup.
    void Bind();

    // Told the new state of a switch after it changed: the push manager (push on or off), the sound
    // manager (its own sound switch). Nothing while unset.
    std::function<void(bool on)> pushSwitched;
    std::function<void(bool on)> soundSwitched;
    // Puts every screen in a language (by default the language manager's switch).
    std::function<void(const std::string& langCode)> convertScreens;

    // ---- Popup
    void OnSetting();
    void ShowSettingPopup();
    void HideSettingPopup();
    bool IsShown() const;

    // ---- Switches: 1 becomes 0 (off), anything else 1 (on)
    void OnPushNotificationOnOff();
    void OnSoundOnOff();
    void OnVibrationOnOff();
    void OnChatMessageOnOff();

    // ---- Language
    // Nothing when the stored language is already `langCode` (or it is not one of the three); otherwise
    // the buttons, the session's and the stored language, and every screen follow it.
    void OnSelectLanguage(const std::string& langCode);
    // The same without the equality test (the lobby's showing).
    void SetDefaultLanguageUI(const std::string& langCode);
    void DoInActiveAllLanguageBtns();

  private:
    // Flips a stored switch; returns the new state.
    bool Toggle(IntKey key, Element* box);
    void ShowBox(Element* box, bool on);
    void SetButtonLook(Element& button, bool active);

    LobbyContext& lobby_;
    Element* settingPopup_ = nullptr;
    Element* pvtTableInvitationsPopup_ = nullptr;
    Element* pushNotificationBtn_ = nullptr;
    Element* soundBtn_ = nullptr;
    Element* vibrationBtn_ = nullptr;
    Element* chatMessageBtn_ = nullptr;
    Element* loveCodeText_ = nullptr;
    // The lobby bar's and the popup's language buttons, each named by its language code.
    std::vector<Element*> languageBtns_;
};

}  // namespace mirvo
