// The simulated app store under /store and the game's check of its receipts: the config section with a clear
// text for each fault, the catalogue by country, paid / declined / pending answers, and a receipt credited
// once, only to its own account and pack, with one ledger row.

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "mirvo/server/Accounts.h"
#include "mirvo/server/AppStore.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/WebService.h"

namespace mirvo::server {
namespace {

using nlohmann::ordered_json;

// Builds a server configuration from a small store section and drives the store through hand-made
// web requests, with no network or server process. The first tests look only at config reading and
// the catalogue. The redeeming tests add a database, ledger and accounts in a temporary directory:
// a purchase reply yields a receipt string, and that string is handed to the redeeming function
// together with a user and the public key. Store and check share this one seed, since the public
// key is derived from it, so a receipt verifies only where both come from the same seed.
constexpr const char* kSeed = "71e68f53d3ef474e5f0a87b8a7d3a72694449010b52bce2a0e4f18e8fcdf9d5d";

// The two products differ on purpose: the first has a title and two prices, the second has no
// title and only a US price, so one section exercises both the plain path and the fallbacks.
ordered_json StoreSection() {
    return {
        {"secretSeed", kSeed},
        {"products",
         {{{"id", "chips_100k"}, {"title", "100,000 Chips"}, {"prices", {{"IN", "₹79.00"}, {"US", "$0.99"}}}},
          {{"id", "chips_5m"}, {"prices", {{"US", "$34.99"}}}}}}};
}

// Wraps the section in a minimal config. An empty publicKey leaves storePublicKey out altogether
// rather than setting it to an empty string, so the tests can read a config both with and without
// that key.
std::optional<ServerConfig> Read(ordered_json store, std::string* error, std::string publicKey = "") {
    ordered_json j{{"cipherKey", "k"}, {"appStore", std::move(store)}};
    if (!publicKey.empty()) j["storePublicKey"] = publicKey;
    return ServerConfig::FromJson(j, error);
}

// Puts the form into the query string for GET and into the body for other methods, and leaves the
// authorization field empty. The reply must be JSON even for an error status, because parse throws
// on anything else and fails the test.
ordered_json Call(AppStore& store, const std::string& method, const std::string& path,
                  const std::string& form, int* status = nullptr) {
    WebRequest r{method, path, method == "GET" ? form : "", method == "GET" ? "" : form, "", ""};
    WebReply reply = store.Handle(r);
    if (status) *status = reply.httpStatus;
    return ordered_json::parse(reply.body);
}

TEST(AppStoreConfigTest, FaultsAreNamedAndTheDefaultsKept) {
    std::string error;
    auto c = Read(StoreSection(), &error, AppStore::PublicKeyHex(kSeed));
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->appStore.products.size(), 2u);
    EXPECT_EQ(c->appStore.answer, "pay");
    // Each round spoils one key of a fresh copy of the good section, so an earlier fault cannot
    // mask a later one. The error has to name the full path: for the key answer it must contain
    // "appStore.answer".
    for (auto [key, value] : std::vector<std::pair<std::string, ordered_json>>{
             {"secretSeed", "abc"},
             {"answer", "maybe"},
             {"declineChance", 2},
             {"products", {{{"id", "x"}}}},
             {"products", {{{"id", "x"}, {"prices", {{"IN", 5}}}}}}}) {
        ordered_json s = StoreSection();
        s[key] = value;
        EXPECT_FALSE(Read(s, &error)) << key;
        EXPECT_NE(error.find("appStore." + key), std::string::npos) << error;
    }
    // The section itself is good here, and the bad value sits beside it at the top level, so the
    // error names storePublicKey without the appStore prefix.
    EXPECT_FALSE(Read(StoreSection(), &error, "not-a-key"));
    EXPECT_NE(error.find("storePublicKey"), std::string::npos);
}

TEST(AppStoreTest, TheCatalogueShowsTheCountrysPricesInTheConfigsOrder) {
    std::string error;
    auto c = Read(StoreSection(), &error);
    ASSERT_TRUE(c) << error;
    AppStore store(c->appStore);
    auto in = Call(store, "GET", "/store/v1/catalogue", "app=mirvo-sim-store&country=IN");
    EXPECT_EQ(in["products"][0],
              (ordered_json{{"id", "chips_100k"}, {"title", "100,000 Chips"}, {"price", "₹79.00"}}));
    // A country without a price of its own gets the default country's.
    EXPECT_EQ(in["products"][1]["price"], "$34.99");
    // With no title in the config, the product's id stands in for it.
    EXPECT_EQ(in["products"][1]["title"], "chips_5m");
    auto fr = Call(store, "GET", "/store/v1/catalogue", "app=mirvo-sim-store&country=FR");
    // FR has no price in the section, so the answer is the US price, not the IN price that is
    // listed first.
    EXPECT_EQ(fr["products"][0]["price"], "$0.99");
    int status = 0;
    Call(store, "GET", "/store/v1/catalogue", "app=other", &status);
    EXPECT_EQ(status, 403);
    // Built by hand because Call cannot send an authorization value. The app is the right one, so
    // the 400 comes from the token and not from the app check above.
    WebRequest withToken{"GET", "/store/v1/catalogue", "app=mirvo-sim-store", "", "", "Bearer x"};
    EXPECT_EQ(store.Handle(withToken).httpStatus, 400);
    Call(store, "GET", "/store/v1/purchase", "app=mirvo-sim-store", &status);
    EXPECT_EQ(status, 405);
}

// The parts are built on each other, database first, and hold on to what they were given. The
// store gets config->appStore itself: the last test changes that object after SetUp and expects
// the next purchase to follow it, so config must stay in place as long as the store does.
struct RedeemTest : ::testing::Test {
    void SetUp() override {
        // sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on
        // failure, so a second test in the same process must accept 1.
        ASSERT_GE(sodium_init(), 0);
        // The process id keeps test processes running at the same time out of each other's
        // database.
        dir = std::filesystem::temp_directory_path() / ("mirvo-appstore-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::string error;
        auto c = Read(StoreSection(), &error, AppStore::PublicKeyHex(kSeed));
        ASSERT_TRUE(c) << error;
        config = std::make_unique<ServerConfig>(*c);
        db = Database::Open({(dir / "db").string(), 2000, false}, &error);
        ASSERT_TRUE(db) << error;
        ledger = std::make_unique<Ledger>(*db, clock);
        accounts = std::make_unique<Accounts>(*db, *ledger, *config, clock);
        store = std::make_unique<AppStore>(config->appStore);
    }
    // Releases users before what they use, and closes the database before its directory is
    // deleted. It also runs after a failed SetUp, when some pointers are still null; reset on
    // those does nothing.
    void TearDown() override {
        store.reset();
        accounts.reset();
        ledger.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    std::int64_t NewUser(const std::string& name) {
        // The qualified name is needed because inside this fixture plain NewUser means the method,
        // not the type.
        mirvo::server::NewUser u;
        u.userType = "guest";
        u.username = name;
        u.deviceUniqueId = "device-" + name;
        return accounts->Create(u);
    }
    // Buys through the store and returns an empty string when the reply carries no receipt, so a
    // caller that needs one should check it.
    std::string Receipt(std::int64_t account, const std::string& product = "chips_100k") {
        auto j = Call(*store, "POST", "/store/v1/purchase",
                      "app=mirvo-sim-store&product=" + product + "&account=" + std::to_string(account));
        return j.value("receipt", std::string());
    }
    // The pack table holds only chips_100k. A receipt for chips_5m can therefore be genuine for
    // the store and still name no pack.
    RedeemedPurchase Redeem(std::int64_t user, const std::string& receipt) {
        return RedeemStoreReceipt(*ledger, config->storePublicKey, {{"chips_100k", 100000}}, user, receipt,
                                  100000);
    }

    std::filesystem::path dir;
    SystemClock clock;
    std::unique_ptr<ServerConfig> config;
    std::unique_ptr<Database> db;
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<Accounts> accounts;
    std::unique_ptr<AppStore> store;
};

TEST_F(RedeemTest, AReceiptCreditsItsAccountOnceWithOneLedgerRow) {
    const auto asha = NewUser("Asha"), ravi = NewUser("Ravi");
    const auto before = ledger->Balance(asha);
    // Counted before the purchase, so the later check for rows + 1 holds whatever rows a new
    // account starts with.
    const auto rows = ledger->Recent(asha, 100).size();
    const std::string receipt = Receipt(asha);
    ASSERT_FALSE(receipt.empty());
    // Tried before the rightful owner on purpose: the same receipt is credited to Asha next, which
    // shows that a refused attempt does not use it up.
    EXPECT_EQ(Redeem(ravi, receipt).refusal, "receipt_other_account");
    auto ok = Redeem(asha, receipt);
    ASSERT_TRUE(ok.ok) << ok.refusal;
    EXPECT_EQ(ok.balance, before + 100000);
    EXPECT_EQ(Redeem(asha, receipt).refusal, "receipt_used");
    EXPECT_EQ(ledger->Balance(asha), before + 100000);
    EXPECT_EQ(ledger->Recent(asha, 100).size(), rows + 1);
    EXPECT_EQ(ledger->Recent(asha, 1)[0].kind, "purchase");
    // A receipt of another store key, or for a product that is no pack, pays nothing.
    EXPECT_EQ(RedeemStoreReceipt(*ledger, AppStore::PublicKeyHex(std::string(64, '1')),
                                 {{"chips_100k", 100000}}, asha, Receipt(asha), std::nullopt)
                  .refusal,
              "receipt_invalid");
    // The key and the account both match, so the missing pack is the only ground left for refusal.
    EXPECT_EQ(Redeem(asha, Receipt(asha, "chips_5m")).refusal, "unknown_pack");
    EXPECT_EQ(ledger->Balance(asha), before + 100000);
}

TEST_F(RedeemTest, DeclinedAndPendingPaymentsCarryNoReceipt) {
    for (const char* answer : {"decline", "pending"}) {
        // Changes the live store's settings through the shared config; no new store is built.
        config->appStore.answer = answer;
        auto j =
            Call(*store, "POST", "/store/v1/purchase", "app=mirvo-sim-store&product=chips_100k&account=1");
        EXPECT_EQ(j["status"], answer == std::string("decline") ? "declined" : "pending");
        EXPECT_FALSE(j.contains("receipt"));
    }
    // Back to "pay", so the decline that follows can come only from the chance, where 1 means
    // certain.
    config->appStore.answer = "pay";
    config->appStore.declineChance = 1;
    EXPECT_EQ(Call(*store, "POST", "/store/v1/purchase",
                   "app=mirvo-sim-store&product=chips_100k&account=1")["status"],
              "declined");
    int status = 0;
    // declineChance is still 1, yet an unknown product gets a 400 and is not hidden behind a
    // decline.
    Call(*store, "POST", "/store/v1/purchase", "app=mirvo-sim-store&product=nope&account=1", &status);
    EXPECT_EQ(status, 400);
}

}  // namespace
}  // namespace mirvo::server
