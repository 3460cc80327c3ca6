// The owners of the balance and the session token, and the chip-amount reads of server records.

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "mirvo/core/Decode.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo::test {
namespace {

using OwnersTest = CoreTest;

// Only the owner writes the fields; everybody else reads them.
template <class Field, class T>
concept Writable = requires(Field& f, T v) {
    f.Set(v);
};
static_assert(!Writable<Wallet::Balance, Chips>);
static_assert(!Writable<SessionToken::Header, std::string>);
static_assert(!std::is_assignable_v<Wallet::Balance&, Chips>);
static_assert(!std::is_assignable_v<SessionToken::Header&, std::string>);

TEST_F(OwnersTest, TheWalletHoldsStoresAndShowsOneWholeBalance) {
    g->wallet.Set(1234567);
    EXPECT_EQ(g->myBalance, 1234567);
    EXPECT_EQ(Get(store, keys::myBalance), "1234567");
    EXPECT_EQ(g->wallet.Text("₹"), "₹1,234,567");
    g->wallet.Set(0);
    EXPECT_EQ(g->wallet.Text("$"), "$");

    // Restore takes a stored whole number; anything else keeps the held balance.
    struct Row {
        const char* stored;
        bool restored;
        Chips held;
    };
    for (const Row& r : {Row{"250", true, 250}, Row{"-40", true, -40}, Row{"", false, -40},
                         Row{"12.5", false, -40}, Row{"12abc", false, -40}}) {
        store.SetString("myBalance", r.stored);
        EXPECT_EQ(g->wallet.Restore(), r.restored) << r.stored;
        EXPECT_EQ(g->myBalance, r.held) << r.stored;
    }
    EXPECT_TRUE(logger.Contains("Stored balance is not a whole number"));

    // Hold changes the held balance only.
    g->wallet.Hold(7);
    EXPECT_EQ(g->myBalance, 7);
    EXPECT_EQ(Get(store, keys::myBalance), "12abc");
}

TEST_F(OwnersTest, TheSessionTokenBuildsItsHeaderOnceAndClearsEverything) {
    EXPECT_TRUE(g->sessionToken.empty());
    g->sessionToken.SignIn("tok-9");
    EXPECT_EQ(g->myAccessToken, "Bearer tok-9");
    EXPECT_EQ(g->sessionToken.bare(), "tok-9");
    EXPECT_EQ(Get(store, keys::myAccessToken), "Bearer tok-9");
    EXPECT_EQ(Get(store, keys::isDefaultAccessTokenSet), 1);

    // A profile reply's token is held, not stored; an empty one changes nothing.
    g->sessionToken.Renew("tok-10");
    g->sessionToken.Renew("");
    EXPECT_EQ(g->myAccessToken, "Bearer tok-10");
    EXPECT_EQ(Get(store, keys::myAccessToken), "Bearer tok-9");
    g->sessionToken.Restore();
    EXPECT_EQ(g->myAccessToken, "Bearer tok-9");

    g->sessionToken.Clear();
    EXPECT_TRUE(g->sessionToken.empty());
    EXPECT_EQ(g->sessionToken.bare(), "");
    EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));
    EXPECT_FALSE(store.HasKey(keys::isDefaultAccessTokenSet.name));

    // A stored token without the prefix (an older file) is used as it is.
    store.SetString("myAccessToken", "raw");
    g->sessionToken.Restore();
    EXPECT_EQ(g->sessionToken.header(), "raw");
    EXPECT_EQ(g->sessionToken.bare(), "raw");
}

TEST_F(OwnersTest, AmountsOfServerRecordsFallBackWithALogLine) {
    const Json record = Json::parse(R"({"pot": 300, "boot": 50.5, "bet": "x", "blind": -4, "chaal": "120"})");
    EXPECT_EQ(ReadAmount(record, "pot", logger), 300);
    EXPECT_EQ(ReadAmount(record, "chaal", logger), 120);
    EXPECT_EQ(ReadAmount(record, "missing", logger), 0);
    EXPECT_TRUE(logger.lines.empty());
    EXPECT_EQ(ReadAmount(record, "boot", logger), 50);
    EXPECT_EQ(ReadAmount(record, "bet", logger), 0);
    EXPECT_EQ(ReadAmount(record, "blind", logger), 0);
    EXPECT_EQ(ReadAmount(record, "blind", logger, ChipsSign::Signed), -4);
    EXPECT_TRUE(logger.Contains("Chip amount boot: fraction"));
    EXPECT_TRUE(logger.Contains("Chip amount bet: not a number (x)"));
    EXPECT_TRUE(logger.Contains("Chip amount blind: negative"));

    EXPECT_EQ(ReadAmountIfValid(record, "pot", logger), 300);
    EXPECT_EQ(ReadAmountIfValid(record, "boot", logger), std::nullopt);
    EXPECT_EQ(ReadAmountIfValid(record, "missing", logger), std::nullopt);

    EXPECT_EQ(ToInt32(std::int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(ToInt32(-(std::int64_t{1} << 40)), INT32_MIN);
    EXPECT_EQ(Int32(Json::parse(R"({"id": "17"})"), "id"), 17);
}

}  // namespace
}  // namespace mirvo::test
