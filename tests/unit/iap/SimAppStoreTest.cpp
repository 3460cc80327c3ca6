// The simulated app store on the manual clock and a scripted HTTP client: the catalogue in the store's
// order, the purchase dialog with the pack and its price, and Buy (paid, declined, pending), Cancel and an
// unreachable store.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mirvo/platform/sim/SimAppStore.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

// Runs SimAppStore without a network: a test starts a request with Initialize, or with
// InitiatePurchase and then Buy, and answers it through the fake HTTP client with Reply or
// FailTransport. Results reach the listener once the loop has run, so tests call Take, which steps
// one frame and hands over the events heard since the last call. Most tests begin with Ready,
// because purchases need a catalogue and a listener.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

// Each callback becomes one line of text in call order, so comparing the whole list also catches a
// missing, extra or repeated call.
struct Listener : StoreListener {
    void OnInitialized() override { events.push_back("initialized"); }
    void OnInitializeFailed(InitializationFailureReason r) override {
        events.push_back("init failed " + ToString(r));
    }
    PurchaseProcessingResult ProcessPurchase(const StorePurchase& p) override {
        events.push_back("paid " + p.productId + " " + p.receipt);
        return PurchaseProcessingResult::Complete;
    }
    void OnPurchaseFailed(const std::string& id, PurchaseFailureReason r) override {
        events.push_back("failed " + id + " " + ToString(r));
    }
    std::vector<std::string> events;
};

struct SimAppStoreTest : ::testing::Test, testing::FakePlatform {
    Listener listener;
    std::unique_ptr<SimAppStore> shop;

    void SetUp() override {
        std::string error;
        auto layout = SimAppStore::LoadLayout(kAssetsDir + "/layouts/simStore.json", &error);
        ASSERT_TRUE(layout) << error;
        // The app id and country given here come back in the catalogue query and in the purchase
        // form.
        shop = std::make_unique<SimAppStore>(
            loop, http, logger, [] { return std::string("http://store.test/store"); }, "mirvo-sim-store",
            "IN", layout);
    }
    void Frame() { testing::Advance(clock, loop, 0.05); }
    std::vector<std::string> Take() {
        Frame();
        // A moved-from vector has unspecified contents, so it is cleared explicitly; the next Take
        // then returns only new events.
        auto e = std::move(listener.events);
        listener.events.clear();
        return e;
    }
    // The answer reverses the declared order and adds an undeclared product, so order and
    // filtering can both be tested.
    void Ready() {
        shop->Initialize({"chips_100k", "chips_500k"}, &listener);
        ASSERT_TRUE(http.Reply(200,
                               R"({"products": [{"id": "chips_500k", "price": "₹329.00"},
                                                {"id": "other", "price": "₹1.00"},
                                                {"id": "chips_100k", "title": "100,000 Chips", "price": "₹79.00"}]})",
                               "country=IN"));
        // Taking the event here leaves the list empty, so later checks see only what the test
        // itself caused.
        ASSERT_EQ(Take(), (std::vector<std::string>{"initialized"}));
    }
};

TEST_F(SimAppStoreTest, TheCatalogueKeepsTheStoresOrderAndOnlyTheDeclaredProducts) {
    Ready();
    EXPECT_EQ(http.sent.at(0).url, "http://store.test/store/v1/catalogue?app=mirvo-sim-store&country=IN");
    // Three products were sent and two remain: "other" was never declared, so it is dropped.
    ASSERT_EQ(shop->Products().size(), 2u);
    EXPECT_EQ(shop->Products()[0].id, "chips_500k");
    EXPECT_EQ(shop->Products()[1].localizedPriceString, "₹79.00");
    EXPECT_TRUE(shop->IsInitialized());
}

TEST_F(SimAppStoreTest, UnusableCataloguesFailTheInitialisation) {
    // Each row is a status, a body and the expected reason. The second body is well formed, but
    // its only product was not declared, so nothing is left to sell. The 403 has a reason of its
    // own, while unreadable text and a 500 share one.
    for (auto [status, body, reason] : std::vector<std::tuple<int, std::string, std::string>>{
             {200, "not json", "PurchasingUnavailable"},
             {200, R"({"products": [{"id": "unknown", "price": "$1"}]})", "NoProductsAvailable"},
             {403, R"({"error": {}})", "AppNotKnown"},
             {500, "", "PurchasingUnavailable"}}) {
        shop->Initialize({"chips_100k"}, &listener);
        ASSERT_TRUE(http.Reply(status, body));
        EXPECT_EQ(Take(), (std::vector<std::string>{"init failed " + reason})) << body;
        EXPECT_FALSE(shop->IsInitialized());
    }
    // No answer at all is reported just like a server error.
    shop->Initialize({"chips_100k"}, &listener);
    ASSERT_TRUE(http.FailTransport("connection refused"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"init failed PurchasingUnavailable"}));
}

