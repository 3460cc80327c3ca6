// The variations game at a table of the development server: the whole client in a real window on Qt's
// offscreen platform, signed in as a new guest, taps the lobby's variations button and plays with the
// server's bots. Pictures of the pick popup, the buy popup of a locked variation, a deal under Forehead
// (one card each), the waiting popup, and in Hindi the description of the variation in force and the learn
// popup go to the build's screenshots folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "../LiveClient.h"
#include "ServerHarness.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/table/Player.h"
#include "mirvo/table/parts/SeatsPart.h"
#include "mirvo/table/parts/VariationsPart.h"

namespace mirvo::testing {
namespace {

// Upper limit for the first and longest wait, in which both the user and a bot must have been the
// chooser; the later waits use 30000.
constexpr int kWatchdogMillis = 80000;
// Kept as a string because the catalogue's codes are read and compared as strings, and because it
// completes the row name "learnRow_9" further down.
constexpr const char* kForehead = "9";

// The server's own catalogue with Forehead unlocked, so that the user may pick it.
Json CatalogueWithForeheadUnlocked() {
    // Parsing runs with exceptions off. A catalogue without "variations" comes back as an empty
    // array, which the size check at the start of the test rejects.
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/server/config/default.json");
    Json variations = Json::parse(in, nullptr, false).value("variations", Json::array());
    for (Json& v : variations)
        if (v.value("code", std::string()) == kForehead) v["eIsLocked"] = "Unlocked";
    // Only this copy in memory is changed. The test hands it to the server as its configuration
    // and later reads the expected Hindi texts from it.
    return variations;
}

// A null element or one without text reads as an empty string, so a wrong name fails an
// expectation instead of crashing the test.
std::string TextOf(const Element* e) {
    return e && e->text ? e->text->text : std::string();
}

// Text that doesn't start with a number makes std::stoi throw and comes back as -1, which fails
// the callers' lower bound of 1.
int SecondsOf(const Element* e) {
    try {
        return std::stoi(TextOf(e));
    } catch (...) {
        return -1;
    }
}

TEST(LiveVariationsScreenshotTest, PickWaitAndAForeheadDealAtATableOfTheDevelopmentServer) {
    EnsureWidgetsApp("live_variations_screenshot_test");
    // Server and client get separate empty folders, so no earlier run is seen. They are declared
    // before the processes that use them and therefore removed after them.
    QTemporaryDir serverData, clientData;
    const Json catalogue = CatalogueWithForeheadUnlocked();
    // The grid and the learn popup are compared with this size later, so an empty or shortened
    // catalogue has to stop the test here.
    ASSERT_EQ(catalogue.size(), 10u);
    // The whole pick time, so the user's popup is caught mid-countdown; quick bots, and turns long enough
    // that the user's never runs out while a picture is taken.
    ServerProcess server(serverData.path(), Json{{"realtime",
                                                  {{"turnSeconds", 12},
                                                   {"betweenDealsSeconds", 1},
                                                   {"variationPickSeconds", 19},
                                                   {"botThinkSeconds", 0.8},
                                                   {"autoPackLimit", 100},
                                                   {"seed", 11}}},
                                                 {"variations", catalogue}});
    ASSERT_TRUE(server.Start()) << server.Log();
    // The guest is created over HTTP before the client exists, because the client takes the
    // finished token in its constructor.
    const auto guest = server.Post("/ws/guestuser", {{"device_unique_id", "live-variations-shot"},
                                                     {"username", "Meera"},
                                                     {"avatar", "GuestProfilePic_4"}});
    ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
    // A missing token falls back to an empty string, caught by the next check.
    const std::string token = guest.data()["user"].value("token", std::string());
    ASSERT_FALSE(token.empty());

    // Each of these objects is handed one or more of those before it, so the order of declaration
    // matters; destruction then runs the other way, client first.
    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    LiveClient client(loop, http, clientData.path(), server.base(), token);
    ASSERT_TRUE(client.ready());
    ClientApplication& app = client.app();
    GLOBALS& g = client.g();
    VariationsPart& variations = app.table.variations();
    // These elements are looked up once and the lambdas below use the pointers throughout, so a
    // name that isn't found must end the test before the loop starts.
    Element* pickPopup = app.table.Find("picVariationBox");
    Element* waitingPopup = app.table.Find("pickVariationWaitingPopup");
    Element* infoPopup = app.table.Find("currVariationInfoPopup");
    Element* infoBox = app.table.Find("variationInfoBox");
    ASSERT_TRUE(pickPopup && waitingPopup && infoPopup && infoBox);

    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    // One more window frame is run before the capture, so that the picture has the state after the
    // latest taps. A failed write is reported but doesn't end the test.
    auto save = [&](const char* name) {
        client.window().Frame();
        EXPECT_TRUE(client.window().Capture().save(dir + "/" + name + ".png")) << name;
    };
    // Used inside the step callback too, where it moves the client on a few frames between a tap
    // and the picture of its result.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) client.Frame();
    };

