// The purchase manager on a scripted store: start-up, prices in the store's order, buying from the lobby and
// the table, the paid report for the expected and an unrecognised product, and every failure.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/Globals.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/services/IAPManager.h"

namespace mirvo {
namespace {

// Plays the store's part against IAPManager, with two fake screens recording what it tells them.
// SetUp loads the project's own config files, adds the manager to an application and starts it; by
// then the store holds the pack ids and the listener. After that a test answers the initialisation
// with Ready, taps a buy method, and itself calls ProcessPurchase or OnPurchaseFailed as the store
// would. The current screen name decides which screen hears the outcome, so tests that check a
// screen's purchases or messages set it before buying.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

// Answers nothing by itself: Initialize and InitiatePurchase only record their arguments, so the
// manager stays unready until a test calls Ready.
struct ScriptedStore : StoreService {
    void Initialize(const std::vector<std::string>& ids, StoreListener* l) override {
        declared = ids;
        listener = l;
        ++initializeCalls;
    }
    bool IsInitialized() const override { return initialized; }
    const std::vector<StoreProduct>& Products() const override { return products; }
    const StoreProduct* WithId(const std::string& id) const override {
        // The match is exact, and the pointer leads into products, so it is good only until Ready
        // replaces that list.
        for (const auto& p : products)
            if (p.id == id) return &p;
        return nullptr;
    }
    void InitiatePurchase(const std::string& id, const std::string& account) override {
        // Product and account go into one string, so a single comparison checks both: pack 0
        // bought by user 42 gives "chips_100k for 42".
        purchases.push_back(id + " for " + account);
    }
    // Saying no here is what leads RestorePurchases to its unsupported-platform message, which
    // quotes PlatformName.
    bool SupportsRestore() const override { return false; }
    void RestoreTransactions(std::function<void(bool)>) override {}
    std::string PlatformName() const override { return "TestPlatform"; }

    // The store answers the initialisation with these products.
    void Ready(std::vector<StoreProduct> list) {
        // The list and the flag are set before the listener is called, because the manager reads
        // the prices during that callback. Initialize must have run first, or listener is still
        // null.
        products = std::move(list);
        initialized = true;
        listener->OnInitialized();
    }

    std::vector<std::string> declared;
    StoreListener* listener = nullptr;
    int initializeCalls = 0;
    bool initialized = false;
    std::vector<StoreProduct> products;
    std::vector<std::string> purchases;
};

// Two of these are attached, so a test can check that one screen got the purchase and the other
// did not.
struct Screen : PurchaseScreen {
    void RefereshIAPProductPriceUI() override { ++priceRefreshes; }
    void OnProductPurchased(std::int64_t chips, const std::string& receipt, bool quick) override {
        bought.emplace_back(chips, receipt, quick);
    }
    void OnPurchaseNotCompleted(const std::string& msgCode) override { messages.push_back(msgCode); }
    int priceRefreshes = 0;
    std::vector<std::tuple<std::int64_t, std::string, bool>> bought;
    std::vector<std::string> messages;
};

// The manager belongs to app and iap is just a pointer into it, so iap must not be used once app
// is reset.
struct IAPManagerTest : ::testing::Test, testing::FakePlatform {
    ScriptedStore shop;
    std::unique_ptr<CoreApplication> app;
    IAPManager* iap = nullptr;
    Screen lobby, table;
    std::vector<std::string> sounds;

    void SetUp() override {
        std::string error;
        auto c = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(c) << error;
        auto settings = StoreSettings::LoadFile(kAssetsDir + "/config/store.json", &error);
        ASSERT_TRUE(settings) << error;
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, *c, kAssetsDir});
        iap = &app->Add<IAPManager>(*app, shop, settings->packs);
        // Screens and the sound hook are attached before Start, so nothing that start-up triggers
        // can miss them.
        iap->lobbyScreen = &lobby;
        iap->tableScreen = &table;
        iap->playSound = [this](const std::string& s) { sounds.push_back(s); };
        app->Start();
        // This id reappears as the account handed to the store with each purchase.
        app->globals().myUserId = 42;
        app->globals().myLangCode = "en";
    }
    // lobby, table and sounds are declared after app and would be destroyed before it. Resetting
    // app here ends the manager while the screens and the sound list it points to still exist.
    void TearDown() override { app.reset(); }

