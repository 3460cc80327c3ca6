// Database faults against the real server process on a real SQLite file: another process holding the write
// lock across a deal start and across an action, a read-only and a full database, an account emptied by an
// administrator in the middle of a deal. Each is refused, the server stays up, the table goes on and the
// audit finds every chip where it belongs.
#include "Probe.h"

#include <QtCore/QTemporaryDir>

#include <memory>
#include <string>

namespace mirvo::testing {
namespace {

using ::testing::HasSubstr;

// Quick tables whose person is waited for: his turn never runs out.
Json Tables(double betweenDeals = 0.3, double turnSeconds = 3600, double timeScale = 1) {
    return {{"realtime",
             {{"turnSeconds", turnSeconds},
              {"betweenDealsSeconds", betweenDeals},
              {"botThinkSeconds", 0.05},
              {"autoPackLimit", 100},
              {"timeScale", timeScale},
              {"seed", 21}}}};
}

class DbFaultsProbe : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(tmp.isValid());
    }
    void Start(Json config = Tables(), QStringList args = {}) {
        server = std::make_unique<ServerProcess>(tmp.path(), std::move(config), std::move(args));
        ASSERT_TRUE(server->Start()) << server->Log();
    }
    QString Db() const { return tmp.path() + "/server.db"; }
    // The person's stakes held by an open deal.
    long long OpenStakes(long long userId) const {
        return QueryNumber(Db(), "SELECT COALESCE(SUM(amount), 0) FROM open_deal_stakes WHERE user_id = " +
                                     std::to_string(userId));
    }
    // Seated with his channel open, at his first turn.
    std::unique_ptr<TableChannel> AtMyTurn(const Guest& g, Seated& seat) {
        seat = SeatAtTable(*server, g);
        auto channel = std::make_unique<TableChannel>(server->port(), g.token, seat.tableId);
        if (!channel->Joined()) {
            ADD_FAILURE() << "namespace not joined\n" << server->Log();
            return channel;
        }
        channel->Emit("assignSocket", {{"userId", g.id}, {"playerIndex", seat.playerIndex}});
        const int me = seat.playerIndex;
        if (!channel->WaitForEvent("timer", [me](const Json& t) { return t.value("playerId", 0) == me; }))
            ADD_FAILURE() << "no turn came\n" << server->Log();
        return channel;
    }
    Json Act(TableChannel& channel, int me, const std::string& action, const Json& xFactor = 1) {
        return channel.Emit("action", {{"playerId", me}, {"action", action}, {"xFactor", xFactor}});
    }