    // Each flag is set once and keeps its scene from being taken twice; the three shots together
    // end the wait.
    bool pickShot = false, waitShot = false, foreheadShot = false, played = false;
    // Times from loop.Now() in seconds, with -1 meaning that the scene hasn't begun.
    double foreheadSince = -1, pickSince = -1;
    bool tapped = false;
    app.Start();
    // The first lambda is the end condition, the second a step that runs again and again, so each
    // action in it must be latched or harmless when repeated. The result isn't asserted here; the
    // flags checked afterwards tell which scene is lacking.
    client.RunUntil(
        [&] { return pickShot && waitShot && foreheadShot; }, kWatchdogMillis,
        [&] {
            // The button is tapped once, and only when the user id is known and the global
            // connection is done. Without the latch, later steps would tap it again while the
            // lobby is still up.
            if (!tapped && client.InLobby() && g.myUserId != 0 && MySocketManager::instance &&
                MySocketManager::instance->isGlobalConnectDone) {
                Tap(app.lobby.Find("variationsBtn"));
                tapped = true;
            }
            if (Shown(app.lobby.Find("selectTablePopup"))) Tap(app.lobby.Find("playTeenPattiBtn"));
            // The variations button isn't tapped a second time, so after a failed loading the
            // retry button is the way on to the table.
            if (client.InLobby() && Shown(app.lobby.Find("loadingRetryBox")))
                Tap(app.lobby.Find("loadingRetryBtn"));
            if (!app.table.IsShown()) return;

            // The user chooses: a few seconds into the countdown, a locked box offers itself for sale; then
            // the grid of locked and unlocked boxes with Forehead selected, and it is played.
            Element* seconds = app.table.Find("pickSecondsText");
            // A hidden popup clears the start time, so the three seconds are counted from the
            // popup's current showing and not from an earlier one.
            if (!Shown(pickPopup)) pickSince = -1;
            if (!pickShot && Shown(pickPopup) && pickSince < 0) pickSince = loop.Now();
            if (!pickShot && pickSince >= 0 && loop.Now() - pickSince > 3) {
                // Set before the checks: an ASSERT in this lambda leaves only the current step,
                // and the block must not run again. If one fails, played stays false and the
                // Forehead picture is never taken.
                pickShot = true;
                EXPECT_TRUE(variations.IsCountdownRunning());
                EXPECT_GE(SecondsOf(seconds), 1);
                // With 19 seconds to pick and more than 3 gone, about 16 are left; 17 allows for
                // rounding. Unreadable text gives -1 and fails the lower bound above.
                EXPECT_LE(SecondsOf(seconds), 17) << "three seconds are gone";
                const auto& boxes = variations.grid().boxes();
                ASSERT_EQ(boxes.size(), catalogue.size());
                const auto locked =
                    std::find_if(boxes.begin(), boxes.end(),
                                 [](const VariationButtonProperties& b) { return b.IsLocked(); });
                // At least one variation besides Forehead must still be locked, or there is no
                // purchase offer to photograph.
                ASSERT_NE(locked, boxes.end());
                VariationButtonProperties* forehead = variations.grid().Find(kForehead);
                // Forehead is unlocked only in the catalogue given to the server, so this also
                // shows that the server's list reached the grid.
                ASSERT_TRUE(forehead && !forehead->IsLocked());
                EXPECT_EQ(forehead->dealType, 13);

                // Copied before the tap, so that the comparisons below don't depend on what the
                // tap does to the box.
                const std::string lockedName = locked->variationName;
                Tap(locked->box);
                frames(3);
                ASSERT_TRUE(variations.purchase().IsOfferShown()) << "no offer for " << lockedName;
                EXPECT_EQ(TextOf(app.table.Find("variationTitle")), lockedName);
                // Looks for the price as a part of the text, thousands separator included, so the
                // words around it may change.
                EXPECT_NE(TextOf(app.table.Find("variationChipsToUnlock")).find("5,000"), std::string::npos)
                    << TextOf(app.table.Find("variationChipsToUnlock"));
                save("variations_buy_locked_en");
                Tap(app.table.Find("BuyVariationPopupCloseBtn"));
                // No frame runs between tap and check: the offer has to close within the tap
                // itself, before Forehead is chosen.
                EXPECT_FALSE(variations.purchase().IsOfferShown());

                Tap(forehead->box);
                // The tap must mark the box and also set the shared code, which the steps below
                // use to recognise the deal.
                EXPECT_TRUE(forehead->isVariationSelected);
                EXPECT_EQ(g.currSelectedVariationCode, kForehead);
                frames(2);
                save("variations_pick_countdown_en");
                Tap(app.table.Find("playVariationBtn"));
                // Opens the Forehead branch below. Until then a Forehead deal chosen by a bot
                // isn't taken for the user's.
                played = true;
                // The taps have changed what is on the screen, so the rest waits for the next
                // step.
                return;
            }

            // A bot chooses: the others wait, seeing who.
            if (!waitShot && Shown(waitingPopup)) {
                frames(2);
                waitShot = true;
                const std::string chooser = TextOf(app.table.Find("pickedVariationUserName"));
                EXPECT_FALSE(chooser.empty());
                // The chooser's name must stand in the message as well as in its own field, so
                // both have to come from the same player.
                EXPECT_NE(TextOf(app.table.Find("PickVariationWaitingMsg")).find(chooser), std::string::npos)
                    << TextOf(app.table.Find("PickVariationWaitingMsg"));
                Element* picture = app.table.Find("pickedVariationUserProfile");
                EXPECT_TRUE(Shown(picture));
                // rfind with position 0 tests for a prefix: the sprite must begin with
                // "GuestProfilePic", whatever follows.
                EXPECT_EQ(picture->Image().sprite.rfind("GuestProfilePic", 0), 0u) << picture->Image().sprite;
                const int left = SecondsOf(app.table.Find("waitSecondsText"));
                EXPECT_GE(left, 1);
                // The pick time is 19 seconds, so 20 leaves one second of slack for a popup caught
                // right at its start.
                EXPECT_LE(left, 20);
                save("variations_waiting_en");
                return;
            }

            // The deal under Forehead: dealt, its announcement gone to its corner.
            if (played && !foreheadShot && foreheadSince < 0 && !Shown(pickPopup) && Shown(infoPopup) &&
                g.currSelectedVariationCode == kForehead)
                foreheadSince = loop.Now();
            // May be null; the condition below tests it before it reads the cover cards.
            Player* me = app.table.seats().MyPlayer();
            // The wait of 4.6 seconds and the end of the info box's tween let the announcement
            // settle, without which the scale check below could meet a value in between. The card
            // must also be visible, and it is looked for at index 1 of the cover cards, not at 0.
            if (!foreheadShot && foreheadSince >= 0 && loop.Now() - foreheadSince > 4.6 && me &&
                me->coverCard.allCoverCardsList.size() > 1 && Shown(me->coverCard.allCoverCardsList[1]) &&
                !loop.tweens().IsTweening(infoBox)) {
                foreheadShot = true;
                EXPECT_EQ(g.currSelectedVariationName, "Forehead");
                EXPECT_EQ(g.currSelectedVairationDealType, 13);
                EXPECT_EQ(g.currSelectedVariationDealCardCount, 1);
                // In this deal the user isn't offered the button to see his card.
                EXPECT_FALSE(Shown(me->cardSeeBtn));
                EXPECT_EQ(TextOf(app.table.Find("currVariationNameTextVariationInfoBox")), "Forehead");
                EXPECT_FLOAT_EQ(infoBox->scale.x, 1.0f);
                save("variations_forehead_deal_en");
                return;
            }

            // The user plays his turns by packing, so the deals go on quickly.
            if (client.MyTurn() && (foreheadShot || foreheadSince < 0)) Tap(app.table.Find("packActionBtn"));
        });
    EXPECT_TRUE(pickShot) << "the user was never the chooser: " << client.Describe();
    EXPECT_TRUE(foreheadShot) << "no deal under Forehead: " << client.Describe();
    EXPECT_TRUE(waitShot) << "no bot was the chooser: " << client.Describe();

