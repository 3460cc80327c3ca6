/*
 * Fills and toggles the ad views of a loaded layout: a bottom banner, a centred rectangle and a
 * full-screen ad. The constructor finds the parts by name, hides them and routes taps to
 * onBannerTapped and onClose. SetBanner and ShowFullScreen put a creative's texts in; for a video
 * the caller then drives SetCountdown, as no timer runs here. The close button just reports, so
 * the caller also has to call HideFullScreen.
 */
#include "mirvo/platform/sim/SimAdStage.h"

#include <algorithm>
#include <cmath>

#include "mirvo/platform/Layout.h"

namespace mirvo {

namespace {

constexpr const char* kVideoKind = "Simulated ad \xC2\xB7 rewarded video";
constexpr const char* kInterstitialKind = "Simulated ad";
constexpr const char* kRunningHint = "Closing before the end forfeits the reward";
constexpr const char* kEndedHint = "Close the ad to collect your reward";
constexpr const char* kInterstitialHint = "Close the ad to return to the game";

}  // namespace

SimAdStage::SimAdStage(Element::Ptr layout) : root_(std::move(layout)) {
    if (!root_) return;
    banner_ = Part("simAdBanner");
    rect_ = Part("simAdRect");
    fullScreen_ = Part("simAdFullScreen");
    // A full-screen ad without a close button could not be dismissed, so it counts as absent and
    // ShowFullScreen does nothing.
    if (fullScreen_ && !Part("simAdCloseBtn")) fullScreen_ = nullptr;
    for (Element* e : {banner_, rect_, fullScreen_})
        if (e) e->SetActive(false);
    if (banner_)
        banner_->Button().onClick = [this] {
            // onBannerTapped is read at tap time, so it may be set or replaced after construction.
            if (onBannerTapped) onBannerTapped(AdPosition::Bottom);
        };
    if (rect_)
        rect_->Button().onClick = [this] {
            if (onBannerTapped) onBannerTapped(AdPosition::Center);
        };
    if (Element* close = Part("simAdCloseBtn"))
        close->Button().onClick = [this] {
            if (onClose) onClose();
        };
}

SimAdStage::~SimAdStage() {
    // The buttons' calls must not outlive the stage.
    for (Element* e : {banner_, rect_, Part("simAdCloseBtn")})
        if (e && e->button) e->button->onClick = nullptr;
}

Element::Ptr SimAdStage::LoadLayout(const std::string& path, std::string* error) {
    return LoadLayoutFile(path, error);
}

void SimAdStage::SetText(const std::string& name, const std::string& text) const {
    if (Element* e = Part(name)) e->SetText(text);
}

// A null ad hides the view and leaves its old texts; a position other than Bottom uses the
// rectangle.
void SimAdStage::SetBanner(AdPosition position, const SimAdCreative* ad) {
    Element* view = position == AdPosition::Bottom ? banner_ : rect_;
    if (!view) return;
    view->SetActive(ad != nullptr);
    if (!ad) return;
    const std::string prefix = position == AdPosition::Bottom ? "simAdBanner" : "simAdRect";
    SetText(prefix + "Headline", ad->headline);
    SetText(prefix + "Body", ad->body);
    SetText(prefix + "ActionText", ad->action);
}

bool SimAdStage::IsBannerShown(AdPosition position) const {
    const Element* view = position == AdPosition::Bottom ? banner_ : rect_;
    return view && view->ActiveInHierarchy();
}

void SimAdStage::ShowFullScreen(const SimAdCreative& ad, bool video) {
    if (!fullScreen_) return;
    // Must precede SetCountdown below, which returns early unless video_ is set.
    video_ = video;
    SetText("simAdKindText", video ? kVideoKind : kInterstitialKind);
    SetText("simAdHeadline", ad.headline);
    SetText("simAdBody", ad.body);
    SetText("simAdActionText", ad.action);
    for (const char* name : {"simAdCountdownText", "simAdProgress"})
        if (Element* e = Part(name)) e->SetActive(video);
    SetText("simAdHintText", video ? kRunningHint : kInterstitialHint);
    if (video) SetCountdown(ad.videoSeconds, ad.videoSeconds);
    fullScreen_->SetActive(true);
}

// Negative time counts as zero, and seconds are rounded up so that the text doesn't read 0 s while
// time is left: 4.2 shows as 5 s. With 7.5 of 30 seconds left the bar fills to 1 - 0.25 = 0.75.
void SimAdStage::SetCountdown(double secondsLeft, double totalSeconds) {
    if (!fullScreen_ || !video_) return;
    const double left = std::max(0.0, secondsLeft);
    const bool ended = left <= 0;
    SetText("simAdCountdownText",
            ended ? "Reward earned"
                  : "Reward in " + std::to_string(static_cast<long long>(std::ceil(left))) + " s");
    SetText("simAdHintText", ended ? kEndedHint : kRunningHint);
    if (Element* fill = Part("simAdProgressFill")) {
        // A total of zero gives a full bar instead of a division by zero.
        const double done = totalSeconds > 0 ? 1.0 - left / totalSeconds : 1.0;
        fill->Image().fillAmount = static_cast<float>(std::clamp(done, 0.0, 1.0));
    }
}

void SimAdStage::HideFullScreen() {
    if (fullScreen_) fullScreen_->SetActive(false);
}

bool SimAdStage::IsFullScreenShown() const {
    return fullScreen_ && fullScreen_->ActiveInHierarchy();
}

}  // namespace mirvo
