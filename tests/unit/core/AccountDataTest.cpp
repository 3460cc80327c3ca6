// Profile, general settings and variations from the web service, their cache, avatars and currency.

#include <gtest/gtest.h>

#include <algorithm>

#include "CoreFixture.h"

namespace mirvo::test {
namespace {

// Builds a profile record as the service would send it. Entries in extra replace the default of
// the same key or add a new one, so a test names just the fields it is about. The balance is a
// string while most other numbers are plain, which makes the tests cover both forms.
Json User(Json extra = Json::object()) {
    Json u = {{"country", "IN"},
              {"id", 77},
              {"fb_id", ""},
              {"user_type", "guest"},
              {"email", "a@b.c"},
              {"aliasname", "ace"},
              {"reputation", 4},
              {"balance", "123456"},
              {"max_chip_level", 2},
              {"game_won_count", 9},
              {"games_played", 20},
              {"best_hand_id", 2},
              {"total_chips_bet", 500},
              {"total_bet_count", 0},
              {"token", "tok-1"},
              {"vReferCode", "REF1"},
              {"bReferUsed", 1},
              {"vUnlockedVariations", "3,7"},
              {"debug_user", "N"},
              {"username", "Ravi"},
              {"avatar", "GuestProfilePic_4"},
              {"redeem_bonus_sec", 800},
              {"watch_video_sec", 100}};
    for (auto& [k, v] : extra.items()) u[k] = v;
    return u;
}

// Builds a settings record, with the same override rule as User. The two reward intervals are in
// minutes here: 30 becomes 1800 seconds and 180 becomes 10800 once applied.
Json Settings(Json extra = Json::object()) {
    Json s = {{"INITIAL_USER_BALANCE", 100000},
              {"MAX_BLIND", 4},
              {"MAX_CHAAL", 64},
              {"LIMIT_BOOT", 100},
              {"NO_LIMIT_BOOT", 500},
              {"LIMIT_BET", 12800},
              {"NO_LIMIT_BET", 0},
              {"LIMIT_POT", 102400},
              {"NO_LIMIT_POT", 0},
              {"WATCHING_VIDEO_INTERVAL", 30},
              {"WATCHING_VIDEO_AMOUNT", 1500},
              {"FB_CONVERT_OR_REGISTER_AMOUNT", 5000},
              {"REDEEM_BONUS_CHIP_TIMING", 180},
              {"REDEEM_BONUS_CHIP_AMOUNT", 2000},
              {"DAILY_REWARDS_CHIP_AMOUNT", 1000},
              {"REFERRAL_BONUS_AMOUNT", 3000},
              {"DEFAULT_CLIENT_WAIT_INTERVAL", 20},
              {"DEFAULT_CLIENT_PING_TIMEOUT", 5}};
    for (auto& [k, v] : extra.items()) s[k] = v;
    return s;
}

// Wraps a record in the status, message and data object that replies are expected to have, and
// returns it as text ready for http.Reply.
std::string Envelope(bool status, const Json& data, const std::string& message = "") {
    return json::Dump(Json{{"status", status}, {"message", message}, {"data", data}});
}

// Adds recording lobby and flow hooks to the core fixture and starts the application with a known
// session token.
struct AccountTest : CoreTest {
    RecordingLobby lobby;
    RecordingFlow flow;
    void SetUp() override {
        // The base SetUp has to run first because it creates the application that g points to. The
        // hooks are registered before Start, and the token is set last, so requests carry "Bearer
        // stored".
        CoreTest::SetUp();
        g->RegisterLobby(&lobby);
        g->RegisterAppFlow(&flow);
        app->Start();
        g->sessionToken.Renew("stored");
    }
    // Compares whole entries, so a call recorded with a value has to be given with it, as in
    // "video:$1,000".
    bool Called(const std::string& what) const {
        return std::find(lobby.calls.begin(), lobby.calls.end(), what) != lobby.calls.end();
    }
};

// Follows one successful sign-in from request to running session: the request itself, the delay
// before the reply is handled, the three records, the countdowns and finally the hook calls.
TEST_F(AccountTest, CombinedReplyAppliesAllThreeRecordsAndStartsTheSession) {
    Json data = {{"user", User()},
                 {"generalSettings", Settings()},
                 {"variations", Json::array({{{"code", "3"},
                                              {"name", "Muflis"},
                                              {"deal_type", 2},
                                              {"deal_card_count", 3},
                                              {"eIsLocked", "Locked"},
                                              {"iChipsToUnlock", "5000"}}})}};
    g->ValidateToken();
    EXPECT_TRUE(lobby.loadingPopup->active);
    ASSERT_EQ(http.pending.size(), 1u);
    const auto& req = http.pending[0].request;
    EXPECT_EQ(req.url, g->serverURI + "/ws/me/profileWithSettingsAndVariations");
    EXPECT_EQ(req.method, HttpRequest::Method::Get);
    EXPECT_EQ(req.headers, (decltype(req.headers){{"Authorization", "Bearer stored"}}));

    ASSERT_TRUE(http.Reply(200, Envelope(true, data)));
    // 0.4 s is still inside the half-second delay; the further 0.2 s brings the total to 0.6 s and
    // past it.
    Advance(0.4);
    EXPECT_EQ(g->myUserId, 0) << "replies are handled 0.5 s after they arrive";
    Advance(0.2);
    EXPECT_EQ(g->myUserId, 77);
    EXPECT_EQ(g->myBalance, 123456);
    EXPECT_EQ(g->myBestHandName, "hand_pair");
    EXPECT_FLOAT_EQ(g->myAvgBetChips, 500);  // a count of 0 divides by 1
    EXPECT_EQ(g->myAccessToken, "Bearer tok-1");
    EXPECT_EQ(g->myCurrency, "₹");
    EXPECT_EQ(store.GetString("myCurrency"), "₹");
    EXPECT_EQ(g->UnlockByUserdata, (std::vector<std::string>{"3", "7"}));
    // 180 minutes * 60 = 10800 seconds, and 30 * 60 = 1800 below. The store also receives the
    // value in seconds, not in the minutes the service sent.
    EXPECT_EQ(g->redeemBonusTimeInterval, 10800);
    EXPECT_EQ(g->watchVideoTimeInterval, 1800);
    EXPECT_EQ(store.GetInt("REDEEM_BONUS_CHIP_TIMING"), 10800);
    EXPECT_DOUBLE_EQ(g->defaultClientWaitInterval.count(), 20);
    ASSERT_EQ(g->allVariationsDataList.size(), 1u);
    EXPECT_EQ(g->allVariationsDataList[0].variationName, "Muflis");
    EXPECT_EQ(g->allVariationsDataList[0].chipsForUnlock, 5000);
    EXPECT_EQ(g->allVariationsDataList[0].isNeedToShowTimerOnSeenBtn, 1);
    // The profile reports the seconds already elapsed, so the countdown starts from the interval
    // minus that: 10800 - 800 = 10000, and 1800 - 100 = 1700 for the video.
    EXPECT_EQ(g->currRedeemBonusTime, 10800 - 800);
    EXPECT_EQ(g->currWatchVideoTime, 1800 - 100);
    EXPECT_TRUE(loop.IsRoutineRunning(g, "UpdateTimerForRedeemBonus"));
    EXPECT_TRUE(loop.IsRoutineRunning(g, "UpdateTimerForWatchVideo"));
    EXPECT_TRUE(Called("ConnectGlobalSocket"));
    EXPECT_TRUE(Called("RebuildVariationCatalogue"));
    EXPECT_FALSE(lobby.loadingPopup->active);
    // Comparing the whole vector also checks the order: the splash screen goes before the game
    // starts, and neither call is made twice.
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"HideSplashScreen", "GameStart"}));
    // The guest avatar is stored and shown, never downloaded.
    EXPECT_EQ(store.GetString("currentGuestProfilePicValue"), "GuestProfilePic_4");
    EXPECT_TRUE(Called("guest:GuestProfilePic_4"));
    EXPECT_EQ(http.sent.size(), 1u);
}

