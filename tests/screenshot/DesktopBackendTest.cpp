// The desktop backends against real peers: the HTTP client against the development server started as a
// child process, and against sockets that refuse or never answer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <optional>

#include <sys/types.h>
#include <csignal>

#include "EmbeddedServer.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

constexpr int kWatchdogMillis = 20000;  // a wait that never ends fails the test instead

// Members are destroyed in reverse order: the server goes first, while the strings its connections
// write to and its data directory still exist, and the HTTP client goes before the loop and clock
// it was built on.
class DesktopBackendTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Qt keeps references to argc and argv for the application's whole life, so they are
        // static and not locals of this call.
        static int argc = 1;
        static char name[] = "desktop_backend_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    // Runs the Qt events and the main loop until `done` holds.
    bool WaitFor(const std::function<bool()>& done) {
        // Checks `done` before the first round, so a condition that already holds returns at once.
        // Both pumps are needed: Qt's events carry socket and process signals, and Tick runs what
        // is queued on the main loop.
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > kWatchdogMillis) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            loop.Tick();
        }
        return true;
    }
    // Turns the callback client into a blocking call. A wait that runs out records a failure and
    // returns an empty optional, so callers assert on the result before they dereference it.
    std::optional<HttpResponse> Send(const HttpRequest& r) {
        std::optional<HttpResponse> got;
        http.Send(r, [&](const HttpResponse& resp) { got = resp; });
        EXPECT_TRUE(WaitFor([&] { return got.has_value(); })) << "no answer for " << r.url;
        return got;
    }
    // Starts the development server; its address, or empty when it is not built.
    QString StartServer() {
        const QString binary = EmbeddedServer::FindBinary();
        if (binary.isEmpty()) return {};
        // Connected before Start, so a signal emitted from inside Start is recorded too.
        QObject::connect(&server, &EmbeddedServer::started, [this](const QString& u) { startedUrl = u; });
        QObject::connect(&server, &EmbeddedServer::failed,
                         [this](const QString& why) { startFailure = why; });
        server.Start(binary, data.path());
        // Either signal ends the wait, so a failed start is reported at once and not after the
        // whole watchdog time.
        EXPECT_TRUE(WaitFor([&] { return !startedUrl.isEmpty() || !startFailure.isEmpty(); }));
        EXPECT_EQ(startFailure, "");
        return startedUrl;
    }

    QtClock clock;
    MainLoop loop{clock};
    QtHttpClient http{loop};
    std::string ServerLog() const {
        QFile f(server.logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    QTemporaryDir data;
    QString startedUrl, startFailure;  // what StartServer's connections record (they outlive the call)
    EmbeddedServer server;
};

TEST_F(DesktopBackendTest, PortIsReadFromTheServersAnnouncement) {
    struct Case {
        const char* line;
        int port;
    };
    // Zero stands for no usable port. The database line has numbers but announces no port, and
    // 70000 is above 65535, the highest TCP port. "Port: 6001" covers the capital letter and the
    // colon.
    for (const Case& c : {Case{"mirvo-server listening on http://127.0.0.1:43707 port 43707", 43707},
                          Case{"listening on http://localhost:8080/", 8080}, Case{"port 5000", 5000},
                          Case{"Port: 6001", 6001}, Case{"2026-12-23 database /tmp/x.sqlite (schema 3)", 0},
                          Case{"port 70000", 0}, Case{"", 0}}) {
        EXPECT_EQ(EmbeddedServer::ParsePort(QString::fromLatin1(c.line)), c.port) << c.line;
    }
}

TEST_F(DesktopBackendTest, GetAndFormPostAgainstTheDevelopmentServer) {
    const QString base = StartServer();
    if (base.isEmpty()) GTEST_SKIP() << "the development server is not built";

    HttpRequest get;
    get.url = (base + "/ws/me/variations").toStdString();
    get.headers = {{"Authorization", "Bearer not-a-token"}};
    auto r = Send(get);
    ASSERT_TRUE(r && r->ok()) << (r ? r->transportError : "");
    EXPECT_EQ(r->status, 200);
    auto body = json::Parse(r->body);
    ASSERT_TRUE(body) << r->body;
    // The unknown token is turned down in the body, not by the HTTP status: the reply is 200 with
    // "status" false, so ok() alone does not tell that a call succeeded.
    EXPECT_FALSE(json::Bool(*body, "status"));

    HttpRequest post;
    post.method = HttpRequest::Method::Post;
    post.url = (base + "/ws/guestuser").toStdString();
    // The space in the username has to be encoded in the form body; the check on the returned name
    // below shows that it survives the round trip.
    post.form = {{"device_unique_id", "desktop-backend-test"},
                 {"username", "Asha Test"},
                 {"avatar", "GuestProfilePic_2"},
                 {"device_id", ""}};
    r = Send(post);
    ASSERT_TRUE(r && r->ok()) << (r ? r->transportError : "");
    body = json::Parse(r->body);
    ASSERT_TRUE(body) << r->body;
    EXPECT_TRUE(json::Bool(*body, "status")) << r->body;
    // Hides the fixture's `data` directory for the rest of this test.
    const Json* data = json::Find(*body, "data");
    ASSERT_TRUE(data) << r->body;
    const Json* user = json::Find(*data, "user");
    ASSERT_TRUE(user) << r->body;
    EXPECT_EQ(json::Text(*user, "username"), "Asha Test") << "the form field arrived decoded";
    EXPECT_FALSE(json::Text(*user, "token").empty());
}

TEST_F(DesktopBackendTest, RefusedConnectionsTimeOutsAndBadAddressesAreTransportErrors) {
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    // The system completes the TCP handshake for a listening socket by itself, so the client
    // connects and only its own timeout of 0.3 seconds can end the request.
    QTcpServer silent;  // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/ws/auth";
    HttpRequest slow;
    slow.url = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/ws/auth";
    slow.timeoutSeconds = 0.3;
    HttpRequest bad;
    bad.url = "not a url";
    for (const HttpRequest* req : {&refused, &slow, &bad}) {
        SCOPED_TRACE(req->url);
        auto r = Send(*req);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok());
        // No HTTP reply arrived, so there is no status code to report; 0 sets these cases apart
        // from an error the server sent.
        EXPECT_EQ(r->status, 0);
    }
}

