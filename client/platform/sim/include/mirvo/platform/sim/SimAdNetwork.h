#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/platform/AdService.h"
#include "mirvo/platform/Http.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/sim/SimAdStage.h"

namespace mirvo {

enum class SimAdFormat { Banner, Interstitial, Rewarded };

// The answer to one fill request of the simulated network.
struct SimAdFill {
    enum class Outcome { Filled, NoFill, Failed };
    Outcome outcome = Outcome::Failed;
    SimAdCreative ad;   // when filled
    std::string error;  // the failed-to-load message otherwise

    // Reads a reply of GET <base>/v1/fill: {"fill": true, "ad": {id, headline, body, action, videoSeconds}},
    // {"fill": false}, or an error {"error": {"message"}}. Anything else is a failure with a clear text; a
    // video length that is missing or out of range is the default.
    static SimAdFill FromReply(const HttpResponse& response);
};

// The ad network simulated by the development server under its own base address ("…/ads"), apart from the
// game's accounts: a fill request names the application and the unit, and carries none of the game's
// headers. What it fills is drawn on the stage: banners while shown, full-stage ads until the user closes
// them. A rewarded video counts down its length; closing it after the end earns the reward (the reward
// event, then closed), closing it before forfeits it (closed only).
class SimAdNetwork : public AdService {
  public:
    static constexpr double kDefaultVideoSeconds = 5;  // when the fill answer names no usable length
    static constexpr double kMaxVideoSeconds = 600;
    static constexpr double kFillTimeoutSeconds = 15;  // a fill request that hangs fails the load

    // `base` gives the network's base address at request time. Without a stage nothing is drawn and every
    // full-stage show fails.
    SimAdNetwork(MainLoop& loop, HttpClient& http, Logger& logger, std::function<std::string()> base,
                 SimAdStage* stage);
    ~SimAdNetwork() override;
    SimAdNetwork(const SimAdNetwork&) = delete;
    SimAdNetwork& operator=(const SimAdNetwork&) = delete;

    // Initialisation completes on the next turn of the loop; loads asked for until then wait for it.
    void Initialize(const std::string& appId) override;
    std::unique_ptr<BannerAd> CreateBanner(const std::string& adUnitId, AdSize size,
                                           AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    RewardedVideo& SharedRewardedVideo() override;

    // The user's side (the stage's buttons call these).
    void CloseFullScreenAd();
    void TapBanner(AdPosition position);

    // What is on the stage now.
    bool IsFullScreenAdShown() const;
    bool IsVideoShown() const;
    double VideoSecondsLeft() const;  // 0 when no video runs or it ran to its end

    struct Ad;  // one ad object's state

  private:
    class Banner;
    class Interstitial;
    class Rewarded;
    class SharedVideo;

    std::shared_ptr<Ad> NewAd(SimAdFormat format, const std::string& unit, AdSize size, AdPosition position,
                              AdEvents* events);
    void Load(const std::shared_ptr<Ad>& ad, const std::string& unit);
    void Send(const std::shared_ptr<Ad>& ad);
    void Show(const std::shared_ptr<Ad>& ad);
    void SetBannerVisible(const std::shared_ptr<Ad>& ad, bool visible);
    void Release(const std::shared_ptr<Ad>& ad);
    void CancelRequest(Ad& ad);
    void RefreshBanners();
    void VideoEnded();
    void StopVideo();
    void Emit(const std::shared_ptr<Ad>& ad, std::function<void(const AdEvents&)> call);

    MainLoop& loop_;
    HttpClient& http_;
    Logger& logger_;
    std::function<std::string()> base_;
    SimAdStage* stage_;
    std::string appId_;
    bool initialised_ = false;
    std::vector<std::shared_ptr<Ad>> ads_;  // every live ad object
    std::uint64_t showOrder_ = 0;           // the banner shown last at a position is the one drawn
    std::unique_ptr<SharedVideo> sharedVideo_;

    // The full-stage ad on the screen.
    std::weak_ptr<Ad> fullScreen_;
    bool fullScreenShown_ = false;
    bool video_ = false;
    bool videoEnded_ = false;
    double videoEndsAt_ = 0;
    double videoSeconds_ = 0;
    MainLoop::TimerId videoTimer_ = 0;
    int frameHook_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
