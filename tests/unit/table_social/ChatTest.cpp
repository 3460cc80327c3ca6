// Chat lines, quick messages and seat bubbles.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

struct ChatTest : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        g->isChatMessageOn = true;
        Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                     {{"id", 2}, {"user_id", 102}, {"username", "Diya"}}},
                    1, 3));
    }
    // Returns a reference to the field's own text, so a test can both type into it and read what
    // is left.
    std::string& Input() { return screen->Find("chatInputField")->input->text; }
    // Returns the chat lines in display order. The template for new lines lives in the same holder
    // and is skipped.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& c : screen->Find("chattingContentHolder")->children())
            if (c.get() != screen->Find("chatMsgContentPrefab")) out.push_back(Text(c.get()));
        return out;
    }
    // Delivers a line as the server would, including the user's own lines, which appear in the
    // list by this way alone.
    void Chat(int from, const std::string& name, const std::string& msg) {
        Event("chat", Json{{"senderPlayerIndex", from}, {"senderUserName", name}, {"message", msg}});
    }
};

TEST_F(ChatTest, TheInputIsTrimmedAndABlankOneSendsNothing) {
    screen->ShowChatPopup();
    // Spaces, tabs and line breaks count as blank. The field is emptied even though nothing is
    // sent.
    for (const char* blank : {"", "   ", " \t\n "}) {
        Input() = blank;
        screen->Find("chatSendBtn")->Button().onClick();
        EXPECT_TRUE(Sent("chat").empty()) << '"' << blank << '"';
        EXPECT_EQ(Input(), "");
        EXPECT_TRUE(Shown(screen->Find("chatPopup"))) << "the popup stays open";
    }
    Input() = "  nice hand\t ";
    screen->chat().OnSendMessage();
    ASSERT_EQ(Sent("chat").size(), 1u);
    // The payload is parsed instead of compared as text, so the check doesn't depend on the order
    // of its keys.
    const Json sent = json::Parse(Sent("chat")[0]).value_or(Json());
    EXPECT_EQ(json::Text(sent, "message"), "nice hand");
    EXPECT_EQ(json::Text(sent, "senderUserName"), "Meera");
    EXPECT_EQ(json::Int(sent, "senderPlayerIndex"), 3);
    EXPECT_EQ(Input(), "");
    EXPECT_TRUE(Shown(screen->Find("chatPopup"))) << "open for the line to come back";
    EXPECT_TRUE(Lines().empty()) << "the own line comes back from the server";
    Chat(3, "Meera", "nice hand");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"<b>Meera : </b>nice hand"}));
    screen->chat().HidePopup();

    // Offline: nothing leaves and the text stays for a later try.
    screen->ShowChatPopup();
    Input() = "later";
    device.SetOnline(false);
    screen->chat().OnSendMessage();
    // Still the one message sent before the connection went, so the offline attempt added nothing.
    EXPECT_EQ(Sent("chat").size(), 1u);
    EXPECT_EQ(Input(), "later");
}

TEST_F(ChatTest, ANewDealAndItsWinnerLeaveThePopupOpenButTheUsersTurnClosesIt) {
    screen->ShowChatPopup();
    // A half-typed text shows whether any of the following steps touches the input field.
    Input() = "half a li";
    Event("roundInit", Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                               {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}}},
                              1, 3));
    Advance(3);
    EXPECT_TRUE(Shown(screen->Find("chatPopup")));
    // Seat 1 wins, not the user; this must not close the popup either.
    screen->DeclareWinner({1}, 0);
    Advance(1);
    EXPECT_TRUE(Shown(screen->Find("chatPopup")));
    EXPECT_EQ(Input(), "half a li");
    // His turn needs the action panel: the popup closes, the text waits in the field.
    screen->betting().ShowUserActionsBtnsPanel();
    EXPECT_FALSE(Shown(screen->Find("chatPopup")));
    EXPECT_EQ(Input(), "half a li");
}