    // The products come in the same order as the packs, so index 0 is chips_100k and index 3 is
    // chips_5m in price and chips alike.
    void Ready() {
        shop.Ready({{"chips_100k", "$0.99", true, ""},
                    {"chips_500k", "$3.99", true, ""},
                    {"chips_1m", "$7.99", true, ""},
                    {"chips_5m", "$34.99", true, ""}});
    }
    // Only the name changes; no real screen is opened.
    void OnScreen(ScreenName name) { app->globals().currentScreenName = name; }
};

TEST_F(IAPManagerTest, StartDeclaresThePacksAndReadsPricesInTheStoresOrder) {
    EXPECT_EQ(IAPManager::instance, iap);
    EXPECT_TRUE(logger.Contains("Initializing products...."));
    EXPECT_EQ(shop.declared, (std::vector<std::string>{"chips_100k", "chips_500k", "chips_1m", "chips_5m"}));
    // Before the store has answered, a price is an empty string rather than an error.
    EXPECT_EQ(iap->ProductPrice(0), "");
    // The store's order is taken as the packs' order, whatever the ids say.
    shop.Ready({{"chips_500k", "₹329.00", true, ""}, {"chips_100k", "₹79.00", true, ""}});
    EXPECT_EQ(iap->ProductPrice(0), "₹329.00");
    EXPECT_EQ(iap->ProductPrice(1), "₹79.00");
    // Two prices came for four packs. Index 2 is a pack without a price and 9 is beyond the packs;
    // both read as empty.
    EXPECT_EQ(iap->ProductPrice(2), "");
    EXPECT_EQ(iap->ProductPrice(9), "");
    // Chips come from the pack settings and not from the store's answer: index 0 still gives
    // 100000 although its price is now that of chips_500k.
    EXPECT_EQ(iap->ProductChips(0), 100000);
    EXPECT_TRUE(logger.Contains("Get All IAP Product's Data...."));
    EXPECT_TRUE(logger.Contains("Products : ₹329.00"));
    // Both screens are refreshed, whichever one is current.
    EXPECT_EQ(lobby.priceRefreshes, 1);
    EXPECT_EQ(table.priceRefreshes, 1);
    // And once more 5 seconds after the start.
    testing::Advance(clock, loop, IAPManager::kPriceReadDelay + 0.1);
    EXPECT_EQ(table.priceRefreshes, 2);
}

TEST_F(IAPManagerTest, APaidPackInTheLobbyGoesToTheLobbyWithItsReceiptAndTheBalanceWaitsForTheServer) {
    Ready();
    OnScreen(ScreenName::LobbyScreen);
    // A known starting balance, compared again at the end: 1000 must still be 1000 after 100000
    // chips were paid for.
    app->globals().wallet.Set(1000);
    iap->BuyMyConsumableProduct(0);
    EXPECT_EQ(shop.purchases, (std::vector<std::string>{"chips_100k for 42"}));
    EXPECT_TRUE(logger.Contains("Purchasing product asychronously: 'chips_100k'"));
    // The test reports the payment itself, since the scripted store only noted the request.
    EXPECT_EQ(iap->ProcessPurchase({"chips_100k", "R1"}), PurchaseProcessingResult::Complete);
    EXPECT_TRUE(logger.Contains("ProcessPurchase: PASS. Product: 'chips_100k'"));
    EXPECT_TRUE(logger.Contains("Lobby : Product purchased successfully...100000"));
    EXPECT_EQ(iap->lastPurchasedProductChips, 100000);
    EXPECT_EQ(lobby.bought,
              (std::vector<std::tuple<std::int64_t, std::string, bool>>{{100000, "R1", false}}));
    EXPECT_TRUE(table.bought.empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"buyChipsSound"}));
    EXPECT_EQ(app->globals().myBalance, 1000);
}

