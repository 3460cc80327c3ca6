// The chat among the seated players: the popup, quick messages, the lines and the seat bubbles.

#include <string>

#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {
// The set is ASCII whitespace only, so a no-break space or another Unicode blank at the ends of a
// message is kept as text.
constexpr std::string_view kBlank = " \t\r\n\f\v";

// Cuts between the first and last character outside kBlank, both included: "  hi \n" gives first 2
// and last 3, so substr(2, 2) returns "hi". A string with nothing but blanks returns early as
// empty, because there is no last position to measure from.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(kBlank);
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(kBlank);
    return s.substr(first, last - first + 1);
}
}  // namespace

std::string ViewGamePlayScreen::PlainChatText(const std::string& text) {
    // A zero-width space after every '<' keeps "<b>" typed by a player from reading as a bold marker.
    std::string out;
    // Only a starting size: each '<' makes the result longer than the input, and the string grows
    // as needed.
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '<') out += "\u200B";
    }
    return out;
}

// Looks up the elements by name and attaches the handlers. An element missing from the layout
// leaves its pointer null, so code that reads these fields has to check them first.
void ViewGamePlayScreen::BindChatAndInterruptions() {
    chatVerticleScrollbar = Find("chatVerticleScrollbar");
    chatScrollView = Find("chatScrollView");
    predefineMessagesPopup = Find("predefineMessagesPopup");
    showPredefineMessagesBtn = Find("showPredefineMessagesBtn");
    screenshotBtn = Find("screenshotBtn");
    screenshotBorder = Find("screenshotBorder");
    Bind("chatSendBtn", [this] { OnChatSendMessage(); });
    Bind("showPredefineMessagesBtn", [this] { ShowPredefineMessagesBox(); });
    Bind("predefineMessagesBoxCloseBtn", [this] { HidePredefineMessagesBox(); });
    // Quick message buttons are numbered from 1 without gaps, and the first missing number ends
    // the loop. With buttons 1, 2 and 4 in the layout, button 4 would stay unbound.
    for (int i = 1;; ++i) {
        const std::string name = "predefineMessageBtn" + std::to_string(i);
        Element* btn = Find(name);
        if (!btn) break;
        // The label is read when the button is pressed, not when it is bound, so a text changed
        // later is the one that gets picked. The handler keeps the raw button pointer, which must
        // stay valid as long as the binding does. A button without a label gives an empty message.
        Bind(name, [this, btn] {
            Element* label = btn->Child(0);
            OnSelectPredefineMessage(label && label->text ? label->text->text : std::string());
        });
    }
    Bind("screenshotBtn", [this] { OnTakeScreenShot(); });
    privateTableInfoPopup = Find("privateTableInfoPopup");
    myFBFriendsDataParent = Find("myFBFriendsDataParent");
    myFBFriendDataPrefab = Find("myFBFriendDataPrefab");
    searchMyFBFriendsInputField = Find("searchMyFBFriendsInputField");
    vibrationOnOffBtn = Find("vibrationOnOffBtn");
    soundOnOffBtn = Find("soundOnOffBtn");
    Bind("myFBFriendPopupCloseBtn", [this] { HideMyFBFriendsPopup(); });
    Bind("showMyFriendsBtn", [this] { ShowMyFBFriendsPopup(); });
    Bind("vibrationOnOffBtn", [this] { OnVibrationOnOff(); });
    Bind("soundOnOffBtn", [this] { OnSoundOnOff(); });
    // The input part is created when the element has none, so the two handlers always have a place
    // to live.
    if (searchMyFBFriendsInputField) {
        auto& in = searchMyFBFriendsInputField->input ? *searchMyFBFriendsInputField->input
                                                      : searchMyFBFriendsInputField->input.emplace();
        in.onValueChanged = [this](const std::string& text) { OnEditSearchFBFriends(text); };
        in.onEndEdit = [this](const std::string& text) { OnSearchFBFriends(text); };
    }
}

void ViewGamePlayScreen::ShowChatPopup() {
    SetShown(myFBFriendPopup, false);
    SetShown(chatPopup, true);
    HidePredefineMessagesBox();
    RefreshingChatContent();
}

