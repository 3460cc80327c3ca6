#pragma once

#include <functional>
#include <string>

#include "mirvo/platform/AdService.h"
#include "mirvo/platform/Element.h"

namespace mirvo {

// One ad of the simulated network, as its fill answer describes it.
struct SimAdCreative {
    std::string id;
    std::string headline;
    std::string body;
    std::string action;       // the advertiser's button text
    double videoSeconds = 5;  // how long a rewarded video plays
};

// What the simulated ad network draws, with the element model and its layout (assets/layouts/simAds.json):
// a banner at the bottom of the stage, a medium rectangle at its centre, and a full-stage overlay for an
// interstitial or a rewarded video with its countdown and close button. It draws what it is told and turns
// the user's taps into `onClose` and `onBannerTapped`.
class SimAdStage {
  public:
    // A null layout (or one without its parts) draws nothing; the network then shows no full-stage ad.
    explicit SimAdStage(Element::Ptr layout);
    ~SimAdStage();
    SimAdStage(const SimAdStage&) = delete;
    SimAdStage& operator=(const SimAdStage&) = delete;

    static Element::Ptr LoadLayout(const std::string& path, std::string* error);

    // The layer's root, to be drawn above the screens; it lets taps through where it draws nothing.
    const Element::Ptr& root() const { return root_; }
    bool CanShowFullScreen() const { return fullScreen_ != nullptr; }

    // The ad drawn at a position, or none.
    void SetBanner(AdPosition position, const SimAdCreative* ad);
    bool IsBannerShown(AdPosition position) const;

    // A full-stage ad; a video shows its countdown from the ad's length.
    void ShowFullScreen(const SimAdCreative& ad, bool video);
    // The video's time left (0: it ran to its end).
    void SetCountdown(double secondsLeft, double totalSeconds);
    void HideFullScreen();
    bool IsFullScreenShown() const;

    std::function<void()> onClose;
    std::function<void(AdPosition)> onBannerTapped;

  private:
    Element* Part(const std::string& name) const { return root_ ? root_->Find(name) : nullptr; }
    void SetText(const std::string& name, const std::string& text) const;

    Element::Ptr root_;
    Element* banner_ = nullptr;
    Element* rect_ = nullptr;
    Element* fullScreen_ = nullptr;
    bool video_ = false;
};

}  // namespace mirvo
