// The simulated social network's sign-in popup in a real (offscreen) game window, above the launch screen:
// it is drawn, and clicks on its account and Continue reach the sign-in request. The picture is saved under
// screenshots/social.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

int Colours(const QImage& img) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) ++counts[img.pixel(x, y) & 0xF8F8F8];
    return static_cast<int>(counts.size());
}

class SocialChooserScreenshotTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "social_screenshot_test";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        QtDevice::Options o;
        o.dataFolder = dataDir.path();
        device = std::make_unique<QtDevice>(o);
        window = std::make_unique<GameWindow>(assets, loop, *device);
        window->resize(GameWindow::kStageWidth, GameWindow::kStageHeight);
        window->show();
        Set(store, keys::isDefaultLanguageSet, 1);
        Set(store, keys::myLangCode, std::string("en"));
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        app = std::make_unique<ClientApplication>(
            CoreServices{loop, store, fakeDevice, http, logger, *config, kAssetsDir});
        app->Start();
        window->SetStage(app->stage);
        Run(0.2);
        app->launch.OnEntryBtn();
        Run(1.3);
    }
    void TearDown() override {
        window->SetStage(nullptr);
        app.reset();
        window.reset();
    }
    void Run(double seconds) {
        const double end = clock.Now() + seconds;
        while (clock.Now() < end) {
            clock.Set(std::min(end, clock.Now() + 1.0 / 30.0));
            QCoreApplication::processEvents();
            loop.Tick();
        }
    }
    // A click at a stage point (layout units from the top-left).
    void Click(float x, float y) {
        const QPointF p = window->StageToWindow().map(QPointF(x, y));
        QMouseEvent press(QEvent::MouseButtonPress, p, window->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, window->mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &release);
        window->Frame();
        Run(0.1);
    }
    QImage Take(const std::string& name) {
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/social");
        QDir().mkpath(dir);
        window->Frame();
        QImage img = window->Capture();
        img.save(QDir(dir).filePath(QString::fromStdString(name) + ".png"), "PNG");
        return img;
    }

    QTemporaryDir dataDir;
    testing::ManualClock clock;
    MainLoop loop{clock};
    testing::MemoryStore store;
    testing::FakeDevice fakeDevice;
    testing::ScriptedHttp http{loop};
    testing::MemoryLogger logger;
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    std::unique_ptr<QtDevice> device;
    std::unique_ptr<GameWindow> window;
    std::unique_ptr<ClientApplication> app;
};

TEST_F(SocialChooserScreenshotTest, ThePopupIsDrawnAboveTheLaunchScreenAndAnswersClicks) {
    const QImage before = Take("launch");
    std::optional<SocialSignInResult> result;
    app->socialService->SignIn(std::vector<std::string>{"email", "user_friends"},
                               [&](const SocialSignInResult& r) { result = r; });
    Run(0.1);
    ASSERT_TRUE(app->socialChooser->IsShown());
    const QImage shown = Take("social_chooser");
    EXPECT_NE(shown, before);
    EXPECT_GT(Colours(shown), 20) << "the popup is drawn, not a flat colour";

    // The stage centre is (640, 360); the third account sits 1 unit above it, user_friends at
    // (640 - 225 + 150, 360 + 150), Continue at (640 + 150, 360 + 235).
    Click(640, 359);
    Click(565, 510);
    Take("social_chooser_picked");
    Click(790, 595);
    EXPECT_FALSE(app->socialChooser->IsShown());
    ASSERT_FALSE(http.pending.empty());
    const HttpRequest& req = http.pending.back().request;
    ASSERT_EQ(req.form.size(), 3u);
    EXPECT_EQ(req.form[0].second, "100003");
    EXPECT_EQ(req.form[2].second, "email");
}

}  // namespace
}  // namespace mirvo
