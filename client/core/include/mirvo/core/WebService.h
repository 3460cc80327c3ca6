#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mirvo/platform/Http.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"

namespace mirvo {

// Web replies are handled this long after they arrive.
inline constexpr double kReplyHandlingDelay = 0.5;

struct WebRequest {
    HttpRequest::Method method = HttpRequest::Method::Get;
    std::string path{};  // endpoint path without a leading slash, e.g. "me/profile"
    std::vector<std::pair<std::string, std::string>> form{};
    bool authorized = true;  // carries "Authorization" = GLOBALS.myAccessToken
    double handlingDelay = kReplyHandlingDelay;
};

// A reply envelope {status, message, data}. `failed` is set when there was no reply (transport error) or the
// body is not a JSON object; `error` then says why (already written to the platform log).
struct WebReply {
    bool failed = false;
    std::string error;
    int httpStatus = 0;
    Json body;
    bool status = false;
    std::string message;
    Json data;
};

// Sends the web-service requests of the client: address = base + path, form-encoded POST fields, the
// authorization header, and the envelope parsing. Completions run on the main loop after the handling delay;
// none runs once the client is destroyed.
class WebServiceClient {
  public:
    using Completion = std::function<void(const WebReply&)>;

    WebServiceClient(MainLoop& loop, HttpClient& http, Logger& logger);
    ~WebServiceClient();
    WebServiceClient(const WebServiceClient&) = delete;
    WebServiceClient& operator=(const WebServiceClient&) = delete;

    // Supplies the base address ("…/ws/") and the authorization header value at send time.
    std::function<std::string()> baseAddress;
    std::function<std::string()> authorization;

    void Send(const WebRequest& request, Completion done);
    void Get(std::string path, Completion done) {
        Send(WebRequest{.path = std::move(path)}, std::move(done));
    }

    // A plain GET of a picture (no authorization header); `done` gets the bytes, or nullopt on failure.
    void FetchBytes(const std::string& url, std::function<void(std::optional<std::string>)> done);

    // Turns an HTTP response into an envelope (exposed for the screens' own endpoints and for tests).
    static WebReply ParseReply(const HttpResponse& response);

  private:
    MainLoop& loop_;
    HttpClient& http_;
    Logger& logger_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<std::set<int>> outstanding_ = std::make_shared<std::set<int>>();
};

}  // namespace mirvo