// A readable reply with a false status is a refusal, not a failed request. The lobby signs out and
// the flow still reaches GameStart, but without the HideSplashScreen call that a successful
// sign-in makes.
TEST_F(AccountTest, RefusedTokenSignsOutThenStarts) {
    g->ValidateToken();
    http.Reply(200, Envelope(false, nullptr, "invalid_session"));
    Advance(1.0);
    EXPECT_TRUE(Called("SignOut"));
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"GameStart"}));
}

TEST_F(AccountTest, AverageBetUsesIntegerDivisionAndRoundTripsThroughTheStore) {
    struct Case {
        Json total, count;
        float average;
    };
    // A count of 0 divides by 1, giving 500. 10 / 3 is cut to 3, "999.9" loses its fraction before
    // 999 / 2 gives 499, and -7 / 2 is cut towards zero to -3, not down to -4.
    const Case cases[] = {{500, 0, 500}, {10, 3, 3}, {"999.9", 2, 499}, {-7, 2, -3}};
    for (const auto& c : cases) {
        g->SetMyProfile(User({{"total_chips_bet", c.total}, {"total_bet_count", c.count}}), false);
        EXPECT_FLOAT_EQ(g->myAvgBetChips, c.average) << c.total << "/" << c.count;
        // The average bet is cached under the key myGameDisconnectedCount. Saving under another
        // key would make averages already stored unreadable.
        EXPECT_DOUBLE_EQ(store.GetFloat("myGameDisconnectedCount"), c.average);
    }
    g->SetMyProfile(User({{"total_chips_bet", 10}, {"total_bet_count", 3}}), false);
    // Replaces the application but keeps the store, so the values checked below can have come from
    // the cache alone. It also points g at the new record; the old pointer is dead from here on.
    MakeApp();
    g->GetMyProfileFromLocal();
    EXPECT_FLOAT_EQ(g->myAvgBetChips, 3);
    EXPECT_EQ(g->myUserId, 77);
    EXPECT_EQ(g->myUserName, "Ravi");
    EXPECT_EQ(g->myBalance, 123456);
    EXPECT_EQ(g->myCurrency, "₹");
    EXPECT_TRUE(g->isLocalDataSet);
}

