// `mirvo-server admin replay` against deals played at the real server over real WebSocket: a player at a
// table with two of the house's bots looks at his cards and packs each deal; then the replay of each deal
// he saw prints the cards he was dealt, the hands the show turned up, the table card and wild cards of a
// variation, the seed the server revealed, and stakes and pay-outs that are the winners' and his own ledger
// rows (fair seeds, the fixed test seed, the variations game). A deal still running has no seed to replay
// (and none is stored), a deal cut off by a crash never gets one, and a damaged row is named as such. A
// database refusing the record holds no deal up; a deal every person left replays too.
#include "RawSocket.h"
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace mirvo::testing {
namespace {

// "AS", "10H", "2D" from a card record of the wire ({rank 2..14, suit 0..3}), as the replay prints them.
// A wild card is marked "*", a burst one "#", as the variation makes them.
std::string CardText(const Json& card) {
    static const char* kRanks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    const int rank = card.value("rank", 0), suit = card.value("suit", -1);
    if (rank < 2 || rank > 14 || suit < 0 || suit > 3) return "?";
    return std::string(kRanks[rank - 2]) + "SHCD"[suit] + (card.value("isJoker", false) ? "*" : "") +
           (card.value("isBurst", false) ? "#" : "");
}
std::vector<std::string> Hand(const Json& cards) {
    std::vector<std::string> out;
    if (cards.is_array())
        for (const auto& c : cards) out.push_back(CardText(c));
    std::sort(out.begin(), out.end());
    return out;
}

// What the player's connection received of one deal.
struct SeenDeal {
    int dealNo = 0;  // from `fairDeal`; 0 at a fixed-seed server, which announces none
    std::string commitment, revealedSeed;
    std::vector<std::string> mine;                  // his cards, the answer to his `cardSeen`
    std::map<int, std::vector<std::string>> shown;  // the hands of the show, from `allCards`
    std::map<int, long long> winners;               // player id -> chips won, from `roundComplete`
    std::vector<std::string> table;                 // the table card of a variation, from `tableCards`
    bool ended = false;
    bool acted = false;
    std::set<int> packed;  // who packed so far
};

// Just enough of a Socket.IO client on one table namespace: it joins, sends its client seed, and on each
// of its turns looks at its cards and packs, while `acting`.
class TablePlayer {
  public:
    TablePlayer(int port, const std::string& token, int tableId, long long userId, int playerId)
        : socket(port, token, "/table-" + std::to_string(tableId)), userId(userId), playerId(playerId) {
        socket.onJoined = [this] {
            socket.Send("assignSocket",
                        {{"userId", this->userId}, {"playerIndex", this->playerId}, {"clientSeed", kSeed}});
        };
        socket.onEvent = [this](const std::string& event, const Json& p) { OnEvent(event, p); };
        // The answer to `cardSeen` is the player's hand record.
        socket.onAck = [this](int id, const Json& first) {
            if (id == cardSeenAck && !deals.empty() && first.is_object() && first.contains("cards"))
                deals.back().mine = Hand(first["cards"]["playerHands"]);
        };
    }

    bool WaitFor(const std::function<bool()>& done, int ms = 30000) { return WaitUntil(done, ms) || done(); }
    int Ended(bool withTableCard = false) const {
        return static_cast<int>(std::count_if(deals.begin(), deals.end(), [&](const SeenDeal& d) {
            return d.ended && !d.mine.empty() && (!withTableCard || !d.table.empty());
        }));
    }
    // The deal waits for this player: it is running and his turn has come.
    bool AwaitedInRunningDeal() const { return !deals.empty() && !deals.back().ended && awaited == playerId; }

    bool acting = true;
    std::vector<SeenDeal> deals;  // from the first deal start he saw, in order

  private:
    void OnEvent(const std::string& event, const Json& p) {
        // A deal running when he joins is announced by `tableInit` (a timer follows it), others by their
        // start.
        if (event == "tableInit") joinedFair = p.value("fairDeal", Json());
        if (event == "roundInit" || (event == "timer" && (deals.empty() || deals.back().ended))) {
            const Json& fair = event == "roundInit" ? p.value("fairDeal", Json()) : joinedFair;
            SeenDeal d;
            if (fair.is_object()) {
                d.dealNo = fair.value("dealNo", 0);
                d.commitment = fair.value("commitment", std::string());
            }
            deals.push_back(d);
            awaited = 0;
        }
        if (deals.empty()) return;
        SeenDeal& d = deals.back();
        if (event == "timer") {
            awaited = p.value("playerId", 0);
            if (acting && awaited == playerId && !d.ended && !d.acted) Act();
        } else if (event == "action" && p.contains("players") && p["players"].is_object()) {
            for (const auto& [id, seat] : p["players"].items())
                if (seat.is_object() && seat.value("mode", std::string()) == "packed")
                    d.packed.insert(std::stoi(id));
        } else if (event == "tableCards") {
            d.table = Hand(p);
        } else if (event == "allCards") {
            for (const auto& e : p["cards"]) d.shown[e.value("id", 0)] = Hand(e["playerHands"]);
        } else if (event == "roundComplete") {
            for (const auto& w : p["winners"]) d.winners[w.value("id", 0)] = w.value("amount", 0LL);
            if (p.contains("fairReveal")) d.revealedSeed = p["fairReveal"].value("serverSeed", std::string());
            d.ended = true;
        }
    }

  public:
    void Leave() { socket.Send("leave", Json::object()); }
    void Act() {
        deals.back().acted = true;
        cardSeenAck = socket.Send("cardSeen", {{"playerId", playerId}});
        socket.Send("action", {{"playerId", playerId}, {"action", "packed"}});
    }
    static constexpr const char* kSeed = "5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed";

  private:
    RawSocket socket;
    long long userId;
    int playerId;
    int awaited = 0;
    int cardSeenAck = 0;
    Json joinedFair;
};

// The replay's text, taken apart.
struct Replayed {
    int exitCode = -1;
    std::string out;
    std::map<int, std::vector<std::string>> hands;  // seat -> cards
    std::vector<std::string> table;
    std::map<int, long long> staked, won;  // seat -> chips
    std::string seed;
};

Replayed Replay(const QString& db, long long id) {
    Replayed r;
    std::tie(r.exitCode, r.out) =
        RunServerCommand({"--db", db, "--", "admin", "replay", QString::number(id)});
    static const QRegularExpression hand(
        R"(^  seat (\d) \([^)]*\): ((?:[2-9JQKA]|10)[SHCD](?: (?:[2-9JQKA]|10)[SHCD])*)(?:; wild ([^;]+))?(?:; burst ([^;]+))?;)");
    static const QRegularExpression tableCard(R"(^  table card: (\S+)(?: \((joker|burst))?)");
    static const QRegularExpression stake(R"(^  seat (\d) \([^)]*\) (stakes|wins) (\d+))");
    static const QRegularExpression seed(R"(^  server seed ([0-9a-f]+)$)");
    for (const QString& line : QString::fromStdString(r.out).split('\n')) {
        if (auto m = hand.match(line); m.hasMatch()) {
            const QStringList wild = m.captured(3).split(' '), burst = m.captured(4).split(' ');
            std::vector<std::string> h;
            for (const auto& c : m.captured(2).split(' '))
                h.push_back(c.toStdString() + (wild.contains(c) ? "*" : "") + (burst.contains(c) ? "#" : ""));
            std::sort(h.begin(), h.end());
            r.hands[m.captured(1).toInt()] = h;
        }
        if (auto m = tableCard.match(line); m.hasMatch())
            r.table.push_back(m.captured(1).toStdString() + (m.captured(2) == "joker"   ? "*"
                                                             : m.captured(2) == "burst" ? "#"
                                                                                        : ""));
        if (auto m = stake.match(line); m.hasMatch())
            (m.captured(2) == "stakes" ? r.staked : r.won)[m.captured(1).toInt()] +=
                m.captured(3).toLongLong();
        if (auto m = seed.match(line); m.hasMatch()) r.seed = m.captured(1).toStdString();
    }
    return r;
}

struct Listed {
    long long id = 0;
    int table = 0, dealNo = 0;
    std::string state;
};
std::vector<Listed> ListDeals(const QString& db, int table) {
    auto [code, out] = RunServerCommand(
        {"--db", db, "--", "admin", "deals", "--table", QString::number(table), "--last", "100"});
    EXPECT_EQ(code, 0) << out;
    std::vector<Listed> rows;
    for (const QString& line : QString::fromStdString(out).split('\n')) {
        const QStringList cols = line.split('\t');
        if (cols.size() < 4 || cols[0] == "deal") continue;
        rows.push_back({cols[0].toLongLong(), cols[1].toInt(), cols[2].toInt(), cols[3].toStdString()});
    }
    return rows;
}

// Reads and changes the server's database beside it (WAL lets both in).
struct DbFile {
    explicit DbFile(const QString& path) {
        sqlite3_open_v2(path.toStdString().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
    }
    ~DbFile() { sqlite3_close(db); }
    std::string Text(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        std::string v = "<no row>";
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = sqlite3_column_text(st, 0);
            v = p ? reinterpret_cast<const char*>(p) : "<null>";
        }
        sqlite3_finalize(st);
        return v;
    }
    bool Exec(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3* db = nullptr;
};

// A guest "Replayer" seated by the web service at a table of the plain or the variations game.
struct Seated {
    long long userId = 0;
    std::string token;
    int tableId = 0, me = 0;
};
Seated SitDown(ServerProcess& server, const std::string& device, bool variations) {
    Seated s;
    auto guest = server.Post("/ws/guestuser", {{"device_unique_id", device}, {"username", "Replayer"}});
    EXPECT_TRUE(guest.ok()) << guest.body.toStdString();
    if (!guest.ok()) return s;
    s.userId = guest.data().at("user").at("id");
    s.token = guest.data().at("user").at("token");
    auto seat = server.Post("/ws/me/getTable",
                            // The variations game deals Joker, unless a bot picks another variation.
                            {{"gameMode", variations ? "VariationsDhamaal" : "PureTeenPatti"},
                             {"variationId", "2"},
                             {"maxBlind", "4"},
                             {"bootAmount", "100"},
                             {"maxBet", "12800"},
                             {"potLimit", "102400"},
                             {"isLimit", "1"}},
                            s.token);
    EXPECT_TRUE(seat.ok()) << seat.body.toStdString();
    if (!seat.ok()) return s;
    s.tableId = seat.data().at("table_id").get<int>();
    s.me = seat.data().at("playerIndex").get<int>();
    return s;
}

// His turn waits for him: a deal he stops acting in stays running.
Json FastTables() {
    return Json{{"realtime",
                 {{"turnSeconds", 3600},
                  {"betweenDealsSeconds", 0.2},
                  {"botThinkSeconds", 0.05},
                  {"botsPerTable", 2},
                  {"autoPackLimit", 100},
                  {"variationPickSeconds", 1}}}};
}

struct Mode {
    const char* name;
    bool fixedSeed, variations;
};
void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.name;
}
class DealReplayE2ETest : public ::testing::TestWithParam<Mode> {};

TEST_P(DealReplayE2ETest, TheReplayOfEachDealIsWhatThePlayerWasDealtAndWhatTheLedgerHolds) {
    const bool fixedSeed = GetParam().fixedSeed, variations = GetParam().variations;
    EnsureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Json config = FastTables();
    if (fixedSeed) config["realtime"]["seed"] = 11;
    ServerProcess server(dir.path(), config);
    ASSERT_TRUE(server.Start()) << server.Log();
    const Seated at = SitDown(server, "replay-device", variations);
    const long long userId = at.userId;
    const int tableId = at.tableId, me = at.me;
    TablePlayer player(server.port(), at.token, tableId, userId, me);
    ASSERT_TRUE(player.WaitFor(
        [&] { return player.Ended() >= 6 && (!variations || player.Ended(true) >= 1); }, 60000))
        << server.Log();
    player.acting = false;
    ASSERT_TRUE(player.WaitFor([&] { return player.AwaitedInRunningDeal(); })) << server.Log();

    // Every deal of the table is listed; the last one, waiting for him, is running.
    const auto rows = ListDeals(server.DbPath(), tableId);
    ASSERT_GE(rows.size(), 4u);
    const Listed running = rows.back();
    EXPECT_EQ(running.state, "running");
    const auto [runCode, runOut] =
        RunServerCommand({"--db", server.DbPath(), "--", "admin", "replay", QString::number(running.id)});
    EXPECT_EQ(runCode, 1) << runOut;
    EXPECT_NE(runOut.find("is still running"), std::string::npos) << runOut;
    DbFile file(server.DbPath());
    const std::string where = " FROM deal_records WHERE id = " + std::to_string(running.id);
    EXPECT_EQ(file.Text("SELECT COALESCE(server_seed, '<null>')" + where), "<null>")
        << "a running deal's seed is never stored";
    if (!fixedSeed) {
        EXPECT_EQ(file.Text("SELECT commitment" + where), player.deals.back().commitment);
    }

    // The deals he saw are the table's last ones, in order; those he looked at his cards in are compared.
    const auto& seen = player.deals;
    ASSERT_GE(rows.size(), seen.size());
    int showdowns = 0, replayed = 0, jokers = 0;
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        const SeenDeal& d = seen[i];
        const Listed& row = rows[rows.size() - seen.size() + i];
        SCOPED_TRACE("deal record " + std::to_string(row.id));
        EXPECT_EQ(row.state, "settled");
        if (!fixedSeed) {
            EXPECT_EQ(row.dealNo, d.dealNo);
        }
        if (d.mine.empty()) continue;  // the deal ended before his turn
        ++replayed;
        const Replayed r = Replay(server.DbPath(), row.id);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        if (!d.shown.empty() && !showdowns) std::cout << r.out;
        EXPECT_NE(r.out.find("\npot balanced\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.hands.size(), 3u) << r.out;
        EXPECT_EQ(r.hands.at(me), d.mine) << r.out;
        for (const auto& [pid, cards] : d.shown) {
            ASSERT_TRUE(r.hands.count(pid)) << "seat " << pid << "\n" << r.out;
            EXPECT_EQ(r.hands.at(pid), cards) << "seat " << pid << "\n" << r.out;
        }
        showdowns += !d.shown.empty();
        EXPECT_EQ(r.won, d.winners) << r.out;
        EXPECT_EQ(r.table, d.table) << r.out;
        jokers += !d.table.empty();
        if (fixedSeed) {
            EXPECT_NE(r.out.find("dealt from the fixed test seed"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.seed, d.revealedSeed) << r.out;
            EXPECT_NE(r.out.find("commitment checked"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("client seed of seat " + std::to_string(me) + " (Replayer, user " +
                                 std::to_string(userId) + "): " + TablePlayer::kSeed),
                      std::string::npos)
                << r.out;
        }
        long long staked = 0, won = 0;
        for (const auto& [pid, chips] : r.staked) staked += chips;
        for (const auto& [pid, chips] : r.won) won += chips;
        EXPECT_EQ(staked, won) << r.out;
        // His stakes and wins are his ledger rows of the deal.
        const std::string ref =
            "'table " + std::to_string(tableId) + " deal " + std::to_string(row.dealNo) + "'";
        const long long net =
            std::stoll(file.Text("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE user_id = " +
                                 std::to_string(userId) + " AND ref = " + ref));
        EXPECT_EQ(net, (r.won.count(me) ? r.won.at(me) : 0) - r.staked.at(me)) << r.out;
    }
    EXPECT_GE(replayed, 6);
    std::cout << replayed << " deals replayed, " << showdowns << " with a show, " << jokers
              << " with a table card\n";
    if (variations) {
        EXPECT_GE(jokers, 1);
    }

    // An unknown deal, a deal id that is no number, and damaged rows.
    struct Case {
        QStringList args;
        int code;
        const char* text;
    };
    const long long settled = rows[rows.size() - 2].id;
    ASSERT_TRUE(file.Exec("UPDATE deal_records SET record = '{\"algorithm\": 7' WHERE id = " +
                          std::to_string(rows.front().id)));
    if (!fixedSeed) {
        ASSERT_TRUE(file.Exec("UPDATE deal_records SET server_seed = '" + std::string(64, 'a') +
                              "' WHERE id = " + std::to_string(settled)));
    }
    std::vector<Case> cases = {
        {{"replay", "99999"}, 1, "no such deal"},
        {{"replay", "two"}, 2, "replay needs a deal id"},
        {{"deals", "--last", "0"}, 2, "deals takes"},
        {{"replay", QString::number(rows.front().id)}, 1, "the stored record is damaged"}};
    if (!fixedSeed) cases.push_back({{"replay", QString::number(settled)}, 1, "commitment NOT matched"});
    for (const Case& c : cases) {
        const auto [code, out] =
            RunServerCommand(QStringList{"--db", server.DbPath(), "--", "admin"} + c.args);
        EXPECT_EQ(code, c.code) << c.args.join(' ').toStdString() << "\n" << out;
        EXPECT_NE(out.find(c.text), std::string::npos) << c.args.join(' ').toStdString() << "\n" << out;
    }

    // Killed while the deal waits for him: it never reveals its seed, and the next start says so.
    server.Crash();
    ASSERT_TRUE(server.Restart()) << server.Log();
    const auto [cutCode, cutOut] =
        RunServerCommand({"--db", server.DbPath(), "--", "admin", "replay", QString::number(running.id)});
    EXPECT_EQ(cutCode, 1) << cutOut;
    EXPECT_NE(cutOut.find("was cut off"), std::string::npos) << cutOut;
    EXPECT_EQ(file.Text("SELECT COALESCE(server_seed, '<null>')" + where), "<null>");
}

// The record is kept beside the deal: a database that refuses it holds no deal up. A deal every person
// left is replayed with its pot gone to the house's bots.
TEST(DealRecordE2ETest, ARefusedRecordHoldsNoDealUpAndADealLeftByEveryPersonReplays) {
    EnsureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ServerProcess server(dir.path(), FastTables());
    ASSERT_TRUE(server.Start()) << server.Log();
    DbFile file(server.DbPath());
    ASSERT_TRUE(
        file.Exec("CREATE TRIGGER refuse_records BEFORE INSERT ON deal_records BEGIN SELECT "
                  "RAISE(ABORT, 'refused for the test'); END"));
    const Seated at = SitDown(server, "leaver-device", false);
    TablePlayer player(server.port(), at.token, at.tableId, at.userId, at.me);
    ASSERT_TRUE(player.WaitFor([&] { return player.Ended() >= 2; })) << server.Log();
    EXPECT_NE(server.Log().find("its replay record not stored: step: refused for the test"),
              std::string::npos)
        << server.Log();
    EXPECT_TRUE(ListDeals(server.DbPath(), at.tableId).empty());

    ASSERT_TRUE(file.Exec("DROP TRIGGER refuse_records"));
    const int ended = player.Ended();
    ASSERT_TRUE(player.WaitFor([&] { return player.Ended() >= ended + 2; })) << server.Log();
    // He leaves on his turn in a deal where both bots are still in, so that it goes on without him.
    player.acting = false;
    for (;;) {
        ASSERT_TRUE(player.WaitFor([&] { return player.AwaitedInRunningDeal(); })) << server.Log();
        if (player.deals.back().packed.empty()) break;
        player.Act();
        ASSERT_TRUE(player.WaitFor([&] { return player.deals.back().ended; })) << server.Log();
    }
    player.Leave();
    std::vector<Listed> rows;
    ASSERT_TRUE(player.WaitFor([&] {
        rows = ListDeals(server.DbPath(), at.tableId);
        return !rows.empty() && rows.back().state == "left without people";
    })) << server.Log();
    const Replayed r = Replay(server.DbPath(), rows.back().id);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.hands.size(), 3u) << r.out;
    EXPECT_TRUE(r.won.empty()) << r.out;
    EXPECT_NE(r.out.find("every person left during the deal"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\npot balanced\n"), std::string::npos) << r.out;
    // The deals before it replay as settled.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2].state, "settled");
    EXPECT_EQ(Replay(server.DbPath(), rows[rows.size() - 2].id).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Games, DealReplayE2ETest,
                         ::testing::Values(Mode{"FairSeeds", false, false},
                                           Mode{"FixedTestSeed", true, false},
                                           Mode{"VariationsFairSeeds", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirvo::testing
