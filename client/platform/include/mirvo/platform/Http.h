#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirvo {

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // Form fields for a POST, sent as application/x-www-form-urlencoded (the client encodes them).
    std::vector<std::pair<std::string, std::string>> form;
    double timeoutSeconds = 30.0;
};

struct HttpResponse {
    // Non-empty when the request failed in transport (no connection, time-out, TLS...); then `status` is 0.
    std::string transportError;
    int status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    bool ok() const { return transportError.empty(); }
};

// Asynchronous HTTP. The callback runs on the main loop, exactly once, unless the request is cancelled.
class HttpClient {
  public:
    using Callback = std::function<void(const HttpResponse&)>;
    virtual ~HttpClient() = default;
    // Returns an id for Cancel.
    virtual int Send(const HttpRequest& request, Callback callback) = 0;
    virtual void Cancel(int id) = 0;
};

// application/x-www-form-urlencoded encoding of one value (RFC 3986 unreserved characters kept, space as
// '+').
std::string FormEncode(const std::string& value);
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace mirvo
