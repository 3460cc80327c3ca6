// The lobby's shop live: a new guest of the development server opens the get-more-chips popup once the store
// has sent its prices, in rupees, then in dollars, and the success popup of a pack. The pictures go to the
// build's screenshots/lobbystore folder.

#include <gtest/gtest.h>

#include "../LiveSession.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 60000;

void Save(LiveClient& client, const char* name) {
    testing::SaveShot(client, QStringLiteral("lobbystore"), QString::fromUtf8(name));
}

TEST(LobbyStoreScreenshotTest, TheShopWithThePricesInTwoCurrencies) {
    testing::LiveSession session("lobbystore_screenshot_test", "lobby-store-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();
        IAPManager& iap = app.iapManager;
        ASSERT_TRUE(client.RunUntil(
            [&] { return client.InLobby() && iap.IsInitialized() && !iap.ProductPrice(3).empty(); },
            kWatchdogMillis))
            << client.Describe();

        Tap(app.lobby.Find("getMoreChipsBtn"));
        ASSERT_TRUE(Shown(app.lobby.Find("getMoreChipsPopup")));
        EXPECT_EQ(app.lobby.Find("iAPProductPriceText0")->text->text, "₹79.00");
        EXPECT_EQ(app.lobby.Find("iAPProductPriceText3")->text->text, "₹2,999.00");
        Save(client, "lobby_get_more_chips_in");

        app.appStore->SetCountry("US");
        iap.InitializePurchasing();
        ASSERT_TRUE(client.RunUntil([&] { return iap.ProductPrice(0) == "$0.99"; }, kWatchdogMillis));
        EXPECT_EQ(app.lobby.Find("iAPProductPriceText3")->text->text, "$34.99");
        Save(client, "lobby_get_more_chips_us");

        Tap(app.lobby.Find("getMoreChipsBoxCloseBtn"));
        app.lobby.purchase().ShowIAPSuccessPopup(500000);
        Save(client, "lobby_purchase_success_popup");
    }
}

}  // namespace
}  // namespace mirvo
