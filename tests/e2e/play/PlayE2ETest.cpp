// A guest plays 20 deals against the real server, over real HTTP and WebSocket: the balance printed after
// every deal is the server's balance for that user after that deal, and the lobby's balance at the end is
// the account's balance.

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "ServerHarness.h"

namespace mirvo::testing {
namespace {

constexpr int kDeals = 20;
constexpr int kWatchdogMs = 120000;

struct Printed {
    int deal = 0;
    long long balance = 0;
    bool played = false;
};

struct BotRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    long long userId = 0;
    std::vector<Printed> deals;
    long long lobbyBalance = -1;
    bool lobbySeen = false;
};

BotRun RunBot(const std::string& base, const QStringList& extra) {
    BotRun run;
    QProcess bot;
    bot.setProgram(MIRVO_BOT_BIN);
    bot.setArguments(QStringList{"--server", QString::fromStdString(base)} + extra);
    bot.start();
    if (!bot.waitForStarted(10000)) return run;
    // Watchdog: the whole run must end in time.
    if (!bot.waitForFinished(kWatchdogMs)) {
        bot.kill();
        bot.waitForFinished(5000);
        run.out = bot.readAllStandardOutput().toStdString();
        run.err = bot.readAllStandardError().toStdString();
        ADD_FAILURE() << "the bot did not finish in time";
        return run;
    }
    run.exitCode = bot.exitCode();
    run.out = bot.readAllStandardOutput().toStdString();
    run.err = bot.readAllStandardError().toStdString();
    static const QRegularExpression signedIn(R"(^play: as user (\d+))");
    static const QRegularExpression dealLine(R"(^deal (\d+): balance (-?\d+) \((played|watched))");
    static const QRegularExpression lobbyLine(R"(^lobby balance: (-?\d+))");
    for (const QString& line : QString::fromStdString(run.out).split('\n')) {
        if (auto m = signedIn.match(line); m.hasMatch()) run.userId = m.captured(1).toLongLong();
        if (auto m = dealLine.match(line); m.hasMatch())
            run.deals.push_back(
                {m.captured(1).toInt(), m.captured(2).toLongLong(), m.captured(3) == "played"});
        if (auto m = lobbyLine.match(line); m.hasMatch()) {
            run.lobbyBalance = m.captured(1).toLongLong();
            run.lobbySeen = true;
        }
    }
    return run;
}

// The user's balance after each deal, from the server's ledger: the last row of each deal, in order.
std::vector<long long> LedgerBalancesByDeal(const std::string& dbPath, long long userId) {
    std::vector<long long> balances;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << dbPath;
        sqlite3_close(db);
        return balances;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT ref, balance_after FROM ledger WHERE user_id = ? AND ref LIKE 'table % deal %' "
        "ORDER BY id",
        -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, userId);
    std::string lastRef;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string ref = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const long long after = sqlite3_column_int64(st, 1);
        if (ref != lastRef)
            balances.push_back(after);
        else
            balances.back() = after;
        lastRef = ref;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return balances;
}

TEST(PlayE2ETest, AGuestPlaysTwentyDealsAndEveryPrintedBalanceIsTheServers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Short turns and pauses keep the run fast; a turn the bot misses is packed by the server, and enough of
    // them are allowed that a slow start cannot stand the bot up.
    ServerProcess server(dir.path(), Json{{"realtime",
                                           {{"turnSeconds", 1},
                                            {"betweenDealsSeconds", 0.2},
                                            {"botThinkSeconds", 0.05},
                                            {"variationPickSeconds", 2},
                                            {"autoPackLimit", 100},
                                            {"seed", 7}}}});
    ASSERT_TRUE(server.Start()) << server.Log();

    BotRun run =
        RunBot(server.base(), {"--guest", "Tester", "--play", QString::number(kDeals), "--timeout", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n--- stderr (tail) ---\n"
                               << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    ASSERT_GT(run.userId, 0) << run.out;

    std::vector<long long> printedPlayed;
    for (const Printed& p : run.deals)
        if (p.played) printedPlayed.push_back(p.balance);
    ASSERT_EQ(printedPlayed.size(), static_cast<std::size_t>(kDeals)) << run.out;

    const std::vector<long long> ledger = LedgerBalancesByDeal(server.DbPath().toStdString(), run.userId);
    EXPECT_EQ(printedPlayed, ledger) << run.out;

    // A deal only watched leaves the balance as the last deal played left it.
    long long last = -1;
    for (const Printed& p : run.deals) {
        if (!p.played && last >= 0) {
            EXPECT_EQ(p.balance, last) << "deal " << p.deal << "\n" << run.out;
        }
        if (p.played) last = p.balance;
    }

    ASSERT_TRUE(run.lobbySeen) << run.out;
    const long long account = AdminBalance(server.DbPath(), run.userId);
    EXPECT_EQ(run.lobbyBalance, account) << run.out;
    ASSERT_FALSE(ledger.empty());
    EXPECT_EQ(account, ledger.back());
}

}  // namespace
}  // namespace mirvo::testing