TEST_F(SimAppStoreTest, BuyShowsThePackAndItsPriceAndAPaidAnswerBringsTheReceipt) {
    Ready();
    shop->InitiatePurchase("chips_100k", "42");
    EXPECT_TRUE(shop->IsDialogShown());
    EXPECT_EQ(shop->DialogText("simStorePackText"), "100,000 Chips");
    EXPECT_EQ(shop->DialogText("simStorePriceText"), "₹79.00");
    // Opening the dialog reports nothing; the purchase has no outcome until the user chooses.
    EXPECT_TRUE(Take().empty());
    shop->Buy();
    shop->Buy();  // a second tap while the store answers sends nothing more
    ASSERT_EQ(http.pending.size(), 1u);
    const HttpRequest& r = http.pending.front().request;
    EXPECT_EQ(r.url, "http://store.test/store/v1/purchase");
    EXPECT_EQ(
        r.form,
        (std::vector<std::pair<std::string, std::string>>{
            {"app", "mirvo-sim-store"}, {"product", "chips_100k"}, {"account", "42"}, {"country", "IN"}}));
    EXPECT_TRUE(r.headers.empty());  // none of the game's credentials
    ASSERT_TRUE(http.Reply(200, R"({"status": "paid", "receipt": "abc.def"})"));
    // The receipt reaches the listener exactly as the server sent it.
    EXPECT_EQ(Take(), (std::vector<std::string>{"paid chips_100k abc.def"}));
    EXPECT_FALSE(shop->IsDialogShown());
}

TEST_F(SimAppStoreTest, CancelDeclinedPendingAndAnUnreachableStoreFailThePurchase) {
    Ready();
    // Cancelling is settled locally: the dialog closes and the listener hears of it with no
    // request made.
    shop->InitiatePurchase("chips_500k", "42");
    shop->Cancel();
    EXPECT_FALSE(shop->IsDialogShown());
    EXPECT_TRUE(http.pending.empty());  // a cancelled purchase sends nothing
    EXPECT_EQ(Take(), (std::vector<std::string>{"failed chips_500k UserCancelled"}));
    // "paid" alone is not enough: without a receipt it counts as a failure, the same as an
    // unreadable answer.
    for (auto [reply, reason] : std::vector<std::pair<std::string, std::string>>{
             {R"({"status": "declined"})", "PaymentDeclined"},
             {R"({"status": "pending"})", "Pending"},
             {R"({"status": "paid"})", "PurchasingUnavailable"},  // paid without a receipt
             {"garbage", "PurchasingUnavailable"}}) {
        // Only one purchase may be open at a time, so each round also proves that the failure
        // before it ended its purchase.
        shop->InitiatePurchase("chips_500k", "42");
        shop->Buy();
        ASSERT_TRUE(http.Reply(200, reply));
        EXPECT_EQ(Take(), (std::vector<std::string>{"failed chips_500k " + reason})) << reply;
    }
    shop->InitiatePurchase("chips_500k", "42");
    shop->Buy();
    ASSERT_TRUE(http.FailTransport("timed out"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"failed chips_500k PurchasingUnavailable"}));
}

TEST_F(SimAppStoreTest, PurchasesTheStoreCannotStartFailAtOnce) {
    // With nobody to report to, the attempt passes silently and leaves nothing behind that would
    // block the purchases below.
    shop->InitiatePurchase("chips_100k", "42");
    EXPECT_EQ(Take(), (std::vector<std::string>{}));  // no listener before Initialize
    Ready();
    // Ready declares only chips_100k and chips_500k, so this product is unknown to the store and
    // fails without a dialog choice.
    shop->InitiatePurchase("chips_5m", "42");
    EXPECT_EQ(Take(), (std::vector<std::string>{"failed chips_5m ProductUnavailable"}));
    shop->InitiatePurchase("chips_100k", "42");
    // The second purchase is refused with Unknown while the first stays open, which is why the
    // dialog still shows the 100,000 pack afterwards.
    shop->InitiatePurchase("chips_500k", "42");  // one at a time
    EXPECT_EQ(Take(), (std::vector<std::string>{"failed chips_500k Unknown"}));
    EXPECT_EQ(shop->DialogText("simStorePackText"), "100,000 Chips");
}

}  // namespace
}  // namespace mirvo
