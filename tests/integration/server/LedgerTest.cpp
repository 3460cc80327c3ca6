/*
 * Runs the account, ledger, reward and database classes against a real SQLite file, with time
 * moved by hand through a ManualClock. Each test gets its own directory and an empty database,
 * creates users that start with 1000 chips, posts entries or deals for them, and compares the
 * results with sums worked out in advance. The rule checked again and again is that the stored
 * balance equals the sum of the user's ledger entries. Some tests close the database and reopen
 * the same file to check how its schema version is handled.
 */
#include "mirvo/server/Accounts.h"
#include "mirvo/server/Admin.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/Rewards.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace mirvo::server {
namespace {

class LedgerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        // Process id plus test name keeps test processes running at the same time out of each
        // other's directories.
        dir = std::filesystem::temp_directory_path() /
              ("mirvo-ledger-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A leftover directory under the same name would hand the test an old database with users
        // already in it.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string error;
        // The 1000 set here is the opening balance that the expected figures in the tests build
        // on.
        auto parsed = ServerConfig::FromJson({{"cipherKey", "00112233445566778899aabbccddeeff"},
                                              {"generalSettings", {{"INITIAL_USER_BALANCE", 1000}}}},
                                             &error);
        ASSERT_TRUE(parsed) << error;
        config = *parsed;
        db = Database::Open({(dir / "ledger.db").string(), 1000, false}, &error);
        ASSERT_TRUE(db) << error;
        ledger = std::make_unique<Ledger>(*db, clock);
        accounts = std::make_unique<Accounts>(*db, *ledger, config, clock);
    }
    void TearDown() override {
        // Objects go in the reverse of the order they were built, since accounts was given the
        // ledger and both were given the database. The files are removed last, after the
        // connection is gone. A test that has already reset these pointers can still pass through
        // here, because resetting an empty unique_ptr does nothing.
        accounts.reset();
        ledger.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    std::int64_t NewUser(const std::string& name) {
        // The full qualification is needed because inside the fixture the plain name NewUser finds
        // this method and not the struct.
        mirvo::server::NewUser u;
        u.userType = "guest";
        u.username = name;
        u.deviceUniqueId = "dev-" + name;
        return accounts->Create(u);
    }

    std::filesystem::path dir;
    ManualClock clock;
    ServerConfig config;
    std::unique_ptr<Database> db;
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<Accounts> accounts;
};

// Mixes every way of changing a balance used here, then checks that no path updated the balance
// without a matching ledger entry, or the reverse.
TEST_F(LedgerTest, RandomMixKeepsEveryBalanceEqualToItsLedger) {
    std::vector<std::int64_t> users;
    for (int i = 0; i < 6; ++i) users.push_back(NewUser("u" + std::to_string(i)));
    // A fixed seed and plain remainders give the same sequence with every standard library; the
    // standard distributions may differ between them. Drawing another number anywhere in the loop
    // changes all the steps after it.
    std::mt19937 rng(12345);
    int refused = 0;
    for (int step = 0; step < 600; ++step) {
        const std::int64_t user = users[rng() % users.size()];
        // Amounts run from 0 to 4999, so zero is covered and a bet can easily exceed what the user
        // holds.
        const std::int64_t amount = static_cast<std::int64_t>(rng() % 5000);
        clock.Advance(1);
        switch (rng() % 6) {
            case 0:
                ledger->Post(user, LedgerKind::Grant, amount, "Grant");
                break;
            case 1:
                ledger->Post(user, LedgerKind::Bonus, amount, "Bonus");
                break;
            case 2:
                ledger->SetBalance(user, amount, LedgerKind::Admin, "Balance set by admin");
                break;
            case 3:
                if (!ledger->PostBet(user, amount, "table-1").ok()) ++refused;
                break;
            case 4:
                ledger->PostWin(user, amount, "table-1");
                break;
            case 5: {
                std::ostringstream out, err;
                // Takes the admin command's route to the same database. Its output and result are
                // ignored, as only the final books matter.
                RunAdminCommand(*db, config, {"set-balance", std::to_string(user), std::to_string(amount)},
                                out, err);
                break;
            }
        }
    }
    EXPECT_GT(refused, 0);  // some bets were larger than the balance and were refused
    for (auto user : users) {
        EXPECT_EQ(ledger->Balance(user), ledger->Sum(user)) << "user " << user;
        EXPECT_GE(ledger->Balance(user), 0);
    }
}

// Tests both sides of the limit: with 1000 chips a bet of 1001 is refused, while a bet of exactly
// 1000 is accepted and leaves 0.
TEST_F(LedgerTest, RefusedBetChangesNothing) {
    auto user = NewUser("a");
    // Comparing the number of entries shows that the refusal wrote no row, which an unchanged
    // balance alone would not prove.
    auto before = ledger->Recent(user, 100).size();
    auto r = ledger->PostBet(user, 1001, "t");
    EXPECT_EQ(r.status, LedgerResult::Status::InsufficientBalance);
    EXPECT_EQ(ledger->Balance(user), 1000);
    EXPECT_EQ(ledger->Recent(user, 100).size(), before);
    EXPECT_TRUE(ledger->PostBet(user, 1000, "t").ok());
    EXPECT_EQ(ledger->Balance(user), 0);
    EXPECT_EQ(ledger->Post(9999, LedgerKind::Grant, 5, "x").status, LedgerResult::Status::NoSuchUser);
}

// Follows one settled and one interrupted deal. User a goes 1000 - 100 - 100 - 250 = 550 and is
// back at 900 after the refund; b goes 1000 - 100 + 200 - 50 = 1050 and ends at 1100. Only the
// stakes of the interrupted deal come back.
TEST_F(LedgerTest, OpenDealsAreRefundedOncePerPersonAndSettledOnesAreNot) {
    auto a = NewUser("a"), b = NewUser("b"), gone = NewUser("gone");
    // A settled deal and a cut-off one under the same ref (table ids restart with the server).
    const auto settled = ledger->OpenDeal("table 1 deal 1");
    ASSERT_TRUE(ledger->PostStake(settled, a, 100, "table 1 deal 1").ok());
    ASSERT_TRUE(ledger->PostStake(settled, b, 100, "table 1 deal 1").ok());
    {
        // The win and the closing of the deal are committed together, so the payout cannot be
        // stored while the deal still counts as open for refunds.
        Ledger::Batch settlement(*ledger);
        ledger->PostWin(b, 200, "table 1 deal 1");
        ledger->CloseDeal(settled);
        settlement.Commit();
    }
    const auto cut = ledger->OpenDeal("table 1 deal 1");
    ASSERT_TRUE(ledger->PostStake(cut, a, 100, "table 1 deal 1").ok());
    ASSERT_TRUE(ledger->PostStake(cut, a, 250, "table 1 deal 1").ok());
    EXPECT_FALSE(ledger->PostStake(cut, b, 5000, "table 1 deal 1").ok());  // refused: not a stake
    ASSERT_TRUE(ledger->PostStake(cut, b, 50, "table 1 deal 1").ok());
    ASSERT_TRUE(ledger->PostStake(cut, gone, 10, "table 1 deal 1").ok());
    // Deleting this user while 10 chips are still staked makes the refund list the id under unpaid
    // instead of paying it.
    accounts->MarkDeleted(gone);
    // A batch not committed leaves no trace.
    {
        // This batch leaves its scope without Commit, so both the win of 350 and the closing of
        // the deal are undone. If the closing survived, the refund below would find nothing.
        Ledger::Batch dropped(*ledger);
        ledger->PostWin(a, 350, "table 1 deal 1");
        ledger->CloseDeal(cut);
    }
    EXPECT_EQ(ledger->Balance(a), 1000 - 100 - 350);

    auto refunded = ledger->RefundOpenDeals();
    ASSERT_EQ(refunded.size(), 1u);
    EXPECT_EQ(refunded[0].dealId, cut);
    EXPECT_EQ(refunded[0].ref, "table 1 deal 1");
    // Stakes are added up per person: a's 100 and 250 become one refund of 350, and b's refused
    // 5000 does not appear.
    EXPECT_EQ(refunded[0].refunds, (std::vector<std::pair<std::int64_t, std::int64_t>>{{a, 350}, {b, 50}}));
    EXPECT_EQ(refunded[0].unpaid, std::vector<std::int64_t>{gone});
    EXPECT_EQ(ledger->Balance(a), 900);
    EXPECT_EQ(ledger->Balance(b), 1100);
    for (auto user : {a, b}) EXPECT_EQ(ledger->Balance(user), ledger->Sum(user));
    auto last = ledger->Recent(a, 1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].kind, "refund");
    EXPECT_EQ(last[0].ref, "table 1 deal 1");
    // A second call finds no open deal, so running the refund again pays nobody twice.
    EXPECT_TRUE(ledger->RefundOpenDeals().empty());
}

