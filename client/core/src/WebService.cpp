/*
 * Sends web requests and hands the caller a parsed reply, or raw bytes from FetchBytes. Send
 * builds the request, ParseReply sorts the response, and the completion runs from the main loop
 * after the request's delay, whereas FetchBytes calls back directly. Both keep the ids of
 * unanswered requests in a shared set, which the destructor cancels, and a shared alive flag turns
 * late callbacks into no-ops.
 */
#include "mirvo/core/WebService.h"

namespace mirvo {

WebServiceClient::WebServiceClient(MainLoop& loop, HttpClient& http, Logger& logger)
    : loop_(loop), http_(http), logger_(logger) {}

WebServiceClient::~WebServiceClient() {
    *alive_ = false;
    // The flag is already false here, so a callback that Cancel might run returns before it could
    // erase from the set being walked.
    for (int id : *outstanding_) http_.Cancel(id);
}

WebReply WebServiceClient::ParseReply(const HttpResponse& response) {
    WebReply reply;
    reply.httpStatus = response.status;
    // ok() does not cover the HTTP status, which FetchBytes tests itself: a 404 carrying a JSON
    // object is not marked failed, and the caller sees it in httpStatus.
    if (!response.ok()) {
        reply.failed = true;
        reply.error = response.transportError;
        return reply;
    }
    std::string why;
    auto body = json::Parse(response.body, &why);
    if (!body) {
        reply.failed = true;
        reply.error = "reply is " + why + " (HTTP " + std::to_string(response.status) + ")";
        return reply;
    }
    if (!body->is_object()) {
        reply.failed = true;
        reply.error = "reply is not a JSON object (HTTP " + std::to_string(response.status) + ")";
        return reply;
    }
    reply.body = std::move(*body);
    reply.status = json::Bool(reply.body, "status");
    reply.message = json::Text(reply.body, "message");
    if (auto* d = json::Find(reply.body, "data")) reply.data = *d;
    return reply;
}

void WebServiceClient::Send(const WebRequest& request, Completion done) {
    HttpRequest http;
    http.method = request.method;
    http.url = (baseAddress ? baseAddress() : std::string()) + request.path;
    if (request.authorized && authorization) {
        std::string value = authorization();
        if (!value.empty()) http.headers.emplace_back("Authorization", std::move(value));
    }
    if (request.method == HttpRequest::Method::Post) http.form = request.form;

    std::weak_ptr<bool> alive = alive_;
    auto outstanding = outstanding_;
    auto id = std::make_shared<int>(-1);  // -1 until Send returned, 0 once answered
    const double delay = request.handlingDelay;
    const std::string path = request.path;
    const int sent = http_.Send(http, [this, alive, outstanding, id, delay, path,
                                       done = std::move(done)](const HttpResponse& response) {
        auto live = alive.lock();
        if (!live || !*live) return;
        // If the answer comes inside http_.Send, id is still -1: the erase finds nothing, 0 marks
        // the request answered and the insert below is skipped, so no finished id stays in the
        // set.
        outstanding->erase(*id);
        *id = 0;
        WebReply reply = ParseReply(response);
        if (reply.failed) logger_.Write("Exception Fired :" + reply.error + " [" + path + "]");
        // The client may be destroyed during the delay, so the flag is tested again before the
        // completion.
        loop_.CallAfter(delay, [alive, done, reply = std::move(reply)] {
            auto still = alive.lock();
            if (!still || !*still) return;
            if (done) done(reply);
        });
    });
    if (*id == -1) {
        *id = sent;
        outstanding_->insert(sent);
    }
}

void WebServiceClient::FetchBytes(const std::string& url,
                                  std::function<void(std::optional<std::string>)> done) {
    HttpRequest http;
    http.url = url;
    std::weak_ptr<bool> alive = alive_;
    auto outstanding = outstanding_;
    auto id = std::make_shared<int>(-1);
    const int sent =
        http_.Send(http, [this, alive, outstanding, id, done = std::move(done)](const HttpResponse& r) {
            auto live = alive.lock();
            if (!live || !*live) return;
            outstanding->erase(*id);
            *id = 0;
            // A status outside 200 to 299 gives no bytes: a 304 ends in nullopt, just as a
            // transport error does.
            if (!r.ok() || r.status < 200 || r.status >= 300) {
                logger_.Write(
                    "Exception Fired :" + (r.ok() ? "HTTP " + std::to_string(r.status) : r.transportError) +
                    " [picture]");
                if (done) done(std::nullopt);
                return;
            }
            if (done) done(r.body);
        });
    if (*id == -1) {
        *id = sent;
        outstanding_->insert(sent);
    }
}

}  // namespace mirvo
