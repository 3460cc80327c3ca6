#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "PeerProcess.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtWebSocketTransport.h"

namespace mirvo::test {
namespace {

using conformance::kPeers;
using conformance::Peer;
using conformance::Watchdog;

// The player the table knows, as the client announces him.
const Json kAnnounced = {{"userId", 77},
                         {"playerIndex", 3},
                         {"userName", "Meera"},
                         {"balance", 12000.0},
                         {"avatar", "GuestProfilePic_4"}};

// The whole client-side connection stack at a table (the application core, MySocketManager, the Qt
// WebSocket transport, real time) against an npm server process; the screens are recording fakes.
class TableConnection : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "mysocketmanager_conformance_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    void SetUp() override {
        if (QStandardPaths::findExecutable("node").isEmpty()) GTEST_SKIP() << "node is not installed";
        if (!std::filesystem::exists(kPeers / "node_modules" / "socket.io-v2")) {
            GTEST_SKIP() << "npm peers missing: run npm ci in tests/conformance (scripts/setup)";
        }
    }

    void TearDown() override {
        app.reset();
        peer.Stop();
    }

    // Starts the server, then the client's core with MySocketManager pointed at it.
    void Start(Peer::Options options) {
        options.logEvents = true;
        ASSERT_TRUE(peer.Start(GetParam(), options)) << "peer server did not start";
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, TestConfig(), kAssetsDir});
        g = &app->globals();
        app->Start();
        g->RegisterScreen(ScreenName::LaunchScreen, &launch);
        g->RegisterLobby(&lobby);
        g->RegisterTable(&table);
        g->isServerLive = false;
        g->localURI = peer.Url();
        g->sessionToken.Renew("tok-conformance");
        g->myLangCode = "en";
        g->myUserId = 77;
        g->myUserName = "Meera";
        g->wallet.Hold(12000);
        g->myAvatarUrl = "GuestProfilePic_4";
        g->seating.JoinedTable(52, 3);
        g->currentScreenName = ScreenName::GamePlayScreen;
        net = &app->Add<MySocketManager>(*g, QtWebSocketTransport::Factory());
        net->receivers = receivers;
    }

    // As the lobby connects after sign-in and the table join follows: both connections up and the player
    // announced on the table.
    void SitAtTheTable() {
        net->CreateSocketRef();
        net->SetGlobalConnection();
        net->UserConnetToGlobal(g->myUserId);
        net->SetNamespaceForSocket("/table-52");
        ASSERT_TRUE(RunUntil([&] {
            return net->isGlobalConnectDone && net->isRoomConnectDone && AnnouncementsOnConnect().size() == 1;
        }));
    }

    // The frames of the main loop, driven by a Qt timer while Qt's own events run, until `done` or the
    // deadline.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        if (done()) return true;
        QEventLoop events;
        QTimer frame;
        QElapsedTimer elapsed;
        bool reached = false;
        QObject::connect(&frame, &QTimer::timeout, [&] {
            loop.Tick();
            if (done()) {
                reached = true;
                events.quit();
            } else if (elapsed.elapsed() > seconds * 1000) {
                events.quit();
            }
        });
        elapsed.start();
        frame.start(4);
        events.exec();
        return reached;
    }
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }

    // What the server received as assignSocket with isOnConnectTime true.
    std::vector<conformance::PeerJson> AnnouncementsOnConnect() {
        std::vector<conformance::PeerJson> out;
        for (const auto& e : peer.Events("assignSocket")) {
            if (e["args"].size() == 1 && e["args"][0].value("isOnConnectTime", false)) out.push_back(e);
        }
        return out;
    }
    // The announcement as it must arrive on the table namespace.
    static void ExpectAnnouncement(const conformance::PeerJson& e) {
        EXPECT_EQ(e["nsp"], "/table-52");
        EXPECT_TRUE(e["ack"].get<bool>());
        Json expected = kAnnounced;
        expected["isOnConnectTime"] = true;
        // Beside the fields of the catalogue, a fresh seed for the deals' shuffle: 64 hex digits.
        Json args = e["args"];
        const std::string seed = args[0].value("clientSeed", std::string());
        EXPECT_EQ(seed.size(), 64u);
        EXPECT_EQ(seed.find_first_not_of("0123456789abcdef"), std::string::npos) << seed;
        args[0].erase("clientSeed");
        EXPECT_EQ(args, Json::array({expected}));
    }

    std::size_t Count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }

    Watchdog watchdog{std::chrono::seconds(90)};
    QtClock clock;
    MainLoop loop{clock};
    mirvo::testing::MemoryStore store;
    mirvo::testing::FakeDevice device;
    mirvo::testing::ScriptedHttp http{loop};
    mirvo::testing::MemoryLogger logger;
    Peer peer;

    CallLog calls;
    RecordingTable table{calls};
    RecordingLobby lobby{calls};
    RecordingLaunch launch{calls};
    NetReceivers receivers{&table, &lobby, &launch};

    std::unique_ptr<CoreApplication> app;
    GLOBALS* g = nullptr;
    MySocketManager* net = nullptr;
};