// The three rounds add up to 3000 + 500 + 1000 = 4500 chips and 3 + 1 + 2 = 6 bets. Hand 5 was
// lost, so the best hand is the higher of 4 and 2.
TEST_F(LedgerTest, RoundStatisticsAddUp) {
    auto user = NewUser("s");
    accounts->RecordRound(user, 3000, 3, true, 4);
    accounts->RecordRound(user, 500, 1, false, 5);
    accounts->RecordRound(user, 1000, 2, true, 2);
    auto u = accounts->Find(user);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->gamesPlayed, 3);
    EXPECT_EQ(u->gameWonCount, 2);
    EXPECT_EQ(u->totalChipsBet, 4500);
    EXPECT_EQ(u->totalBetCount, 6);
    EXPECT_EQ(u->bestHandId, 4);  // only won hands count
}

TEST_F(LedgerTest, TokensAreStoredHashedAndExpire) {
    auto user = NewUser("t");
    const std::string token = accounts->IssueToken(user);
    EXPECT_EQ(accounts->Authenticate("Bearer " + token), user);
    EXPECT_EQ(accounts->Authenticate(token), user);
    EXPECT_FALSE(accounts->Authenticate("Bearer " + std::string(64, 'a')));
    // Searching the hash column for the token as issued must find no row, which shows that the
    // column does not hold the token itself.
    auto st = db->Query("SELECT COUNT(*) FROM tokens WHERE token_hash = ?", token);
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Int(0), 0);
    // One second past the configured lifetime, the token that was accepted above is refused.
    clock.Advance(config.tokenLifetimeSeconds + 1);
    EXPECT_FALSE(accounts->Authenticate(token));
}

