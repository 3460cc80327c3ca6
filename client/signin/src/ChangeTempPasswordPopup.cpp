/*
 * Lets the user replace a temporary password: the tree's elements are looked up and wired once,
 * then the save button drives the rest. A save passes the connectivity and field checks before the
 * password is posted. A refusal or failed transfer leaves the form open with an alert, while
 * success closes it and shows the server's message in a separate box.
 */
#include "mirvo/signin/ChangeTempPasswordPopup.h"

#include "mirvo/signin/SignInChecks.h"

namespace mirvo {
namespace {

constexpr Color kAlertRed = GLOBALS::kAlertRed;

std::string InputText(const Element* field) {
    // An absent element, or one without an input, reads as an empty string and goes through the
    // checks as such.
    return field && field->input ? field->input->text : std::string();
}

void ClearInput(Element* field) {
    if (field && field->input) field->input->text.clear();
}

}  // namespace

ChangeTempPasswordPopup::ChangeTempPasswordPopup(CoreApplication& app)
    : UIView(app, "changeTempPassword.json", "ChangeTempPasswordRoot") {}

ChangeTempPasswordPopup::~ChangeTempPasswordPopup() = default;

void ChangeTempPasswordPopup::Awake() {
    UIView::Awake();
    changeTempPasswordPopup = Find("changeTempPasswordPopup");
    userNewPwdInputFieldChangeTempPwdPopup = Find("userNewPwdInputFieldChangeTempPwdPopup");
    userConfirmNewPwdInputFieldChangeTempPwdPopup = Find("userConfirmNewPwdInputFieldChangeTempPwdPopup");
    changeTempPwdAlertMsgText = Find("changeTempPwdAlertMsgText");
    changeTempPwdLoading = Find("changeTempPwdLoading");
    messageBox = Find("changeTempPwdMessageBox");
    messageBoxText = Find("changeTempPwdMessageBoxText");
    // Buttons missing from the tree are skipped, so a layout without one of them still works.
    auto bind = [this](std::string_view name, std::function<void()> fn) {
        if (Element* e = Find(name)) e->Button().onClick = std::move(fn);
    };
    bind("changeTempPwdSaveBtn", [this] { OnChangeTempPasswordSave(); });
    bind("changeTempPwdCloseBtn", [this] { HideChangeTempPasswordPopup(); });
    bind("changeTempPwdMessageBoxOkBtn", [this] { HideMessageBox(); });
    bind("changeTempPwdMessageBoxCloseBtn", [this] { HideMessageBox(); });
    // The form, the loading sign and the message box start hidden, whatever the layout file says.
    for (Element* e : {changeTempPasswordPopup, changeTempPwdLoading, messageBox})
        if (e) e->SetActive(false);
}

void ChangeTempPasswordPopup::AttachTo(Element* host) {
    if (host) host->AddChild(cam);
}

bool ChangeTempPasswordPopup::IsOpen() const {
    return changeTempPasswordPopup && changeTempPasswordPopup->active;
}

void ChangeTempPasswordPopup::ShowChangeTempPasswordPopup() {
    if (changeTempPasswordPopup) changeTempPasswordPopup->SetActive(true);
}

// Both fields are emptied on closing, so no typed password is left for the next opening. The close
// button and a successful save both come through here.
void ChangeTempPasswordPopup::HideChangeTempPasswordPopup() {
    ClearInput(userNewPwdInputFieldChangeTempPwdPopup);
    ClearInput(userConfirmNewPwdInputFieldChangeTempPwdPopup);
    if (changeTempPasswordPopup) changeTempPasswordPopup->SetActive(false);
}

void ChangeTempPasswordPopup::HideMessageBox() {
    if (messageBox) messageBox->SetActive(false);
}

void ChangeTempPasswordPopup::Alert(const std::string& text, float seconds) {
    app_.globals().ShowMyAlertMsg(changeTempPwdAlertMsgText, text, kAlertRed, seconds);
}

void ChangeTempPasswordPopup::OnChangeTempPasswordSave() {
    auto& g = app_.globals();
    if (!g.CheckingForInternetConnectivity()) return;
    const std::string password = InputText(userNewPwdInputFieldChangeTempPwdPopup);
    const std::string confirmation = InputText(userConfirmNewPwdInputFieldChangeTempPwdPopup);
    // The new password's own check comes first; the comparison with the confirmation runs only
    // once it reports nothing, so one alert shows at a time.
    if (auto failed = CheckNewPassword(password, confirmation)) {
        Alert(g.GetLangMessage(*failed), kAlertSeconds);
        return;
    }
    if (password != confirmation) {
        Alert(g.GetLangMessage("pass_not_match_with_confirm_pass"_msg), kMismatchAlertSeconds);
        return;
    }
    // Shown only after the local checks have passed, so the early returns above have no loading
    // sign to take down.
    if (changeTempPwdLoading) changeTempPwdLoading->SetActive(true);
    WebRequest request;
    request.method = HttpRequest::Method::Post;
    request.path = "me/changepassword";
    // The new password travels ciphered, as the sign-in password does.
    request.form = {{"new_password", GLOBALS::AesCryptor().Encrypt(password)}};
    // The reply is handled without an added wait.
    request.handlingDelay = 0;
    g.web().Send(request, [this](const WebReply& reply) {
        auto& g = app_.globals();
        // Taken down before the outcome is looked at, so every branch below leaves the form
        // usable.
        if (changeTempPwdLoading) changeTempPwdLoading->SetActive(false);
        if (reply.failed) {
            // Logged by the web-service client; the typed passwords stay for another try.
            Alert(g.GetLangMessage("request_failed"_msg), kRefusedAlertSeconds);
            return;
        }
        // The transfer worked but the server did not accept the change: its message code supplies
        // the alert, and the form keeps its text. The status is compared as text, so anything but
        // "true", including a missing one, should count as a refusal.
        if (json::Text(reply.body, "status") != "true") {
            Alert(g.GetLangMessage(reply.message), kRefusedAlertSeconds);
            return;
        }
        // The form closes first, leaving the message box alone over the lobby.
        HideChangeTempPasswordPopup();
        if (messageBoxText) {
            // The font is matched to the current language before the text is set, as Gujarati
            // ("guj") needs its own.
            SwitchFontForLanguage(*messageBoxText, g.myLangCode == "guj", GLOBALS::kGujaratiLightFont);
            messageBoxText->SetText(g.GetLangMessage(reply.message));
        }
        if (messageBox) messageBox->SetActive(true);
    });
}

}  // namespace mirvo
