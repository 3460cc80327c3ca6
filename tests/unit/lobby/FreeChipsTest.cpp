// The lobby's free chips on the manual clock: the daily reward, the redeem count and the server's answer,
// the rewarded video's outcome and its report, and the referral popup.

#include <algorithm>

#include "LobbyFixture.h"

namespace mirvo {
namespace {

// The ad layer as the lobby sees it: the banner's state and what a video request answers.
struct FakeAds : AdRequests {
    // Not owned. ShowRewardedVideo calls through it, so it must be set before a test gives an
    // outcome and asks for a video.
    ViewLobbyScreen* lobby = nullptr;
    bool banner = false;
    // Counts the calls, so a test can still tell that the banner was up after it has been hidden
    // again.
    int bannerShows = 0;
    int videoRequests = 0;
    // The outcome a video request reports at once; none: the video is still playing.
    std::optional<bool> outcome;

    void ShowBanner() override {
        banner = true;
        ++bannerShows;
    }
    void HideBanner() override { banner = false; }
    void ShowRewardedVideo() override {
        ++videoRequests;
        // The answer comes inside the request itself, before ShowRewardedVideo returns, so a
        // single Click runs through to the success popup.
        if (outcome) lobby->ShowWatchVideoSuccessPopup(*outcome);
    }
};

// Adds a fake ad layer, known amounts and intervals, and a connected global channel to the lobby
// of LobbyTest.
struct FreeChipsTest : LobbyTest {
    // The lobby works with this object through SetAds. TearDown destroys the app before the
    // fixture's members go, so the lobby does not outlive it.
    FakeAds ads;
    socketio::testing::ScriptedConnection* global = nullptr;

    void SetUp() override {
        LobbyTest::SetUp();
        ads.lobby = lobby;
        lobby->SetAds(&ads);
        // Takes the last effect on offer instead of a varying one, so the tests can name the
        // element they expect.
        lobby->freeChips().pickCoinEffect = [](std::size_t count) { return count - 1; };
        // The base fixture answers me/generalsettings with empty data, so the amounts and
        // intervals are put into the globals by hand.
        g->isGeneralSettingsDataSet = true;
        g->redeemBonusAmount = 5000;
        g->redeemBonusTimeInterval = 3 * 3600;
        g->watchVideoAmount = 1000;
        g->watchVideoTimeInterval = 1800;
        g->dailyRewardChipsAmount = 2500;
        g->fbBonusAmount = 10000;
        g->referralBonusChipAmount = 5000;
        g->myReferralCode = "ASHA2345";
        g->currRedeemBonusTime = 0;
        g->currWatchVideoTime = 0;
        // Comes after both countdowns are zero, so each test starts with buttons that can be
        // tapped.
        g->SetRewardButtonsReady();
        global = ConnectGlobal();
        ASSERT_NE(global, nullptr);
    }

