// mirvo-bot in the variations game of the real server, over real HTTP and WebSocket: a guest unlocks two
// variations in the lobby, picks them at the table in turn, and every deal shows the cards its deal type
// deals; two guests at one table see each other's picks, and their own hands as the variation deals them.

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ServerHarness.h"

namespace mirvo::testing {
namespace {

constexpr int kWatchdogMs = 120000;

// Short turns, pauses and picks keep a run under two minutes; a missed turn is packed, never stood up.
Json FastTables(int seed, int botsPerTable) {
    return Json{{"realtime",
                 {{"turnSeconds", 1},
                  {"betweenDealsSeconds", 0.2},
                  {"botThinkSeconds", 0.05},
                  {"variationPickSeconds", 3},
                  {"botsPerTable", botsPerTable},
                  {"autoPackLimit", 100},
                  {"seed", seed}}}};
}

std::string Tail(const std::string& s) {
    return s.substr(s.size() > 4000 ? s.size() - 4000 : 0);
}

struct Transcript {
    std::string name;
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::unique_ptr<QProcess> StartBot(const std::string& base, const QStringList& args) {
    auto bot = std::make_unique<QProcess>();
    bot->setProgram(MIRVO_BOT_BIN);
    bot->setArguments(QStringList{"--server", QString::fromStdString(base)} + args);
    bot->start();
    return bot;
}

Transcript Finish(QProcess& bot, const std::string& name, const std::string& early = {}) {
    Transcript t;
    t.name = name;
    if (!bot.waitForFinished(kWatchdogMs)) {
        bot.kill();
        bot.waitForFinished(5000);
        ADD_FAILURE() << name << " did not finish in time";
    }
    t.exitCode = bot.exitCode();
    t.out = early + bot.readAllStandardOutput().toStdString();
    t.err = bot.readAllStandardError().toStdString();
    return t;
}

// The cards written in a line, as a player reads them.
int CardsIn(const QString& text) {
    static const QRegularExpression card(QStringLiteral("(^| )(A|[2-9]|10|J|Q|K)[♠♥♣♦](?= |$)"));
    return static_cast<int>(text.count(card));
}

// What a transcript says about each deal, by the deal's number.
struct Deal {
    bool started = false;
    std::string variation;
    int dealType = 0;
    int cardCount = 0;
    std::string picked;            // the user's own pick
    std::vector<int> myCards;      // cards in each "your cards" line
    std::vector<int> faceUpCards;  // cards in each "face up" line
};

std::map<int, Deal> Deals(const std::string& out) {
    static const QRegularExpression starts(R"(^deal (\d+): starts)");
    static const QRegularExpression variation(
        R"(^deal (\d+): variation (.+) \(deal type (\d+), (\d+) cards?\)$)");
    static const QRegularExpression pick(R"(^deal (\d+): you pick (.+)$)");
    static const QRegularExpression mine(R"(^deal (\d+): your cards(.*)$)");
    static const QRegularExpression faceUp(R"(^deal (\d+): face up: (.*)$)");
    std::map<int, Deal> deals;
    for (const QString& line : QString::fromStdString(out).split('\n')) {
        if (auto m = starts.match(line); m.hasMatch()) deals[m.captured(1).toInt()].started = true;
        if (auto m = variation.match(line); m.hasMatch()) {
            Deal& d = deals[m.captured(1).toInt()];
            d.variation = m.captured(2).toStdString();
            d.dealType = m.captured(3).toInt();
            d.cardCount = m.captured(4).toInt();
        }
        if (auto m = pick.match(line); m.hasMatch())
            deals[m.captured(1).toInt()].picked = m.captured(2).toStdString();
        if (auto m = mine.match(line); m.hasMatch())
            deals[m.captured(1).toInt()].myCards.push_back(CardsIn(m.captured(2)));
        if (auto m = faceUp.match(line); m.hasMatch())
            deals[m.captured(1).toInt()].faceUpCards.push_back(CardsIn(m.captured(2)));
    }
    return deals;
}

// The chips the ledger took for variations, one entry per purchase.
std::vector<long long> VariationCharges(const QString& dbPath, long long userId) {
    std::vector<long long> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << dbPath.toStdString();
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT amount FROM ledger WHERE user_id = ? AND note LIKE 'Variation %' ORDER BY id",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, userId);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

TEST(VariationsE2ETest, UnlockedVariationsArePickedInTurnAndEachDealShowsItsCards) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ServerProcess server(dir.path(), FastTables(5, 2));
    ASSERT_TRUE(server.Start()) << server.Log();

    auto bot = StartBot(server.base(), {"--guest", "Picker", "--unlock", "8", "--unlock", "9", "--variations",
                                        "--pick", "7,8,9", "--play", "20", "--timeout", "110"});
    ASSERT_TRUE(bot->waitForStarted(10000));
    const Transcript t = Finish(*bot, "Picker");
    ASSERT_EQ(t.exitCode, 0) << t.out << "\n--- stderr (tail) ---\n" << Tail(t.err);
    SCOPED_TRACE(t.out);

    // Both bought in the lobby, each charged once at its price.
    static const QRegularExpression unlocked(R"(^unlocked: (.+), balance (\d+)$)");
    static const QRegularExpression user(R"(^play: as user (\d+))");
    std::vector<std::pair<std::string, long long>> unlocks;
    long long userId = 0;
    for (const QString& line : QString::fromStdString(t.out).split('\n')) {
        if (auto m = unlocked.match(line); m.hasMatch())
            unlocks.emplace_back(m.captured(1).toStdString(), m.captured(2).toLongLong());
        if (auto m = user.match(line); m.hasMatch()) userId = m.captured(1).toLongLong();
    }
    ASSERT_EQ(unlocks.size(), 2u);
    EXPECT_EQ(unlocks[0].first, "Lowest Joker");
    EXPECT_EQ(unlocks[1].first, "Forehead");
    EXPECT_EQ(unlocks[0].second - unlocks[1].second, 10000);
    ASSERT_GT(userId, 0);
    EXPECT_EQ(VariationCharges(server.DbPath(), userId), (std::vector<long long>{-3000, -10000}));

    const std::map<int, Deal> deals = Deals(t.out);
    std::set<int> dealTypes;
    std::vector<std::string> picks;
    int myHands = 0, faceUps6 = 0, faceUps13 = 0;
    bool first = true;
    for (const auto& [n, d] : deals) {
        if (!d.started) continue;
        SCOPED_TRACE("deal " + std::to_string(n));
        // The bot may come to the table after the first deal's variation was announced.
        if (d.variation.empty() && first) {
            first = false;
            continue;
        }
        first = false;
        ASSERT_FALSE(d.variation.empty()) << "the deal names no variation";
        dealTypes.insert(d.dealType);
        if (!d.picked.empty()) {
            EXPECT_EQ(d.picked, d.variation) << "the deal is played under the user's pick";
        }
        for (int cards : d.myCards) EXPECT_EQ(cards, d.cardCount) << "the user's cards";
        if (d.dealType == 13) {
            EXPECT_TRUE(d.myCards.empty()) << "the user saw his own card under deal type 13";
        }
        myHands += static_cast<int>(d.myCards.size());
        for (int cards : d.faceUpCards) {
            if (d.dealType == 6) {
                EXPECT_EQ(cards, 2) << "face-up cards under deal type 6";
                ++faceUps6;
            } else if (d.dealType == 13) {
                EXPECT_EQ(cards, 1) << "the others' single card under deal type 13";
                ++faceUps13;
            } else {
                ADD_FAILURE() << "face-up cards under deal type " << d.dealType;
            }
        }
    }
    for (int type : {6, 12, 13}) EXPECT_TRUE(dealTypes.count(type)) << "no deal of deal type " << type;
    EXPECT_GE(faceUps6, 1);
    EXPECT_GE(faceUps13, 1);
    EXPECT_GE(myHands, 1) << "the user never saw his cards";
    // --pick 7,8,9 goes round on the user's picks.
    for (const auto& [n, d] : deals)
        if (!d.picked.empty()) picks.push_back(d.picked);
    ASSERT_GE(picks.size(), 3u);
    const std::vector<std::string> order = {"Half Open", "Lowest Joker", "Forehead"};
    for (std::size_t i = 0; i < picks.size(); ++i) EXPECT_EQ(picks[i], order[i % 3]) << "pick " << i;
}

TEST(VariationsE2ETest, AtOneTableEachSeesWhoPicksAndThePick) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One server bot beside the two, so that their table fills and both sit at it.
    ServerProcess server(dir.path(), FastTables(9, 1));
    ASSERT_TRUE(server.Start()) << server.Log();

