// The lobby's support and information popups on the manual clock: the leaderboard and the activity list
// (loading, rows, empty, failed, many rows), the support mail's checks and request, and the links.

#include <string>
#include <tuple>
#include <vector>

#include "LobbyFixture.h"

namespace mirvo {
namespace {

using List = InformationPart::ListState;

// Drives the lobby's information popups through taps and direct calls into InformationPart,
// answers the requests this causes with hand-written JSON, and then checks the element tree, the
// list states, the recorded requests and the opened addresses. Rows are found by child position
// and requests by the ending of their URL, so the helpers depend on the layout's child order and
// on the order of sending. A reply needs its request to have gone out first, and the clock has to
// move before the result can be checked.
struct InformationTest : LobbyTest {
    InformationPart& info() { return lobby->information(); }
    // The index is not checked here, and RowText and Picture dereference the result, so i must be
    // a row the layout has; the tests use 0 to 9.
    Element* Row(int i) { return lobby->Find("leaderboardUserList")->Child(static_cast<std::size_t>(i)); }
    // The child is a position within the row: the tests read the name at 4 and the balance at 6,
    // so moving an element in the layout shifts these numbers.
    std::string RowText(int i, std::size_t child) { return Row(i)->Child(child)->text->text; }
    // The picture sits one level deeper than the texts, as the first child of the row's third
    // child.
    std::string Picture(int i) { return Row(i)->Child(2)->Child(0)->image->sprite; }
    void Reply(const std::string& suffix, const std::string& body) {
        // A failed ASSERT leaves this helper but not the test that called it. The clock then stays
        // where it is and the test's later checks run on the old state.
        ASSERT_TRUE(http.Reply(200, body, suffix)) << suffix;
        Advance(0.6);
    }
    // Builds a successful leaderboard reply. With count 3 and prefix "Q" the names are Q1, Q2 and
    // Q3 with balances 1000000, 999000 and 998000. The second player alone has a server path as
    // avatar; the others name a built-in picture, whose number i % 10 + 1 stays within 1 to 10.
    static std::string Players(int count, const std::string& prefix) {
        Json data = Json::array();
        for (int i = 0; i < count; ++i)
            data.push_back(
                {{"id", i + 1},
                 {"username", prefix + std::to_string(i + 1)},
                 {"balance", 1000000 - i * 1000},
                 {"avatar", i == 1 ? "/avatars/2.png" : "GuestProfilePic_" + std::to_string(i % 10 + 1)}});
        return Json{{"status", true}, {"message", ""}, {"data", data}}.dump();
    }
    // Counts active children only, so anything switched off in the container is left out. The
    // pointers are borrowed from the tree: take a new vector after each reload of the list.
    std::vector<Element*> ActivityRows() {
        std::vector<Element*> rows;
        for (const auto& r : lobby->Find("balanceAndActivityContentParent")->children())
            if (r->active) rows.push_back(r.get());
        return rows;
    }
    // Searches from the newest request back, so a repeated request gives its latest sending, and
    // null means there was none. The pointer refers into http.sent, so read it before anything
    // more is sent.
    const HttpRequest* Last(const std::string& suffix) const {
        for (auto it = http.sent.rbegin(); it != http.sent.rend(); ++it)
            if (it->url.ends_with(suffix)) return &*it;
        return nullptr;
    }
    // Gives the first value stored under the key, without decoding it. An absent key gives a
    // marker text instead of an empty string, so a field sent empty differs from one not sent.
    static std::string Field(const HttpRequest& r, const std::string& key) {
        for (const auto& [k, v] : r.form)
            if (k == key) return v;
        return "<none>";
    }
};

TEST_F(InformationTest, TheLeaderboardLoadsThenShowsTheServersRowsInRankOrder) {
    Click("gearBtn");
    Click("settingLeaderboardBtn");
    EXPECT_FALSE(Shown("settingPopup"));
    EXPECT_TRUE(Shown("leaderboardPopup"));
    // Loading can be seen only between the tap and the reply, so these checks have to stay before
    // Reply.
    EXPECT_EQ(info().leaderboardState(), List::Loading);
    EXPECT_TRUE(Shown("leaderboardStatusText"));
    EXPECT_EQ(TextOf("leaderboardStatusText"), g->GetLangMessage("list_loading"_msg));
    const HttpRequest* r = Last("/ws/leaderboard");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->method, HttpRequest::Method::Get);

