// The whole client in a real window (Qt's offscreen platform) plays at a table of the real server; the
// server is killed in the middle of a deal. The table screen must go back to the lobby with the no-internet
// notice, without a crash, and once the server is up again on the same port and database the user plays on.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <string>

#include "LiveClient.h"
#include "ServerHarness.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo::testing {
namespace {

constexpr int kStepMillis = 60000;  // watchdog of each step

TEST(ServerLossE2ETest, KilledMidDealTheTableGoesBackToTheLobbyAndPlayResumesAfterARestart) {
    EnsureWidgetsApp("server_loss_e2e_test");
    QTemporaryDir serverData, clientData;
    // A short ping time-out, so a lost table connection is given up quickly; long enough turns that the
    // user's turn is still running when the server is killed.
    ServerProcess server(serverData.path(), Json{{"realtime",
                                                  {{"turnSeconds", 8},
                                                   {"betweenDealsSeconds", 0.5},
                                                   {"botThinkSeconds", 0.2},
                                                   {"pingTimeoutMs", 3000},
                                                   {"autoPackLimit", 100}}}});
    ASSERT_TRUE(server.Start()) << server.Log();
    const auto guest = server.Post(
        "/ws/guestuser",
        {{"device_unique_id", "server-loss-e2e"}, {"username", "Meera"}, {"avatar", "GuestProfilePic_2"}});
    ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
    const std::string token = guest.data()["user"].value("token", std::string());
    ASSERT_FALSE(token.empty());

    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    LiveClient client(loop, http, clientData.path(), server.base(), token);
    ASSERT_TRUE(client.ready());
    ClientApplication& app = client.app();
    GLOBALS& g = client.g();
    auto globalConnected = [] {
        return MySocketManager::instance && MySocketManager::instance->isGlobalConnectDone;
    };
    auto playUntilMyTurn = [&] {
        bool tapped = false;
        return client.RunUntil([&] { return client.MyTurn(); }, kStepMillis,
                               [&] { client.StepTowardsATable(tapped); });
    };

    app.Start();
    ASSERT_TRUE(playUntilMyTurn()) << "never reached the user's turn: " << client.Describe();
    const int tableId = g.runningGameTableId;
    ASSERT_NE(tableId, 0);

    server.Crash();
    bool noticeSeen = false;
    Element* notice = app.table.Find("internetConnectivityPopup");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(client.RunUntil([&] { return client.InLobby(); }, kStepMillis,
                                [&] { noticeSeen = noticeSeen || (app.table.IsShown() && Shown(notice)); }))
        << "the table screen stayed up after the server went away";
    EXPECT_TRUE(noticeSeen) << "the no-internet notice was not shown before going back";
    EXPECT_FALSE(Shown(notice));
    EXPECT_TRUE(MySocketManager::instance->namespaceForCurrentPlayer.empty());

    // Some time in the lobby with the server down changes nothing.
    QElapsedTimer down;
    down.start();
    client.RunUntil([&] { return down.elapsed() > 3000; }, kStepMillis);
    EXPECT_TRUE(client.InLobby());
    // The profile could not be fetched on the way back: the lobby says so and offers a retry.
    Element* retryBox = app.lobby.Find("loadingRetryBox");
    ASSERT_TRUE(retryBox);
    EXPECT_TRUE(Shown(retryBox));

    ASSERT_TRUE(server.Restart()) << server.Log();
    ASSERT_TRUE(client.RunUntil(globalConnected, kStepMillis)) << "the lobby channel did not come back";
    if (Shown(retryBox)) Tap(app.lobby.Find("loadingRetryBtn"));
    EXPECT_TRUE(client.RunUntil([&] { return !Shown(app.lobby.Find("loadingPopup")); }, kStepMillis))
        << "the retried profile request did not end";
    // The stakes of the cut-off deal came back, and the lobby shows the account's balance.
    const std::string log = server.Log();
    EXPECT_NE(log.find("refunded table " + std::to_string(tableId) + " deal "), std::string::npos) << log;
    EXPECT_NE(log.find(" user " + std::to_string(g.myUserId) + " "), std::string::npos) << log;
    EXPECT_EQ(static_cast<long long>(g.myBalance), AdminBalance(server.DbPath(), g.myUserId));

    EXPECT_TRUE(playUntilMyTurn()) << "could not play again after the restart: " << client.Describe()
                                   << "\n--- server log ---\n"
                                   << server.Log();
    app.table.CommonBackToLobby();
    client.RunUntil([&] { return client.InLobby(); }, kStepMillis);
}

}  // namespace
}  // namespace mirvo::testing