    const std::vector<std::string> names = {"Asha", "Bela"};
    const std::vector<std::string> picks = {"7", "2"};  // Half Open, Joker
    const std::vector<std::string> picked = {"Half Open", "Joker"};
    std::vector<std::unique_ptr<QProcess>> bots;
    std::string early;  // the first one's output while the second waits
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == 1) {
            // The second comes once the first sits, and joins his table (same stakes).
            QDeadlineTimer deadline(30000);
            while (early.find("joined:") == std::string::npos && !deadline.hasExpired()) {
                bots[0]->waitForReadyRead(200);
                early += bots[0]->readAllStandardOutput().toStdString();
            }
            ASSERT_NE(early.find("joined:"), std::string::npos) << early;
        }
        bots.push_back(
            StartBot(server.base(), {"--guest", QString::fromStdString(names[i]), "--variations", "--pick",
                                     QString::fromStdString(picks[i]), "--play", "8", "--timeout", "110",
                                     "--seed", QString::number(i + 1), "--ask-side-show"}));
        ASSERT_TRUE(bots.back()->waitForStarted(10000));
    }
    std::vector<Transcript> runs;
    for (std::size_t i = 0; i < bots.size(); ++i)
        runs.push_back(Finish(*bots[i], names[i], i == 0 ? early : ""));
    for (const Transcript& t : runs)
        ASSERT_EQ(t.exitCode, 0) << t.name << ":\n" << t.out << "\n--- stderr ---\n" << Tail(t.err);
    std::string all;
    for (const Transcript& t : runs) all += "=== " + t.name + "\n" + t.out;
    SCOPED_TRACE(all);

