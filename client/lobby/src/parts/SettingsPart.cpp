/*
 * Drives the settings popup: four on/off switches and the language buttons, which exist both in
 * the lobby and in the popup. Bind collects the elements and wires the touches, and the other
 * methods work on those stored pointers. A switch press goes through Toggle, which flips the
 * stored value and redraws the box, and the handler then passes the new state to a global flag, a
 * callback or both. A language press goes through OnSelectLanguage to SetDefaultLanguageUI, which
 * lights the buttons, stores the code and converts the screens.
 */
#include "mirvo/lobby/parts/SettingsPart.h"

#include <algorithm>

#include "mirvo/core/Globals.h"
#include "mirvo/core/MultiLangualManager.h"

namespace mirvo {

namespace {

bool KnownLanguage(std::string_view code) {
    const auto& codes = MultiLangualManager::kLangCodes;
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

SettingsPart::SettingsPart(LobbyContext& lobby)
    : convertScreens([](const std::string& code) {
          // The manager is looked up at each call, not at construction, so it may be created
          // later; while there is none, the conversion is skipped.
          if (auto* lang = MultiLangualManager::instance) lang->ConvertScreenDataByLanguage(code);
      }),
      lobby_(lobby) {}

void SettingsPart::Bind() {
    settingPopup_ = lobby_.Find("settingPopup");
    pvtTableInvitationsPopup_ = lobby_.Find("pvtTableInvitationsPopup");
    if (settingPopup_) {
        pushNotificationBtn_ = settingPopup_->Find("pushNotificationBtn");
        soundBtn_ = settingPopup_->Find("soundBtn");
        vibrationBtn_ = settingPopup_->Find("vibrationBtn");
        chatMessageBtn_ = settingPopup_->Find("chatMessageBtn");
        loveCodeText_ = settingPopup_->Find("settingLoveCodeText");
    }
    // Cleared first so that binding again neither doubles the buttons nor keeps pointers to
    // elements of an older layout.
    languageBtns_.clear();
    for (const char* bar : {"LanguageBarLobbyScreen", "settingLanguageBar"}) {
        Element* e = lobby_.Find(bar);
        if (!e) continue;
        for (const auto& child : e->children()) {
            // A button's name is its language code; children with any other name, such as
            // decoration, get no touch handler.
            if (!KnownLanguage(child->name)) continue;
            languageBtns_.push_back(child.get());
            // The code is copied into the handler, so a press does not depend on the loop
            // variable.
            const std::string code = child->name;
            lobby_.BindTouch(child.get(), [this, code] { OnSelectLanguage(code); });
        }
    }
    lobby_.BindTouch("gearBtn", [this] { OnSetting(); });
    lobby_.BindTouch(pushNotificationBtn_, [this] { OnPushNotificationOnOff(); });
    lobby_.BindTouch(soundBtn_, [this] { OnSoundOnOff(); });
    lobby_.BindTouch(vibrationBtn_, [this] { OnVibrationOnOff(); });
    lobby_.BindTouch(chatMessageBtn_, [this] { OnChatMessageOnOff(); });
    lobby_.Bind("settingBoxCloseBtn", [this] { HideSettingPopup(); });
    lobbyui::SetShown(settingPopup_, false);
}

// ---- Popup

void SettingsPart::OnSetting() {
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    ShowSettingPopup();
}

void SettingsPart::ShowSettingPopup() {
    const SettingsStore& s = lobby_.Globals().store();
    // The boxes are redrawn from the store at each opening. Only a stored 1 counts as on.
    ShowBox(pushNotificationBtn_, Get(s, keys::isPushNotificationOn) == 1);
    ShowBox(soundBtn_, Get(s, keys::isSoundOn) == 1);
    ShowBox(vibrationBtn_, Get(s, keys::isVibrationOn) == 1);
    ShowBox(chatMessageBtn_, Get(s, keys::isChatMessageOn) == 1);
    lobbyui::SetText(loveCodeText_, lobby_.Globals().myReferralCode);
    lobbyui::SetShown(settingPopup_, true);
}

void SettingsPart::HideSettingPopup() {
    lobbyui::SetShown(settingPopup_, false);
}

bool SettingsPart::IsShown() const {
    return settingPopup_ && settingPopup_->ActiveInHierarchy();
}

// ---- Switches

void SettingsPart::ShowBox(Element* box, bool on) {
    if (box) box->Image().sprite = std::string(on ? kFilledGreenBox : kEmptyGreenBox);
}

// Flips a stored switch and returns the new state: 1 becomes 0, and 0 or any other value becomes
// 1. The store is written before the box is drawn, so both agree with the returned value.
bool SettingsPart::Toggle(IntKey key, Element* box) {
    SettingsStore& s = lobby_.Globals().store();
    const bool on = Get(s, key) != 1;
    Set(s, key, on ? 1 : 0);
    ShowBox(box, on);
    return on;
}

void SettingsPart::OnPushNotificationOnOff() {
    const bool on = Toggle(keys::isPushNotificationOn, pushNotificationBtn_);
    lobby_.Globals().isPushNotificationOn = on;
    if (pushSwitched) pushSwitched(on);
}

void SettingsPart::OnSoundOnOff() {
    const bool on = Toggle(keys::isSoundOn, soundBtn_);
    if (soundSwitched) soundSwitched(on);
}

void SettingsPart::OnVibrationOnOff() {
    lobby_.Globals().isVibrationOn = Toggle(keys::isVibrationOn, vibrationBtn_);
}

void SettingsPart::OnChatMessageOnOff() {
    lobby_.Globals().isChatMessageOn = Toggle(keys::isChatMessageOn, chatMessageBtn_);
}

// ---- Language

void SettingsPart::SetButtonLook(Element& button, bool active) {
    button.Image().sprite = std::string(active ? kActiveBtnSprite : kDeactiveBtnSprite);
    // A button without a label child, or whose child has no text, only changes its sprite.
    if (Element* label = button.Child(0); label && label->text)
        label->text->font = std::string(active ? kActiveFont : kInactiveFont);
}

void SettingsPart::DoInActiveAllLanguageBtns() {
    for (Element* b : languageBtns_) SetButtonLook(*b, false);
}

// The press handler ignores the language already stored, which spares a conversion of all screens.
// SetDefaultLanguageUI has no such test, so it can also apply the stored language again.
void SettingsPart::OnSelectLanguage(const std::string& langCode) {
    if (!KnownLanguage(langCode)) return;
    if (Get(lobby_.Globals().store(), keys::myLangCode) == langCode) return;
    SetDefaultLanguageUI(langCode);
}

void SettingsPart::SetDefaultLanguageUI(const std::string& langCode) {
    if (!KnownLanguage(langCode)) return;
    // Everything is switched off first, then each button with the code is lit. With
    // "LanguageBarLobbyScreen" and "settingLanguageBar" both present, two buttons can match.
    DoInActiveAllLanguageBtns();
    for (Element* b : languageBtns_)
        if (b->name == langCode) SetButtonLook(*b, true);
    GLOBALS& g = lobby_.Globals();
    g.myLangCode = langCode;
    Set(g.store(), keys::myLangCode, langCode);
    // Runs last, when the global and the stored code already name the new language.
    if (convertScreens) convertScreens(langCode);
}

}  // namespace mirvo
