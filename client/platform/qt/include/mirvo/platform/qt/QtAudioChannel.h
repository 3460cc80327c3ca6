#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mirvo/platform/Audio.h"
#include "mirvo/platform/Log.h"

class QSoundEffect;

namespace mirvo {

// The audio channel on Qt Multimedia: each clip is a few sound effects sharing one loaded sample, so a clip
// asked for again while it still plays starts over on a free voice instead of cutting itself off. Without an
// audio output device the channel says so once in the log and stays silent; a clip the device cannot play
// is logged once and skipped.
class QtAudioChannel : public QObject, public AudioChannel {
  public:
    explicit QtAudioChannel(Logger& logger, QObject* parent = nullptr);
    ~QtAudioChannel() override;

    bool Load(const std::string& name, const std::string& path, std::string* error) override;
    void PlayOneShot(const std::string& name) override;
    void Stop() override;

    // False when there was no output device to play on.
    bool HasOutput() const { return hasOutput_; }
    // The clips ready to play, the voices playing now, and how many plays the device was given.
    int LoadedCount() const;
    int PlayingCount() const;
    int playedCount() const { return played_; }

    static constexpr int kVoices = 4;

  private:
    struct Clip {
        std::vector<std::unique_ptr<QSoundEffect>> voices;
        std::size_t next = 0;
    };
    void Failed(const std::string& name);

    Logger& logger_;
    bool hasOutput_ = false;
    int played_ = 0;
    std::map<std::string, Clip, std::less<>> clips_;
    std::set<std::string, std::less<>> failed_;
};

}  // namespace mirvo
