// Animations one client asks the server to show on every client, and players moved to another table.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

// Seats three players before each test: the user at server seat 3, Aarav at 1 and Diya at 2.
struct BroadcastTest : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                     {{"id", 2}, {"user_id", 102}, {"username", "Diya"}}},
                    1, 3));
    }
    // Collects the amount boxes now on display. Inactive elements of the same name are left out,
    // so an empty result means no box is in flight.
    std::vector<Element*> WinnerBoxes() {
        std::vector<Element*> out;
        screen->cam->ForEach([&](Element& e) {
            if (e.name == "winningAmountBox" && e.active) out.push_back(&e);
        });
        return out;
    }
};

TEST_F(BroadcastTest, AWinnersAmountFliesToHisSeatAndMalformedOnesDoNothing) {
    // The outer playerIndex is the seat that asked for the animation, and the winner is named
    // inside animData. Here seat 3 asks for a box that flies to seat 1.
    Event("animationBroadcast", Json{{"playerIndex", 3},
                                     {"animationType", "WinnerAmountBoxAnim"},
                                     {"animData", {{"winnerPlayerIndex", 1}, {"winningAmount", 4500}}}});
    ASSERT_EQ(WinnerBoxes().size(), 1u);
    EXPECT_EQ(Text(WinnerBoxes()[0]->Child(0)), "$4,500");
    EXPECT_EQ(screen->roundEnd().SplitWinner(), screen->FindSeat(1));
    Advance(5);
    EXPECT_TRUE(WinnerBoxes().empty()) << "the box goes once it has landed";

    // Four broken forms: a winner seat nobody sits at, animData that is text, a type that is a
    // number, and a seat index that is text with no animData at all.
    for (const Json& anim :
         {Json{{"playerIndex", 3},
               {"animationType", "WinnerAmountBoxAnim"},
               {"animData", {{"winnerPlayerIndex", 8}}}},
          Json{{"playerIndex", 3}, {"animationType", "WinnerAmountBoxAnim"}, {"animData", "x"}},
          Json{{"playerIndex", 3}, {"animationType", 12}, {"animData", Json::object()}},
          Json{{"playerIndex", "a"}, {"animationType", "ShowActionAnim"}}}) {
        Event("animationBroadcast", anim);
        EXPECT_TRUE(WinnerBoxes().empty()) << anim.dump();
    }
}

TEST_F(BroadcastTest, APlayerMovedToAnotherTableLeavesHisSeatButTheUserNever) {
    Event("leaveSwitchedPlayer", Json{{"userId", 102}, {"table_id", 60}});
    Player* diya = nullptr;
    // The seat is searched by userName because leaving resets its user id and index but keeps this
    // field, while Name() changes to "LeavedUser".
    for (Player& p : screen->seats().Seats())
        if (p.userName == "Diya") diya = &p;
    ASSERT_NE(diya, nullptr);
    EXPECT_EQ(diya->userId, 0);
    EXPECT_EQ(diya->playerIndex, -100);
    EXPECT_EQ(diya->Name(), "LeavedUser");
    EXPECT_FALSE(diya->IsOccupied());

    // User 77 is the player on this client, so the same event must leave seat 0 as it was.
    Event("leaveSwitchedPlayer", Json{{"userId", 77}, {"table_id", 60}});
    EXPECT_EQ(Seat(0).userId, 77) << "the user's own move is the connection's business";
    EXPECT_EQ(Seat(0).Name(), "3");
}

}  // namespace
}  // namespace mirvo::test
