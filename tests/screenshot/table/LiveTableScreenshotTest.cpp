// A live deal: the whole client in a real window on Qt's offscreen platform, signed in as a new guest of the
// development server, taps the lobby's plain-game button and plays at a table with the server's bots. The
// picture of the user's turn goes to the build's screenshots folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "../DevServerGuest.h"
#include "EmbeddedServer.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/QtWebSocketTransport.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace mirvo {
namespace {

constexpr int kWatchdogMillis = 90000;
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

struct QuietLogger : Logger {
    void Write(std::string_view) override {}
};

void Tap(Element* e) {
    if (e && e->ActiveInHierarchy() && e->button && e->button->interactable && e->button->onClick)
        e->button->onClick();
}

TEST(LiveTableScreenshotTest, TheUsersTurnAtATableOfTheDevelopmentServer) {
    static int argc = 1;
    static char name[] = "live_table_screenshot_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
    const QString binary = EmbeddedServer::FindBinary();
    if (binary.isEmpty()) GTEST_SKIP() << "the development server is not built";

    QTemporaryDir serverData, clientData;
    EmbeddedServer server;
    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    // A guest account; its token is stored as after a sign-in.
    const auto guest = testing::StartServerWithGuest(server, binary, serverData.path(), loop, http,
                                                     "live-table-shot", kWatchdogMillis);
    ASSERT_FALSE(guest.token.empty());
    const QString base = guest.base;
    QElapsedTimer t;
    t.start();

    std::string error;
    auto store = qt::SqliteSettingsStore::Open(clientData.filePath("settings.sqlite").toStdString(), &error);
    ASSERT_TRUE(store) << error;
    store->SetInt(keys::isDefaultAccessTokenSet.name, 1);
    store->SetString(keys::myAccessToken.name, "Bearer " + guest.token);
    store->SetInt(keys::isDefaultLanguageSet.name, 1);
    store->SetString(keys::myLangCode.name, "en");

    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
    ASSERT_TRUE(config) << error;
    config->serverURI = base.toStdString();
    config->localURI = base.toStdString();
    QtDevice::Options o;
    o.dataFolder = clientData.path();
    o.serverIsLoopback = true;
    QtDevice device(o);
    QuietLogger logger;
    {
        CoreServices services{loop, *store, device, http, logger, *config, kAssetsDir};
        ClientApplication app(services, QtWebSocketTransport::Factory());
        AssetLibrary assets(QStringLiteral(MIRVO_BINARY_DIR "/assets"));
        GLOBALS* g = &app.core.globals();
        assets.SetPictureSource([g](const std::string& n) -> const std::string* {
            auto it = g->downloadedPictures.find(n);
            return it == g->downloadedPictures.end() ? nullptr : &it->second;
        });
        GameWindow window(assets, loop, device);
        window.resize(GameWindow::kStageWidth, GameWindow::kStageHeight);
        window.SetStage(app.stage);
        window.show();
        app.Start();

        // Lobby, the plain game, the table, then the user's turn with some of its timer gone.
        bool tapped = false;
        double turnSince = -1;
        while (t.elapsed() < kWatchdogMillis) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            window.Frame();
            if (!tapped && app.lobby.IsShown() && g->currentScreenName == ScreenName::LobbyScreen &&
                g->myUserId != 0 && MySocketManager::instance &&
                MySocketManager::instance->isGlobalConnectDone) {
                Tap(app.lobby.Find("pureTeenPattiBtn"));
                tapped = true;
            }
            if (Element* popup = app.lobby.Find("selectTablePopup"); popup && popup->ActiveInHierarchy())
                Tap(app.lobby.Find("playTeenPattiBtn"));
            const bool myTurn = app.table.IsShown() && app.table.userActionsBtnsPanel &&
                                app.table.userActionsBtnsPanel->ActiveInHierarchy() &&
                                app.table.isTurnTimerStart;
            if (myTurn && turnSince < 0) turnSince = loop.Now();
            if (!myTurn) turnSince = -1;
            if (turnSince >= 0 && loop.Now() - turnSince > 2.5) break;
        }
        ASSERT_TRUE(app.table.IsShown()) << "never reached the table";
        ASSERT_GE(turnSince, 0) << "the user's turn never came";
        EXPECT_TRUE(app.table.myPlayer != nullptr);
        window.Frame();
        const QImage img = window.Capture();
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(img.save(dir + "/table_live_turn_en.png"));
        app.table.CommonBackToLobby();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            window.Frame();
        }
        window.SetStage(nullptr);
        assets.SetPictureSource(nullptr);
    }
    server.Stop();
}

}  // namespace
}  // namespace mirvo
