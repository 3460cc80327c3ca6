// The lobby's private tables: the set-up popup from a three-level stake reply, the invitations list with
// its count, accept and its refusals, and the explanation a user without a social sign-in gets.

#include "LobbyFixture.h"

namespace mirvo {
namespace {

// The sign-in manager as the lobby sees it: the check goes straight to the lobby's entry for its role.
struct FakeSocial : PrivateTableSocial {
    // Must be set before the permission check runs, since both of its branches call through this
    // pointer without testing it for null.
    PrivateTableEntryPart* part = nullptr;
    bool signedIn = true;
    std::vector<std::string> calls;
    bool SignedInToSocial() const override { return signedIn; }
    // Runs the follow-up step at once, so a click or a server frame reaches the lobby's entry
    // without a real sign-in dialogue.
    void FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(bool creator, bool fromAllow,
                                                                   const Json& record) override {
        // A creator's check is logged as "creator", an invitee's as "invitee", and " allow" is
        // appended when fromAllow is set, so tests compare plain strings.
        calls.push_back(std::string(creator ? "creator" : "invitee") + (fromAllow ? " allow" : ""));
        if (creator)
            part->GetPrivateTableInfo();
        else
            part->JoinPrivateTable(record);
    }
    void GetMyFBFriends() override { calls.push_back("friends"); }
};

// A level's place in data is its slider position: position 1 means boot 500, bet 64000 and pot
// 512000. All nine amounts differ, so a text taken from the wrong level or field shows up.
constexpr const char* kThreeLevels = R"({"status": true, "data": [
    {"boot": 100, "bet": 12800, "pot": 102400},
    {"boot": 500, "bet": 64000, "pot": 512000},
    {"boot": 2000, "bet": 256000, "pot": 2048000}]})";

struct PrivateTableTest : LobbyTest {
    FakeSocial social;
    PrivateTableEntryPart* part = nullptr;
    socketio::testing::ScriptedConnection* global = nullptr;

    void SetUp() override {
        LobbyTest::SetUp();
        part = &lobby->privateTables();
        social.part = part;
        part->social = &social;
        global = ConnectGlobal();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the helpers below can
        // use the connection without a null check.
        ASSERT_NE(global, nullptr);
        // The start-up's replies are in; the general settings' max blind fills the set-up field.
        Advance(1);
        // The slider test expects this 4 back as the text of maxBlindInputField.
        g->currGameMaxBlind = 4;
    }
    // The request goes out on the click and the popup is checked after its reply and a 0.6 second
    // wait. A failed ASSERT here leaves just this helper, and the calling test runs on.
    void OpenSetUp() {
        Click("privateTableBtn");
        ASSERT_TRUE(http.Reply(200, kThreeLevels, "me/privatetableinfo"));
        Advance(0.6);
        ASSERT_TRUE(Shown("setPrivateTablePopup"));
    }
    // Stores the position and then calls the handler by hand with the same number, so a handler
    // sees one position whether it reads the slider or its argument.
    void MoveSlider(float position) {
        Element* s = lobby->Find("potSlider");
        s->slider->value = position;
        s->slider->onValueChanged(position);
    }
    // Replaces the text without calling a change handler, so the refusals below depend on the
    // field being read when the create button is clicked.
    void TypeMaxBlind(const std::string& text) { lobby->Find("maxBlindInputField")->input->text = text; }
    // Taking the frames empties the list, so frames of other events are dropped as well; ask for
    // one event per step.
    std::vector<std::string> Sent(const std::string& event) {
        std::vector<std::string> out;
        // The closing quote is part of the search, so "pvtInviteResponse" does not match a longer
        // name such as "pvtInviteResponseACK".
        for (const auto& f : global->TakeSent())
            if (f.find("\"" + event + "\"") != std::string::npos) out.push_back(f);
        return out;
    }
    // Wraps the array as the argument of a Socket.IO event, whose text frames begin with 42. Time
    // is not advanced here, so callers do that before they look at the rows.
    void Invitations(const std::string& array) {
        global->ServerText(R"(42["pvtTableInvitations",)" + array + "]");
    }
    void Ack(const std::string& payload) {
        global->ServerText(R"(42["pvtInviteResponseACK",)" + payload + "]");
        Advance(0.01);
    }
};