    // Takes the frames while counting, so a second call sees only what was sent since the first.
    // The quoted name may stand anywhere in a frame.
    int Emitted(const std::string& event) {
        int n = 0;
        for (const auto& f : global->TakeSent()) n += f.find("\"" + event + "\"") != std::string::npos;
        return n;
    }
    // Hands the event straight to the socket manager, without a frame on the scripted connection.
    // The payload is the array of event arguments.
    void Answer(const char* payload) {
        ASSERT_TRUE(net->DispatchGlobalEvent("redeemBonus", Json::parse(payload)));
    }
    // Searches from the newest request back and returns null when no address ends with the suffix.
    const HttpRequest* LastRequest(const std::string& suffix) const {
        for (auto it = http.sent.rbegin(); it != http.sent.rend(); ++it)
            if (it->url.ends_with(suffix)) return &*it;
        return nullptr;
    }
    std::string Header() { return TextOf("userBalanceTextLobbyScreen"); }
    void TypeCode(const std::string& code) { lobby->Find("userReferralCodeInputField")->input->text = code; }
};

// The bonus of 5000 is paid in ten steps of 500, and each step moves the balance, the stored
// balance and the amount left in the popup.
TEST_F(FreeChipsTest, TheRedeemCountAddsFiveHundredATenthOfASecondAndRestartsTheCountdown) {
    Click("redeemBonusBtn");
    EXPECT_TRUE(Shown("redeemBonusPopup"));
    EXPECT_TRUE(ads.banner);
    EXPECT_TRUE(Shown("redeemBonusCoinsRing")) << "the effect the pick chose";
    EXPECT_FALSE(Shown("redeemBonusCoinsRain"));
    EXPECT_FALSE(Shown("redeemBonusBtn"));
    // Taking the frames also empties the list, so the Emitted call at the end of the test counts
    // only what came after this first tap.
    const auto frames = global->TakeSent();
    ASSERT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const std::string& f) {
                                return f.find("\"redeemBonus\",{\"userId\":42}") != std::string::npos;
                            }),
              1);

    // The first step at once, then one every 0.1 s.
    EXPECT_EQ(g->myBalance, 100500);
    EXPECT_EQ(TextOf("redeemAmountTextRedeemBonusPopup"), "₹4,500");
    EXPECT_EQ(Header(), "₹100,500");
    // The time stops between two steps: those at 0.1 to 0.4 s have run, five with the first, so
    // the balance is 100000 + 5 * 500.
    Advance(0.45);
    EXPECT_EQ(g->myBalance, 102500);
    EXPECT_EQ(Get(store, keys::myBalance), "102500");
    // At 0.85 s nine steps are done and 500 is still to come, so the popup has to be open.
    Advance(0.4);
    EXPECT_EQ(g->myBalance, 104500);
    EXPECT_TRUE(Shown("redeemBonusPopup"));

    // The tenth step, then the end.
    Advance(0.2);
    EXPECT_EQ(g->myBalance, 105000);
    EXPECT_EQ(TextOf("redeemAmountTextRedeemBonusPopup"), "₹0");
    EXPECT_FALSE(Shown("redeemBonusPopup"));
    EXPECT_FALSE(Shown("redeemBonusCoinsRing"));
    EXPECT_FALSE(ads.banner);
    EXPECT_TRUE(loop.tweens().IsTweening(lobby->Find("userBalanceTextLobbyScreen"))) << "punched";
    EXPECT_TRUE(Shown("redeemBonusTimerTitle"));
    EXPECT_FALSE(Shown("redeemBonusBtn"));
    // The full interval of 10800 s starts when the count ends, not at the tap; one second later
    // the timer reads 02:59:59.
    EXPECT_EQ(g->currRedeemBonusTime, 3 * 3600);
    Advance(1.0);
    EXPECT_EQ(g->currRedeemBonusTime, 3 * 3600 - 1) << "the countdown runs";
    EXPECT_EQ(TextOf("redeemBonusTimerText"), "02:59:59");
    EXPECT_EQ(g->myBalance, 105000) << "nothing more is added";

    // While it counts down the button does nothing.
    lobby->freeChips().OnRedeemBonus();
    EXPECT_FALSE(Shown("redeemBonusPopup"));
    EXPECT_EQ(Emitted("redeemBonus"), 0);
}

TEST_F(FreeChipsTest, WheneverTheServersAnswerComesTheCountEndsAtItsBalance) {
    struct Case {
        double answerAfter;  // seconds after the tap; negative: no answer
        const char* answer;
        Chips expected;
    };
    // The server's balance differs from the local one (a win elsewhere), so the end shows whose it is.
    for (const Case& c :
         {Case{0.25, R"([{"status":true,"balance":125000,"amount":5000}])", 125000},
          Case{2.0, R"([{"status":true,"balance":125000,"amount":5000}])", 125000}, Case{-1, "", 105000}}) {
        SCOPED_TRACE(c.answerAfter);
        // The case before has changed the balance and started the countdown. With the countdown
        // still running, the tap would do nothing.
        g->wallet.Set(100000);
        g->currRedeemBonusTime = 0;
        g->StartTimerForRedeemBonus();
        Click("redeemBonusBtn");
        // Pending lasts from the tap to the answer, whether or not the local count has already
        // ended.
        EXPECT_TRUE(lobby->freeChips().RedeemAnswerPending());
        if (c.answerAfter >= 0) {
            // The second case is capped at 1.5 s. That still lies after the count, whose ten steps
            // take about a second, so one answer arrives during the count and one after it.
            Advance(std::min(c.answerAfter, 1.5));
            Answer(c.answer);
            EXPECT_FALSE(lobby->freeChips().RedeemAnswerPending());
            EXPECT_FALSE(Shown("redeemBonusBtn"));
        }
        // Long enough for a count that was still running to finish, so a step added on top of the
        // server's balance would show. Without an answer the local sum stays: 100000 + 5000.
        Advance(2.5);
        EXPECT_EQ(g->myBalance, c.expected);
        EXPECT_EQ(Header(), g->myCurrency + FormatAmount(c.expected));
        EXPECT_EQ(Get(store, keys::myBalance), std::to_string(c.expected));
    }
}

