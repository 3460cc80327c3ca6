// The table manager in process on a virtual clock and a real SQLite ledger: bots giving way to people,
// automatic packs standing a silent player up, two lone players brought to one table, relays, purchases,
// seats following their accounts and the variation pick.
#include "mirvo/server/Accounts.h"
#include "mirvo/server/AppStore.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/WebService.h"
#include "mirvo/server/game/Scheduler.h"
#include "mirvo/server/game/TableManager.h"

#include "mirvo/engine/Variation.h"

#include <gtest/gtest.h>

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace mirvo::server::game {
namespace {

// One message from either hook of Start(). A message to a single seat has no recipients of its own
// and is filled in with "all" and no exception.
struct Sent {
    std::int64_t tableId;
    std::int64_t userId;  // 0 for a table message
    std::string event;
    Json payload;
    engine::Recipients to;
    std::int64_t exceptUser;
};

// Serves in SetUp both as the store's signing seed and as the source of the public key, so that
// receipts made by Receipt() match the key in the configuration.
constexpr const char* kStoreSeed = "71e68f53d3ef474e5f0a87b8a7d3a72694449010b52bce2a0e4f18e8fcdf9d5d";

class TableManagerTest : public ::testing::Test {
  protected:
    // A receipt the store signs for `account` buying `product`.
    std::string Receipt(std::int64_t account, const std::string& product = "chips_100k") {
        // Asks a store built on the test's own configuration, through its web request handler, so
        // SetUp must have loaded `config`. The body is a form, such as
        // `app=mirvo-sim-store&product=chips_100k&account=7`. A reply without a receipt gives an
        // empty string.
        AppStore store(config->appStore);
        WebRequest r{"POST", "/store/v1/purchase",
                     "",     "app=mirvo-sim-store&product=" + product + "&account=" + std::to_string(account),
                     "",     ""};
        auto reply = Json::parse(store.Handle(r).body);
        return reply.value("receipt", std::string());
    }

    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        // The counter keeps the tests of one process apart, the process id keeps processes apart;
        // each test thus starts on an empty database.
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("mirvo-tm-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir);
        std::string error;
        auto cfg =
            ServerConfig::FromJson({{"cipherKey", "00112233445566778899aabbccddeeff"},
                                    {"generalSettings", {{"INITIAL_USER_BALANCE", 100000}}},
                                    {"appStore",
                                     {{"secretSeed", kStoreSeed},
                                      {"products", {{{"id", "chips_100k"}, {"prices", {{"US", "$0.99"}}}}}}}},
                                    {"storePublicKey", AppStore::PublicKeyHex(kStoreSeed)}},
                                   &error);
        ASSERT_TRUE(cfg) << error;
        config = std::make_unique<ServerConfig>(*cfg);
        db = Database::Open({(dir / "db").string(), 2000, false}, &error);
        ASSERT_TRUE(db) << error;
        ledger = std::make_unique<Ledger>(*db, clock);
        accounts = std::make_unique<Accounts>(*db, *ledger, *config, clock);
        // Defaults for the tests. The manager is not built before Start(), so a test changes what
        // it needs between SetUp and Start().
        settings.botsPerTable = 2;
        settings.seed = 99;
        settings.turnSeconds = 15;
        settings.betweenDealsSeconds = 3;
        settings.botThinkSeconds = 1;
    }
    void TearDown() override {
        // The manager goes first, while the ledger, accounts and scheduler it was given still
        // exist. The database stays open until the fixture is destroyed; POSIX allows its file to
        // be removed before that.
        manager.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Builds the manager from the settings as they are now and records what it sends, in order.
    // The hooks append to one list, so a test can compare the order of table messages and seat
    // messages.
    void Start() {
        TableManager::Hooks hooks;
        hooks.toTable = [this](const TableMessage& m) {
            sent.push_back({m.tableId, 0, m.event, m.payload, m.to, m.exceptUser});
        };
        hooks.toSeat = [this](std::int64_t t, std::int64_t u, const std::string& e, const Json& p) {
            sent.push_back({t, u, e, p, engine::Recipients::all(), 0});
        };
        manager = std::make_unique<TableManager>(settings, *config, *ledger, *accounts, scheduler, hooks);
    }
    std::int64_t NewUser(const std::string& name, const std::string& avatar = "") {
        // Written with its namespace because this method's own name hides the type.
        mirvo::server::NewUser u;
        u.userType = "guest";
        u.username = name;
        u.deviceUniqueId = "device-" + name;
        // Without a picture the default of the account type is left in place.
        if (!avatar.empty()) u.avatar = avatar;
        return accounts->Create(u);
    }
    // Everybody asks for the same stakes, so people seated with this request can share a table. A
    // test that wants separate tables changes a field, such as the boot.
    SeatRequest Request(std::int64_t user) const {
        SeatRequest r;
        r.userId = user;
        r.gameMode = "PureTeenPatti";
        r.maxBlind = 4;
        r.bootAmount = 1000;
        r.isLimit = true;
        r.maxBet = 128000;
        r.potLimit = 1024000;
        return r;
    }
    // Bots are told from people by a negative user id. The table must exist, since the pointer is
    // used unchecked.
    int Bots(std::int64_t tableId) const {
        int n = 0;
        for (int id : manager->EngineTable(tableId)->seatedIds())
            if (manager->EngineTable(tableId)->player(id)->userId < 0) ++n;
        return n;
    }
    // Gives the first match since `sent` was last cleared. With the default -1 it takes messages
    // to anyone, and 0 asks for table messages. The pointer goes into the vector, so it must not
    // be used after more messages have come or the list was cleared.
    const Sent* Find(const std::string& event, std::int64_t userId = -1) const {
        for (const auto& s : sent)
            if (s.event == event && (userId < 0 || s.userId == userId)) return &s;
        return nullptr;
    }
    // Runs the scheduler until `done` holds or `limit` calls have run.
    template <typename F>
    bool RunUntil(F done, int limit = 20000) {
        // `done` is asked before each call, so nothing runs if it already holds. When the
        // scheduler has nothing left, the answer is that of the last check.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (!scheduler.RunNext()) return done();
        }
        return done();
    }

    std::filesystem::path dir;
    ManualClock clock;
    std::unique_ptr<ServerConfig> config;
    std::unique_ptr<Database> db;
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<Accounts> accounts;
    ManualScheduler scheduler;
    RealtimeSettings settings;
    std::unique_ptr<TableManager> manager;
    std::vector<Sent> sent;
};

TEST_F(TableManagerTest, BotsFillEmptySeatsAndGiveWayToPeople) {
    Start();
    std::vector<std::int64_t> users;
    for (int i = 0; i < 6; ++i) users.push_back(NewUser("Person" + std::to_string(i)));
    auto first = manager->SeatPlayer(Request(users[0]));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->playerIndex, 1);
    EXPECT_EQ(Bots(first->tableId), 2);
    for (int i = 1; i < 5; ++i) {
        auto seat = manager->SeatPlayer(Request(users[i]));
        ASSERT_TRUE(seat);
        EXPECT_EQ(seat->tableId, first->tableId);
        // Two bots while there is room, then as many as there are free seats: with three people
        // min(2, 2) = 2, with four min(2, 1) = 1, with five 0. The scheduler has not run, so the
        // bots give way on seating and not at a later deal.
        EXPECT_EQ(Bots(first->tableId), std::min(2, 5 - (i + 1))) << "after person " << i;
    }
    EXPECT_EQ(manager->EngineTable(first->tableId)->seatedIds().size(), 5u);
    // A sixth person opens a second table, with bots of its own.
    auto sixth = manager->SeatPlayer(Request(users[5]));
    ASSERT_TRUE(sixth);
    EXPECT_NE(sixth->tableId, first->tableId);
    EXPECT_EQ(Bots(sixth->tableId), 2);
    // Asking again keeps the seat.
    EXPECT_EQ(manager->SeatPlayer(Request(users[5]))->playerIndex, sixth->playerIndex);
}

TEST_F(TableManagerTest, BotsAtATableHaveNamesAndPicturesOfTheirOwnThatBelongTogether) {
    // The guest pictures' people (tools/assetgen/Avatars.cpp): 2, 4, 6 and 10 are women.
    const std::set<std::string> women = {"GuestProfilePic_2", "GuestProfilePic_4", "GuestProfilePic_6",
                                         "GuestProfilePic_10"};
    const std::set<std::string> womensNames = {"Kavya", "Isha", "Neha", "Priya"};
    // Four bots and the person fill all five seats, which is the hardest case for keeping names
    // and pictures apart.
    settings.botsPerTable = 4;
    Start();
    for (int round = 0; round < 10; ++round) {
        // Each person has one of the pictures the bots use.
        const std::string mine = "GuestProfilePic_" + std::to_string(1 + round);
        const auto user = NewUser("Lone" + std::to_string(round), mine);
        SeatRequest r = Request(user);
        r.bootAmount = 1000 * (round + 1);  // a table of its own each time
        auto seat = manager->SeatPlayer(r);
        ASSERT_TRUE(seat);
        std::set<std::string> names, pictures;
        const Json state = manager->EngineTable(seat->tableId)->tableState();
        for (const auto& p : state["players"]) {
            const std::string name = p.value("username", std::string());
            const std::string picture = p.value("avatar", std::string());
            // insert() reports false for a value that is already in the set, so a repeated name or
            // picture fails here.
            EXPECT_TRUE(names.insert(name).second) << "two players called " << name;
            EXPECT_TRUE(pictures.insert(picture).second) << "two players showing " << picture;
            // The person's own name, such as "Lone0", is in no list, so the pairing is checked for
            // the others; he still counts in the two checks above.
            if (p.value("user_id", 0) == user) continue;
            // count() is 0 or 1 on a set, so equality asks for both or neither: a woman's name
            // with a woman's picture, or another name with another picture.
            EXPECT_EQ(womensNames.count(name), women.count(picture)) << name << " on " << picture;
        }
        EXPECT_EQ(names.size(), 5u);
    }
}

TEST_F(TableManagerTest, SilentPlayerIsAutoPackedThenStoodUp) {
    // Two automatic packs and the player is stood up. He sends nothing in this test, so each of
    // his turns runs out.
    settings.autoPackLimit = 2;
    Start();
    const auto user = NewUser("Sleepy");
    auto seat = manager->SeatPlayer(Request(user));
    ASSERT_TRUE(seat);
    ASSERT_TRUE(RunUntil([&] { return !manager->SeatOf(user); }));
    int pings = 0;
    for (const auto& s : sent)
        if (s.event == "packPing" && s.userId == user) {
            ++pings;
            EXPECT_EQ(s.payload.value("playerId", 0), seat->playerIndex);
            EXPECT_EQ(s.payload.value("tableId", std::int64_t{0}), seat->tableId);
        }
    // One ping for each automatic pack, so as many as the limit set above.
    EXPECT_EQ(pings, 2);
    const Sent* exit = Find("autoPackedExitUser");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->payload.value("playerId", 0), seat->playerIndex);
    // The seat's chips stay in the account: balance equals the ledger.
    EXPECT_EQ(ledger->Balance(user), ledger->Sum(user));
}