    // In Hindi from the next deal on: its announcement's description box, and from there the learn popup.
    g.myLangCode = "hd";
    // The language code is set first, then the texts of the screens are converted to the same
    // language.
    app.core.lang().ConvertScreenDataByLanguage("hd");
    // Shared by the two waits below: packing at once keeps the current deal from holding up the
    // next one.
    auto packOnMyTurn = [&] {
        if (client.MyTurn()) Tap(app.table.Find("packActionBtn"));
    };
    // Either popup marks the choosing stage of a new deal, so the announcement awaited afterwards
    // belongs to a deal begun in Hindi.
    ASSERT_TRUE(client.RunUntil([&] { return Shown(pickPopup) || Shown(waitingPopup); }, 30000, packOnMyTurn))
        << client.Describe();
    // Played without tapping a box, so the test doesn't know which variation comes into force. The
    // checks below therefore read its code from the globals.
    if (Shown(pickPopup)) Tap(app.table.Find("playVariationBtn"));
    double announced = -1;
    // As with the Forehead deal, 4.6 seconds and a finished tween must pass before the box is
    // tapped.
    ASSERT_TRUE(client.RunUntil(
        [&] { return announced >= 0 && loop.Now() - announced > 4.6 && !loop.tweens().IsTweening(infoBox); },
        30000,
        [&] {
            packOnMyTurn();
            // Takes the time once, and only after both choosing popups have gone, so that the deal
            // is really under way.
            if (announced < 0 && !Shown(pickPopup) && !Shown(waitingPopup) && Shown(infoPopup))
                announced = loop.Now();
        }))
        << client.Describe();
    Tap(infoBox);
    frames(3);
    Element* description = app.table.Find("variationInfoDescriptionBox");
    ASSERT_TRUE(Shown(description));
    // First the popup against the globals, then the globals against the catalogue: together they
    // show that the Hindi text of this very variation is on the screen.
    EXPECT_EQ(TextOf(app.table.Find("currVariationDescriptionTextVariationInfoBox")),
              g.currSelectedVariationDescription);
    std::string hindiInForce;
    for (const Json& v : catalogue)
        if (v.value("code", std::string()) == g.currSelectedVariationCode)
            hindiInForce = v.value("description_hindi", std::string());
    EXPECT_EQ(g.currSelectedVariationDescription, hindiInForce);
    save("variations_info_description_hd");
    Tap(app.table.Find("learnVariationsFromInfoBtn"));
    frames(4);
    Element* learn = app.table.Find("learnAllVariationsPopup");
    ASSERT_TRUE(Shown(learn)) << client.Describe();
    Element* rows = app.table.Find("variationInstructionParentGamePlayScreen");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->children().size(), catalogue.size() + 1);  // the rows and their template
    // Rows are named after the variation's code, here "learnRow_9".
    Element* foreheadRow = app.table.Find(std::string("learnRow_") + kForehead);
    ASSERT_TRUE(foreheadRow);
    std::string hindi;
    for (const Json& v : catalogue)
        if (v.value("code", std::string()) == kForehead) hindi = v.value("description_hindi", std::string());
    // A search and not an equality, since the row's text may hold more than the description.
    EXPECT_NE(TextOf(foreheadRow).find(hindi), std::string::npos) << TextOf(foreheadRow);
    EXPECT_EQ(TextOf(app.table.Find("learnAllVariationsBoxGamePlayScreenTitle")), "सभी वेरिएशन");
    save("variations_learn_hd");

    // Leaves the table while client and server still run; the frames after it give the return to
    // the lobby time to happen before everything is destroyed.
    app.table.CommonBackToLobby();
    frames(20);
}

}  // namespace
}  // namespace mirvo::testing
