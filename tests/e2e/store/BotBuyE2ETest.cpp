// mirvo-bot --buy against the development server it starts: the store dialog's price is printed, the pack is
// credited and the balance after is the lobby's; a pack the shop lacks fails the run.

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <string>

namespace mirvo {
namespace {

struct BotRun {
    int exitCode = -1;
    QString out;
};

BotRun Bot(const QStringList& args) {
    QTemporaryDir data;
    QProcess bot;
    bot.setProgram(MIRVO_BOT_BIN);
    bot.setArguments(QStringList{"--data-dir", data.path(), "--timeout", "60"} + args);
    bot.start();
    BotRun run;
    if (!bot.waitForStarted(10000) || !bot.waitForFinished(90000)) {
        bot.kill();
        bot.waitForFinished(5000);
        ADD_FAILURE() << "the bot did not finish in time";
    }
    run.exitCode = bot.exitCode();
    run.out = QString::fromUtf8(bot.readAllStandardOutput());
    return run;
}

TEST(BotBuyE2ETest, BuysThePackThroughTheStoresDialogAndPrintsItsPriceAndTheBalance) {
    const BotRun run = Bot({"--guest", "Asha", "--buy", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    static const QRegularExpression price(R"(^store dialog: (\S+)$)", QRegularExpression::MultilineOption);
    static const QRegularExpression bought(R"(^bought: pack 2, (\d+) chips, balance (\d+)$)",
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression chips(R"(^chips: (\d+)$)", QRegularExpression::MultilineOption);
    const auto p = price.match(run.out);
    const auto b = bought.match(run.out);
    ASSERT_TRUE(p.hasMatch() && b.hasMatch()) << run.out.toStdString();
    EXPECT_FALSE(p.captured(1).isEmpty());
    EXPECT_EQ(b.captured(1).toLongLong(), 500000);
    // The last balance the lobby printed is the one after the purchase.
    QString last;
    for (auto it = chips.globalMatch(run.out); it.hasNext();) last = it.next().captured(1);
    EXPECT_EQ(last, b.captured(2)) << run.out.toStdString();
}

TEST(BotBuyE2ETest, APackTheShopLacksFailsTheRun) {
    const BotRun run = Bot({"--guest", "Asha", "--buy", "9"});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("buy: failed: --buy names pack 9")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("bought:"));
}

}  // namespace
}  // namespace mirvo
