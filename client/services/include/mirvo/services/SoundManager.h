#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/Audio.h"
#include "mirvo/platform/Routine.h"

namespace mirvo {

// The game's sound effects on the device's one audio channel, played only while sound is switched on. The
// switch is the stored setting `isSoundOn` (on until the first start has stored its default), read at every
// play, so the table's and the settings' switches take effect at once. The single instance registers itself
// when it is created. Without a channel (headless clients) nothing plays.
class SoundManager : public AppComponent, public SoundEffects {
  public:
    static SoundManager* instance;

    // The clips, by the names of their files (<name>.wav).
    static constexpr std::array<std::string_view, 18> kClips = {
        "betSound",
        "packSound",
        "buyChipsSound",
        "collectChipsSound",
        "redeemBonusGetChipSound",
        "coinShowerSound",
        "cardDealSound",
        "deckSound",
        "shuffleCardsSound",
        "cardSeenSound",
        "buttonClickedSound",
        "cameraShutterSound",
        "notifySound",
        "applauseSound",
        "winnerSound",
        "timerTickTickSound",
        "currPlayerTurnSound",
        "splashLogoSound",
    };

    explicit SoundManager(CoreApplication& app);
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void Start() override;

    // Plays on `channel` (null: nothing plays) and loads every clip from `soundsDir`/<name>.wav; a clip that
    // cannot be loaded is logged and stays silent.
    void SetChannel(AudioChannel* channel, const std::string& soundsDir);

    bool IsSoundOn() const;
    // The sound switch: stores the setting.
    void SetSoundOn(bool on);

    void Play(std::string_view clip) override;
    void PlayBetSound() { Play("betSound"); }
    void PlayPackSound() { Play("packSound"); }
    void PlayBuyChipsSound() override { Play("buyChipsSound"); }
    void PlayCollectChipsSound() { Play("collectChipsSound"); }
    void PlayRedeemBonusGetChipsSound() override { Play("redeemBonusGetChipSound"); }
    void PlayCardDealSound() { Play("cardDealSound"); }
    void PlayCardsSeenSound() { Play("cardSeenSound"); }
    // The user won the round.
    void PlayWinnerSound() { Play("applauseSound"); }
    void PlayOtherPlayerWinnerSound() { Play("winnerSound"); }
    void PlayNotifySound() override { Play("notifySound"); }
    void PlayCurrPlayerTurnSound() { Play("currPlayerTurnSound"); }
    void PlayDeckSound() { Play("deckSound"); }
    void PlayShuffleCardsSound() { Play("shuffleCardsSound"); }
    void PlayButtonClickedSound() { Play("buttonClickedSound"); }
    void PlayCameraShutterSound() { Play("cameraShutterSound"); }
    void PlaySplashLogoSound() { Play("splashLogoSound"); }

    // While sound is on, starts the shower (a shower already running starts again from its first clip).
    // Switching sound off during a shower does not stop it.
    void PlayCoinsShowerSound() override;
    // Stops the channel and the shower; the next shower plays in full.
    void StopCoinsShowerSound() override;
    void StopSound() override;

    // How many times the current shower has played its clip.
    int coinShowerCounter = 0;

  private:
    Routine CoinShower();

    CoreApplication& app_;
    AudioChannel* channel_ = nullptr;
    std::set<std::string, std::less<>> unknownLogged_;
};

}  // namespace mirvo
