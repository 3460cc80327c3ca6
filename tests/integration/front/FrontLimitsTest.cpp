// The network front's limits against the real server process, over real sockets: TCP_NODELAY on accepted
// sockets, the header and idle time-outs of HTTP connections (WebSockets are not subject to them), the cap on
// connections per address, and the per-connection event rate with its rate-limited refusal log.
#include "../server/ServerHarness.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace mirvo::testing {
namespace {

// Starts a separate server process in its own temporary directory for each test, with limits set
// small in the config, and looks at it from outside. Plain blocking sockets serve the HTTP cases,
// where the exact bytes and the moment of closing matter, while WebSocket clients need the Qt
// event loop and so are waited for with WaitUntil. Closings and answers show that a limit acted;
// the server's log then shows which limit it was. The directory is declared before the server in
// each test, so it outlives the process that writes there.
constexpr int kWatchdogMs = 8000;

// A blocking loopback connection whose reads give up after `kWatchdogMs`.
struct RawConnection {
    // -1 means no open socket, either because connecting failed or because Close has run.
    int fd = -1;
    explicit RawConnection(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // 8000 / 1000 gives 8 whole seconds. A watchdog below 1000 ms would round to 0, which the
        // socket option takes as no time-out, and a read could then hang for good.
        timeval tv{kWatchdogMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect leaves fd at -1 instead of reporting it, so a test that depends on the
        // connection checks fd itself.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Close();
    }
    ~RawConnection() { Close(); }
    // Can be called twice: clearing fd keeps the destructor from closing a descriptor number that
    // has since been given to something else.
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void Send(const std::string& bytes) const {
        // A failed assertion here leaves only Send; the calling test goes on with the failure
        // recorded.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    // The client's local port is the peer port seen from the server's end, which is how
    // ServerNoDelay picks out the right socket.
    int LocalPort() const {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        return ntohs(addr.sin_port);
    }
    // Reads until the server closes (true) or the watchdog ends the wait (false); `received` collects the
    // bytes.
    bool ClosedByServer(std::string* received = nullptr) const {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n == 0) return true;
            // A reset counts as closed too, as it is what a client can see when the server closes
            // with unread bytes pending. A read that times out sets a different errno and gives
            // false.
            if (n < 0) return errno == ECONNRESET;
            if (received) received->append(buf, static_cast<std::size_t>(n));
        }
    }
};

// The pid of the server process that runs on `dbPath`.
pid_t ServerPid(const QString& dbPath) {
    // Process directories in /proc are the ones with purely numeric names; the others are skipped.
    // The database path is the mark to look for because each test's server has its own.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(dbPath.toUtf8())) return pid;
    }
    return -1;
}

// TCP_NODELAY of the server's end of the connection from `clientPort`, read through a copy of the server's
// descriptor; -1 when no descriptor of the server has that peer.
int ServerNoDelay(pid_t pid, int clientPort) {
    // Gives -2 when the kernel or the sandbox refuses the call, apart from the -1 for no match, so
    // that the test can skip instead of failing.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return -2;
    int result = -1;
    // The entries are links to names such as "socket:[123]" that are no real paths; without
    // QDir::System the listing would leave them out.
    for (const QString& entry : QDir(QString("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System)) {
        // The copy refers to the same open socket as the server's descriptor, so options read
        // through it are the server's own, and closing it below leaves the server's connection
        // open.
        const int fd = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, entry.toInt(), 0));
        if (fd < 0) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        // getpeername fails for files and listening sockets, which drops them here. The address
        // family is checked before the port because sin_port has its meaning only for an IPv4
        // peer.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == clientPort) {
            int flag = 0;
            socklen_t flagLen = sizeof flag;
            ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flag, &flagLen);
            result = flag;
        }
        ::close(fd);
    }
    ::close(pidfd);
    return result;
}

// Runs the event loop while waiting, which is what lets the WebSocket clients receive frames at
// all. The condition is tested about every 10 ms and must bear being called repeatedly.
bool WaitUntil(const std::function<bool()>& done, int ms = kWatchdogMs) {
    QEventLoop loop;
    QTimer poll, watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(10);
    watchdog.start(ms);
    // Tested before entering the loop, so a condition that already holds returns without waiting
    // for the first tick.
    if (!done()) loop.exec();
    // Asked again rather than remembering why the loop ended, so a condition met just as the
    // watchdog fires still counts.
    return done();
}

