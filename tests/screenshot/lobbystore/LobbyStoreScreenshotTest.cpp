// The lobby's shop live: a new guest of the development server opens the get-more-chips popup once the store
// has sent its prices, in rupees, then in dollars, and the success popup of a pack. The pictures go to the
// build's screenshots/lobbystore folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <string>

#include "../DevServerGuest.h"
#include "../LiveClient.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 60000;

void Save(LiveClient& client, const char* name) {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/lobbystore");
    QDir().mkpath(dir);
    for (int i = 0; i < 3; ++i) client.Frame();
    EXPECT_TRUE(client.window().Capture().save(dir + "/" + name + ".png"));
}

TEST(LobbyStoreScreenshotTest, TheShopWithThePricesInTwoCurrencies) {
    testing::EnsureWidgetsApp("lobbystore_screenshot_test");
    const QString binary = EmbeddedServer::FindBinary();
    if (binary.isEmpty()) GTEST_SKIP() << "the development server is not built";

    QTemporaryDir serverData, clientData;
    EmbeddedServer server;
    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    const auto guest = testing::StartServerWithGuest(server, binary, serverData.path(), loop, http,
                                                     "lobby-store-shot", kWatchdogMillis);
    ASSERT_FALSE(guest.token.empty());
    {
        LiveClient client(loop, http, clientData.path(), guest.base.toStdString(), guest.token);
        ASSERT_TRUE(client.ready());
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
    server.Stop();
}

}  // namespace
}  // namespace mirvo