TEST_F(TableManagerTest, TwoLonePlayersOfTheSameStakesAreBroughtTogether) {
    Start();
    std::vector<std::int64_t> users;
    for (int i = 0; i < 6; ++i) users.push_back(NewUser("Mover" + std::to_string(i)));
    std::vector<Seat> seats;
    // The first five fill one table and the sixth opens another. The request does get a seat each
    // time, so the result is used unchecked.
    for (auto u : users) seats.push_back(*manager->SeatPlayer(Request(u)));
    const auto tableA = seats[0].tableId, tableB = seats[5].tableId;
    ASSERT_NE(tableA, tableB);
    // Four of the five leave, so each table keeps one person and the manager has a reason to join
    // them.
    for (int i = 1; i < 5; ++i) manager->OnEvent(tableA, users[i], "leave", Json::object());
    ASSERT_TRUE(RunUntil([&] { return Find("changeTable") != nullptr; }));
    const Sent* change = Find("changeTable");
    // The sixth person is the one moved. The message goes out under his old table, and its payload
    // names the new table and his new seat there.
    EXPECT_EQ(change->userId, users[5]);
    EXPECT_EQ(change->tableId, tableB);
    EXPECT_EQ(change->payload.value("table_id", std::int64_t{0}), tableA);
    auto now = manager->SeatOf(users[5]);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->tableId, tableA);
    EXPECT_EQ(change->payload.value("playerIndex", 0), now->playerIndex);
    const Sent* follow = Find("leaveSwitchedPlayer");
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->tableId, tableB);
    EXPECT_EQ(follow->payload.value("userId", std::int64_t{0}), users[5]);
    // The old table is told without the mover himself, who has had his own message.
    EXPECT_EQ(follow->exceptUser, users[5]);
    // The emptied table is closed by a scheduled call, so time has to move before it is gone.
    scheduler.Advance(1);
    EXPECT_FALSE(manager->HasTable(tableB)) << "the emptied table is closed";
}

