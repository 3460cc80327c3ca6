// No audio output device (as on a build machine): the channel says so once, loads and plays nothing, and the
// sound manager on it goes on silently.

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <string>

#include "mirvo/platform/qt/QtAudioChannel.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/services/SoundManager.h"

namespace mirvo {
namespace {

TEST(SoundNoDeviceTest, WithoutAnOutputTheGameGoesOnSilentAfterOneLogLine) {
    static int argc = 1;
    static char name[] = "sound_no_device_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);

    testing::FakePlatform platform;
    std::string error;
    auto config =
        ClientConfig::LoadFile(std::string(MIRVO_SOURCE_DIR) + "/assets/config/client.json", &error);
    ASSERT_TRUE(config) << error;
    CoreApplication app(CoreServices{platform.loop, platform.store, platform.device, platform.http,
                                     platform.logger, *config, std::string(MIRVO_SOURCE_DIR) + "/assets"});
    SoundManager& sounds = app.Add<SoundManager>(app);
    app.Start();

    QtAudioChannel audio(platform.logger);
    EXPECT_FALSE(audio.HasOutput());
    sounds.SetChannel(&audio, MIRVO_BINARY_DIR "/assets/sounds");
    for (std::string_view clip : SoundManager::kClips) sounds.Play(clip);
    sounds.PlayCoinsShowerSound();
    testing::Advance(platform.clock, platform.loop, 5);
    sounds.StopCoinsShowerSound();
    QCoreApplication::processEvents();

    EXPECT_EQ(audio.playedCount(), 0);
    EXPECT_EQ(platform.logger.lines,
              std::vector<std::string>{"No audio output device: the game goes on without sound"});
    // A file that is not a sound is still refused, device or not.
    EXPECT_FALSE(audio.Load("betSound", MIRVO_SOURCE_DIR "/assets/config/client.json", &error));
    EXPECT_NE(error.find("is not a WAV file"), std::string::npos) << error;
}

}  // namespace
}  // namespace mirvo