TEST_F(DesktopBackendTest, ACancelledRequestNeverCallsBack) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/ws/auth";
    req.timeoutSeconds = 0.2;
    bool called = false;
    const int id = http.Send(req, [&](const HttpResponse&) { called = true; });
    // Cancelled before the loop has run again, while the request is still pending.
    http.Cancel(id);
    HttpRequest bad;
    bad.url = "ftp://nowhere";
    // The same rule for an address that is not HTTP. A callback made from inside Send would fail
    // the test as well, since the flag would already be set.
    http.Cancel(http.Send(bad, [&](const HttpResponse&) { called = true; }));
    QElapsedTimer t;
    t.start();
    // Waits 600 ms, three times the request's timeout of 200 ms, so a timeout still reported after
    // Cancel would be seen. The result is ignored because the condition ends by itself.
    WaitFor([&] { return called || t.elapsed() > 600; });
    EXPECT_FALSE(called);
}

// A server that dies under the running game comes back on the same address with its database; one that
// keeps dying is given up and reported.
TEST_F(DesktopBackendTest, ADeadServerIsStartedAgainOnTheSameAddressUntilItKeepsDying) {
    const QString base = StartServer();
    if (base.isEmpty()) GTEST_SKIP() << "the development server is not built";
    HttpRequest post;
    post.method = HttpRequest::Method::Post;
    post.url = (base + "/ws/guestuser").toStdString();
    post.form = {{"device_unique_id", "restart-test"}, {"username", "Asha"}, {"avatar", "GuestProfilePic_2"}};
    auto r = Send(post);
    ASSERT_TRUE(r && r->ok());
    auto body = json::Parse(r->body);
    ASSERT_TRUE(body);
    const Json* data = json::Find(*body, "data");
    // A missing "data" or "user" ends as an empty token, so the assertion below fails with the
    // reply's text instead of a null dereference.
    const std::string token =
        data ? json::Text(json::Find(*data, "user") ? *json::Find(*data, "user") : Json(), "token")
             : std::string();
    ASSERT_FALSE(token.empty()) << r->body;

    QStringList lost;
    QString back, failure;
    QObject::connect(&server, &EmbeddedServer::lost, [&](const QString& why) { lost << why; });
    QObject::connect(&server, &EmbeddedServer::restarted, [&](const QString& u) { back = u; });
    QObject::connect(&server, &EmbeddedServer::failed, [&](const QString& why) { failure = why; });
    for (int i = 0; i < EmbeddedServer::kMaxRestarts; ++i) {
        // Without this the address from the previous round would end the wait before the new
        // restart has happened.
        back.clear();
        // Guards the kill below: a pid of 0 would send SIGKILL to the whole process group, this
        // test included.
        ASSERT_GT(server.processId(), 0);
        // SIGKILL cannot be caught, so the server gets no chance to shut down in order or flush
        // anything first.
        ASSERT_EQ(::kill(static_cast<pid_t>(server.processId()), SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return !back.isEmpty() || !failure.isEmpty(); })) << "restart " << i;
        ASSERT_EQ(failure, "") << ServerLog();
        // The address must not change, because a running client goes on using the one it was first
        // given.
        EXPECT_EQ(back, base);
    }
    // One `lost` for each death that is followed by a restart.
    EXPECT_EQ(lost.size(), EmbeddedServer::kMaxRestarts);
    EXPECT_TRUE(lost.front().contains("crashed")) << lost.front().toStdString();

    // The account made before the crashes is still there.
    HttpRequest profile;
    profile.url = (base + "/ws/me/profile").toStdString();
    // The token was issued before the first kill, so accepting it shows that the restarted server
    // reads the same database.
    profile.headers = {{"Authorization", "Bearer " + token}};
    r = Send(profile);
    ASSERT_TRUE(r && r->ok()) << (r ? r->transportError : "");
    body = json::Parse(r->body);
    ASSERT_TRUE(body);
    EXPECT_TRUE(json::Bool(*body, "status")) << r->body;

    // One death too many within the minute: reported, not restarted.
    ASSERT_GT(server.processId(), 0);
    // Death number kMaxRestarts + 1. The limit counts deaths within a minute, so this relies on
    // the rounds above being quick enough to fall into the same one.
    ASSERT_EQ(::kill(static_cast<pid_t>(server.processId()), SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return !failure.isEmpty(); }));
    EXPECT_TRUE(failure.contains("within a minute")) << failure.toStdString();
    // Unchanged from before: the final death is announced through `failed` alone, without another
    // `lost`.
    EXPECT_EQ(lost.size(), EmbeddedServer::kMaxRestarts);
}

TEST_F(DesktopBackendTest, AMissingServerProgramIsReported) {
    QString failure;
    QObject::connect(&server, &EmbeddedServer::failed, [&](const QString& why) { failure = why; });
    // An empty path is what FindBinary gives when there is no server program; Start must answer it
    // with `failed` and not stay silent.
    server.Start(QString(), data.path());
    ASSERT_TRUE(WaitFor([&] { return !failure.isEmpty(); }));
    EXPECT_TRUE(failure.contains("not found")) << failure.toStdString();
}

}  // namespace
}  // namespace mirvo
