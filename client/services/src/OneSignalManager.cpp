/*
 * Connects the app to the push service and keeps the ids it reports. Start initializes the
 * service, registers, applies the stored on or off choice and then asks for the ids, which arrive
 * in OnIds. The first user id is also stored as the device token, and the latest ids can be sent
 * to support in a prepared mail.
 */
#include "mirvo/services/OneSignalManager.h"

#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/Http.h"

namespace mirvo {

OneSignalManager* OneSignalManager::instance = nullptr;

OneSignalManager::OneSignalManager(CoreApplication& app, PushService& service)
    : app_(app), service_(service) {
    instance = this;
}

OneSignalManager::~OneSignalManager() {
    if (instance == this) instance = nullptr;
}

void OneSignalManager::Start() {
    instance = this;
    service_.Initialize(app_.services().config.pushAppId,
                        [this](const PushNotification& n) { HandleNotificationOpened(n); });
    service_.RegisterForPushNotifications();
    const SettingsStore& store = app_.services().store;
    // On by default: while the first key is 0 the player's switch is not looked at. Once it is
    // set, only a switch value of 1 subscribes, so 1 and 0 mean off.
    service_.SetSubscription(Get(store, keys::isDefaultPushNotificationSet) == 0 ||
                             Get(store, keys::isPushNotificationOn) == 1);
    service_.IdsAvailable(
        [this](const std::string& userId, const std::string& pushToken) { OnIds(userId, pushToken); });
}

// Stores the user id, not the push token, as the device token.
void OneSignalManager::OnIds(const std::string& userId, const std::string& pushToken) {
    Logger& log = app_.services().logger;
    log.Write(" One Signal USER ID : " + userId + " ");
    log.Write(" One Signal pushToken : " + pushToken + " ");
    // The fields always hold what the service reports, so the support mail carries them on every run; only
    // the stored device token is kept once set.
    oneSignalUserId = userId;
    oneSignalPushToken = pushToken;
    GLOBALS& g = app_.globals();
    SettingsStore& store = g.store();
    // With a token already stored, neither the store nor the global copy is changed here.
    if (!Get(store, keys::myDeviceToken).empty()) return;
    Set(store, keys::isDefaultDeviceTokenSet, 1);
    Set(store, keys::myDeviceToken, userId);
    g.myDeviceToken = Get(store, keys::myDeviceToken);
}

void OneSignalManager::HandleNotificationOpened(const PushNotification&) {}

// Changes only the subscription at the service. The stored choice that Start reads is not written
// here, so the caller has to save it for the next run.
void OneSignalManager::SetPushNotificationsOn(bool on) {
    app_.services().logger.Write(on ? "Push notifications on" : "Push notifications off");
    service_.SetSubscription(on);
}

// Both ids stay as they were until OnIds has run, so a mail opened earlier lacks the reported
// values.
void OneSignalManager::SendPushTokenToEmail() {
    const std::string subject = "My OneSignal Push Token";
    const std::string body = "UserID:\n" + oneSignalUserId + "\n\nPushToken:\n" + oneSignalPushToken;
    app_.services().device.OpenUrl("mailto:" + app_.services().config.supportEmail +
                                   "?subject=" + MyEscapeURL(subject) + "&body=" + MyEscapeURL(body));
}

// Form encoding writes a space as a plus, which a mail link would show as a real plus sign. A plus
// in the input is already %2B by then, so each one replaced here was a space: "a b+c" becomes
// "a+b%2Bc" and then "a%20b%2Bc".
std::string OneSignalManager::MyEscapeURL(std::string_view url) {
    const std::string escaped = FormEncode(std::string(url));
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '+')
            out += "%20";
        else
            out += c;
    }
    return out;
}

}  // namespace mirvo
