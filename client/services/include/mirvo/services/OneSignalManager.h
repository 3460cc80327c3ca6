#pragma once

#include <string>
#include <string_view>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/PushService.h"

namespace mirvo {

// The device's push identity. The single instance registers itself when it is created; when the application
// starts it initialises the push service with the configured `pushAppId`, registers for notifications and
// asks for the ids. The first user id the service reports becomes the stored device token (`myDeviceToken`),
// which every sign-in sends as `device_id`; a stored non-empty token is never replaced.
class OneSignalManager : public AppComponent {
  public:
    static OneSignalManager* instance;

    OneSignalManager(CoreApplication& app, PushService& service);
    ~OneSignalManager() override;
    OneSignalManager(const OneSignalManager&) = delete;
    OneSignalManager& operator=(const OneSignalManager&) = delete;

    void Start() override;

    // The ids the push service reported for this installation.
    std::string oneSignalUserId;
    std::string oneSignalPushToken;

    // The notification-opened handler: opening a notification does nothing more in the game.
    void HandleNotificationOpened(const PushNotification& result);
    // The settings' push switch: the service is subscribed exactly while it is on (at start: the stored
    // switch, on until first written).
    void SetPushNotificationsOn(bool on);
    // Opens a mail to the operators' support address carrying the push ids.
    void SendPushTokenToEmail();
    // Form escaping with every "+" turned into "%20".
    static std::string MyEscapeURL(std::string_view url);

  private:
    void OnIds(const std::string& userId, const std::string& pushToken);

    CoreApplication& app_;
    PushService& service_;
};

}  // namespace mirvo
