// Buying a locked variation on the global channel of the real server process, over a real WebSocket: the
// unlock is charged once, a second purchase or one of an open variation is refused without a reply, and the
// web service seats the user at the variation only once he owns it.
#include "../server/ServerHarness.h"

#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mirvo::testing {
namespace {

// Just enough of a Socket.IO client on the root namespace: emits with an acknowledgement, and the events
// received.
class GlobalChannel {
  public:
    explicit GlobalChannel(const QUrl& url) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived,
                         [this](const QString& frame) { OnFrame(frame); });
        ws.open(url);
    }
    ~GlobalChannel() { ws.close(); }

    bool WaitFor(const std::function<bool()>& done) {
        QEventLoop loop;
        QTimer poll, watchdog;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) loop.quit();
        });
        QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(10);
        watchdog.setSingleShot(true);
        watchdog.start(10000);
        if (!done()) loop.exec();
        return done();
    }
    bool Connected() {
        return WaitFor([this] { return connected; });
    }

    // Emits and waits for the acknowledgement; null when none came.
    Json Emit(const std::string& event, const Json& payload) {
        const int id = ++lastAck;
        ws.sendTextMessage(
            QString::fromStdString("42" + std::to_string(id) + Json::array({event, payload}).dump()));
        if (!WaitFor([&] { return acks.count(id) > 0; })) return nullptr;
        return acks[id];
    }
    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& [n, payload] : events)
            if (n == name) out.push_back(payload);
        return out;
    }

  private:
    void OnFrame(const QString& text) {
        const std::string f = text.toStdString();
        if (f == "40") connected = true;
        if (f.rfind("42", 0) == 0) {
            const Json a = Json::parse(f.substr(2), nullptr, false);
            if (a.is_array() && !a.empty() && a[0].is_string())
                events.emplace_back(a[0].get<std::string>(), a.size() > 1 ? a[1] : Json());
        }
        if (f.rfind("43", 0) == 0) {
            const std::size_t open = f.find('[');
            if (open == std::string::npos) return;
            const Json a = Json::parse(f.substr(open), nullptr, false);
            acks[std::stoi(f.substr(2, open - 2))] = a.is_array() && !a.empty() ? a[0] : Json();
        }
    }

    QWebSocket ws;
    bool connected = false;
    int lastAck = 0;
    std::map<int, Json> acks;
    std::vector<std::pair<std::string, Json>> events;
};

TEST(PurchaseVariation, AnUnlockIsChargedOnceAndOpensTheVariationsTable) {
    QTemporaryDir tmp;
    ServerProcess server(tmp.path());
    ASSERT_TRUE(server.Start()) << server.Log();
    auto guest = server.Post("/ws/guestuser", {{"device_unique_id", "buyer-device"}, {"username", "Buyer"}});
    ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
    const Json& user = guest.data().at("user");
    const std::string token = user.at("token");
    const long long userId = user.at("id");
    auto balance = [&] { return server.Get("/ws/me/profile", token).data().at("balance").get<long long>(); };
    auto seatAt = [&](const std::string& code) {
        return server.Post("/ws/me/getTable",
                           {{"gameMode", "VariationsDhamaal"},
                            {"variationId", code},
                            {"maxBlind", "4"},
                            {"bootAmount", "100"},
                            {"isLimit", "1"},
                            {"maxBet", "12800"},
                            {"potLimit", "102400"}},
                           token);
    };
    const long long before = balance();

    // Not bought yet: the web service does not seat him at "Lowest Joker" (code 8, locked, 3000 chips).
    auto refused = seatAt("8");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), "variation_locked");

    GlobalChannel channel(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                                   .arg(server.port())
                                   .arg(QString::fromStdString(token))));
    ASSERT_TRUE(channel.Connected()) << server.Log();
    const Json bought = channel.Emit("purchaseVariations", {{"iUserId", userId}, {"iVariationId", 8}});
    ASSERT_TRUE(bought.is_object()) << server.Log();
    EXPECT_EQ(bought.value("status", false), true) << bought.dump();
    ASSERT_TRUE(channel.WaitFor([&] { return !channel.Events("purchaseVariations").empty(); }));
    const Json reply = channel.Events("purchaseVariations").front();
    EXPECT_EQ(reply.value("balance", 0LL), before - 3000) << reply.dump();
    EXPECT_EQ(reply.value("vUnlockedVariations", std::string()), "8");
    EXPECT_EQ(balance(), before - 3000);

    struct Case {
        int code;
        const char* refusal;
    };
    for (const Case& c : {Case{8, "variation_already_unlocked"}, Case{7, "variation_not_locked"},
                          Case{77, "variation_not_found"}}) {
        const Json ack = channel.Emit("purchaseVariations", {{"iUserId", userId}, {"iVariationId", c.code}});
        ASSERT_TRUE(ack.is_object()) << "code " << c.code;
        EXPECT_EQ(ack.value("status", true), false) << ack.dump();
        EXPECT_EQ(ack.value("message", std::string()), c.refusal);
    }
    // The server answers one connection's events in order: a reply to a refused purchase would have come
    // before the last acknowledgement.
    EXPECT_EQ(channel.Events("purchaseVariations").size(), 1u);
    EXPECT_EQ(balance(), before - 3000) << "nothing more is charged";
    EXPECT_EQ(AdminBalance(server.DbPath(), userId), before - 3000);

    auto seated = seatAt("8");
    EXPECT_TRUE(seated.ok()) << seated.body.toStdString();
}

}  // namespace
}  // namespace mirvo::testing
