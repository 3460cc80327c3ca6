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

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;

constexpr int kWatchdogMillis = 90000;

TEST(LiveTableScreenshotTest, TheUsersTurnAtATableOfTheDevelopmentServer) {
    testing::LiveSession session("live_table_screenshot_test", "live-table-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    MainLoop& loop = session.loop();
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();

        // Lobby, the plain game, the table, then the user's turn with some of its timer gone.
        bool tapped = false;
        double turnSince = -1;
        client.RunUntil([&] { return turnSince >= 0 && loop.Now() - turnSince > 2.5; }, kWatchdogMillis,
                        [&] {
                            client.StepTowardsATable(tapped);
                            if (client.MyTurn() && turnSince < 0) turnSince = loop.Now();
                            if (!client.MyTurn()) turnSince = -1;
                        });
        ASSERT_TRUE(app.table.IsShown()) << "never reached the table";
        ASSERT_GE(turnSince, 0) << "the user's turn never came: " << client.Describe();
        ASSERT_TRUE(app.table.seats().MyPlayer() != nullptr);
        // What the user has put in this deal counts his boot.
        const Player& me = *app.table.seats().MyPlayer();
        EXPECT_GE(me.round_starting_balance - me.balance, client.g().currGameBootAmount);
        client.window().Frame();
        const QImage img = client.window().Capture();
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(img.save(dir + "/table_live_turn_en.png"));
        app.table.CommonBackToLobby();
        for (int i = 0; i < 20; ++i) client.Frame();
    }
}

}  // namespace
}  // namespace mirvo
