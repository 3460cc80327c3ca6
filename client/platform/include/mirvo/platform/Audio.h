#pragma once

#include <string>
#include <string_view>

namespace mirvo {

// The device's one audio channel. Clips are loaded by name from sound files; a one-shot play starts the clip
// without cutting off what the channel already plays, so several sounds (the same clip too) may overlap.
class AudioChannel {
  public:
    virtual ~AudioChannel() = default;
    // Loads (or replaces) the clip `name` from a sound file; false with `error` when the file cannot be used.
    virtual bool Load(const std::string& name, const std::string& path, std::string* error) = 0;
    // Plays a loaded clip once; an unknown name plays nothing.
    virtual void PlayOneShot(const std::string& name) = 0;
    // Stops everything the channel plays.
    virtual void Stop() = 0;
};

// The game's sound effects as the screens ask for them; the sound manager plays them (client/services), and
// each one plays only while sound is switched on.
class SoundEffects {
  public:
    virtual ~SoundEffects() = default;
    // One of the game's clips once, by its name ("betSound", ...); an unknown name is logged and plays
    // nothing.
    virtual void Play(std::string_view clip) = 0;
    virtual void PlayNotifySound() = 0;
    virtual void PlayRedeemBonusGetChipsSound() = 0;
    virtual void PlayBuyChipsSound() = 0;
    // The coin shower of a watch-video reward: the clip twice, 3.6 s apart.
    virtual void PlayCoinsShowerSound() = 0;
    // Stops whatever the channel plays and the shower.
    virtual void StopCoinsShowerSound() = 0;
    // Stops whatever the channel plays.
    virtual void StopSound() = 0;
};

}  // namespace mirvo