    Reply("leaderboard", Players(10, "P"));
    EXPECT_EQ(info().leaderboardState(), List::Rows);
    EXPECT_FALSE(Shown("leaderboardStatusText"));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Row(i)->active) << i;
    EXPECT_EQ(RowText(0, 4), "P1");
    // The first balance is 1000000 - 0 * 1000; the tenth row has i = 9, so 1000000 - 9000 =
    // 991000, printed with separators.
    EXPECT_EQ(RowText(0, 6), "₹ 1,000,000");
    EXPECT_EQ(RowText(9, 6), "₹ 991,000");
    EXPECT_EQ(Picture(0), "GuestProfilePic_1");
    // A server path is fetched from the server's address.
    EXPECT_NE(Last("/avatars/2.png"), nullptr);
    // Last compares only the ending of the URL; the full comparison is what proves the server's
    // address in front of the path.
    EXPECT_EQ(Last("/avatars/2.png")->url, g->serverURI + "/avatars/2.png");

    // A shorter list later: its rows, and none left over from the longer one.
    Click("leaderboardBoxCloseBtn");
    info().OnLeaderboard();
    Reply("leaderboard", Players(3, "Q"));
    EXPECT_EQ(RowText(2, 4), "Q3");
    EXPECT_TRUE(Row(2)->active);
    // Rows 3 to 9 held players of the first list. They can still be reached by position and must
    // be switched off, not merely left with old text.
    for (int i = 3; i < 10; ++i) EXPECT_FALSE(Row(i)->active) << i;
}

TEST_F(InformationTest, ListsShowEmptyAndFailedStatesAndOfflineSendsNothing) {
    info().OnLeaderboard();
    Reply("leaderboard", R"({"status": true, "message": "", "data": []})");
    EXPECT_EQ(info().leaderboardState(), List::Empty);
    EXPECT_EQ(TextOf("leaderboardStatusText"), g->GetLangMessage("leaderboard_empty"_msg));

    info().OnLeaderboard();
    // This reply has the same empty data as the one before; the status alone turns Empty into
    // Failed. The user sees the general text, not the server's message code.
    Reply("leaderboard", R"({"status": false, "message": "invalid_token", "data": []})");
    EXPECT_EQ(info().leaderboardState(), List::Failed);
    EXPECT_EQ(TextOf("leaderboardStatusText"), g->GetLangMessage("list_not_loaded"_msg));

    info().OnBalanceAndActivity();
    // Here no HTTP answer arrives at all. The list ends in the same Failed state as after a
    // refusal, and the popup stays open to show it.
    ASSERT_TRUE(http.FailTransport("connection refused", "userActivity"));
    Advance(0.6);
    EXPECT_EQ(info().activityState(), List::Failed);
    EXPECT_TRUE(Shown("balanceAndActivityPopup"));

    // A reply after the popup was closed changes nothing.
    info().OnLeaderboard();
    // Closed while the request is still under way; Reply then asserts that the request can still
    // be answered. No earlier load in this test brought rows, so an active first row could only
    // come from this late reply.
    info().HideLeaderboardPopup();
    Reply("leaderboard", Players(2, "Late"));
    EXPECT_EQ(info().leaderboardState(), List::Closed);
    EXPECT_FALSE(Row(0)->active);

    // Taken before going offline, so one comparison covers both lists: a request from either would
    // raise the count.
    const auto before = http.sent.size();
    device.SetOnline(false);
    info().OnLeaderboard();
    info().OnBalanceAndActivity();
    EXPECT_EQ(http.sent.size(), before);
}

