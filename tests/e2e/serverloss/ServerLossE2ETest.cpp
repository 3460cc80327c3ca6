// The whole client in a real window (Qt's offscreen platform) plays at a table of the real server; the
// server is killed in the middle of a deal. The table screen must go back to the lobby with the no-internet
// notice, without a crash, and once the server is up again on the same port and database the user plays on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "ServerHarness.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtDevice.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/QtWebSocketTransport.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace mirvo {
namespace {

constexpr int kStepMillis = 60000;  // watchdog of each step
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

struct QuietLogger : Logger {
    void Write(std::string_view) override {}
};

void Tap(Element* e) {
    if (e && e->ActiveInHierarchy() && e->button && e->button->interactable && e->button->onClick)
        e->button->onClick();
}

bool Shown(Element* e) {
    return e && e->ActiveInHierarchy();
}

long long AccountBalance(testing::ServerProcess& server, long long userId) {
    auto [code, out] = testing::RunServerCommand({"--db", server.DbPath(), "--", "admin", "users"});
    EXPECT_EQ(code, 0) << out;
    for (const QString& line : QString::fromStdString(out).split('\n')) {
        const QStringList cols = line.split('\t');
        if (cols.size() >= 6 && cols[0].toLongLong() == userId) return cols[5].toLongLong();
    }
    ADD_FAILURE() << "user " << userId << " not listed:\n" << out;
    return -1;
}

TEST(ServerLossE2ETest, KilledMidDealTheTableGoesBackToTheLobbyAndPlayResumesAfterARestart) {
    static int argc = 1;
    static char name[] = "server_loss_e2e_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);

    QTemporaryDir serverData, clientData;
    // A short ping time-out, so a lost table connection is given up quickly; long enough turns that the
    // user's turn is still running when the server is killed.
    testing::ServerProcess server(serverData.path(), testing::Json{{"realtime",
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

    std::string error;
    auto store = qt::SqliteSettingsStore::Open(clientData.filePath("settings.sqlite").toStdString(), &error);
    ASSERT_TRUE(store) << error;
    store->SetInt(keys::isDefaultAccessTokenSet.name, 1);
    store->SetString(keys::myAccessToken.name, "Bearer " + token);
    store->SetInt(keys::isDefaultLanguageSet.name, 1);
    store->SetString(keys::myLangCode.name, "en");
    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
    ASSERT_TRUE(config) << error;
    config->serverURI = server.base();
    config->localURI = server.base();

    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    QtDevice::Options o;
    o.dataFolder = clientData.path();
    o.serverIsLoopback = true;
    QtDevice device(o);
    QuietLogger logger;
    CoreServices services{loop, *store, device, http, logger, *config, kAssetsDir};
    ClientApplication app(services, QtWebSocketTransport::Factory());
    AssetLibrary assets(QStringLiteral(MIRVO_BINARY_DIR "/assets"));
    GameWindow window(assets, loop, device);
    window.resize(GameWindow::kStageWidth, GameWindow::kStageHeight);
    window.SetStage(app.stage);
    window.show();
    GLOBALS& g = app.core.globals();

    // Runs frames until `done` holds; false after the watchdog. `each` runs every frame.
    auto runUntil = [&](const std::function<bool()>& done, const std::function<void()>& each = {}) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kStepMillis) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            window.Frame();
            if (each) each();
            if (done()) return true;
        }
        return false;
    };
    auto inLobby = [&] {
        return app.lobby.IsShown() && !app.table.IsShown() && g.currentScreenName == ScreenName::LobbyScreen;
    };
    auto globalConnected = [&] {
        return MySocketManager::instance && MySocketManager::instance->isGlobalConnectDone;
    };
    auto myTurn = [&] {
        return app.table.IsShown() && Shown(app.table.userActionsBtnsPanel) && app.table.isTurnTimerStart;
    };
    // From the lobby to the user's turn at a plain table.
    auto playUntilMyTurn = [&] {
        bool tapped = false;
        return runUntil(myTurn, [&] {
            if (!tapped && inLobby() && g.myUserId != 0 && globalConnected()) {
                Tap(app.lobby.Find("pureTeenPattiBtn"));
                tapped = true;
            }
            if (Shown(app.lobby.Find("selectTablePopup"))) Tap(app.lobby.Find("playTeenPattiBtn"));
        });
    };

    app.Start();
    ASSERT_TRUE(playUntilMyTurn()) << "never reached the user's turn";
    const int tableId = g.runningGameTableId;
    ASSERT_NE(tableId, 0);

    server.Crash();
    bool noticeSeen = false;
    Element* notice = app.table.Find("internetConnectivityPopup");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(runUntil(inLobby, [&] { noticeSeen = noticeSeen || (app.table.IsShown() && Shown(notice)); }))
        << "the table screen stayed up after the server went away";
    EXPECT_TRUE(noticeSeen) << "the no-internet notice was not shown before going back";
    EXPECT_FALSE(Shown(notice));
    EXPECT_TRUE(MySocketManager::instance->namespaceForCurrentPlayer.empty());

    // Some time in the lobby with the server down changes nothing.
    QElapsedTimer down;
    down.start();
    runUntil([&] { return down.elapsed() > 3000; });
    EXPECT_TRUE(inLobby());

    // The profile could not be fetched on the way back: the lobby says so and offers a retry.
    Element* retryBox = app.lobby.Find("loadingRetryBox");
    ASSERT_TRUE(retryBox);
    EXPECT_TRUE(Shown(retryBox));

    ASSERT_TRUE(server.Restart()) << server.Log();
    ASSERT_TRUE(runUntil(globalConnected)) << "the lobby channel did not come back";
    if (Shown(retryBox)) Tap(app.lobby.Find("loadingRetryBtn"));
    EXPECT_TRUE(runUntil([&] { return !Shown(app.lobby.Find("loadingPopup")); }))
        << "the retried profile request did not end";
    // The stakes of the cut-off deal came back, and the lobby shows the account's balance.
    const std::string log = server.Log();
    EXPECT_NE(log.find("refunded table " + std::to_string(tableId) + " deal "), std::string::npos) << log;
    EXPECT_NE(log.find(" user " + std::to_string(g.myUserId) + " "), std::string::npos) << log;
    EXPECT_EQ(static_cast<long long>(g.myBalance), AccountBalance(server, g.myUserId));
    EXPECT_TRUE(playUntilMyTurn()) << "could not play again after the restart";

    app.table.CommonBackToLobby();
    runUntil(inLobby);
    window.SetStage(nullptr);
}

}  // namespace
}  // namespace mirvo
