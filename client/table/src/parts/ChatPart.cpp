// The chat among the seated players: the popup, quick messages, the lines and the seat bubbles.

#include "mirvo/table/parts/ChatPart.h"

#include <vector>

#include "mirvo/core/Globals.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/table/Player.h"

namespace mirvo {

namespace {
// Sends the player's chat lines and shows the lines that arrive. Typed text goes from the input
// field through OnSendMessage to the channel; nothing is added locally at that point, as rows and
// bubbles are made by CreateChatMessage. Quick messages only fill the input field, so they take
// the same sending path. Bubbles and the clearing of the list run on named timers of the main
// loop, which belong to this object and are cancelled with it.
constexpr std::string_view kBlank = " \t\r\n\f\v";

// Text of blanks alone gives an empty string. For "  hi " first is 2 and last is 3, so two
// characters are kept.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(kBlank);
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(kBlank);
    return s.substr(first, last - first + 1);
}

// Creates the input part on first use. The field itself must not be null, so callers check
// inputField_ beforehand.
InputFieldPart& InputOf(Element* field) {
    return field->input ? *field->input : field->input.emplace();
}
}  // namespace

ChatPart::ChatPart(TableContext& table, SeatDirectory& seats) : table_(table), seats_(seats) {}

// The delayed clearing captures this object, so no timer may outlive it.
ChatPart::~ChatPart() {
    table_.Loop().CancelInvokes(this);
}

std::string ChatPart::PlainChatText(const std::string& text) {
    // A zero-width space after every '<' keeps "<b>" typed by a player from reading as a bold marker.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '<') out += "\u200B";
    }
    return out;
}

void ChatPart::Bind() {
    chatPopup_ = table_.Find("chatPopup");
    chatBtn_ = table_.Find("chatBtn");
    contentHolder_ = table_.Find("chattingContentHolder");
    rowTemplate_ = table_.Find("chatMsgContentPrefab");
    inputField_ = table_.Find("chatInputField");
    scrollbar_ = table_.Find("chatVerticleScrollbar");
    scrollView_ = table_.Find("chatScrollView");
    predefineMessagesPopup_ = table_.Find("predefineMessagesPopup");
    showPredefineMessagesBtn_ = table_.Find("showPredefineMessagesBtn");
    table_.Bind("chatBtn", [this] { ShowPopup(); });
    table_.Bind("chatBoxCloseBtn", [this] { HidePopup(); });
    table_.Bind("chatSendBtn", [this] { OnSendMessage(); });
    table_.Bind("showPredefineMessagesBtn", [this] { ShowPredefineMessagesBox(); });
    table_.Bind("predefineMessagesBoxCloseBtn", [this] { HidePredefineMessagesBox(); });
    // Quick message buttons are numbered from 1 without gaps: the search ends at the first missing
    // number, and a button after a gap would not be bound.
    for (int i = 1;; ++i) {
        const std::string name = "predefineMessageBtn" + std::to_string(i);
        Element* btn = table_.Find(name);
        if (!btn) break;
        table_.Bind(name, [this, btn] {
            // The label is read at the click, so a text changed after Bind is the one used.
            Element* label = btn->Child(0);
            OnSelectPredefineMessage(label && label->text ? label->text->text : std::string());
        });
    }
}

void ChatPart::ShowPopup() {
    ui::SetShown(chatPopup_, true);
    HidePredefineMessagesBox();
    RefreshContent();
}

void ChatPart::HidePopup() {
    ui::SetShown(chatPopup_, false);
}

bool ChatPart::IsPopupShown() const {
    return ui::Shown(chatPopup_);
}

void ChatPart::SetButtonShown(bool on) {
    // With the chat switch off there is no chat button at all.
    ui::SetShown(chatBtn_, on && table_.Globals().isChatMessageOn);
}

