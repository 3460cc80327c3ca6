// The client-driven heartbeat against the real server process with short values: a connection that never
// pings is closed once the ping interval plus the time-out have passed; one that pings stays open.
#include "../server/ServerHarness.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

namespace mirvo::testing {
namespace {

// With these values a silent connection is due to be closed after 400 + 400 = 800 ms, so the test
// ends in a few seconds.
constexpr int kInterval = 400;
constexpr int kTimeout = 400;

struct Client {
    QWebSocket ws;
    QStringList frames;
    // -1 means that it has not happened; the checks at the end rely on it.
    qint64 openedAt = -1, closedAt = -1;
    int pongs = 0;
};

TEST(RealtimeHeartbeat, SilentClientIsClosedAfterIntervalPlusTimeoutAndPingingOneStays) {
    QTemporaryDir tmp;
    ServerProcess server(tmp.path(),
                         Json{{"realtime", {{"pingIntervalMs", kInterval}, {"pingTimeoutMs", kTimeout}}}});
    ASSERT_TRUE(server.Start());
    auto guest = server.Post("/ws/guestuser", {{"device_unique_id", "hb-device"}, {"username", "Beat1"}});
    ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
    const QString token = QString::fromStdString(guest.data().at("user").at("token").get<std::string>());
    const QUrl url(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                       .arg(server.port())
                       .arg(token));

    // Declared before the clients, whose handlers refer to it, so it outlives them.
    QElapsedTimer clock;
    clock.start();
    Client silent, pinging;
    QTimer pinger;
    for (Client* c : {&silent, &pinging}) {
        QObject::connect(&c->ws, &QWebSocket::connected, [c, &clock] { c->openedAt = clock.elapsed(); });
        QObject::connect(&c->ws, &QWebSocket::disconnected, [c, &clock] { c->closedAt = clock.elapsed(); });
        QObject::connect(&c->ws, &QWebSocket::textMessageReceived, [c](const QString& f) {
            c->frames << f;
            // In Engine.IO protocol 3 a text frame "2" is a ping and "3" its pong.
            if (f == "3") ++c->pongs;
        });
        c->ws.open(url);
    }
    QObject::connect(&pinger, &QTimer::timeout, [&] { pinging.ws.sendTextMessage("2"); });
    // A ping every 200 ms, twice in each interval, so one late timer does not make this client
    // look silent.
    pinger.start(kInterval / 2);

    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    // Runs until the silent client has been closed for a whole further interval plus time-out.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // If the silent client is closed at 850 ms, the loop runs on past 1650 ms. By then a
        // server that ignored pings would have closed the other client too.
        if (silent.closedAt >= 0 && clock.elapsed() > silent.closedAt + kInterval + kTimeout) loop.quit();
    });
    poll.start(20);
    watchdog.start(15000);
    loop.exec();

    ASSERT_FALSE(silent.frames.isEmpty());
    EXPECT_TRUE(silent.frames[0].startsWith("0{")) << silent.frames[0].toStdString();
    EXPECT_TRUE(silent.frames[0].contains("\"pingInterval\":400")) << silent.frames[0].toStdString();
    EXPECT_TRUE(silent.frames[0].contains("\"pingTimeout\":400"));
    ASSERT_GE(silent.closedAt, 0) << "the silent client was never closed";
    // The 200 ms of slack lowers the bound to 600 ms: `openedAt` is taken when the client hears of
    // the connection, which can be later than the moment the server began to count.
    EXPECT_GE(silent.closedAt - silent.openedAt, kInterval + kTimeout - 200);
    EXPECT_EQ(pinging.closedAt, -1) << "the pinging client was closed\n" << server.Log();
    EXPECT_EQ(pinging.ws.state(), QAbstractSocket::ConnectedState);
    // Pinging every 200 ms for well over a second gives about twice this many pongs; the low bound
    // allows for a slow machine.
    EXPECT_GE(pinging.pongs, 4);
    EXPECT_NE(server.Log().find("ping timeout"), std::string::npos);
    pinging.ws.close();
}

}  // namespace
}  // namespace mirvo::testing
