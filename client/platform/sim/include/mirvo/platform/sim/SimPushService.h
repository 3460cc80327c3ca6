#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mirvo/platform/Http.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/PushService.h"

namespace mirvo {

// The push service simulated by the development server under its own base address ("…/push"), apart from
// the game's accounts. The installation is known by a key kept in a file of the data folder: registration
// (POST <base>/v1/register {app, key}) answers the same ids for the same key, so they survive restarts.
// Once registered, the service asks for waiting notifications (POST <base>/v1/inbox {app, key}) every
// `kPollSeconds` and hands each new one to the presenter.
class SimPushService : public PushService {
  public:
    static constexpr double kPollSeconds = 5;
    static constexpr double kRetrySeconds = 30;  // after a failed registration
    static constexpr double kRequestTimeoutSeconds = 15;

    struct Ids {
        std::string userId;
        std::string pushToken;
    };

    // `base` gives the service's base address at request time; `keyFile` is where the installation key is
    // kept (created on first use).
    SimPushService(MainLoop& loop, HttpClient& http, Logger& logger, std::function<std::string()> base,
                   std::string keyFile);
    ~SimPushService() override;
    SimPushService(const SimPushService&) = delete;
    SimPushService& operator=(const SimPushService&) = delete;

    void Initialize(const std::string& appId, OpenedHandler opened) override;
    void RegisterForPushNotifications() override;
    void IdsAvailable(IdsHandler handler) override;
    // Unsubscribed, the inbox is still emptied but what arrives is only logged.
    void SetSubscription(bool subscribed) override { subscribed_ = subscribed; }
    bool subscribed() const { return subscribed_; }

    // Where notifications are shown; without one they are only logged.
    NotificationPresenter* presenter = nullptr;

    const std::string& InstallationKey() const { return key_; }
    const std::optional<Ids>& ids() const { return ids_; }

    // Reads a registration reply: {"userId", "pushToken"}; none for anything else (`error` says why).
    static std::optional<Ids> ReadRegistration(const HttpResponse& response, std::string* error);
    // Reads an inbox reply: {"notifications": [{id, title, body}]}; entries without an id are skipped.
    static std::optional<std::vector<PushNotification>> ReadInbox(const HttpResponse& response,
                                                                  std::string* error);
    // The key stored in `path`, or a new one written there. A key that cannot be stored is still used for
    // this run (and logged).
    static std::string LoadOrCreateKey(const std::string& path, Logger& logger);

  private:
    void Register();
    void Poll();
    void Deliver(const PushNotification& n);
    std::vector<std::pair<std::string, std::string>> Fields() const;

    MainLoop& loop_;
    HttpClient& http_;
    Logger& logger_;
    std::function<std::string()> base_;
    std::string key_;
    std::string appId_;
    bool initialized_ = false;
    bool registering_ = false;
    bool polling_ = false;
    bool subscribed_ = true;
    int request_ = 0;  // the request in flight, for cancelling
    OpenedHandler opened_;
    std::vector<IdsHandler> idsHandlers_;
    std::optional<Ids> ids_;
    std::set<std::string> seen_;                                  // notification ids already shown
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // a presenter may outlive the service
};

}  // namespace mirvo
