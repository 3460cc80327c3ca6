// The lobby: what it shows, the seat request per mode and stakes, the balance check, the reply handling up to
// the table namespace, the table change and the background-time correction.

#include "LobbyFixture.h"

namespace mirvo {
namespace {

TEST_F(LobbyTest, ShowDrawsTheHeaderTheLogoutButtonAndTheLimitChoice) {
    struct Case {
        Chips balance;
        std::string shown;
    };
    for (const Case& c : {Case{0, "₹0"}, Case{100000, "₹100,000"}, Case{-5, "₹-5"}, Case{1000, "₹1,000"}}) {
        // The balance is only held here; RefreshScreenUI is what draws it, in both places. Zero is
        // drawn as "₹0" on this path.
        g->wallet.Hold(c.balance);
        lobby->RefreshScreenUI();
        EXPECT_EQ(TextOf("userBalanceTextLobbyScreen"), c.shown);
        EXPECT_EQ(TextOf("balanceAndActivityBalanceText"), c.shown);
    }
    EXPECT_EQ(TextOf("userNameTextLobbyScreen"), "Asha");

    for (const char* kind : {"signInBtn", "fbBtn", "guestBtn"}) {
        // The kind is read from the store by Show. One power button is visible at a time, and the
        // invitations button goes with "fbBtn" alone.
        Set(store, keys::userLastClickedBtnType, kind);
        lobby->Show();
        EXPECT_EQ(Shown("guestPowerBtn"), std::string(kind) == "guestBtn") << kind;
        EXPECT_EQ(Shown("signInPowerBtn"), std::string(kind) == "signInBtn") << kind;
        EXPECT_EQ(Shown("fbPowerBtn"), std::string(kind) == "fbBtn") << kind;
        EXPECT_EQ(Shown("showPvtInvitationsBtn"), std::string(kind) == "fbBtn") << kind;
    }
    // An unknown kind leaves the buttons as they were.
    Set(store, keys::userLastClickedBtnType, "other");
    // The loop ended with "guestBtn", so that is the button an unknown kind has to leave in place.
    lobby->RefreshPowerBtnUI();
    EXPECT_TRUE(Shown("guestPowerBtn"));

    EXPECT_EQ(Get(store, keys::isLogoutBtnPressed), 0);
    // SetUp puts the token only into the store, so finding it in the globals shows that Show has
    // loaded it.
    EXPECT_EQ(g->myAccessToken, "Bearer t0ken");
    EXPECT_TRUE(Shown("lobbyBackgroundParticles"));
    EXPECT_TRUE(lobby->acceptsTouches);
    EXPECT_EQ(lobby->Find("limitBtn")->image->sprite, "LimitBtn_en");

    // The toggle changes the flag, the stored choice, the picture and the stakes to the kind's.
    Click("limitBtn");
    // The fixture starts with a limit table, so the first click goes to no-limit and takes over
    // its stakes of 500, 0 and 0.
    EXPECT_FALSE(g->currGameIsLimitTable);
    EXPECT_EQ(Get(store, keys::currGameIsLimitTable), 0);
    EXPECT_EQ(lobby->Find("limitBtn")->image->sprite, "NoLimitBtn_en");
    EXPECT_EQ(g->currGameBootAmount, 500);
    EXPECT_EQ(g->currGameMaxBet, 0);
    // The second click has to bring back all three limit stakes, not just the flag.
    Click("limitBtn");
    EXPECT_EQ(Get(store, keys::currGameIsLimitTable), 1);
    EXPECT_EQ(g->currGameBootAmount, 1000);
    EXPECT_EQ(g->currGameMaxBet, 128000);
    EXPECT_EQ(g->currGamePotLimit, 1024000);
}

TEST_F(LobbyTest, TheLanguageBarFollowsTheStoredLanguage) {
    Click("hd");
    EXPECT_EQ(Get(store, keys::myLangCode), "hd");
    EXPECT_EQ(lobby->Find("LanguageBarLobbyScreen/hd")->image->sprite, "ActiveBtn");
    EXPECT_EQ(lobby->Find("LanguageBarLobbyScreen/en")->image->sprite, "DeactiveBtn");
    EXPECT_EQ(TextOf("pureTeenPattiBtnText"), "तीन पत्ती");
    // Pictures with words in them carry the language code as a suffix, so a change of language has
    // to swap them too.
    EXPECT_EQ(lobby->Find("limitBtn")->image->sprite, "LimitBtn_hd");

    // Show puts the screen back in the stored language.
    Set(store, keys::myLangCode, "en");
    // The stored language was changed without a click, so the lobby still shows Hindi until Show
    // reads the store again.
    lobby->Show();
    EXPECT_EQ(TextOf("pureTeenPattiBtnText"), "Teen Patti");
    EXPECT_EQ(lobby->Find("LanguageBarLobbyScreen/en")->image->sprite, "ActiveBtn");
}

TEST_F(LobbyTest, ARunningRedeemCountdownShowsItsTimerInsteadOfTheButton) {
    // The countdown value alone decides: above zero Show puts up the timer, at zero the button.
    g->currRedeemBonusTime = 120;
    lobby->Show();
    EXPECT_FALSE(Shown("redeemBonusBtn"));
    EXPECT_TRUE(Shown("redeemBonusTimerTitle"));
    g->currRedeemBonusTime = 0;
    lobby->Show();
    EXPECT_TRUE(Shown("redeemBonusBtn"));
}

TEST_F(LobbyTest, WithoutASignedInUserTheLobbyIgnoresTouches) {
    // This key is what marks the user as signed in; the token itself stays in the store.
    store.DeleteKey(keys::isDefaultAccessTokenSet.name);
    // Puts the two video buttons the wrong way round first, so the test shows that Show sets them
    // right and does not merely leave them.
    lobby->Find("watchVideoPlayBtn")->SetActive(false);
    lobby->Find("watchVideoTimerBtn")->SetActive(true);
    lobby->Show();
    EXPECT_FALSE(lobby->acceptsTouches);
    // The free-chips buttons are ready for whoever signs in.
    EXPECT_TRUE(Shown("watchVideoPlayBtn"));
    EXPECT_FALSE(Shown("watchVideoTimerBtn"));
    EXPECT_TRUE(Shown("redeemBonusBtn"));
    EXPECT_FALSE(Shown("redeemBonusTimerTitle"));
    // Click does not look at acceptsTouches, so the handler itself has to refuse: no request and
    // no artwork popup.
    Click("pureTeenPattiBtn");
    EXPECT_EQ(SeatRequests(), 0);
    EXPECT_FALSE(Shown("selectTablePopup"));
}

TEST_F(LobbyTest, TheArtworkPopupComesFirstAndItsChoiceIsRemembered) {
    Click("pureTeenPattiBtn");
    ASSERT_TRUE(Shown("selectTablePopup"));
    // Nothing may be sent before the artwork is chosen, since the table and deck numbers are part
    // of the seat request.
    EXPECT_EQ(SeatRequests(), 0);
    lobby->Find("tableBtns/3")->button->onClick();
    lobby->Find("deckBtns/2")->button->onClick();
    // A choice is kept in three forms: the number for the request, the picture for the table
    // screen, and the stored number for next time.
    EXPECT_EQ(g->selectedTableNum, 3);
    EXPECT_EQ(g->selectedTableForGameplay.sprite, "Table3");
    EXPECT_EQ(g->selectedDeckForGameplay.sprite, "Deck2");
    // The border marks the choice by moving to the position of the chosen button.
    EXPECT_EQ(lobby->Find("selectedTableBorder")->position, lobby->Find("tableBtns/3")->position);
    EXPECT_EQ(lobby->Find("selectedDeckBorder")->position, lobby->Find("deckBtns/2")->position);
    EXPECT_EQ(Get(store, keys::table), 3);
    EXPECT_EQ(Get(store, keys::deck), 2);
    Click("playTeenPattiBtn");
    EXPECT_FALSE(Shown("selectTablePopup"));
    // This stored flag is what keeps the popup from opening again.
    EXPECT_EQ(Get(store, keys::isSelect), 1);
    ASSERT_EQ(SeatRequests(), 1);

    // Next time the stored numbers are used without asking; nothing stored is table 1.
    store.DeleteKey(keys::table.name);
    Click("pureTeenPattiBtn");
    EXPECT_FALSE(Shown("selectTablePopup"));
    EXPECT_EQ(SeatRequests(), 2);
    EXPECT_EQ(g->selectedTableNum, 1);
    EXPECT_EQ(g->selectedTableForGameplay.sprite, "Table1");
    // Only the table number was deleted, so the stored deck 2 is still used.
    EXPECT_EQ(g->selectedDeckNum, 2);
    // A stored number the artwork lacks is number 1 as well.
    Set(store, keys::deck, 99);
    // Called directly with a number beyond the artwork; it must fall back to 1 and not look up a
    // missing picture.
    lobby->artwork().AutomaticOnSelectDeck(99);
    EXPECT_EQ(g->selectedDeckNum, 1);
}

TEST_F(LobbyTest, TheSeatRequestCarriesTheModeAndTheStakes) {
    // Marks the artwork as chosen, so the click goes straight to the request; other tests here do
    // the same.
    Set(store, keys::isSelect, 1);
    Set(store, keys::table, 2);
    Set(store, keys::deck, 4);
    Click("pureTeenPattiBtn");
    const HttpRequest* r = LastSeatRequest();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->method, HttpRequest::Method::Post);
    EXPECT_EQ(r->headers, (Form{{"Authorization", "Bearer t0ken"}}));
    // The form is compared as an ordered list, so the order of the fields matters as well as their
    // values.
    EXPECT_EQ(r->form, (Form{{"userId", "42"},
                             {"variationId", "1"},
                             {"gameMode", "PureTeenPatti"},
                             {"tableNum", "2"},
                             {"deckNum", "4"},
                             {"maxBlind", "4"},
                             {"bootAmount", "1000"},
                             {"maxBet", "128000"},
                             {"potLimit", "1024000"},
                             {"isLimit", "1"},
                             {"fb_email", "asha@example.test"}}));
    EXPECT_EQ(g->currSelectedVariationDealCardCount, 3);
    EXPECT_TRUE(Shown("loadingPopup"));