// Returns an empty token on failure, with the failure recorded: a fatal assertion cannot be used
// in a function that returns a value.
std::string GuestToken(ServerProcess& server, const std::string& device, const std::string& name) {
    auto guest = server.Post("/ws/guestuser", {{"device_unique_id", device}, {"username", name}});
    EXPECT_TRUE(guest.ok()) << guest.body.toStdString();
    return guest.ok() ? guest.data().at("user").at("token").get<std::string>() : "";
}

// A real-time connection that collects its frames.
struct RealtimeClient {
    QWebSocket ws;
    QStringList frames;
    bool closed = false;
    // Opening only starts here; the handshake goes on when an event loop runs, so call Joined
    // before sending. The handlers keep a pointer to this object, which must therefore stay where
    // it is.
    RealtimeClient(int port, const std::string& token) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& f) { frames << f; });
        QObject::connect(&ws, &QWebSocket::disconnected, [this] { closed = true; });
        ws.open(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                         .arg(port)
                         .arg(QString::fromStdString(token))));
    }
    // "40" is a Socket.IO connect packet (4 for message, 0 for connect) for the default namespace.
    bool Joined() {
        return WaitUntil([this] { return frames.contains("40"); });
    }
    // Counts frames, not matches: a frame that holds the text twice adds one.
    int Count(const QString& part) const {
        int n = 0;
        for (const auto& f : frames) n += f.contains(part) ? 1 : 0;
        return n;
    }
};

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(FrontLimits, AcceptedSocketsHaveNoDelaySet) {
    QTemporaryDir tmp;
    ServerProcess server(tmp.path());
    ASSERT_TRUE(server.Start());
    const pid_t pid = ServerPid(server.DbPath());
    ASSERT_GT(pid, 0);
    RawConnection http(server.port());
    http.Send("GET /ws/nothing HTTP/1.1\r\nHost: a\r\n\r\n");
    // The server has accepted once it answers.
    char first = 0;
    ASSERT_EQ(::recv(http.fd, &first, 1, 0), 1);
    const int flag = ServerNoDelay(pid, http.LocalPort());
    if (flag == -2) GTEST_SKIP() << "pidfd_open is not available here";
    EXPECT_EQ(flag, 1);
}

TEST(FrontLimits, SlowHeadAndIdleKeepAliveAreClosedButWebSocketsStay) {
    QTemporaryDir tmp;
    // The heartbeat times of 5 s are far above the 300 ms and 500 ms limits, so a WebSocket closed
    // early could not be blamed on its heartbeat.
    ServerProcess server(tmp.path(), Json{{"front", {{"headerTimeoutMs", 300}, {"idleTimeoutMs", 500}}},
                                          {"realtime", {{"pingIntervalMs", 5000}, {"pingTimeoutMs", 5000}}}});
    ASSERT_TRUE(server.Start());
    const std::string token = GuestToken(server, "front-idle", "Idle1");

    // A head that never ends.
    RawConnection slow(server.port());
    // There is only one line end after the last header. The blank line that would end the head is
    // missing, so the server keeps waiting for more.
    slow.Send("GET /ws/nothing HTTP/1.1\r\nHost: a\r\n");
    EXPECT_TRUE(slow.ClosedByServer()) << "a slow head was never timed out";

    // A kept-alive connection answered, then left idle.
    RawConnection idle(server.port());
    // This head is complete and does not ask to close, so HTTP/1.1 keeps the connection open after
    // the 404, and the idle limit is what ends it.
    idle.Send("GET /ws/nothing HTTP/1.1\r\nHost: a\r\n\r\n");
    std::string answer;
    EXPECT_TRUE(idle.ClosedByServer(&answer)) << "an idle connection was never closed";
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;
    EXPECT_NE(answer.find("unknown_request"), std::string::npos);

    // A WebSocket that pings outlives several idle time-outs.
    RealtimeClient ws(server.port(), token);
    ASSERT_TRUE(ws.Joined());
    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, [&] { ws.ws.sendTextMessage("2"); });
    pinger.start(100);
    // Twenty answers at one ping per 100 ms take about 2 s, four times the idle limit of 500 ms. A
    // closed socket ends the wait early, and the checks below then fail at once.
    WaitUntil([&] { return ws.closed || ws.Count("3") >= 20; });
    EXPECT_FALSE(ws.closed);
    EXPECT_GE(ws.Count("3"), 20);

    const std::string log = server.Log();
    EXPECT_NE(log.find("no whole request head in time"), std::string::npos) << log;
    EXPECT_NE(log.find(": idle too long"), std::string::npos) << log;
}

