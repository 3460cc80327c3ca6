#pragma once

#include <string>

#include "mirvo/core/UIView.h"

namespace mirvo {

// A minimal form of the lobby's change-temporary-password popup: after a sign-in with a temporary password
// the user chooses a new one. Its tree is drawn over the lobby (it is attached to the lobby's root), so it
// shows and hides with the lobby.
class ChangeTempPasswordPopup : public UIView {
  public:
    static constexpr float kAlertSeconds = 4.0f;
    static constexpr float kMismatchAlertSeconds = 5.0f;
    static constexpr float kRefusedAlertSeconds = 5.0f;

    explicit ChangeTempPasswordPopup(CoreApplication& app);
    ~ChangeTempPasswordPopup() override;

    void Awake() override;
    // Attaches the tree over `host` (the lobby's root); without one it stays on its own root.
    void AttachTo(Element* host);

    void ShowChangeTempPasswordPopup();
    void HideChangeTempPasswordPopup();
    void OnChangeTempPasswordSave();
    void HideMessageBox();
    bool IsOpen() const;

    Element* changeTempPasswordPopup = nullptr;
    Element* userNewPwdInputFieldChangeTempPwdPopup = nullptr;
    Element* userConfirmNewPwdInputFieldChangeTempPwdPopup = nullptr;
    Element* changeTempPwdAlertMsgText = nullptr;
    Element* changeTempPwdLoading = nullptr;
    Element* messageBox = nullptr;
    Element* messageBoxText = nullptr;

  private:
    void Alert(const std::string& text, float seconds);
};

}  // namespace mirvo
