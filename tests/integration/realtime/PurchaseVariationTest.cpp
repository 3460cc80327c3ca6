// Buying a locked variation on the global channel of the real server process, over a real WebSocket: the
// unlock is charged once, a second purchase or one of an open variation is refused without a reply, and the
// web service seats the user at the variation only once he owns it.
#include "../server/RawSocket.h"
#include "../server/ServerHarness.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <string>

namespace mirvo::testing {
namespace {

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

    RawSocket channel(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                               .arg(server.port())
                               .arg(QString::fromStdString(token))));
    ASSERT_TRUE(channel.Joined()) << server.Log();
    const Json bought = channel.Emit("purchaseVariations", {{"iUserId", userId}, {"iVariationId", 8}});
    ASSERT_TRUE(bought.is_object()) << server.Log();
    EXPECT_EQ(bought.value("status", false), true) << bought.dump();
    ASSERT_TRUE(WaitUntil([&] { return !channel.Events("purchaseVariations").empty(); }));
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