TEST_F(PrivateTableTest, WithoutASocialSignInPrivateTableExplainsAndOffersTheSignIn) {
    social.signedIn = false;
    Click("privateTableBtn");
    EXPECT_TRUE(Shown("playWithFacebookFriendsPopup"));
    EXPECT_NE(TextOf("playWithFacebookFriendsPopupMsgText").find("Sign in"), std::string::npos);
    EXPECT_EQ(Requests("me/privatetableinfo"), 0);
    EXPECT_TRUE(social.calls.empty());

    // The fake ignores signedIn and passes the creator straight on, so this click covers the whole
    // way from the explanation to the private game mode.
    Click("playWithFacebookFriendsLoginBtn");
    EXPECT_FALSE(Shown("playWithFacebookFriendsPopup"));
    EXPECT_EQ(social.calls, (std::vector<std::string>{"creator"}));
    EXPECT_EQ(g->gameMode, GameMode::PrivateYaarDost);
}

TEST_F(PrivateTableTest, AThreeLevelReplyPutsItsLevelsOnThePotSliderWithTheirTexts) {
    OpenSetUp();
    EXPECT_EQ(part->bootAmountValueList(), (std::vector<Chips>{100, 500, 2000}));
    const auto& slider = *lobby->Find("potSlider")->slider;
    EXPECT_EQ(slider.minValue, 0);
    // Positions start at zero, so three levels end at 2.
    EXPECT_EQ(slider.maxValue, 2);
    EXPECT_TRUE(slider.wholeNumbers);
    EXPECT_EQ(TextOf("minPotValueText"), "₹100");
    EXPECT_EQ(TextOf("maxPotValueText"), "₹2,000");
    EXPECT_EQ(TextOf("userBalanceSetPrivateTablePopupText"), "₹100,000");
    EXPECT_EQ(lobby->Find("maxBlindInputField")->input->text, "4");

    struct Level {
        float position;
        const char *boot, *bet, *pot;
    };
    // The order 0, 2, 1 moves the slider both up and down and leaves it on the middle level, which
    // the ₹500 check after the no-limit click relies on.
    for (const Level& l :
         {Level{0, "₹100", "₹12,800", "₹102,400"}, Level{2, "₹2,000", "₹256,000", "₹2,048,000"},
          Level{1, "₹500", "₹64,000", "₹512,000"}}) {
        SCOPED_TRACE(l.position);
        MoveSlider(l.position);
        EXPECT_EQ(TextOf("bootAmountText"), l.boot);
        EXPECT_EQ(TextOf("maxBetText"), l.bet);
        EXPECT_EQ(TextOf("potLimitText"), l.pot);
    }
    // No limit: both limits say so, the boot keeps its amount.
    Click("noLimitBtnSetPrivateTable");
    EXPECT_FALSE(g->currGameIsLimitTable);
    EXPECT_EQ(TextOf("maxBetText"), g->GetLangMessage("nolimit_text"_msg));
    EXPECT_EQ(TextOf("potLimitText"), g->GetLangMessage("nolimit_text"_msg));
    EXPECT_EQ(TextOf("bootAmountText"), "₹500");
    EXPECT_EQ(lobby->Find("noLimitBtnSetPrivateTableBox")->image->sprite, "FilledGreenBox");
}

