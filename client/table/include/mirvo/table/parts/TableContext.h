#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/model/TableState.h"
#include "mirvo/msgcode/MessageCode.h"
#include "mirvo/platform/Element.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

class GLOBALS;
class MainLoop;
class TableChannelMessages;
class GlobalChannelMessages;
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
    // The lobby channel (purchases made at the table); null while there is none.
    virtual GlobalChannelMessages* GlobalNet() const = 0;
    virtual std::string Msg(MessageCode code) const = 0;
    // A chip amount with the currency symbol ("###,###").
    virtual std::string Money(Chips amount) const = 0;
    // The device's connectivity check (shows the no-internet popup when offline).
    virtual bool Online() const = 0;
    // Plays a sound by name while the table's sound is on.
    virtual void Sound(const std::string& name) = 0;
    // A random number from the screen's source (for `n` choices; the caller takes it modulo `n`).
    virtual int Random(int n) = 0;
    // Vibrates the device (the caller checks the user's setting).
    virtual void Vibrate() = 0;
};

// The seats as the other parts see them.
class SeatDirectory {
  public:
    virtual ~SeatDirectory() = default;
    // The seat showing this player; null when none.
    virtual Player* FindSeat(int playerIndex) = 0;
    // The seat whose turn it is; null when none.
    virtual Player* CurrentPlayer() = 0;
    // Whether the user has a seat at this table.
    virtual bool MyPlayerFound() const = 0;
    // The user's own seat; null while he has none.
    virtual Player* MyPlayer() = 0;
    // Every seat of the table, in seat order.
    virtual void ForEachSeat(const std::function<void(Player&)>& fn) = 0;
    // The seats in play, from the dealer's left: the order the cards are dealt in.
    virtual const std::vector<Player*>& DealingOrder() const = 0;
};

// The seats' own drawing, as a part that credits or marks a seat uses it.
class SeatDrawing {
  public:
    virtual ~SeatDrawing() = default;
    // Takes the seat's balance as the table reports it and shows it on the seat.
    virtual void SetSeatBalance(Player& seat, Chips balance) = 0;
    // The seat's last-action bar for `lastAction` ("Thinking", "Packed", ...).
    virtual void SetLastActionLabel(Player& seat, const std::string& lastAction) = 0;
};

// The cards on the seats and the table, as the seats and the parts that show hands draw them.
class HandDrawing {
  public:
    virtual ~HandDrawing() = default;
    // Draws the seat's hand.
    virtual void DrawHandOnSeat(Player& seat, const std::vector<model::Card>& playerHands) = 0;
    // Draws a modified final hand from its cards.
    virtual void DrawFinalHandOnSeat(Player& seat, const std::vector<model::Card>& finalCards) = 0;
    virtual void HideFaceUpCardsForAllPlayers() = 0;
    // Every card list of the seat shown, each with its cards hidden.
    virtual void HideAllCardSlots(Player& seat) = 0;
    // The table cards in the middle hidden.
    virtual void HideTableCards() = 0;
};

// What taking, losing and leaving a seat changes elsewhere on the table.
class SeatingHost {
  public:
    virtual ~SeatingHost() = default;
    virtual void ShowLoadingPopup() = 0;
    virtual void HideLoadingPopup() = 0;
    // The dealer's message (an open side-show popup goes first); `name1` fills its "@@".
    virtual void DisplayDealerMessage(const std::string& msg, const std::string& name1) = 0;
    // The dealer looks at the seat whose turn it is.
    virtual void FocusOnCurrentPlayer() = 0;
    // Whether the user's balance covers `amount`; the get-more-chips popup opens when not.
    virtual bool CheckForEnoughBalance(Chips amount) = 0;
    // The blind's and the raise's multiple buttons.
    virtual void SetIncreaseButtonsShown(bool on) = 0;
    virtual void ShowCurrentGameDataPanel() = 0;
    virtual void SetChatButtonShown(bool on) = 0;
    // The private table's friends popup, where its owner seats a friend.
    virtual void SetFriendsPopupShown(bool on) = 0;
    // The back button (which asks first) instead of the direct-to-lobby button, and the reverse.
    virtual void OfferBack() = 0;
    virtual void OfferDirectToLobby() = 0;
    // Closes the back popup.
    virtual void CloseBackPopup() = 0;
};

// The table's limits, pot and players as the last table record gave them.
class TableStakes {
  public:
    virtual ~TableStakes() = default;
    virtual Chips BootAmount() const = 0;
    virtual Chips MaxBet() const = 0;
    virtual Chips PotAmount() const = 0;
    // The players of the record that started the round.
    virtual int PlayersThisRound() const = 0;
    // The seats in play in the last update.
    virtual int PlayingPlayers() const = 0;
};

// The table's panels and buttons that a part's popup puts away and brings back.
class TablePanels {
  public:
    virtual ~TablePanels() = default;
    // The user's action buttons.
    virtual void HideUserActionsBtnsPanel() = 0;
    // The boot, limits and pot panel.
    virtual void HideCurrentGameDataPanel() = 0;
    // The popups any turn or table popup closes (chat, friends, variation boxes, chips, the back popup).
    virtual void HideAllCommonPopupsDuringGame() = 0;
    // The same but the chat, which a new deal or a winner leaves open for the line being typed.
    virtual void HideCommonPopupsButChat() = 0;
    virtual void SetBackBtnShown(bool on) = 0;
    virtual void HideWinnerPopup() = 0;
};

// The cards' dealing, as the round end starts it after the boot.
class CardDealing {
  public:
    virtual ~CardDealing() = default;
    virtual void StartCardDealingAnim() = 0;
};

// The dealer lady, as the dealing turns her to each seat.
class DealerLady {
  public:
    virtual ~DealerLady() = default;
    // Her animator state ("Default", "DealingCardToP2", ...).
    virtual void SetLadyState(const std::string& state) = 0;
    // Back to "Default" after `seconds`.
    virtual void SetDefaultAnim(double seconds) = 0;
};

// The screen's own ways out, as the leaving part asks for them.
class TableExits {
  public:
    virtual ~TableExits() = default;
    // Leaves the table for the lobby with every part reset.
    virtual void CommonBackToLobby() = 0;
    // Closes the panels and popups as after a phone call.
    virtual void HidePanelsAfterPhoneCall() = 0;
    virtual void ShowNoInternetConnectionPopup() = 0;
    virtual void HideNoInternetConnectionPopup() = 0;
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
inline void HideChildren(Element* e) {
    if (!e) return;
    for (const auto& c : e->children()) c->SetActive(false);
}
inline void ShowChildren(Element* e) {
    if (!e) return;
    for (const auto& c : e->children()) c->SetActive(true);
}
// A punch of `strength` swings the scale around its rest by this share of the strength (1.06: about 21 %),
// so that a punched amount stays readable and inside its box.
inline constexpr float kPunchSwingPerStrength = 0.2f;
inline Vec2 PunchSwing(float strength) {
    return Vec2{strength * kPunchSwingPerStrength, strength * kPunchSwingPerStrength};
}
// Punches the element's scale by `strength` over `seconds`, ending a punch that runs.
void Punch(MainLoop& loop, Element* e, float strength, double seconds);
}  // namespace ui

}  // namespace mirvo