TEST_F(TableManagerTest, RelaysGoOutUnderTheSendersOwnSeatAndName) {
    Start();
    const auto a = NewUser("Chatty"), b = NewUser("Quiet");
    auto sa = *manager->SeatPlayer(Request(a));
    auto sb = *manager->SeatPlayer(Request(b));
    // Drops the messages of the seating, so that Find sees what the chat causes.
    sent.clear();
    // The payload claims the other player's name. The relay must go out as "Chatty", so the name
    // comes from the account and not from the client.
    auto ok = manager->OnEvent(
        sa.tableId, a, "chat",
        {{"senderPlayerIndex", sa.playerIndex}, {"senderUserName", "Quiet"}, {"message", "hello"}});
    ASSERT_TRUE(ok.ok);
    const Sent* chat = Find("chat");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->exceptUser, 0) << "the sender sees his own line";
    EXPECT_EQ(chat->payload.value("senderUserName", std::string()), "Chatty");
    EXPECT_EQ(chat->payload.value("message", std::string()), "hello");
    struct Case {
        std::string event;
        Json payload;
    };
    // In order: another player's seat, a text that is too long, a message that is no text, an
    // animation for another's seat, an unknown animation, an empty dealer message and a payload
    // that is not an object.
    for (const Case& c : std::vector<Case>{
             {"chat", {{"senderPlayerIndex", sb.playerIndex}, {"message", "as Bob"}}},
             {"chat", {{"senderPlayerIndex", sa.playerIndex}, {"message", std::string(5000, 'x')}}},
             {"chat", {{"senderPlayerIndex", sa.playerIndex}, {"message", 42}}},
             {"animationBroadcast", {{"playerIndex", sb.playerIndex}, {"animationType", "BetAmountBoxAnim"}}},
             {"animationBroadcast", {{"playerIndex", sa.playerIndex}, {"animationType", "Fireworks"}}},
             {"dealerMsg", {{"msg", ""}}},
             {"dealerMsg", "not an object"},
         }) {
        sent.clear();
        auto out = manager->OnEvent(sa.tableId, a, c.event, c.payload);
        EXPECT_FALSE(out.ok) << c.event << " " << c.payload.dump();
        EXPECT_EQ(Find(c.event), nullptr) << "refused relays are not sent";
    }
    auto dealer = manager->OnEvent(
        sa.tableId, a, "dealerMsg",
        {{"msg", "@@_will_join_from_new_round"}, {"name1", "Chatty"}, {"isDisplayOnTop", false}});
    EXPECT_TRUE(dealer.ok);
    ASSERT_NE(Find("dealerMsg"), nullptr);
    EXPECT_EQ(Find("dealerMsg")->exceptUser, a) << "the sender shows his dealer message himself";
}

