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

#include "../WindowOnFakes.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

int Colours(const QImage& img) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) ++counts[img.pixel(x, y) & 0xF8F8F8];
    return static_cast<int>(counts.size());
}

class SocialChooserScreenshotTest : public testing::ClientOnFakes {
  protected:
    void SetUp() override {
        ClientOnFakes::SetUp();
        MakeClient("en");
        Run(0.2);
        app->launch.OnEntryBtn();
        Run(1.3);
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
    QImage Take(const std::string& name) { return ClientOnFakes::Take(QStringLiteral("social"), name); }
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
    ASSERT_FALSE(http->pending.empty());
    const HttpRequest& req = http->pending.back().request;
    ASSERT_EQ(req.form.size(), 3u);
    EXPECT_EQ(req.form[0].second, "100003");
    EXPECT_EQ(req.form[2].second, "email");
}

}  // namespace
}  // namespace mirvo
