#pragma once

#include <string>

#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

// The chat among the seated players: the chat button and popup, the quick messages, the lines and the seat
// bubbles.
class ChatPart {
  public:
    static constexpr double kBubbleSeconds = 2.0;  // a chat bubble stays up
    static constexpr double kClearDelay = 0.1;     // lines go this long after the table is left

    ChatPart(TableContext& table, SeatDirectory& seats);
    ~ChatPart();
    ChatPart(const ChatPart&) = delete;
    ChatPart& operator=(const ChatPart&) = delete;

    // Finds the part's elements and binds its buttons.
    void Bind();

    void ShowPopup();
    void HidePopup();
    bool IsPopupShown() const;
    // The chat button beside the seats (shown to seated players when chat is on).
    void SetButtonShown(bool on);
    // Sends the typed line (trimmed; a blank one sends nothing and keeps the popup open).
    void OnSendMessage();
    void OnSelectPredefineMessage(const std::string& msg);
    void ShowPredefineMessagesBox();
    void HidePredefineMessagesBox();
    // A line from the table: appended bold-named, shown in the sender's bubble, scrolled into view.
    void CreateChatMessage(int playerIndex, const std::string& userName, const std::string& chatMsg);
    // Removes every line (after kClearDelay), keeping the row template.
    void ClearContent();

    // Chat text from other players drawn as plain text: the bold markers of the line are the screen's own.
    static std::string PlainChatText(const std::string& text);

  private:
    void RefreshContent();
    void ShowBubble(int playerIndex, const std::string& chatMsgForBubble);
    void HideBubble(Player& seat, double seconds);

    TableContext& table_;
    SeatDirectory& seats_;
    Element* chatPopup_ = nullptr;
    Element* chatBtn_ = nullptr;
    Element* contentHolder_ = nullptr;
    Element* rowTemplate_ = nullptr;
    Element* inputField_ = nullptr;
    Element* scrollbar_ = nullptr;
    Element* scrollView_ = nullptr;
    Element* predefineMessagesPopup_ = nullptr;
    Element* showPredefineMessagesBtn_ = nullptr;
};

}  // namespace mirvo
