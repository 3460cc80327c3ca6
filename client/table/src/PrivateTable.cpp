// The table's sound and vibration buttons.

#include "mirvo/core/StoredKeys.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

// Any stored value other than 1 counts as off, so 0 becomes 1 and 1 becomes 0. The global flag is
// set along with the store to keep the two equal.
void ViewGamePlayScreen::OnVibrationOnOff() {
    SettingsStore& s = app_.services().store;
    const bool on = Get(s, keys::isVibrationOn) != 1;
    Set(s, keys::isVibrationOn, on ? 1 : 0);
    app_.globals().isVibrationOn = on;
    RefreshSoundAndVibrationButtons();
}

// No global is written here; the refresh that follows updates isSoundOn_ from the store.
void ViewGamePlayScreen::OnSoundOnOff() {
    SettingsStore& s = app_.services().store;
    const bool on = Get(s, keys::isSoundOn) != 1;
    Set(s, keys::isSoundOn, on ? 1 : 0);
    RefreshSoundAndVibrationButtons();
}

// Reads both settings afresh instead of taking them as arguments, so it must run after the new
// value has been stored.
void ViewGamePlayScreen::RefreshSoundAndVibrationButtons() {
    const SettingsStore& s = app_.services().store;
    const bool vibration = Get(s, keys::isVibrationOn) == 1;
    // Until the first start has stored the defaults, sound counts as on.
    isSoundOn_ = Get(s, keys::isDefaultSoundSet) == 0 || Get(s, keys::isSoundOn) == 1;
    if (Element* icon = Find("vibrationOnOffBtnIcon"))
        icon->Image().sprite = vibration ? "Icon_Vibration" : "Icon_VibrationOff";
    if (Element* icon = Find("soundOnOffBtnIcon"))
        icon->Image().sprite = isSoundOn_ ? "Icon_Sound" : "Icon_SoundOff";
}

}  // namespace mirvo