TEST_F(AccountTest, ProfileWithoutTokenKeepsTheSessionToken) {
    // An empty token in a profile does not overwrite the one in use; otherwise the following
    // requests would go out with an empty bearer value.
    g->SetMyProfile(User({{"token", ""}}), false);
    EXPECT_EQ(g->myAccessToken, "Bearer stored");
}

// The settings carry stakes for both kinds of table, and currGameIsLimitTable decides which set
// fills the current game. The flag must therefore be set before the settings are applied, or
// UseTableKindStakes called after it changes.
TEST_F(AccountTest, LimitChoicePicksTheLimitOrNoLimitKeys) {
    g->currGameIsLimitTable = true;
    g->SetGeneralSettings(Settings());
    EXPECT_EQ(g->currGameBootAmount, 100);
    EXPECT_EQ(g->currGameMaxBet, 12800);
    EXPECT_EQ(g->currGamePotLimit, 102400);
    g->currGameIsLimitTable = false;
    g->SetGeneralSettings(Settings());
    EXPECT_EQ(g->currGameBootAmount, 500);
    EXPECT_EQ(g->currGameMaxBet, 0);
    EXPECT_EQ(g->currGamePotLimit, 0);
    // Switching the kind later takes that kind's stakes, without asking the server again.
    g->currGameIsLimitTable = true;
    g->UseTableKindStakes();
    EXPECT_EQ(g->currGameBootAmount, 100);
    EXPECT_EQ(g->currGameMaxBet, 12800);
    EXPECT_EQ(g->currGamePotLimit, 102400);
    EXPECT_TRUE(g->isGeneralSettingsDataSet);
    EXPECT_DOUBLE_EQ(g->defaultClientPingTimeout.count(), 5);
    // A missing time and a time of 0 are treated alike: the 5 s and 20 s already held stay in
    // place, so a reply cannot set a zero wait.
    Json noTimes = Settings();
    noTimes.erase("DEFAULT_CLIENT_PING_TIMEOUT");
    noTimes["DEFAULT_CLIENT_WAIT_INTERVAL"] = 0;
    g->SetGeneralSettings(noTimes);
    EXPECT_DOUBLE_EQ(g->defaultClientPingTimeout.count(), 5);
    EXPECT_DOUBLE_EQ(g->defaultClientWaitInterval.count(), 20);
}

