/*
 * Drives banner, interstitial and rewarded ads through the ad service. A request obtains an ad
 * object, attaches handlers to its events and then starts the load, so that an event raised during
 * the load already finds its handler. The handlers write back into the wrapper, which is how a
 * later show call learns what is ready. Showing with nothing ready starts a load instead of
 * displaying anything, and the rewarded wrappers also report the outcome through a callback.
 */
#include "mirvo/services/AdWrappers.h"

#include <exception>
#include <utility>

namespace mirvo {

// ---- Bottom banner

AdmobBanner::AdmobBanner(AdService& service, Logger& logger, std::string adUnitId)
    : adID(std::move(adUnitId)), service_(service), logger_(logger) {}

AdmobBanner::~AdmobBanner() = default;

// Leaves a hidden banner loading. `isLoaded` is cleared before the load starts, so a loaded event
// that arrives during Load() is not overwritten.
void AdmobBanner::RequestBanner() {
    bannerView = service_.CreateBanner(adID, AdSize::SmartBanner, AdPosition::Bottom);
    isLoaded = false;
    if (!bannerView) return;
    bannerView->events.loaded = [this] { isLoaded = true; };
    bannerView->events.failedToLoad = [this](const std::string& message) {
        logger_.Write("Banner failed to load: " + message + " ");
    };
    // Opening, closed and leaving the application change nothing.
    bannerView->Load();
    // A request alone must not put the banner on screen; ShowBanner does that once `isLoaded` is
    // set.
    bannerView->Hide();
}

// Before the loaded event this only requests a new hidden banner, so the caller has to ask again
// later to see one.
void AdmobBanner::ShowBanner() {
    if (bannerView && isLoaded)
        bannerView->Show();
    else
        RequestBanner();
}

// Hiding discards the view and requests a fresh one at once, so the next ShowBanner may find it
// loaded. With no view it still requests one.
void AdmobBanner::HideBanner() {
    if (bannerView) {
        bannerView->Hide();
        DestroyBanner();
    }
    RequestBanner();
}

void AdmobBanner::DestroyBanner() {
    if (!bannerView) return;
    bannerView->Destroy();
    bannerView.reset();
    // Must fall together with the view: the flag describes the view just released, not the next
    // one.
    isLoaded = false;
}

// ---- Interstitial

AdmobInterstitial::AdmobInterstitial(AdService& service, Logger& logger, std::string unit)
    : adUnitId(std::move(unit)), service_(service), logger_(logger) {}

AdmobInterstitial::~AdmobInterstitial() = default;

void AdmobInterstitial::RequestInterstitial() {
    if (interstitial) interstitial->Destroy();
    interstitial = service_.CreateInterstitial(adUnitId);
    if (!interstitial) return;
    interstitial->events.loaded = [this] { logger_.Write("Interstitial loaded"); };
    interstitial->events.failedToLoad = [this](const std::string& message) {
        logger_.Write("Interstitial failed to load: " + message);
    };
    interstitial->events.failedToShow = [this](const std::string& message) {
        logger_.Write("Caught Execption : " + message + " ");
    };
    // Closing an ad requests the next one, so a replacement is loading before the following show.
    interstitial->events.closed = [this] { RequestInterstitial(); };
    interstitial->Load();
}

// With no ad ready the call only starts a request; nothing appears later by itself.
void AdmobInterstitial::ShowInterstitial() {
    if (!IsAdAvailable()) return RequestInterstitial();
    try {
        interstitial->Show();
    } catch (const std::exception& e) {
        // A show that throws is only logged and requests no new ad here. Exceptions not derived
        // from std::exception still reach the caller.
        logger_.Write(std::string("Caught Execption : ") + e.what() + " ");
    }
}

// ---- Rectangle banner

AdmobRectBanner::AdmobRectBanner(AdService& service, Logger& logger, std::string unit)
    : adUnitId(std::move(unit)), service_(service), logger_(logger) {}

AdmobRectBanner::~AdmobRectBanner() = default;

// The flags are reset here as well because DestroyBanner returns early when there is no view.
void AdmobRectBanner::RequestBanner() {
    DestroyBanner();
    isLoaded = false;
    isOpened = false;
    rectBannerView = service_.CreateBanner(adUnitId, AdSize::MediumRectangle, AdPosition::Center);
    if (!rectBannerView) return;
    rectBannerView->Hide();
    rectBannerView->events.loaded = [this] { isLoaded = true; };
    rectBannerView->events.failedToLoad = [this](const std::string& message) {
        logger_.Write("Rect banner failed to load: " + message);
    };
    // These handlers capture nothing, which compiles only because `isOpened` is static: the flag
    // is shared by the whole class, unlike `isLoaded`.
    rectBannerView->events.opening = [] { isOpened = true; };
    rectBannerView->events.closed = [] { isOpened = false; };
    rectBannerView->Load();
}

void AdmobRectBanner::ShowBanner() {
    if (IsAdAvailable())
        rectBannerView->Show();
    else
        RequestBanner();
}

// Unlike the bottom banner, this keeps the view and its `isLoaded` flag, so it can be shown again
// without another request.
void AdmobRectBanner::HideBanner() {
    isOpened = false;
    if (rectBannerView) rectBannerView->Hide();
}

void AdmobRectBanner::DestroyBanner() {
    if (!rectBannerView) return;
    rectBannerView->Destroy();
    rectBannerView.reset();
    isLoaded = false;
}

// ---- Rewarded ad

AdmobRewarded::AdmobRewarded(AdService& service, Logger& logger, std::string unit, ReportReward report)
    : adUnitId(std::move(unit)), service_(service), logger_(logger), report_(std::move(report)) {}

AdmobRewarded::~AdmobRewarded() = default;

// Builds a new ad object, wires its events and loads it. It runs at the first request and again
// after each close, so the handlers have to be attached anew every time.
void AdmobRewarded::CreateAndLoadRewardedAd() {
    // Called from the old object's own closed event too: the service allows replacing it there.
    rewardBasedAd = service_.CreateRewardedAd(adUnitId);
    if (!rewardBasedAd) return;
    AdEvents& e = rewardBasedAd->events;
    e.loaded = [this] { logger_.Write("Rewarded ad loaded"); };
    // Not reported to the callback: ShowAd has already answered false when nothing was loaded.
    e.failedToLoad = [this](const std::string& message) {
        logger_.Write("Rewarded ad failed to load: " + message);
    };
    // The user asked for a video and gets none: he is told as when nothing was loaded.
    e.failedToShow = [this](const std::string& message) {
        logger_.Write("Rewarded ad failed to show: " + message);
        if (report_) report_(false);
    };
    // The reward is reported before the next load is requested; the amount in AdReward is ignored.
    e.userEarnedReward = [this](const AdReward&) {
        if (report_) report_(true);
        RequestVideoAd();
    };
    e.closed = [this] { CreateAndLoadRewardedAd(); };
    RequestVideoAd();
}

void AdmobRewarded::RequestVideoAd() {
    if (rewardBasedAd) rewardBasedAd->Load();
}

// Answers false immediately when no video is loaded, even though a load starts in the same call. A
// video that is shown gets its answer later, from the earned or failed-to-show event.
void AdmobRewarded::ShowAd() {
    if (rewardBasedAd && rewardBasedAd->IsLoaded()) {
        rewardBasedAd->Show();
        return;
    }
    if (rewardBasedAd)
        RequestVideoAd();
    else
        CreateAndLoadRewardedAd();
    if (report_) report_(false);
}

// ---- Shared rewarded video

AdmobRewardedVideo::AdmobRewardedVideo(AdService& service, Logger& logger, std::string unit,
                                       ReportReward report)
    : adUnitId(std::move(unit)), service_(service), logger_(logger), report_(std::move(report)) {}

// The handlers capture this wrapper, so they are removed before it goes; otherwise a later event
// would call into a destroyed object.
AdmobRewardedVideo::~AdmobRewardedVideo() {
    // The shared object outlives the wrapper.
    if (rewardBasedVideo) rewardBasedVideo->events = {};
}

// Has to run before ShowAd, which does nothing while `rewardBasedVideo` is null. Clearing the
// events first drops handlers left on the shared object.
void AdmobRewardedVideo::Start() {
    rewardBasedVideo = &service_.SharedRewardedVideo();
    AdEvents& e = rewardBasedVideo->events;
    e = {};
    e.loaded = [this] {
        showAsked_ = false;
        logger_.Write("Rewarded video loaded");
    };
    e.failedToLoad = [this](const std::string& message) {
        logger_.Write("Rewarded video failed to load: " + message);
        // Only a failure the user waits for is a failed watch-video result; one at start pays nothing.
        if (!std::exchange(showAsked_, false)) return;
        if (report_) report_(false);
    };
    e.userEarnedReward = [this](const AdReward&) {
        if (report_) report_(true);
        RequestRewardBasedVideo();
    };
    e.closed = [this] { RequestRewardBasedVideo(); };
    RequestRewardBasedVideo();
}

void AdmobRewardedVideo::RequestRewardBasedVideo() {
    if (rewardBasedVideo) rewardBasedVideo->Load(adUnitId);
}

// Unlike AdmobRewarded, this does not answer at once when nothing is loaded. For example, ShowAd
// sets `showAsked_`, the load fails, the handler swaps the flag to false and reports false; a
// second failure without another ShowAd is only logged.
void AdmobRewardedVideo::ShowAd() {
    if (!rewardBasedVideo) return;
    if (rewardBasedVideo->IsLoaded()) {
        rewardBasedVideo->Show();
        return;
    }
    // Set before the request, so a failure raised during the load still counts as one the user
    // waits for.
    showAsked_ = true;
    RequestRewardBasedVideo();
}

}  // namespace mirvo
