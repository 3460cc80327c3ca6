// The side-show popup as the asker, the asked player and a watcher see it, and what closes it.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

Json Card(int rank, int suit) {
    return {{"rank", rank}, {"suit", suit}, {"visibility", 1}, {"isJoker", false}, {"isBurst", false}};
}

// Seat 1 (Aarav) asks seat 2 (Diya); the user Meera sits at 3 unless a case moves her.
struct SideShowTest : TableTest {
    // Meera's record comes first although her player id is 3. Events and SeatOf go by these ids,
    // not by the position of a seat on the screen.
    void Seat3Players() {
        Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                     {{"id", 2}, {"user_id", 102}, {"username", "Diya"}}},
                    1, 3));
    }
    // The balance of 9300 is checked later: a request also updates what the asker's seat holds.
    void Request(int who, int whom) {
        Event("side-show-request", Json{{"who", who}, {"whom", whom}, {"whoBalance", 9300}});
    }
    // The hands are keyed by player id written as a string, with three cards of rank 14 for the
    // asker and of rank 5 for the asked player. The winner is passed separately and is not worked
    // out from the hands.
    static Json Result(int winner, int who, int whom) {
        auto entry = [](int rank) {
            return Json{{"playerHands", Json::array({Card(rank, 0), Card(rank, 1), Card(rank, 2)})},
                        {"finalHands", {{"cards", Json::array()}, {"modifiedHand", "false"}}}};
        };
        return {{"winnerPlayerId", winner},
                {"cards", {{std::to_string(who), entry(14)}, {std::to_string(whom), entry(5)}}}};
    }
    // The result of FindSeat is dereferenced unchecked, so use this only for a player who is
    // seated: 1, 2 or 3 after Seat3Players.
    Player& SeatOf(int playerIndex) { return *screen->FindSeat(playerIndex); }
    // One visible slot is enough for true, so a false result proves that the whole hand is hidden.
    bool CardsShown(int playerIndex) {
        for (CardSlot& s : SeatOf(playerIndex).allCards.allCardsList)
            if (Shown(s.card)) return true;
        return false;
    }
};

// One row of the table below. The fields ending in an underscore are player ids, buttons also
// decides whether the notify sound is expected, and cardsSeen applies to both hands of the pair.
struct Viewpoint {
    const char* who;
    int who_, whom_;  // the side show's seats; the user is seat 3
    const char* msgKey;
    bool buttons;
    bool cardsSeen;
};

TEST_F(SideShowTest, EachViewpointGetsItsMessageAndOnlyThePairSeesTheCards) {
    const Viewpoint cases[] = {
        {"asker", 3, 1, "sideshow_msg_for_who", false, true},
        {"asked", 1, 3, "sideshow_msg_for_whom", true, true},
        {"watcher", 1, 2, "sideshow_msg_for_others", false, false},
    };
    for (const Viewpoint& c : cases) {
        SCOPED_TRACE(c.who);
        // The framework has already run SetUp once and will run TearDown after the body, so each
        // case first tears down and then sets up to keep the calls paired. Without the fresh
        // table, a seat packed in one case would carry over into the next.
        TearDown();
        SetUp();
        Seat3Players();
        // Clears what the setup may have played, so the last sound checked below belongs to the
        // request.
        sounds.clear();
        Request(c.who_, c.whom_);
        ASSERT_TRUE(Shown(screen->Find("sideShowPopup")));
        const std::string asker = SeatOf(c.who_).userName, asked = SeatOf(c.whom_).userName;
        std::string expected = g->GetLangMessage(MessageCode(c.msgKey));
        MessageArgs names;
        names.firstUser = asker;
        // The asked player's message names only the asker; the other two messages name both
        // players.
        if (std::string(c.msgKey) != "sideshow_msg_for_whom") names.secondUser = asked;
        EXPECT_EQ(Text(screen->Find("sideShowPopupMsgText")), ReplacePlaceholders(expected, names));
        EXPECT_EQ(Shown(screen->Find("SideShowButtons")), c.buttons);
        EXPECT_EQ(!sounds.empty() && sounds.back() == "notifySound", c.buttons);
        EXPECT_TRUE(Shown(SeatOf(c.who_).sideShowRequestedImage));
        EXPECT_TRUE(Shown(SeatOf(c.whom_).sideShowWaitingImage));
        EXPECT_EQ(SeatOf(c.who_).balance, 9300);
        EXPECT_FALSE(Shown(screen->Find("chatBtn")));
        EXPECT_FALSE(Shown(screen->Find("backBtn")));

        // The asker is passed as the winner in all three cases, so the asked seat is the one that
        // must be packed. For the watcher, player 1 beats player 2.
        Event("side-show-server-response", Result(c.who_, c.who_, c.whom_));
        EXPECT_EQ(CardsShown(c.who_), c.cardsSeen);
        EXPECT_EQ(CardsShown(c.whom_), c.cardsSeen);
        Player& loser = SeatOf(c.whom_);
        Player& winner = SeatOf(c.who_);
        EXPECT_TRUE(Shown(loser.sideShowCrossImage));
        EXPECT_EQ(Text(loser.userCurrentStatusText), "Packed");
        EXPECT_EQ(Sprite(loser.userLastActionBarBG), "LastAction_Packed");
        EXPECT_FALSE(Shown(winner.sideShowCrossImage));
        EXPECT_TRUE(Shown(winner.userBorderRayImg));
        EXPECT_FALSE(Shown(loser.userBorderRayImg));
        EXPECT_TRUE(loop.tweens().IsTweening(winner.seat)) << "the winner's punch";
        MessageArgs w;
        w.firstUser = winner.userName;
        EXPECT_EQ(Text(screen->Find("sideShowPopupMsgText")),
                  ReplacePlaceholders(g->GetLangMessage("@@_won_sideshow"_msg), w));
        EXPECT_FALSE(Shown(winner.sideShowRequestedImage));
        EXPECT_FALSE(Shown(loser.sideShowWaitingImage));
        EXPECT_TRUE(Shown(screen->Find("sideShowPopup"))) << "stays until the close message";

        Event("side-show-close", Json::object());
        EXPECT_FALSE(Shown(screen->Find("sideShowPopup")));
        EXPECT_TRUE(Shown(screen->Find("chatBtn")));
    }
}

