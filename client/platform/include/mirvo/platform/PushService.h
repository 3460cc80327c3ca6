#pragma once

#include <functional>
#include <string>

namespace mirvo {

// One notification as the push service delivers it.
struct PushNotification {
    std::string id;
    std::string title;
    std::string body;
};

// The device's push service. Callbacks run on the main loop, never inside the call that asked for them.
class PushService {
  public:
    using OpenedHandler = std::function<void(const PushNotification&)>;
    using IdsHandler = std::function<void(const std::string& userId, const std::string& pushToken)>;

    virtual ~PushService() = default;
    // `opened` runs when the user opens a shown notification (it may be empty).
    virtual void Initialize(const std::string& appId, OpenedHandler opened) = 0;
    virtual void RegisterForPushNotifications() = 0;
    // Answered once, when the service has assigned this installation its ids.
    virtual void IdsAvailable(IdsHandler handler) = 0;
    // Whether the user wants notifications; while false none is shown.
    virtual void SetSubscription(bool subscribed) = 0;
};

// Where a delivered notification is shown to the user: a system notification, or a banner in the window.
class NotificationPresenter {
  public:
    virtual ~NotificationPresenter() = default;
    // `opened` runs (at most once) if the user opens the notification.
    virtual void Present(const PushNotification& notification, std::function<void()> opened) = 0;
};

}  // namespace mirvo
