// mirvo-bot collects the free chips against one development server: a friend prints its referral code; a new
// guest redeems the bonus, watches the simulated network's video to its end and enters the friend's code. The
// bot's last balance is the server's, with one ledger row per grant. Run again at once, the redeem is not due
// and the server's books do not move.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>
#include <string>

#include "EmbeddedServer.h"

namespace mirvo {
namespace {

// Longer than the 80 seconds the bot gets as its own --timeout, so a stuck bot can first give up
// by itself and leave its output. It also bounds the wait for the server to start.
constexpr int kWatchdogMillis = 90000;

struct BotRun {
    // Stays -1 for a bot that crashed or was killed, which no expected code equals.
    int exitCode = -1;
    QString out;
};

// Runs the bot against `base`, keeping the event loop turning so the server's output is read meanwhile.
BotRun Bot(const QString& base, const QString& dataDir, const QStringList& args) {
    QProcess bot;
    bot.setProgram(MIRVO_BOT_BIN);
    bot.setArguments(QStringList{"--server", base, "--data-dir", dataDir, "--timeout", "80"} + args);
    bot.setProcessChannelMode(QProcess::MergedChannels);
    bot.start();
    QElapsedTimer t;
    t.start();
    // Waiting in slices of 50 ms alternates between the bot and the event loop; one long
    // waitForFinished would leave the server's output unread.
    while (bot.state() != QProcess::NotRunning && t.elapsed() < kWatchdogMillis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        bot.waitForFinished(50);
    }
    if (bot.state() != QProcess::NotRunning) {
        // The second wait lets the killed process end before its status and output are read. The
        // failure is not fatal, so the caller still gets the output.
        bot.kill();
        bot.waitForFinished(5000);
        ADD_FAILURE() << "the bot did not finish in time";
    }
    BotRun run;
    run.exitCode = bot.exitStatus() == QProcess::NormalExit ? bot.exitCode() : -1;
    run.out = QString::fromUtf8(bot.readAll());
    return run;
}

// The value of the last "key: value" line, empty if there is none. The key must fill the line up
// to the colon, so "referral" does not match "referral code: ..." or "referral balance: ...".
QString Last(const QString& out, const QString& key) {
    const QRegularExpression line("^" + QRegularExpression::escape(key) + ": (.*)$",
                                  QRegularExpression::MultilineOption);
    QString last;
    for (auto it = line.globalMatch(out); it.hasNext();) last = it.next().captured(1);
    return last;
}

// Gives nullopt when the open, the prepare or the step fails or no row comes back. The database is
// opened read-only, so a check cannot change the books it reads.
std::optional<long long> QueryInt(const QString& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    std::optional<long long> out;
    if (sqlite3_open_v2(dbPath.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The server may hold a lock at this moment; the read retries for up to two seconds before
        // it fails.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    // SQLite wants the handle closed even after a failed open, so this stands outside the branch.
    sqlite3_close(db);
    return out;
}

TEST(BotFreeChipsE2ETest, RedeemVideoAndReferralEndAtTheServersBalanceWithOneLedgerRowEach) {
    int argc = 1;
    char name[] = "freechips_bot_e2e_test";
    char* argv[] = {name, nullptr};
    QCoreApplication qapp(argc, argv);
    const QString binary = EmbeddedServer::FindBinary();
    ASSERT_FALSE(binary.isEmpty()) << "the development server is not built";
    // Separate data directories keep the friend and the guest apart. Declared before the server,
    // they are removed only after it is destroyed.
    QTemporaryDir serverData, friendData, guestData;
    EmbeddedServer server;
    QString base;
    // Connected before Start, so the signal that brings the URL cannot be missed.
    QObject::connect(&server, &EmbeddedServer::started, [&](const QString& url) { base = url; });
    server.Start(binary, serverData.path());
    QElapsedTimer t;
    t.start();
    while (base.isEmpty() && t.elapsed() < kWatchdogMillis)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(base.isEmpty()) << "the server did not start";
    const QString dbPath = serverData.path() + "/server/mirvo-server.sqlite";

    // The friend has to exist first, because the guest's run needs the code printed here.
    const BotRun friendRun = Bot(base, friendData.path(), {"--guest", "Ravi"});
    ASSERT_EQ(friendRun.exitCode, 0) << friendRun.out.toStdString();
    const QString code = Last(friendRun.out, "referral code");
    ASSERT_FALSE(code.isEmpty()) << friendRun.out.toStdString();

    const BotRun run =
        Bot(base, guestData.path(), {"--guest", "Asha", "--redeem", "--watch-video", "--referral", code});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    const std::string out = run.out.toStdString();
    EXPECT_FALSE(Last(run.out, "redeem popup").isEmpty()) << out;
    EXPECT_TRUE(run.out.contains("video: playing\n")) << out;
    EXPECT_TRUE(run.out.contains("video: Reward earned\n")) << out;
    EXPECT_TRUE(Last(run.out, "video result").contains("1,000")) << out;
    EXPECT_FALSE(Last(run.out, "referral").isEmpty()) << out;

    // The database is new and one guest has this name, so the subquery gives one id.
    const std::string who = "(SELECT id FROM users WHERE username = 'Asha')";
    // A failed query becomes -1, while a missing output line converts to 0, so two failures cannot
    // pass as equal balances.
    const long long balance = QueryInt(dbPath, "SELECT balance FROM users WHERE id = " + who).value_or(-1);
    EXPECT_EQ(Last(run.out, "referral balance").toLongLong(), balance) << out;
    EXPECT_EQ(Last(run.out, "chips").toLongLong(), balance) << out;
    // Exactly one row for each: zero would be a grant not booked, two a grant paid twice.
    for (const char* note : {"Redeem bonus", "Video reward", "Referral bonus"})
        EXPECT_EQ(QueryInt(dbPath, "SELECT COUNT(*) FROM ledger WHERE user_id = " + who + " AND note = '" +
                                       std::string(note) + "'"),
                  1)
            << note;
    // The whole balance must come from ledger rows, including whatever the account got before
    // these three grants.
    EXPECT_EQ(QueryInt(dbPath, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE user_id = " + who),
              balance);

    // The same guest again at once: the bonus is not due, nothing is paid.
    const BotRun again = Bot(base, guestData.path(), {"--guest", "Asha", "--redeem"});
    EXPECT_EQ(again.exitCode, 1) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains("redeem refused: due in ")) << again.out.toStdString();
    EXPECT_EQ(QueryInt(dbPath, "SELECT balance FROM users WHERE id = " + who), balance);
    // The one row is that of the first run; the refused redeem adds none.
    EXPECT_EQ(
        QueryInt(dbPath, "SELECT COUNT(*) FROM ledger WHERE user_id = " + who + " AND note = 'Redeem bonus'"),
        1);
}

}  // namespace
}  // namespace mirvo