TEST_F(PrivateTableTest, MaxBlindFromOneToEightCreatesTheTableWithTheChosenStakes) {
    OpenSetUp();
    MoveSlider(2);
    Click("noLimitBtnSetPrivateTable");
    // One above the range, one below it and an empty field: all three give the same message, send
    // no seat request and leave the popup open for another try.
    for (const char* refused : {"9", "0", ""}) {
        SCOPED_TRACE(refused);
        TypeMaxBlind(refused);
        Click("createTableSetPrivateTableBtn");
        EXPECT_EQ(TextOf("setupPvtTableAlertText"), g->GetLangMessage("max_blind_must_greater_zero"_msg));
        EXPECT_EQ(SeatRequests(), 0);
        EXPECT_TRUE(Shown("setPrivateTablePopup"));
    }
    Set(store, keys::isSelect, 1);
    // The highest accepted value, next to the refused 9.
    TypeMaxBlind("8");
    Click("createTableSetPrivateTableBtn");
    ASSERT_EQ(SeatRequests(), 1);
    EXPECT_FALSE(Shown("setPrivateTablePopup"));
    const Form& form = LastSeatRequest()->form;
    // Each pair is looked up by itself, so field order and extra fields don't matter. The bet and
    // pot of level 2 are still sent although isLimit is 0.
    for (const auto& field : Form{{"gameMode", "PrivateYaarDost"},
                                  {"maxBlind", "8"},
                                  {"bootAmount", "2000"},
                                  {"maxBet", "256000"},
                                  {"potLimit", "2048000"},
                                  {"isLimit", "0"}})
        EXPECT_NE(std::find(form.begin(), form.end(), field), form.end())
            << field.first << "=" << field.second;
}

TEST_F(PrivateTableTest, SeveralInvitationsMakeRowsWithTheirCountAndADeclineRemovesOne) {
    Click("showPvtInvitationsBtn");
    EXPECT_EQ(Sent("getPvtInvitations").size(), 1u);
    Invitations(R"([
        {"user_id": 42, "owner_id": 7, "table_id": 31, "username": "Ravi", "avatar": "GuestProfilePic_2",
         "boot_amount": 500, "created_at": "2026-12-26 04:00:00"},
        {"user_id": 42, "owner_id": 8, "table_id": 32, "username": "Meera", "avatar": "/avatars/8.png",
         "boot_amount": 2000, "created_at": "2026-12-26 04:01:00"},
        {"user_id": 42, "owner_id": 9, "table_id": 33, "username": "Dev", "avatar": "GuestProfilePic_5",
         "boot_amount": 100, "created_at": "2026-12-26 04:02:00"}])");
    Advance(0.01);
    auto rows = part->InvitationRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(part->totalPvtTableInvitationsCount(), 3);
    // The badge is on the invitations button, which comes back when the popup closes.
    EXPECT_TRUE(lobby->Find("showPvtTableInvitationsCounterBG")->active);
    EXPECT_EQ(TextOf("showPvtTableInvitationsCounterText"), "3");
    // A row is named after the owner_id, here 7, and not after the table_id 31.
    EXPECT_EQ(rows[0]->name, "7");
    EXPECT_EQ(rows[0]->Find("pvtInvitationName")->text->text, "<B>Ravi</B>");
    EXPECT_EQ(rows[1]->Find("pvtInvitationBoot")->text->text, "Boot Amount : ₹2,000");
    EXPECT_EQ(rows[2]->Find("pvtInvitationTime")->text->text, "2026-12-26 04:02:00");
    EXPECT_EQ(rows[0]->Find("pvtInvitationPic")->image->sprite, "GuestProfilePic_2");
    EXPECT_FALSE(Shown("pvtTableInvitationsMessageText"));

    // The middle row is declined, so the frame must carry table 32; a mix-up with the first or
    // last row would send 31 or 33.
    rows[1]->Find("pvtInvitationDeclineBtn")->button->onClick();
    const auto declined = Sent("pvtInviteResponse");
    ASSERT_EQ(declined.size(), 1u);
    EXPECT_NE(declined[0].find(R"("tableId":32)"), std::string::npos) << declined[0];
    EXPECT_NE(declined[0].find(R"("inviteStatus":"declined")"), std::string::npos) << declined[0];
    // No server frame arrives between the click and this check, so the lobby lowers the count from
    // 3 to 2 by itself.
    EXPECT_EQ(part->totalPvtTableInvitationsCount(), 2);
    // The rows are fetched again because the earlier list was taken before the decline.
    ASSERT_EQ(part->InvitationRows().size(), 2u);
    EXPECT_TRUE(Shown("pvtTableInvitationsPopup"));

    // The server's counts: the badge follows them and goes at none.
    global->ServerText(R"(42["pvtTableInvitationsCount",{"count":2}])");
    Advance(0.01);
    EXPECT_EQ(TextOf("showPvtTableInvitationsCounterText"), "2");
    global->ServerText(R"(42["pvtTableInvitationsCount",{"count":0}])");
    Advance(0.01);
    EXPECT_FALSE(lobby->Find("showPvtTableInvitationsCounterBG")->active);
}