TEST_F(FreeChipsTest, ARefusedRedeemTakesNothingAndCountsDownWhatTheServerSays) {
    Click("redeemBonusBtn");
    Advance(0.25);
    // Makes sure that the count has really added something before the refusal; at 0.25 s three
    // steps have run.
    ASSERT_GT(g->myBalance, 100000);
    Answer(
        R"([{"status":false,"message":"redeem_bonus_not_ready","balance":100000,"redeem_bonus_sec":600}])");
    EXPECT_EQ(g->myBalance, 100000);
    EXPECT_EQ(Header(), "₹100,000");
    EXPECT_FALSE(Shown("redeemBonusPopup"));
    EXPECT_FALSE(ads.banner);
    EXPECT_TRUE(Shown("successPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), "Your bonus is not ready yet. Please wait for the timer.");
    // redeem_bonus_sec is the time already passed, not the time left: 10800 - 600 leaves 10200 s.
    EXPECT_EQ(g->currRedeemBonusTime, 3 * 3600 - 600);
    Advance(1.0);
    EXPECT_EQ(g->myBalance, 100000) << "the count stopped";

    // A refusal without a balance takes back what the count added.
    g->currRedeemBonusTime = 0;
    g->StartTimerForRedeemBonus();
    Click("redeemBonusBtn");
    Advance(0.25);
    Answer(R"([{"status":false,"message":"server_error"}])");
    EXPECT_EQ(g->myBalance, 100000);
    // Without redeem_bonus_sec the countdown starts at the whole interval.
    EXPECT_EQ(g->currRedeemBonusTime, 3 * 3600);
    // A second refusal has nothing to take back.
    Answer(R"([{"status":false,"message":"redeem_bonus_not_ready"}])");
    EXPECT_EQ(g->myBalance, 100000);
}

TEST_F(FreeChipsTest, ARedeemBonusOfNothingEndsAtOnce) {
    g->redeemBonusAmount = 0;
    Click("redeemBonusBtn");
    EXPECT_EQ(g->myBalance, 100000);
    EXPECT_FALSE(Shown("redeemBonusPopup"));
    EXPECT_FALSE(ads.banner);
    // The banner went up and down within the one tap, which only the counter can show.
    EXPECT_EQ(ads.bannerShows, 1);
    EXPECT_EQ(g->currRedeemBonusTime, 3 * 3600);
    EXPECT_TRUE(Shown("redeemBonusTimerTitle"));
    EXPECT_EQ(Emitted("redeemBonus"), 1) << "the server pays what it pays";

    // Offline the button only tells the user.
    g->currRedeemBonusTime = 0;
    device.SetOnline(false);
    lobby->freeChips().OnRedeemBonus();
    EXPECT_TRUE(Shown("internetConnectivityPopup"));
    EXPECT_FALSE(Shown("redeemBonusPopup"));
    // The Emitted call above took the first tap's frame, so zero here speaks for the offline tap
    // alone.
    EXPECT_EQ(Emitted("redeemBonus"), 0);
}

TEST_F(FreeChipsTest, TheDailyRewardPopupHidesAfterTenSecondsAndTheBannerStaysWhileAnyRewardPopupIsOpen) {
    ASSERT_TRUE(net->DispatchGlobalEvent("dailyRewards", Json::parse(R"([{"balance":102500}])")));
    EXPECT_TRUE(Shown("dailyRewardPopup"));
    EXPECT_EQ(TextOf("dailyRewardsAmountText"), "₹ 2,500");
    // The event's balance is drawn at once, without a count in steps.
    EXPECT_EQ(Header(), "₹102,500");
    EXPECT_TRUE(ads.banner);

    // The redeem popup opens and closes over it; the banner stays for the daily reward.
    Advance(2.0);
    Click("redeemBonusBtn");
    // Enough for the ten steps of the redeem count, after which its popup closes by itself.
    Advance(1.2);
    EXPECT_FALSE(Shown("redeemBonusPopup"));
    EXPECT_TRUE(ads.banner);
    // 2.0 + 1.2 + 6.7 makes 9.9 s since the daily reward opened, just short of its ten; the next
    // 0.2 s passes them.
    Advance(6.7);
    EXPECT_TRUE(Shown("dailyRewardPopup"));
    Advance(0.2);
    EXPECT_FALSE(Shown("dailyRewardPopup"));
    EXPECT_FALSE(ads.banner);

    // Its button closes it sooner; the earn-free-chips popup has the banner too.
    lobby->ShowDailyRewardPopup();
    Click("dailyRewardPopupOkBtn");
    EXPECT_FALSE(Shown("dailyRewardPopup"));
    Click("earnFreeChipsBtn");
    EXPECT_TRUE(Shown("earnFreeChipsPopup"));
    EXPECT_EQ(TextOf("earnFreeChipsAmountText"), "₹10,000");
    EXPECT_TRUE(ads.banner);
    Click("earnFreeChipsPopupCloseBtn");
    EXPECT_FALSE(ads.banner);

    // Leaving the lobby for a table with the popup open takes the popup and its banner away.
    lobby->ShowDailyRewardPopup();
    EXPECT_TRUE(ads.banner);
    lobby->Hide();
    EXPECT_FALSE(ads.banner);
    // Looks at the popup's own flag, because Shown is also false for an element whose parent is
    // hidden.
    EXPECT_FALSE(lobby->Find("dailyRewardPopup")->active);
    // Passes the moment at which the popup would have closed by itself, to show that nothing left
    // over from it brings the banner back.
    Advance(10.5);
    EXPECT_FALSE(ads.banner);
}

// The chips are added as soon as the outcome is known, then the view is reported, and the balance
// in the reply replaces the local one.
TEST_F(FreeChipsTest, BothVideoOutcomesPayReportTheViewAndRestartTheCountdown) {
    struct Case {
        bool available;
        const char* text;
    };
    for (const Case& c :
         {Case{false, "No video is available right now, but you still got ₹1,000 free chips!"},
          Case{true, "Thanks for watching! You got ₹1,000 free chips."}}) {
        SCOPED_TRACE(c.available);
        g->wallet.Set(100000);
        g->currWatchVideoTime = 0;
        g->StartTimerForWatchVideo();
        // False stands for no video being available, which still pays; FakeAds hands it over
        // inside the click.
        ads.outcome = c.available;
        const std::size_t sent = http.sent.size();
        Click("watchVideoPlayBtn");
        EXPECT_TRUE(Shown("watchVideoSuccessPopup"));
        EXPECT_EQ(TextOf("watchVideoSuccessMsg"), c.text);
        EXPECT_EQ(g->myBalance, 101000);
        EXPECT_EQ(Header(), "₹101,000");
        // Exactly one more request than before the click, so the view is reported once.
        ASSERT_EQ(http.sent.size(), sent + 1);
        const HttpRequest& report = http.sent.back();
        EXPECT_TRUE(report.url.ends_with("/ws/watchVideoCompleted"));
        EXPECT_EQ(report.form, (Form{{"userId", "42"}}));
        EXPECT_NE(std::find(report.headers.begin(), report.headers.end(),
                            std::pair<std::string, std::string>{"Authorization", "Bearer t0ken"}),
                  report.headers.end());

        // The server's balance is the one shown.
        EXPECT_TRUE(lobby->freeChips().VideoReportPending());
        ASSERT_TRUE(http.Reply(200, R"({"status":true,"message":"watch_video_successfully_completed",
                                        "data":{"balance":121000,"bonusamount":1000}})",
                               "watchVideoCompleted"));
        // The reply is handled about half a second after it arrives, so an advance of 0.6 s is
        // enough.
        Advance(0.6);
        EXPECT_EQ(g->myBalance, 121000);
        EXPECT_FALSE(lobby->freeChips().VideoReportPending());

        // 0.6 + 5.3 makes 5.9 s since the popup opened; the next 0.2 s takes it past its six
        // seconds.
        Advance(5.3);
        EXPECT_TRUE(Shown("watchVideoSuccessPopup"));
        Advance(0.2);
        EXPECT_FALSE(Shown("watchVideoSuccessPopup"));
        EXPECT_TRUE(Shown("watchVideoTimerBtn"));
        EXPECT_FALSE(Shown("watchVideoPlayBtn"));
        // Only about 0.1 s has passed since the restart, so no second has come off yet.
        EXPECT_EQ(g->currWatchVideoTime, 1800) << "restarted when the popup went";
    }

    // While the countdown runs nothing is asked for; an outcome nobody asked for pays nothing.
    const int requests = ads.videoRequests;
    lobby->freeChips().OnWatchVideo();
    EXPECT_EQ(ads.videoRequests, requests);
    // Calls the outcome directly, without a request before it, as a late or repeated report would.
    lobby->ShowWatchVideoSuccessPopup(false);
    EXPECT_FALSE(Shown("watchVideoSuccessPopup"));
    EXPECT_EQ(g->myBalance, 121000);
}

