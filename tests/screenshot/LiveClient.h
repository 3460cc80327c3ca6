#pragma once

// The whole client in a real window on Qt's offscreen platform, signed in with a stored token against a
// server of the test's own: for tests that play through the screens as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/qt/QtDevice.h"
#include "mirvo/platform/qt/QtWebSocketTransport.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace mirvo::testing {

// The process-wide application a window needs, on the offscreen platform unless one is chosen.
inline void EnsureWidgetsApp(const char* programName) {
    static int argc = 1;
    static std::string name;
    static char* argv[] = {nullptr, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QApplication::instance()) return;
    name = programName;
    argv[0] = name.data();
    new QApplication(argc, argv);
}

// A tap as the renderer delivers it: only on an element that is shown and can be used.
inline void Tap(Element* e) {
    if (e && e->ActiveInHierarchy() && e->button && e->button->interactable && e->button->onClick)
        e->button->onClick();
}

inline bool Shown(const Element* e) {
    return e && e->ActiveInHierarchy();
}

class LiveClient {
  public:
    struct QuietLogger : Logger {
        void Write(std::string_view) override {}
    };

    // `token` without "Bearer "; the settings file goes into `dataDir`.
    LiveClient(MainLoop& loop, HttpClient& http, const QString& dataDir, const std::string& base,
               const std::string& token)
        : loop_(loop), http_(http) {
        std::string error;
        store_ = qt::SqliteSettingsStore::Open(dataDir.toStdString() + "/settings.sqlite", &error);
        if (!store_) {
            ADD_FAILURE() << error;
            return;
        }
        store_->SetInt(keys::isDefaultAccessTokenSet.name, 1);
        store_->SetString(keys::myAccessToken.name, "Bearer " + token);
        store_->SetInt(keys::isDefaultLanguageSet.name, 1);
        store_->SetString(keys::myLangCode.name, "en");
        auto config = ClientConfig::LoadFile(kAssets + "/config/client.json", &error);
        if (!config) {
            ADD_FAILURE() << error;
            return;
        }
        config_ = std::move(*config);
        config_.serverURI = base;
        config_.localURI = base;
        QtDevice::Options o;
        o.dataFolder = dataDir;
        o.serverIsLoopback = true;
        device_ = std::make_unique<QtDevice>(o);
        CoreServices services{loop_, *store_, *device_, http_, logger_, config_, kAssets};
        app_ = std::make_unique<ClientApplication>(services, QtWebSocketTransport::Factory());
        GLOBALS* g = &app_->core.globals();
        assets_.SetPictureSource([g](const std::string& n) -> const std::string* {
            auto it = g->downloadedPictures.find(n);
            return it == g->downloadedPictures.end() ? nullptr : &it->second;
        });
        window_ = std::make_unique<GameWindow>(assets_, loop_, *device_);
        window_->resize(GameWindow::kStageWidth, GameWindow::kStageHeight);
        window_->SetStage(app_->stage);
        window_->show();
    }
    ~LiveClient() {
        if (window_) window_->SetStage(nullptr);
        assets_.SetPictureSource(nullptr);
    }

    bool ready() const { return app_ && window_; }
    ClientApplication& app() { return *app_; }
    GLOBALS& g() { return app_->core.globals(); }
    GameWindow& window() { return *window_; }

    // One frame: Qt's events, then the client's tick and drawing.
    void Frame() {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        window_->Frame();
    }
    // Frames until `done` holds (false after `watchdogMillis`); `each` runs every frame.
    bool RunUntil(const std::function<bool()>& done, int watchdogMillis,
                  const std::function<void()>& each = {}) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < watchdogMillis) {
            Frame();
            if (each) each();
            if (done()) return true;
        }
        return false;
    }

    bool InLobby() {
        return app_->lobby.IsShown() && !app_->table.IsShown() &&
               g().currentScreenName == ScreenName::LobbyScreen;
    }
    bool MyTurn() {
        return app_->table.IsShown() && Shown(app_->table.Find("userActionsBtnsPanel")) &&
               app_->table.betting().TurnTimerRunning();
    }
    // One step of going from the lobby to a plain table: the plain game once the lobby is connected, then
    // the table choice's play button. Run it every frame.
    void StepTowardsATable(bool& tapped) {
        if (!tapped && InLobby() && g().myUserId != 0 && MySocketManager::instance &&
            MySocketManager::instance->isGlobalConnectDone) {
            Tap(app_->lobby.Find("pureTeenPattiBtn"));
            tapped = true;
        }
        if (Shown(app_->lobby.Find("selectTablePopup"))) Tap(app_->lobby.Find("playTeenPattiBtn"));
        // A request that failed on the way (a busy machine) is retried as a user would.
        if (InLobby() && Shown(app_->lobby.Find("loadingRetryBox"))) Tap(app_->lobby.Find("loadingRetryBtn"));
    }

    // What the screens show, for a failure message: the current screen and every shown popup.
    std::string Describe() {
        std::string out = "screen " + std::to_string(static_cast<int>(g().currentScreenName)) +
                          (app_->lobby.IsShown() ? ", lobby shown" : "") +
                          (app_->table.IsShown() ? ", table shown" : "") + ", table id " +
                          std::to_string(g().runningGameTableId) + ", seat " +
                          std::to_string(g().myPlayerIndex) + ", state " + g().myCurrGameState +
                          ", current player " + std::to_string(g().currPlayerIndex) +
                          (Shown(app_->table.Find("userActionsBtnsPanel")) ? ", action panel" : "") +
                          (app_->table.betting().TurnTimerRunning() ? ", turn timer" : "");
        if (auto* net = MySocketManager::instance)
            out += std::string(", global ") + (net->isGlobalConnectDone ? "up" : "down") + ", table " +
                   (net->isRoomConnectDone ? "up" : "down") + " " + net->namespaceForCurrentPlayer;
        std::function<void(const Element&)> walk = [&](const Element& e) {
            if (!e.active) return;
            if (e.name.find("Popup") != std::string::npos || e.name.find("RetryBox") != std::string::npos)
                out += ", " + e.name;
            for (const auto& c : e.children()) walk(*c);
        };
        walk(*app_->stage);
        return out;
    }

  private:
    inline static const std::string kAssets = std::string(MIRVO_SOURCE_DIR) + "/assets";

    MainLoop& loop_;
    HttpClient& http_;
    std::unique_ptr<qt::SqliteSettingsStore> store_;
    ClientConfig config_;
    std::unique_ptr<QtDevice> device_;
    QuietLogger logger_;
    std::unique_ptr<ClientApplication> app_;
    AssetLibrary assets_{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    std::unique_ptr<GameWindow> window_;
};

}  // namespace mirvo::testing