TEST(FrontLimits, ConnectionsPerAddressAreCappedAndTheirSlotsComeBack) {
    QTemporaryDir tmp;
    ServerProcess server(tmp.path(), Json{{"front", {{"maxConnectionsPerAddress", 3}}}});
    ASSERT_TRUE(server.Start());
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_GE(held.back()->fd, 0);
    }
    // Each held connection is accepted and served: a whole request is answered.
    for (auto& c : held) {
        c->Send("GET /ws/nothing HTTP/1.1\r\nHost: a\r\n\r\n");
        char first = 0;
        ASSERT_EQ(::recv(c->fd, &first, 1, 0), 1);
    }
    // The system completes the TCP handshake before the server can judge the address, so a refusal
    // shows as a connection that opens and is then closed, not as a failed connect.
    RawConnection refused(server.port());
    EXPECT_TRUE(refused.ClosedByServer());

    // A closed connection gives its place back.
    held.front()->Close();
    bool served = false;
    // The server learns of the closing in its own time, so the place may not be free at once. The
    // tries allow about 2 s in pauses of 20 ms.
    for (int attempt = 0; attempt < 100 && !served; ++attempt) {
        // Lives for one round only, so a try gives up its own place before the next one starts.
        RawConnection next(server.port());
        // Asks the server to close after answering; otherwise the read below would last until the
        // idle limit or the watchdog.
        next.Send("GET /ws/nothing HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        std::string answer;
        // The result is left aside because a refused connection is closed as well. Only the answer
        // tells the two apart.
        next.ClosedByServer(&answer);
        served = answer.rfind("HTTP/1.1 404", 0) == 0;
        if (!served) QThread::msleep(20);
    }
    EXPECT_TRUE(served) << "the cap kept the place of a closed connection";
    EXPECT_NE(server.Log().find("refused a connection of 127.0.0.1: 3 already open"), std::string::npos);
}

TEST(FrontLimits, EventFloodIsRefusedPerConnectionWithOneLogLineAndItsCount) {
    QTemporaryDir tmp;
    // At 0.01 events a second, one more event is earned only after 100 s, so the burst of 5 is all
    // this test gets and the counts are exact. The log interval of ten minutes keeps held-back
    // lines from appearing before the connection closes.
    ServerProcess server(
        tmp.path(),
        Json{{"front", {{"eventsPerSecond", 0.01}, {"eventBurst", 5}, {"refusalLogIntervalMs", 600000}}}});
    ASSERT_TRUE(server.Start());
    const std::string token = GuestToken(server, "front-flood", "Flood1");
    RealtimeClient flood(server.port(), token);
    ASSERT_TRUE(flood.Joined());
    constexpr int kAcked = 30, kDropped = 10, kBurst = 5;
    // The digits after 42 are the ack id, 0 to 29, and a refusal can be answered under that id.
    for (int i = 0; i < kAcked; ++i) flood.ws.sendTextMessage(QString("42%1[\"noSuchEvent\",{}]").arg(i));
    // Without an ack id there is nothing to answer to, so these ten are refused silently and show
    // up only in the log's count.
    for (int i = 0; i < kDropped; ++i) flood.ws.sendTextMessage("42[\"noSuchEvent\",{}]");
    flood.ws.sendTextMessage("2");  // heartbeats are not events: still answered
    // 30 - 5 = 25 refusals are expected. The heartbeat was sent last, so its answer "3" also shows
    // that the server has got past the ten silent events.
    ASSERT_TRUE(WaitUntil([&] {
        return flood.Count("too_many_requests") == kAcked - kBurst && flood.frames.contains("3");
    })) << flood.frames.join("\n").toStdString();
    // The first ones within the burst reach the server's handlers; the rest get the failure envelope.
    EXPECT_EQ(flood.Count("unknown_event"), kBurst);
    // 43 is an ack packet followed by its id: "430" answers event 0, within the burst, and "4329"
    // answers event 29, beyond it.
    EXPECT_TRUE(flood.frames.contains("430[{\"status\":false,\"message\":\"unknown_event\"}]"));
    EXPECT_TRUE(flood.frames.contains("4329[{\"status\":false,\"message\":\"too_many_requests\"}]"));
    EXPECT_FALSE(flood.closed);

    // The rate is the connection's own: another one of the same user is served.
    RealtimeClient other(server.port(), token);
    ASSERT_TRUE(other.Joined());
    other.ws.sendTextMessage("427[\"noSuchEvent\",{}]");
    // Three frames are the handshake, the "40" and the answer to the event.
    ASSERT_TRUE(WaitUntil([&] { return other.frames.size() >= 3; }));
    EXPECT_TRUE(other.frames.contains("437[{\"status\":false,\"message\":\"unknown_event\"}]"));

    std::string log = server.Log();
    // One line so far for 35 refusals; the rest are held back until the connection closes.
    EXPECT_EQ(Occurrences(log, "over the event rate"), 1) << log;
    EXPECT_EQ(Occurrences(log, ": unknown_event"), 2) << log;  // one line per connection
    // Closing writes what was held back, with its count.
    flood.ws.close();
    ASSERT_TRUE(WaitUntil([&] { return server.Log().find("more like it not logged") != std::string::npos; }));
    log = server.Log();
    EXPECT_EQ(Occurrences(log, "over the event rate"), 2) << log;
    // 30 + 10 events less the 5 let through are 35 refused; the first was logged at once, which
    // leaves 34 for the closing line.
    EXPECT_NE(log.find("(" + std::to_string(kAcked + kDropped - kBurst - 1) + " more like it not logged)"),
              std::string::npos)
        << log;
    // The same reckoning for the events let through: 5 unknown ones, 1 logged, 4 held back.
    EXPECT_NE(log.find("unknown_event (" + std::to_string(kBurst - 1) + " more like it not logged)"),
              std::string::npos)
        << log;
    other.ws.close();
}

