// The server standing a player up ("uiStandup"): the user becomes a watcher and his panels close; for
// another player only that seat clears.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

// Meera (the user, player 3) on seat 0, Aarav (1) on seat 1, Diya (2) on seat 2.
struct ForcedStandUpTest : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                     {{"id", 2}, {"user_id", 102}, {"username", "Diya"}}},
                    1, 3));
        ASSERT_EQ(SeatNames(), (std::vector<std::string>{"3", "1", "2", "User", "User"}));
        ASSERT_TRUE(screen->seats().MyPlayerFound());
    }
    static bool AllChildrenHidden(const Player& p) {
        for (const auto& c : p.seat->children())
            if (c->active) return false;
        return true;
    }
    // A side show between Aarav and Diya, with the chat open.
    void OpenPanels() {
        Event("side-show-request", Json{{"who", 1}, {"whom", 2}, {"whoBalance", 9300}});
        screen->ShowChatPopup();
        ASSERT_TRUE(Shown(screen->Find("chatPopup")));
        ASSERT_TRUE(Shown(screen->Find("sideShowPopup")));
    }
};

TEST_F(ForcedStandUpTest, TheUserStoodUpWatchesWithEveryFreeSeatOfferedAndHisPanelsClosed) {
    OpenPanels();
    Event("uiStandup", Json{{"playerId", 3}});

    EXPECT_EQ(SeatNames(), (std::vector<std::string>{"LeavedUser", "1", "2", "User", "User"}));
    EXPECT_TRUE(AllChildrenHidden(Seat(0)));
    EXPECT_EQ(g->myPlayerIndex, -100);
    EXPECT_EQ(g->myCurrGameState, "watching");
    EXPECT_FALSE(screen->seats().MyPlayerFound());
    EXPECT_EQ(screen->seats().MyPlayer(), nullptr);
    // Free seats, his own among them, offer a seat again; the two players keep theirs.
    for (int i : {0, 3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Sprite(Seat(i).seat), "SeatIn");
        EXPECT_EQ(Seat(i).seat->image->color.a, 1);
        EXPECT_TRUE(Seat(i).seat->button->interactable);
    }
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Seat(i).seat->button->interactable);
        EXPECT_TRUE(Shown(Seat(i).userNameUI));
    }
    EXPECT_FALSE(Shown(screen->Find("backBtn")));
    EXPECT_TRUE(Shown(screen->Find("backBtnDirectGoToLobby")));
    EXPECT_FALSE(Shown(screen->Find("chatBtn")));
    EXPECT_TRUE(Shown(screen->Find("currentGameDataPanel")));
    EXPECT_FALSE(Shown(screen->Find("chatPopup")));
    EXPECT_FALSE(Shown(screen->Find("sideShowPopup")));

    // A free seat tapped now asks to sit in again.
    g->currGameBootAmount = 100;
    screen->OnPlayerSeatBtn(3);
    EXPECT_EQ(Sent("seatInUser"), (std::vector<std::string>{R"({"userId":77,"tableId":52})"}));
}

TEST_F(ForcedStandUpTest, AnotherPlayerStoodUpOnlyClearsHisSeat) {
    const std::string state = g->myCurrGameState;
    Event("uiStandup", Json{{"playerId", 1}});

    EXPECT_EQ(SeatNames(), (std::vector<std::string>{"3", "LeavedUser", "2", "User", "User"}));
    EXPECT_TRUE(AllChildrenHidden(Seat(1)));
    EXPECT_FALSE(AllChildrenHidden(Seat(2)));
    EXPECT_TRUE(Shown(Seat(0).userNameUI));
    EXPECT_EQ(g->myPlayerIndex, 3);
    EXPECT_EQ(g->myCurrGameState, state);
    EXPECT_TRUE(screen->seats().MyPlayerFound());
    EXPECT_EQ(screen->seats().MyPlayer(), &Seat(0));
    EXPECT_TRUE(Shown(screen->Find("chatBtn")));
    // The user is still seated: no seat is offered.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Seat(i).seat->button->interactable) << i;

    // A player on no seat changes no seat.
    Event("uiStandup", Json{{"playerId", 9}});
    EXPECT_EQ(SeatNames(), (std::vector<std::string>{"3", "LeavedUser", "2", "User", "User"}));
    EXPECT_EQ(g->myPlayerIndex, 3);
}