TEST_P(TableConnection, AfterAServerRestartThePlayerIsAnnouncedAgainOnConnect) {
    Start({});
    SitAtTheTable();
    const auto before = AnnouncementsOnConnect();
    ASSERT_EQ(before.size(), 1u);
    ExpectAnnouncement(before[0]);
    EXPECT_EQ(Count("lobby.GoToGamePlayScreen"), 1u);

    const int port = peer.port;
    peer.Stop();
    ASSERT_TRUE(RunUntil([&] { return !net->isRoomConnectDone && !net->isGlobalConnectDone; }));
    RunFor(0.5);  // the first attempts find nobody listening
    ASSERT_TRUE(peer.Start(GetParam(), {port, 25000, 20000, true})) << "peer server did not start again";

    // Both managers come back by themselves; the table namespace's connect announces the player again.
    ASSERT_TRUE(RunUntil(
        [&] {
            return net->isRoomConnectDone && net->isGlobalConnectDone && !AnnouncementsOnConnect().empty();
        },
        30));
    RunFor(0.5);
    const auto after = peer.Events("assignSocket");
    ASSERT_EQ(after.size(), 1u) << "one announcement per connect";
    ExpectAnnouncement(after[0]);
    EXPECT_EQ(Count("lobby.GoToGamePlayScreen"), 2u);
    // The failed attempts while the server was down are no reason to leave the table.
    EXPECT_EQ(Count("table.ShowNoInternetConnectionPopup"), 0u);
    EXPECT_EQ(Count("table.OnTableConnectionLost"), 0u);

    // The table is live again for what the player sends.
    net->SendChatDataToServer(3, "Meera", "फिर से");
    ASSERT_TRUE(RunUntil([&] { return !peer.Events("chat").empty(); }));
    EXPECT_EQ(peer.Events("chat")[0]["nsp"], "/table-52");
    EXPECT_EQ(peer.Events("chat")[0]["args"][0]["message"], "फिर से");
}

TEST_P(TableConnection, AServerThatStopsAnsweringPingsSendsThePlayerToTheLobbyAfterTheNotice) {
    Start({0, 500, 1500, true});
    SitAtTheTable();
    RunFor(1.5);  // answered heartbeats keep the table
    EXPECT_EQ(Count("table.ShowNoInternetConnectionPopup"), 0u);
    const std::string firstSession = AnnouncementsOnConnect().at(0)["sid"];

    // From now on the server drops the pongs of the table connection (the global one still gets them).
    ASSERT_TRUE(net->mySocket->Emit("mute"));
    ASSERT_TRUE(RunUntil([&] { return Count("table.ShowNoInternetConnectionPopup") == 1; }, 8));
    const double shown = clock.Now();
    EXPECT_EQ(Count("table.OnTableConnectionLost"), 0u);
    ASSERT_TRUE(RunUntil([&] { return Count("table.OnTableConnectionLost") == 1; }, 8));
    const double notice = clock.Now() - shown;
    EXPECT_GE(notice, 1.9);
    EXPECT_LT(notice, 4.0);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "table.HideNoInternetConnectionPopup");
    EXPECT_EQ(calls.back(), "table.OnTableConnectionLost");

    // The table manager gave the silent session up and made a new one, which announced the player on
    // connect.
    ASSERT_TRUE(RunUntil([&] { return AnnouncementsOnConnect().size() == 2 && net->isRoomConnectDone; }, 10));
    const auto announced = AnnouncementsOnConnect();
    ExpectAnnouncement(announced[1]);
    EXPECT_NE(announced[1]["sid"], firstSession);
    EXPECT_TRUE(net->isGlobalConnectDone);
    RunFor(1.0);
    EXPECT_EQ(Count("table.ShowNoInternetConnectionPopup"), 1u) << "the new session answers its pings";
    EXPECT_EQ(Count("table.OnTableConnectionLost"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Servers, TableConnection, ::testing::Values("v4", "v2"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace mirvo::test
