// Wrong sign-ins in parallel hash on the server's workers: a plain request sent after them is answered
// before most of them. The order of the answers is compared, never their times.

#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtNetwork/QTcpSocket>

#include <memory>
#include <vector>

namespace mirvo::testing {
namespace {

// Writes HTTP requests by hand and sends each on its own socket, so that many can be under way at
// once and the order of their answers can be seen. The test queues twelve costly sign-ins, then
// one cheap authorised read, and notes which socket answers first, second and so on. The requests
// must leave in that order, and one event loop collects the replies. A request built here asks the
// server to close afterwards; an empty token adds no authorization line, and only a POST gets a
// content length.
QByteArray RawRequest(const std::string& method, const std::string& path, const QByteArray& body,
                      const std::string& token = {}) {
    QByteArray out = QByteArray::fromStdString(method + " " + path + " HTTP/1.1\r\n");
    out += "Host: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.empty()) out += QByteArray::fromStdString("Authorization: Bearer " + token + "\r\n");
    if (method == "POST")
        out += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

TEST(ParallelSignIn, APlainReadIsAnsweredBeforeTheWrongSignInsSentAheadOfIt) {
    // The Qt sockets below need an application object for their events, so this comes before they
    // are made.
    EnsureApp();
    QTemporaryDir tmp;
    // Hashing as costly as a real server's, so that the sign-ins are still hashing when the read comes.
    ServerProcess server(tmp.path(),
                         {{"passwordHash", {{"opsLimit", 2}, {"memLimitKiB", 65536}, {"workers", 2}}}});
    ASSERT_TRUE(server.Start());
    auto guest = server.Post("/ws/guestuser", {{"device_unique_id", "dev-read"}, {"username", "Reader"}});
    ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
    const std::string token = guest.data().at("user").at("token");

    constexpr int kSignIns = 12;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // Sized for all 13 requests beforehand, as the handlers write into it by index.
    std::vector<QByteArray> replies(kSignIns + 1);
    std::vector<int> order;  // socket indexes as their answers begin; kSignIns is the plain read
    // A socket's index is its place in the sending order. A failed assertion inside leaves only
    // this lambda, not the test.
    auto open = [&](const QByteArray& request) {
        const int index = static_cast<int>(sockets.size());
        auto socket = std::make_unique<QTcpSocket>();
        // Takes the index and the raw pointer by value: both locals are gone when the handler runs
        // later, while the socket itself stays put when its owner is moved into the vector.
        QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [&, index, s = socket.get()] {
            // Only the first bytes count, so a reply that arrives in pieces enters the order once.
            if (replies[index].isEmpty()) order.push_back(index);
            replies[index] += s->readAll();
        });
        socket->connectToHost("127.0.0.1", static_cast<quint16>(server.port()));
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write(request);
        // Waits until the bytes are handed over before the next socket opens, so the read really
        // goes out behind the sign-ins.
        ASSERT_TRUE(socket->waitForBytesWritten(5000));
        sockets.push_back(std::move(socket));
    };
    for (int i = 0; i < kSignIns; ++i)
        open(RawRequest("POST", "/ws/auth",
                        FormEncode({{"username", "nobody" + std::to_string(i) + "@example.com"},
                                    {"password", ClientEncrypt("wrong-" + std::to_string(i))}})));
    open(RawRequest("GET", "/ws/me/generalsettings", {}, token));

    QDeadlineTimer deadline(60000);
    // Goes on until 13 answers have begun. The 60 s only bound a hang; no time is compared.
    while (static_cast<int>(order.size()) <= kSignIns && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(static_cast<int>(order.size()), kSignIns + 1) << server.Log();
    for (int i = 0; i < kSignIns; ++i) {
        SCOPED_TRACE(i);
        // An answer may have begun without being complete, so wait for the closing brace of its
        // JSON, for at most 100 rounds.
        for (int spin = 0; !replies[i].contains("}") && spin < 100; ++spin) sockets[i]->waitForReadyRead(100);
        EXPECT_TRUE(replies[i].contains("invalid_login_details")) << replies[i].toStdString();
    }
    EXPECT_TRUE(replies[kSignIns].contains("\"status\":true")) << replies[kSignIns].toStdString();
    // The position equals the number of sign-ins answered before the read. It is surely found,
    // since 13 distinct indexes are in the list.
    const auto plainAt = std::find(order.begin(), order.end(), kSignIns) - order.begin();
    // 12 / 2 = 6, so at most five sign-ins may come back first. That leaves room for a few
    // finishing early while still failing if the read waited for the whole queue.
    EXPECT_LT(plainAt, kSignIns / 2) << "the read came back after " << plainAt << " of " << kSignIns
                                     << " sign-ins";
    EXPECT_TRUE(server.Running());
}

}  // namespace
}  // namespace mirvo::testing
