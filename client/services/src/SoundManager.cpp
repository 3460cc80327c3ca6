/*
 * Plays the game's one-shot clips through an audio channel handed in from outside, and runs the
 * coin shower as a timed routine on the main loop. Clips are loaded when the channel is set, and
 * without a channel requests stay silent. The stored sound setting gates new sounds, while
 * stopping works whatever the setting.
 */
#include "mirvo/services/SoundManager.h"

#include <algorithm>

#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

namespace {
constexpr std::string_view kCoinShowerRoutine = "CoinShower";
constexpr int kCoinShowerPlays = 2;
constexpr double kCoinShowerStartSeconds = 0.1;
constexpr double kCoinShowerGapSeconds = 3.5;
}  // namespace

SoundManager* SoundManager::instance = nullptr;

SoundManager::SoundManager(CoreApplication& app) : app_(app) {
    instance = this;
}

SoundManager::~SoundManager() {
    // The running routine uses this object's members, so it has to end before they go.
    app_.services().loop.StopRoutines(this);
    // A manager created or started later may hold the pointer by now; it is cleared only if it is
    // still ours.
    if (instance == this) instance = nullptr;
}

void SoundManager::Start() {
    instance = this;
}

void SoundManager::SetChannel(AudioChannel* channel, const std::string& soundsDir) {
    channel_ = channel;
    if (!channel_) return;
    for (std::string_view clip : kClips) {
        std::string error;
        const std::string name(clip);
        // A clip that fails to load is logged and the loop goes on, so the others stay playable.
        if (!channel_->Load(name, soundsDir + "/" + name + ".wav", &error))
            app_.services().logger.Write("Sound " + name + " not loaded: " + error);
    }
}

bool SoundManager::IsSoundOn() const {
    const SettingsStore& s = app_.services().store;
    // Until the user has made a choice, sound counts as on, whatever isSoundOn holds.
    return Get(s, keys::isDefaultSoundSet) == 0 || Get(s, keys::isSoundOn) == 1;
}

void SoundManager::SetSoundOn(bool on) {
    SettingsStore& s = app_.services().store;
    Set(s, keys::isDefaultSoundSet, 1);
    Set(s, keys::isSoundOn, on ? 1 : 0);
}

void SoundManager::Play(std::string_view clip) {
    if (std::find(kClips.begin(), kClips.end(), clip) == kClips.end()) {
        // A misspelt name in the code: said once, so a log shows it without repeating it every deal.
        if (unknownLogged_.insert(std::string(clip)).second)
            app_.services().logger.Write("No sound named " + std::string(clip));
        return;
    }
    if (channel_ && IsSoundOn()) channel_->PlayOneShot(std::string(clip));
}

void SoundManager::PlayCoinsShowerSound() {
    if (!IsSoundOn()) return;
    MainLoop& loop = app_.services().loop;
    // A shower still running is replaced, so two never share the counter.
    loop.StopRoutine(this, kCoinShowerRoutine);
    coinShowerCounter = 0;
    loop.StartRoutine(this, std::string(kCoinShowerRoutine), CoinShower());
}

// Plays at about 0.1 s and 3.7 s, then finds the counter at 2 and ends at about 7.3 s.
Routine SoundManager::CoinShower() {
    while (true) {
        co_await WaitForSeconds{kCoinShowerStartSeconds};
        if (coinShowerCounter >= kCoinShowerPlays) {
            coinShowerCounter = 0;
            co_return;
        }
        if (channel_) channel_->PlayOneShot("coinShowerSound");
        ++coinShowerCounter;
        co_await WaitForSeconds{kCoinShowerGapSeconds};
    }
}

void SoundManager::StopCoinsShowerSound() {
    app_.services().loop.StopRoutines(this);
    coinShowerCounter = 0;
    StopSound();
}

void SoundManager::StopSound() {
    if (channel_) channel_->Stop();
}

}  // namespace mirvo
