#pragma once

// Starts the development server and makes a guest on it, for tests that show a signed-in user.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "EmbeddedServer.h"
#include "mirvo/platform/Http.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/MainLoop.h"

namespace mirvo::testing {

struct DevServerGuest {
    QString base;       // the server's base address
    std::string token;  // the guest's token, without "Bearer "
};

// Fails the running test and returns what it has when the server or the request does not answer in time.
inline DevServerGuest StartServerWithGuest(EmbeddedServer& server, const QString& binary,
                                           const QString& dataDir, MainLoop& loop, HttpClient& http,
                                           const std::string& deviceId, int watchdogMillis) {
    DevServerGuest out;
    QObject::connect(&server, &EmbeddedServer::started, [&](const QString& url) { out.base = url; });
    server.Start(binary, dataDir);
    QElapsedTimer t;
    t.start();
    while (out.base.isEmpty() && t.elapsed() < watchdogMillis)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (out.base.isEmpty()) {
        ADD_FAILURE() << "the server did not start";
        return out;
    }
    HttpRequest guest;
    guest.method = HttpRequest::Method::Post;
    guest.url = (out.base + "/ws/guestuser").toStdString();
    guest.form = {{"device_unique_id", deviceId}, {"username", "Meera"}, {"avatar", "GuestProfilePic_4"}};
    std::optional<HttpResponse> reply;
    http.Send(guest, [&](const HttpResponse& r) { reply = r; });
    while (!reply && t.elapsed() < watchdogMillis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        loop.Tick();
    }
    if (!reply || !reply->ok()) {
        ADD_FAILURE() << "the guest request got no answer";
        return out;
    }
    const auto body = json::Parse(reply->body);
    const Json* data = body ? json::Find(*body, "data") : nullptr;
    const Json* user = data ? json::Find(*data, "user") : nullptr;
    if (user) out.token = json::Text(*user, "token");
    if (out.token.empty()) ADD_FAILURE() << "no guest token in " << reply->body;
    return out;
}

}  // namespace mirvo::testing
