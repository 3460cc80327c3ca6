// Hand history and replay in the real window against the development server: the user plays deals at a
// table with the server's bots while the table's drawn state is captured before every incoming event; then
// the history popup (three languages) lists the deals and the last one is replayed from its row. The
// replay's drawn states must match the live ones, card for card and stake for stake.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "QtTextFitter.h"
#include "mirvo/platform/qt/ElementRenderer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 150000;
// Seconds after a deal's end when its drawn state is compared (the winner's popup up, the pot gone to him).
constexpr double kSettle = 1.5;

// What the table draws of the deal: every shown text and card picture under the seats, the pot and the
// winner's popup, by element path. Turn timers are left out (they count time).
using DrawnState = std::map<std::string, std::string>;

DrawnState Drawn(ViewGamePlayScreen& table) {
    DrawnState out;
    std::function<void(Element&, const std::string&)> walk = [&](Element& e, const std::string& path) {
        if (!e.active) return;
        const std::string here = path + "/" + e.name;
        if (here.find("imer") != std::string::npos || here.find("TurnTime") != std::string::npos) return;
        // The bet box flying to the pot lives for its animation only: whether a frame falls just before or
        // after it lands depends on the frame times, which differ live. The stake it carries shows in the
        // seat's chips and the pot, which are compared.
        if (here.find("UserBetAmountInfo") != std::string::npos) return;
        if (e.text && !e.text->text.empty()) out[here + ":text"] = e.text->text;
        if (e.image && e.image->sprite.find("Rank") != std::string::npos)
            out[here + ":card"] = e.image->sprite;
        for (const auto& c : e.children()) walk(*c, here);
    };
    for (const char* part : {"seats", "totalChipsObj", "centerPanelForGameplayScreen", "winnerPopup"})
        if (Element* e = table.Find(part); e && e->ActiveInHierarchy()) walk(*e, "");
    return out;
}

std::string Diff(const DrawnState& live, const DrawnState& replay) {
    std::string out;
    for (const auto& [k, v] : live) {
        auto it = replay.find(k);
        if (it == replay.end())
            out += "  only live " + k + " = " + v + "\n";
        else if (it->second != v)
            out += "  " + k + ": live " + v + ", replay " + it->second + "\n";
    }
    for (const auto& [k, v] : replay)
        if (!live.count(k)) out += "  only replay " + k + " = " + v + "\n";
    return out;
}

// The layout check over the history popup and the replay's controls, with the renderer's fonts.
std::string LayoutFindings(Element& root) {
    static AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    static ElementRenderer renderer{assets};
    layoutcheck::QtTextFitter fitter(renderer);
    return layoutcheck::Describe(layoutcheck::Check(root, Rect{0, 0, 1280, 720}, fitter));
}

