#pragma once

// A real window on Qt's offscreen platform driven by the manual clock, and the whole client on fake
// services drawn in it: the set-up of the tests that look at screens without a server.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "LiveClient.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/qt/QtDevice.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo::testing {

class WindowOnFakes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { EnsureWidgetsApp("window_on_fakes_test"); }
    void SetUp() override { OpenWindow(GameWindow::kStageWidth, GameWindow::kStageHeight); }
    void TearDown() override {
        if (window) {
            window->SetKeyHandler(nullptr);
            window->SetStage(nullptr);
        }
        window.reset();
    }

    void OpenWindow(int width, int height) {
        QtDevice::Options o;
        o.dataFolder = dataDir.path();
        device = std::make_unique<QtDevice>(o);
        window = std::make_unique<GameWindow>(assets, loop, *device);
        window->resize(width, height);
        window->show();
    }
    // Moves the manual clock in frames of 1/30 s: Qt's events, then the loop's tick, or a whole drawn
    // frame when `draw`.
    void Run(double seconds, bool draw = false) {
        const double end = clock.Now() + seconds;
        while (clock.Now() < end) {
            clock.Set(std::min(end, clock.Now() + 1.0 / 30.0));
            QCoreApplication::processEvents();
            if (draw) {
                window->Frame();
            } else {
                loop.Tick();
            }
        }
    }
    // Draws a frame and saves the window as `name`.png in the build's screenshots/`folder`.
    QImage Take(const QString& folder, const std::string& name) {
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/") + folder;
        QDir().mkpath(dir);
        window->Frame();
        QImage img = window->Capture();
        EXPECT_TRUE(img.save(QDir(dir).filePath(QString::fromStdString(name) + ".png"), "PNG")) << name;
        return img;
    }
    // The field editor that is shown, which has the keyboard while a field is edited.
    QLineEdit* VisibleEditor() const {
        for (QLineEdit* e : window->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }

    QTemporaryDir dataDir;
    ManualClock clock;
    MainLoop loop{clock};
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    std::unique_ptr<QtDevice> device;
    std::unique_ptr<GameWindow> window;
};

class ClientOnFakes : public WindowOnFakes {
  protected:
    void TearDown() override {
        if (window) window->SetStage(nullptr);
        app.reset();
        WindowOnFakes::TearDown();
    }

    // A new client on a fresh store and scripted HTTP in `lang`, started, its stage in the window. `prepare`
    // adds to the store before the start.
    void MakeClient(const std::string& lang, const std::function<void(MemoryStore&)>& prepare = {}) {
        if (window) window->SetStage(nullptr);
        app.reset();
        store = std::make_unique<MemoryStore>();
        http = std::make_unique<ScriptedHttp>(loop);
        Set(*store, keys::isDefaultLanguageSet, 1);
        Set(*store, keys::myLangCode, lang);
        if (prepare) prepare(*store);
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        app = std::make_unique<ClientApplication>(
            CoreServices{loop, *store, fakeDevice, *http, logger, *config, kAssetsDir});
        app->Start();
        window->SetStage(app->stage);
    }
    // From the splash to the launch screen with its sign-in buttons shown.
    void OpenSignInButtons(bool draw = false) {
        Run(0.2, draw);
        app->launch.OnEntryBtn();
        Run(1.3, draw);
        ASSERT_TRUE(app->launch.IsShown());
    }

    inline static const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

    std::unique_ptr<MemoryStore> store;
    FakeDevice fakeDevice;
    std::unique_ptr<ScriptedHttp> http;
    MemoryLogger logger;
    std::unique_ptr<ClientApplication> app;
};

}  // namespace mirvo::testing