// Bots have no client to ask for the bet-box animation: the table sends it, ahead of the stake's record,
// with the amount the ledger took.
TEST_F(TableManagerTest, ABotsStakeIsAnimatedOnEveryScreenBeforeItsAction) {
    settings.turnSeconds = 1000;  // the person never times out; the bots play around him
    Start();
    const auto user = NewUser("Watcher");
    auto seat = manager->SeatPlayer(Request(user));
    ASSERT_TRUE(seat);
    int bets = 0;
    // The whole list is read again after each scheduled call, because it has grown; `bets` starts
    // from 0 each time so that no stake is counted twice.
    ASSERT_TRUE(RunUntil([&] {
        bets = 0;
        // Each message is compared with the one after it, so the newest waits until it has a
        // successor. Written as `i + 1 < size()`, the test also holds for an empty list, where
        // `size() - 1` would wrap round.
        for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
            const Sent& s = sent[i];
            if (s.event != "animationBroadcast" || s.payload.value("animationType", "") != "BetAmountBoxAnim")
                continue;
            const int pid = s.payload.value("playerIndex", 0);
            // The person sends nothing, so an animation under his seat would have come from the
            // table by mistake.
            EXPECT_NE(pid, seat->playerIndex);
            EXPECT_EQ(s.exceptUser, 0);
            EXPECT_GT(s.payload["animData"].value("betAmount", 0.0), 0);
            // The next table record is that bot's action.
            const Sent& next = sent[i + 1];
            if (next.event == "animationBroadcast") continue;  // a show also names its player
            EXPECT_EQ(next.event, "action");
            EXPECT_EQ(next.payload.value("actionPlayerId", 0), pid);
            ++bets;
        }
        return bets >= 2;
    }));
}

TEST_F(TableManagerTest, ChipsBoughtAtTheTableMustBeAStorePackAndReachSeatAndAccount) {
    settings.betweenDealsSeconds = 1000;  // no deal moves the balance meanwhile
    Start();
    const auto a = NewUser("Buyer");
    auto seat = *manager->SeatPlayer(Request(a));
    const auto before = ledger->Balance(a);
    // The number of rows is compared as well as the balance, so a purchase has to leave exactly
    // one new row and a refused one none.
    const auto rowsBefore = ledger->Recent(a, 100).size();
    const std::string receipt = Receipt(a);
    auto buy = [&](const std::string& r, Chips chips = 100000, std::int64_t user = 0) {
        // A default argument cannot name the local `a`, so 0 stands for the buyer.
        if (!user) user = a;
        return manager->OnEvent(
            seat.tableId, user, "purchaseChips",
            {{"userId", user}, {"playerId", seat.playerIndex}, {"chips", chips}, {"receipt", r}});
    };
    // Refused and crediting nothing: no receipt, a forged one, other chips than its pack.
    std::string forged = receipt;
    // Flips the lowest bit of the second-last character before the dot, turning a '4' into a '5'
    // for example, so that the text no longer fits its signature.
    forged[forged.find('.') - 2] ^= 1;
    // The third case uses the genuine receipt with the wrong number of chips. That refusal must
    // not use the receipt up, because the same one is accepted just below.
    for (const auto& [r, chips, why] :
         std::vector<std::tuple<std::string, Chips, std::string>>{{"", 100000, "receipt_missing"},
                                                                  {forged, 100000, "receipt_invalid"},
                                                                  {receipt, 99999, "wrong_pack"}}) {
        auto out = buy(r, chips);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.refusal, why);
    }
    EXPECT_EQ(ledger->Balance(a), before);
    auto ok = buy(receipt);
    ASSERT_TRUE(ok.ok) << ok.refusal;
    EXPECT_EQ(ledger->Balance(a), before + 100000);
    EXPECT_EQ(ledger->Recent(a, 100).size(), rowsBefore + 1);
    // The seat's copy of the balance must rise together with the account. Between deals no boot or
    // bet explains a difference.
    EXPECT_EQ(manager->EngineTable(seat.tableId)->player(seat.playerIndex)->balance, before + 100000);
    const Sent* told = Find("purchaseChips");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->payload.value("balance", std::int64_t{0}), before + 100000);
    // The same receipt again credits nothing.
    auto replay = buy(receipt);
    EXPECT_FALSE(replay.ok);
    EXPECT_EQ(replay.refusal, "receipt_used");
    EXPECT_EQ(ledger->Balance(a), before + 100000);
    EXPECT_EQ(ledger->Recent(a, 100).size(), rowsBefore + 1);
}