    // Variations: table and deck 1, the chosen variation, no e-mail; no-limit sends isLimit 0.
    Click("limitBtn");
    // The kind is no-limit from here on, which is why the next request carries a boot of 500 and
    // zeros for the maximum bet and the pot limit.
    g->currSelectedVariationCode = "7";
    Click("variationsBtn");
    r = LastSeatRequest();
    ASSERT_NE(r, nullptr);
    // Table and deck 2 and 4 are still stored, but this mode sends 1 for both.
    EXPECT_EQ(r->form, (Form{{"userId", "42"},
                             {"variationId", "7"},
                             {"gameMode", "VariationsDhamaal"},
                             {"tableNum", "1"},
                             {"deckNum", "1"},
                             {"maxBlind", "4"},
                             {"bootAmount", "500"},
                             {"maxBet", "0"},
                             {"potLimit", "0"},
                             {"isLimit", "0"}}));

    // Without a chosen variation the standard one goes, whatever the catalogue offers first.
    g->currSelectedVariationCode.clear();
    // A locked entry stands first and an open one second. Taking the first entry would send 5 and
    // taking the first open one 2; the request must carry 1.
    VariationsData locked, open;
    locked.variationCode = "5";
    locked.lockStatus = "Locked";
    open.variationCode = "2";
    open.lockStatus = "Unlocked";
    g->allVariationsDataList = {locked, open};
    lobby->tableEntry().SelectTableOrPlayTeenPatti(GameMode::VariationsDhamaal);
    EXPECT_EQ(LastSeatRequest()->form[1], (std::pair<std::string, std::string>{"variationId", "1"}));
    // The fallback goes only into the request. Writing it back would turn it into a choice the
    // user did not make.
    EXPECT_EQ(g->currSelectedVariationCode, "") << "the session's choice stays the user's";

