/*
 * Runs the lobby's information popups: support mail, leaderboard, balance and activity, hand
 * ranks, how to play and help, plus the links to the store and terms pages. Bind looks up the
 * elements and attaches the buttons, so it has to run before the other methods have anything to
 * show. The three server requests go through Send, which delays the reply and drops it once the
 * part is destroyed. Both lists keep a ListState that goes from Loading to Rows, Empty or Failed;
 * closing the popup sets Closed, and a reply that finds a state other than Loading is ignored.
 */
#include "mirvo/lobby/parts/InformationPart.h"

#include "mirvo/core/Decode.h"
#include "mirvo/core/FieldChecks.h"
#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/MultiLangualManager.h"

namespace mirvo {

namespace {

constexpr const char* kReplyInvoke = "InformationReply";
// Tells a built-in picture name from an address or path that has to be loaded. With "1" added it
// also names the placeholder, GuestProfilePic_1.
constexpr std::string_view kGuestPicturePrefix = "GuestProfilePic_";

// The typed text of an input field; an element without one reads as empty and ignores writes.
std::string InputText(const Element* field) {
    // The input component is optional on an element, so both the element and its input are tested
    // before the text is read.
    return field && field->input ? field->input->text : std::string();
}

void SetInputText(Element* field, std::string text) {
    if (field && field->input) field->input->text = std::move(text);
}

}  // namespace

InformationPart::InformationPart(LobbyContext& lobby) : lobby_(lobby) {}

// Two kinds of pending work may outlive the part. The flag stops replies that have not arrived
// yet, and CancelInvokes removes the arrived ones that still wait out their delay in the loop.
InformationPart::~InformationPart() {
    *alive_ = false;
    lobby_.Loop().CancelInvokes(this);
}

void InformationPart::Bind() {
    auto f = [this](std::string_view n) { return lobby_.Find(n); };
    pvtTableInvitationsPopup_ = f("pvtTableInvitationsPopup");
    settingPopup_ = f("settingPopup");
    sendEmailPopup_ = f("sendEmailPopup");
    // The fields of the mail form are looked up inside the popup, so without the popup their
    // pointers are not set here. The methods below therefore test a field before they use it.
    if (sendEmailPopup_) {
        userEmailInputFieldSendEmail_ = sendEmailPopup_->Find("userEmailInputFieldSendEmail");
        userMessageInputFieldSendEmail_ = sendEmailPopup_->Find("userMessageInputFieldSendEmail");
        sendEmailAlertMsgText_ = sendEmailPopup_->Find("sendEmailAlertMsgText");
        if (Element* address = sendEmailPopup_->Find("supportEmailText"))
            address->SetText(lobby_.Globals().config().supportEmail);
    }
    leaderboardPopup_ = f("leaderboardPopup");
    leaderboardUserList_ = f("leaderboardUserList");
    leaderboardScrollView_ = f("leaderboardScrollView");
    leaderboardStatusText_ = f("leaderboardStatusText");
    balanceAndActivityPopup_ = f("balanceAndActivityPopup");
    balanceAndActivityBalanceText_ = f("balanceAndActivityBalanceText");
    balanceAndActivityContentParent_ = f("balanceAndActivityContentParent");
    balanceAndActivityRowTemplate_ = f("balanceAndActivityRowTemplate");
    balanceAndActivityScrollView_ = f("balanceAndActivityScrollView");
    balanceAndActivityStatusText_ = f("balanceAndActivityStatusText");
    profileAlertMsgText_ = f("profileAlertMsgText");
    termsAndConditionsPopup_ = f("termsAndConditionsPopup");
    howToPlayPopup_ = f("howToPlayPopup");
    helpAndSupportsPopup_ = f("helpAndSupportsPopup");
    handsRanksPopup_ = f("handsRanksPopup");

    // From the settings popup, which the list popups would otherwise lie under.
    auto fromSettings = [this](void (InformationPart::*open)()) {
        // The returned closure holds the member pointer by value. It hides the settings popup
        // first and opens the target second, so one helper serves the five buttons that lead from
        // settings to a popup.
        return [this, open] {
            lobbyui::SetShown(settingPopup_, false);
            (this->*open)();
        };
    };
    lobby_.BindTouch("settingLeaderboardBtn", fromSettings(&InformationPart::OnLeaderboard));
    lobby_.BindTouch("settingActivityBtn", fromSettings(&InformationPart::OnBalanceAndActivity));
    lobby_.BindTouch("settingHandRanksBtn", fromSettings(&InformationPart::OnHandsRanks));
    lobby_.BindTouch("settingHowToPlayBtn", fromSettings(&InformationPart::ShowHowToPlayPopup));
    lobby_.BindTouch("settingHelpBtn", fromSettings(&InformationPart::ShowHelpAndSupportPopup));
    // Rating and terms open a web address instead of a popup, so they need no fromSettings and
    // leave the settings popup as it is.
    lobby_.BindTouch("settingRateUsBtn", [this] { OnRateUs(); });
    lobby_.BindTouch("settingTermsBtn", [this] { OnTermConditionLink(); });
    lobby_.BindTouch("helpContactSupportBtn", [this] { ShowSendEmailPopup(); });
    lobby_.BindTouch("helpTermsBtn", [this] { ShowTermsAndConditionsPopup(); });
    lobby_.BindTouch("helpRateUsBtn", [this] { OnRateUs(); });
    lobby_.BindTouch("sendSupportMailBtn", [this] { OnSendSupportMail(); });
    lobby_.Bind("sendEmailBoxLobbyScreenCloseBtn", [this] { HideSendEmailPopup(); });
    lobby_.Bind("leaderboardBoxCloseBtn", [this] { HideLeaderboardPopup(); });
    lobby_.Bind("balanceAndActivityBoxCloseBtn", [this] { HideBalanceAndActivityPopup(); });
    lobby_.Bind("termsAndConditionsBoxCloseBtn", [this] { HideTermAndConditionsPopup(); });
    lobby_.Bind("howToPlayBoxCloseBtn", [this] { HideHowToPlayPopup(); });
    lobby_.Bind("helpAndSupportBoxCloseBtn", [this] { HideHelpAndSupportPopup(); });
    lobby_.Bind("handsRanksBoxCloseBtn", [this] { HideHandsRanksPopup(); });

    // The popups of this part start hidden whatever the layout says. The settings and invitations
    // popups are not in the list, since this part merely hides them when something else opens.
    for (Element* p : {sendEmailPopup_, leaderboardPopup_, balanceAndActivityPopup_, termsAndConditionsPopup_,
                       howToPlayPopup_, helpAndSupportsPopup_, handsRanksPopup_})
        lobbyui::SetShown(p, false);
    // The template is the source that OnActivityReply clones rows from and must not show up as a
    // row itself.
    lobbyui::SetShown(balanceAndActivityRowTemplate_, false);
}

// Puts the currency before the formatted amount. The leaderboard asks for a space between the two,
// the balance and activity texts do not.
std::string InformationPart::Money(std::int64_t amount, bool spaced) const {
    return lobby_.Globals().myCurrency + (spaced ? " " : "") + FormatAmount(amount);
}

// Sends a request and hands its reply to a member function after kReplyHandlingDelay. The
// request's own handling delay is set to 0 so that the two do not add up.
void InformationPart::Send(WebRequest request, void (InformationPart::*handler)(const WebReply&)) {
    request.handlingDelay = 0;
    // A weak pointer lets the callback find out whether the part still exists without keeping
    // anything alive. It has to be checked before the first use of this.
    std::weak_ptr<bool> alive = alive_;
    lobby_.Globals().web().Send(request, [this, alive, handler](const WebReply& reply) {
        auto live = alive.lock();
        if (!live || !*live) return;
        // The reply is captured by value because the handler runs after this callback has
        // returned, when the reference may no longer be valid. From here on the destructor's
        // CancelInvokes covers the pending call.
        lobby_.Loop().Invoke(this, kReplyInvoke, kReplyHandlingDelay,
                             [this, handler, reply] { (this->*handler)(reply); });
    });
}

// Stores the new state and derives the status line from it. Loading, Empty and Failed have a
// message; for Rows and Closed the line stays empty and the status element is hidden. The
// emptyCode matters for Empty alone, though callers pass it each time.
void InformationPart::SetListState(ListState& state, Element* statusText, ListState next,
                                   MessageCode emptyCode) {
    state = next;
    std::string line;
    if (next == ListState::Loading) line = lobby_.Msg("list_loading"_msg);
    if (next == ListState::Empty) line = lobby_.Msg(emptyCode);
    if (next == ListState::Failed) line = lobby_.Msg("list_not_loaded"_msg);
    if (statusText) {
        // The font is chosen before the text is set and on each change of state, so that the
        // message is drawn in a font fitting the current language code.
        SwitchFontForLanguage(*statusText, lobby_.Globals().myLangCode == "guj", GLOBALS::kGujaratiLightFont);
        statusText->SetText(line);
        statusText->SetActive(!line.empty());
    }
}

// ---- Support mail

void InformationPart::ShowSendEmailPopup() {
    const GLOBALS& g = lobby_.Globals();
    // A known address replaces what the field holds; without one, an address typed earlier stays.
    if (!g.myEmail.empty()) SetInputText(userEmailInputFieldSendEmail_, g.myEmail);
    lobbyui::SetText(sendEmailAlertMsgText_, "");
    lobbyui::SetShown(sendEmailPopup_, true);
}

// Clears the message but not the address. A failed send does not come through here, so the player
// still has the text for another try.
void InformationPart::HideSendEmailPopup() {
    SetInputText(userMessageInputFieldSendEmail_, "");
    lobbyui::SetShown(sendEmailPopup_, false);
}

void InformationPart::ShowAlert(const std::string& message) {
    lobby_.Globals().ShowMyAlertMsg(sendEmailAlertMsgText_, message, kAlertRed, kAlertSeconds);
}

// Runs CheckSupportMail on both fields and shows the message of the failed check, if there is one.
// True means the mail may be sent.
bool InformationPart::CheckingForSupportEmailValidations() {
    std::string email = InputText(userEmailInputFieldSendEmail_);
    const auto failed = CheckSupportMail(email, InputText(userMessageInputFieldSendEmail_));
    // The local copy goes back into the field before the result is looked at, so the player sees
    // the address that was checked in both outcomes.
    SetInputText(userEmailInputFieldSendEmail_, email);
    if (!failed) return true;
    ShowAlert(lobby_.Msg(*failed));
    return false;
}

// The qualified name is needed: inside the class a plain MyEscapeURL would find this member again
// and recurse without end.
std::string InformationPart::MyEscapeURL(std::string_view url) {
    return mirvo::MyEscapeURL(url);
}

void InformationPart::OnSendSupportMail() {
    if (!lobby_.Online()) return;
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    // The popup is tested first because its fields hold the address and the message. A failed
    // check has already shown its alert and leaves the popup open.
    if (!sendEmailPopup_ || !CheckingForSupportEmailValidations()) return;
    GLOBALS& g = lobby_.Globals();
    Device& device = g.device();
    // For a debugUser of "Y" the collected log takes the place of the typed message, which still
    // had to pass the check above.
    const std::string text = g.debugUser == "Y" ? g.getLog() : InputText(userMessageInputFieldSendEmail_);
    // Version and device details follow the text. The line breaks are HTML, and the body is
    // escaped as a whole when the form is built.
    const std::string body = text + "<br><br>Build No : " + device.ApplicationVersion() +
                             "<br>Device Model : " + device.DeviceModel() +
                             "<br>OS : " + device.OperatingSystem() +
                             "<br>Device Unique ID : " + device.UniqueDeviceId();
    // With a user name the subject reads "name - " followed by kSupportSubject; without one it is
    // kSupportSubject alone, so no loose dash is left in front.
    const std::string subject = g.myUserName.empty() ? std::string(kSupportSubject)
                                                     : g.myUserName + " - " + std::string(kSupportSubject);
    Send(WebRequest{.method = HttpRequest::Method::Post,
                    .path = "supportEmail",
                    .form = {{"userEmail", MyEscapeURL(InputText(userEmailInputFieldSendEmail_))},
                             {"emailSubject", subject},
                             {"emailBody", MyEscapeURL(body)}},
                    .authorized = false},
         &InformationPart::OnSupportMailReply);
    lobby_.ShowLoadingPopup();
}

void InformationPart::OnSupportMailReply(const WebReply& reply) {
    // The loading popup opened by OnSendSupportMail goes in both outcomes, before the result is
    // shown.
    lobby_.HideLoadingPopup();
    if (reply.status) {
        HideSendEmailPopup();
        lobby_.ShowSuccessPopup(lobby_.Msg("sendSupportEmail_Success"_msg));
    } else {
        lobby_.ShowSuccessPopup(lobby_.Msg("sendSupportEmail_Failed"_msg));
    }
}

// ---- Leaderboard

void InformationPart::OnLeaderboard() {
    if (!lobby_.Online()) return;
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    Send(WebRequest{.path = "leaderboard"}, &InformationPart::OnLeaderboardReply);
    // OnLeaderboardReply accepts a reply in the Loading state alone, so this has to be set by the
    // time the reply is handled.
    SetListState(leaderboardState_, leaderboardStatusText_, ListState::Loading, "leaderboard_empty"_msg);
    if (leaderboardUserList_)
        for (const auto& row : leaderboardUserList_->children()) row->SetActive(false);
    ShowLeaderboardPopup();
}

void InformationPart::ShowLeaderboardPopup() {
    lobbyui::SetShown(leaderboardPopup_, true);
}

// Closed is what makes a reply still under way be ignored instead of filling a hidden list.
void InformationPart::HideLeaderboardPopup() {
    leaderboardState_ = ListState::Closed;
    lobbyui::SetShown(leaderboardPopup_, false);
}

// Sets the picture in one of two ways: an empty avatar or a guest picture name becomes a sprite at
// once, while other values are loaded from an address behind a placeholder.
void InformationPart::ShowPicture(Element* picture, const std::string& avatar) {
    if (!picture) return;
    GLOBALS& g = lobby_.Globals();
    if (avatar.empty() || avatar.starts_with(kGuestPicturePrefix)) {
        picture->Image().sprite = avatar.empty() ? std::string(kGuestPicturePrefix) + "1" : avatar;
        return;
    }
    picture->Image().sprite = std::string(kGuestPicturePrefix) + "1";  // until the picture arrives
    // An avatar that begins with the graph base is a full address and is used as it is; others are
    // paths and get serverURI in front. The base is tested for being empty because each string
    // starts with the empty string, which would send plain paths without a server.
    const std::string graph = g.config().GraphBase(g.isServerLive ? g.serverURI : g.localURI);
    g.ConvertUrlToSprite(!graph.empty() && avatar.starts_with(graph) ? avatar : g.serverURI + avatar,
                         picture);
}

void InformationPart::OnLeaderboardReply(const WebReply& reply) {
    if (leaderboardState_ != ListState::Loading) return;  // closed meanwhile
    if (reply.failed || !reply.status || !reply.data.is_array()) {
        SetListState(leaderboardState_, leaderboardStatusText_, ListState::Failed, "leaderboard_empty"_msg);
        return;
    }
    // The rows are a fixed set in the layout, not created here. With 10 rows and 12 entries the
    // first 10 are filled and the eleventh ends the loop with one log line; with 3 entries the
    // rows at index 3 to 9 are hidden afterwards.
    const std::size_t rows = leaderboardUserList_ ? leaderboardUserList_->children().size() : 0;
    std::size_t shown = 0;
    GLOBALS& g = lobby_.Globals();
    for (const Json& entry : reply.data) {
        if (shown >= rows) {
            g.logger().Write("Leaderboard: the reply has more entries than the " + std::to_string(rows) +
                             " rows");
            break;
        }
        Element* row = leaderboardUserList_->Child(shown++);
        row->SetActive(true);
        // Name, balance and picture frame are found by their position in the row, 4, 6 and 2.
        // Reordering the children of a row in the layout breaks this.
        if (Element* name = row->Child(4)) name->SetText(json::Text(entry, "username"));
        if (Element* balance = row->Child(6))
            balance->SetText(Money(ReadAmount(entry, "balance", g.logger()), true));
        Element* frame = row->Child(2);
        ShowPicture(frame ? frame->Child(0) : nullptr, json::Text(entry, "avatar"));
    }
    // Rows past the last entry belong to an earlier list and go.
    for (std::size_t i = shown; i < rows; ++i) leaderboardUserList_->Child(i)->SetActive(false);
    // A list scrolled down earlier goes back to the start position with the new rows.
    if (leaderboardScrollView_ && leaderboardScrollView_->scroll)
        leaderboardScrollView_->scroll->normalizedPosition = {0, 1};
    SetListState(leaderboardState_, leaderboardStatusText_, shown ? ListState::Rows : ListState::Empty,
                 "leaderboard_empty"_msg);
}

// ---- Balance and activity

void InformationPart::OnBalanceAndActivity() {
    GLOBALS& g = lobby_.Globals();
    // The alert and the balance come from local data and are brought up to date before the online
    // check, so they do not depend on the request.
    lobbyui::SetText(profileAlertMsgText_, "");
    lobbyui::SetText(balanceAndActivityBalanceText_, Money(g.myBalance, false));
    if (!lobby_.Online()) return;
    Send(WebRequest{.method = HttpRequest::Method::Post,
                    .path = "userActivity",
                    .form = {{"userId", std::to_string(g.myUserId)}, {"activityType", "balance"}}},
         &InformationPart::OnActivityReply);
    // Old rows go at once, so that the loading message does not stand among entries of the
    // previous visit.
    DestroyActivityRows();
    SetListState(activityState_, balanceAndActivityStatusText_, ListState::Loading, "activity_empty"_msg);
    ShowBalanceAndActivityPopup();
}

void InformationPart::ShowBalanceAndActivityPopup() {
    lobbyui::SetShown(balanceAndActivityPopup_, true);
}

void InformationPart::HideBalanceAndActivityPopup() {
    activityState_ = ListState::Closed;
    lobbyui::SetShown(balanceAndActivityPopup_, false);
}

// Removes the rows but spares the template, which may lie under the same parent. Rows are
// collected first because detaching while walking the child list would change it under the loop.
void InformationPart::DestroyActivityRows() {
    if (!balanceAndActivityContentParent_) return;
    std::vector<Element*> rows;
    for (const auto& row : balanceAndActivityContentParent_->children())
        if (row.get() != balanceAndActivityRowTemplate_) rows.push_back(row.get());
    for (Element* row : rows) row->Detach();
}

void InformationPart::OnActivityReply(const WebReply& reply) {
    if (activityState_ != ListState::Loading) return;  // closed meanwhile
    // Clearing again right before filling keeps new rows from being added to older ones, and also
    // leaves the list bare when the reply is a failure.
    DestroyActivityRows();
    if (reply.failed || !reply.status || !reply.data.is_array()) {
        SetListState(activityState_, balanceAndActivityStatusText_, ListState::Failed, "activity_empty"_msg);
        return;
    }
    GLOBALS& g = lobby_.Globals();
    std::size_t i = 0;
    if (balanceAndActivityContentParent_ && balanceAndActivityRowTemplate_) {
        for (const Json& entry : reply.data) {
            Element::Ptr row = balanceAndActivityRowTemplate_->Clone();
            row->name = "BalanceAndActivity" + std::to_string(i);
            // The template was hidden in Bind, so the copy is switched on explicitly.
            row->SetActive(true);
            row->scale = {1, 1};
            // Bars alternate by row: 0, 2 and 4 get kGrayBarSprite, 1, 3 and 5 get
            // kLightGrayBarSprite.
            row->Image().sprite = std::string(i % 2 == 1 ? kLightGrayBarSprite : kGrayBarSprite);
            if (Element* e = row->Find("activityMsgText")) e->SetText(json::Text(entry, "msg"));
            if (Element* e = row->Find("activityAmountText"))
                e->SetText(Money(ReadAmount(entry, "amount", g.logger()), false));
            if (Element* e = row->Find("activityTimeText")) e->SetText(json::Text(entry, "created_at"));
            balanceAndActivityContentParent_->AddChild(std::move(row));
            ++i;
        }
    }
    if (balanceAndActivityScrollView_ && balanceAndActivityScrollView_->scroll)
        balanceAndActivityScrollView_->scroll->normalizedPosition = {0, 1};
    // The counter i doubles as the number of rows added, so zero means the empty message.
    SetListState(activityState_, balanceAndActivityStatusText_, i ? ListState::Rows : ListState::Empty,
                 "activity_empty"_msg);
}

// ---- Links and information

void InformationPart::OnRateUs() {
    if (!lobby_.Online()) return;
    const std::string& url = lobby_.Globals().config().storePageUrl;
    // A missing address is logged and the tap has no further effect, instead of handing an empty
    // address to the device.
    if (url.empty()) {
        lobby_.Globals().logger().Write("Rate us: no store page is configured");
        return;
    }
    lobby_.Globals().device().OpenUrl(url);
}

void InformationPart::OnTermConditionLink() {
    const std::string& url = lobby_.Globals().config().termsUrl;
    if (url.empty()) {
        lobby_.Globals().logger().Write("Terms: no terms page is configured");
        return;
    }
    lobby_.Globals().device().OpenUrl(url);
}

// Leads to the terms page in the same way as the settings button; the terms popup itself is not
// shown.
void InformationPart::ShowTermsAndConditionsPopup() {
    OnTermConditionLink();
}

void InformationPart::HideTermAndConditionsPopup() {
    lobbyui::SetShown(termsAndConditionsPopup_, false);
}

void InformationPart::ShowHowToPlayPopup() {
    lobbyui::SetShown(howToPlayPopup_, true);
}

void InformationPart::HideHowToPlayPopup() {
    lobbyui::SetShown(howToPlayPopup_, false);
}

void InformationPart::ShowHelpAndSupportPopup() {
    lobbyui::SetShown(helpAndSupportsPopup_, true);
}

void InformationPart::HideHelpAndSupportPopup() {
    lobbyui::SetShown(helpAndSupportsPopup_, false);
}

// The invitations popup is closed first, as for the leaderboard and support mail, so the two do
// not overlap.
void InformationPart::OnHandsRanks() {
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    ShowHandsRanksPopup();
}

void InformationPart::ShowHandsRanksPopup() {
    lobbyui::SetShown(handsRanksPopup_, true);
}

void InformationPart::HideHandsRanksPopup() {
    lobbyui::SetShown(handsRanksPopup_, false);
}

}  // namespace mirvo
