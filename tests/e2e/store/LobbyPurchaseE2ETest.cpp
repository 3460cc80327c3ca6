// A new guest of the development server buys a chip pack from the lobby's shop through the simulated store's
// dialog: the balance on screen, the server's balance and its ledger agree. A cancelled purchase first
// changes nothing and sends nothing.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <string>

#include "../../screenshot/DevServerGuest.h"
#include "../../screenshot/LiveClient.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 60000;

// The account's balance, its last ledger row's balance, its purchase rows and their chips in the server's
// database.
struct Books {
    std::int64_t balance = -1;
    std::int64_t ledgerBalance = -1;
    int purchases = -1;
    std::int64_t purchased = -1;
    bool dailyRewardPaid = false;
};
Books Read(const QString& dataDir, std::int64_t user) {
    Books b;
    sqlite3* db = nullptr;
    const std::string path = QDir(dataDir).filePath("server/mirvo-server.sqlite").toStdString();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return b;
    }
    sqlite3_busy_timeout(db, 2000);
    auto one = [&](const std::string& sql) -> std::int64_t {
        sqlite3_stmt* st = nullptr;
        std::int64_t v = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    };
    const std::string who = std::to_string(user);
    b.balance = one("SELECT balance FROM users WHERE id = " + who);
    b.ledgerBalance =
        one("SELECT balance_after FROM ledger WHERE user_id = " + who + " ORDER BY id DESC LIMIT 1");
    const std::string purchases = " FROM ledger WHERE kind = 'purchase' AND user_id = " + who;
    b.purchases = static_cast<int>(one("SELECT COUNT(*)" + purchases));
    b.purchased = one("SELECT COALESCE(SUM(amount), 0)" + purchases);
    b.dailyRewardPaid = one("SELECT COALESCE(last_daily_at, 0) FROM users WHERE id = " + who) > 0;
    sqlite3_close(db);
    return b;
}

TEST(StoreE2ETest, AGuestBuysAPackFromTheLobbyThroughTheStoresDialog) {
    testing::EnsureWidgetsApp("store_e2e_test");
    const QString binary = EmbeddedServer::FindBinary();
    ASSERT_FALSE(binary.isEmpty()) << "the development server is not built";

    QTemporaryDir serverData, clientData;
    EmbeddedServer server;
    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    const auto guest = testing::StartServerWithGuest(server, binary, serverData.path(), loop, http,
                                                     "lobby-store-e2e", kWatchdogMillis);
    ASSERT_FALSE(guest.token.empty());
    {
        LiveClient client(loop, http, clientData.path(), guest.base.toStdString(), guest.token);
        ASSERT_TRUE(client.ready());
        ClientApplication& app = client.app();
        app.Start();
        IAPManager& iap = app.iapManager;
        // The lobby connected, the profile and the prices read, and the day's reward (paid on connecting) on
        // screen for a second: a profile answer sent before the reward may still arrive with the older
        // balance.
        const auto settled = [&] {
            if (!client.InLobby() || client.g().myUserId == 0 || !client.g().isProfileDataSet ||
                !MySocketManager::instance || !MySocketManager::instance->isGlobalConnectDone ||
                !iap.IsInitialized() || iap.ProductPrice(1).empty())
                return false;
            const Books b = Read(serverData.path(), client.g().myUserId);
            return b.dailyRewardPaid && b.balance == client.g().myBalance;
        };
        QElapsedTimer steady;
        ASSERT_TRUE(client.RunUntil(
            [&] {
                if (!settled()) {
                    steady.invalidate();
                    return false;
                }
                if (!steady.isValid()) steady.start();
                return steady.elapsed() >= 1000;
            },
            kWatchdogMillis))
            << client.Describe();
        for (Element* popup : {app.lobby.Find("dailyRewardPopup"), app.lobby.Find("successPopup")})
            if (popup) popup->SetActive(false);
        const std::int64_t user = client.g().myUserId;
        const Books before = Read(serverData.path(), user);
        ASSERT_GE(before.balance, 0);
        EXPECT_EQ(before.purchases, 0);
        const std::int64_t shownBefore = client.g().myBalance;
        EXPECT_EQ(shownBefore, before.balance);

        Tap(app.lobby.Find("getMoreChipsBtn"));
        ASSERT_TRUE(Shown(app.lobby.Find("getMoreChipsPopup")));
        EXPECT_EQ(app.lobby.Find("iAPProductPriceText1")->text->text, iap.ProductPrice(1));

        // Cancelled in the store's dialog: the shop stays open and the server hears nothing.
        Tap(app.lobby.Find("getMoreChipsPack1BuyBtn"));
        ASSERT_TRUE(app.appStore->IsDialogShown());
        Tap(app.appStore->root()->Find("simStoreCancelBtn"));
        for (int i = 0; i < 10; ++i) client.Frame();
        EXPECT_FALSE(app.appStore->IsDialogShown());
        EXPECT_TRUE(Shown(app.lobby.Find("getMoreChipsPopup")));
        EXPECT_EQ(client.g().myBalance, shownBefore);
        EXPECT_EQ(Read(serverData.path(), user).purchases, 0);

        // Bought: the server credits the pack once and the lobby shows the balance it confirms.
        const std::int64_t chips = iap.ProductChips(1);
        ASSERT_GT(chips, 0);
        Tap(app.lobby.Find("getMoreChipsPack1BuyBtn"));
        ASSERT_TRUE(app.appStore->IsDialogShown());
        Tap(app.appStore->root()->Find("simStoreBuyBtn"));
        ASSERT_TRUE(
            client.RunUntil([&] { return client.g().myBalance == shownBefore + chips; }, kWatchdogMillis))
            << client.Describe();
        EXPECT_TRUE(Shown(app.lobby.Find("iAPSuccessPopup")));
        const Books after = Read(serverData.path(), user);
        EXPECT_EQ(after.purchases, 1);
        EXPECT_EQ(after.balance, client.g().myBalance);
        EXPECT_EQ(after.purchased, chips);
        EXPECT_EQ(after.ledgerBalance, after.balance);
        EXPECT_EQ(app.lobby.Find("userBalanceTextLobbyScreen")->text->text,
                  client.g().wallet.Text(client.g().myCurrency));
    }
    server.Stop();
}

}  // namespace
}  // namespace mirvo
