#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mirvo/platform/AdService.h"
#include "mirvo/platform/Log.h"

namespace mirvo {

// The five ad wrappers of the ad handler, each preparing its ad on the ad service when it starts. The
// rewarded ones report a video's outcome through `ReportReward` (true: the reward was earned; false: no
// video could be shown).
using ReportReward = std::function<void(bool isVideoAvailable)>;

// The bottom banner: none -> loading (hidden) -> loaded (hidden) -> shown; hiding always loads a new one.
class AdmobBanner {
  public:
    AdmobBanner(AdService& service, Logger& logger, std::string adUnitId);
    ~AdmobBanner();
    AdmobBanner(const AdmobBanner&) = delete;
    AdmobBanner& operator=(const AdmobBanner&) = delete;

    void Start() { RequestBanner(); }
    // A new smart banner at the bottom, hidden at once, loading (the previous view is destroyed).
    void RequestBanner();
    // Shows a loaded view; otherwise requests a new banner, so nothing is shown this time.
    void ShowBanner();
    // Hides and destroys the view, then requests a new one at once.
    void HideBanner();
    void DestroyBanner();
    bool IsAdAvailable() const { return bannerView && isLoaded; }

    std::unique_ptr<BannerAd> bannerView;
    bool isLoaded = false;
    std::string adID;

  private:
    AdService& service_;
    Logger& logger_;
};

class AdmobInterstitial {
  public:
    AdmobInterstitial(AdService& service, Logger& logger, std::string adUnitId);
    ~AdmobInterstitial();
    AdmobInterstitial(const AdmobInterstitial&) = delete;
    AdmobInterstitial& operator=(const AdmobInterstitial&) = delete;

    void Start() { RequestInterstitial(); }
    // A new interstitial for the unit, loading (the previous one is destroyed).
    void RequestInterstitial();
    // Shown when loaded, otherwise a new one is requested.
    void ShowInterstitial();
    bool IsAdAvailable() const { return interstitial && interstitial->IsLoaded(); }

    std::string adUnitId;
    std::unique_ptr<InterstitialAd> interstitial;

  private:
    AdService& service_;
    Logger& logger_;
};

// The medium rectangle at the centre of the screen.
class AdmobRectBanner {
  public:
    AdmobRectBanner(AdService& service, Logger& logger, std::string adUnitId);
    ~AdmobRectBanner();
    AdmobRectBanner(const AdmobRectBanner&) = delete;
    AdmobRectBanner& operator=(const AdmobRectBanner&) = delete;

    void Start() { RequestBanner(); }
    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    bool IsAdAvailable() const { return rectBannerView && isLoaded; }

    std::unique_ptr<BannerAd> rectBannerView;
    std::string adUnitId;
    bool isLoaded = false;
    // Whether a rectangle banner's page covers the application (shared by every rectangle banner).
    static inline bool isOpened = false;

  private:
    AdService& service_;
    Logger& logger_;
};

// The rewarded video the lobby shows: a fresh ad object after every close.
class AdmobRewarded {
  public:
    AdmobRewarded(AdService& service, Logger& logger, std::string adUnitId, ReportReward report);
    ~AdmobRewarded();
    AdmobRewarded(const AdmobRewarded&) = delete;
    AdmobRewarded& operator=(const AdmobRewarded&) = delete;

    void Start() { CreateAndLoadRewardedAd(); }
    // A new rewarded ad object for the unit with its events, then a load.
    void CreateAndLoadRewardedAd();
    // A new load on the current object.
    void RequestVideoAd();
    // Shows a loaded ad; otherwise loads again and reports that no video could be shown.
    void ShowAd();

    std::string adUnitId;
    std::unique_ptr<RewardedAd> rewardBasedAd;

  private:
    AdService& service_;
    Logger& logger_;
    ReportReward report_;
};

// The second rewarded-video wrapper, on the service's shared rewarded-video object. Nothing of the handler
// shows it.
class AdmobRewardedVideo {
  public:
    AdmobRewardedVideo(AdService& service, Logger& logger, std::string adUnitId, ReportReward report);
    ~AdmobRewardedVideo();
    AdmobRewardedVideo(const AdmobRewardedVideo&) = delete;
    AdmobRewardedVideo& operator=(const AdmobRewardedVideo&) = delete;

    void Start();
    void RequestRewardBasedVideo();
    // Shows a loaded video; otherwise requests one. A load that then fails reports that no video could be
    // shown.
    void ShowAd();

    std::string adUnitId;
    RewardedVideo* rewardBasedVideo = nullptr;

  private:
    AdService& service_;
    Logger& logger_;
    ReportReward report_;
    bool showAsked_ = false;  // a show found nothing loaded; the load under way decides
};

}  // namespace mirvo