TEST_F(TableManagerTest, SeatFollowsItsAccountBetweenDeals) {
    Start();
    const auto a = NewUser("Follower");
    auto seat = *manager->SeatPlayer(Request(a));
    // Lowered outside the table (as an administrator would): the next deal deals the account's chips.
    ledger->SetBalance(a, 5000, LedgerKind::Admin, "Set by admin");
    // roundInit marks a deal that has begun, by which time the seat has taken over the account's
    // chips and paid its boot.
    ASSERT_TRUE(RunUntil([&] { return Find("roundInit") != nullptr; }));
    // 5000 in the account less the boot of 1000 leaves 4000, at the seat and in the ledger alike.
    EXPECT_EQ(manager->EngineTable(seat.tableId)->player(seat.playerIndex)->balance, 5000 - 1000);
    EXPECT_EQ(ledger->Balance(a), 4000);
}

// A player whose connection drops on his turn: the seat waits for him for the grace window.
class SeatKeepTest : public TableManagerTest {
  protected:
    // The base set-up comes first because it writes its own settings. The high limit for automatic
    // packs keeps a silent player from being stood up, so the tests see the pack alone.
    void SetUp() override {
        TableManagerTest::SetUp();
        settings.seatGraceSeconds = 30;
        settings.autoPackLimit = 100;
    }
    // Seats a person, connects his table channel and plays on until his turn.
    void SeatUntilHisTurn() {
        Start();
        user = NewUser("Dropper");
        seat = *manager->SeatPlayer(Request(user));
        // The manager must first know him as connected, so that the later call with false is a
        // drop.
        manager->SetConnected(seat.tableId, user, true);
        // Stops as soon as his turn has begun, so the times in the tests count from the start of
        // it.
        ASSERT_TRUE(
            RunUntil([&] { return Table().dealRunning() && Table().awaitedPlayerId() == seat.playerIndex; }));
        // From here on the list holds just what the drop and the return cause.
        sent.clear();
    }
    const engine::Table& Table() const { return *manager->EngineTable(seat.tableId); }
    // Read from the table each time. The player must still be seated, as the view is used
    // unchecked.
    bool Packed() const { return Table().player(seat.playerIndex)->packed; }
    // The reconnecting marks sent to the table, in order.
    std::vector<bool> Marks() const {
        // A drop followed by a return or by the end of the window gives {true, false}. Seat and
        // audience of each mark are checked on the way.
        std::vector<bool> marks;
        for (const auto& s : sent)
            if (s.event == "seatReconnecting") {
                EXPECT_EQ(s.payload.value("playerId", 0), seat.playerIndex);
                EXPECT_EQ(s.userId, 0) << "the mark is for every screen at the table";
                marks.push_back(s.payload.value("reconnecting", false));
            }
        return marks;
    }
    std::int64_t user = 0;
    Seat seat;
};

