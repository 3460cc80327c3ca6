// The owners of the balance, the session token and the seat indices, and the chip-amount reads of server
// records.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "CoreFixture.h"
#include "mirvo/core/Decode.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo::test {
namespace {

using OwnersTest = CoreTest;

// Only the owner writes the fields; everybody else reads them.
template <class Field, class T>
concept Writable = requires(Field& f, T v) {
    // Access is part of what a requires-expression tests, so the concept is false here whether Set
    // is private or missing.
    f.Set(v);
};
static_assert(!Writable<Wallet::Balance, Chips>);
static_assert(!Writable<SessionToken::Header, std::string>);
// Assignment would be a second way to write the field, so it is ruled out apart from Set.
static_assert(!std::is_assignable_v<Wallet::Balance&, Chips>);
static_assert(!std::is_assignable_v<SessionToken::Header&, std::string>);
static_assert(!Writable<Seating::Index, std::int32_t>);
static_assert(!std::is_assignable_v<Seating::Index&, std::int32_t>);
// The inner parentheses make decltype give the type of the member expression, an lvalue reference,
// as an outside assignment to myPlayerIndex would see it.
static_assert(!std::is_assignable_v<decltype((std::declval<GLOBALS&>().myPlayerIndex)), int>);

TEST_F(OwnersTest, TheWalletHoldsStoresAndShowsOneWholeBalance) {
    g->wallet.Set(1234567);
    EXPECT_EQ(g->myBalance, 1234567);
    EXPECT_EQ(Get(store, keys::myBalance), "1234567");
    EXPECT_EQ(g->wallet.Text("₹"), "₹1,234,567");
    g->wallet.Set(0);
    // A zero balance is shown as the bare symbol, without a digit.
    EXPECT_EQ(g->wallet.Text("$"), "$");

    // Restore takes a stored whole number; anything else keeps the held balance.
    struct Row {
        const char* stored;
        bool restored;
        Chips held;
    };
    // The rows depend on their order: once "-40" is accepted, the later rows must be refused and
    // leave -40 held. "12.5" and "12abc" must not be cut down to 12.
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
    // The store still has the text written by the last row above, though the held balance is now
    // 7.
    EXPECT_EQ(Get(store, keys::myBalance), "12abc");
}

TEST_F(OwnersTest, TheSessionTokenBuildsItsHeaderOnceAndClearsEverything) {
    EXPECT_TRUE(g->sessionToken.empty());
    g->sessionToken.SignIn("tok-9");
    // SignIn takes the bare token and adds the prefix itself; the same full header is held and
    // stored, and bare() gives the token back without it.
    EXPECT_EQ(g->myAccessToken, "Bearer tok-9");
    EXPECT_EQ(g->sessionToken.bare(), "tok-9");
    EXPECT_EQ(Get(store, keys::myAccessToken), "Bearer tok-9");
    EXPECT_EQ(Get(store, keys::isDefaultAccessTokenSet), 1);

    // A profile reply's token is held, not stored; an empty one changes nothing.
    g->sessionToken.Renew("tok-10");
    g->sessionToken.Renew("");
    EXPECT_EQ(g->myAccessToken, "Bearer tok-10");
    EXPECT_EQ(Get(store, keys::myAccessToken), "Bearer tok-9");
    // Restore puts the stored header back over the renewed one, so a renewed token does not
    // outlive a restart.
    g->sessionToken.Restore();
    EXPECT_EQ(g->myAccessToken, "Bearer tok-9");

    g->sessionToken.Clear();
    EXPECT_TRUE(g->sessionToken.empty());
    EXPECT_EQ(g->sessionToken.bare(), "");
    // The stored keys have to go as well: a token left in the store would come back with the next
    // Restore.
    EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));
    EXPECT_FALSE(store.HasKey(keys::isDefaultAccessTokenSet.name));

    // A stored token without the prefix (an older file) is used as it is.
    store.SetString("myAccessToken", "raw");
    g->sessionToken.Restore();
    EXPECT_EQ(g->sessionToken.header(), "raw");
    EXPECT_EQ(g->sessionToken.bare(), "raw");
}