TEST_F(SideShowTest, ADeclineClosesOnlyTheAskedUsersPopupAndSendsTheAnswer) {
    Seat3Players();
    Request(1, 3);
    screen->Find("sideShowDeclineBtn")->Button().onClick();
    EXPECT_FALSE(Shown(screen->Find("sideShowPopup")));
    EXPECT_FALSE(Shown(SeatOf(1).sideShowRequestedImage));
    ASSERT_EQ(Sent("side-show-client-response").size(), 1u);
    // The quotes are part of the search: the answer travels as the string "false", not as a JSON
    // boolean.
    EXPECT_NE(Sent("side-show-client-response")[0].find("\"false\""), std::string::npos);

    // An accept keeps the popup up and only takes the buttons away.
    Request(1, 3);
    screen->Find("sideShowAcceptBtn")->Button().onClick();
    EXPECT_TRUE(Shown(screen->Find("sideShowPopup")));
    EXPECT_FALSE(Shown(screen->Find("SideShowButtons")));
    // The earlier decline is still among the sent messages, so the accept is read from the end of
    // the list.
    const std::string last = emitter.sent.back();
    EXPECT_NE(last.find("\"true\""), std::string::npos) << last;
    EXPECT_NE(last.find("Meera"), std::string::npos) << last;

    // The asker's popup stays for the decline: only the close message takes it away.
    TearDown();
    SetUp();
    Seat3Players();
    Request(3, 1);
    Event("side-show-close", Json::object());
    EXPECT_FALSE(Shown(screen->Find("sideShowPopup")));
}

TEST_F(SideShowTest, WithoutANetworkTheAnswerIsNotSentAndThePopupStays) {
    Seat3Players();
    Request(1, 3);
    // The count is over all messages, not just the answer. Popup and buttons must both stay, so
    // that the question remains open to the user.
    const auto before = emitter.sent.size();
    device.SetOnline(false);
    screen->Find("sideShowDeclineBtn")->Button().onClick();
    EXPECT_EQ(emitter.sent.size(), before);
    EXPECT_TRUE(Shown(screen->Find("sideShowPopup")));
    EXPECT_TRUE(Shown(screen->Find("SideShowButtons")));
}

TEST_F(SideShowTest, AResultWithoutARequestShowsNothing) {
    Seat3Players();
    // The user is one of the pair here, so with a request before it this result would have shown
    // her both hands. That makes the hidden cards below a real check.
    Event("side-show-server-response", Result(1, 1, 3));
    for (Player& p : screen->seats().Seats()) {
        EXPECT_FALSE(Shown(p.sideShowCrossImage));
        EXPECT_FALSE(Shown(p.userBorderRayImg));
    }
    EXPECT_FALSE(CardsShown(1));
    EXPECT_FALSE(CardsShown(3));
    EXPECT_FALSE(Shown(screen->Find("sideShowPopup")));
    // Malformed results and requests for unknown seats change nothing either.
    Event("side-show-request", Json{{"who", 9}, {"whom", "x"}});
    // The winner is not a number and the cards are not an object, so both fields are of the wrong
    // type.
    Event("side-show-server-response", Json{{"winnerPlayerId", "?"}, {"cards", 5}});
    EXPECT_FALSE(Shown(screen->Find("sideShowPopup")));
    // A request whose balance is unusable keeps the asker's balance as drawn.
    const Chips before = SeatOf(1).balance;
    // Both seats exist this time and only the balance of -1 is unusable, so the number already on
    // the seat must survive.
    Event("side-show-request", Json{{"who", 1}, {"whom", 3}, {"whoBalance", -1}});
    EXPECT_EQ(SeatOf(1).balance, before);
}

TEST_F(SideShowTest, ALowerDealerMessageOrAPhoneCallClosesThePopup) {
    Seat3Players();
    Request(1, 2);
    // The two dealer messages differ only in isDisplayOnTop: false closes the popup and clears the
    // marks on both seats, true leaves the popup alone.
    Event(
        "dealerMsg",
        Json{{"msg", "init_boot_amount_collected"}, {"name1", ""}, {"name2", ""}, {"isDisplayOnTop", false}});
    EXPECT_FALSE(Shown(screen->Find("sideShowPopup")));
    EXPECT_FALSE(Shown(SeatOf(1).sideShowRequestedImage));
    EXPECT_FALSE(Shown(SeatOf(2).sideShowWaitingImage));

    // The first message closed the side show, so a new request is needed before the top message
    // can be tried.
    Request(1, 2);
    Event(
        "dealerMsg",
        Json{{"msg", "init_boot_amount_collected"}, {"name1", ""}, {"name2", ""}, {"isDisplayOnTop", true}});
    EXPECT_TRUE(Shown(screen->Find("sideShowPopup"))) << "a top message leaves it";

    // Losing the focus stands for the phone call. Of the two back buttons, only the direct way to
    // the lobby is left afterwards.
    screen->OnApplicationFocus(false);
    EXPECT_FALSE(Shown(screen->Find("sideShowPopup")));
    EXPECT_FALSE(Shown(screen->Find("backBtn")));
    EXPECT_TRUE(Shown(screen->Find("backBtnDirectGoToLobby")));
}

}  // namespace
}  // namespace mirvo::test
