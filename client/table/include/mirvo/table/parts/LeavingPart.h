#pragma once

#include <functional>
#include <string>

#include "mirvo/platform/Routine.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

class ChatPart;
class PrivateTablePart;
class VariationsPart;

// Saves what the window shows into the device's photo album; the window side implements it.
class ScreenSaver {
  public:
    virtual ~ScreenSaver() = default;
    // Saves the screen as it is drawn now as the JPEG picture `name` of the album `album`. Returns where it
    // went, or an empty text with the reason in `error` when it could not be saved.
    virtual std::string SaveScreenshot(const std::string& album, const std::string& name,
                                       std::string* error) = 0;
};

// Leaving the table and the interruptions: the back button with its popup and the permission popup, the
// close button, the direct-to-lobby button, the server-issue and poor-connectivity ways out, focus lost to
// a call or another application, and the screenshot with its effect.
class LeavingPart {
  public:
    static constexpr double kRedirectSeconds =
        2.0;  // the no-internet notice before the way back to the lobby
    static constexpr double kScreenshotStepSeconds = 1.0;  // each of the effect's three stages
    static constexpr Vec2 kScreenshotBorderScale{0.85f, 0.8f};
    static constexpr float kScreenshotBorderSlide = 20;  // added to the border's x position
    static constexpr float kStoodUpButtonsApart = 135;  // the notice's buttons, each this far from the middle

    LeavingPart(TableContext& table, TableExits& exits, ChatPart& chat, VariationsPart& variations,
                PrivateTablePart& privateTable);
    ~LeavingPart();
    LeavingPart(const LeavingPart&) = delete;
    LeavingPart& operator=(const LeavingPart&) = delete;

    // Finds the part's elements, binds its buttons and hides the popups, the close and direct buttons.
    void Bind();

    // ---- The back button and its popups
    // Opens the back popup (or leaves at once while the table's room is not joined yet).
    void OnBack();
    void ShowBackBtnPopup();
    void HideBackBtnPopup();
    // Closes the back popup; the back button comes back while the user plays.
    void OnClose();
    void HideCloseBtn();
    void ShowBackBtn();
    void SetBackBtnShown(bool on);
    void SetBackBtnInteractable(bool interactable);
    // Both ways out (the back and the direct-to-lobby buttons) at once.
    void SetLeaveBtnsInteractable(bool interactable);
    // The direct-to-lobby button (no question asked) instead of the back button.
    void OfferDirectToLobby();
    // The back button (which asks first) instead of the direct-to-lobby button.
    void OfferBack();
    // "Back to lobby" in the back popup: asks for permission.
    void OnBackToLobby();
    void ShowBackBtnPermissionPopup();
    void HideBackBtnPermissionPopup();
    // Leaves the table when online (the permission popup's OK, the direct-to-lobby button).
    void OnBackToLobbyOKBtn();

    // ---- Interruptions
    // The no-internet notice, then back to the lobby after kRedirectSeconds.
    void ShowPoorInternetConnectivityAndRedirectToLobby();
    // The "Reconnecting…" notice while the table's connection is brought back and the seat waits.
    void ShowReconnectingNotice(bool on);
    bool IsReconnectingNoticeShown() const;
    // With the server gone only the direct way out is offered.
    void OnServerIssue();
    // Focus lost (a phone call, another application in front): the panels close as after a call.
    void OnApplicationFocus(bool hasFocus);

    // ---- The user's seat given up by the table (turns missed, chips below the boot)
    // Says why (`message`) and offers the lobby and, with `canPlayAgain`, a new table of the same game.
    void ShowStoodUpNotice(const std::string& message, bool canPlayAgain);
    void HideStoodUpNotice();
    bool IsStoodUpNoticeShown() const;
    // What "Play again" does after the way back to the lobby (the application asks the lobby for a table).
    std::function<void()> playAgain;

    // ---- The screenshot
    // Saves the screen into the album ("MyScreenshot" in "MirvoTeenPatti"), then runs the effect; ignored
    // while the effect runs.
    void OnTakeScreenShot();
    // Stops a running effect (leaving the table); the border is back in place and the button works.
    void StopScreenshotEffect();
    // Where the picture of the screen goes; nothing is saved while unset.
    void SetScreenSaver(ScreenSaver* saver) { screenSaver_ = saver; }

  private:
    // The border shrinks and slides away; the button is disabled until the border is back in place and
    // hidden, also when the routine is stopped part way.
    Routine ScreenshotEffect();

    TableContext& table_;
    TableExits& exits_;
    ChatPart& chat_;
    VariationsPart& variations_;
    PrivateTablePart& privateTable_;
    Element* backBtn_ = nullptr;
    Element* backBtnDirectGoToLobby_ = nullptr;
    Element* closeBtn_ = nullptr;
    Element* backBtnPopup_ = nullptr;
    Element* backBtnPermissionPopup_ = nullptr;
    Element* screenshotBtn_ = nullptr;
    Element* screenshotBorder_ = nullptr;
    Element* standUpNoticePopup_ = nullptr;
    Element* reconnectingNotice_ = nullptr;
    Element* standUpNoticePlayAgainBtn_ = nullptr;
    ScreenSaver* screenSaver_ = nullptr;
};

}  // namespace mirvo
