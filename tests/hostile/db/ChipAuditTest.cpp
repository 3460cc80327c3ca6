// The chip audit on a real SQLite ledger: a sound history passes, and each way chips can appear or vanish
// (a balance edited beside its rows, a win paid out of stakes that were never booked, an open deal whose
// pot and record differ, a row that does not follow the one before) is found and named.
#include "LedgerFiles.h"
#include "mirvo/server/Accounts.h"
#include "mirvo/server/Clock.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mirvo::server {
namespace {

using ::testing::HasSubstr;

class ChipAuditTest : public ::testing::Test, protected LedgerFiles {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Open("mirvo-audit", 10000, 200));
        for (const char* name : {"Asha", "Bela"}) {
            NewUser u;
            u.userType = "guest";
            u.username = name;
            u.deviceUniqueId = std::string("device-") + name;
            users.push_back(accounts->Create(u));
        }
        // A settled deal (Asha and Bela stake, the bots stake and Bela wins), a deal called off and one
        // still open.
        const auto settled = ledger->OpenDeal("table 1 deal 1");
        ASSERT_TRUE(ledger->PostStake(settled, users[0], 300, "table 1 deal 1").ok());
        ASSERT_TRUE(ledger->PostStake(settled, users[1], 200, "table 1 deal 1").ok());
        ASSERT_TRUE(ledger->PostPayout(settled, users[1], 900, "table 1 deal 1").ok());
        ledger->PostHouse(settled, "table 1 deal 1", 400, 0);
        ledger->CloseDeal(settled);
        const auto voided = ledger->OpenDeal("table 1 deal 2");
        ASSERT_TRUE(ledger->PostStake(voided, users[0], 100, "table 1 deal 2").ok());
        ledger->RefundDeal(voided);
        open = ledger->OpenDeal("table 1 deal 3");
        ASSERT_TRUE(ledger->PostStake(open, users[0], 100, "table 1 deal 3").ok());
    }
    std::vector<std::int64_t> users;
    std::int64_t open = 0;
};

TEST_F(ChipAuditTest, ASoundHistoryIsConserved) {
    const auto a = ledger->RunAudit();
    EXPECT_TRUE(a.ok()) << a.problems.front();
    EXPECT_EQ(a.balances, 20000 - 300 - 200 + 900 - 100);
    EXPECT_EQ(a.openDeals, 1);
    EXPECT_EQ(a.openPots, 100);
    EXPECT_EQ(a.closedDeals, 2);
    EXPECT_EQ(a.issued, 20000);
    EXPECT_EQ(a.houseNet, 400);
    EXPECT_EQ(a.balances + a.openPots, a.issued + a.houseNet);
}

TEST_F(ChipAuditTest, EachWayChipsAppearOrVanishIsFound) {
    struct Case {
        const char* what;
        std::function<void()> tamper;
        const char* problem;
    };
    const Case cases[] = {
        {"a balance edited beside its rows",
         [&] { db->Run("UPDATE users SET balance = balance + 3003 WHERE id = ?", users[0]); },
         "but ledger rows sum to"},
        // The engine took a stake the ledger refused and paid it out: the pot pays more than it took.
        {"a win out of stakes never booked",
         [&] {
             const auto deal = ledger->OpenDeal("table 2 deal 1");
             ASSERT_TRUE(ledger->PostStake(deal, users[0], 1, "table 2 deal 1").ok());
             ASSERT_TRUE(ledger->PostPayout(deal, users[0], 3004, "table 2 deal 1").ok());
             ledger->CloseDeal(deal);
         },
         "pot left with -3003"},
        {"an open deal's record beside its pot",
         [&] { db->Run("UPDATE open_deal_stakes SET amount = amount + 50 WHERE deal_id = ?", open); },
         "pot 100 but stakes 150"},
        {"a row that does not follow the one before",
         [&] {
             db->Run(
                 "UPDATE ledger SET amount = amount + 1, balance_after = balance_after + 1 WHERE id = "
                 "(SELECT MIN(id) FROM ledger WHERE user_id = ?)",
                 users[1]);
         },
         "does not follow"},
        {"a pot row without its ledger row",
         [&] { db->Run("DELETE FROM ledger WHERE id = (SELECT MAX(entry_id) FROM pot_ledger)"); },
         "has no matching ledger row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Database::Transaction undo(*db);
        c.tamper();
        const auto a = ledger->RunAudit();
        EXPECT_FALSE(a.ok());
        std::string all;
        for (const auto& p : a.problems) all += p + "\n";
        EXPECT_THAT(all, HasSubstr(c.problem));
    }  // each tampering is rolled back
    EXPECT_TRUE(ledger->RunAudit().ok());
}

}  // namespace
}  // namespace mirvo::server