TEST(UnlockList, SplitsAtEveryCommaAndEmptyKeepsTheList) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> before = {"1", "2"};
    // Empty text leaves the list as it was, while other text replaces it completely. Empty pieces
    // are kept: "3,,7" gives three entries with an empty one in the middle, and "3," gives two
    // with an empty one at the end.
    const Case cases[] = {
        {"", before}, {"3,7", {"3", "7"}}, {"3,,7", {"3", "", "7"}}, {"5", {"5"}}, {"3,", {"3", ""}}};
    for (const auto& c : cases) {
        auto list = before;
        GLOBALS::ReturnUnlockNumbersFromString(c.text, list);
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST_F(AccountTest, AvatarsFromTheServerAndFacebookAreDownloaded) {
    g->SetMyProfile(User({{"avatar", "/uploads/a.png"}}), false);
    ASSERT_EQ(http.pending.size(), 1u);
    // A path is joined to the server address, while the complete address used further down is
    // requested unchanged. Neither goes through the web service client's envelope: the picture
    // request has no Authorization header and its body is taken as raw bytes.
    EXPECT_EQ(http.pending[0].request.url, g->serverURI + "/uploads/a.png");
    EXPECT_TRUE(http.pending[0].request.headers.empty());
    http.Reply(200, "PNGDATA");
    // One tick is enough here, because picture downloads do not wait the half second that service
    // replies do.
    loop.Tick();
    EXPECT_EQ(g->myAvatar.bytes, "PNGDATA");
    // The bytes are also filed under the sprite name, so an element showing that sprite can be
    // matched to its picture data.
    EXPECT_EQ(g->downloadedPictures[g->myAvatar.sprite], "PNGDATA");

    const std::string fb = g->serverURI + "/graph/123/picture?type=large";  // under the Graph base
    g->SetMyProfile(User({{"avatar", fb}}), false);
    ASSERT_EQ(http.pending.size(), 1u);
    EXPECT_EQ(http.pending[0].request.url, fb);
    http.FailTransport("host unreachable");
    loop.Tick();
    EXPECT_EQ(g->myAvatar.bytes, "PNGDATA");  // a failed download changes nothing
}

TEST_F(AccountTest, VideoAmountFromCacheAndFromReply) {
    g->myCurrency = "$";
    // Nothing has been cached yet, so the amount falls back to 1000 and is shown with the currency
    // held at that moment.
    g->GetGeneralSettingsFromLocal();
    EXPECT_EQ(g->watchVideoAmount, 1000);
    EXPECT_TRUE(Called("video:$1,000"));
    g->SetGeneralSettings(Settings({{"WATCHING_VIDEO_AMOUNT", 0}}));
    // An amount of 0 formats as empty text, which leaves the currency sign alone.
    EXPECT_TRUE(Called("video:$"));
}

// Loads a cache that has no currency and whose balance is not a number, to show which held values
// survive and which are replaced.
TEST_F(AccountTest, CachedLoadDefaultsCurrencyAndIgnoresABadBalance) {
    g->wallet.Hold(5000);
    g->myCurrency = "₹";
    // "12.5x" does not parse as a balance, so the 5000 put in the wallet above stays.
    store.SetString("myBalance", "12.5x");
    store.SetString("myAvatarUrl", "");
    store.SetString("currentGuestProfilePicValue", "GuestProfilePic_2");
    g->GetMyProfileFromLocal();
    // The balance text still has the old sign although the currency ends up as "$", so the text is
    // set before the currency falls back to its default. Swapping those steps would change what is
    // shown.
    EXPECT_TRUE(Called("balance:₹5,000"));
    EXPECT_EQ(g->myCurrency, "$");
    EXPECT_EQ(g->myBalance, 5000);
    EXPECT_TRUE(Called("guest:GuestProfilePic_2"));
    EXPECT_TRUE(http.sent.empty());
}

// Runs the same recovery for a reply that cannot be parsed and for a connection that fails: log,
// hide the loading popup, leave the profile alone and hand the lobby a retry that works.
TEST_F(AccountTest, FailedRequestsAreLoggedAndOfferARetry) {
    struct Case {
        const char* name;
        std::function<void()> answer;
    };
    const Case cases[] = {
        {"not JSON", [&] { http.Reply(502, "<html>Bad Gateway</html>"); }},
        {"transport", [&] { http.FailTransport("connection refused"); }},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that a log line or retry left by the previous one cannot
        // satisfy the checks.
        logger.lines.clear();
        lobby.calls.clear();
        lobby.lastRetry = nullptr;
        g->currentScreenName = ScreenName::LobbyScreen;
        g->GetMyProfile(false);
        EXPECT_TRUE(lobby.loadingPopup->active);
        c.answer();
        Advance(1.0);
        EXPECT_TRUE(logger.Contains("Exception Fired :")) << c.name;
        EXPECT_FALSE(lobby.loadingPopup->active) << c.name;
        EXPECT_EQ(g->myUserId, 0) << c.name;
        ASSERT_TRUE(lobby.lastRetry) << c.name;
        // The retry sends the request again by itself. Only after a good reply to it does the
        // profile arrive.
        lobby.lastRetry();
        ASSERT_EQ(http.pending.size(), 1u) << c.name;
        EXPECT_EQ(http.pending[0].request.url, g->mainURI + "me/profile");
        http.Reply(200, Envelope(true, User()));
        Advance(1.0);
        EXPECT_EQ(g->myUserId, 77) << c.name;
        // Back to 0, so that the next case can tell whether its failed reply changed the user.
        g->myUserId = 0;
    }
}

// Covers two replies that parse but lack their record: a refusal with null data, and a success
// whose data is an empty object. In both, what is held and what is stored must remain, since
// applying an absent record would overwrite good values with defaults.
TEST_F(AccountTest, RepliesWithoutTheirRecordKeepWhatIsHeldAndCached) {
    g->SetGeneralSettings(Settings());
    g->GetGeneralSettings();
    http.Reply(401, Envelope(false, nullptr, "invalid_session"));
    Advance(1.0);
    EXPECT_EQ(g->watchVideoAmount, 1500);
    EXPECT_EQ(store.GetInt("WATCHING_VIDEO_AMOUNT"), 1500);

    g->SetMyProfile(User(), false);
    g->currentScreenName = ScreenName::LobbyScreen;
    g->ValidateToken();
    // The status is true but there is no user inside, so this is handled as a failure: it is
    // logged, a retry is offered, and no flow hook is called.
    http.Reply(200, Envelope(true, Json::object()));
    Advance(1.0);
    EXPECT_EQ(g->myUserId, 77);
    EXPECT_EQ(store.GetString("myUserName"), "Ravi");
    EXPECT_TRUE(logger.Contains("Exception Fired :"));
    EXPECT_TRUE(lobby.lastRetry);
    EXPECT_FALSE(lobby.loadingPopup->active);
    EXPECT_TRUE(flow.calls.empty());
}

TEST_F(AccountTest, FormPostsWithoutAuthorizationAndTheEnvelope) {
    std::vector<WebReply> replies;
    WebRequest req;
    req.method = HttpRequest::Method::Post;
    req.path = "auth";
    req.form = {{"email", "a b@c.d"}, {"password", "x&y=z"}};
    // With authorized off, the stored session token is left out even though one is held.
    req.authorized = false;
    g->web().Send(req, [&](const WebReply& r) { replies.push_back(r); });
    ASSERT_EQ(http.pending.size(), 1u);
    const auto& sent = http.pending[0].request;
    EXPECT_EQ(sent.url, g->mainURI + "auth");
    EXPECT_EQ(sent.method, HttpRequest::Method::Post);
    EXPECT_TRUE(sent.headers.empty());
    // The fields reach the HTTP layer as they were given. The space, "&" and "=" in the values are
    // not encoded before that point.
    EXPECT_EQ(sent.form, req.form);
    // The status is the string "true" here, which counts as true, and the absent data member reads
    // as null.
    http.Reply(200, R"({"status": "true", "message": "registration_success"})");
    Advance(0.6);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].failed);
    EXPECT_TRUE(replies[0].status);
    EXPECT_EQ(replies[0].message, "registration_success");
    EXPECT_TRUE(replies[0].data.is_null());

    struct Case {
        HttpResponse response;
        bool failed;
    };
    // Failed means that no envelope could be read. An array is valid JSON but not an envelope, and
    // an empty body or a transport error has none. The HTTP 500 reply does have one, so it is not
    // failed; its false status carries the refusal.
    const Case cases[] = {{{"", 200, "[1,2]", {}}, true},
                          {{"", 200, "", {}}, true},
                          {{"timed out", 0, "", {}}, true},
                          {{"", 500, R"({"status": false, "message": "server_error"})", {}}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(WebServiceClient::ParseReply(c.response).failed, c.failed) << c.response.body;

    // A reply nested 60,000 deep (about 120 kB) is a failed reply with its reason, not a stack overflow.
    std::string deep = R"({"status": true, "data": )";
    deep += std::string(60000, '[') + std::string(60000, ']') + "}";
    const WebReply nested = WebServiceClient::ParseReply({"", 200, deep, {}});
    EXPECT_TRUE(nested.failed);
    EXPECT_EQ(nested.error, "reply is nested deeper than 128 levels (HTTP 200)");
}

// The reply has arrived but is still waiting out its half second when the application is
// destroyed. Advancing the loop past that point would run the completion if it were still
// scheduled.
TEST_F(AccountTest, RequestsOutstandingAtShutdownNeverComplete) {
    g->GetVariationsData();
    http.Reply(200, Envelope(true, Json::array()));
    app.reset();
    Advance(1.0);  // the completion must not touch the destroyed record
    SUCCEED();
}

TEST_F(AccountTest, CurrencyLookupAndMessages) {
    g->myCurrency = "X";
    // An unknown country code leaves the currency as it was, while "IN" replaces it.
    g->GetMyCurrancyByCountryCode("ZZ");
    EXPECT_EQ(g->myCurrency, "X");
    g->GetMyCurrancyByCountryCode("IN");
    EXPECT_EQ(g->myCurrency, "₹");
    g->myLangCode = "en";
    EXPECT_EQ(g->GetLangMessage("no_such_code"), "");
    EXPECT_FALSE(g->GetLangMessage("not_enough_balance"_msg).empty());
    g->myLangCode = "xx";
    // A language without a table gives empty text, just like an unknown code; there is no fallback
    // to English.
    EXPECT_EQ(g->GetLangMessage("not_enough_balance"_msg), "");
}

}  // namespace
}  // namespace mirvo::test
