#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mirvo {

// The ad service the client shows banners, full-screen ads and rewarded videos from. Every load is a default
// request without targeting.

enum class AdSize { SmartBanner, MediumRectangle };
enum class AdPosition { Bottom, Center };

// What a rewarded ad pays, as the service reports it (the game pays its own amount).
struct AdReward {
    std::string type;
    double amount = 0;
};

// What an ad reports. Each event runs on the main loop, never inside the call that caused it. An ad that is
// destroyed reports nothing more, and it may be destroyed inside one of its own events. Unset events are
// skipped.
struct AdEvents {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failedToLoad;
    // The ad covers the application (a full-screen ad shown, or a banner's page opened after a tap).
    std::function<void()> opening;
    std::function<void()> closed;
    std::function<void()> leavingApplication;
    std::function<void(const std::string& message)> failedToShow;
    // A video began to play.
    std::function<void()> started;
    // The user watched enough of a rewarded ad to earn its reward; comes before `closed`.
    std::function<void(const AdReward& reward)> userEarnedReward;
};

// A banner view: hidden or shown where it was created; it draws its ad once loaded.
class BannerAd {
  public:
    virtual ~BannerAd() = default;  // destroys the view
    virtual void Load() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Removes the view; the object does nothing more.
    virtual void Destroy() = 0;
    AdEvents events;
};

class InterstitialAd {
  public:
    virtual ~InterstitialAd() = default;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    AdEvents events;
};

// A rewarded ad for one unit. A loaded ad is shown once; it is loaded again for the next show.
class RewardedAd {
  public:
    virtual ~RewardedAd() = default;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    AdEvents events;
};

// The service's one shared rewarded-video object: its unit is named with each load.
class RewardedVideo {
  public:
    virtual ~RewardedVideo() = default;
    virtual void Load(const std::string& adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    AdEvents events;
};

class AdService {
  public:
    virtual ~AdService() = default;
    // Loads asked for before the service is initialised wait for it.
    virtual void Initialize(const std::string& appId) = 0;
    // A new banner view, hidden until shown.
    virtual std::unique_ptr<BannerAd> CreateBanner(const std::string& adUnitId, AdSize size,
                                                   AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual RewardedVideo& SharedRewardedVideo() = 0;
};

// ---- What the screens see of the ad layer. The screens cannot reach client/services, where the ad layer
// lives; they call it, and it reports to them, through these two.

// The ad layer's operations the screens call.
class AdRequests {
  public:
    virtual ~AdRequests() = default;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void ShowRewardedVideo() = 0;
};

// Where the rewarded video's outcome goes (the lobby): true when the user earned the reward, false when no
// video could be shown.
class AdRewardListener {
  public:
    virtual ~AdRewardListener() = default;
    virtual void ShowWatchVideoSuccessPopup(bool isVideoAvailable) = 0;
};

}  // namespace mirvo