TEST_F(LedgerTest, SchemaVersionIsCurrentAndANewerDatabaseIsRefused) {
    EXPECT_EQ(db->SchemaVersion(), Database::LatestSchemaVersion());
    // Raises the stored version far above the latest one known, as if a later build had written
    // the file.
    db->Exec("PRAGMA user_version = 999");
    db.reset();
    accounts.reset();
    ledger.reset();
    std::string error;
    EXPECT_FALSE(Database::Open({(dir / "ledger.db").string(), 1000, false}, &error));
    EXPECT_NE(error.find("newer"), std::string::npos);
}

TEST_F(LedgerTest, TimedRewardsPayOncePerInterval) {
    // The settings are replaced before Rewards is built from them. The redeem timing is in
    // minutes, as the step of 180 * 60 seconds below shows.
    config.generalSettings = {{"INITIAL_USER_BALANCE", 1000},
                              {"REDEEM_BONUS_CHIP_TIMING", 180},
                              {"REDEEM_BONUS_CHIP_AMOUNT", 5000},
                              {"DAILY_REWARDS_CHIP_AMOUNT", 2500}};
    auto user = NewUser("r");
    Rewards rewards(*db, *ledger, config, clock);
    // Subtracting the remainder of 86400 gives midnight UTC: 1699920000, and 3600 more is 01:00.
    // Starting at a known hour makes it plain where the day changes further down.
    clock.now = 1'700'000'000 - 1'700'000'000 % 86400 + 3600;  // 01:00 UTC
    EXPECT_TRUE(rewards.ClaimRedeemBonus(user).ok);
    // Stops at 10799 of the 10800 seconds, so the claim is one second early; the next step lands
    // exactly on the limit, which counts as ready.
    clock.Advance(180 * 60 - 1);
    auto early = rewards.ClaimRedeemBonus(user);
    EXPECT_FALSE(early.ok);
    EXPECT_EQ(early.code, "redeem_bonus_not_ready");
    clock.Advance(1);
    EXPECT_TRUE(rewards.ClaimRedeemBonus(user).ok);

    // The clock now reads 04:00. The refused claim comes at 14:00 and the next paid one at 02:00,
    // only 22 hours after the first, so the daily reward follows the UTC date and not a 24-hour
    // wait.
    EXPECT_TRUE(rewards.ClaimDailyReward(user).ok);
    clock.Advance(10 * 3600);  // later the same day
    EXPECT_FALSE(rewards.ClaimDailyReward(user).ok);
    clock.Advance(12 * 3600);  // the next day
    EXPECT_TRUE(rewards.ClaimDailyReward(user).ok);
    EXPECT_EQ(ledger->Balance(user), 1000 + 2 * 5000 + 2 * 2500);
    EXPECT_EQ(ledger->Balance(user), ledger->Sum(user));
}

