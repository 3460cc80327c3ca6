#pragma once

#include <memory>
#include <string>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/AdService.h"
#include "mirvo/services/AdWrappers.h"

namespace mirvo {

// The one entry point to the ads: the five wrappers over the ad service, with the application identifier
// and the ad units of the client configuration. The single instance registers itself when it is created;
// when the application starts it initialises the service with `appId` and starts each wrapper.
class AdmobHandler : public AppComponent, public AdRequests {
  public:
    static AdmobHandler* instance;

    AdmobHandler(CoreApplication& app, AdService& service);
    ~AdmobHandler() override;
    AdmobHandler(const AdmobHandler&) = delete;
    AdmobHandler& operator=(const AdmobHandler&) = delete;

    void Start() override;

    std::string appId;
    AdmobBanner* bannerRef = nullptr;
    AdmobInterstitial* interstitialRef = nullptr;
    AdmobRewarded* rewardedVideoRef = nullptr;  // the rewarded video the lobby shows
    AdmobRectBanner* rectBannerRef = nullptr;
    AdmobRewardedVideo* rewardedAdRef = nullptr;  // the one on the service's shared rewarded-video object

    // Where a rewarded video's outcome goes (the lobby registers itself); an outcome with nobody
    // registered is only logged.
    AdRewardListener* rewardListener = nullptr;

    // The operations the screens call.
    void ShowBanner() override;
    void HideBanner() override;
    void ShowRewardedVideo() override;

    void LoadBanner();
    void DestroyBanner();
    bool IsBannerAvailable() const;
    void LoadInterstitital();
    void ShowInterstitial();
    bool IsInterstitialAvailable() const;
    void LoadRewardedVideo();
    void LoadRectBanner();
    void ShowRectBanner();
    void HideRectBanner();
    void DestroyRectBanner();
    bool IsRectBannerAvailable() const;

  private:
    void Report(bool isVideoAvailable);

    AdService& service_;
    Logger& logger_;
    std::unique_ptr<AdmobBanner> banner_;
    std::unique_ptr<AdmobInterstitial> interstitial_;
    std::unique_ptr<AdmobRewarded> rewarded_;
    std::unique_ptr<AdmobRectBanner> rectBanner_;
    std::unique_ptr<AdmobRewardedVideo> rewardedVideo_;
};

}  // namespace mirvo
