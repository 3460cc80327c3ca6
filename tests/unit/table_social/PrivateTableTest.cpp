// The private-table information popup, inviting friends, the table's sound and vibration buttons, and what
// interruptions do to the table.

#include "TableFixture.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo::test {
namespace {

// Sets the private mode and its limits before Show(), because the information popup takes its
// texts from them: 500, 640000, 64000 and 4.
struct PrivateTableTest : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        g->gameMode = GameMode::PrivateYaarDost;
        g->currGameBootAmount = 500;
        g->currGamePotLimit = 640000;
        g->currGameMaxBet = 64000;
        g->currGameMaxBlind = 4;
        screen->Show();
    }
    // The row template is a child of the same parent, so it is skipped here. Call this again after
    // SetMyFBFriendList, because a new list replaces the rows and old pointers must not be kept.
    std::vector<Element*> Rows() {
        std::vector<Element*> out;
        for (const auto& c : screen->Find("myFBFriendsDataParent")->children())
            if (c.get() != screen->Find("myFBFriendDataPrefab")) out.push_back(c.get());
        return out;
    }
    // Five entries of which three become rows. The one with the path-like id and the markup in its
    // name keeps its row; the bare string and the object without an id are dropped.
    static Json Friends() {
        return Json{{"data",
                     {{{"id", "1001"}, {"name", "Ravi Kumar"}, {"first_name", "Ravi"}},
                      {{"id", "1002"}, {"name", "Sunita Rao"}, {"first_name", "Sunita"}},
                      {{"id", "../../x"}, {"name", "<b>Odd</b> id"}, {"first_name", "Odd"}},
                      "not an entry",
                      {{"name", "No Id"}}}}};
    }
};

TEST_F(PrivateTableTest, TheInformationPopupShowsTheSettingsForFiveSeconds) {
    EXPECT_TRUE(Shown(screen->Find("privateTableInfoPopup")));
    EXPECT_EQ(Text("pvtTableBootAmountText"), "$500");
    EXPECT_EQ(Text("pvtTablePotLimitText"), "$640,000");
    EXPECT_EQ(Text("pvtTableMaxBetText"), "$64,000");
    EXPECT_EQ(Text("pvtTableMaxBlindText"), "4");
    // 4.9 seconds, then 0.2 more, puts the two checks on either side of the five-second limit.
    Advance(4.9);
    EXPECT_TRUE(Shown(screen->Find("privateTableInfoPopup")));
    Advance(0.2);
    EXPECT_FALSE(Shown(screen->Find("privateTableInfoPopup")));
    // The pick-variation popup takes it away at once.
    screen->Show();
    // No time passes after the second Show(), so only the pick-variation popup can have hidden the
    // information.
    screen->ShowPickVariationsPopup();
    EXPECT_FALSE(Shown(screen->Find("privateTableInfoPopup")));
}

