/*
 * Reports the screens by polling: Watch reads elements and globals afresh on each call and hands
 * the values to Changed, which compares each one with the value last held under its key in last_.
 * Only differences reach Line, so calling Watch every frame does not repeat text that stays up. A
 * hidden launch alert or message box is passed on as an empty text, which is remembered without a
 * line, so the same message is printed again when it comes back.
 */
#include "Reporter.h"

#include "mirvo/net/MySocketManager.h"

namespace mirvo::bot {
namespace {

bool Shown(UIView& view, const char* name) {
    Element* e = view.Find(name);
    return e && e->ActiveInHierarchy();
}

std::string TextOf(Element* e) {
    return e && e->text ? e->text->text : std::string();
}

}  // namespace

void Reporter::Line(const std::string& key, const std::string& value) {
    std::fprintf(out_, "%s: %s\n", key.c_str(), value.c_str());
    // Flushed line by line, so that a program reading the output through a pipe sees each line at
    // once.
    std::fflush(out_);
}

void Reporter::Changed(const std::string& key, const std::string& value, const std::string& label) {
    // try_emplace leaves an existing entry alone, so `inserted` tells a first sighting from a
    // repeat. The values 500, 500, 700 under one key give two lines.
    auto [it, inserted] = last_.try_emplace(key, value);
    if (!inserted && it->second == value) return;
    it->second = value;
    if (!value.empty()) Line(label.empty() ? key : label, value);
}

std::string Reporter::ScreenInFront(ClientApplication& app) {
    if (app.splash.IsShown()) return "splash";
    // A view must be both current and shown to count; between two screens the result can be "".
    UIView* current = app.viewController.currentView;
    if (current == &app.launch && app.launch.IsShown()) return "launch";
    if (current == &app.lobby && app.lobby.IsShown()) return "lobby";
    if (current == &app.table && app.table.IsShown()) return "table";
    return "";
}

void Reporter::Watch(ClientApplication& app) {
    const std::string screen = ScreenInFront(app);
    Changed("screen", screen);

    ViewLaunchScreen& launch = app.launch;
    // The element's name is part of the key while the label stays "alert". With one shared key,
    // the empty text of a hidden alert would replace the visible one's, which would then be
    // printed again on every call.
    for (Element* alert :
         {launch.signInAlertMsgText, launch.createAccountAlertMsgText, launch.guestAccountAlertMsgText,
          launch.forgotPasswordAlertMsgText, launch.sendEmailAlertMsgText}) {
        if (alert)
            Changed("alert " + alert->name, alert->ActiveInHierarchy() ? TextOf(alert) : std::string(),
                    "alert");
    }
    Changed("message box",
            Shown(launch, "successPopup") ? TextOf(launch.successPopupMsgText) : std::string());
    Changed("popup", Shown(launch, "forgotPasswordSuccessPopup") ? "temporary password sent" : std::string());

    ChangeTempPasswordPopup& temp = launch.changeTempPasswordPopup();
    Changed("temp password popup",
            temp.changeTempPasswordPopup && temp.changeTempPasswordPopup->ActiveInHierarchy() ? "shown" : "");
    if (temp.changeTempPwdAlertMsgText)
        Changed("alert temp", TextOf(temp.changeTempPwdAlertMsgText), "alert");
    Changed(
        "message box temp",
        temp.messageBox && temp.messageBox->ActiveInHierarchy() ? TextOf(temp.messageBoxText) : std::string(),
        "message box");

    for (UIView* view : std::initializer_list<UIView*>{&app.launch, &app.lobby}) {
        const bool offered = Shown(*view, "loadingRetryBox");
        Changed("retry offered " + view->cam->name,
                offered ? TextOf(view->Find("loadingRetryMsgText")) : std::string(), "retry offered");
    }
    Changed("no internet", Shown(launch, "internetConnectivityPopup") ? "shown" : "");

    // The lobby's values are compared only while it is in front, but last_ keeps them, so coming
    // back from a table prints the balance only if it differs.
    if (screen == "lobby") {
        Changed("balance", TextOf(app.lobby.userBalanceText));
        Changed("chips", std::to_string(app.core.globals().myBalance.get()));
        Changed("user", app.core.globals().myUserName);
        Changed("referral code", app.core.globals().myReferralCode);
        Changed("lobby message box",
                Shown(app.lobby, "successPopup") ? TextOf(app.lobby.successPopupMsgText) : std::string(),
                "message box");
    }
    if (auto* sockets = MySocketManager::instance)
        Changed("global connection", sockets->isGlobalConnectDone ? "connected" : "");
}

}  // namespace mirvo::bot
