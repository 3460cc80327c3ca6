// The Qt audio channel on a sound server of the test's own with a null sink (a sound device that plays into
// nothing): every clip loads and plays, two clips at once both play, and a live deal in the window, signed in
// as a new guest of the development server, plays its sounds up to the user's turn without an error logged.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

#include "../DevServerGuest.h"
#include "../LiveClient.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtAudioChannel.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;

constexpr int kWatchdogMillis = 90000;
const std::string kSounds = MIRVO_BINARY_DIR "/assets/sounds";

struct RecordingLogger : Logger {
    void Write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Frames of Qt's events until `done` holds (false after `millis`).
template <class F>
bool Wait(F done, int millis) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < millis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (done()) return true;
        QThread::msleep(5);
    }
    return done();
}

class SoundWindowTest : public ::testing::Test {
  protected:
    // A private sound server whose only sink is a null sink; the process's audio goes there. It ends by
    // itself a little after its last client has gone, should the test not get to stop it.
    static void SetUpTestSuite() {
        const QString binary = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (binary.isEmpty()) {
            setupError_ = "no pulseaudio program (scripts/setup installs it)";
            return;
        }
        runtime_ = new QTemporaryDir;
        server_ = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
        env.insert(QStringLiteral("HOME"), runtime_->path());
        server_->setProcessEnvironment(env);
        server_->setProcessChannelMode(QProcess::MergedChannels);
        server_->start(binary, {"-n", "--daemonize=no", "--exit-idle-time=10", "--use-pid-file=no",
                                "--system=false", "-L", "module-null-sink sink_name=mirvo_null", "-L",
                                "module-native-protocol-unix", "--log-target=stderr"});
        const QString socket = runtime_->path() + "/pulse/native";
        if (!server_->waitForStarted(10000) || !Wait([&] { return QFileInfo::exists(socket); }, 10000)) {
            setupError_ = "the sound server did not start: " + server_->readAll().toStdString();
            return;
        }
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        testing::EnsureWidgetsApp("sound_window_test");
    }
    static void TearDownTestSuite() {
        if (server_) {
            server_->terminate();
            if (!server_->waitForFinished(5000)) server_->kill();
            server_->waitForFinished(5000);
        }
        delete server_;
        delete runtime_;
        server_ = nullptr;
        runtime_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(setupError_.empty()) << setupError_; }

    inline static QTemporaryDir* runtime_ = nullptr;
    inline static QProcess* server_ = nullptr;
    inline static std::string setupError_;
};

TEST_F(SoundWindowTest, EveryClipPlaysAndTwoAtOnceBothPlay) {
    RecordingLogger logger;
    QtAudioChannel audio(logger);
    ASSERT_TRUE(audio.HasOutput());
    for (std::string_view clip : SoundManager::kClips) {
        std::string error;
        EXPECT_TRUE(audio.Load(std::string(clip), kSounds + "/" + std::string(clip) + ".wav", &error))
            << error;
    }
    const int all = static_cast<int>(SoundManager::kClips.size());
    EXPECT_TRUE(Wait([&] { return audio.LoadedCount() == all; }, 10000)) << audio.LoadedCount() << " ready";

    audio.PlayOneShot("applauseSound");
    audio.PlayOneShot("betSound");
    audio.PlayOneShot("betSound");
    EXPECT_TRUE(Wait([&] { return audio.PlayingCount() == 3; }, 3000))
        << "one-shots overlap, the same clip too: " << audio.PlayingCount() << " playing";
    audio.Stop();
    EXPECT_TRUE(Wait([&] { return audio.PlayingCount() == 0; }, 3000));
    EXPECT_EQ(logger.lines, std::vector<std::string>{});
}

TEST_F(SoundWindowTest, ALiveDealInTheWindowPlaysItsSoundsWithoutAnError) {
    const QString binary = EmbeddedServer::FindBinary();
    ASSERT_FALSE(binary.isEmpty()) << "the development server is not built";
    QTemporaryDir serverData, clientData;
    EmbeddedServer server;
    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    const auto guest = testing::StartServerWithGuest(server, binary, serverData.path(), loop, http,
                                                     "sound-window", kWatchdogMillis);
    ASSERT_FALSE(guest.token.empty());
    RecordingLogger audioLog;
    {
        QtAudioChannel audio(audioLog);
        LiveClient client(loop, http, clientData.path(), guest.base.toStdString(), guest.token);
        ASSERT_TRUE(client.ready());
        ClientApplication& app = client.app();
        app.soundManager.SetChannel(&audio, kSounds);
        app.Start();
        // Lobby, the plain game, the table: the boot, the deal and the user's turn each play their sound.
        bool tapped = false;
        client.RunUntil([&] { return client.MyTurn(); }, kWatchdogMillis,
                        [&] { client.StepTowardsATable(tapped); });
        ASSERT_TRUE(client.MyTurn()) << "the user's turn never came: " << client.Describe();
        EXPECT_EQ(audio.LoadedCount(), static_cast<int>(SoundManager::kClips.size()));
        EXPECT_GE(audio.playedCount(), 3) << "collect chips, the cards dealt and the user's turn";
        client.RunUntil([] { return false; }, 500);
        app.table.CommonBackToLobby();
        for (int i = 0; i < 20; ++i) client.Frame();
    }
    server.Stop();
    EXPECT_EQ(audioLog.lines, std::vector<std::string>{});
}

}  // namespace
}  // namespace mirvo
