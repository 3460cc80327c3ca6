// Runs the desktop program in a real (offscreen) window and checks the pictures it saves of the splash
// screen, the launch screen and its no-internet popup in the three languages.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <optional>
#include <string>

#include "DevServerGuest.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace mirvo {
namespace {

constexpr int kWatchdogMillis = 60000;  // a run that hangs fails instead of blocking the suite

struct Shot {
    const char* name;
    const char* lang;
    bool offline;
    bool storedToken;
    double after;
    QString server = {};  // a running server to use instead of the embedded one
    std::string token = "Bearer screenshot-token";
};

QString ShotDir() {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Saves the picture and returns the program's exit code (-1 when it had to be killed).
int RunProgram(const Shot& shot, const QString& dataDir, const QString& png, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = {"--data-dir",   dataDir, "--lang",  shot.lang,
                        "--screenshot", png,     "--after", QString::number(shot.after)};
    if (shot.offline) args << "--offline";
    if (!shot.server.isEmpty()) args << "--server" << shot.server;
    p.start(QStringLiteral(MIRVO_APP_BINARY), args);
    if (!p.waitForStarted(10000)) return -1;
    const bool finished = p.waitForFinished(kWatchdogMillis);
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    *output = QString::fromUtf8(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A picture of a drawn screen has many colours and no colour covering most of it.
void ExpectNotBlank(const QImage& img) {
    ASSERT_FALSE(img.isNull());
    QHash<QRgb, int> counts;
    const int step = 2;
    int samples = 0;
    for (int y = 0; y < img.height(); y += step) {
        for (int x = 0; x < img.width(); x += step) {
            ++counts[img.pixel(x, y) & 0xF8F8F8];
            ++samples;
        }
    }
    int top = 0;
    for (int c : counts) top = std::max(top, c);
    EXPECT_GT(counts.size(), 500) << "too few colours: the picture looks blank";
    EXPECT_LT(top, samples * 6 / 10) << "one colour covers most of the picture";
}

// How much two same-sized pictures differ in a region (share of pixels whose colour differs).
double Difference(const QImage& a, const QImage& b, const QRect& r) {
    int differ = 0, total = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        for (int x = r.left(); x <= r.right(); x += 2) {
            ++total;
            differ += (a.pixel(x, y) & 0xF0F0F0) != (b.pixel(x, y) & 0xF0F0F0);
        }
    }
    return total ? static_cast<double>(differ) / total : 0;
}

class ScreenshotTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "screenshot_test";
        static char* argv[] = {name, nullptr};
        // The program inherits the platform: a real window drawn off screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) app_ = new QGuiApplication(argc, argv);
    }
    static QImage Take(const Shot& shot) {
        QTemporaryDir data;
        EXPECT_TRUE(data.isValid());
        if (shot.storedToken) {
            std::string error;
            auto store =
                qt::SqliteSettingsStore::Open(data.filePath("settings.sqlite").toStdString(), &error);
            EXPECT_TRUE(store) << error;
            if (store) {
                store->SetInt("isDefaultAccessTokenSet", 1);
                store->SetString("myAccessToken", shot.token);
            }
        }
        const QString png = QDir(ShotDir()).filePath(QString::fromLatin1(shot.name) + ".png");
        QFile::remove(png);
        QString output;
        const int rc = RunProgram(shot, data.path(), png, &output);
        EXPECT_EQ(rc, 0) << output.toStdString();
        QImage img(png);
        EXPECT_FALSE(img.isNull()) << "no picture at " << png.toStdString() << "\n" << output.toStdString();
        return img;
    }
    static QGuiApplication* app_;
};

QGuiApplication* ScreenshotTest::app_ = nullptr;

TEST_F(ScreenshotTest, SplashScreen) {
    // A stored token while offline keeps the splash up for its wait.
    const QImage img = Take({"splash_en", "en", true, true, 1.0});
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(1280, 720));
    ExpectNotBlank(img);
}

// The token check cannot reach the server: the splash offers to try again instead of hanging.
TEST_F(ScreenshotTest, SplashOffersARetryWhenTheServerCannotBeReached) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    const QImage img = Take({"splash_retry_hd", "hd", false, true, 2.0, closed});
    ASSERT_FALSE(img.isNull());
    ExpectNotBlank(img);
}

TEST_F(ScreenshotTest, LobbyAfterTheSplashWithAStoredTokenWhileOffline) {
    const QImage img = Take({"lobby_offline_guj", "guj", true, true, 3.6});
    ASSERT_FALSE(img.isNull());
    ExpectNotBlank(img);
}

// A guest made on the development server signs in from its stored token: the lobby comes up.
TEST_F(ScreenshotTest, LobbyOfAGuestSignedInOnTheDevelopmentServer) {
    const QString binary = EmbeddedServer::FindBinary();
    if (binary.isEmpty()) GTEST_SKIP() << "the development server is not built";
    QTemporaryDir serverData;
    EmbeddedServer server;
    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    const auto guest = testing::StartServerWithGuest(server, binary, serverData.path(), loop, http,
                                                     "screenshot-guest", kWatchdogMillis);
    ASSERT_FALSE(guest.token.empty());

    Shot shot{"lobby_guest_hd", "hd", false, true, 3.0, guest.base, "Bearer " + guest.token};
    const QImage img = Take(shot);
    ASSERT_FALSE(img.isNull());
    ExpectNotBlank(img);
    // The server's output reaches its log as the events run.
    const QRegularExpression validated("GET /ws/me/profileWithSettingsAndVariations -> 200(?! invalid)");
    QString text;
    QElapsedTimer t;
    t.start();
    while (!text.contains(validated) && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QFile log(server.logPath());
        if (log.open(QIODevice::ReadOnly)) text = QString::fromUtf8(log.readAll());
    }
    EXPECT_TRUE(text.contains(validated)) << text.toStdString();
}

TEST_F(ScreenshotTest, LaunchScreenTalkingToTheEmbeddedServer) {
    const QImage img = Take({"launch_hd", "hd", false, false, 4.0});
    ASSERT_FALSE(img.isNull());
    ExpectNotBlank(img);
}

TEST_F(ScreenshotTest, NoInternetPopupInEachLanguage) {
    const QImage en = Take({"no_internet_en", "en", true, false, 1.0});
    const QImage hd = Take({"no_internet_hd", "hd", true, false, 1.0});
    const QImage guj = Take({"no_internet_guj", "guj", true, false, 1.0});
    for (const QImage* img : {&en, &hd, &guj}) {
        ASSERT_FALSE(img->isNull());
        ExpectNotBlank(*img);
    }
    // The popup's title and message are drawn in each language's own script: the text rows differ.
    const QRect title(400, 120, 480, 60), message(360, 380, 560, 80);
    for (const QRect& r : {title, message}) {
        EXPECT_GT(Difference(en, hd, r), 0.02);
        EXPECT_GT(Difference(en, guj, r), 0.02);
        EXPECT_GT(Difference(hd, guj, r), 0.02);
    }
}

}  // namespace
}  // namespace mirvo
