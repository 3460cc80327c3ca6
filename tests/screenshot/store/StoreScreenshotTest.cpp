// Chip purchases live: the whole client in a real window on Qt's offscreen platform, signed in as a new guest
// of the development server, seated at a table with its bots. Mid-deal the quick-purchase popup buys a pack
// through the simulated store's dialog; the balance on screen, the server's balance and its ledger agree. A
// cancelled purchase changes nothing. The pictures go to the build's screenshots/store folder.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <string>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 90000;

void Save(LiveClient& client, const char* name) {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/store");
    QDir().mkpath(dir);
    for (int i = 0; i < 3; ++i) client.Frame();
    EXPECT_TRUE(client.window().Capture().save(dir + "/" + name + ".png"));
}

// The account's balance and its purchase rows in the server's database.
struct Books {
    std::int64_t balance = -1;
    int purchases = -1;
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
    b.balance = one("SELECT balance FROM users WHERE id = " + std::to_string(user));
    b.purchases = static_cast<int>(
        one("SELECT COUNT(*) FROM ledger WHERE kind = 'purchase' AND user_id = " + std::to_string(user)));
    sqlite3_close(db);
    return b;
}

TEST(StoreScreenshotTest, AQuickPurchaseMidDealThroughTheStoresDialog) {
    testing::LiveSession session("store_screenshot_test", "store-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();
        IAPManager& iap = app.iapManager;

        bool tapped = false;
        ASSERT_TRUE(client.RunUntil(
            [&] { return client.MyTurn() && iap.IsInitialized() && !iap.ProductPrice(0).empty(); },
            kWatchdogMillis, [&] { client.StepTowardsATable(tapped); }))
            << client.Describe();
        const std::int64_t user = client.g().myUserId;
        const Books before = Read(session.serverDataDir(), user);
        ASSERT_GE(before.balance, 0);
        EXPECT_EQ(before.purchases, 0);
        const std::int64_t shownBefore = client.g().myBalance;

        // The quick popup, as a stake above the balance opens it.
        app.table.ShowQuickIAPPopup();
        EXPECT_EQ(app.table.Find("quickIAPProductPriceText")->text->text, "₹79.00");
        Save(client, "table_quick_purchase_popup");

        // Cancelled in the store's dialog: nothing changes.
        Tap(app.table.Find("quickIAPPopupBuyBtn"));
        ASSERT_TRUE(app.appStore->IsDialogShown());
        Save(client, "store_purchase_dialog");
        Tap(app.appStore->root()->Find("simStoreCancelBtn"));
        for (int i = 0; i < 10; ++i) client.Frame();
        EXPECT_FALSE(app.appStore->IsDialogShown());
        EXPECT_TRUE(Shown(app.table.Find("quickIAPPopup")));
        EXPECT_EQ(app.table.Find("dealerMsgText")->text->text,
                  client.g().GetLangMessage("iap_purchase_cancelled"));
        EXPECT_EQ(Read(session.serverDataDir(), user).purchases, 0);

        // Bought: the server credits it once and the screen shows the server's balance.
        Tap(app.table.Find("quickIAPPopupBuyBtn"));
        ASSERT_TRUE(app.appStore->IsDialogShown());
        Tap(app.appStore->root()->Find("simStoreBuyBtn"));
        ASSERT_TRUE(
            client.RunUntil([&] { return client.g().myBalance >= shownBefore + 100000; }, kWatchdogMillis))
            << client.Describe();
        EXPECT_FALSE(Shown(app.table.Find("quickIAPPopup")));
        EXPECT_NE(app.table.Find("dealerMsgTextTop")->text->text.find("100,000"), std::string::npos);
        Save(client, "table_quick_purchase_done");
        const Books after = Read(session.serverDataDir(), user);
        EXPECT_EQ(after.purchases, 1);
        const Player* me = app.table.seats().MyPlayer();
        ASSERT_NE(me, nullptr);
        EXPECT_EQ(me->balance, client.g().myBalance);
        EXPECT_EQ(after.balance, client.g().myBalance);

        // The plain purchase's success popup; the get-more-chips popup in rupees, then in dollars.
        app.table.ShowIAPSuccessPopup(500000);
        Save(client, "table_purchase_success_popup");
        app.table.HideIAPSuccessPopup();
        app.table.betting().ShowGetMoreChipsPopup();
        EXPECT_EQ(app.table.Find("iAPProductPriceText3")->text->text, "₹2,999.00");
        Save(client, "table_get_more_chips_in");
        app.appStore->SetCountry("US");
        iap.InitializePurchasing();
        ASSERT_TRUE(client.RunUntil([&] { return iap.ProductPrice(0) == "$0.99"; }, kWatchdogMillis));
        EXPECT_EQ(app.table.Find("iAPProductPriceText3")->text->text, "$34.99");
        Save(client, "table_get_more_chips_us");
        app.table.CommonBackToLobby();
        for (int i = 0; i < 20; ++i) client.Frame();
    }
}

}  // namespace
}  // namespace mirvo
