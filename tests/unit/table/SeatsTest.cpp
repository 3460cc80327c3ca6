// Seats: chip stacks, taking a seat, seat-in replies and broadcasts, standing up and players leaving.

#include "TableFixture.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo::test {
namespace {

// Follows a player's way onto a seat and off it again, for the user and for others. Most tests
// draw a record with Init, then press a seat button or send a server event, and read the seat's
// name, picture and buttons. Two things decide the outcome: the seat number held in g->seating,
// where 0 makes the user a watcher, and the seat's name, which is the player's id when taken,
// "User" when empty and "LeavedUser" after a player has gone. The seating must be set before Init,
// since drawing the record depends on it.
Json ThreePlayers() {
    return Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                   {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                   {{"id", 2}, {"user_id", 102}, {"username", "Diya"}}},
                  3, 1);
}

TEST_F(TableTest, TheChipStackFollowsTheBalanceBands) {
    // The limits at 10,000, 50,000 and 100,000,000 are tested from both sides: 9,999 still gives
    // ChipStack1 and 10,000 already gives ChipStack2.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "ChipStack1"},           {9'999, "ChipStack1"},     {10'000, "ChipStack2"},
        {49'999, "ChipStack2"},      {50'000, "ChipStack3"},    {100'000, "ChipStack4"},
        {1'000'000, "ChipStack5"},   {5'000'000, "ChipStack6"}, {99'999'999, "ChipStack7"},
        {100'000'000, "ChipStack8"},
    };
    for (const auto& [balance, sprite] : cases) {
        SCOPED_TRACE(balance);
        Seat(1).balance = balance;
        screen->seats().SetPlayerChipsStackImage(Seat(1));
        EXPECT_EQ(Sprite(Seat(1).chipStackImage), sprite);
        // Choosing the picture must not also show it; the image stays hidden.
        EXPECT_FALSE(Shown(Seat(1).chipStackImage));
    }
}

TEST_F(TableTest, JoiningTakesSeatZeroAndALeftSeatCountsAsEmpty) {
    g->seating.SeatAssigned(0);
    Init(Record({{{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                 {{"id", 2}, {"user_id", 102}, {"username", "Diya"}}},
                1, 1));
    // Entries 0 and 1 sit on seats 0 and 1 for a watcher; seat 0 is taken, seat 2 is the first free one.
    g->seating.SeatAssigned(4);
    // Seats are searched from 0 up. The seat found, 2, and the number assigned, 4, are separate
    // values: the first becomes myPlayerSeatIndex and the second the seat's name.
    screen->FindEmptySeatAndSeatInPlayer();
    EXPECT_EQ(g->myPlayerSeatIndex, 2);
    EXPECT_EQ(Seat(2).Name(), "4");
    // The record has no entry for the user, so his name and chips come from his own data.
    EXPECT_EQ(Text(Seat(2).userNameUI), "Meera");
    EXPECT_EQ(Text(Seat(2).userTotalChipsAmount), "$25,000");
    EXPECT_EQ(screen->seats().MyPlayer(), &Seat(2));
    // Asking again finds the user already seated and changes nothing.
    screen->FindEmptySeatAndSeatInPlayer();
    EXPECT_EQ(g->myPlayerSeatIndex, 2);

    // The player of seat 0 leaves: his seat is free again, for joining and for the seat buttons.
    Event("leave", Json{{"playerId", 1}, {"userId", 101}, {"userName", "Aarav"}, {"playerCount", 2}});
    EXPECT_EQ(Seat(0).Name(), "LeavedUser");
    EXPECT_EQ(Text(screen->Find("dealerMsgTextTop")), "Aarav has left the table.");
    g->seating.SeatAssigned(0);
    // The user is taken off seat 2 by hand. Otherwise the next call would find him already seated
    // and keep him there instead of trying seat 0.
    Seat(2).seat->name = "User";
    Seat(2).userId = 0;
    screen->FindEmptySeatAndSeatInPlayer();
    EXPECT_EQ(g->myPlayerSeatIndex, 0);
}

// A tap only asks for the seat; the user gets it when the server's reply arrives. Seats 0 to 2 are
// taken by the record, which leaves 3 and 4 free.
TEST_F(TableTest, AWatcherTapsAFreeSeatAndTheGrantSeatsHim) {
    g->seating.SeatAssigned(0);
    store.SetString(keys::userLastClickedBtnType.name, "fbBtn");
    Init(ThreePlayers());
    EXPECT_EQ(g->myCurrGameState, "watching");
    EXPECT_EQ(Sprite(Seat(4).seat), "SeatIn");
    EXPECT_TRUE(Seat(4).seat->button->interactable);
    EXPECT_FALSE(Seat(0).seat->button->interactable);

    // The boot must be within the user's means, or the tap opens the chips popup instead of
    // sending the request.
    g->currGameBootAmount = 100;
    screen->OnPlayerSeatBtn(4);
    EXPECT_EQ(Sent("seatInUser"), (std::vector<std::string>{R"({"userId":77,"tableId":52})"}));
    // The status is the text "true", not a boolean. The playerIndex of 5 becomes the user's id at
    // the table and the name of seat 4.
    Event("seatInServerResponse", Json{{"status", "true"}, {"userId", 77}, {"playerIndex", 5}});
    EXPECT_EQ(g->myPlayerIndex, 5);
    EXPECT_EQ(Seat(4).Name(), "5");
    // A seated player gets the normal back button in place of the watcher's direct way to the
    // lobby.
    EXPECT_TRUE(Shown(screen->Find("backBtn")));
    EXPECT_FALSE(Shown(screen->Find("backBtnDirectGoToLobby")));
}

TEST_F(TableTest, ASeatTapWithTooFewChipsOpensTheChipsPopupAndSendsNothing) {
    g->seating.SeatAssigned(0);
    Init(ThreePlayers());
    // A boot of 50,000 is more than the 25,000 the user owns, while the 100 of the test above let
    // the same tap through.
    g->currGameBootAmount = 50'000;
    screen->OnPlayerSeatBtn(4);
    EXPECT_TRUE(Shown(screen->Find("getMoreChipsPopup")));
    EXPECT_TRUE(Sent("seatInUser").empty());
}

TEST_F(TableTest, OtherPlayersJoiningAreShownUntilTheNextDeal) {
    Init(ThreePlayers());
    // The user and two others fill seats 0 to 2, so the newcomer with id 4 lands on seat 3.
    Event("seatInPlayerBroadcast",
          Json{{"userId", 108}, {"playerIndex", 4}, {"userName", "Rohan"}, {"avatar", "GuestProfilePic_8"}});
    EXPECT_EQ(Seat(3).Name(), "4");
    EXPECT_EQ(Text(Seat(3).userNameUI), "Rohan");
    EXPECT_EQ(Text(Seat(3).userTotalChipsAmount), "$0");
    EXPECT_EQ(Sprite(Seat(3).profilePic), "GuestProfilePic_8");
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), "Rohan will join from the next round.");
    // The same user again redraws the same seat; the user's own broadcast is ignored.
    Event("seatInPlayerBroadcast", Json{{"userId", 108}, {"playerIndex", 4}, {"userName", "Rohan K"}});
    EXPECT_EQ(Text(Seat(3).userNameUI), "Rohan K");
    // Seat 4 still being empty shows that the repeated broadcast was matched to Rohan's seat and
    // did not take another.
    EXPECT_EQ(Seat(4).Name(), "User");
    Event("seatInPlayerBroadcast", Json{{"userId", 77}, {"playerIndex", 3}, {"userName", "Meera"}});
    EXPECT_EQ(Seat(4).Name(), "User");
    // A refused seat-in tells the user.
    Event("seatInServerResponse", Json{{"status", "false"}});
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), g->GetLangMessage("cant_play_table_seat_full"_msg));
}

