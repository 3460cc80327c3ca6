// Hostile table input against the real server process: dealer messages from a watcher, of texts no client
// sends or naming others, and stake multiples that are not whole numbers from 1 up. Each is refused, the
// table goes on and chips are conserved.
#include "Probe.h"

#include <QtCore/QTemporaryDir>

#include <memory>
#include <string>

namespace mirvo::testing {
namespace {

// Alice holds a seat, while Mallory only joins the table's namespace. Each refused message must
// come back with its own reason. One accepted message follows, and the watcher's count of relayed
// messages then shows that none of the refused ones went out before it.
TEST(TableInputProbe, DealerMessagesComeOnlyFromSeatedPlayersWithTheClientsTexts) {
    EnsureApp();
    QTemporaryDir tmp;
    ServerProcess server(tmp.path(),
                         {{"realtime", {{"betweenDealsSeconds", 0.3}, {"botThinkSeconds", 0.05}}}});
    ASSERT_TRUE(server.Start()) << server.Log();
    const Guest alice = NewGuest(server, "Alice");
    const Guest mallory = NewGuest(server, "Mallory");
    const Seated seat = SeatAtTable(server, alice);
    ASSERT_GT(seat.tableId, 0);
    TableChannel seated(server.port(), alice.token, seat.tableId);
    TableChannel watcher(server.port(), mallory.token, seat.tableId);
    ASSERT_TRUE(seated.Joined() && watcher.Joined()) << server.Log();
    seated.Emit("assignSocket", {{"userId", alice.id}, {"playerIndex", seat.playerIndex}});
    // No playerIndex here: Mallory never asked for a seat, so she can only listen.
    watcher.Emit("assignSocket", {{"userId", mallory.id}});

    struct Case {
        TableChannel* from;
        Json payload;
        const char* refusal;
    };
    // The first payload uses a text that is accepted from a seated player, so only the missing
    // seat can refuse it. The last two keep that same text, which leaves name1 as the reason: once
    // for control characters, once for 101 letters.
    const Case cases[] = {
        {&watcher,
         {{"msg", "@@_will_join_from_new_round"},
          {"name1", "Alice has been banned"},
          {"isDisplayOnTop", true}},
         "not_seated"},
        {&seated, {{"msg", "Alice has been banned"}, {"name1", ""}, {"name2", ""}}, "unknown_dealer_message"},
        {&seated, {{"msg", 7}}, "invalid_payload"},
        {&seated, {{"msg", "changed_pvt_table_with_all_variations"}}, "not_the_owner"},
        {&seated, {{"msg", "@@_will_join_from_new_round"}, {"name1", "Alice\n\x1b[2J"}}, "invalid_payload"},
        {&seated,
         {{"msg", "@@_will_join_from_new_round"}, {"name1", std::string(101, 'a')}},
         "invalid_payload"},
    };
    for (const Case& c : cases) {
        const Json ack = c.from->Emit("dealerMsg", c.payload);
        // The defaults are the opposite of what is expected, so an ack without the field fails the
        // check instead of passing by accident.
        EXPECT_EQ(ack.value("status", true), false) << c.payload.dump();
        EXPECT_EQ(ack.value("message", std::string()), c.refusal) << c.payload.dump();
    }
    // The client's own message is relayed, naming the sender whatever he wrote.
    const Json ok = seated.Emit("dealerMsg", {{"msg", "@@_will_join_from_new_round"},
                                              {"name1", "Someone else"},
                                              {"name2", ""},
                                              {"isDisplayOnTop", false}});
    EXPECT_EQ(ok.value("status", false), true) << ok.dump();
    // The relay reaches the watcher on another connection than the sender's ack, so it has to be
    // waited for.
    ASSERT_TRUE(watcher.WaitForEvent("dealerMsg")) << server.Log();
    const auto relayed = watcher.Events("dealerMsg");
    ASSERT_EQ(relayed.size(), 1u) << "only the accepted message reached the table";
    EXPECT_EQ(relayed[0].value("msg", std::string()), "@@_will_join_from_new_round");
    // Sent as "Someone else", it must arrive as "Alice": the name comes from the sender's seat,
    // not from the payload.
    EXPECT_EQ(relayed[0].value("name1", std::string()), "Alice");
    EXPECT_TRUE(server.Running());
    EXPECT_TRUE(ChipsConserved(server.DbPath()));
}

// Tries each bad multiple during one and the same turn, compares the account before and after, and
// then stakes a valid multiple to show that the turn was still his.
TEST(TableInputProbe, StakeMultiplesThatAreNotWholeNumbersFromOneAreRefused) {
    EnsureApp();
    QTemporaryDir tmp;
    // A turn of 3600 seconds cannot run out while the ten bad values are tried one after another.
    ServerProcess server(
        tmp.path(),
        {{"realtime",
          {{"turnSeconds", 3600}, {"betweenDealsSeconds", 0.3}, {"botThinkSeconds", 0.05}, {"seed", 5}}}});
    ASSERT_TRUE(server.Start()) << server.Log();
    const Guest g = NewGuest(server, "Multiplier");
    const Seated seat = SeatAtTable(server, g);
    TableChannel channel(server.port(), g.token, seat.tableId);
    ASSERT_TRUE(channel.Joined()) << server.Log();
    channel.Emit("assignSocket", {{"userId", g.id}, {"playerIndex", seat.playerIndex}});
    const int me = seat.playerIndex;
    // Waits until the turn timer names this player; before that, an action could be refused for
    // being out of turn and not for its multiple.
    ASSERT_TRUE(channel.WaitForEvent("timer", [me](const Json& t) { return t.value("playerId", 0) == me; }))
        << server.Log();
    // Read only once his turn has begun, when his boot is already booked, so a later difference
    // would come from a stake.
    const long long before =
        QueryNumber(server.DbPath(), "SELECT balance FROM users WHERE id = " + std::to_string(g.id));
    // Covers text that is no number or only starts like one, values out of range, a fraction, null
    // and an array. 1001 is a whole number above 1 and must be refused too, so there is also an
    // upper bound.
    for (const Json& x : {Json("NaN"), Json(1e308), Json(-1), Json(0), Json(2.5), Json("1e3x"), Json(1001),
                          Json("Infinity"), Json(nullptr), Json::array({2})}) {
        const Json ack = channel.Emit("action", {{"playerId", me}, {"action", "blind"}, {"xFactor", x}});
        EXPECT_EQ(ack.value("message", std::string()), "invalid_x_factor") << x.dump() << " " << ack.dump();
    }
    EXPECT_EQ(QueryNumber(server.DbPath(), "SELECT balance FROM users WHERE id = " + std::to_string(g.id)),
              before)
        << "no refused multiple was staked";
    // A whole multiple given as text is taken as the number.
    const Json taken = channel.Emit("action", {{"playerId", me}, {"action", "blind"}, {"xFactor", "1"}});
    EXPECT_EQ(taken.value("status", false), true) << taken.dump();
    EXPECT_TRUE(server.Running());
    EXPECT_TRUE(ChipsConserved(server.DbPath()));
}

}  // namespace
}  // namespace mirvo::testing
