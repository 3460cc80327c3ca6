// Under --bench-echo the root channel answers "benchEcho" with its own arguments, read without a JSON tree:
// the answer must carry the same values as the tree's would, malformed payloads must still close the
// connection, and every other event must still take the ordinary path.
#include "../server/ServerHarness.h"

#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

#include <functional>

namespace mirvo::testing {
namespace {

class EchoClient {
  public:
    explicit EchoClient(const QUrl& url) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& f) {
            frames.push_back(f.toStdString());
            loop.quit();
        });
        QObject::connect(&ws, &QWebSocket::disconnected, [this] {
            closed = true;
            loop.quit();
        });
        ws.open(url);
        // The open packet, then the root's "40".
        EXPECT_TRUE(WaitFor([this] { return frames.size() >= 2; })) << "no handshake";
        if (frames.size() >= 2) {
            EXPECT_EQ(frames[1], "40");
        }
    }

    // Waits (at most 10 s) until `done` holds.
    bool WaitFor(const std::function<bool()>& done) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool late = false;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            late = true;
            loop.quit();
        });
        watchdog.start(10000);
        while (!done() && !late) loop.exec();
        return done();
    }

    // Sends `frame` and waits for the acknowledgement with `ackId`; its arguments, or null when none came.
    Json Ask(const std::string& frame, int ackId) {
        const std::string head = "43" + std::to_string(ackId) + "[";
        ws.sendTextMessage(QString::fromStdString(frame));
        std::string found;
        WaitFor([&] {
            for (const auto& f : frames)
                if (f.rfind(head, 0) == 0) found = f;
            return !found.empty() || closed;
        });
        if (found.empty()) return nullptr;
        return Json::parse(found.substr(head.size() - 1));
    }

    // The loop outlives the socket, whose close on destruction still calls the handlers above.
    QEventLoop loop;
    std::vector<std::string> frames;
    bool closed = false;
    QWebSocket ws;
};

struct EchoServer {
    EchoServer() : server(tmp.path(), Json::object(), {"--bench-echo"}) {
        EnsureApp();
        started = server.Start();
        if (!started) return;
        auto guest =
            server.Post("/ws/guestuser", {{"device_unique_id", "echo-device"}, {"username", "Echo1"}});
        token = guest.ok() ? guest.data().at("user").at("token").get<std::string>() : "";
    }
    QUrl Url() const {
        return QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                        .arg(server.port())
                        .arg(QString::fromStdString(token)));
    }
    QTemporaryDir tmp;
    ServerProcess server;
    bool started = false;
    std::string token;
};

TEST(RealtimeEcho, AnswersTheArgumentsAsTheyCameAndLeavesOtherEventsToTheTree) {
    EchoServer s;
    ASSERT_TRUE(s.started);
    ASSERT_FALSE(s.token.empty());
    EchoClient c(s.Url());

    struct Case {
        const char* args;  // the JSON text after the name, brackets excluded
    };
    const Case cases[] = {
        {R"({"playerId":3,"action":"chaal","note":"é \u0915 \"q\"","n":1.50})"},
        {""},
        {R"( 1 , [2, {"x": null}] ,"three" )"},
        {R"(true,false,-0.5e3)"},
    };
    int id = 0;
    for (const Case& k : cases) {
        const std::string text(k.args);
        const std::string frame =
            "42" + std::to_string(++id) + "[\"benchEcho\"" + (text.empty() ? "" : ",") + text + "]";
        const Json answer = c.Ask(frame, id);
        EXPECT_EQ(answer, Json::parse("[" + text + "]")) << frame;
    }
    // An escaped name is the same name; an echo without an ack id gets no answer (the next one's comes).
    c.ws.sendTextMessage(R"(42["benchEcho",0])");
    EXPECT_EQ(c.Ask(R"(4299["bench\u0045cho",2])", 99), Json::array({2}));
    for (const auto& f : c.frames) EXPECT_NE(f, "43[0]");
    // Another event of the root channel: the ordinary path's refusal.
    EXPECT_EQ(c.Ask(R"(42100["noSuchEvent",{}])", 100),
              Json::array({Json{{"status", false}, {"message", "unknown_event"}}}));
    EXPECT_FALSE(c.closed);
}

TEST(RealtimeEcho, MalformedEchoesCloseTheConnectionAsBefore) {
    EchoServer s;
    ASSERT_TRUE(s.started);
    for (const char* frame : {R"(421["benchEcho",{"a":1])", "421[\"benchEcho\",\"a\tb\"]",
                              R"(421["benchEcho",1]x)", R"(421["benchEcho",01])"}) {
        EchoClient c(s.Url());
        c.ws.sendTextMessage(QString::fromUtf8(frame));
        EXPECT_TRUE(c.WaitFor([&] { return c.closed; })) << frame;
        for (const auto& f : c.frames) EXPECT_NE(f.rfind("431", 0), 0u) << frame << " was answered: " << f;
    }
    EXPECT_NE(s.server.Log().find("malformed frame (invalid json)"), std::string::npos) << s.server.Log();
}

}  // namespace
}  // namespace mirvo::testing
