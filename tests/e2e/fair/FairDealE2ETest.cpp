// mirvo-bot players at tables of the real server, over real HTTP and WebSocket: each prints the check of
// every deal it played. A fair server passes all of them (four players at four kinds of table, 50 deals in
// all); a server started with --unfair-test deals from another seed than it committed to, and each of two
// players at one table catches it.

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ServerHarness.h"

namespace mirvo::testing {
namespace {

constexpr int kWatchdogMs = 480000;

struct FairLine {
    int deal = 0;
    bool ok = false;
    std::string verdict;
    int cards = 0;
};

struct BotRun {
    int exitCode = -1;
    std::string out;
    std::vector<FairLine> checks;  // one per deal that ended at the table
    int played = 0;
};

// The players at once (those of one kind of table meet at the same table).
std::vector<BotRun> RunBots(const std::string& base, const std::vector<QStringList>& args) {
    std::vector<std::unique_ptr<QProcess>> bots;
    for (const QStringList& a : args) {
        auto bot = std::make_unique<QProcess>();
        bot->setProgram(MIRVO_BOT_BIN);
        bot->setArguments(QStringList{"--server", QString::fromStdString(base)} + a);
        bot->start();
        bots.push_back(std::move(bot));
    }
    std::vector<BotRun> runs;
    static const QRegularExpression fair(R"(^deal (\d+): fair deal (ok|FAILED): (.+), (\d+) cards checked)");
    static const QRegularExpression played(R"(^deal \d+: balance -?\d+ \(played)");
    for (auto& bot : bots) {
        BotRun run;
        if (!bot->waitForFinished(kWatchdogMs)) {
            bot->kill();
            bot->waitForFinished(5000);
            ADD_FAILURE() << "a bot did not finish in time";
        }
        run.exitCode = bot->exitStatus() == QProcess::NormalExit ? bot->exitCode() : -1;
        run.out = bot->readAllStandardOutput().toStdString();
        for (const QString& line : QString::fromStdString(run.out).split('\n')) {
            if (auto m = fair.match(line); m.hasMatch())
                run.checks.push_back({m.captured(1).toInt(), m.captured(2) == "ok",
                                      m.captured(3).toStdString(), m.captured(4).toInt()});
            if (played.match(line).hasMatch()) ++run.played;
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

Json FastTables() {
    return Json{{"realtime",
                 {{"turnSeconds", 3},
                  {"betweenDealsSeconds", 0.2},
                  {"botThinkSeconds", 0.05},
                  {"variationPickSeconds", 2},
                  {"botsPerTable", 1},
                  {"autoPackLimit", 100}}}};
}

// Each looks at his cards at once (--ask-side-show), so that every deal has cards to compare.
QStringList Player(const char* name, int deals, const QStringList& table = {}) {
    return QStringList{"--guest",         name,        "--play", QString::number(deals),
                       "--ask-side-show", "--timeout", "450"} +
           table;
}

TEST(FairDealE2ETest, FiftyDealsAtFourKindsOfTableAreEachVerified) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ServerProcess server(dir.path(), FastTables());
    ASSERT_TRUE(server.Start()) << server.Log();
    // The variations deal table cards and face-up cards too.
    const auto runs = RunBots(server.base(), {Player("Asha", 13), Player("Vikram", 13, {"--no-limit"}),
                                              Player("Chitra", 12, {"--variations"}),
                                              Player("Dev", 12, {"--variations", "--no-limit"})});
    const int deals[] = {13, 13, 12, 12};
    int verifiedWithCards = 0, checked = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const BotRun& run = runs[i];
        ASSERT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.played, deals[i]) << run.out;
        // Every deal played was checked (a deal only watched from its start is checked too).
        EXPECT_GE(run.checks.size(), static_cast<std::size_t>(deals[i])) << run.out;
        for (const FairLine& c : run.checks) {
            EXPECT_TRUE(c.ok) << "deal " << c.deal << ": " << c.verdict << "\n" << run.out;
            if (c.verdict == "verified") ++verifiedWithCards;
            ++checked;
        }
    }
    EXPECT_GE(checked, 50);
    std::cout << checked << " deals checked, " << verifiedWithCards
              << " of them against cards the players saw\n";
    // Seeing his cards on his first turn, a player misses them only when the deal ends before it.
    EXPECT_GE(verifiedWithCards, checked / 2);
}

TEST(FairDealE2ETest, AServerDealingFromAnotherSeedIsCaughtByEachPlayer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ServerProcess server(dir.path(), FastTables(), {"--unfair-test"});
    ASSERT_TRUE(server.Start()) << server.Log();
    const auto runs = RunBots(server.base(), {Player("Asha", 4), Player("Vikram", 4)});
    for (const BotRun& run : runs) {
        ASSERT_EQ(run.exitCode, 0) << run.out;
        int caught = 0;
        for (const FairLine& c : run.checks) {
            // A deal in which the player saw no card has nothing to contradict the commitment.
            EXPECT_TRUE(!c.ok || c.verdict == "seed checked, no cards seen") << "deal " << c.deal << "\n"
                                                                             << run.out;
            if (!c.ok) {
                EXPECT_EQ(c.verdict, "cards do not match the seeds") << run.out;
                ++caught;
            }
        }
        EXPECT_GE(caught, 1) << run.out;
        EXPECT_NE(run.out.find("badge: Deal not verified!"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace mirvo::testing
