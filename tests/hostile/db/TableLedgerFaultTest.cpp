// The table manager in process on a virtual clock and a real SQLite ledger that stops taking writes in the
// middle of a deal (the connection turned query-only, as a database gone read-only or full): the deal is
// called off, every stake goes back to its seat at once and to its account as soon as the database takes
// writes again, and engine and ledger agree throughout.
#include "LedgerFiles.h"
#include "mirvo/server/Accounts.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/game/Scheduler.h"
#include "mirvo/server/game/TableManager.h"

#include <gtest/gtest.h>

#include <sodium.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirvo::server::game {
namespace {

class TableLedgerFaultTest : public ::testing::Test, protected LedgerFiles {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Open("mirvo-dbfault", 100000, 50));
        settings.seed = 7;
        settings.turnSeconds = 15;
        settings.betweenDealsSeconds = 3;
        settings.botThinkSeconds = 1;
    }
    void Start(int bots = 2) {
        settings.botsPerTable = bots;
        TableManager::Hooks hooks;
        hooks.toTable = [this](const TableMessage& m) { sent.emplace_back(m.event, m.payload); };
        manager = std::make_unique<TableManager>(settings, *config, *ledger, *accounts, scheduler, hooks);
        if (!user) user = NewUser("Asha");
        SeatRequest r;
        r.userId = user;
        r.gameMode = "PureTeenPatti";
        r.maxBlind = 4;
        r.bootAmount = 1000;
        r.isLimit = true;
        r.maxBet = 128000;
        r.potLimit = 1024000;
        auto seat = manager->SeatPlayer(r);
        ASSERT_TRUE(seat);
        tableId = seat->tableId;
        pid = seat->playerIndex;
    }
    void TearDown() override { manager.reset(); }
    std::int64_t NewUser(const std::string& name) {
        mirvo::server::NewUser u;
        u.userType = "guest";
        u.username = name;
        u.deviceUniqueId = "device-" + name;
        return accounts->Create(u);
    }
    const engine::Table& Table() const { return *manager->EngineTable(tableId); }
    bool RunUntil(const std::function<bool()>& done, int limit = 20000) {
        for (int i = 0; i < limit && !done(); ++i)
            if (!scheduler.RunNext()) break;
        return done();
    }
    bool MyTurn() const { return Table().dealRunning() && Table().awaitedPlayerId() == pid; }
    Chips Seat() const { return Table().player(pid)->balance; }
    int Count(const std::string& event, const std::string& msg = {}) const {
        int n = 0;
        for (const auto& [e, p] : sent)
            n += e == event && (msg.empty() || p.value("msg", std::string()) == msg);
        return n;
    }
    void Writable(bool on) { db->Exec(on ? "PRAGMA query_only = OFF" : "PRAGMA query_only = ON"); }
    TableManager::Outcome Act(const std::string& action) {
        return manager->OnEvent(tableId, user, "action",
                                {{"playerId", pid}, {"action", action}, {"xFactor", 1}});
    }

    ManualScheduler scheduler;
    RealtimeSettings settings;
    std::unique_ptr<TableManager> manager;
    std::vector<std::pair<std::string, Json>> sent;
    std::int64_t user = 0, tableId = 0;
    int pid = 0;
};

TEST_F(TableLedgerFaultTest, AStakeTheDatabaseCannotTakeCallsTheDealOffAndEveryStakeComesBack) {
    Start();
    ASSERT_TRUE(RunUntil([&] { return MyTurn(); }));
    const Chips before = Seat() + 1000;  // his boot is in the pot
    ASSERT_EQ(ledger->Balance(user), before - 1000);
    Writable(false);
    const auto refused = Act("blind");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.refusal, "server_cannot_save");
    // Called off at once: the database cannot be written, so waiting would not help.
    EXPECT_FALSE(Table().dealRunning());
    EXPECT_EQ(Table().pot(), 0);
    EXPECT_EQ(Seat(), before);
    EXPECT_EQ(Count("dealerMsg", "deal_called_off"), 1);
    EXPECT_EQ(ledger->Balance(user), before - 1000) << "the refund waits for the database";
    // The next deal start cannot book its boots either, and says so.
    ASSERT_TRUE(RunUntil([&] { return Count("dealerMsg", "server_cannot_save") > 0; }));
    EXPECT_FALSE(Table().dealRunning());
    Writable(true);
    ASSERT_TRUE(RunUntil([&] { return MyTurn(); }));
    EXPECT_EQ(ledger->Balance(user), before - 1000) << "returned, then the new deal's boot";
    EXPECT_EQ(Seat(), ledger->Balance(user));
    const auto audit = ledger->RunAudit();
    EXPECT_TRUE(audit.ok()) << (audit.problems.empty() ? "" : audit.problems.front());
    EXPECT_EQ(audit.openPots, 1000);
}

