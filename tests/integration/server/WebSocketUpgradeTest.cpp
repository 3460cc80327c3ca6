// The web service and a WebSocket on "/socket.io/" share one port: the upgrade is handed over when the
// installed handler takes the connection.
#include "mirvo/server/HttpFront.h"
#include "mirvo/server/WebService.h"

#include <gtest/gtest.h>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

#include <sodium.h>

#include <memory>
#include <thread>
#include <vector>

namespace mirvo::server {
namespace {

namespace beast = boost::beast;
using WsStream = beast::websocket::stream<boost::asio::ip::tcp::socket>;

// Answers each message with "echo:" and its first 8 characters.
void Echo(std::shared_ptr<WsStream> ws, std::shared_ptr<beast::flat_buffer> in) {
    // The lambda holds its own references to the stream and the buffer, so both outlive this
    // function until the read completes. Each round hands them to the next, and the chain ends at
    // the first read or write error.
    ws->async_read(*in, [ws, in](beast::error_code ec, std::size_t) {
        if (ec) return;
        // async_write does not copy the bytes it is given, so the reply sits behind a shared
        // pointer that the completion handler keeps. A message of 3000 "x" gives "echo:xxxxxxxx",
        // 13 characters.
        auto reply =
            std::make_shared<std::string>("echo:" + beast::buffers_to_string(in->data()).substr(0, 8));
        // The next read appends to this buffer. Without emptying it, each later reply would again
        // show the start of the first message.
        in->consume(in->size());
        ws->text(true);
        // The next read starts only once this write is done, so two writes never overlap on one
        // stream, which Beast forbids.
        ws->async_write(boost::asio::buffer(*reply), [ws, in, reply](beast::error_code e, std::size_t) {
            if (!e) Echo(ws, in);
        });
    });
}

TEST(HttpFrontUpgrade, SocketIoPathBecomesAWebSocketBesideTheWebService) {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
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
    boost::asio::io_context io(1);
    HttpFront front(io, service, 4096);
    std::vector<std::shared_ptr<WsStream>> serverSockets;
    front.SetSocketIoHandler([&](HttpFront::Request& request, HttpFront::Upgrade& upgrade) {
        // Moving the socket out makes the stream the owner of the connection. The upgrade request
        // has already been read from it, so async_accept is given that request instead of waiting
        // for one.
        auto ws = std::make_shared<WsStream>(std::move(upgrade.socket));
        serverSockets.push_back(ws);
        ws->async_accept(request, [ws](beast::error_code ec) {
            if (!ec) Echo(ws, std::make_shared<beast::flat_buffer>());
        });
        return true;
    });
    const std::uint16_t port = front.ListenLoopback(0);
    ASSERT_NE(port, 0);
    // The guard keeps run() from returning while nothing is pending.
    auto work = boost::asio::make_work_guard(io);
    std::thread loop_thread([&io] { io.run(); });

    QWebSocket client;
    int echoes = 0;
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    // More traffic than the HTTP request cap: the cap must not apply once the connection is a WebSocket.
    const QString chunk(3000, 'x');
    // 40 messages of 3000 characters are 120000 bytes of payload, against the 4096 passed to
    // HttpFront.
    constexpr int kMessages = 40;
    QObject::connect(&client, &QWebSocket::connected, [&] {
        for (int i = 0; i < kMessages; ++i) client.sendTextMessage(chunk);
    });
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) {
        EXPECT_EQ(text, "echo:xxxxxxxx");
        if (++echoes == kMessages) loop.quit();
    });
    // If echoes go missing, the watchdog ends the loop after 10 seconds and the count below fails.
    watchdog.start(10000);
    client.open(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket").arg(port)));
    loop.exec();
    EXPECT_EQ(echoes, kMessages);
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
    client.close();
    // The thread must be joined before the handler's captures, the front and the io_context go out
    // of scope, because it runs on them.
    work.reset();
    io.stop();
    loop_thread.join();
}

}  // namespace
}  // namespace mirvo::server