TEST_F(InformationTest, ActivityRowsAlternateFromGrayAndAreRebuiltAtEachOpening) {
    Click("gearBtn");
    Click("settingActivityBtn");
    EXPECT_EQ(TextOf("balanceAndActivityBalanceText"), "₹100,000");
    const HttpRequest* r = Last("/ws/userActivity");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Field(*r, "userId"), "42");
    EXPECT_EQ(Field(*r, "activityType"), "balance");
    EXPECT_EQ(info().activityState(), List::Loading);

    Json data = Json::array();
    // Even entries get 2500 and odd ones -300, and the last digit of the day repeats after ten
    // entries. Entry 0 therefore shows ₹2,500 and a day ending in 0.
    for (int i = 0; i < 40; ++i)
        data.push_back({{"msg", "Entry " + std::to_string(i)},
                        {"amount", i % 2 ? -300 : 2500},
                        {"created_at", "2026-12-2" + std::to_string(i % 10) + " 10:00:00"}});
    Reply("userActivity", Json{{"status", true}, {"message", ""}, {"data", data}}.dump());
    auto rows = ActivityRows();
    // An ASSERT, because the checks below index into the vector.
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[0]->image->sprite, "GrayBar");
    EXPECT_EQ(rows[1]->image->sprite, "LightGrayBar");
    EXPECT_EQ(rows[2]->image->sprite, "GrayBar");
    EXPECT_EQ(rows[0]->Find("activityMsgText")->text->text, "Entry 0");
    EXPECT_EQ(rows[0]->Find("activityAmountText")->text->text, "₹2,500");
    EXPECT_EQ(rows[0]->Find("activityTimeText")->text->text, "2026-12-20 10:00:00");
    EXPECT_EQ(info().activityState(), List::Rows);

    // Called with the popup still open, which starts a new load. The forty old rows must be gone
    // before the reply comes, not when it comes.
    info().OnBalanceAndActivity();
    EXPECT_TRUE(ActivityRows().empty()) << "the rows go while the new list loads";
    Reply(
        "userActivity",
        R"({"status": true, "message": "", "data": [{"msg": "Daily reward", "amount": 2500, "created_at": "now"}]})");
    // Rows that were added to the old ones would make 41 here.
    EXPECT_EQ(ActivityRows().size(), 1u);
    info().OnBalanceAndActivity();
    Reply("userActivity", R"({"status": true, "message": "", "data": []})");
    EXPECT_TRUE(ActivityRows().empty());
    EXPECT_EQ(info().activityState(), List::Empty);
    EXPECT_EQ(TextOf("balanceAndActivityStatusText"), g->GetLangMessage("activity_empty"_msg));
}

// One press of the send button: what is typed in the two fields and what must follow. The alert is
// tested as a pointer, so null, not an empty text, stands for a sent mail.
struct MailCase {
    const char* email;
    const char* message;
    const char* alert;  // message code, or null when the mail is sent
};

// Three spaces give empty_email, not invalid_email, so the address is trimmed before it is judged;
// the message is not, as the last case shows. An address whose domain has no dot is refused.
TEST_F(InformationTest, TheSupportMailChecksItsFieldsInOrder) {
    const MailCase cases[] = {
        {"   ", "Help", "empty_email"},
        {"asha@example", "Help", "invalid_email"},
        {"asha@example.test", "", "empty_send_email_message"},
        {"  asha@example.test ", "   ", nullptr},  // spaces only are a message
    };
    info().ShowSendEmailPopup();
    for (const MailCase& c : cases) {
        SCOPED_TRACE(c.email);
        lobby->Find("userEmailInputFieldSendEmail")->input->text = c.email;
        lobby->Find("userMessageInputFieldSendEmail")->input->text = c.message;
        // The difference is compared, not a total, so each case stands alone whatever was sent
        // before it.
        const auto before = Requests("/ws/supportEmail");
        Click("sendSupportMailBtn");
        if (c.alert) {
            EXPECT_EQ(TextOf("sendEmailAlertMsgText"), g->GetLangMessage(MessageCode{c.alert}));
            EXPECT_EQ(Requests("/ws/supportEmail"), before);
        } else {
            EXPECT_EQ(Requests("/ws/supportEmail"), before + 1);
            // The trimmed address is written back into the field, so the user sees what was sent.
            EXPECT_EQ(lobby->Find("userEmailInputFieldSendEmail")->input->text, "asha@example.test");
        }
    }
    // Moves the clock 0.1 s past kAlertSeconds while the lobby still exists, so what the alerts
    // left on the clock runs too.
    Advance(InformationPart::kAlertSeconds + 0.1);
}

