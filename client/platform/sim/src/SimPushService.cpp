/*
 * Receives push notifications by polling an HTTP service. An installation key, read from a file or
 * newly made, goes with each request. Initialize must come before RegisterForPushNotifications;
 * registration repeats until it yields ids, hands them to the waiting handlers and starts Poll,
 * which fetches the inbox at a fixed interval and passes entries to Deliver. Polling starts after
 * registration has ended, so the single request_ is enough for the destructor to cancel.
 */
#include "mirvo/platform/sim/SimPushService.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "mirvo/platform/Json.h"

namespace mirvo {

namespace {

constexpr std::size_t kKeyLength = 32;

// Accepts the form NewKey makes: 32 lowercase hex digits. A key followed by a carriage return has
// 33 characters and is refused.
bool IsKey(const std::string& s) {
    if (s.size() != kKeyLength) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string NewKey() {
    std::random_device rd;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string key;
    for (std::size_t i = 0; i < kKeyLength; ++i) key += "0123456789abcdef"[digit(rd)];
    return key;
}

// The JSON object of a reply, or none with the reason.
std::optional<Json> ReplyObject(const HttpResponse& r, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<Json> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!r.ok()) return fail("The push service cannot be reached: " + r.transportError);
    auto body = json::Parse(r.body);
    // The service's own error text wins over the status: a 500 with a message reports that
    // message, not HTTP 500, and a 200 carrying an error still fails.
    if (body && body->is_object())
        if (const Json* e = json::Find(*body, "error")) {
            const std::string message = json::Text(*e, "message");
            return fail(message.empty() ? "The push service reported an error" : message);
        }
    if (r.status < 200 || r.status >= 300)
        return fail("The push service answered HTTP " + std::to_string(r.status));
    if (!body || !body->is_object()) return fail("The push service's answer is not a JSON object");
    return body;
}

}  // namespace

SimPushService::SimPushService(MainLoop& loop, HttpClient& http, Logger& logger,
                               std::function<std::string()> base, std::string keyFile)
    : loop_(loop),
      http_(http),
      logger_(logger),
      base_(std::move(base)),
      key_(LoadOrCreateKey(keyFile, logger)) {}

// The HTTP and timer callbacks hold a bare this, so both must be cancelled here.
SimPushService::~SimPushService() {
    if (request_) http_.Cancel(request_);
    loop_.CancelInvokes(this);
}

// A missing or empty file leads to a new key without a log line; a first line that isn't a key is
// logged. If the new key can't be stored it is still returned and serves for this run.
std::string SimPushService::LoadOrCreateKey(const std::string& path, Logger& logger) {
    {
        std::ifstream in(path);
        std::string key;
        if (in && std::getline(in, key) && IsKey(key)) return key;
        if (in) logger.Write("Push installation key in " + path + " is not usable; making a new one");
    }
    std::string key = NewKey();
    // Written beside the real file and renamed when complete, so a failed write doesn't leave a
    // partial key under path.
    const std::string temp = path + ".new";
    std::ofstream out(temp, std::ios::trunc);
    out << key << '\n';
    // Closing flushes the buffer, so write errors show up in the test that follows.
    out.close();
    if (!out || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        logger.Write("Push installation key cannot be stored in " + path +
                     "; the push id will change with the next start");
    }
    return key;
}

std::optional<SimPushService::Ids> SimPushService::ReadRegistration(const HttpResponse& r,
                                                                    std::string* error) {
    auto body = ReplyObject(r, error);
    if (!body) return std::nullopt;
    Ids ids{json::Text(*body, "userId"), json::Text(*body, "pushToken")};
    if (ids.userId.empty()) {
        if (error) *error = "The push service's registration has no user id";
        return std::nullopt;
    }
    return ids;
}

std::optional<std::vector<PushNotification>> SimPushService::ReadInbox(const HttpResponse& r,
                                                                       std::string* error) {
    auto body = ReplyObject(r, error);
    if (!body) return std::nullopt;
    const Json* list = json::Find(*body, "notifications");
    if (!list || !list->is_array()) {
        if (error) *error = "The push service's inbox has no notification list";
        return std::nullopt;
    }
    std::vector<PushNotification> out;
    for (const Json& n : *list) {
        if (!n.is_object()) continue;
        PushNotification p{json::Text(n, "id"), json::Text(n, "title"), json::Text(n, "body")};
        // Deliver tells notifications apart by id, so one without an id is dropped.
        if (!p.id.empty()) out.push_back(std::move(p));
    }
    return out;
}

void SimPushService::Initialize(const std::string& appId, OpenedHandler opened) {
    appId_ = appId;
    opened_ = std::move(opened);
    initialized_ = true;
}

void SimPushService::RegisterForPushNotifications() {
    if (!initialized_) {
        logger_.Write("Push registration asked for before the push service was initialised");
        return;
    }
    // registering_ stays true through the retries, so repeated calls don't start a second chain of
    // requests.
    if (registering_ || ids_) return;
    registering_ = true;
    Register();
}

// Known ids are posted rather than handed over inside this call; the closure copies them and does
// not hold this. Without ids the handler waits for Register.
void SimPushService::IdsAvailable(IdsHandler handler) {
    if (!handler) return;
    if (ids_) {
        Ids ids = *ids_;
        loop_.Post([handler = std::move(handler), ids] { handler(ids.userId, ids.pushToken); });
        return;
    }
    idsHandlers_.push_back(std::move(handler));
}

std::vector<std::pair<std::string, std::string>> SimPushService::Fields() const {
    return {{"app", appId_}, {"key", key_}};
}

void SimPushService::Register() {
    HttpRequest req;
    req.method = HttpRequest::Method::Post;
    req.url = base_() + "/v1/register";
    req.form = Fields();
    req.timeoutSeconds = kRequestTimeoutSeconds;
    request_ = http_.Send(req, [this](const HttpResponse& r) {
        request_ = 0;
        std::string error;
        auto ids = ReadRegistration(r, &error);
        if (!ids) {
            logger_.Write("Push registration failed: " + error + "; trying again in " +
                          std::to_string(static_cast<int>(kRetrySeconds)) + " s");
            loop_.Invoke(this, "register", kRetrySeconds, [this] { Register(); });
            return;
        }
        registering_ = false;
        ids_ = *ids;
        // The list is moved out first and ids_ is already set, so a handler that calls
        // IdsAvailable gets posted and does not alter the vector being walked.
        auto handlers = std::move(idsHandlers_);
        idsHandlers_.clear();
        for (auto& h : handlers) h(ids->userId, ids->pushToken);
        loop_.Invoke(this, "poll", 0, [this] { Poll(); });
    });
}

void SimPushService::Poll() {
    // The next poll is scheduled before anything can return, so neither a failed fetch nor a
    // skipped round ends the cycle. polling_ skips a round while a fetch is still out.
    loop_.Invoke(this, "poll", kPollSeconds, [this] { Poll(); });
    if (polling_) return;
    polling_ = true;
    HttpRequest req;
    req.method = HttpRequest::Method::Post;
    req.url = base_() + "/v1/inbox";
    req.form = Fields();
    req.timeoutSeconds = kRequestTimeoutSeconds;
    request_ = http_.Send(req, [this](const HttpResponse& r) {
        request_ = 0;
        polling_ = false;
        std::string error;
        auto list = ReadInbox(r, &error);
        if (!list) {
            logger_.Write("Push notifications not fetched: " + error);
            return;
        }
        for (const auto& n : *list) Deliver(n);
    });
}

void SimPushService::Deliver(const PushNotification& n) {
    // An entry listed again by a later poll stops here. The id is recorded before the tests below,
    // so a notification that arrives while notifications are off isn't shown later either.
    if (!seen_.insert(n.id).second) return;
    logger_.Write("Push notification received: " + n.title);
    if (!subscribed_) {
        logger_.Write("Push notification not shown: notifications are off");
        return;
    }
    if (!presenter) return;
    std::weak_ptr<bool> alive = alive_;
    // The notification may be opened after the service is gone; alive_ expires with it.
    presenter->Present(n, [this, alive, n] {
        if (!alive.expired() && opened_) opened_(n);
    });
}

}  // namespace mirvo