    // A private table is asked for as the standard one, under its own name.
    lobby->tableEntry().SelectTableOrPlayTeenPatti(GameMode::PrivateYaarDost);
    // The second index is the game mode and the first, used above, the variation; both rest on the
    // field order checked earlier in this test.
    EXPECT_EQ(LastSeatRequest()->form[2],
              (std::pair<std::string, std::string>{"gameMode", "PrivateYaarDost"}));
    EXPECT_EQ(LastSeatRequest()->form.back().first, "fb_email");
}

TEST_F(LobbyTest, TooFewChipsForTheBootShowTheGetMoreChipsPopupAndSendNothing) {
    Set(store, keys::isSelect, 1);
    // One chip less than the boot of 1000.
    g->wallet.Hold(999);
    Click("pureTeenPattiBtn");
    EXPECT_EQ(SeatRequests(), 0);
    EXPECT_TRUE(Shown("getMoreChipsPopup"));
    // The check comes before the loading popup, so nothing is left covering the message.
    EXPECT_FALSE(Shown("loadingPopup"));
    EXPECT_TRUE(logger.Contains("You Don't Have Enough Balance..."));
    EXPECT_EQ(TextOf("getMoreChipsMsgText"), g->GetLangMessage("not_enough_balance"_msg));
    Click("getMoreChipsBoxCloseBtn");
    EXPECT_FALSE(Shown("getMoreChipsPopup"));

    // Exactly the boot passes.
    g->wallet.Hold(1000);
    Click("pureTeenPattiBtn");
    // The balance has to be at least the boot, not more than it.
    EXPECT_EQ(SeatRequests(), 1);
    EXPECT_FALSE(Shown("getMoreChipsPopup"));
}

TEST_F(LobbyTest, OfflineTheModeButtonsOnlyShowTheNoInternetPopup) {
    Set(store, keys::isSelect, 1);
    // From here the device reports no connection, and both mode buttons have to stop before a
    // request.
    device.SetOnline(false);
    Click("pureTeenPattiBtn");
    Click("variationsBtn");
    EXPECT_EQ(SeatRequests(), 0);
    EXPECT_TRUE(Shown("internetConnectivityPopup"));

    // Its button asks for the settings that never came and takes the popups away.
    device.SetOnline(true);
    // With this flag off, the popup's button has to ask for the settings again.
    g->isGeneralSettingsDataSet = false;
    lobby->ShowLoadingPopup();
    Click("internetConnectivityPopupOkBtn");
    EXPECT_FALSE(Shown("internetConnectivityPopup"));
    EXPECT_FALSE(Shown("loadingPopup"));
    // Counts over the whole list of requests, so a settings request made earlier would raise the
    // number too.
    int settings = 0;
    for (const auto& r : http.sent) settings += r.url.ends_with("me/generalsettings");
    EXPECT_EQ(settings, 1);
}

// An accepted seat goes through several steps: the reply is read after a delay, the table id and
// player index are taken, the table's namespace is opened, and the table screen is filled while
// the lobby still covers it.
TEST_F(LobbyTest, AnAcceptedSeatOpensTheTableNamespaceAndSeatsTheUser) {
    Set(store, keys::isSelect, 1);
    Click("pureTeenPattiBtn");
    ASSERT_TRUE(http.Reply(200,
                           R"({"status": true, "message": "", "data": {"table_id": 17, "playerIndex": 3}})",
                           "me/getTable"));
    Advance(0.4);
    EXPECT_EQ(g->runningGameTableId, 0) << "the reply is read 0.5 s after it arrived";
    Advance(0.2);
    EXPECT_EQ(g->runningGameTableId, 17);
    EXPECT_EQ(g->myPlayerIndex, 3);
    // The namespace is "/table-" followed by the id from the reply.
    EXPECT_EQ(net->namespaceForCurrentPlayer, "/table-17");
    ASSERT_NE(transports.last(), nullptr);
    EXPECT_NE(transports.last()->url.find("/socket.io/"), std::string::npos);
    // The server gave player index 3, yet the user's own record is the first of the seats.
    EXPECT_EQ(table->seats().Seats()[0].userId, 42);
    EXPECT_TRUE(table->Find("dealerMsgText") && table->Find("dealerMsgText")->text);
    EXPECT_EQ(table->Find("dealerMsgText")->text->text,
              "Welcome Asha! Please wait until the next round starts.");
    // While the user waits for the next round, the button straight to the lobby takes the place of
    // the normal back button.
    EXPECT_FALSE(table->Find("backBtn")->active);
    EXPECT_TRUE(table->Find("backBtnDirectGoToLobby")->active);
    // The lobby stays in front until the table channel connects.
    EXPECT_TRUE(lobby->IsShown());
    EXPECT_TRUE(Shown("loadingPopup"));

    // The scripted server has not confirmed the table's namespace, so the test makes the change of
    // screens itself.
    lobby->GoToGamePlayScreen();
    EXPECT_FALSE(lobby->IsShown());
    EXPECT_TRUE(table->IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::GamePlayScreen);
}

// Covers a refusal with a known code, one with an unknown code, and two accepted replies without a
// usable table id; the last three share the general text.
TEST_F(LobbyTest, ARefusedOrFailedSeatRequestTellsTheUserAndChangesNothing) {
    Set(store, keys::isSelect, 1);
    struct Case {
        const char* body;
        std::string text;
    };
    const std::string refusedText = g->GetLangMessage("cant_play_table_seat_full"_msg);
    const std::string fallback = g->GetLangMessage("table_join_failed"_msg);
    // If both texts were empty, the comparisons below would hold without saying anything.
    ASSERT_FALSE(refusedText.empty());
    for (const Case& c :
         {Case{R"({"status": false, "message": "cant_play_table_seat_full", "data": {}})", refusedText},
          Case{R"({"status": false, "message": "no_such_code", "data": {}})", fallback},
          Case{R"({"status": true, "message": "", "data": {"playerIndex": 2}})", fallback},
          Case{R"({"status": true, "message": "", "data": {"table_id": "x", "playerIndex": 2}})",
               fallback}}) {
        Click("pureTeenPattiBtn");
        ReplySeat(c.body);
        // The id stays zero and the namespace empty, so a refused seat does not open a connection
        // to a table.
        EXPECT_EQ(g->runningGameTableId, 0) << c.body;
        EXPECT_EQ(net->namespaceForCurrentPlayer, "") << c.body;
        EXPECT_FALSE(Shown("loadingPopup")) << c.body;
        EXPECT_TRUE(Shown("successPopup")) << c.body;
        EXPECT_EQ(TextOf("successPopupMsgText"), c.text) << c.body;
        // Closes the message, so that the next case has to open it again.
        Click("successBoxLobbyScreenCloseBtn");
    }

    // A transfer failure is logged and offers to try again, which sends the same request.
    Click("pureTeenPattiBtn");
    // Fails below HTTP, so there is no body to read a message from.
    ASSERT_TRUE(http.FailTransport("connection refused", "me/getTable"));
    Advance(0.6);
    EXPECT_TRUE(logger.Contains("Exception Fired :connection refused"));
    EXPECT_EQ(g->runningGameTableId, 0);
    EXPECT_TRUE(Shown("loadingRetryBox"));
    // Taken after the failed request, so the retry has to add exactly one.
    const int before = SeatRequests();
    Click("loadingRetryBtn");
    EXPECT_EQ(SeatRequests(), before + 1);
    // The second field after the user id is the game mode, which the retry has to keep.
    EXPECT_EQ(LastSeatRequest()->form[2].second, "PureTeenPatti");
}

TEST_F(LobbyTest, AVariationsSeatKeepsTheBackButtonAndLoadsAMissingCatalogue) {
    // With an empty catalogue the table screen would have no variations to work with, so taking
    // the seat has to load it.
    g->allVariationsDataList.clear();
    g->currSelectedVariationCode = "1";
    Set(store, keys::isSelect, 1);
    // Switched on by hand, so the check at the end shows that this mode leaves it alone, unlike
    // the standard mode, which hides it.
    table->Find("backBtn")->SetActive(true);
    const auto variationsAsked = [&] {
        int n = 0;
        for (const auto& r : http.sent) n += r.url.ends_with("me/variations");
        return n;
    };
    // Starting the app may already have asked for the catalogue, so only the difference counts.
    const int before = variationsAsked();
    Click("variationsBtn");
    // The table id comes as a text here and has to work like a number.
    ReplySeat(R"({"status": true, "message": "", "data": {"table_id": "8", "playerIndex": 1}})");
    EXPECT_EQ(variationsAsked(), before + 1);
    EXPECT_EQ(net->namespaceForCurrentPlayer, "/table-8");
    EXPECT_TRUE(table->Find("backBtn")->active);
}

TEST_F(LobbyTest, AChangeOfTableMovesTheTableConnectionAndAnnouncesThePlayer) {
    // Starts from a user already seated at table 17, without going through the seat request.
    g->seating.JoinedTable(17, 3);
    g->myAvatarUrl = "GuestProfilePic_2";
    net->SetNamespaceForSocket("/table-17");
    Advance(0.01);
    socketio::testing::ScriptedConnection* c = transports.last();
    ASSERT_NE(c, nullptr);
    c->Handshake();
    Advance(0.01);
    // In Socket.IO a frame beginning with 40 joins a namespace and one beginning with 41 leaves
    // it; here the server confirms table 17.
    c->ServerText("40/table-17,");
    Advance(0.3);
    // Takes the frames of the first join, so that its announcement is not counted below.
    c->TakeSent();

    lobby->HandleChangeTableResponse(Json::parse(R"({"table_id": 21, "playerIndex": 4})"));
    Advance(0.01);
    EXPECT_EQ(g->runningGameTableId, 21);
    EXPECT_EQ(g->myPlayerIndex, 4);
    EXPECT_EQ(net->namespaceForCurrentPlayer, "/table-21");
    // The old namespace has to be left exactly once; otherwise the user would stay connected to
    // both tables.
    EXPECT_EQ(c->CountSent("41/table-17,"), 1u);
    // The manager may reconnect for the new namespace.
    if (transports.last() != c) {
        c = transports.last();
        c->Handshake();
        Advance(0.01);
    }
    EXPECT_EQ(c->CountSent("40/table-21,"), 1u) << ::testing::PrintToString(c->sent);
    // The player is announced only after the server has confirmed the new namespace, so the test
    // has to send this before it counts.
    c->ServerText("40/table-21,");
    Advance(0.01);
    // All four parts have to be in the same frame, and there must be just one: the new table, the
    // event name, the mark that this is not the first connect, and the new index 4.
    int announced = 0;
    for (const auto& f : c->TakeSent())
        announced += f.find("/table-21,") != std::string::npos &&
                     f.find("assignSocket") != std::string::npos &&
                     f.find("\"isOnConnectTime\":false") != std::string::npos &&
                     f.find("\"playerIndex\":4") != std::string::npos;
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(table->Find("dealerMsgText")->text->text,
              "Welcome Asha! Please wait until the next round starts.");

    // A record without a usable table leaves the connection where it is.
    lobby->HandleChangeTableResponse(Json::parse(R"({"playerIndex": 1})"));
    // The incomplete record also has a player index; without a table the move must not start.
    EXPECT_EQ(g->runningGameTableId, 21);
    EXPECT_EQ(net->namespaceForCurrentPlayer, "/table-21");
}

TEST_F(LobbyTest, TimeInTheBackgroundComesOffTheRunningCountdowns) {
    // Nothing happens before the first loss of focus.
    g->currRedeemBonusTime = 300;
    // Focus comes back without having been lost, so there is no time away to take off.
    lobby->OnApplicationFocus(true);
    EXPECT_EQ(g->currRedeemBonusTime, 300);

    struct Case {
        double away;
        int redeem, video, redeemAfter, videoAfter;
    };
    // Whole seconds come off, and a half goes to the even number: 10 - 2.5 gives 8, 10 - 3.5 gives
    // 6, and 300 - 125.6 gives 174. Countdowns at 0 or -1 are not running and stay as they are. A
    // running one may fall below zero, as 300 - 400 = -100 does.
    for (const Case& c : {Case{125.6, 300, 0, 174, 0}, Case{2.5, 10, 10, 8, 8}, Case{3.5, 10, -1, 6, -1},
                          Case{400, 300, 50, -100, -350}}) {
        g->currRedeemBonusTime = c.redeem;
        g->currWatchVideoTime = c.video;
        lobby->OnApplicationFocus(false);
        // Moves the clock without running the loop, so no timer ticks and the whole change comes
        // from the return of focus.
        clock.Set(clock.Now() + c.away);
        lobby->OnApplicationFocus(true);
        EXPECT_EQ(g->currRedeemBonusTime, c.redeemAfter) << c.away;
        EXPECT_EQ(g->currWatchVideoTime, c.videoAfter) << c.away;
        EXPECT_NEAR(lobby->diffTime.count(), c.away, 1e-3);
    }
}

TEST_F(LobbyTest, LogoutForgetsTheTokenAndTheArtworkChoice) {
    Set(store, keys::isSelect, 1);
    Click("guestPowerBtn");
    ASSERT_TRUE(Shown("logOutPermissionPopup"));
    Click("logOutPermissionPopupYesBtn");
    EXPECT_FALSE(Shown("logOutPermissionPopup"));
    // Token and sign-in mark both go from the store, so the next Show finds nobody signed in.
    EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));
    EXPECT_FALSE(store.HasKey(keys::isDefaultAccessTokenSet.name));
    // With this back at zero the next user is asked for table and deck again.
    EXPECT_EQ(Get(store, keys::isSelect), 0);
    EXPECT_EQ(Get(store, keys::isLogoutBtnPressed), 0) << "the lobby's Show runs last";
    EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
    // Follows from the deleted sign-in mark, which Show reads again at the end of the logout.
    EXPECT_FALSE(lobby->acceptsTouches);
}