TEST_F(PrivateTableTest, FriendRowsAreSearchedInLowerCaseAndAnInviteMarksItsRow) {
    screen->SetMyFBFriendList(Friends());
    ASSERT_EQ(Rows().size(), 3u) << "entries without an id or not objects are left out";
    // The search matches against the row's element name, which holds the friend's name in lower
    // case. "SUN" has to be lowered as well: it is then found in "sunita rao" but not in "ravi
    // kumar", and an empty search brings every row back.
    EXPECT_EQ(Rows()[0]->name, "ravi kumar");
    EXPECT_EQ(Text(Rows()[0]->Child(1)), "Ravi Kumar");
    EXPECT_EQ(Text(Rows()[2]->Child(1)).find("<b>"), std::string::npos) << "names are plain text";

    screen->privateTable().OnEditSearchFBFriends("SUN");
    EXPECT_FALSE(Rows()[0]->active);
    EXPECT_TRUE(Rows()[1]->active);
    screen->privateTable().OnEditSearchFBFriends("");
    for (Element* r : Rows()) EXPECT_TRUE(r->active);

    screen->privateTable().ShowMyFBFriendsPopup();
    EXPECT_TRUE(Shown(screen->Find("myFBFriendPopup")));
    EXPECT_FALSE(Shown(screen->Find("showMyFriendsBtn")));
    // Child 2 of a row is its invite button and child 3 the mark that takes its place once the
    // invitation is sent.
    Rows()[1]->Child(2)->Button().onClick();
    ASSERT_EQ(Sent("pvtTableInvite").size(), 1u);
    const std::string sent = Sent("pvtTableInvite")[0];
    // The message has to carry the friend's id as a quoted string, the user's name and the table
    // id, 52. Only these pieces are searched for, so their order in the message is free.
    EXPECT_NE(sent.find("\"1002\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("\"Meera\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("52"), std::string::npos) << sent;
    EXPECT_FALSE(Shown(Rows()[1]->Child(2)));
    EXPECT_TRUE(Shown(Rows()[1]->Child(3)));

    // Closing shows the opening button again and resets every row.
    screen->privateTable().HideMyFBFriendsPopup();
    EXPECT_FALSE(Shown(screen->Find("myFBFriendPopup")));
    EXPECT_TRUE(Shown(screen->Find("showMyFriendsBtn")));
    EXPECT_TRUE(Rows()[1]->Child(2)->active);
    EXPECT_FALSE(Rows()[1]->Child(3)->active);

    // A new list replaces the rows; offline the popup does not open and nothing is sent.
    screen->SetMyFBFriendList(Json{{"data", {{{"id", "7"}, {"name", "Tara"}}}}});
    EXPECT_EQ(Rows().size(), 1u);
    device.SetOnline(false);
    // Counting all sent messages catches one of any name. The send is called directly because the
    // popup stays closed offline, which shows that sending checks the network by itself.
    const auto before = emitter.sent.size();
    screen->privateTable().ShowMyFBFriendsPopup();
    EXPECT_FALSE(Shown(screen->Find("myFBFriendPopup")));
    screen->privateTable().OnSendRequestForPvtTable(Rows()[0], "7");
    EXPECT_EQ(emitter.sent.size(), before);
}

TEST_F(PrivateTableTest, ARefusedInviteOffersTheFriendAgainAndSaysWhy) {
    screen->SetMyFBFriendList(Friends());
    screen->privateTable().ShowMyFBFriendsPopup();
    Rows()[0]->Child(2)->Button().onClick();
    Rows()[1]->Child(2)->Button().onClick();
    // The acks are kept in sending order, so acks[0] answers row 0 and acks[1] answers row 1.
    // Answering one with true and the other with false shows that each reply reaches its own row.
    ASSERT_EQ(emitter.acks.size(), 2u);
    emitter.acks[0](Json::array({Json{{"status", true}}}));
    emitter.acks[1](Json::array({Json{{"status", false}, {"message", "friend_not_registered"}}}));
    EXPECT_TRUE(Shown(Rows()[0]->Child(3))) << "an accepted invitation stays marked";
    EXPECT_TRUE(Shown(Rows()[1]->Child(2)));
    EXPECT_FALSE(Shown(Rows()[1]->Child(3)));
    EXPECT_EQ(Text("myFBFriendAlertText"), g->GetLangMessage("friend_not_registered"_msg));
}

TEST_F(PrivateTableTest, SoundAndVibrationButtonsFlipTheStoredSettingsAndTheirPictures) {
    // Both settings are stored as on and Show() runs again, so the flips below start from a known
    // state.
    Set(store, keys::isVibrationOn, 1);
    Set(store, keys::isDefaultSoundSet, 1);
    Set(store, keys::isSoundOn, 1);
    screen->Show();
    Element* vib = screen->Find("vibrationOnOffBtnIcon");
    Element* snd = screen->Find("soundOnOffBtnIcon");
    EXPECT_EQ(Sprite(vib), "Icon_Vibration");
    screen->Find("vibrationOnOffBtn")->Button().onClick();
    EXPECT_EQ(Get(store, keys::isVibrationOn), 0);
    EXPECT_FALSE(g->isVibrationOn);
    EXPECT_EQ(Sprite(vib), "Icon_VibrationOff");
    // The first flip goes through the button and the second through the handler itself; two flips
    // must end where they began.
    screen->OnVibrationOnOff();
    EXPECT_TRUE(g->isVibrationOn);
    EXPECT_EQ(Sprite(vib), "Icon_Vibration");

    EXPECT_EQ(Sprite(snd), "Icon_Sound");
    screen->Find("soundOnOffBtn")->Button().onClick();
    EXPECT_EQ(Get(store, keys::isSoundOn), 0);
    EXPECT_EQ(Sprite(snd), "Icon_SoundOff");
    // Sounds recorded so far are dropped, so the empty list below speaks for this one betSound
    // request.
    sounds.clear();
    screen->Sound("betSound");
    EXPECT_TRUE(sounds.empty()) << "sound off plays nothing";
    screen->OnSoundOnOff();
    screen->Sound("betSound");
    // Of the two betSound requests since the list was cleared, only the one made with sound on is
    // recorded.
    EXPECT_EQ(sounds.size(), 1u);
}

// The same open chat goes through three steps: focus lost in the lobby, focus gained at the table,
// focus lost at the table. Only the last may close it.
TEST_F(TableTest, FocusLostClosesThePanelsOnlyAtTheTable) {
    screen->ShowChatPopup();
    g->currentScreenName = ScreenName::LobbyScreen;
    screen->OnApplicationFocus(false);
    EXPECT_TRUE(Shown(screen->Find("chatPopup")));
    g->currentScreenName = ScreenName::GamePlayScreen;
    screen->OnApplicationFocus(true);
    EXPECT_TRUE(Shown(screen->Find("chatPopup")));
    screen->OnApplicationFocus(false);
    EXPECT_FALSE(Shown(screen->Find("chatPopup")));
    EXPECT_TRUE(Shown(screen->Find("backBtnDirectGoToLobby")));
}

TEST_F(TableTest, AServerIssueShowsItsPopupAndItsOkNeedsTheNetwork) {
    Event("serverIssue", Json::object());
    EXPECT_TRUE(Shown(screen->serverIssuePopup));
    EXPECT_FALSE(Shown(screen->Find("backBtn")));
    EXPECT_TRUE(Shown(screen->Find("backBtnDirectGoToLobby")));
    // Offline, the OK leaves the server popup up and adds the connectivity one; once the network
    // is back, the same OK takes both away.
    device.SetOnline(false);
    screen->HideServerIssuePopup();
    EXPECT_TRUE(Shown(screen->serverIssuePopup));
    EXPECT_TRUE(Shown(screen->internetConnectivityPopup));
    device.SetOnline(true);
    screen->HideServerIssuePopup();
    EXPECT_FALSE(Shown(screen->serverIssuePopup));
    EXPECT_FALSE(Shown(screen->internetConnectivityPopup));
}

TEST_F(TableTest, PoorConnectivityShowsTheNoticeAndReturnsToTheLobbyTwoSecondsLater) {
    screen->leaving().ShowPoorInternetConnectivityAndRedirectToLobby();
    EXPECT_TRUE(Shown(screen->internetConnectivityPopup));
    // 1.9 and then 2.1 seconds bracket the two-second wait, so the screen must still be the table
    // at the first check.
    Advance(1.9);
    EXPECT_EQ(g->currentScreenName, ScreenName::GamePlayScreen);
    Advance(0.2);
    EXPECT_FALSE(Shown(screen->internetConnectivityPopup));
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
    EXPECT_EQ(Sent("leave").size(), 1u) << "the table is left";
}

}  // namespace
}  // namespace mirvo::test
