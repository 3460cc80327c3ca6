// The whole client in a real window against a web service that answers every request with a hostile reply:
// nested 60,000 deep, or cut off in the middle. The client must not crash: it logs the malformed reply and
// offers the retry it offers for any failed request at start-up, and a retry ends the same way.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <string>

#include "LiveClient.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo::testing {
namespace {

constexpr int kWatchdogMillis = 60000;

// Answers each HTTP request on its port with `body` as JSON and closes.
class HostileWebService : public QTcpServer {
  public:
    std::string body;
    std::atomic<int> answered{0};

    HostileWebService() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Answered once the request's head is in; what follows is read and dropped.
                    const QByteArray head = s->property("head").toByteArray() + s->readAll();
                    s->setProperty("head", head);
                    if (s->property("answered").toBool() || !head.contains("\r\n\r\n")) return;
                    s->setProperty("answered", true);
                    const QByteArray b = QByteArray::fromStdString(body);
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                        "Content-Length: " +
                        QByteArray::number(b.size()) + "\r\n\r\n" + b);
                    s->disconnectFromHost();
                    ++answered;
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

std::string Nested(int depth) {
    return "{\"status\":true,\"message\":\"\",\"data\":" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}";
}

struct Case {
    const char* name;
    std::string body;
};

TEST(HostileReplyE2ETest, NestedAndCutRepliesAreFailedRequestsNotCrashes) {
    EnsureWidgetsApp("hostile_reply_e2e_test");
    const std::string profile =
        "{\"status\":true,\"message\":\"\",\"data\":{\"user\":{\"id\":7,\"username\":\"Meera\"}}}";
    const Case cases[] = {
        {"nested 60,000 deep", Nested(60000)},
        {"nested in an object 20,000 deep", "{\"status\":true,\"data\":" +
                                                [] {
                                                    std::string s;
                                                    for (int i = 0; i < 20000; ++i) s += "{\"a\":";
                                                    s += "1";
                                                    s += std::string(20000, '}');
                                                    return s;
                                                }() +
                                                "}"},
        {"cut off", profile.substr(0, profile.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileWebService service;
        service.body = c.body;
        ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
        const std::string base = "http://127.0.0.1:" + std::to_string(service.serverPort());
        QTemporaryDir clientData;
        QtClock clock;
        MainLoop loop(clock);
        QtHttpClient http(loop);
        LiveClient client(loop, http, clientData.path(), base, "a-token-of-no-account");
        ASSERT_TRUE(client.ready());
        client.app().Start();
        // Every request the client makes meets the hostile reply; it keeps running and says it failed.
        ViewSplashScreen& splash = client.app().splash;
        Element* retryBox = splash.Find("splashRetryBox");
        ASSERT_TRUE(retryBox);
        EXPECT_TRUE(
            client.RunUntil([&] { return service.answered >= 1 && Shown(retryBox); }, kWatchdogMillis))
            << client.Describe();
        EXPECT_FALSE(splash.Find("splashRetryMsgText")->text->text.empty());
        // A retry meets the same reply and ends the same way.
        const int before = service.answered;
        Tap(splash.Find("splashRetryBtn"));
        EXPECT_TRUE(
            client.RunUntil([&] { return service.answered > before && Shown(retryBox); }, kWatchdogMillis))
            << client.Describe();
        EXPECT_TRUE(client.app().splash.IsShown());
    }
}

}  // namespace
}  // namespace mirvo::testing