    QTemporaryDir tmp;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(DbFaultsProbe, ALockAcrossADealStartPostponesTheDeal) {
    Start();
    const Guest g = NewGuest(*server, "Lockwood");
    WriteLock lock(Db());
    const Seated seat = SeatAtTable(*server, g);  // seating reads only
    ASSERT_GT(seat.tableId, 0);
    ASSERT_TRUE(WaitUntil([&] {
        return server->Log().find("deal not started at table") != std::string::npos;
    })) << server->Log();
    Hold(1500);  // several starts fail while the lock is held
    EXPECT_TRUE(server->Running());
    EXPECT_TRUE(server->Get("/ws/me/profile", g.token).ok()) << "reads go on beside the lock";
    EXPECT_THAT(server->Log(), HasSubstr("database is locked"));
    EXPECT_EQ(OpenStakes(g.id), 0) << "nothing was staked while the ledger could not take it";
    lock.Release();
    ASSERT_TRUE(WaitUntil([&] { return OpenStakes(g.id) == 1000; })) << server->Log();
    EXPECT_THAT(server->Log(), HasSubstr("deals again after"));
    EXPECT_THAT(server->Log(), ::testing::Not(HasSubstr("terminate")));
    EXPECT_TRUE(ChipsConserved(Db()));
}

TEST_F(DbFaultsProbe, ALockAcrossAnActionRefusesItAndTheTableGoesOn) {
    Start();
    const Guest g = NewGuest(*server, "Actor");
    Seated seat;
    auto channel = AtMyTurn(g, seat);
    ASSERT_FALSE(HasFailure());
    const long long staked = OpenStakes(g.id);
    {
        WriteLock lock(Db());
        const Json refused = Act(*channel, seat.playerIndex, "blind");
        ASSERT_TRUE(refused.is_object()) << server->Log();
        EXPECT_EQ(refused.value("status", true), false);
        EXPECT_EQ(refused.value("message", std::string()), "server_busy");
        EXPECT_EQ(OpenStakes(g.id), staked);
        // Packing moves no chips: taken under the lock. The bots then play the deal out, and its
        // settlement waits for the ledger (or the deal is called off, every stake returned).
        const Json packed = Act(*channel, seat.playerIndex, "packed");
        EXPECT_EQ(packed.value("status", false), true) << packed.dump();
        Hold(1000);
        EXPECT_TRUE(server->Running());
    }
    const std::size_t deals = channel->Count("roundInit");
    ASSERT_TRUE(channel->WaitForEvent("roundInit", {}, deals)) << "no deal after the lock\n" << server->Log();
    EXPECT_TRUE(server->Running());
    EXPECT_TRUE(ChipsConserved(Db()));
}

TEST_F(DbFaultsProbe, AnAccountEmptiedMidDealCannotStakeAndNoChipAppears) {
    Start();
    const Guest g = NewGuest(*server, "Emptied");
    Seated seat;
    auto channel = AtMyTurn(g, seat);
    ASSERT_FALSE(HasFailure());
    auto [code, out] =
        RunServerCommand({"--db", Db(), "--", "admin", "set-balance", QString::number(g.id), "0"});
    ASSERT_EQ(code, 0) << out;
    for (const char* action : {"blind", "raise"}) {
        const Json refused = Act(*channel, seat.playerIndex, action);
        EXPECT_EQ(refused.value("message", std::string()), "not_enough_balance") << action << refused.dump();
    }
    EXPECT_TRUE(channel->WaitForEvent("notEnoughBalance"));
    EXPECT_EQ(Act(*channel, seat.playerIndex, "packed").value("status", false), true);
    ASSERT_TRUE(channel->WaitForEvent("roundComplete")) << server->Log();
    // The next deal stands him up: his account no longer covers the boot.
    EXPECT_TRUE(channel->WaitForEvent("uiStandup")) << server->Log();
    EXPECT_EQ(QueryNumber(Db(), "SELECT balance FROM users WHERE id = " + std::to_string(g.id)), 0);
    EXPECT_THAT(server->Log(), ::testing::Not(HasSubstr("ledger refused a table posting")));
    EXPECT_TRUE(ChipsConserved(Db()));
}

TEST_F(DbFaultsProbe, AReadOnlyDatabaseRefusesWritesWithAMessageAndServesReads) {
    Start();
    const Guest g = NewGuest(*server, "Reader");
    server->Stop();
    Start(Tables(3), {"--read-only"});
    auto guest = server->Post("/ws/guestuser", {{"device_unique_id", "device-new"}, {"username", "New"}});
    EXPECT_FALSE(guest.ok());
    EXPECT_EQ(guest.message(), "server_cannot_save");
    EXPECT_TRUE(server->Get("/ws/me/profile", g.token).ok());
    EXPECT_TRUE(server->Get("/ws/me/generalsettings", g.token).ok());
    const Seated seat = SeatAtTable(*server, g);
    ASSERT_GT(seat.tableId, 0);
    TableChannel channel(server->port(), g.token, seat.tableId);
    ASSERT_TRUE(channel.Joined());
    channel.Emit("assignSocket", {{"userId", g.id}, {"playerIndex", seat.playerIndex}});
    // The deal cannot be recorded: it is not dealt, and the table says why.
    ASSERT_TRUE(channel.WaitForEvent("dealerMsg", [](const Json& m) {
        return m.value("msg", std::string()) == "server_cannot_save";
    })) << server->Log();
    EXPECT_EQ(channel.Count("roundInit"), 0u);
    EXPECT_TRUE(server->Running());
    EXPECT_THAT(server->Log(), HasSubstr("deal not started at table"));
    server->Stop();
    EXPECT_TRUE(ChipsConserved(Db()));
}

TEST_F(DbFaultsProbe, AFullDatabaseRefusesTheDealsItCannotRecordAndStaysUp) {
    Start();
    const Guest g = NewGuest(*server, "Filler");
    server->Stop();
    // The database may not grow any more: writes that need a new page fail as on a full disk.
    const long long pages = QueryNumber(Db(), "PRAGMA page_count");
    ASSERT_GT(pages, 0);
    Json config = Tables(0.05, 0.2, 0.2);
    config["databaseMaxPages"] = pages;
    config["requestLimits"] = {{"newAccountsPerAddress", 0}};  // the guests below all come from one address
    Start(config);
    const Seated seat = SeatAtTable(*server, g);
    ASSERT_GT(seat.tableId, 0);
    ASSERT_TRUE(
        WaitUntil([&] { return server->Log().find("database or disk is full") != std::string::npos; }, 60000))
        << server->Log();
    Hold(500);
    EXPECT_TRUE(server->Running());
    EXPECT_TRUE(server->Get("/ws/me/profile", g.token).ok());
    // New accounts fit in the last free room of their pages for a while; then they are refused, clearly.
    std::string refusal;
    for (int i = 0; i < 200 && refusal.empty(); ++i) {
        auto r = server->Post("/ws/guestuser", {{"device_unique_id", "device-late-" + std::to_string(i)},
                                                {"username", "Late"}});
        if (!r.ok()) refusal = r.message();
    }
    EXPECT_EQ(refusal, "server_cannot_save");
    EXPECT_THAT(server->Log(), ::testing::Not(HasSubstr("terminate")));
    server->Stop();
    EXPECT_TRUE(ChipsConserved(Db()));
}

}  // namespace
}  // namespace mirvo::testing
