// The web service and a WebSocket on "/socket.io/" share one port: the upgrade is handed over when the
// installed handler answers true without writing a response.
#include "mirvo/server/HttpFront.h"
#include "mirvo/server/WebService.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

#include <sodium.h>

#include <memory>
#include <vector>

namespace mirvo::server {
namespace {

TEST(HttpFrontUpgrade, SocketIoPathBecomesAWebSocketBesideTheWebService) {
    static int argc = 1;
    static char name[] = "upgrade_test";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_GE(sodium_init(), 0);
    QTemporaryDir tmp;
    std::string error;
    auto config = ServerConfig::FromJson({{"cipherKey", "00112233445566778899aabbccddeeff"}}, &error);
    ASSERT_TRUE(config) << error;
    auto db = Database::Open({(tmp.path() + "/db").toStdString(), 1000, false}, &error);
    ASSERT_TRUE(db) << error;
    SystemClock clock;
    WebService service(*config, *db, clock, (tmp.path() + "/avatars").toStdString());
    HttpFront front(service, 4096);
    front.SetSocketIoHandler([](const QHttpServerRequest&, QTcpSocket*) { return true; });
    std::vector<std::unique_ptr<QWebSocket>> serverSockets;
    QObject::connect(&front, &QAbstractHttpServer::newWebSocketConnection, [&] {
        while (front.hasPendingWebSocketConnections()) {
            auto ws = front.nextPendingWebSocketConnection();
            QWebSocket* raw = ws.get();
            QObject::connect(raw, &QWebSocket::textMessageReceived, raw,
                             [raw](const QString& text) { raw->sendTextMessage("echo:" + text.left(8)); });
            serverSockets.push_back(std::move(ws));
        }
    });
    const quint16 port = front.ListenLoopback(0);
    ASSERT_NE(port, 0);

    QWebSocket client;
    int echoes = 0;
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    // More traffic than the HTTP request cap: the cap must not apply once the connection is a WebSocket.
    const QString chunk(3000, 'x');
    constexpr int kMessages = 40;
    QObject::connect(&client, &QWebSocket::connected, [&] {
        for (int i = 0; i < kMessages; ++i) client.sendTextMessage(chunk);
    });
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) {
        EXPECT_EQ(text, "echo:xxxxxxxx");
        if (++echoes == kMessages) loop.quit();
    });
    watchdog.start(10000);
    client.open(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket").arg(port)));
    loop.exec();
    EXPECT_EQ(echoes, kMessages);
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
    client.close();
}

}  // namespace
}  // namespace mirvo::server