TEST_F(IAPManagerTest, AQuickPurchaseAtTheTableGoesToTheTableAsQuick) {
    Ready();
    OnScreen(ScreenName::GamePlayScreen);
    iap->QuickBuyMyConsumableProduct(0);
    EXPECT_TRUE(iap->isQuickIAPClicked);
    iap->ProcessPurchase({"chips_100k", "R2"});
    // The quick flag lives from the tap to the report. Left set, it would mark the next plain
    // purchase as quick too, which the second half of this test checks.
    EXPECT_FALSE(iap->isQuickIAPClicked);
    EXPECT_EQ(table.bought, (std::vector<std::tuple<std::int64_t, std::string, bool>>{{100000, "R2", true}}));
    // A plain purchase at the table is not quick and is logged.
    iap->BuyMyConsumableProduct(3);
    iap->ProcessPurchase({"chips_5m", "R3"});
    EXPECT_EQ(std::get<2>(table.bought.back()), false);
    EXPECT_TRUE(logger.Contains("Product purchased successfully...5000000"));
}

TEST_F(IAPManagerTest, AReportForAnotherProductThanTheLastStartedCreditsNothing) {
    Ready();
    OnScreen(ScreenName::LobbyScreen);
    // With no purchase started there is nothing for the report to match, yet the answer is still
    // Complete.
    EXPECT_EQ(iap->ProcessPurchase({"chips_100k", "R0"}),
              PurchaseProcessingResult::Complete);  // none started
    iap->BuyMyConsumableProduct(1);
    // Pack 1 is chips_500k, so only the letter case differs, and that is enough to make the
    // product unrecognised.
    EXPECT_EQ(iap->ProcessPurchase({"CHIPS_500K", "R4"}), PurchaseProcessingResult::Complete);
    EXPECT_TRUE(logger.Contains("ProcessPurchase: FAIL. Unrecognized product: 'CHIPS_500K'"));
    EXPECT_TRUE(lobby.bought.empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(IAPManagerTest, BuyingBeforeTheStoreIsReadyInitialisesAgainAndSaysSo) {
    OnScreen(ScreenName::LobbyScreen);
    // Start-up has already initialised the store once, so the retry is measured against this
    // count.
    const int before = shop.initializeCalls;
    iap->BuyMyConsumableProduct(0);
    EXPECT_TRUE(logger.Contains("BuyProductID FAIL. Not initialized."));
    EXPECT_EQ(shop.initializeCalls, before + 1);
    // The tap is not queued for later; the user is told and has to tap again.
    EXPECT_TRUE(shop.purchases.empty());
    EXPECT_EQ(lobby.messages, (std::vector<std::string>{"iap_store_not_ready"}));
}

TEST_F(IAPManagerTest, AProductTheStoreLacksOrDoesNotSellIsNotBought) {
    // The one product listed is marked as not available, which separates a product the store knows
    // but won't sell from one it doesn't list at all.
    shop.Ready({{"chips_100k", "$0.99", false, ""}});
    OnScreen(ScreenName::GamePlayScreen);
    iap->BuyMyConsumableProduct(0);  // not available
    iap->BuyMyConsumableProduct(2);  // not in the store
    iap->BuyMyConsumableProduct(7);  // no such pack
    EXPECT_TRUE(shop.purchases.empty());
    EXPECT_TRUE(logger.Contains(
        "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase"));
    // One message for each of the three taps, the same code whatever the cause.
    EXPECT_EQ(table.messages, (std::vector<std::string>{"iap_product_unavailable", "iap_product_unavailable",
                                                        "iap_product_unavailable"}));
}

TEST_F(IAPManagerTest, EveryFailureIsLoggedAndExplained) {
    Ready();
    OnScreen(ScreenName::LobbyScreen);
    // Each row holds the reason, its name in the log and the message code shown to the user.
    const std::vector<std::tuple<PurchaseFailureReason, std::string, std::string>> cases = {
        {PurchaseFailureReason::UserCancelled, "UserCancelled", "iap_purchase_cancelled"},
        {PurchaseFailureReason::PaymentDeclined, "PaymentDeclined", "iap_payment_declined"},
        {PurchaseFailureReason::Pending, "Pending", "iap_payment_pending"},
        {PurchaseFailureReason::PurchasingUnavailable, "PurchasingUnavailable", "iap_store_unavailable"},
        {PurchaseFailureReason::NotInitialized, "NotInitialized", "iap_store_not_ready"},
        {PurchaseFailureReason::ProductUnavailable, "ProductUnavailable", "iap_product_unavailable"},
        {PurchaseFailureReason::Unknown, "Unknown", "iap_purchase_failed"},
    };
    for (const auto& [reason, name, code] : cases) {
        // Every round starts as a quick purchase, so the check below proves that each kind of
        // failure clears the quick flag, not just the first.
        iap->QuickBuyMyConsumableProduct(0);
        iap->OnPurchaseFailed("chips_100k", reason);
        EXPECT_TRUE(
            logger.Contains("OnPurchaseFailed: FAIL. Product: 'chips_100k', PurchaseFailureReason: " + name));
        // Messages pile up over the rounds, so only the newest belongs to this case.
        EXPECT_EQ(lobby.messages.back(), code);
        EXPECT_FALSE(iap->isQuickIAPClicked);
        // Each code has its text in the message table.
        EXPECT_NE(app->globals().GetLangMessage(code), "") << code;
    }
    // None of the reasons above leads to this code, so its text is checked separately.
    EXPECT_NE(app->globals().GetLangMessage("iap_not_credited"), "");
    EXPECT_TRUE(lobby.bought.empty());
    iap->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable);
    EXPECT_TRUE(logger.Contains("OnInitializeFailed InitializationFailureReason:NoProductsAvailable"));
}

TEST_F(IAPManagerTest, OfflineABuyTapStartsNothing) {
    Ready();
    // The store is ready by now, so being offline is the only thing that can stop the purchase.
    device.SetOnline(false);
    iap->BuyMyConsumableProduct(0);
    EXPECT_TRUE(shop.purchases.empty());
    // -1 means that no pack has been started; the offline check comes before the pack number is
    // noted.
    EXPECT_EQ(iap->lastPurchasedProductNum, -1);
}

TEST_F(IAPManagerTest, RestoreNeedsTheStoreAndAPlatformThatRestores) {
    // Readiness is checked before platform support: the same call gives a different message once
    // the store has answered.
    iap->RestorePurchases();
    EXPECT_TRUE(logger.Contains("RestorePurchases FAIL. Not initialized."));
    Ready();
    iap->RestorePurchases();
    EXPECT_TRUE(
        logger.Contains("RestorePurchases FAIL. Not supported on this platform. Current = TestPlatform"));
}

TEST(StoreSettingsTest, BrokenPackListsAreRefused) {
    std::string error;
    // Each text is valid JSON, so the refusal comes from its content: no packs, a pack without
    // chips, an empty product id, a negative chip count, and an array where an object is expected.
    for (const char* text : {R"({"packs": []})", R"({"packs": [{"productId": "a"}]})",
                             R"({"packs": [{"productId": "", "productChips": 5}]})",
                             R"({"packs": [{"productId": "a", "productChips": -5}]})", R"([1])"}) {
        auto d = json::Parse(text);
        ASSERT_TRUE(d);
        EXPECT_FALSE(StoreSettings::FromJson(*d, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    // A missing file gives an empty result like a broken one, with no exception to catch.
    EXPECT_FALSE(StoreSettings::LoadFile("/nonexistent/shop.json", &error));
}

}  // namespace
}  // namespace mirvo
