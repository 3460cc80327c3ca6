// A push notification in a real window on Qt's offscreen platform: the whole client signed in as a guest of
// the development server registers with its push service, the guest's sign-in carries the push id, the
// server's admin command pushes to the account, and the window draws the notification as its in-window
// banner (no system tray offscreen); a click on it opens it. The picture goes to the build's
// screenshots/push folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <string>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/QtNotificationPresenter.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

using testing::LiveClient;

constexpr int kWatchdogMillis = 60000;
constexpr double kFrame = 1.0 / 30.0;

void Click(GameWindow& window, Element& e) {
    const Rect r = ComputeWorldRect(e, Rect{0, 0, GameWindow::kStageWidth, GameWindow::kStageHeight});
    const QPointF p = window.StageToWindow().map(QPointF(r.x + r.width / 2, r.y + r.height / 2));
    QMouseEvent press(QEvent::MouseButtonPress, p, window.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, window.mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

TEST(PushScreenshotTest, AnAdminPushIsDrawnAsTheInWindowBannerAndOpensOnAClick) {
    testing::ManualClock clock;
    testing::LiveSession session(clock, "push_screenshot_test", "push-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    const QString binary = EmbeddedServer::FindBinary();
    HttpClient& http = session.http();
    const testing::DevServerGuest& guest = session.guest();
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        QtNotificationPresenter notifications(client.window());
        app.pushService->presenter = &notifications;
        app.stage->AddChild(notifications.root());
        app.Start();
        auto tick = [&] { clock.Set(clock.Now() + kFrame); };
        double lobbySince = -1;
        ASSERT_TRUE(client.RunUntil(
            [&] {
                if (client.InLobby() && lobbySince < 0) lobbySince = clock.Now();
                return lobbySince >= 0 && clock.Now() - lobbySince > 2 && !client.g().myDeviceToken.empty();
            },
            kWatchdogMillis, tick))
            << client.Describe();

        // The guest signs in again from this device, as the launch screen would: the push id goes along.
        HttpRequest signIn;
        signIn.method = HttpRequest::Method::Post;
        signIn.url = guest.base.toStdString() + "/ws/guestuser";
        signIn.form = {{"device_unique_id", "push-shot"},
                       {"username", "Meera"},
                       {"avatar", "GuestProfilePic_4"},
                       {"device_id", client.g().myDeviceToken}};
        std::optional<HttpResponse> reply;
        http.Send(signIn, [&](const HttpResponse& r) { reply = r; });
        ASSERT_TRUE(client.RunUntil([&] { return reply.has_value(); }, kWatchdogMillis));
        const auto body = json::Parse(reply->body);
        ASSERT_TRUE(body) << reply->body;
        const std::string userId = json::Text(body->at("data").at("user"), "id");

        QProcess admin;
        admin.setProcessChannelMode(QProcess::MergedChannels);
        admin.start(binary, {"--db", QDir(session.serverDataDir()).filePath("server/mirvo-server.sqlite"),
                             "--", "admin", "push", QString::fromStdString(userId),
                             "Private table invitation", "Asha invites you to her table. Tap to join."});
        ASSERT_TRUE(admin.waitForFinished(20000));
        ASSERT_EQ(admin.exitCode(), 0) << admin.readAll().toStdString() << " for user " << userId;

        ASSERT_TRUE(client.RunUntil([&] { return notifications.IsBannerShown(); }, kWatchdogMillis,
                                    [&] { clock.Set(clock.Now() + 0.5); }));
        for (int i = 0; i < 3; ++i) client.Frame();
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/push");
        QDir().mkpath(dir);
        client.window().Frame();
        const QImage shot = client.window().Capture();
        EXPECT_TRUE(shot.save(dir + "/lobby_push_banner.png"));
        EXPECT_EQ(notifications.root()->Find("pushBannerTitle")->text->text, "Private table invitation");

        Click(client.window(), *notifications.root()->Find("pushBanner"));
        EXPECT_TRUE(client.RunUntil([&] { return !notifications.IsBannerShown(); }, kWatchdogMillis, tick));
        EXPECT_TRUE(client.window().isVisible());
        app.pushService->presenter = nullptr;
    }
}

}  // namespace
}  // namespace mirvo