    static const QRegularExpression joined(R"(^joined: table (\d+) )");
    std::vector<std::string> tables;
    for (const Transcript& t : runs) {
        auto m = joined.match(QString::fromStdString(t.out).split('\n').filter(joined).value(0));
        tables.push_back(m.captured(1).toStdString());
    }
    ASSERT_FALSE(tables[0].empty());
    ASSERT_EQ(tables[0], tables[1]) << "the two sit at one table";

    // Each time one waits while the other picks, the variation announced next is the other's pick.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t other = 1 - i;
        const QString waiting = QString::fromStdString(names[other]) + " is choosing the variation";
        static const QRegularExpression variation(R"(^deal (\d+): variation (.+) \(deal type)");
        int seen = 0;
        bool waitingForOther = false;
        for (const QString& line : QString::fromStdString(runs[i].out).split('\n')) {
            if (line.contains(" is choosing the variation")) waitingForOther = line.contains(waiting);
            if (auto m = variation.match(line); m.hasMatch()) {
                if (waitingForOther) {
                    ++seen;
                    EXPECT_EQ(m.captured(2).toStdString(), picked[other])
                        << names[i] << ": " << line.toStdString();
                }
                waitingForOther = false;
            }
        }
        EXPECT_GE(seen, 1) << names[i] << " never waited for " << names[other] << "'s pick";
        EXPECT_NE(runs[other].out.find("you pick " + picked[other]), std::string::npos);
    }
    // Both look at their cards at once: under Half Open a hand is its two cards and the two face up.
    int halfOpenHands = 0;
    for (const Transcript& t : runs) {
        for (const auto& [n, d] : Deals(t.out)) {
            for (int cards : d.myCards) EXPECT_EQ(cards, d.cardCount) << t.name << " deal " << n;
            if (d.dealType == 6) halfOpenHands += static_cast<int>(d.myCards.size());
        }
    }
    EXPECT_GE(halfOpenHands, 1);
}

}  // namespace
}  // namespace mirvo::testing