TEST_F(LedgerTest, MigrationsMoveAnOlderDatabaseForwardAndKeepItsRows) {
    auto user = NewUser("old");
    // Make the file look like schema 1.
    db->Exec("ALTER TABLE users DROP COLUMN last_daily_at");
    db->Exec("ALTER TABLE outbox DROP COLUMN sealed");
    db->Exec("DROP TABLE open_deal_stakes");
    db->Exec("DROP TABLE open_deals");
    // The version number has to match the stripped tables, because reopening the file must bring
    // it from schema 1 up to the latest.
    db->Exec("PRAGMA user_version = 1");
    accounts.reset();
    ledger.reset();
    db.reset();
    std::string error;
    db = Database::Open({(dir / "ledger.db").string(), 1000, false}, &error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(db->SchemaVersion(), Database::LatestSchemaVersion());
    // The old row keeps its name and balance, and the restored column is NULL for it.
    auto st = db->Query("SELECT username, balance, last_daily_at IS NULL FROM users WHERE id = ?", user);
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Text(0), "old");
    EXPECT_EQ(st.Int(1), 1000);
    EXPECT_EQ(st.Int(2), 1);
}

// The connection keeps its prepared statements: reused reset and unbound, never shared while in use, and
// valid after a failed step and a change of the schema.
TEST_F(LedgerTest, PreparedStatementsAreKeptResetAndNeverSharedWhileInUse) {
    db->Exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
    const char* insert = "INSERT INTO t (k, v) VALUES (?, ?)";
    // These runs share one SQL text, so they go through the same kept statement with new values
    // each time.
    db->Run(insert, 1, "one");
    db->Run(insert, 2, "two");
    // A failed step (the key exists) leaves the kept statement usable.
    EXPECT_THROW(db->Run(insert, 1, "again"), DbError);
    db->Run(insert, 3, "three");

    // The same text inside a loop over its own rows gets a statement of its own.
    const char* select = "SELECT k, v FROM t WHERE k >= ? ORDER BY k";
    std::vector<std::string> seen;
    auto outer = db->Query(select, 1);
    while (outer.Step()) {
        // Starting at the outer row's key, the inner query's first row is that same row, hence
        // pairs such as "two=two". If both used one statement, the inner query would rebind and
        // restart the outer loop.
        auto inner = db->Query(select, outer.Int(0));
        ASSERT_TRUE(inner.Step());
        seen.push_back(outer.Text(1) + "=" + inner.Text(1));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"one=one", "two=two", "three=three"}));

    // A kept statement comes back without its old bindings: an unbound parameter is NULL.
    db->Run("INSERT INTO t (k, v) VALUES (?, ?)", 4, nullptr);
    // The insert above has the same text as the earlier ones, whose last run bound "three";
    // reading NULL here shows that no old text was carried over.
    auto nullRow = db->Query("SELECT v IS NULL FROM t WHERE k = ?", 4);
    ASSERT_TRUE(nullRow.Step());
    EXPECT_EQ(nullRow.Int(0), 1);

    // Changing the table makes SQLite prepare the kept select again. The select names its columns,
    // so column 1 is still v after w is added.
    db->Exec("ALTER TABLE t ADD COLUMN w INTEGER NOT NULL DEFAULT 7");
    auto after = db->Query(select, 3);
    ASSERT_TRUE(after.Step());
    EXPECT_EQ(after.Text(1), "three");

    // The ledger's own hot path gives the same books with or without the cache.
    std::string error;
    // The last option turns the statement cache off; the fixture's own database leaves it at its
    // default.
    auto uncached = Database::Open({(dir / "uncached.db").string(), 1000, false, false}, &error);
    ASSERT_TRUE(uncached) << error;
    for (Database* d : {db.get(), uncached.get()}) {
        // Each database needs its own Ledger and Accounts, because the fixture's pair works on db
        // alone.
        Ledger l(*d, clock);
        Accounts a(*d, l, config, clock);
        mirvo::server::NewUser u;
        u.userType = "guest";
        u.username = "Asha";
        u.deviceUniqueId = "dev-cache";
        const std::int64_t user = a.Create(u);
        // All 20 deals cost 10 and the 10 odd-numbered ones pay 30, so both databases must end at
        // 1000 + 300 - 200 = 1100.
        for (int deal = 0; deal < 20; ++deal) {
            const std::int64_t id = l.OpenDeal("deal-" + std::to_string(deal));
            ASSERT_TRUE(l.PostBet(user, 10, "deal-" + std::to_string(deal)).ok());
            if (deal % 2) {
                ASSERT_TRUE(l.PostWin(user, 30, "deal-" + std::to_string(deal)).ok());
            }
            l.CloseDeal(id);
        }
        EXPECT_EQ(l.Balance(user), 1000 + 10 * 30 - 20 * 10);
        EXPECT_EQ(l.Sum(user), l.Balance(user));
    }
}

}  // namespace
}  // namespace mirvo::server