TEST_F(FreeChipsTest, AVideoTheServerRefusesShowsItsBalanceAndWhy) {
    ads.outcome = true;
    Click("watchVideoPlayBtn");
    // The chips are there before the reply; the refusal then sets the balance to the server's
    // 100000.
    EXPECT_EQ(g->myBalance, 101000);
    ASSERT_TRUE(http.Reply(200,
                           R"({"status":false,"message":"watch_video_not_ready","data":{"balance":100000}})",
                           "watchVideoCompleted"));
    Advance(0.6);
    EXPECT_EQ(g->myBalance, 100000);
    EXPECT_EQ(Header(), "₹100,000");
    EXPECT_EQ(TextOf("watchVideoSuccessMsg"), "The next video reward is not ready yet.");

    // A failed transfer keeps the counted chips.
    Advance(6.0);
    // The popup has gone and its countdown has started, so the countdown is cleared again to let
    // the second video be asked for.
    g->currWatchVideoTime = 0;
    g->StartTimerForWatchVideo();
    Click("watchVideoPlayBtn");
    ASSERT_TRUE(http.FailTransport("connection refused", "watchVideoCompleted"));
    Advance(0.6);
    // 100000 from the refusal plus the 1000 counted for this video; with no reply there is no
    // balance to replace it.
    EXPECT_EQ(g->myBalance, 101000);
    EXPECT_TRUE(logger.Contains("Exception Fired :"));
}