// Two missed turns: the server packs the user out and, with no person left, closes the table. The notice
// says why and stays until the user picks a way on; the lobby way leaves the table, "Play again" asks the
// lobby for a new table after leaving.
TEST_F(ForcedStandUpTest, TheUserPackedOutIsToldWhyAndOfferedTheWayBack) {
    int playAgain = 0;
    screen->leaving().playAgain = [&] {
        EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen) << "the table is left first";
        ++playAgain;
    };
    Event("timer", Json{{"currentPlayerId", 3}});
    Advance(15);
    Event("autoPackedExitUser", Json{{"playerId", 3}});
    Element* notice = screen->Find("standUpNoticePopup");
    ASSERT_TRUE(Shown(notice));
    EXPECT_EQ(Text("standUpNoticeMsgText"), g->GetLangMessage("stood_up_after_missed_turns"_msg));
    EXPECT_NE(Text("standUpNoticeMsgText"), "stood_up_after_missed_turns");
    EXPECT_TRUE(Shown(screen->Find("standUpNoticePlayAgainBtn")));
    // The deal ends without him and nothing more comes: the notice stays.
    Event("roundComplete", Json{{"currentPlayerId", 1}});
    Advance(60);
    EXPECT_TRUE(Shown(notice));
    EXPECT_EQ(g->currentScreenName, ScreenName::GamePlayScreen);

    screen->Find("standUpNoticePlayAgainBtn")->Button().onClick();
    EXPECT_EQ(playAgain, 1);
    EXPECT_FALSE(Shown(notice));
    EXPECT_EQ(Sent("leave").size(), 1u);
}

TEST_F(ForcedStandUpTest, TheNoticeSaysWhyAndOnlyOffersWhatIsPossible) {
    struct Case {
        const char* event;
        int playerId;
        GameMode mode;
        bool playAgainSet;
        const char* message;  // empty: no notice
        bool playAgainShown;
    };
    const Case cases[] = {
        {"autoPackedExitUser", 3, GameMode::PureTeenPatti, true, "stood_up_after_missed_turns", true},
        {"uiStandup", 3, GameMode::VariationsDhamaal, true, "stood_up_not_enough_chips", true},
        // A private table's people come back through its owner's invitation: only the lobby.
        {"autoPackedExitUser", 3, GameMode::PrivateYaarDost, true, "stood_up_after_missed_turns", false},
        // Nothing to ask for a new table with: only the lobby.
        {"autoPackedExitUser", 3, GameMode::PureTeenPatti, false, "stood_up_after_missed_turns", false},
        // Somebody else: no notice.
        {"autoPackedExitUser", 1, GameMode::PureTeenPatti, true, "", false},
        {"uiStandup", 2, GameMode::PureTeenPatti, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.playerId) + " " + c.message);
        g->seating.JoinedTable(52, 3);
        g->gameMode = c.mode;
        screen->leaving().playAgain = c.playAgainSet ? std::function<void()>([] {}) : nullptr;
        Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                     {{"id", 2}, {"user_id", 102}, {"username", "Diya"}}},
                    1, 3));
        Event(c.event, Json{{"playerId", c.playerId}});
        EXPECT_EQ(Shown(screen->Find("standUpNoticePopup")), *c.message != 0);
        if (*c.message) {
            EXPECT_EQ(Text("standUpNoticeMsgText"), g->GetLangMessage(MessageCode{c.message}));
        }
        EXPECT_EQ(Shown(screen->Find("standUpNoticePlayAgainBtn")), c.playAgainShown);
        screen->leaving().HideStoodUpNotice();
    }
}

TEST_F(ForcedStandUpTest, TheLobbyWayLeavesTheTable) {
    Event("autoPackedExitUser", Json{{"playerId", 3}});
    screen->Find("standUpNoticeLobbyBtn")->Button().onClick();
    EXPECT_FALSE(Shown(screen->Find("standUpNoticePopup")));
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
    EXPECT_EQ(Sent("leave").size(), 1u);
}

}  // namespace
}  // namespace mirvo::test