TEST_F(SeatKeepTest, APlayerBackWithinTheWindowIsNotPackedAndPlaysOnFromHisSeat) {
    SeatUntilHisTurn();
    // He looks at his cards before the drop, so that there is an open hand to give back to him
    // later.
    ASSERT_TRUE(manager->OnEvent(seat.tableId, user, "cardSeen", {{"playerId", seat.playerIndex}}).ok);
    const Json cardsBefore = Table().handRecord(seat.playerIndex);
    manager->SetConnected(seat.tableId, user, false);
    EXPECT_TRUE(manager->Reconnecting(seat.tableId, user));
    // Well past his turn's 15 s, inside the window: nobody packed him.
    scheduler.Advance(25);
    // 25 s is more than the turn's 15 s and less than the window's 30 s, so the turn alone would
    // have packed him by now.
    EXPECT_FALSE(Packed());
    EXPECT_EQ(Table().awaitedPlayerId(), seat.playerIndex);
    EXPECT_EQ(Find("packPing", user), nullptr);
    manager->SetConnected(seat.tableId, user, true);
    EXPECT_FALSE(manager->Reconnecting(seat.tableId, user));
    // One mark for the drop and one for the return; a repeated mark would make the list longer.
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false}));
    // His channel asks for the table again: the same seat and the deal as it stands.
    auto again = manager->OnEvent(seat.tableId, user, "assignSocket",
                                  {{"userId", user}, {"playerIndex", seat.playerIndex}});
    ASSERT_TRUE(again.ok);
    // The reply's messages for him alone are pairs of event and payload, in sending order. The
    // table's state must be the first, before his cards.
    ASSERT_FALSE(again.direct.empty());
    EXPECT_EQ(again.direct.front().first, "tableInit");
    // Every seat's stake so far comes with it; together they are the pot.
    const Json& init = again.direct.front().second;
    ASSERT_TRUE(init.contains("putIn")) << init.dump();
    // The keys are player ids as text. With boots of 1000 from three seats and no bet yet, the sum
    // and potValue would both be 3000. The default of -1 makes a missing potValue fail.
    Chips staked = 0;
    for (const auto& [key, amount] : init["putIn"].items()) {
        EXPECT_EQ(amount.get<Chips>(), Table().player(std::stoi(key))->putIn) << key;
        staked += amount.get<Chips>();
    }
    EXPECT_EQ(staked, init.value("potValue", Chips{-1}));
    EXPECT_GT(init["putIn"].value(std::to_string(seat.playerIndex), Chips{0}), 0);
    // His turn began again as he came back: all of its 15 s are left, and a second later one less.
    EXPECT_DOUBLE_EQ(init.value("turnSecondsLeft", -1.0), 15.0);
    // Asking again a second later must not restart the turn: the time left goes from 15 to 14.
    scheduler.Advance(1);
    const Json later =
        manager->OnEvent(seat.tableId, user, "assignSocket", {{"userId", user}}).direct.front().second;
    EXPECT_DOUBLE_EQ(later.value("turnSecondsLeft", -1.0), 14.0);
    const auto cards = std::find_if(again.direct.begin(), again.direct.end(),
                                    [](const auto& d) { return d.first == "set-cards"; });
    ASSERT_NE(cards, again.direct.end()) << "his cards, seen before the drop, come back";
    EXPECT_EQ(cards->second, cardsBefore);
    EXPECT_EQ(Table().handRecord(seat.playerIndex), cardsBefore);
    // His turn has its whole time again, and he plays it.
    scheduler.Advance(9);
    // 1 + 9 = 10 s have gone since he came back, inside the new 15 s although 35 s have passed
    // since the drop.
    EXPECT_FALSE(Packed());
    auto act = manager->OnEvent(seat.tableId, user, "action",
                                {{"playerId", seat.playerIndex}, {"action", "chaal"}, {"xFactor", 1}});
    EXPECT_TRUE(act.ok) << act.refusal;
    EXPECT_EQ(ledger->Balance(user), ledger->Sum(user));
}

TEST_F(SeatKeepTest, APlayerWhoStaysAwayIsPackedWhenTheWindowEnds) {
    SeatUntilHisTurn();
    manager->SetConnected(seat.tableId, user, false);
    // One second short of the window; the next step brings the time away to 30.5 s.
    scheduler.Advance(29);
    EXPECT_FALSE(Packed());
    scheduler.Advance(1.5);
    EXPECT_TRUE(Packed());
    EXPECT_FALSE(manager->Reconnecting(seat.tableId, user));
    // The mark is taken back when the window ends, without a return, so the other screens do not
    // go on showing him as reconnecting.
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false}));
    EXPECT_NE(Find("packPing", user), nullptr);
    // Packed, he is no longer waited for: a drop now marks nothing.
    manager->SetConnected(seat.tableId, user, true);
    sent.clear();
    manager->SetConnected(seat.tableId, user, false);
    EXPECT_TRUE(Marks().empty());
    EXPECT_EQ(ledger->Balance(user), ledger->Sum(user));
}

TEST_F(SeatKeepTest, WithoutAWindowTheTurnPacksAtItsTimeAsBefore) {
    // Changed before SeatUntilHisTurn, which builds the manager from the settings.
    settings.seatGraceSeconds = 0;
    SeatUntilHisTurn();
    manager->SetConnected(seat.tableId, user, false);
    EXPECT_FALSE(manager->Reconnecting(seat.tableId, user));
    // Half a second past the turn's 15 s. The drop came at the start of the turn, so without a
    // window it gives him no more time.
    scheduler.Advance(15.5);
    EXPECT_TRUE(Packed());
    EXPECT_TRUE(Marks().empty());
}

// The variations game: the pick goes round the seats deal by deal, the house's bots deal any variation, and
// a person picks only what is open to him.
class VariationPickTest : public TableManagerTest {
  protected:
    // Short times bring the picks round quickly, and they stay apart: 5 s for a pick, 2 s for a
    // turn, 1 s between deals.
    void SetUp() override {
        TableManagerTest::SetUp();
        settings.variationPickSeconds = 5;
        settings.turnSeconds = 2;
        settings.betweenDealsSeconds = 1;
        settings.autoPackLimit = 1000;  // the silent person keeps his seat
    }
    SeatRequest VariationsRequest(std::int64_t user) const {
        SeatRequest r = Request(user);
        r.gameMode = "VariationsDhamaal";
        r.variationId = "1";
        return r;
    }
    // The chooser named by each openVariationPopup and the code of the changedVariation that ended it.
    std::vector<std::pair<int, std::string>> Picks() const {
        // A popup opens a pair with an empty code and the next changedVariation fills it in, so an
        // empty code in the last pair means that the pick is still open. A change before any popup
        // is passed over.
        std::vector<std::pair<int, std::string>> picks;
        for (const auto& s : sent) {
            if (s.event == "openVariationPopup") picks.emplace_back(s.payload.value("playerIndex", 0), "");
            if (s.event == "changedVariation" && !picks.empty())
                picks.back().second = std::to_string(s.payload.value("variationId", 0));
        }
        return picks;
    }
    static bool Locked(const std::string& code) {
        // A code that is not in the catalogue, the empty one included, counts as not locked.
        const engine::Variation* v = engine::findVariation(engine::builtInVariations(), code);
        return v && v->lockStatus == "Locked";
    }
};