TEST_F(ChatTest, AReceivedLineIsBoldNamedAndTheSeatBubbleHidesAfterTwoSeconds) {
    // The scrollbar starts at the other end, so the 0 checked below can only come from the new
    // line.
    screen->Find("chatVerticleScrollbar")->slider->value = 1;
    Chat(1, "Aarav", "hello");
    EXPECT_EQ(Lines(), std::vector<std::string>{"<b>Aarav : </b>hello"});
    EXPECT_EQ(screen->Find("chatVerticleScrollbar")->slider->value, 0) << "scrolled to the newest line";
    Player& aarav = *screen->FindSeat(1);
    EXPECT_TRUE(Shown(aarav.chatBubble));
    EXPECT_EQ(Text(aarav.chatMsg), "hello");
    // The first line alone would hide the bubble at 2.0 seconds. The second arrives at 1.5 and
    // moves that to 3.5, so the bubble is still up at 2.5 and gone at 3.6.
    Advance(1.5);
    Chat(1, "Aarav", "again");
    Advance(1.0);
    EXPECT_TRUE(Shown(aarav.chatBubble)) << "the newer line keeps its full time";
    Advance(1.1);
    EXPECT_FALSE(Shown(aarav.chatBubble));
    EXPECT_EQ(Lines().size(), 2u);

    // A line from a seat not on screen still goes into the list.
    Chat(9, "Ghost", "boo");
    // No seat has index 9, so there is no bubble to show, but the list still grows to three.
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(ChatTest, MarkupTypedByAPlayerIsShownAsText) {
    // Both the name and the message contain tags, once in small and once in capital letters, so
    // neither field nor either spelling may get through as markup.
    Chat(1, "<b>Boss</b>", "<B>big</B> win");
    const std::string line = Lines().at(0);
    EXPECT_EQ(line.rfind("<b>", 0), 0u) << "the screen's own bold name";
    EXPECT_EQ(line.find("<b>Boss"), std::string::npos) << line;
    EXPECT_EQ(line.find("<B>big"), std::string::npos) << line;
    // The words themselves have to survive; dropping the whole message would not pass.
    EXPECT_NE(line.find("big"), std::string::npos);
}

TEST_F(ChatTest, WithChatSwitchedOffArrivingLinesAreDropped) {
    // The switch is read when a line arrives, so turning it off after the seats are filled is
    // enough to suppress both the list entry and the bubble.
    g->isChatMessageOn = false;
    Chat(1, "Aarav", "hello");
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(Shown(screen->FindSeat(1)->chatBubble));
}

TEST_F(ChatTest, AQuickMessageGoesIntoTheInputWithABlankAndTheBoxAlternatesWithItsButton) {
    screen->ShowChatPopup();
    EXPECT_TRUE(Shown(screen->Find("showPredefineMessagesBtn")));
    screen->Find("showPredefineMessagesBtn")->Button().onClick();
    EXPECT_TRUE(Shown(screen->Find("predefineMessagesPopup")));
    EXPECT_FALSE(Shown(screen->Find("showPredefineMessagesBtn")));
    screen->Find("predefineMessageBtn2")->Button().onClick();
    // The trailing blank lets the user type on directly behind the quick message.
    EXPECT_EQ(Input(), "Good luck ");
    EXPECT_FALSE(Shown(screen->Find("predefineMessagesPopup")));
    EXPECT_TRUE(Shown(screen->Find("showPredefineMessagesBtn")));
    EXPECT_TRUE(Sent("chat").empty()) << "the user still sends it";
}

TEST_F(ChatTest, LeavingTheTableClearsTheLinesATenthOfASecondLater) {
    Chat(1, "Aarav", "hello");
    Chat(2, "Diya", "hi");
    screen->ShowChatPopup();
    screen->CommonBackToLobby();
    EXPECT_FALSE(Shown(screen->Find("chatPopup")));
    // The popup hides at once, but the lines are removed by a delayed step, so both are still
    // there at this point.
    EXPECT_EQ(Lines().size(), 2u);
    // 0.15 seconds is just past the delay of a tenth of a second.
    Advance(0.15);
    EXPECT_TRUE(Lines().empty());
    ASSERT_NE(screen->Find("chatMsgContentPrefab"), nullptr);
    EXPECT_EQ(screen->Find("chatMsgContentPrefab")->parent(), screen->Find("chattingContentHolder"))
        << "the template stays";
}

}  // namespace
}  // namespace mirvo::test