TEST_F(LobbyTest, SignOutAsksFirstAndASocialAccountLeavesItsPictureBehind) {
    // Offline the power button only tells the user.
    device.SetOnline(false);
    // The connection is checked before the question is asked, not only at the answer.
    Click("guestPowerBtn");
    EXPECT_FALSE(Shown("logOutPermissionPopup"));
    EXPECT_TRUE(Shown("internetConnectivityPopup"));

    // The popup comes over the invitations. "Yes" while offline keeps it open under the no-internet popup;
    // "no" takes both away.
    device.SetOnline(true);
    // Opened by hand, to show that the question closes the invitations and does not lie on top of
    // them.
    lobby->Find("pvtTableInvitationsPopup")->SetActive(true);
    Click("guestPowerBtn");
    EXPECT_TRUE(Shown("logOutPermissionPopup"));
    EXPECT_FALSE(Shown("pvtTableInvitationsPopup"));
    device.SetOnline(false);
    Click("logOutPermissionPopupYesBtn");
    EXPECT_TRUE(Shown("logOutPermissionPopup"));
    EXPECT_TRUE(Shown("internetConnectivityPopup"));
    device.SetOnline(true);
    Click("logOutPermissionPopupNoBtn");
    EXPECT_FALSE(Shown("logOutPermissionPopup"));
    EXPECT_FALSE(Shown("internetConnectivityPopup"));
    // The refused attempt and the "no" have changed nothing: the user is still in the lobby.
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);

    // A social account's picture and custom avatar go with it; the seat is forgotten.
    const std::string guestPic(keys::kDefaultGuestProfilePic);
    // Makes the guest look like a social account with a picture from the web and a custom avatar,
    // the values that must not be left for the next user.
    Set(store, keys::userLastClickedBtnType, "fbBtn");
    Set(store, keys::myAvatarUrl, "https://graph.example.test/42.png");
    Set(store, keys::isSetCustomAvatar, 1);
    // Gives the user a seat index, so that the zero checked at the end means it was cleared.
    g->seating.SeatAssigned(3);
    lobby->Show();
    Click("fbPowerBtn");
    Click("logOutPermissionPopupYesBtn");
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "");
    EXPECT_EQ(Get(store, keys::currentGuestProfilePicValue), guestPic);
    // The default picture has to reach the store, the globals and the element on the screen;
    // missing one would still show the old account's picture there.
    EXPECT_EQ(Get(store, keys::myAvatarUrl), guestPic);
    EXPECT_FALSE(store.HasKey(keys::isSetCustomAvatar.name));
    EXPECT_EQ(g->myAvatar.sprite, guestPic);
    EXPECT_EQ(lobby->Find("userProfilePicLobbyScreen")->image->sprite, guestPic);
    EXPECT_EQ(g->myPlayerIndex, 0);
    EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
}