TEST_F(VariationPickTest, SuccessiveDealsNameSuccessiveChoosersAndBotsDealLockedVariations) {
    Start();
    const auto user = NewUser("Picker");
    auto seat = manager->SeatPlayer(VariationsRequest(user));
    ASSERT_TRUE(seat);
    std::vector<int> order = manager->EngineTable(seat->tableId)->seatedIds();
    std::sort(order.begin(), order.end());  // the pick goes up the player ids and round again
    ASSERT_EQ(order.size(), 3u);
    // Thirteen picks over three seats are four full rounds and one more, which shows that the
    // order starts again at the first seat. The wait also covers the thirteenth pick's own end, so
    // all of them have a code.
    ASSERT_TRUE(RunUntil([&] { return Picks().size() >= 13 && !Picks()[12].second.empty(); }, 200000));
    const auto picks = Picks();
    int lockedByBots = 0;
    for (std::size_t i = 0; i < 13; ++i) {
        SCOPED_TRACE("pick " + std::to_string(i));
        // Pick 0 goes to the lowest player id, pick 2 to the highest and pick 3 to the lowest
        // again.
        EXPECT_EQ(picks[i].first, order[i % order.size()]);
        if (picks[i].first == seat->playerIndex) {
            // "1" is the variationId of his seat request.
            EXPECT_EQ(picks[i].second, "1") << "the silent person's pick runs out on the table's default";
        } else {
            lockedByBots += Locked(picks[i].second);
        }
    }
    EXPECT_GE(lockedByBots, 1) << "the bots picked only open variations";
    // Each pick is the variation the next deal is played under.
    std::vector<std::string> dealt;
    for (const auto& s : sent)
        if (s.event == "roundInit") dealt.push_back(s.payload.value("variationCode", std::string()));
    // One fewer than the picks, because the deal after the thirteenth may not have begun when the
    // loop stops.
    ASSERT_GE(dealt.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(dealt[i], picks[i].second) << "deal " << i;
}

TEST_F(VariationPickTest, APersonPicksOnlyOpenOrBoughtVariations) {
    Start();
    const auto user = NewUser("Chooser");
    auto seat = manager->SeatPlayer(VariationsRequest(user));
    ASSERT_TRUE(seat);
    // True while the last popup names his seat and no variation has been announced for it.
    auto pickingNow = [&] {
        const auto picks = Picks();
        return !picks.empty() && picks.back().first == seat->playerIndex && picks.back().second.empty();
    };
    auto pick = [&](const std::string& code) {
        return manager->OnEvent(seat->tableId, user, "selectedVariation",
                                {{"selectedVariationCode", code},
                                 {"selectedVariationDealType", 1},
                                 {"selectedVariationCardCount", 3}});
    };
    ASSERT_TRUE(RunUntil(pickingNow));
    // "9" is in the catalogue but locked, "77" is in no catalogue; both are refused and his pick
    // stays open for another try.
    const auto locked = pick("9");
    EXPECT_FALSE(locked.ok);
    EXPECT_EQ(locked.refusal, "variation_locked");
    EXPECT_FALSE(pick("77").ok);
    EXPECT_TRUE(Picks().back().second.empty()) << "a refused pick ends nothing";
    ASSERT_TRUE(pick("7").ok);
    // No scheduled call has run since the pick, so the table announces the change within the event
    // itself.
    EXPECT_EQ(Picks().back().second, "7");

    // Bought: the same code is taken at his next pick.
    db->Run("UPDATE users SET unlocked_variations = ? WHERE id = ?", std::string("8,9"), user);
    // He may be anywhere in the round after his last pick, and whole deals lie between, hence the
    // larger limit.
    ASSERT_TRUE(RunUntil(pickingNow, 200000));
    const auto bought = pick("9");
    ASSERT_TRUE(bought.ok) << bought.refusal;
    EXPECT_EQ(Picks().back().second, "9");
}

// Private tables kept in the database: invitations expire, a refusal says why, and a new manager on the same
// file brings the table back with its owner and the invitations still open.
class PrivateTableManagerTest : public TableManagerTest {
  protected:
    // Gives the account the fbId under which friendships and invitations know it; the guests of
    // the base class have none.
    std::int64_t NewSocialUser(const std::string& name, const std::string& fbId) {
        mirvo::server::NewUser u;
        u.userType = "facebook";
        u.username = name;
        u.fbId = fbId;
        u.deviceUniqueId = "device-" + name;
        return accounts->Create(u);
    }
    void StartPersistent() {
        Start();
        // Invitations age by this clock and not by the scheduler, so a test can let one expire
        // without running the table's timers. It is set before UsePersistence, so that whatever
        // the manager reads back is already judged by the test's time.
        manager->nowSeconds = [this] { return clock.Now(); };
        manager->UsePersistence(*db);
    }
    // The owner's table and an invitation of `friendFb`.
    std::int64_t TableWithInvitation(std::int64_t owner, const std::string& friendFb) {
        SeatRequest r = Request(owner);
        r.gameMode = "PrivateYaarDost";
        auto seat = manager->SeatPlayer(r);
        EXPECT_TRUE(seat);
        // gtest's ASSERT macros need a function without a result, so a missing seat is recorded
        // above and 0 is returned in place of a table number.
        if (!seat) return 0;
        auto out = manager->OnEvent(
            seat->tableId, owner, "pvtTableInvite",
            Json{{"fbId", friendFb}, {"userId", owner}, {"sender", "Asha"}, {"tableId", seat->tableId}});
        EXPECT_TRUE(out.ok) << out.refusal;
        return seat->tableId;
    }
};

TEST_F(PrivateTableManagerTest, AnExpiredInvitationIsGoneAndItsAcceptSaysSo) {
    config->friendships = {{"fb-asha", "fb-ravi"}};
    settings.invitationSeconds = 60;
    StartPersistent();
    const auto asha = NewSocialUser("Asha", "fb-asha");
    const auto ravi = NewSocialUser("Ravi", "fb-ravi");
    const auto table = TableWithInvitation(asha, "fb-ravi");
    ASSERT_EQ(manager->InvitationsOf(ravi).size(), 1u);
    EXPECT_TRUE(manager->MayJoin(table, ravi));

    // One second more than the 60 s an invitation lasts.
    clock.Advance(61);
    EXPECT_FALSE(manager->MayJoin(table, ravi));
    EXPECT_EQ(manager->JoinRefusal(table, ravi), "not_invited_to_private_table");
    // The expired invitation is still on record here, so the accept can name the reason. The
    // status is the text "false", not a boolean.
    const Json ack = manager->RespondToInvitation(ravi, table, true);
    EXPECT_EQ(ack.value("status", ""), "false");
    EXPECT_EQ(ack.value("message", ""), "invitation_expired");
    // 0 means no seat: the late accept has not seated him.
    EXPECT_EQ(manager->PlayerIdOf(table, ravi), 0);
    EXPECT_TRUE(manager->InvitationsOf(ravi).empty());

    // Once the listing has dropped an expired invitation, an accept finds none.
    const auto again = TableWithInvitation(asha, "fb-ravi");
    // Here the list is read between expiry and accept. Reading it drops the expired invitation, so
    // the accept meets nothing and gets the general refusal, unlike the first time.
    clock.Advance(61);
    EXPECT_TRUE(manager->InvitationsOf(ravi).empty());
    EXPECT_EQ(manager->RespondToInvitation(ravi, again, true).value("message", ""),
              "not_invited_to_private_table");
    EXPECT_EQ(manager->PlayerIdOf(again, ravi), 0);
}

TEST_F(PrivateTableManagerTest, ARestartedManagerBringsBackTheTableItsOwnerAndItsInvitation) {
    config->friendships = {{"fb-asha", "fb-ravi"}};
    StartPersistent();
    const auto asha = NewSocialUser("Asha", "fb-asha");
    const auto ravi = NewSocialUser("Ravi", "fb-ravi");
    const auto table = TableWithInvitation(asha, "fb-ravi");
    // A declined one of another table goes and leaves its table as it was.
    const auto other = NewSocialUser("Dev", "fb-dev");
    config->friendships.emplace_back("fb-dev", "fb-ravi");
    const auto declined = TableWithInvitation(other, "fb-ravi");
    // A declined invitation is answered with null and not with a status object.
    EXPECT_TRUE(manager->RespondToInvitation(ravi, declined, false).is_null());
    EXPECT_GT(manager->PlayerIdOf(declined, other), 0);

    // Start() builds the new manager before the assignment would destroy the old one. Resetting
    // first keeps two managers from working on the same database at once.
    manager.reset();
    StartPersistent();
    ASSERT_TRUE(manager->HasTable(table));
    EXPECT_GT(manager->PlayerIdOf(table, asha), 0) << "the owner is seated again";
    const Json list = manager->InvitationsOf(ravi);
    // One invitation and not two: the declined one must not come back with the restart.
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0].value("table_id", 0), table);
    const Json ack = manager->RespondToInvitation(ravi, table, true);
    EXPECT_EQ(ack.value("status", ""), "true") << ack.dump();
    EXPECT_GT(ack["data"].value("playerIndex", 0), 0);
    // The seat named in the answer is the one the table really gave him.
    EXPECT_EQ(manager->PlayerIdOf(table, ravi), ack["data"].value("playerIndex", 0));
    // A table made after the restart gets a new number.
    SeatRequest r = Request(NewUser("Mira"));
    // Higher than both earlier tables, so numbering goes on from what the database holds and an
    // old number does not come to mean a new table.
    EXPECT_GT(manager->SeatPlayer(r)->tableId, std::max(table, declined));
}

}  // namespace
}  // namespace mirvo::server::game