QString ShotsDir() {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

TEST(HistoryReplayTest, ReplayFromTheHistoryPopupMatchesTheLiveDeal) {
    testing::LiveSession session("history_replay_test", "history-replay");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    MainLoop& loop = session.loop();
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();

        // The live states of the deal being played: the state before each of its events, and the state
        // kSettle seconds after its roundComplete (the winner shown).
        std::vector<DrawnState> live, lastDeal;
        DrawnState liveEnd;
        bool open = false;
        double endedAt = -1;
        auto* sockets = app.socketManager;
        ASSERT_NE(sockets, nullptr);
        auto record = sockets->observeTableEvent;
        sockets->observeTableEvent = [&](std::string_view event, const Json& args) {
            if (event == "roundInit") {
                live.clear();
                open = true;
            }
            if (open) live.push_back(Drawn(app.table));
            if (open && event == "roundComplete") {
                open = false;
                lastDeal = live;
                liveEnd.clear();
                endedAt = loop.Now();
            }
            record(event, args);
        };

        // Lobby, table, then two deals the user was dealt into (he plays along: show, chaal or blind).
        // From the lobby first: no deal played yet, the popup says so.
        ASSERT_TRUE(
            client.RunUntil([&] { return client.InLobby() && client.g().myUserId != 0; }, kWatchdogMillis))
            << client.Describe();
        Tap(app.lobby.Find("handHistoryBtn"));
        ASSERT_TRUE(app.handHistoryView.IsOpen());
        for (int i = 0; i < 3; ++i) client.Frame();
        EXPECT_EQ(app.handHistoryView.state(), HandHistoryView::ListState::Empty);
        EXPECT_TRUE(Shown(app.handHistoryView.cam->Find("handHistoryStatusText")));
        EXPECT_TRUE(client.window().Capture().save(ShotsDir() + "/history_popup_empty_en.png"));
        EXPECT_EQ(LayoutFindings(*app.handHistoryView.cam), "");
        Tap(app.handHistoryView.cam->Find("handHistoryBoxCloseBtn"));
        EXPECT_FALSE(app.handHistoryView.IsOpen());

        bool tapped = false;
        const bool played = client.RunUntil(
            [&] { return app.handHistory().Newest(10).size() >= 2 && !liveEnd.empty(); }, kWatchdogMillis,
            [&] {
                if (endedAt >= 0 && loop.Now() - endedAt >= kSettle) {
                    liveEnd = Drawn(app.table);
                    endedAt = -1;
                }
                client.StepTowardsATable(tapped);
                if (!client.MyTurn()) return;
                for (const char* name : {"showActionBtn", "chaalActionBtn", "blindActionBtn"}) {
                    Element* b = app.table.Find(name);
                    if (Shown(b) && b->button && b->button->interactable) {
                        Tap(b);
                        break;
                    }
                }
            });
        ASSERT_TRUE(played) << "two deals were not played: " << client.Describe();
        sockets->observeTableEvent = record;
        ASSERT_FALSE(lastDeal.empty());

        // The history popup from the table, in the three languages.
        Tap(app.table.Find("handHistoryBtn"));
        ASSERT_TRUE(app.handHistoryView.IsOpen());
        EXPECT_EQ(app.handHistoryView.state(), HandHistoryView::ListState::Loading);
        for (int i = 0; i < 3; ++i) client.Frame();
        ASSERT_EQ(app.handHistoryView.state(), HandHistoryView::ListState::Rows);
        ASSERT_EQ(app.handHistoryView.Rows().size(), 2u);
        const auto newest = app.handHistory().Newest(1).at(0);
        EXPECT_EQ(app.handHistoryView.RowDeals().front(), newest.id);
        const Json summary = json::Parse(newest.summary).value_or(Json());
        Element* row = app.handHistoryView.Rows().front();
        EXPECT_EQ(row->Find("handHistoryResultText")->Text().text,
                  HandHistoryView::FormatResult(client.g().myCurrency, json::Int(summary, "net")));
        for (const std::string lang : {"en", "hd", "guj"}) {
            client.g().myLangCode = lang;
            app.core.lang().ConvertScreenDataByLanguage(lang);
            app.handHistoryView.Close();
            app.handHistoryView.Open();
            for (int i = 0; i < 3; ++i) client.Frame();
            EXPECT_TRUE(client.window().Capture().save(ShotsDir() + "/history_popup_" +
                                                       QString::fromStdString(lang) + ".png"));
            EXPECT_EQ(LayoutFindings(*app.handHistoryView.cam), "") << lang;
        }
        client.g().myLangCode = "en";
        app.core.lang().ConvertScreenDataByLanguage("en");
        app.handHistoryView.Close();
        app.handHistoryView.Open();
        for (int i = 0; i < 3; ++i) client.Frame();

        // The newest deal replayed from its row, step by step at the recorded pace.
        const std::size_t stageChildren = app.stage->children().size();
        Tap(app.handHistoryView.Rows().front()->Find("handHistoryReplayBtn"));
        DealReplay* replay = app.replay();
        ASSERT_NE(replay, nullptr);
        EXPECT_FALSE(app.handHistoryView.IsOpen());
        // The replay's table covers the stage, under the controls only.
        const auto& onStage = app.stage->children();
        ASSERT_GE(onStage.size(), 2u);
        EXPECT_EQ(onStage[onStage.size() - 2].get(), replay->root().get());
        EXPECT_EQ(onStage.back().get(), app.handHistoryView.cam.get());
        ASSERT_TRUE(Shown(app.handHistoryView.replayControls));
        std::vector<DrawnState> replayed;
        DrawnState replayEnd;
        replay->beforeEvent = [&](std::size_t index) {
            const Json& e = replay->event(index);
            if (json::Bool(e, "trail")) return;  // the events after the deal's end
            if (json::Text(e, "event") == "roundInit" || !replayed.empty())
                replayed.push_back(Drawn(replay->screen()));
        };
        replay->onEvent = [&, controls = replay->onEvent](std::size_t index, const Json& event) {
            if (controls) controls(index, event);
            // The end is read kSettle after the deal's end, on the replay's own clock: a slow frame of the
            // window steps that clock by up to four of its lengths.
            if (json::Text(event, "event") == "roundComplete")
                replay->loop().Invoke(&replayEnd, "readEnd", kSettle,
                                      [&] { replayEnd = Drawn(replay->screen()); });
        };
        Tap(app.handHistoryView.replayControls->Find("replaySpeedBtn"));
        Tap(app.handHistoryView.replayControls->Find("replaySpeedBtn"));
        EXPECT_EQ(replay->speed(), 4);
        Tap(app.handHistoryView.replayControls->Find("replayPlayBtn"));
        EXPECT_TRUE(replay->playing());
        bool shot = false;
        ASSERT_TRUE(client.RunUntil(
            [&] { return !replayEnd.empty(); }, kWatchdogMillis,
            [&] {
                if (!shot && replay->next() * 2 > replay->size()) {
                    shot = true;
                    Tap(app.handHistoryView.replayControls->Find("replayPlayBtn"));  // pause mid-deal
                    EXPECT_FALSE(replay->playing());
                    for (int i = 0; i < 10; ++i) client.Frame();
                    EXPECT_TRUE(
                        client.window().Capture().save(ShotsDir() + "/history_replay_mid_deal_en.png"));
                    EXPECT_EQ(LayoutFindings(*app.handHistoryView.cam), "");
                    const std::size_t at = replay->next();
                    Tap(app.handHistoryView.replayControls->Find("replayStepBtn"));
                    EXPECT_EQ(replay->next(), at + 1);
                    Tap(app.handHistoryView.replayControls->Find("replayPlayBtn"));
                }
            }));
        EXPECT_TRUE(replay->finished());

        ASSERT_EQ(replayed.size(), lastDeal.size()) << "events replayed differ from those played";
        // State 0 is before roundInit: the replay's table starts fresh, the live one from the last deal.
        for (std::size_t i = 1; i < lastDeal.size(); ++i)
            EXPECT_EQ(replayed[i], lastDeal[i]) << "before event " << i << ":\n"
                                                << Diff(lastDeal[i], replayed[i]);
        EXPECT_EQ(replayEnd, liveEnd) << "after the deal:\n" << Diff(liveEnd, replayEnd);
        EXPECT_FALSE(liveEnd.empty());
        // The session kept its own screen, connection and globals while the replay ran; what the replay's
        // table answered (the acks of recorded pings) stayed in the replay.
        EXPECT_NE(&replay->screen(), &app.table);
        EXPECT_EQ(ViewGamePlayScreen::instance, &app.table);
        EXPECT_EQ(MySocketManager::instance, app.socketManager);
        EXPECT_EQ(GLOBALS::instance, &app.core.globals());
        EXPECT_EQ(app.socketManager->receivers.table, &app.table);
        for (const std::string& sent : replay->attemptedSends()) EXPECT_NE(sent, "action") << "sent " << sent;

        Tap(app.handHistoryView.replayControls->Find("replayCloseBtn"));
        EXPECT_EQ(app.replay(), nullptr);
        EXPECT_EQ(app.stage->children().size(), stageChildren);
        EXPECT_TRUE(app.table.cam->ActiveInHierarchy());
        EXPECT_EQ(ViewGamePlayScreen::instance, &app.table);
        EXPECT_EQ(MySocketManager::instance, app.socketManager);

        app.table.CommonBackToLobby();
        for (int i = 0; i < 20; ++i) client.Frame();
    }
}

}  // namespace
}  // namespace mirvo
