#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "mirvo/msgcode/MessageCode.h"
#include "mirvo/platform/Element.h"

namespace mirvo {

class GLOBALS;
class MainLoop;
class MySocketManager;

// What the lobby screen gives each of its parts: the session, the loop, the screen's tree, the lobby's
// connection manager and its shared popups. A part owns its elements and its state; it reaches another part
// only through that part's own interface, never through the screen.
class LobbyContext {
  public:
    virtual ~LobbyContext() = default;

    virtual GLOBALS& Globals() const = 0;
    virtual MainLoop& Loop() const = 0;
    // An element of the screen by name or "/"-path; null when the layout lacks it.
    virtual Element* Find(std::string_view name) const = 0;
    // Sets the on-click of the named button (nothing when the layout lacks it).
    virtual void Bind(std::string_view name, std::function<void()> onClick) = 0;
    // Sets an on-click that only runs while the lobby accepts touches (nothing for a null element).
    virtual void BindTouch(Element* button, std::function<void()> onClick) = 0;
    void BindTouch(std::string_view name, std::function<void()> onClick) {
        BindTouch(Find(name), std::move(onClick));
    }
    // The connection manager; null while there is none.
    virtual MySocketManager* Net() const = 0;
    virtual std::string Msg(MessageCode code) const = 0;
    // The device's connectivity check (shows the no-internet popup when offline).
    virtual bool Online() = 0;

    // The screen's loading popup, its retry box and its message popup.
    virtual void ShowLoadingPopup() = 0;
    virtual void HideLoadingPopup() = 0;
    virtual void OfferRetry(const std::string& message, std::function<void()> retry) = 0;
    virtual void ShowSuccessPopup(const std::string& message) = 0;
};

// The lobby's own header and showing, as the flows that sign the user out or pay chips ask for them.
class LobbyScreenView {
  public:
    virtual ~LobbyScreenView() = default;
    // Draws the user's name, balance and picture.
    virtual void RefreshScreenUI() = 0;
    // The header's balance text alone, and its punch after a reward.
    virtual void SetBalanceText(const std::string& text) = 0;
    virtual void PunchBalanceText() = 0;
    virtual void ShowGuestProfilePicture(const std::string& pictureName) = 0;
    // Shows the lobby screen.
    virtual void ShowLobby() = 0;
};

// The table screen as the table entry seats the user there. Each call does nothing without a table screen.
class TableSeating {
  public:
    virtual ~TableSeating() = default;
    // Whether there is a table screen.
    virtual bool HasTable() const = 0;
    // Puts the user in the table's first empty seat.
    virtual void SeatInEmptySeat() = 0;
    virtual void DisplayDealerMessage(const std::string& text) = 0;
    // The back button that leads straight to the lobby, while no round has started.
    virtual void OfferDirectToLobby() = 0;
};

// Small element helpers shared by the lobby's parts.
namespace lobbyui {
inline void SetShown(Element* e, bool on) {
    if (e) e->SetActive(on);
}
inline void SetText(Element* e, const std::string& text) {
    if (e) e->SetText(text);
}
}  // namespace lobbyui

}  // namespace mirvo
