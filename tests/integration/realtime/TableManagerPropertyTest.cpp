// Many seeded deals at the table manager, in process on a virtual clock and a real SQLite ledger: people
// play random (also refused) actions, look at cards, answer side shows, pick variations, buy chips, stand
// up, sit in again and leave; bots fill the seats. Chips are only ever moved, never made or lost, except by
// grants, and every deal pays out exactly its pot.
#include "mirvo/engine/Table.h"
#include "mirvo/server/Accounts.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/game/Scheduler.h"
#include "mirvo/server/game/TableManager.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mirvo::server::game {
namespace {

using engine::Rng;

#ifndef MIRVO_PROPERTY_DEALS
// The number of deals when the build sets none. The environment variable MIRVO_TABLE_DEALS
// overrides either at run time.
#define MIRVO_PROPERTY_DEALS 10000
#endif

// The seat request is kept with the account, so the same person can ask for the same kind of table
// again after losing or giving up his seat.
struct Person {
    std::int64_t id = 0;
    SeatRequest request;
};

class TableManagerProperty : public ::testing::Test {
  protected:
    void SetUp() override {
        // sodium_init gives 0 the first time, 1 when it was already done and -1 on failure, so 1
        // is no error here.
        ASSERT_GE(sodium_init(), 0);
        // The process id keeps runs going on at the same time in separate folders.
        dir = std::filesystem::temp_directory_path() /
              ("mirvo-prop-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
        std::filesystem::create_directories(dir);
        std::string error;
        auto cfg =
            ServerConfig::FromJson({{"cipherKey", "00112233445566778899aabbccddeeff"},
                                    {"generalSettings", {{"INITIAL_USER_BALANCE", 200000}, {"MAX_CHAAL", 0}}},
                                    {"socialProvider",
                                     {{"users", nlohmann::ordered_json::array()},
                                      {"friendships", nlohmann::ordered_json::array()}}}},
                                   &error);
        ASSERT_TRUE(cfg) << error;
        config = std::make_unique<ServerConfig>(*cfg);
        db = Database::Open({(dir / "db").string(), 2000, false}, &error);
        ASSERT_TRUE(db) << error;
        // Built in order of need: the ledger works on the database, the accounts on both. TearDown
        // goes the other way.
        ledger = std::make_unique<Ledger>(*db, clock);
        accounts = std::make_unique<Accounts>(*db, *ledger, *config, clock);
    }
    void TearDown() override {
        manager.reset();
        accounts.reset();
        ledger.reset();
        db.reset();
        // With an error code the removal does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    ManualClock clock;
    std::unique_ptr<ServerConfig> config;
    std::unique_ptr<Database> db;
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<Accounts> accounts;
    // Time is kept twice: this scheduler drives the tables' timers, while `clock` serves the
    // ledger and the accounts.
    ManualScheduler scheduler;
    std::unique_ptr<TableManager> manager;
};

// Net flow of the people's ledger rows at the tables (bets negative, wins positive).
std::int64_t TableFlow(Database& db) {
    // SUM over no rows is NULL, so COALESCE makes it 0 before the first bet. Grants and purchases
    // are left out, so a top-up does not change the flow.
    auto st = db.Query("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE kind IN ('bet', 'win')");
    st.Step();
    return st.Int(0);
}

TEST_F(TableManagerProperty, ChipsAreConservedAndEveryPotIsPaidOut) {
    RealtimeSettings settings;
    settings.botsPerTable = 3;
    settings.botBalance = 300000;
    settings.betweenDealsSeconds = 2;
    settings.botThinkSeconds = 1;
    // This fixed seed and the Rng(7) below keep the tables' and the people's random choices the
    // same from run to run.
    settings.seed = 20240611;
    settings.tableRecords = std::getenv("MIRVO_TABLE_RECORDS") != nullptr;  // the rules' payloads cost time

    std::map<std::int64_t, int> chooserOf;  // table -> player picking the variation now
    std::set<std::string> variationsDealt;
    std::uint64_t reports = 0;
    std::int64_t potsPaid = 0;
    TableManager::Hooks hooks;
    // Follows the picks from the table messages. A table's entry lives from openVariationPopup to
    // changedVariation, and the main loop reads it to send a pick from the chooser's seat. The
    // dealt codes are kept as text so that they compare with `variationCode`.
    hooks.toTable = [&](const TableMessage& m) {
        if (m.event == "openVariationPopup") chooserOf[m.tableId] = m.payload.value("playerIndex", 0);
        if (m.event == "changedVariation") {
            chooserOf.erase(m.tableId);
            variationsDealt.insert(std::to_string(m.payload.value("variationId", 0)));
        }
    };
    // Checks each finished deal in three ways against its pot. Three boots of 100 and bets of 200
    // and 400 make a pot of 900; the Win entries must then add up to 900, and so must the amounts
    // of the named winners, however many share it.
    hooks.onDealEnd = [&](const DealReport& r) {
        ++reports;
        std::int64_t paidIn = 0, paidOut = 0, won = 0;
        for (const auto& e : r.ledger) {
            if (e.kind == engine::LedgerKind::Boot || e.kind == engine::LedgerKind::Bet) paidIn += e.amount;
            if (e.kind == engine::LedgerKind::Win) paidOut += e.amount;
        }
        for (const auto& w : r.end.winners) won += w.amount;
        ASSERT_EQ(paidIn, r.end.pot) << "table " << r.tableId;
        ASSERT_EQ(paidOut, r.end.pot) << "table " << r.tableId;
        ASSERT_EQ(won, r.end.pot);
        ASSERT_FALSE(r.end.winners.empty());
        ASSERT_EQ(r.potAfter, 0);
        potsPaid += r.end.pot;
    };
    // Built here and not in SetUp, because the hooks need the local counters above.
    manager = std::make_unique<TableManager>(settings, *config, *ledger, *accounts, scheduler, hooks);

    // Six people over the three kinds of table; all variations unlocked so their picks cover the catalogue.
    std::string allCodes;
    // The account's column holds the codes as one comma-separated text, so the comma goes before
    // each code but the first.
    for (const auto& v : engine::builtInVariations())
        allCodes += (allCodes.empty() ? "" : ",") + v.variationCode;
    std::vector<Person> people;
    const char* modes[] = {"PureTeenPatti", "VariationsDhamaal", "PrivateYaarDost"};
    // The two remainders make six different requests: persons 0 and 3 both play PureTeenPatti, but
    // with maxBlind 3 and a limit against maxBlind 4 and none.
    for (int i = 0; i < 6; ++i) {
        NewUser u;
        u.userType = "guest";
        u.username = "Prop" + std::to_string(i);
        u.deviceUniqueId = "prop-device-" + std::to_string(i);
        Person p;
        p.id = accounts->Create(u);
        // Written straight into the users table, so the unlocks cost nothing and the opening
        // balances stay as they were.
        db->Run("UPDATE users SET unlocked_variations = ? WHERE id = ?", allCodes, p.id);
        p.request.userId = p.id;
        p.request.gameMode = modes[i % 3];
        p.request.variationId = "1";
        p.request.maxBlind = 3 + i % 2;
        p.request.bootAmount = 100;
        p.request.isLimit = i % 2 == 0;
        p.request.maxBet = 12800;
        p.request.potLimit = 102400;
        people.push_back(p);
    }
    const std::int64_t botGrantsBefore = manager->BotGrants();
    const std::int64_t flowBefore = TableFlow(*db);
    const std::int64_t outsideBefore = manager->ChipsOutsideLedger();
    ASSERT_EQ(outsideBefore, 0);

    // A person's bet of 500 makes the flow -500 and the pot, which lies outside the ledger, +500:
    // the sum stays 0. If a bot wins it, the chips move from pot to bot and the sum is still 0. A
    // bot grant raises both sides alike. The second check compares each balance with the sum of
    // its ledger rows.
    auto conserved = [&] {
        // Bets and wins of the people, plus the chips of the bots and the pots, change only by bot grants.
        const std::int64_t lhs = (TableFlow(*db) - flowBefore) + manager->ChipsOutsideLedger();
        ASSERT_EQ(lhs, manager->BotGrants() - botGrantsBefore);
        for (const auto& p : people) ASSERT_EQ(ledger->Balance(p.id), ledger->Sum(p.id));
    };

    Rng rng(7);
    const char* words[] = {"packed", "blind", "chaal", "raise", "show", "side-show", "fold"};
    std::uint64_t refused = 0, accepted = 0, steps = 0;
    std::uint64_t target = MIRVO_PROPERTY_DEALS;
    if (const char* env = std::getenv("MIRVO_TABLE_DEALS")) target = std::strtoull(env, nullptr, 10);
    // In each step every person gets one chance to act, then one scheduled call runs. People and
    // timers thus mix, and some turns are answered by the clock.
    while (manager->DealsPlayed() < target) {
        // Ends a run in which deals no longer come: for 10000 deals the bound is 4000000 steps.
        ASSERT_LT(++steps, target * 400) << "the tables stopped dealing";
        for (auto& p : people) {
            auto seat = manager->SeatOf(p.id);
            // The top-up is a Grant, which TableFlow leaves out, so it does not upset the
            // conservation check. The chance of 0.3 leaves the seat empty for a while, so the
            // tables also play without him.
            if (!seat) {
                // Out of chips or stood up: top up if needed and ask for a seat again.
                if (ledger->Balance(p.id) < 5000) ledger->Post(p.id, LedgerKind::Grant, 200000, "Top-up");
                if (rng.chance(0.3)) manager->SeatPlayer(p.request);
                continue;
            }
            const engine::Table* table = manager->EngineTable(seat->tableId);
            ASSERT_NE(table, nullptr);
            // Counts accepted and refused events. Both counts must be above zero at the end, or
            // the run would have tried just one side of the rules.
            auto send = [&](const std::string& event, Json payload) {
                auto out = manager->OnEvent(seat->tableId, p.id, event, payload);
                (out.ok ? accepted : refused)++;
                return out;
            };
            const int pid = seat->playerIndex;
            // The chooser answers with a chance of one half per step. Otherwise he goes on to the
            // branches below and may pick in a later step, or the table's timer comes first.
            if (auto c = chooserOf.find(seat->tableId);
                c != chooserOf.end() && c->second == pid && rng.chance(0.5)) {
                // Any code of the catalogue may be drawn, because all were unlocked for these
                // people above.
                const auto& all = engine::builtInVariations();
                send("selectedVariation",
                     {{"selectedVariationCode", all[rng.below(all.size())].variationCode},
                      {"selectedVariationDealType", 1},
                      {"selectedVariationCardCount", 3}});
                continue;
            }
            if (table->dealRunning() && table->awaitedPlayerId() == pid) {
                if (rng.chance(0.04)) continue;  // lets the turn timer run out now and then
                // While a side show waits for an answer, the awaited player owes a yes or no and
                // not a move, so this comes before the random actions.
                if (table->phase() == engine::Phase::SideShowPending) {
                    send("side-show-client-response", {{"response", rng.chance(0.5) ? "true" : "false"}});
                    continue;
                }
                if (rng.chance(0.3)) send("cardSeen", {{"playerId", pid}});
                // A random word is often not allowed at the moment, so up to four are tried and
                // the first accepted one ends his turn here. If all four are refused, he tries
                // again in the next step.
                for (int tries = 0; tries < 4; ++tries) {
                    auto out = send("action", {{"playerId", pid},
                                               {"action", words[rng.below(std::size(words))]},
                                               {"xFactor", static_cast<int>(1 + rng.below(5))}});
                    if (out.ok) break;
                }
                continue;
            }
            // One roll decides among rare events: below 0.002 he stands up, and each further 0.001
            // is another event. A roll of 0.0045 changes a private table's type; at other tables
            // that condition fails and the roll falls through to the last branch. There `pid % 5 +
            // 1` names a neighbour, 1 giving 2 and 5 giving 1, so it is not his own seat.
            const double roll = rng.unit();
            if (roll < 0.002) {
                send("stand-up", {{"playerId", pid}});
            } else if (roll < 0.003) {
                send("leave", Json::object());
            } else if (roll < 0.004) {
                send("purchaseChips", {{"userId", p.id}, {"playerId", pid}, {"chips", 100000}});
            } else if (roll < 0.005 && p.request.gameMode == "PrivateYaarDost") {
                send("changePrivateType", {{"isAllVariations", rng.chance(0.5)}});
            } else if (roll < 0.006) {
                // Somebody else's seat: always refused.
                send("action", {{"playerId", pid % 5 + 1}, {"action", "packed"}, {"xFactor", 1}});
            }
        }
        // False means that nothing is scheduled, so no table would go on by itself. Everybody then
        // asks for a seat, to get the dealing started again.
        if (!scheduler.RunNext()) {
            for (auto& p : people) manager->SeatPlayer(p.request);
        }
        // The check queries the database for everyone, so it runs every 5000 steps. With
        // MIRVO_PROP_EVERY set it runs after each step, which finds the step where a sum first
        // goes wrong.
        if (steps % 5000 == 0 || std::getenv("MIRVO_PROP_EVERY")) conserved();
        // A failed ASSERT inside a hook or lambda leaves just that function, so the loop has to
        // look for it and stop.
        if (HasFatalFailure()) return;
    }
    conserved();
    EXPECT_GE(reports, target);
    EXPECT_GT(potsPaid, 0);
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(refused, 0u);
    // In a short run chance may leave some variation out, so full coverage is asked for from 2000
    // deals on.
    if (target >= 2000) {
        for (const auto& v : engine::builtInVariations()) {
            EXPECT_TRUE(variationsDealt.count(v.variationCode))
                << "variation " << v.variationCode << " never dealt";
        }
    }
    // Seat balances of seated people equal their accounts between deals.
    for (const auto& p : people) {
        auto seat = manager->SeatOf(p.id);
        if (!seat) continue;
        const engine::Table* table = manager->EngineTable(seat->tableId);
        auto view = table->player(seat->playerIndex);
        if (!table->dealRunning() && view) {
            EXPECT_EQ(view->balance, ledger->Balance(p.id));
        }
    }
}

}  // namespace
}  // namespace mirvo::server::game