TEST_F(InformationTest, TheSupportMailCarriesTheDeviceAndForADebugUserTheLog) {
    // Both the debug mark and the log line must be there before the send button is tapped, because
    // the mail's body is built from them.
    g->debugUser = "Y";
    g->createLog("socket connected");
    Click("gearBtn");
    Click("settingHelpBtn");
    EXPECT_TRUE(Shown("helpAndSupportsPopup"));
    Click("helpContactSupportBtn");
    EXPECT_EQ(lobby->Find("userEmailInputFieldSendEmail")->input->text, "asha@example.test");
    lobby->Find("userMessageInputFieldSendEmail")->input->text = "My chips are gone + more";
    Click("sendSupportMailBtn");
    const HttpRequest* r = Last("/ws/supportEmail");
    ASSERT_NE(r, nullptr);
    for (const auto& [name, value] : r->headers) EXPECT_NE(name, "Authorization");
    // The address and the body are percent-encoded before they enter the form, while the subject
    // keeps its plain spaces. Searches in the body must therefore use the encoded text, with %20
    // for a space and %3A for a colon.
    EXPECT_EQ(Field(*r, "userEmail"), "asha%40example.test");
    EXPECT_EQ(Field(*r, "emailSubject"), "Asha - Need Your Support");
    const std::string body = Field(*r, "emailBody");
    EXPECT_NE(body.find("socket%20connected"), std::string::npos) << body;
    EXPECT_EQ(body.find("chips"), std::string::npos) << "the log instead of the typed text";
    EXPECT_NE(body.find("Device%20Model%20%3A%20TestDevice"), std::string::npos) << body;
    EXPECT_NE(body.find("test-device-0001"), std::string::npos);

    Reply("supportEmail", R"({"status": false, "message": "server_error", "data": {}})");
    EXPECT_TRUE(Shown("sendEmailPopup")) << "a refusal keeps the form";
    EXPECT_EQ(TextOf("successPopupMsgText"), g->GetLangMessage("sendSupportEmail_Failed"_msg));
    // The refusal left the form filled in, so a second tap sends again without any typing. Both
    // outcomes are told in the same message box, and only success empties the message field.
    Click("sendSupportMailBtn");
    Reply("supportEmail", R"({"status": true, "message": "", "data": {}})");
    EXPECT_FALSE(Shown("sendEmailPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), g->GetLangMessage("sendSupportEmail_Success"_msg));
    EXPECT_EQ(lobby->Find("userMessageInputFieldSendEmail")->input->text, "");
}

TEST_F(InformationTest, LinksOpenInTheBrowserAndTheInformationPopupsOpenAndClose) {
    Click("gearBtn");
    Click("settingRateUsBtn");
    Click("settingTermsBtn");
    Click("helpTermsBtn");
    // The order is the order of the taps: the store page once, then the terms twice, since the
    // settings and the help popup each have a button for them.
    EXPECT_EQ(device.openedUrls, (std::vector<std::string>{g->config().storePageUrl, g->config().termsUrl,
                                                           g->config().termsUrl}));
    EXPECT_FALSE(Shown("termsAndConditionsPopup"));
    device.SetOnline(false);
    Click("helpRateUsBtn");
    EXPECT_EQ(device.openedUrls.size(), 3u) << "rate us needs the connection";
    device.SetOnline(true);

    // Each entry names the button that opens, the popup and the button that closes. Every round
    // starts at the gear button again, as all three are reached from the settings popup.
    for (auto [open, popup, close] :
         {std::tuple{"settingHowToPlayBtn", "howToPlayPopup", "howToPlayBoxCloseBtn"},
          std::tuple{"settingHandRanksBtn", "handsRanksPopup", "handsRanksBoxCloseBtn"},
          std::tuple{"settingHelpBtn", "helpAndSupportsPopup", "helpAndSupportBoxCloseBtn"}}) {
        SCOPED_TRACE(popup);
        Click("gearBtn");
        Click(open);
        EXPECT_TRUE(Shown(popup));
        Click(close);
        EXPECT_FALSE(Shown(popup));
    }
    // The hand ranks are drawn with the card faces.
    EXPECT_EQ(lobby->Find("handsRanksRow1")->Find("handsRanksCard1")->image->sprite, "SpadeRank14");

    Click("gearBtn");
    Click("settingQuitBtn");
    EXPECT_TRUE(Shown("quitPopup"));
    // Quitting takes two steps: the settings button only brings up the question, and the request
    // to the device is checked after the yes.
    Click("quitPopupYesBtn");
    EXPECT_TRUE(device.quitRequested);
}

}  // namespace
}  // namespace mirvo