// The global channel's balance events: the wallet holds the balance, the lobby draws it.
TEST_F(LobbyTest, TheGlobalChannelsBalancesAreDrawnFromTheWallet) {
    // Passes each event to the socket manager as the global channel would, with its arguments as
    // an array.
    auto event = [this](const char* name, const char* args) {
        ASSERT_TRUE(net->DispatchGlobalEvent(name, Json::parse(args))) << name;
    };
    event("dailyRewards", R"([{"balance":25000}])");
    EXPECT_EQ(TextOf("userBalanceTextLobbyScreen"), "₹25,000");
    event("dailyRewards", R"([{"balance":0}])");
    // An event with a zero balance draws no number, while RefreshScreenUI draws "₹0" for the same
    // balance.
    EXPECT_EQ(TextOf("userBalanceTextLobbyScreen"), "₹") << "the symbol alone";

    // The balance comes as a text here and is read like a number.
    event("editChipsByAdmin", R"([{"balance":"250000"}])");
    EXPECT_EQ(TextOf("userBalanceTextLobbyScreen"), "₹250,000");
    EXPECT_TRUE(loop.tweens().IsTweening(lobby->Find("userBalanceTextLobbyScreen"))) << "punched";

    // Made visible first, so that the two events below can be told apart: only the one with a
    // balance hides it.
    lobby->Find("redeemBonusBtn")->SetActive(true);
    event("redeemBonus", R"([{"chips":500}])");
    EXPECT_EQ(TextOf("userBalanceTextLobbyScreen"), "₹250,000") << "no balance: nothing changes";
    EXPECT_TRUE(Shown("redeemBonusBtn"));
    event("redeemBonus", R"([{"chips":500,"balance":250500}])");
    // The balance is taken as it comes; the 500 chips named beside it are not added on top.
    EXPECT_EQ(g->myBalance, 250500);
    EXPECT_EQ(TextOf("userBalanceTextLobbyScreen"), "₹250,500");
    EXPECT_FALSE(Shown("redeemBonusBtn"));
}

}  // namespace
}  // namespace mirvo