TEST_F(OwnersTest, EachSeatingOperationWritesItsOwnIndicesOnly) {
    // Every index starts at its own value, so a row shows which ones an operation touched.
    const auto start = [this] {
        g->seating.JoinedTable(1, 2);
        g->seating.SatAt(3);
        g->seating.Dealt(4, 5);
        // Leaves 1, 2, 3, 4, 5, 6 in the order of Indices. Dealt and Turn both write the current
        // player, so both pass 4.
        g->seating.Turn(4, 6);
    };
    using Indices = std::array<std::int32_t, 6>;  // table, player, seat, current, dealer, action
    const auto held = [this] {
        return Indices{g->runningGameTableId, g->myPlayerIndex,     g->myPlayerSeatIndex,
                       g->currPlayerIndex,    g->dealerPlayerIndex, g->actionPlayerIndex};
    };
    struct Row {
        const char* what;
        std::function<void(Seating&)> op;
        Indices after;
    };
    // A row differs from 1 to 6 only where its operation writes. LeftTable sets the player to 0
    // but keeps table 1, StoodUp puts -100 in the player index, and Turn(8, 11) moves the current
    // and action players but not the dealer.
    const Row rows[] = {
        {"JoinedTable", [](Seating& s) { s.JoinedTable(52, 9); }, {52, 9, 3, 4, 5, 6}},
        {"SeatAssigned", [](Seating& s) { s.SeatAssigned(7); }, {1, 7, 3, 4, 5, 6}},
        {"SatAt", [](Seating& s) { s.SatAt(0); }, {1, 2, 0, 4, 5, 6}},
        {"SwitchedTable", [](Seating& s) { s.SwitchedTable(61); }, {61, 2, 3, 4, 5, 6}},
        {"LeftTable", [](Seating& s) { s.LeftTable(); }, {1, 0, 3, 4, 5, 6}},
        {"StoodUp", [](Seating& s) { s.StoodUp(); }, {1, -100, 3, 4, 5, 6}},
        {"Dealt", [](Seating& s) { s.Dealt(8, 10); }, {1, 2, 3, 8, 10, 6}},
        {"Turn", [](Seating& s) { s.Turn(8, 11); }, {1, 2, 3, 8, 5, 11}},
    };
    for (const Row& r : rows) {
        // The rows share one seating, so without a fresh start the writes of earlier rows would
        // show up in later ones.
        start();
        r.op(g->seating);
        EXPECT_EQ(held(), r.after) << r.what;
    }
}

TEST_F(OwnersTest, AmountsOfServerRecordsFallBackWithALogLine) {
    const Json record = Json::parse(R"({"pot": 300, "boot": 50.5, "bet": "x", "blind": -4, "chaal": "120"})");
    EXPECT_EQ(ReadAmount(record, "pot", logger), 300);
    EXPECT_EQ(ReadAmount(record, "chaal", logger), 120);
    EXPECT_EQ(ReadAmount(record, "missing", logger), 0);
    // A missing field reads as 0 and a numeric string as its number, both without a log line, so
    // the lines expected below come from the reads that follow.
    EXPECT_TRUE(logger.lines.empty());
    EXPECT_EQ(ReadAmount(record, "boot", logger), 50);
    EXPECT_EQ(ReadAmount(record, "bet", logger), 0);
    EXPECT_EQ(ReadAmount(record, "blind", logger), 0);
    EXPECT_EQ(ReadAmount(record, "blind", logger, ChipsSign::Signed), -4);
    EXPECT_TRUE(logger.Contains("Chip amount boot: fraction"));
    EXPECT_TRUE(logger.Contains("Chip amount bet: not a number (x)"));
    EXPECT_TRUE(logger.Contains("Chip amount blind: negative"));

    EXPECT_EQ(ReadAmountIfValid(record, "pot", logger), 300);
    // Where ReadAmount falls back, this variant gives no value: 50.5 is 50 there and nullopt here,
    // and a missing field is nullopt instead of 0.
    EXPECT_EQ(ReadAmountIfValid(record, "boot", logger), std::nullopt);
    EXPECT_EQ(ReadAmountIfValid(record, "missing", logger), std::nullopt);

    // 2^40 does not fit in 32 bits and is held at the nearest limit, 2147483647. Plain truncation
    // would keep the low 32 bits, which are 0.
    EXPECT_EQ(ToInt32(std::int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(ToInt32(-(std::int64_t{1} << 40)), INT32_MIN);
    EXPECT_EQ(Int32(Json::parse(R"({"id": "17"})"), "id"), 17);
}

}  // namespace
}  // namespace mirvo::test
