#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "mirvo/msgcode/MessageCode.h"
#include "mirvo/platform/Element.h"

namespace mirvo {

class GLOBALS;
class MainLoop;
class TableChannelMessages;
struct Player;

// What the table screen gives each of its parts: the session, the loop, the screen's tree and the table
// channel. A part owns its elements and its state; it reaches another part only through that part's own
// narrow interface, never through the screen.
class TableContext {
  public:
    virtual ~TableContext() = default;

    virtual GLOBALS& Globals() const = 0;
    virtual MainLoop& Loop() const = 0;
    // An element of the screen by name or "/"-path; null when the layout lacks it.
    virtual Element* Find(std::string_view name) const = 0;
    // Sets the on-click of the named button (nothing when the layout lacks it).
    virtual void Bind(std::string_view name, std::function<void()> onClick) = 0;
    // Where table messages go; null while there is no connection manager.
    virtual TableChannelMessages* Net() const = 0;
    virtual std::string Msg(MessageCode code) const = 0;
    // The device's connectivity check (shows the no-internet popup when offline).
    virtual bool Online() const = 0;
    // Plays a sound by name while the table's sound is on.
    virtual void Sound(const std::string& name) = 0;
    // A random number from the screen's source (for `n` choices; the caller takes it modulo `n`).
    virtual int Random(int n) = 0;
};

// The seats as the other parts see them.
class SeatDirectory {
  public:
    virtual ~SeatDirectory() = default;
    // The seat showing this player; null when none.
    virtual Player* FindSeat(int playerIndex) = 0;
    // The seat whose turn it is; null when none.
    virtual Player* CurrentPlayer() = 0;
};

// Small element helpers shared by the parts.
namespace ui {
inline void SetShown(Element* e, bool on) {
    if (e) e->SetActive(on);
}
inline bool Shown(const Element* e) {
    return e && e->active;
}
inline void SetText(Element* e, const std::string& text) {
    if (e) e->SetText(text);
}
}  // namespace ui

}  // namespace mirvo