// Sends the typed line for the player's own seat. The trimmed text is written back before the
// empty check, so an input of only blanks ends up cleared while the popup stays open and nothing
// is sent.
void ViewGamePlayScreen::OnChatSendMessage() {
    if (!Online()) return;
    if (!chatInputField) return;
    auto& input = chatInputField->input ? *chatInputField->input : chatInputField->input.emplace();
    const std::string text = Trimmed(input.text);
    input.text = text;
    if (text.empty()) return;
    // Before the player has a seat object, the index comes from the globals instead.
    const int seat = myPlayer ? myPlayer->playerIndex : app_.globals().myPlayerIndex;
    if (TableChannelMessages* n = Net()) n->SendChatDataToServer(seat, app_.globals().myUserName, text);
    input.text.clear();
    HideChatPopup();
}

// Replaces whatever was in the input with the chosen message and does not send it. The trailing
// space lets the player type on; OnChatSendMessage trims it off if nothing follows.
void ViewGamePlayScreen::OnSelectPredefineMessage(const std::string& msg) {
    if (!chatInputField) return;
    auto& input = chatInputField->input ? *chatInputField->input : chatInputField->input.emplace();
    input.text = msg + " ";
    HidePredefineMessagesBox();
}

// The popup and the button that opens it swap places: exactly one of the two is meant to be
// visible, and HidePredefineMessagesBox does the reverse.
void ViewGamePlayScreen::ShowPredefineMessagesBox() {
    SetShown(predefineMessagesPopup, true);
    SetShown(showPredefineMessagesBtn, false);
}

void ViewGamePlayScreen::HidePredefineMessagesBox() {
    SetShown(predefineMessagesPopup, false);
    SetShown(showPredefineMessagesBtn, true);
}

void ViewGamePlayScreen::RefreshingChatContent() {
    // The newest line is the last one: the list scrolls to its bottom.
    if (chatVerticleScrollbar && chatVerticleScrollbar->slider) chatVerticleScrollbar->slider->value = 0;
    if (chatScrollView && chatScrollView->scroll) chatScrollView->scroll->normalizedPosition.y = 0;
}

// Adds one line to the list and shows the same text in the seat's bubble. If the list or its
// prefab is missing, the bubble still appears. The scroll comes last, once the new line has been
// added.
void ViewGamePlayScreen::CreateChatMessage(int playerIndex, const std::string& userName,
                                           const std::string& chatMsg) {
    if (chattingContentHolder && chatMsgContentPrefab) {
        auto line = chatMsgContentPrefab->Clone();
        line->SetActive(true);
        line->scale = {1, 1};
        // Name and message are both neutralised, so the bold markers written here are the only
        // ones that act as markup.
        line->SetText("<b>" + PlainChatText(userName) + " : </b>" + PlainChatText(chatMsg));
        chattingContentHolder->AddChild(line);
    }
    // The raw message is passed on, since the bubble runs PlainChatText itself; passing the
    // converted text would insert the zero-width spaces twice.
    BubbleGenerationForChatMessage(playerIndex, chatMsg);
    RefreshingChatContent();
}

void ViewGamePlayScreen::BubbleGenerationForChatMessage(int playerIndex,
                                                        const std::string& chatMsgForBubble) {
    // An index that matches no seat gets no bubble, while the line already added to the chat list
    // stays.
    Player* p = FindSeat(playerIndex);
    if (!p) return;
    SetTextOf(p->chatMsg, PlainChatText(chatMsgForBubble));
    SetShown(p->chatBubble, true);
    HideBubble(*p, kBubbleSeconds);
}

void ViewGamePlayScreen::HideBubble(Player& seat, double bubbleHidenTime) {
    // One schedule a seat: a newer line gets its full time.
    const std::string name = "HideBubble" + std::to_string(seat.playerSeatIndex);
    Player* p = &seat;
    // Cancelling has to come before the new Invoke, as both use the same name, such as
    // "HideBubble2" for seat index 2. The scheduled call holds a plain pointer to the seat, so the
    // Player object must not move or be destroyed while a hide is pending.
    loop_.CancelInvoke(this, name);
    loop_.Invoke(this, name, bubbleHidenTime, [p] { SetShown(p->chatBubble, false); });
}

}  // namespace mirvo