// Picture 99 does not exist, so the image is hidden; picture 6 on the other seat shows that valid
// names still work.
TEST_F(TableTest, AGuestPictureNameThatMatchesNoPictureLeavesTheSeatWithout) {
    Init(Record({{{"id", 3}, {"user_id", 77}, {"avatar", "GuestProfilePic_99"}},
                 {{"id", 1}, {"user_id", 101}, {"avatar", "GuestProfilePic_6"}}},
                3, 1));
    EXPECT_FALSE(Shown(Seat(0).profilePic));
    EXPECT_EQ(Sprite(Seat(1).profilePic), "GuestProfilePic_6");
}

TEST_F(TableTest, StandingUpAndBeingAutoPackedMakeTheUserAWatcher) {
    Init(ThreePlayers());
    screen->OnStandUp();
    // The user becomes a watcher as soon as the request is sent, with no reply needed.
    EXPECT_EQ(Sent("stand-up"), (std::vector<std::string>{R"({"playerId":3})"}));
    EXPECT_EQ(g->myCurrGameState, "watching");
    EXPECT_TRUE(Shown(screen->Find("backBtnDirectGoToLobby")));

    // Drawing the record again puts the user back on seat 0, so the second way out starts from a
    // seated player.
    Init(ThreePlayers());
    Event("autoPackedExitUser", Json{{"playerId", 3}});
    EXPECT_EQ(Seat(0).Name(), "LeavedUser");
    // -100 stands for having no place at the table.
    EXPECT_EQ(g->myPlayerIndex, -100);
    EXPECT_EQ(g->myCurrGameState, "watching");
    EXPECT_FALSE(screen->seats().MyPlayerFound());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The seat-in picture is put on taken seats too, so it does not tell whether a seat is
        // free; the button state does.
        EXPECT_EQ(Sprite(Seat(i).seat), "SeatIn");
    }
    EXPECT_TRUE(Seat(0).seat->button->interactable);
    EXPECT_TRUE(Seat(3).seat->button->interactable);
}

TEST_F(TableTest, ALeaveRecordWithoutACountOnlyClearsTheSeat) {
    Init(ThreePlayers());
    // Name and count arrive as the text "null". The seat is cleared by playerId alone, and no
    // farewell appears on the top bar.
    Event("standUpUser", Json{{"playerId", 1}, {"userName", "null"}, {"playerCount", "null"}});
    EXPECT_EQ(Seat(1).Name(), "LeavedUser");
    EXPECT_FALSE(Shown(screen->Find("dealerMsgBarTop")));
    EXPECT_FALSE(Shown(Seat(1).profilePic));
    // Another player's departure leaves the user's own index untouched.
    EXPECT_EQ(g->myPlayerIndex, 3);
}

}  // namespace
}  // namespace mirvo::test