void ChatPart::OnSendMessage() {
    // Being offline returns before the field is touched, so the typed text is kept for another
    // try.
    if (!table_.Online()) return;
    if (!inputField_) return;
    auto& input = InputOf(inputField_);
    const std::string text = Trimmed(input.text);
    // The trimmed text is written back before the empty check, so a field holding just blanks ends
    // up empty and nothing is sent.
    input.text = text;
    if (text.empty()) return;
    GLOBALS& g = table_.Globals();
    const Player* me = seats_.FindSeat(g.myPlayerIndex);
    // Without a seat found for my index, the index itself is sent.
    const int seat = me ? me->playerIndex : g.myPlayerIndex;
    if (TableChannelMessages* n = table_.Net()) n->SendChatDataToServer(seat, g.myUserName, text);
    // The popup stays open: the line shows in it when the server hands it back.
    input.text.clear();
}

// Replaces whatever was typed and does not send. The player can type on after the added space; if
// nothing follows, OnSendMessage trims it off.
void ChatPart::OnSelectPredefineMessage(const std::string& msg) {
    if (!inputField_) return;
    InputOf(inputField_).text = msg + " ";
    HidePredefineMessagesBox();
}

void ChatPart::ShowPredefineMessagesBox() {
    ui::SetShown(predefineMessagesPopup_, true);
    ui::SetShown(showPredefineMessagesBtn_, false);
}

// Popup and opening button are always switched to opposite states, here and in
// ShowPredefineMessagesBox. ShowPopup calls this so the chat opens with the quick messages closed.
void ChatPart::HidePredefineMessagesBox() {
    ui::SetShown(predefineMessagesPopup_, false);
    ui::SetShown(showPredefineMessagesBtn_, true);
}

void ChatPart::RefreshContent() {
    // The newest line is the last one: the list scrolls to its bottom.
    if (scrollbar_ && scrollbar_->slider) scrollbar_->slider->value = 0;
    if (scrollView_ && scrollView_->scroll) scrollView_->scroll->normalizedPosition.y = 0;
}

void ChatPart::CreateChatMessage(int playerIndex, const std::string& userName, const std::string& chatMsg) {
    if (contentHolder_ && rowTemplate_) {
        auto line = rowTemplate_->Clone();
        line->SetActive(true);
        line->scale = {1, 1};
        // Name and message are made plain separately, before the bold markers are joined on; doing
        // it on the finished line would break those markers too.
        line->SetText("<b>" + PlainChatText(userName) + " : </b>" + PlainChatText(chatMsg));
        contentHolder_->AddChild(line);
    }
    // The bubble does not depend on the list: it shows even when the row could not be made, and a
    // line from an unknown seat still gets its row.
    ShowBubble(playerIndex, chatMsg);
    RefreshContent();
}

void ChatPart::ShowBubble(int playerIndex, const std::string& chatMsgForBubble) {
    Player* p = seats_.FindSeat(playerIndex);
    if (!p) return;
    ui::SetText(p->chatMsg, PlainChatText(chatMsgForBubble));
    ui::SetShown(p->chatBubble, true);
    HideBubble(*p, kBubbleSeconds);
}

void ChatPart::HideBubble(Player& seat, double seconds) {
    // One schedule a seat: a newer line gets its full time.
    const std::string name = "HideBubble" + std::to_string(seat.playerSeatIndex);
    Player* p = &seat;
    table_.Loop().CancelInvoke(this, name);
    table_.Loop().Invoke(this, name, seconds, [p] { ui::SetShown(p->chatBubble, false); });
}

void ChatPart::ClearContent() {
    table_.Loop().Invoke(this, "ClearChatDataContent", kClearDelay, [this] {
        if (!contentHolder_) return;
        // Rows are collected first and detached afterwards, because detaching changes the child
        // list being walked. The row template is spared, as later lines are cloned from it.
        std::vector<Element*> rows;
        for (const auto& c : contentHolder_->children()) {
            if (c.get() != rowTemplate_) rows.push_back(c.get());
        }
        for (Element* r : rows) r->Detach();
    });
}

}  // namespace mirvo
