#pragma once

#include <string>

#include "mirvo/model/TableEvents.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

class ChatPart;
class DealerPart;

// The side show between two seats: the popup with its message for who the user is (the asker, the asked or
// a watcher), the answer buttons for the asked, the result drawn on both seats, and the close.
class SideShowPart {
  public:
    static constexpr float kWinnerPunch = 1.2f;         // the winner's seat punches this much
    static constexpr double kWinnerPunchSeconds = 2.0;  // for this long

    SideShowPart(TableContext& table, SeatDirectory& seats, SeatDrawing& drawing, HandDrawing& hands,
                 TablePanels& panels, DealerPart& dealer, ChatPart& chat);
    ~SideShowPart();
    SideShowPart(const SideShowPart&) = delete;
    SideShowPart& operator=(const SideShowPart&) = delete;

    // Finds the part's elements, binds the answer buttons and hides the popup.
    void Bind();

    // "side-show-request": `who` asks `whom`; the asker's balance after his stake.
    void HandleRequest(const model::SideShowRequestEvent& request);
    // The asked user's answer ("true" or "false"); a refusal closes the popup.
    void OnClientResponse(const std::string& clientResponse);
    // "side-show-server-response": the winner; the pair sees each other's cards.
    void OnServerResponse(const model::SideShowResponseEvent& serverResponse);
    // Closes the popup and clears the two seats' marks; the back and chat buttons come back.
    void Hide();
    // Hides the popup, kept drawn over the table, without touching the seats or the buttons.
    void ResetPopup();

    bool IsPopupShown() const;
    // Hides the answer buttons (the asked user's turn came first).
    void HideButtons();
    // The two seats of the running (or last) side show; null before the first.
    Player* Who() const { return who_; }
    Player* Whom() const { return whom_; }
    int WinnerId() const { return winnerId_; }

  private:
    TableContext& table_;
    SeatDirectory& seats_;
    SeatDrawing& drawing_;
    HandDrawing& hands_;
    TablePanels& panels_;
    DealerPart& dealer_;
    ChatPart& chat_;
    Element* popup_ = nullptr;
    Element* msgText_ = nullptr;
    Element* buttons_ = nullptr;
    Element* whoPic_ = nullptr;
    Element* whomPic_ = nullptr;
    int winnerId_ = 0;
    Player* who_ = nullptr;
    Player* whom_ = nullptr;
};

}  // namespace mirvo