TEST_F(PrivateTableTest, AnEmptyListSaysThereAreNoInvitations) {
    Click("showPvtInvitationsBtn");
    Invitations("[]");
    Advance(0.01);
    EXPECT_TRUE(part->InvitationRows().empty());
    EXPECT_TRUE(Shown("pvtTableInvitationsMessageText"));
    EXPECT_EQ(TextOf("pvtTableInvitationsMessageText"),
              g->GetLangMessage("no_private_table_invitations"_msg));
}

TEST_F(PrivateTableTest, AcceptingAnExpiredInvitationShowsWhyAndStaysInTheLobby) {
    Click("showPvtInvitationsBtn");
    Invitations(R"([{"user_id": 42, "owner_id": 7, "table_id": 31, "username": "Ravi", "avatar": "",
                     "boot_amount": 500, "created_at": "2026-12-25 01:00:00"}])");
    Advance(0.01);
    ASSERT_EQ(part->InvitationRows().size(), 1u);
    // Drops the frames sent so far, so what follows comes from the accept click.
    global->TakeSent();
    part->InvitationRows()[0]->Find("pvtInvitationAcceptBtn")->button->onClick();
    const auto accepted = Sent("pvtInviteResponse");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_NE(accepted[0].find(R"("inviteStatus":"accepted")"), std::string::npos) << accepted[0];
    // The list closes on the click, before the server has answered.
    EXPECT_FALSE(Shown("pvtTableInvitationsPopup"));

    // The status is the text "false", not a JSON boolean, and the message is a language key. The
    // refusal still carries table id 31, so an id alone must not lead to a join.
    Ack(R"({"status": "false", "message": "invitation_expired", "data": {"id": 31, "playerIndex": 0}})");
    EXPECT_TRUE(Shown("successPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), g->GetLangMessage("invitation_expired"_msg));
    EXPECT_TRUE(social.calls.empty()) << "a refusal joins nothing";
    EXPECT_EQ(g->runningGameTableId, 0);
    EXPECT_FALSE(Shown("loadingPopup"));
}

TEST_F(PrivateTableTest, AFullTableShowsItsNoticeForSixSecondsAndASeatJoinsTheTable) {
    // Status is "true" here too, but the player index is 0 and five players are counted; the later
    // reply that seats the user has index 2 and two players.
    Ack(R"({"status": "true", "data": {"id": 31, "playerIndex": 0, "players_count": 5, "boot_amount": 500}})");
    EXPECT_TRUE(Shown("privateTableFullJoiningIssuePopup"));
    EXPECT_EQ(g->runningGameTableId, 0);
    // Just past the six seconds, so the notice's timer has run out.
    Advance(6.1);
    EXPECT_FALSE(Shown("privateTableFullJoiningIssuePopup"));

    Ack(R"({"status": "true", "data": {"id": 31, "playerIndex": 2, "players_count": 2, "boot_amount": 500}})");
    // Both went through the invitee's permission check.
    EXPECT_EQ(social.calls, (std::vector<std::string>{"invitee", "invitee"}));
    EXPECT_EQ(g->runningGameTableId, 31);
    EXPECT_EQ(g->myPlayerIndex, 2);
    EXPECT_EQ(g->currGameBootAmount, 500);
    EXPECT_EQ(g->gameMode, GameMode::PrivateYaarDost);
    // The namespace is built from the joined table's id: 31 gives "/table-31".
    EXPECT_EQ(net->namespaceForCurrentPlayer, "/table-31");
}

}  // namespace
}  // namespace mirvo
