// The private table: the information popup and inviting friends.

#include "mirvo/table/parts/PrivateTablePart.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/table/parts/ChatPart.h"

namespace mirvo {

namespace {

// Handles the private table's information popup and the list of friends who can be invited to it.
// SetMyFBFriendList builds one row per friend by cloning a template that sits in the same parent,
// so the loops over the rows have to skip that template. In a row, child 2 is the invite button
// and child 3 the mark that replaces it once the invite is sent. A refused invite swaps them back
// and shows the reason. Searching only shows and hides rows already built, using the lower-case
// name stored on each.
std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold in non-ASCII text. Conversion is byte by byte, so multi-byte letters
    // are not folded as letters.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Friend ids go into a picture address: digits, letters, '_' and '-' only.
bool SafeId(const std::string& id) {
    // The length limit is inclusive: 64 characters pass and 65 do not. "user_42" passes, while
    // "a/b" fails on the slash and an empty id fails at once.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}
}  // namespace

PrivateTablePart::PrivateTablePart(TableContext& table, ChatPart& chat) : table_(table), chat_(chat) {}

// The timer that hides the information popup captures this object, so it is cancelled before the
// object goes.
PrivateTablePart::~PrivateTablePart() {
    table_.Loop().CancelInvokes(this);
}

void PrivateTablePart::Bind() {
    privateTableInfoPopup_ = table_.Find("privateTableInfoPopup");
    myFBFriendPopup_ = table_.Find("myFBFriendPopup");
    showMyFBFriendsBtn_ = table_.Find("showMyFriendsBtn");
    changePvtTableVariationTypeBtn_ = table_.Find("changePvtTableVariationTypeBtn");
    myFBFriendsDataParent_ = table_.Find("myFBFriendsDataParent");
    myFBFriendDataPrefab_ = table_.Find("myFBFriendDataPrefab");
    searchMyFBFriendsInputField_ = table_.Find("searchMyFBFriendsInputField");
    table_.Bind("myFBFriendPopupCloseBtn", [this] { HideMyFBFriendsPopup(); });
    table_.Bind("showMyFriendsBtn", [this] { ShowMyFBFriendsPopup(); });
    // The element may come without an input component; one is created then, so that the handlers
    // have somewhere to live.
    if (searchMyFBFriendsInputField_) {
        auto& in = searchMyFBFriendsInputField_->input ? *searchMyFBFriendsInputField_->input
                                                       : searchMyFBFriendsInputField_->input.emplace();
        in.onValueChanged = [this](const std::string& text) { OnEditSearchFBFriends(text); };
        in.onEndEdit = [this](const std::string& text) { OnSearchFBFriends(text); };
    }
}

// On a private table the variation button keeps the state it had, since only
// SetChangeVariationTypeBtn knows whether the player is the owner. On other tables both buttons
// are hidden.
void PrivateTablePart::OnTableShown(bool isPrivateTable) {
    ui::SetShown(showMyFBFriendsBtn_, isPrivateTable);
    ui::SetShown(changePvtTableVariationTypeBtn_,
                 isPrivateTable && ui::Shown(changePvtTableVariationTypeBtn_));
}

// Showing the button to the owner also makes it clickable again, in case it had been disabled
// earlier.
void PrivateTablePart::SetChangeVariationTypeBtn(bool isOwner) {
    ui::SetShown(changePvtTableVariationTypeBtn_, isOwner);
    if (isOwner && changePvtTableVariationTypeBtn_)
        changePvtTableVariationTypeBtn_->Button().interactable = true;
}

void PrivateTablePart::SetMyFBFriendPopupShown(bool on) {
    ui::SetShown(myFBFriendPopup_, on);
}

void PrivateTablePart::ShowPrivateTableInfoPopup() {
    const GLOBALS& g = table_.Globals();
    ui::SetText(table_.Find("pvtTableBootAmountText"), table_.Money(g.currGameBootAmount));
    ui::SetText(table_.Find("pvtTablePotLimitText"), table_.Money(g.currGamePotLimit));
    ui::SetText(table_.Find("pvtTableMaxBetText"), table_.Money(g.currGameMaxBet));
    ui::SetText(table_.Find("pvtTableMaxBlindText"), FormatAmount(g.currGameMaxBlind));
    ui::SetShown(privateTableInfoPopup_, true);
    // Dropping the earlier timer makes a second opening last the full kPrivateTableInfoSeconds;
    // otherwise the first timer would close it early.
    table_.Loop().CancelInvoke(this, "HidePrivateTableInfoPopup");
    table_.Loop().Invoke(this, "HidePrivateTableInfoPopup", kPrivateTableInfoSeconds,
                         [this] { HidePrivateTableInfoPopup(); });
}

void PrivateTablePart::HidePrivateTableInfoPopup() {
    // Also called directly, so the pending timer is removed here and cannot fire on a popup opened
    // later.
    table_.Loop().CancelInvoke(this, "HidePrivateTableInfoPopup");
    ui::SetShown(privateTableInfoPopup_, false);
}

// The chat popup closes even when offline; the friends popup then does not open and its button
// stays as it was.
void PrivateTablePart::ShowMyFBFriendsPopup() {
    chat_.HidePopup();
    if (!table_.Online()) return;
    ui::SetShown(myFBFriendPopup_, true);
    ui::SetShown(showMyFBFriendsBtn_, false);
}

// The button that opens the list returns only in the PrivateYaarDost mode. All rows go back to
// offering an invite, so the sent marks do not last beyond one opening of the popup.
void PrivateTablePart::HideMyFBFriendsPopup() {
    if (table_.Globals().gameMode == GameMode::PrivateYaarDost) ui::SetShown(showMyFBFriendsBtn_, true);
    ui::SetShown(myFBFriendPopup_, false);
    ResetAllFriendsSendRequestBtns();
}

std::vector<Element*> PrivateTablePart::FriendRows() const {
    std::vector<Element*> rows;
    if (!myFBFriendsDataParent_) return rows;
    for (const auto& c : myFBFriendsDataParent_->children())
        if (c.get() != myFBFriendDataPrefab_) rows.push_back(c.get());
    return rows;
}

// Replaces the whole list. The old rows are removed before the data is checked, so a reply without
// a "data" array leaves the list empty. Entries that are not objects or have no id are skipped,
// while a friend with no name still gets a row.
void PrivateTablePart::SetMyFBFriendList(const Json& fbFriendsList) {
    if (!myFBFriendsDataParent_ || !myFBFriendDataPrefab_) return;
    // The rows are gathered first and detached afterwards, so the child list is not changed while
    // it is being walked.
    std::vector<Element*> old;
    for (const auto& c : myFBFriendsDataParent_->children())
        if (c.get() != myFBFriendDataPrefab_) old.push_back(c.get());
    for (Element* r : old) r->Detach();
    const Json* data = json::Find(fbFriendsList, "data");
    if (!data || !data->is_array()) return;
    GLOBALS& g = table_.Globals();
    for (const Json& f : *data) {
        if (!f.is_object()) continue;
        const std::string id = json::Text(f, "id");
        const std::string name = json::Text(f, "name");
        if (id.empty()) continue;
        auto row = myFBFriendDataPrefab_->Clone();
        row->SetActive(true);
        row->scale = {1, 1};
        // The row's element name serves as the search key for OnEditSearchFBFriends, which
        // compares in lower case. The visible label is set separately and keeps its capitals.
        row->name = Lower(name);
        Element* added = myFBFriendsDataParent_->AddChild(row);
        if (Element* label = added->Child(1)) label->SetText(ChatPart::PlainChatText(name));
        // An id that fails SafeId only costs the row its picture; the friend is still listed and
        // can be invited.
        if (Element* frame = added->Child(0); frame && frame->Child(0) && SafeId(id))
            g.ConvertUrlToSprite(g.config().GraphPictureUrl(g.isServerLive ? g.serverURI : g.localURI, id),
                                 frame->Child(0));
        if (Element* send = added->Child(2)) {
            send->SetActive(true);
            // The handler belongs to a button inside the row itself, so it holds a plain pointer
            // to the row rather than a shared one, which would keep the row alive through its own
            // child.
            send->Button().onClick = [this, added, id] { OnSendRequestForPvtTable(added, id); };
        }
        ui::SetShown(added->Child(3), false);
    }
}

void PrivateTablePart::OnSendRequestForPvtTable(Element* row, const std::string& friendFBId) {
    if (!table_.Online()) return;
    const GLOBALS& g = table_.Globals();
    // The answer comes later, and SetMyFBFriendList may have removed the row by then. A weak
    // pointer lets the reply find that out instead of using a dead row.
    std::weak_ptr<Element> sentRow = row ? row->weak_from_this() : std::weak_ptr<Element>();
    if (TableChannelMessages* n = table_.Net())
        n->SendPvtTableInviteUserDataToServer(
            friendFBId, g.myUserId, g.myUserName, g.runningGameTableId,
            [this, alive = std::weak_ptr<bool>(alive_), sentRow](const Json& reply) {
                // Checked before this object is touched: alive_ goes with the part, so a reply
                // arriving after that is dropped.
                if (alive.expired()) return;
                OnInviteAnswered(sentRow.lock().get(), reply);
            });
    if (!row) return;
    ui::SetShown(row->Child(2), false);
    ui::SetShown(row->Child(3), true);
}

// Reads an invite reply, given either as an object or as an array whose first item counts. A true
// "status" ends it, since the row already shows the sent mark. Anything else is a refusal: an
// empty array, for example, is no object, gives an empty code and is logged as "no answer". The
// row may be null when the list was rebuilt meanwhile; the alert is still shown.
void PrivateTablePart::OnInviteAnswered(Element* row, const Json& reply) {
    const Json& first = reply.is_array() && !reply.empty() ? reply[0] : reply;
    if (first.is_object() && json::Bool(first, "status")) return;
    const std::string code = first.is_object() ? json::Text(first, "message") : std::string();
    GLOBALS& g = table_.Globals();
    g.logger().Write("pvtTableInvite refused: " + (code.empty() ? std::string("no answer") : code));
    // The friend is offered again, with the reason.
    if (row) {
        ui::SetShown(row->Child(2), true);
        ui::SetShown(row->Child(3), false);
    }
    // A code with no translation falls back to the general text, so the player does not get an
    // empty alert.
    std::string text = g.GetLangMessage(code);
    if (text.empty()) text = table_.Msg("invitation_not_sent"_msg);
    g.ShowMyAlertMsg(table_.Find("myFBFriendAlertText"), text, kAlertRed, kAlertSeconds);
}

void PrivateTablePart::ResetAllFriendsSendRequestBtns() {
    if (!myFBFriendsDataParent_) return;
    for (const auto& r : myFBFriendsDataParent_->children()) {
        if (r.get() == myFBFriendDataPrefab_) continue;
        ui::SetShown(r->Child(2), true);
        ui::SetShown(r->Child(3), false);
    }
}

// Filters on each change of the text. A row stays when its stored name contains the typed text
// anywhere, so "AN" becomes "an" and keeps "daniel". Empty text brings all rows back.
void PrivateTablePart::OnEditSearchFBFriends(const std::string& editedInputData) {
    if (!myFBFriendsDataParent_) return;
    const std::string typed = Lower(editedInputData);
    for (const auto& r : myFBFriendsDataParent_->children()) {
        if (r.get() == myFBFriendDataPrefab_) continue;
        r->SetActive(typed.empty() || r->name.find(typed) != std::string::npos);
    }
}

void PrivateTablePart::OnSearchFBFriends(const std::string& searchedInputData) {
    (void)searchedInputData;  // the list already follows the typing
}

}  // namespace mirvo