// The offer is replaced by a message once a code has been used. The share button still opens the
// popup, since it also shows the user's own code, but the claim button sends nothing.
TEST_F(FreeChipsTest, AnAlreadyUsedReferralNeverOpensFromTheOfferButDoesFromTheShareButton) {
    g->isReferralCodeAlreadyUsed = 1;
    lobby->freeChips().ShowGetReferralBonusPopup();
    EXPECT_FALSE(Shown("getReferralBonusPopup"));
    EXPECT_TRUE(Shown("successPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), "You have already received your referral bonus.");
    // 4.9 s and then 5.1 s: the message popup closes by itself after five seconds.
    Advance(4.9);
    EXPECT_TRUE(Shown("successPopup"));
    Advance(0.2);
    EXPECT_FALSE(Shown("successPopup"));

    Click("shareLuv");
    EXPECT_TRUE(Shown("getReferralBonusPopup"));
    EXPECT_EQ(TextOf("LoveCodeText"), "ASHA2345");
    EXPECT_EQ(TextOf("getReferralBonusContentText"),
              "Enter a friend's referral code and get ₹5,000 free chips!");
    TypeCode("RAVI6789");
    const std::size_t sent = http.sent.size();
    Click("getReferralBonusBtn");
    EXPECT_EQ(http.sent.size(), sent) << "nothing is sent";
    EXPECT_EQ(TextOf("successPopupMsgText"), "You have already received your referral bonus.");
}

// Spaces are ignored only when deciding whether the field is empty. The text that is sent keeps
// its leading space and its small letters.
TEST_F(FreeChipsTest, ASpacesOnlyCodeIsRefusedAndATypedOneIsSentAsTyped) {
    lobby->freeChips().ShowGetReferralBonusPopup();
    ASSERT_TRUE(Shown("getReferralBonusPopup"));
    TypeCode("   ");
    const std::size_t sent = http.sent.size();
    Click("getReferralBonusBtn");
    EXPECT_EQ(http.sent.size(), sent);
    Element* alert = lobby->Find("getReferralBonusAlertMsgText");
    EXPECT_EQ(alert->text->text, "Please enter a referral code.");
    EXPECT_EQ(alert->text->color, FreeChipsPart::kAlertRed);
    // The alert text is cleared by itself about four seconds after it appears, while the popup
    // stays.
    Advance(4.1);
    EXPECT_EQ(alert->text->text, "");

    TypeCode(" ravi6789");
    Click("getReferralBonusBtn");
    const HttpRequest* r = LastRequest("/ws/getReferralBonus");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->form, (Form{{"userId", "42"}, {"vReferCode", " ravi6789"}}));
    EXPECT_TRUE(Shown("loadingPopup"));
}

TEST_F(FreeChipsTest, TheReferralReplyPaysOnSuccessAndNamesEachRefusal) {
    struct Case {
        const char* reply;
        bool paid;
        const char* alert;
    };
    // The second reply has its status as a text and no balance, and still pays: 105000 is then
    // 100000 plus the bonusamount. The last one has a code without an alert of its own, so the
    // popup just stays open with no text.
    const Case cases[] = {
        {R"({"status":true,"message":"referal_bonus_added","data":{"bonusamount":5000,"balance":105000}})",
         true, ""},
        {R"({"status":"false","message":"referal_bonus_added","data":{"bonusamount":5000}})", true, ""},
        {R"({"status":false,"message":"invalid_refer_code","data":{}})", false,
         "This referral code is not valid."},
        {R"({"status":false,"message":"referral_code_alerady_used","data":{}})", false,
         "You have already used a referral code."},
        {R"({"status":false,"message":"server_busy","data":{}})", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // A case that paid leaves the code marked as used and the message popup open; either would
        // spoil the next case.
        g->isReferralCodeAlreadyUsed = 0;
        g->wallet.Set(100000);
        lobby->HideSuccessPopup();
        lobby->freeChips().ShowGetReferralBonusPopup();
        TypeCode("RAVI6789");
        Click("getReferralBonusBtn");
        ASSERT_TRUE(http.Reply(200, c.reply, "getReferralBonus"));
        Advance(0.4);
        EXPECT_TRUE(Shown("loadingPopup")) << "handled half a second after the reply";
        Advance(0.2);
        EXPECT_FALSE(Shown("loadingPopup"));
        EXPECT_EQ(lobby->Find("getReferralBonusAlertMsgText")->text->text, c.alert);
        if (c.paid) {
            EXPECT_EQ(g->myBalance, 105000);
            EXPECT_EQ(Header(), "₹105,000");
            EXPECT_EQ(g->isReferralCodeAlreadyUsed, 1);
            // The used mark is stored as well as held in the globals, so it is not limited to this
            // session.
            EXPECT_EQ(Get(store, keys::isReferralCodeAlreadyUsed), 1);
            EXPECT_FALSE(Shown("getReferralBonusPopup"));
            EXPECT_EQ(lobby->Find("userReferralCodeInputField")->input->text, "");
            EXPECT_TRUE(Shown("successPopup"));
            EXPECT_EQ(TextOf("successPopupMsgText"),
                      "Referral code redeemed! ₹5,000 chips were added to your balance.");
        } else {
            EXPECT_EQ(g->myBalance, 100000);
            EXPECT_TRUE(Shown("getReferralBonusPopup"));
            EXPECT_FALSE(Shown("successPopup"));
        }
        // Lets this case's alert run out, so that its clearing does not fall into the next case.
        Advance(4.0);
        lobby->freeChips().HideGetReferralBonusPopup();
    }
}

}  // namespace
}  // namespace mirvo
