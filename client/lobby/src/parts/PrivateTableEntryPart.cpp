/*
 * Takes the player from the lobby to a private table, either by creating one or by accepting an
 * invitation. Both ways pass through the sign-in and permission check of social, and the first
 * argument of that check tells them apart: true for creating, false for joining. For creation,
 * SetPotLevels fills three parallel lists of boot, bet and pot that currentPotIndex_ selects from,
 * so it has to succeed before the set-up popup is shown. For invitations, the server's list
 * becomes rows with their own buttons, and the acknowledgement of an accepted one ends in
 * JoinPrivateTable. Choices are passed on through the shared GLOBALS.
 */
#include "mirvo/lobby/parts/PrivateTableEntryPart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "mirvo/core/Decode.h"
#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/lobby/parts/TableEntryPart.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/table/parts/SeatsPart.h"

namespace mirvo {

namespace {

// Invokes are cancelled by owner and name, so each timer needs a name of its own; sharing one
// would let a popup stop the timer of the other.
constexpr const char* kFullIssueInvoke = "HideFullJoiningIssue";
constexpr const char* kEmptyIssueInvoke = "HideEmptyJoiningIssue";
constexpr const char* kAttentionInvoke = "InvitationsAttention";
constexpr double kAttentionEverySeconds = 2.0;

// A whole number of a record, as text or number, clamped to 32 bits; 0 when absent or not a number.
std::int32_t IntOf(const Json& object, std::string_view key) {
    const Json* v = json::Find(object, key);
    if (!v) return 0;
    // Fractions such as 3.5 are neither integers nor strings and give 0.
    if (v->is_number_integer()) return ToInt32(json::AsInt(*v));
    if (!v->is_string()) return 0;
    const std::string& s = v->get_ref<const std::string&>();
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole string has to be a number. "42" gives 42, while "42a", " 42" and the empty string
    // give 0, since from_chars skips no spaces and end must reach the last character. Text too
    // large for 64 bits also gives 0 through ec.
    return ec == std::errc() && end == s.data() + s.size() ? ToInt32(n) : 0;
}

// Prefers the typed text and falls back to the displayed text when the element has no input
// component.
std::string FieldText(const Element* field) {
    if (!field) return {};
    if (field->input) return field->input->text;
    return field->text ? field->text->text : std::string();
}

}  // namespace

PrivateTableEntryPart::PrivateTableEntryPart(LobbyContext& lobby, TableSeating& table, TableEntryPart& entry,
                                             std::function<void()> goToGamePlayScreen)
    : lobby_(lobby), table_(table), entry_(entry), goToGamePlayScreen_(std::move(goToGamePlayScreen)) {}

// The attention loop and the popup timers call back into this part, so they must not outlive it.
PrivateTableEntryPart::~PrivateTableEntryPart() {
    lobby_.Loop().CancelInvokes(this);
}

void PrivateTableEntryPart::Bind() {
    auto f = [this](std::string_view n) { return lobby_.Find(n); };
    setPrivateTablePopup_ = f("setPrivateTablePopup");
    playWithFacebookFriendsPopup_ = f("playWithFacebookFriendsPopup");
    fbPermissionPopup_ = f("FBPermissionPopup");
    fbFriendsPermPopup_ = f("FBFriendsPermPopup");
    fbEmailPermPopup_ = f("FBEmailPermPopup");
    fbPFriendsMsgPopup_ = f("FBPFriendsMsgPopup");
    fullJoiningIssuePopup_ = f("privateTableFullJoiningIssuePopup");
    emptyJoiningIssuePopup_ = f("privateTableEmptyJoiningIssuePopup");
    maxBlindInputField_ = f("maxBlindInputField");
    userBalanceText_ = f("userBalanceSetPrivateTablePopupText");
    maxBetText_ = f("maxBetText");
    bootAmountText_ = f("bootAmountText");
    potLimitText_ = f("potLimitText");
    minPotValueText_ = f("minPotValueText");
    maxPotValueText_ = f("maxPotValueText");
    potSlider_ = f("potSlider");
    limitBtn_ = f("limitBtnSetPrivateTable");
    noLimitBtn_ = f("noLimitBtnSetPrivateTable");
    alertText_ = f("setupPvtTableAlertText");
    invitationsPopup_ = f("pvtTableInvitationsPopup");
    invitationsBtn_ = f("showPvtTableInvitationsBtn");
    // The button may go by either of two names in the layout; the second is tried when the first
    // is not found.
    if (!invitationsBtn_) invitationsBtn_ = f("showPvtInvitationsBtn");
    counterBG_ = f("showPvtTableInvitationsCounterBG");
    counterText_ = f("showPvtTableInvitationsCounterText");
    invitationsParent_ = f("pvtTableInvitationsDataParent");
    invitationRowPrefab_ = f("pvtTableInvitationRowPrefab");
    invitationsMessageText_ = f("pvtTableInvitationsMessageText");

    lobby_.BindTouch("privateTableBtn", [this] { OnPrivateYaarDost(); });
    lobby_.BindTouch(invitationsBtn_, [this] { OnPrivateTableInvitationsBtn(); });
    lobby_.Bind("playWithFacebookFriendsLoginBtn", [this] { OnLoginWithFBForSetPrivateTable(); });
    lobby_.Bind("playWithFacebookFriendsPopupCloseBtn", [this] { HidePlayWithFacebookFriendsPopup(); });
    // One handler serves the three allow buttons, since the check it repeats finds out by itself
    // what to ask for next.
    for (const char* allow :
         {"FBPermissionPopupAllowBtn", "FBFriendsPermPopupAllowBtn", "FBEmailPermPopupAllowBtn"})
        lobby_.Bind(allow, [this] { OnAllowPermssions(); });
    lobby_.Bind("FBPermissionPopupNotAllowBtn", [this] { OnNotAllowPermssions(); });
    lobby_.Bind("FBPermissionPopupCloseBtn", [this] { OnNotAllowPermssions(); });
    lobby_.Bind("FBEmailPermPopupCloseBtn", [this] { QuitFBEmailPermPopup(); });
    lobby_.Bind("FBFriendsPermPopupCloseBtn", [this] { QuitFBFriendsPermPopup(); });
    lobby_.Bind("FBPFriendsMsgPopupCloseBtn", [this] { QuitFBPFriendsMsgPopup(); });
    lobby_.Bind("FBPFriendsMsgPopupOkBtn", [this] { QuitFBPFriendsMsgPopup(); });
    lobby_.Bind("privateTableFullJoiningIssuePopupOkBtn",
                [this] { lobbyui::SetShown(fullJoiningIssuePopup_, false); });
    lobby_.Bind("privateTableEmptyJoiningIssuePopupOkBtn",
                [this] { lobbyui::SetShown(emptyJoiningIssuePopup_, false); });

    lobby_.Bind("setupPvtTableBoxCloseBtn", [this] { HideSetPrivateTablePopup(); });
    lobby_.Bind("createTableSetPrivateTableBtn", [this] { OnCreateTable_SetUpPrivateTable(); });
    lobby_.Bind("getChipsSetPrivateTableBtn", [this] { OnGetChips_SetUpPrivateTable(); });
    // The two buttons act as a pair of radio buttons over a method that toggles. Each toggles when
    // the other choice is active, so a tap on the choice already made changes nothing.
    lobby_.Bind("limitBtnSetPrivateTable", [this] {
        if (!lobby_.Globals().currGameIsLimitTable) OnLimitOrNoLimitForPrivateTable();
    });
    lobby_.Bind("noLimitBtnSetPrivateTable", [this] {
        if (lobby_.Globals().currGameIsLimitTable) OnLimitOrNoLimitForPrivateTable();
    });
    if (potSlider_) {
        // The slider component is created when the element lacks one, so the callback has a place
        // to live. SetPotLevels later sets its range.
        auto& s = potSlider_->slider ? *potSlider_->slider : potSlider_->slider.emplace();
        s.wholeNumbers = true;
        s.onValueChanged = [this](float) { OnPotValueChanged(); };
    }
    if (maxBlindInputField_) {
        auto& in =
            maxBlindInputField_->input ? *maxBlindInputField_->input : maxBlindInputField_->input.emplace();
        // Integer content and a single character narrow the typing to one digit. The real range
        // check is CheckingMaxBlindValidation, since "0" still gets through here.
        in.content = InputContent::Integer;
        in.characterLimit = 1;
    }

    lobby_.Bind("pvtTableInvitationsBoxCloseBtn", [this] { HidePrivateTableInvitationsPopup(); });
    // Refresh is the same call as opening: it clears the rows and asks the server again.
    lobby_.Bind("pvtTableInvitationsRefreshBtn", [this] { ShowPrivateTableInvitationsPopup(); });

    // The row prefab is hidden along with the popups because it serves as the source for clones.
    for (Element* p : {setPrivateTablePopup_, playWithFacebookFriendsPopup_, fbPermissionPopup_,
                       fbFriendsPermPopup_, fbEmailPermPopup_, fbPFriendsMsgPopup_, fullJoiningIssuePopup_,
                       emptyJoiningIssuePopup_, invitationsPopup_, counterBG_, invitationRowPrefab_})
        lobbyui::SetShown(p, false);
}

std::string PrivateTableEntryPart::Money(Chips amount) const {
    return lobby_.Globals().myCurrency + FormatAmount(amount);
}

// ---- Entering private play

void PrivateTableEntryPart::OnPrivateYaarDost() {
    if (!lobby_.Online()) return;
    if (!social || !social->SignedInToSocial()) {
        ShowPlayWithFacebookFriendsPopup();
        return;
    }
    lobby_.Globals().gameMode = GameMode::PrivateYaarDost;
    social->FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(true, false, Json());
}

void PrivateTableEntryPart::ShowPlayWithFacebookFriendsPopup() {
    lobbyui::SetShown(playWithFacebookFriendsPopup_, true);
}

void PrivateTableEntryPart::HidePlayWithFacebookFriendsPopup() {
    lobbyui::SetShown(playWithFacebookFriendsPopup_, false);
}

void PrivateTableEntryPart::OnLoginWithFBForSetPrivateTable() {
    HidePlayWithFacebookFriendsPopup();
    if (!lobby_.Online()) return;
    // Here a missing social means that login cannot be started at all, so the player gets a
    // message instead of the login popup again.
    if (!social) {
        lobby_.ShowSuccessPopup(lobby_.Msg("failed_connect_with_facebook_alert"_msg));
        return;
    }
    lobby_.Globals().gameMode = GameMode::PrivateYaarDost;
    social->FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(true, false, Json());
}

// ---- Permission popups

void PrivateTableEntryPart::ShowPermissionPopup(PermissionPopup which) {
    // Stays null for a value that the switch does not name.
    Element* popup = nullptr;
    switch (which) {
        case PermissionPopup::EmailAndFriends:
            popup = fbPermissionPopup_;
            break;
        case PermissionPopup::Friends:
            popup = fbFriendsPermPopup_;
            break;
        case PermissionPopup::Email:
            popup = fbEmailPermPopup_;
            break;
        case PermissionPopup::FriendsMessage:
            popup = fbPFriendsMsgPopup_;
            break;
    }
    // The permission check may have been started behind the loading popup, and the question needs
    // an answer before anything goes on.
    lobby_.HideLoadingPopup();
    lobbyui::SetShown(popup, true);
}

void PrivateTableEntryPart::OnAllowPermssions() {
    // The handler does not know which of the three popups was answered, so it hides them together.
    for (Element* p : {fbPermissionPopup_, fbFriendsPermPopup_, fbEmailPermPopup_})
        lobbyui::SetShown(p, false);
    if (!social) return;
    // Repeats the check with the second argument true, which the other calls here leave false. The
    // fromTableCreator flag keeps the flow on its way, creating or joining.
    social->FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(fromTableCreator, true, Json());
}

void PrivateTableEntryPart::OnNotAllowPermssions() {
    lobbyui::SetShown(fbPermissionPopup_, false);
}

void PrivateTableEntryPart::QuitFBEmailPermPopup() {
    lobbyui::SetShown(fbEmailPermPopup_, false);
}

void PrivateTableEntryPart::QuitFBFriendsPermPopup() {
    lobbyui::SetShown(fbFriendsPermPopup_, false);
}

void PrivateTableEntryPart::QuitFBPFriendsMsgPopup() {
    lobbyui::SetShown(fbPFriendsMsgPopup_, false);
}

// ---- Set-up

void PrivateTableEntryPart::GetPrivateTableInfo() {
    if (!lobby_.Online()) return;
    HidePlayWithFacebookFriendsPopup();
    WebRequest request{.method = HttpRequest::Method::Get, .path = "me/privatetableinfo", .authorized = true};
    // The reply leads to OnPrivateTableInfoReply, which opens the set-up popup if the stake levels
    // can be used.
    lobby_.Globals().web().Send(request, [this](const WebReply& reply) { OnPrivateTableInfoReply(reply); });
    lobby_.ShowLoadingPopup();
}

void PrivateTableEntryPart::OnPrivateTableInfoReply(const WebReply& reply) {
    // Two kinds of failure are kept apart. When the request itself failed, a retry runs
    // GetPrivateTableInfo again; when the server answered with a false status, its message is
    // shown and no retry is offered.
    if (reply.failed) {
        // Already in the platform log.
        lobby_.OfferRetry(lobby_.Msg("private_table_info_unavailable"_msg),
                          [this] { GetPrivateTableInfo(); });
        return;
    }
    lobby_.HideLoadingPopup();
    if (!reply.status) {
        std::string text = lobby_.Globals().GetLangMessage(reply.message);
        // A message that has no text in the language tables falls back to the general one, so the
        // popup is not blank.
        lobby_.ShowSuccessPopup(text.empty() ? lobby_.Msg("private_table_info_unavailable"_msg) : text);
        return;
    }
    // SetPotLevels has already told the player when it returns false, so nothing is added here.
    if (!SetPotLevels(reply.data)) return;
    ShowSetPrivateTablePopup();
}

// Rebuilds the stake levels from the reply and resets slider, blind field and labels to match.
// Returns false, after a message to the player, when no level can be used; the lists are then
// empty, and the methods that read them return early.
bool PrivateTableEntryPart::SetPotLevels(const Json& data) {
    GLOBALS& g = lobby_.Globals();
    bootAmountValueList_.clear();
    maxBetValueList_.clear();
    potLimitValueList_.clear();
    if (data.is_array()) {
        for (const Json& level : data) {
            if (!level.is_object()) continue;
            const auto boot = ReadAmountIfValid(level, "boot", g.logger());
            const auto bet = ReadAmountIfValid(level, "bet", g.logger());
            const auto pot = ReadAmountIfValid(level, "pot", g.logger());
            // A level without a usable boot cannot be played.
            if (!boot || *boot <= 0) continue;
            // The three lists grow together, which keeps one index valid for all of them. A
            // missing bet or pot is therefore stored as 0 and not skipped. Boots of 100, 0 and 500
            // leave two entries, 100 and 500.
            bootAmountValueList_.push_back(*boot);
            maxBetValueList_.push_back(bet.value_or(0));
            potLimitValueList_.push_back(pot.value_or(0));
        }
    }
    // Has to come before the slider range, because size() - 1 is unsigned and would wrap around to
    // a huge value for an empty list.
    if (bootAmountValueList_.empty()) {
        g.logger().Write("me/privatetableinfo holds no stake level");
        lobby_.ShowSuccessPopup(lobby_.Msg("private_table_info_unavailable"_msg));
        return false;
    }
    if (potSlider_) {
        auto& s = potSlider_->slider ? *potSlider_->slider : potSlider_->slider.emplace();
        s.minValue = 0;
        // One slider step stands for one level, so 5 levels give the positions 0 to 4.
        s.maxValue = static_cast<float>(bootAmountValueList_.size() - 1);
        s.wholeNumbers = true;
        s.value = 0;
    }
    if (maxBlindInputField_) {
        // The blind of the last table is offered again. With none set the field stays empty, and
        // the player has to type a number before creating a table.
        const std::string blind = g.currGameMaxBlind > 0 ? std::to_string(g.currGameMaxBlind) : std::string();
        if (maxBlindInputField_->input) maxBlindInputField_->input->text = blind;
        maxBlindInputField_->SetText(blind);
    }
    // The labels show the first and the last level. Nothing is sorted here, so they are the lowest
    // and highest as long as the reply runs from low to high.
    lobbyui::SetText(minPotValueText_, Money(bootAmountValueList_.front()));
    lobbyui::SetText(maxPotValueText_, Money(bootAmountValueList_.back()));
    currentPotIndex_ = 0;
    // Called directly so that the boot amount and the texts follow the reset without relying on
    // the slider's own callback.
    OnPotValueChanged();
    return true;
}

// Expects the lists from SetPotLevels. The popup opens on the first level, with the current
// balance and the limit choice taken from the globals.
void PrivateTableEntryPart::ShowSetPrivateTablePopup() {
    GLOBALS& g = lobby_.Globals();
    lobbyui::SetShown(setPrivateTablePopup_, true);
    lobbyui::SetText(userBalanceText_, Money(g.myBalance));
    if (potSlider_ && potSlider_->slider) potSlider_->slider->value = 0;
    OnPotValueChanged();
    SetCheckBoxes(g.currGameIsLimitTable);
}

void PrivateTableEntryPart::HideSetPrivateTablePopup() {
    lobbyui::SetShown(setPrivateTablePopup_, false);
}

void PrivateTableEntryPart::SetCheckBoxes(bool limit) {
    const char* filled = "FilledGreenBox";
    const char* empty = "EmptyGreenBox";
    // The two boxes get opposite values from the single flag, so exactly one of them is meant to
    // be filled. For limitBtnSetPrivateTable, the child looked for is limitBtnSetPrivateTableBox.
    for (auto [box, on] : {std::pair{limitBtn_, limit}, std::pair{noLimitBtn_, !limit}}) {
        if (!box) continue;
        // The box is the button itself or its "...Box" child beside a label.
        Element* picture = box->Find(box->name + "Box");
        (picture ? picture : box)->Image().sprite = on ? filled : empty;
    }
}

// Turns the slider position into currentPotIndex_ and publishes the boot of that level. This is
// where the index changes after a reset, and the clamp keeps it inside the lists.
void PrivateTableEntryPart::OnPotValueChanged() {
    if (bootAmountValueList_.empty()) return;
    const float position = potSlider_ && potSlider_->slider ? potSlider_->slider->value : 0.0f;
    const int last = static_cast<int>(bootAmountValueList_.size()) - 1;
    // With 3 levels, last is 2: position 1.0 gives 1, and a stray 5.0 gives 2. Rounding keeps a
    // value like 0.9999 from being cut to 0.
    currentPotIndex_ = std::clamp(static_cast<int>(std::lround(position)), 0, last);
    lobby_.Globals().currGameBootAmountForPvtTable =
        bootAmountValueList_[static_cast<std::size_t>(currentPotIndex_)];
    DrawStakeTexts();
}

// Shows the texts for the current level. With the limit on, bet and pot are amounts; otherwise
// both show the no-limit text, while the boot applies in either case.
void PrivateTableEntryPart::DrawStakeTexts() {
    if (bootAmountValueList_.empty()) return;
    GLOBALS& g = lobby_.Globals();
    // The index is within range here because OnPotValueChanged clamps it, and the lists are known
    // not to be empty.
    const auto i = static_cast<std::size_t>(currentPotIndex_);
    if (g.currGameIsLimitTable) {
        lobbyui::SetText(maxBetText_, Money(maxBetValueList_[i]));
        lobbyui::SetText(potLimitText_, Money(potLimitValueList_[i]));
    } else {
        lobbyui::SetText(maxBetText_, lobby_.Msg("nolimit_text"_msg));
        lobbyui::SetText(potLimitText_, lobby_.Msg("nolimit_text"_msg));
    }
    lobbyui::SetText(bootAmountText_, Money(bootAmountValueList_[i]));
}

void PrivateTableEntryPart::OnLimitOrNoLimitForPrivateTable() {
    GLOBALS& g = lobby_.Globals();
    g.currGameIsLimitTable = !g.currGameIsLimitTable;
    // Saved as 1 or 0 right away, so the choice is kept even if the player closes the popup
    // without creating a table.
    Set(g.store(), keys::currGameIsLimitTable, g.currGameIsLimitTable ? 1 : 0);
    SetCheckBoxes(g.currGameIsLimitTable);
    DrawStakeTexts();
}

// Accepts a whole number from 1 to kMaxBlindLimit and shows an alert for anything else. Empty
// text, "0" and "3x" fail: the first has no digits, the second is below 1, and the third leaves
// end short of the last character.
bool PrivateTableEntryPart::CheckingMaxBlindValidation() {
    const std::string text = FieldText(maxBlindInputField_);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool ok = !text.empty() && ec == std::errc() && end == text.data() + text.size() && value >= 1 &&
                    value <= kMaxBlindLimit;
    if (!ok)
        lobby_.Globals().ShowMyAlertMsg(alertText_, lobby_.Msg("max_blind_must_greater_zero"_msg), kAlertRed,
                                        kAlertSeconds);
    return ok;
}

// Copies the choices into the globals and starts the table. The checks run from cheap to final:
// connection, blind, levels and then balance; the popup closes after the last has passed, so a
// refused player can still change the stake.
void PrivateTableEntryPart::OnCreateTable_SetUpPrivateTable() {
    if (!lobby_.Online()) return;
    if (!CheckingMaxBlindValidation()) return;
    if (bootAmountValueList_.empty()) return;
    GLOBALS& g = lobby_.Globals();
    const auto i = static_cast<std::size_t>(currentPotIndex_);
    // The same text was parsed in full by CheckingMaxBlindValidation, so stoi does not throw here.
    g.currGameMaxBlind = std::stoi(FieldText(maxBlindInputField_));
    g.currGameMaxBet = maxBetValueList_[i];
    g.currGameBootAmount = bootAmountValueList_[i];
    g.currGameBootAmountForPvtTable = bootAmountValueList_[i];
    g.currGamePotLimit = potLimitValueList_[i];
    // Compares against the boot of the chosen level, which is why the globals are filled before
    // this line.
    if (!entry_.CheckForEnoughBalance(g.currGameBootAmountForPvtTable)) return;
    HideSetPrivateTablePopup();
    // The table is made with the limit chosen in the popup.
    entry_.SelectTableOrPlayTeenPatti(GameMode::PrivateYaarDost);
}

void PrivateTableEntryPart::OnGetChips_SetUpPrivateTable() {
    entry_.OnGetMoreChips();
}

// ---- Invitations

void PrivateTableEntryPart::OnPrivateTableInvitationsBtn() {
    if (!lobby_.Online()) return;
    // Marks that the player opened the list by the button. Nothing below sets it back, and
    // HidePrivateTableInvitationsPopup brings the button back once it is set.
    isPrivateTableInvitationsPopupOpen_ = true;
    ShowPrivateTableInvitationsPopup();
}

void PrivateTableEntryPart::ShowPrivateTableInvitationsPopup() {
    // Hiding first drops the old rows, the badge and the attention animation. The lines below then
    // show the popup again, to be filled when HandlePvtTableInvitations gets the list.
    HidePrivateTableInvitationsPopup();
    if (!lobby_.Online()) return;
    GLOBALS& g = lobby_.Globals();
    if (MySocketManager* m = lobby_.Net()) m->GetPvtTableInvitationsFromGlobal(g.myUserId);
    lobbyui::SetShown(invitationsMessageText_, false);
    lobbyui::SetShown(invitationsPopup_, true);
    // Comes after the hide above, which may have just shown the button; the other order would
    // leave it visible beside the open popup.
    lobbyui::SetShown(invitationsBtn_, false);
}

void PrivateTableEntryPart::HidePrivateTableInvitationsPopup() {
    if (isPrivateTableInvitationsPopupOpen_) lobbyui::SetShown(invitationsBtn_, true);
    lobbyui::SetShown(invitationsPopup_, false);
    for (Element* row : InvitationRows()) row->Detach();
    lobbyui::SetShown(counterBG_, false);
    StopAttention();
}

// Returns a separate list of pointers, so callers can detach rows while looping over it. The
// prefab is left out, as it may share the parent and is needed for later clones.
std::vector<Element*> PrivateTableEntryPart::InvitationRows() const {
    std::vector<Element*> rows;
    if (!invitationsParent_) return rows;
    for (const auto& c : invitationsParent_->children())
        if (c.get() != invitationRowPrefab_) rows.push_back(c.get());
    return rows;
}

// Replaces the rows with those of the server's list. Records are read and filtered first, because
// the count, the badge and the empty message depend on how many can be answered and not on how
// many were sent.
void PrivateTableEntryPart::HandlePvtTableInvitations(const Json& invitationData) {
    for (Element* row : InvitationRows()) row->Detach();
    std::vector<PvtTableInvitationData> records;
    if (invitationData.is_array()) {
        for (const Json& entry : invitationData) {
            if (!entry.is_object()) continue;
            PvtTableInvitationData r;
            r.userId = IntOf(entry, "user_id");
            r.ownerId = IntOf(entry, "owner_id");
            r.tableId = IntOf(entry, "table_id");
            r.userName = json::Text(entry, "username");
            r.profilePicUrl = json::Text(entry, "avatar");
            r.bootAmount = ReadAmount(entry, "boot_amount", lobby_.Globals().logger());
            r.invitationTime = json::Text(entry, "created_at");
            // An invitation that names no table cannot be answered.
            if (r.tableId <= 0) continue;
            records.push_back(std::move(r));
        }
    } else {
        // A reply of another shape is logged and then treated like an empty list.
        lobby_.Globals().logger().Write("pvtTableInvitations is not a list: " + json::Dump(invitationData));
    }
    totalPvtTableInvitationsCount_ = static_cast<int>(records.size());
    if (records.empty()) {
        lobbyui::SetText(invitationsMessageText_, lobby_.Msg("no_private_table_invitations"_msg));
        lobbyui::SetShown(invitationsMessageText_, true);
        return;
    }
    lobbyui::SetShown(invitationsMessageText_, false);
    RefreshPvtTableInvitationCount(totalPvtTableInvitationsCount_);
    // The count and badge above do not need the row elements, so they are updated even when the
    // layout has none.
    if (!invitationsParent_ || !invitationRowPrefab_) return;
    GLOBALS& g = lobby_.Globals();
    for (const PvtTableInvitationData& r : records) {
        auto row = invitationRowPrefab_->Clone();
        row->SetActive(true);
        row->scale = {1, 1};
        // The row carries the owner's id as its name, and RemoveRowsOf finds it by that: an
        // ownerId of 42 gives a row named "42".
        row->name = std::to_string(r.ownerId);
        Element* added = invitationsParent_->AddChild(row);
        lobbyui::SetText(added->Find("pvtInvitationName"), "<B>" + r.userName + "</B>");
        lobbyui::SetText(added->Find("pvtInvitationBoot"), "Boot Amount : " + Money(r.bootAmount));
        lobbyui::SetText(added->Find("pvtInvitationTime"), r.invitationTime);
        DrawAvatar(g, added->Find("pvtInvitationPic"), r.profilePicUrl);
        // The buttons hold their own copy of the record, since records is gone when this method
        // returns.
        if (Element* accept = added->Find("pvtInvitationAcceptBtn"))
            accept->Button().onClick = [this, r] { OnAcceptPvtTableInvitation(r); };
        if (Element* decline = added->Find("pvtInvitationDeclineBtn"))
            decline->Button().onClick = [this, r] { OnDeclinePvtTableInvitation(r); };
    }
}

// Sets the count and keeps badge and animation in step with it. A negative count is taken as 0.
void PrivateTableEntryPart::RefreshPvtTableInvitationCount(int count) {
    totalPvtTableInvitationsCount_ = std::max(0, count);
    // No badge and no attention for nothing to answer.
    if (totalPvtTableInvitationsCount_ == 0) {
        lobbyui::SetShown(counterBG_, false);
        StopAttention();
        return;
    }
    lobbyui::SetText(counterText_, std::to_string(totalPvtTableInvitationsCount_));
    lobbyui::SetShown(counterBG_, true);
    StartAttention();
}

void PrivateTableEntryPart::StartAttention() {
    // Starting twice must not set up a second chain of timed calls, so a running animation is left
    // as it is.
    if (attention_) return;
    attention_ = true;
    Attention();
}

// Moves the button and then schedules itself again after kAttentionEverySeconds, until
// StopAttention clears the flag. While the button is hidden the timer goes on without the
// movement, so it resumes when the button returns.
void PrivateTableEntryPart::Attention() {
    if (!attention_) return;
    if (invitationsBtn_ && invitationsBtn_->ActiveInHierarchy()) {
        // An earlier tween on the button is ended first, so that the scale changes do not pile up.
        lobby_.Loop().tweens().Kill(invitationsBtn_, true);
        lobby_.Loop().tweens().PunchScale(invitationsBtn_->shared_from_this(), {0.15f, 0.15f}, 0.6);
    }
    lobby_.Loop().Invoke(this, kAttentionInvoke, kAttentionEverySeconds, [this] { Attention(); });
}

void PrivateTableEntryPart::StopAttention() {
    // The flag makes a late Attention call return at once, and CancelInvoke removes the next one
    // from the loop. The tween is ended as well, so the button does not go on moving.
    attention_ = false;
    lobby_.Loop().CancelInvoke(this, kAttentionInvoke);
    if (invitationsBtn_) lobby_.Loop().tweens().Kill(invitationsBtn_, true);
}

// Removes the rows of one owner by name. With countDown the total drops by one for each removed
// row, so an owner with two rows lowers it by 2.
void PrivateTableEntryPart::RemoveRowsOf(std::int32_t ownerId, bool countDown) {
    const std::string name = std::to_string(ownerId);
    for (Element* row : InvitationRows()) {
        if (row->name != name) continue;
        row->Detach();
        if (countDown) --totalPvtTableInvitationsCount_;
    }
}

void PrivateTableEntryPart::OnAcceptPvtTableInvitation(const PvtTableInvitationData& userData) {
    if (!lobby_.Online()) return;
    if (MySocketManager* m = lobby_.Net())
        m->SendAcceptPvtTableInvitationToGlobal(userData.userId, userData.tableId, "accepted");
    // The id is passed by value and userData is not read afterwards: it refers to the copy held by
    // the row's button, which may go away with the row. No counting down is needed, since the
    // popup is closed next.
    RemoveRowsOf(userData.ownerId, false);
    HidePrivateTableInvitationsPopup();
    // Stays up until HandlePvtTableResponseACK receives the server's answer.
    lobby_.ShowLoadingPopup();
}

void PrivateTableEntryPart::OnDeclinePvtTableInvitation(const PvtTableInvitationData& userData) {
    if (!lobby_.Online()) return;
    if (MySocketManager* m = lobby_.Net())
        m->SendAcceptPvtTableInvitationToGlobal(userData.userId, userData.tableId, "declined");
    // The popup stays open after a decline, so the count has to follow the rows and the empty
    // message appears with the last one.
    RemoveRowsOf(userData.ownerId, true);
    if (totalPvtTableInvitationsCount_ <= 0) {
        totalPvtTableInvitationsCount_ = 0;
        lobbyui::SetText(invitationsMessageText_, lobby_.Msg("no_private_table_invitations"_msg));
        lobbyui::SetShown(invitationsMessageText_, true);
    }
}

// Handles the server's answer to an accepted invitation. A status whose text is not "true" counts
// as a refusal and ends with a message; otherwise the acknowledgement goes on to the permission
// check, or straight to JoinPrivateTable when there is no social.
void PrivateTableEntryPart::HandlePvtTableResponseACK(const Json& ackData) {
    lobby_.HideLoadingPopup();
    if (json::Text(ackData, "status") != "true") {
        lobby_.Globals().logger().Write("There are no any players on the table... You are Alone...");
        // The invitee is told why: the invitation expired, the table is gone, no chips, ...
        std::string text = lobby_.Globals().GetLangMessage(json::Text(ackData, "message"));
        if (text.empty()) text = lobby_.Msg("invitation_not_found"_msg);
        lobby_.ShowSuccessPopup(text);
        return;
    }
    lobby_.Globals().gameMode = GameMode::PrivateYaarDost;
    if (!social) {
        JoinPrivateTable(ackData);
        return;
    }
    // The first argument is false because this is a join. The acknowledgement travels along, as it
    // holds the table to be joined.
    social->FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(false, false, ackData);
}

void PrivateTableEntryPart::ShowTimedPopup(Element* popup, const char* invokeName) {
    lobbyui::SetShown(popup, true);
    // Cancelling first restarts the time when the popup is shown again; otherwise the earlier
    // timer would hide it too soon.
    lobby_.Loop().CancelInvoke(this, invokeName);
    lobby_.Loop().Invoke(this, invokeName, kJoiningIssueSeconds,
                         [popup] { lobbyui::SetShown(popup, false); });
}

// Enters the table described in the acknowledgement. The order matters: seating and mode are
// recorded first, then the screen changes, then the server is told, and last the table is drawn
// with the welcome message.
void PrivateTableEntryPart::JoinPrivateTable(const Json& ackData) {
    lobby_.ShowLoadingPopup();
    GLOBALS& g = lobby_.Globals();
    const Json* data = json::Find(ackData, "data");
    // Missing data or data of another type becomes an empty object, so the ids below read as 0 and
    // the join is refused.
    const Json record = data && data->is_object() ? *data : Json::object();
    const std::int32_t tableId = IntOf(record, "id");
    const std::int32_t playerIndex = IntOf(record, "playerIndex");
    const std::int32_t players = IntOf(record, "players_count");
    // Valid ids start at 1. Without them the player count picks the explanation: 0, which is also
    // what an absent count reads as, shows the empty-table popup, and kFullTablePlayers or more
    // the full-table popup. For counts in between, just the loading popup is closed.
    if (tableId <= 0 || playerIndex <= 0) {
        if (players == 0)
            ShowTimedPopup(emptyJoiningIssuePopup_, kEmptyIssueInvoke);
        else if (players >= kFullTablePlayers)
            ShowTimedPopup(fullJoiningIssuePopup_, kFullIssueInvoke);
        lobby_.HideLoadingPopup();
        return;
    }
    g.seating.JoinedTable(tableId, playerIndex);
    g.gameMode = GameMode::PrivateYaarDost;
    // The boot is replaced when the record holds a valid one; otherwise the earlier value stays.
    if (const auto boot = ReadAmountIfValid(record, "boot_amount", g.logger())) g.currGameBootAmount = *boot;
    HidePrivateTableInvitationsPopup();
    if (goToGamePlayScreen_) goToGamePlayScreen_();
    if (MySocketManager* m = lobby_.Net()) {
        // The namespace belongs to one table, "/table-7" for id 7, and is set before the player's
        // data is sent so that the message is meant for that table.
        m->SetNamespaceForSocket("/table-" + std::to_string(tableId));
        m->SendMyPlayerUserIdToServer(g.myUserId, g.myPlayerIndex, g.myUserName, g.myBalance, g.myAvatarUrl,
                                      false);
    }
    table_.SeatInEmptySeat();
    table_.DisplayDealerMessage(g.GetLangMessage("welcome_@@_wait_untill_start_new_round"_msg,
                                                 MessageArgs{.firstUser = g.myUserName}));
    lobby_.HideLoadingPopup();
}

}  // namespace mirvo
