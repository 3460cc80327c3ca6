// mirvo-bot against the development server, through the lobby's popups as a user taps them: an e-mail account
// changes its name, its picture (a PNG file on disk) and its password, logs out; after a restart of the
// client the old password is refused, the new one signs in, and the profile shows the new name and picture. A
// guest's statistics in the profile popup equal the server's after five deals.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <string>

#include "EmbeddedServer.h"

namespace mirvo {
namespace {

struct BotRun {
    int exitCode = -1;
    QString out;
};

BotRun Bot(const QString& dataDir, const QStringList& args, int timeoutSeconds = 90) {
    QProcess bot;
    bot.setProgram(MIRVO_BOT_BIN);
    bot.setArguments(QStringList{"--data-dir", dataDir, "--timeout", QString::number(timeoutSeconds)} + args);
    bot.start();
    BotRun run;
    if (!bot.waitForStarted(10000) || !bot.waitForFinished((timeoutSeconds + 30) * 1000)) {
        bot.kill();
        bot.waitForFinished(5000);
        ADD_FAILURE() << "the bot did not finish in time";
    }
    run.exitCode = bot.exitCode();
    run.out = QString::fromUtf8(bot.readAllStandardOutput());
    return run;
}

// The value of the last line "key: value" the bot printed (empty when none).
QString Printed(const QString& out, const QString& key) {
    const QRegularExpression line("^" + QRegularExpression::escape(key) + ": (.*)$",
                                  QRegularExpression::MultilineOption);
    QString last;
    for (auto it = line.globalMatch(out); it.hasNext();) last = it.next().captured(1);
    return last;
}

// One user's row of the server's database, as text by column.
std::map<std::string, std::string> UserRow(const QString& dbPath, const std::string& where) {
    std::map<std::string, std::string> row;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return row;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    const std::string sql =
        "SELECT id, username, avatar, games_played, game_won_count, max_chip_level, best_hand_id, "
        "total_chips_bet, total_bet_count, balance FROM users WHERE " +
        where;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* text = sqlite3_column_text(st, i);
            row[sqlite3_column_name(st, i)] = text ? reinterpret_cast<const char*>(text) : "";
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

void EnsureApp() {
    static int argc = 1;
    static char name[] = "profile_bot_e2e_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

TEST(ProfileBotE2ETest, AnEmailAccountChangesNamePictureAndPasswordAndSignsInAgainAfterARestart) {
    EnsureApp();
    const QString binary = EmbeddedServer::FindBinary();
    ASSERT_FALSE(binary.isEmpty()) << "the development server is not built";
    QTemporaryDir serverData, clientData, files;
    EmbeddedServer server;
    QString base;
    QObject::connect(&server, &EmbeddedServer::started, [&](const QString& url) { base = url; });
    server.Start(binary, serverData.path());
    QElapsedTimer t;
    t.start();
    while (base.isEmpty() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(base.isEmpty()) << "the server did not start";

    // A landscape photo: blue at the sides the crop takes away, red in the centre.
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(30, 60, 200));
    for (int y = 0; y < 600; ++y)
        for (int x = 100; x < 700; ++x) photo.setPixelColor(x, y, QColor(210, 30, 30));
    const QString photoPath = files.filePath("holiday.png");
    ASSERT_TRUE(photo.save(photoPath, "PNG"));

    const QStringList way{"--server", base, "--email", "asha@example.test"};
    const BotRun first = Bot(
        clientData.path(), QStringList{"--server", base, "--register", "Asha", "--email", "asha@example.test",
                                       "--password", "old1234", "--change-name", "Asha Rani", "--avatar-file",
                                       photoPath, "--change-password", "new1234", "--logout"});
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString();
    EXPECT_EQ(Printed(first.out, "avatar file"), "256 x 256");
    EXPECT_EQ(Printed(first.out, "password changed"), "Your password has been changed.")
        << first.out.toStdString();
    EXPECT_EQ(Printed(first.out, "logged out"), "launch screen");
    EXPECT_FALSE(first.out.contains("old1234") || first.out.contains("new1234"));

    // The server keeps the name and one picture: 256 x 256, the photo's centre.
    const QDir serverDir(QDir(serverData.path()).filePath("server"));
    auto row = UserRow(serverDir.filePath("mirvo-server.sqlite"), "email = 'asha@example.test'");
    ASSERT_FALSE(row.empty()) << "no account row in " << serverData.path().toStdString();
    EXPECT_EQ(row["username"], "Asha Rani");
    const QString avatar = QString::fromStdString(row["avatar"]);
    ASSERT_TRUE(avatar.startsWith("/avatars/")) << avatar.toStdString();
    EXPECT_EQ(Printed(first.out, "profile saved"), "Asha Rani, picture " + avatar);
    const QStringList stored = QDir(serverDir.filePath("avatars")).entryList({"*.png"}, QDir::Files);
    EXPECT_EQ(stored.size(), 1) << stored.join(", ").toStdString();
    QImage kept(serverDir.filePath("avatars/" + avatar.mid(9)));
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept.size(), QSize(256, 256));
    for (QPoint p : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(128, 128), QPoint(255, 255)})
        EXPECT_EQ(kept.pixelColor(p).name(), QColor(210, 30, 30).name()) << p.x() << "," << p.y();

    // Restarted (the same data folder, logged out): the old password is refused, the new one signs in.
    const BotRun refused = Bot(clientData.path(), way + QStringList{"--password", "old1234"});
    EXPECT_NE(refused.exitCode, 0) << refused.out.toStdString();
    EXPECT_FALSE(Printed(refused.out, "message box").isEmpty()) << refused.out.toStdString();
    EXPECT_NE(Printed(refused.out, "screen"), "lobby");

    const BotRun again = Bot(clientData.path(), way + QStringList{"--password", "new1234", "--profile"});
    ASSERT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_EQ(Printed(again.out, "profile name"), "Asha Rani");
    EXPECT_EQ(Printed(again.out, "profile picture"), avatar + ", 256 x 256");
    server.Stop();
}

TEST(ProfileBotE2ETest, AGuestsStatisticsInTheProfilePopupAreTheServersAfterFiveDeals) {
    EnsureApp();
    QTemporaryDir data;
    const BotRun run = Bot(data.path(), {"--guest", "Meera", "--play", "5", "--profile"}, 200);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    auto row = UserRow(QDir(data.path()).filePath("server/mirvo-server.sqlite"), "username = 'Meera'");
    ASSERT_FALSE(row.empty()) << run.out.toStdString();
    const long long played = std::stoll(row["games_played"]);
    EXPECT_GE(played, 5);
    EXPECT_EQ(Printed(run.out, "profile games played").toStdString(), row["games_played"]);
    EXPECT_EQ(Printed(run.out, "profile hands won").toStdString(), row["game_won_count"]);
    // The amounts shown, without the currency symbol and the grouping.
    auto digits = [](const QString& shown) {
        std::string out;
        for (QChar c : shown)
            if (c.isDigit()) out += static_cast<char>(c.toLatin1());
        return out;
    };
    auto chips = [](const std::string& v) { return std::to_string(std::max(0LL, std::stoll(v))); };
    const long long bets = std::max(1LL, std::stoll(row["total_bet_count"]));
    EXPECT_EQ(digits(Printed(run.out, "profile total chips bet")), chips(row["total_chips_bet"]));
    EXPECT_EQ(digits(Printed(run.out, "profile average bet")),
              chips(std::to_string(std::stoll(row["total_chips_bet"]) / bets)));
    EXPECT_EQ(digits(Printed(run.out, "profile highest chips level")), chips(row["max_chip_level"]));
    EXPECT_EQ(digits(Printed(run.out, "profile chips")), chips(row["balance"]));
    if (std::stoll(row["game_won_count"]) > 0) {
        EXPECT_FALSE(Printed(run.out, "profile best hand").isEmpty());
    }
}

}  // namespace
}  // namespace mirvo