TEST(FrontLimits, TableChatHasARateOfItsOwnBesideOtherEvents) {
    QTemporaryDir tmp;
    // A chat rate of 0.01 a second again leaves just the burst, here 3. Turns of 300 s outlast the
    // test, so no turn runs out at the table meanwhile.
    ServerProcess server(tmp.path(), Json{{"front", {{"chatPerSecond", 0.01}, {"chatBurst", 3}}},
                                          {"realtime", {{"turnSeconds", 300}}}});
    ASSERT_TRUE(server.Start());
    const std::string token = GuestToken(server, "front-chat", "Chatty1");
    // The seat comes first because its reply gives the table id for the namespace and the player
    // index that the chat messages carry.
    auto seat = server.Post("/ws/me/getTable",
                            {{"gameMode", "PureTeenPatti"},
                             {"tableNum", "1"},
                             {"deckNum", "1"},
                             {"maxBlind", "4"},
                             {"bootAmount", "1000"},
                             {"maxBet", "128000"},
                             {"potLimit", "1024000"},
                             {"isLimit", "1"}},
                            token);
    ASSERT_TRUE(seat.ok()) << seat.body.toStdString();
    const QString nsp = QString("/table-%1").arg(seat.data().at("table_id").get<long long>());
    const int pid = seat.data().at("playerIndex").get<int>();
    RealtimeClient client(server.port(), token);
    ASSERT_TRUE(client.Joined());
    // Chats go to the table's own namespace, which has to be joined separately from the default
    // one; the server repeats the packet to confirm.
    client.ws.sendTextMessage("40" + nsp + ",");
    ASSERT_TRUE(WaitUntil([&] { return client.frames.contains("40" + nsp + ","); }));
    constexpr int kChats = 12, kBurst = 3;
    for (int i = 0; i < kChats; ++i)
        client.ws.sendTextMessage(QString("42%1,%2[\"chat\",{\"senderPlayerIndex\":%3,\"senderUserName\":"
                                          "\"Chatty1\",\"message\":\"hi\"}]")
                                      .arg(nsp)
                                      .arg(i)
                                      .arg(pid));
    // Sent after the chats, so its answer, under id 99, marks the point where all twelve have been
    // dealt with.
    client.ws.sendTextMessage("42" + nsp + ",99[\"noSuchEvent\",{}]");
    ASSERT_TRUE(WaitUntil([&] { return client.Count("43" + nsp + ",99[") == 1; }))
        << client.frames.join("\n").toStdString();
    // 12 - 3 = 9 refused: ids 0 to 2 pass and 3 to 11 do not, which is why the checks below look
    // at 0 and 11.
    EXPECT_EQ(client.Count("too_many_requests"), kChats - kBurst) << client.frames.join("\n").toStdString();
    EXPECT_EQ(client.Count("43" + nsp + ",0[{\"status\":true"), 1);
    EXPECT_EQ(client.Count("43" + nsp + ",11[{\"status\":false,\"message\":\"too_many_requests\"}]"), 1);
    // Other events of the connection are not held back by the chat rate.
    EXPECT_EQ(client.Count("43" + nsp + ",99[{\"status\":false,\"message\":\"unknown_event\"}]"), 1);
    EXPECT_EQ(Occurrences(server.Log(), "over the chat rate"), 1);
    client.ws.close();
}

}  // namespace
}  // namespace mirvo::testing