TEST_F(TableLedgerFaultTest, APersonLeavingWhileTheDatabaseTakesNothingGetsHisStakesBackLater) {
    // With one bot his leaving ends the deal, which cannot be settled now: it is called off first. With two
    // the deal goes on without him and its pot is left to the bots: that cannot be recorded either, so the
    // deal is called off as the table goes.
    for (int bots : {1, 2}) {
        SCOPED_TRACE("bots " + std::to_string(bots));
        Start(bots);
        ASSERT_TRUE(RunUntil([&] { return MyTurn(); }));
        ASSERT_TRUE(Act("blind").ok);
        ASSERT_TRUE(RunUntil([&] { return MyTurn() || !Table().dealRunning(); }));
        if (!Table().dealRunning()) GTEST_SKIP() << "the bots ended the deal before his turn came back";
        const Chips account = ledger->Balance(user);
        const Chips stakes = Table().player(pid)->putIn;
        ASSERT_EQ(stakes, 2000);
        const Chips outside = manager->ChipsOutsideLedger();
        Writable(false);
        EXPECT_TRUE(manager->OnEvent(tableId, user, "leave", Json::object()).ok);
        ASSERT_TRUE(RunUntil([&] { return !manager->HasTable(tableId); }));
        EXPECT_EQ(manager->ChipsOutsideLedger(), outside - stakes) << "the bots' part went back to them";
        EXPECT_EQ(ledger->Balance(user), account);
        Writable(true);
        // The next deal start at any table returns what the database could not take back then.
        SeatRequest r;
        r.userId = NewUser("Bela" + std::to_string(bots));
        r.gameMode = "PureTeenPatti";
        r.maxBlind = 4;
        r.bootAmount = 500;
        r.isLimit = true;
        r.maxBet = 64000;
        r.potLimit = 512000;
        auto other = manager->SeatPlayer(r);
        ASSERT_TRUE(other);
        ASSERT_TRUE(RunUntil([&] { return ledger->Balance(user) == account + stakes; }));
        const auto audit = ledger->RunAudit();
        EXPECT_TRUE(audit.ok()) << (audit.problems.empty() ? "" : audit.problems.front());
        manager.reset();
        sent.clear();
        user = NewUser("Asha" + std::to_string(bots));
    }
}

TEST_F(TableLedgerFaultTest, ALockRefusesTheActionAndTablesWaitAMomentBeforeWritingAgain) {
    Start();
    ASSERT_TRUE(RunUntil([&] { return MyTurn(); }));
    const Chips pot = Table().pot();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "db").string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Act("blind").refusal, "server_busy");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The lock is gone, but within the pause nothing waits on the database again.
    EXPECT_EQ(Act("blind").refusal, "server_busy");
    EXPECT_EQ(Table().pot(), pot);
    EXPECT_TRUE(MyTurn()) << "his turn goes on";
    scheduler.Advance(1.0);
    ASSERT_TRUE(MyTurn());
    EXPECT_TRUE(Act("blind").ok);
    EXPECT_EQ(Table().pot(), pot + 1000);
    EXPECT_EQ(Count("dealerMsg", "deal_called_off"), 0) << "two refusals do not call the deal off";
    const auto audit = ledger->RunAudit();
    EXPECT_TRUE(audit.ok()) << (audit.problems.empty() ? "" : audit.problems.front());
}

}  // namespace
}  // namespace mirvo::server::game
