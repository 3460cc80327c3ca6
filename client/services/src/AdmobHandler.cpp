/*
 * Creates the ad wrappers from the client configuration and passes the screens' calls on to them.
 * Rewarded outcomes travel the other way: a wrapper invokes the shared callback, which ends in
 * Report and from there reaches the registered listener. Start has to initialise the service
 * before the wrappers begin using it.
 */
#include "mirvo/services/AdmobHandler.h"

namespace mirvo {

AdmobHandler* AdmobHandler::instance = nullptr;

// The wrappers are built here but start only in Start. The raw `...Ref` pointers borrow from the
// unique_ptrs and are valid only as long as this handler lives.
AdmobHandler::AdmobHandler(CoreApplication& app, AdService& service)
    : appId(app.services().config.adAppId), service_(service), logger_(app.services().logger) {
    instance = this;
    const ClientConfig& c = app.services().config;
    // Captures the handler rather than the listener, so a listener registered or changed later is
    // still the one told.
    auto report = [this](bool isVideoAvailable) { Report(isVideoAvailable); };
    // The bottom and the rectangle banner share the banner unit; both rewarded wrappers the rewarded unit.
    banner_ = std::make_unique<AdmobBanner>(service_, logger_, c.adBannerUnit);
    interstitial_ = std::make_unique<AdmobInterstitial>(service_, logger_, c.adInterstitialUnit);
    rewarded_ = std::make_unique<AdmobRewarded>(service_, logger_, c.adRewardedUnit, report);
    rectBanner_ = std::make_unique<AdmobRectBanner>(service_, logger_, c.adBannerUnit);
    rewardedVideo_ = std::make_unique<AdmobRewardedVideo>(service_, logger_, c.adRewardedUnit, report);
    bannerRef = banner_.get();
    interstitialRef = interstitial_.get();
    rewardedVideoRef = rewarded_.get();
    rectBannerRef = rectBanner_.get();
    rewardedAdRef = rewardedVideo_.get();
}

// Cleared only if it still points here, so destroying an older handler does not unregister a newer
// one.
AdmobHandler::~AdmobHandler() {
    if (instance == this) instance = nullptr;
}

void AdmobHandler::Start() {
    service_.Initialize(appId);
    banner_->Start();
    interstitial_->Start();
    rewarded_->Start();
    rectBanner_->Start();
    rewardedVideo_->Start();
}

// The listener is not owned; it has to reset `rewardListener` before it is destroyed.
void AdmobHandler::Report(bool isVideoAvailable) {
    if (rewardListener)
        rewardListener->ShowWatchVideoSuccessPopup(isVideoAvailable);
    else
        logger_.Write(std::string("Rewarded video result with no lobby to tell: ") +
                      (isVideoAvailable ? "earned" : "no video"));
}

void AdmobHandler::ShowBanner() {
    bannerRef->ShowBanner();
}
// Also starts loading the replacement banner.
void AdmobHandler::HideBanner() {
    bannerRef->HideBanner();
}
// Uses the wrapper with its own ad object, not the shared video, so with nothing loaded the
// listener hears false before this returns.
void AdmobHandler::ShowRewardedVideo() {
    rewardedVideoRef->ShowAd();
}

void AdmobHandler::LoadBanner() {
    bannerRef->RequestBanner();
}
void AdmobHandler::DestroyBanner() {
    bannerRef->DestroyBanner();
}
bool AdmobHandler::IsBannerAvailable() const {
    return bannerRef->IsAdAvailable();
}

void AdmobHandler::LoadInterstitital() {
    interstitialRef->RequestInterstitial();
}
void AdmobHandler::ShowInterstitial() {
    interstitialRef->ShowInterstitial();
}
bool AdmobHandler::IsInterstitialAvailable() const {
    return interstitialRef->IsAdAvailable();
}

// Does nothing while the wrapper has no ad object; only ShowAd or the wrapper's own creation step
// makes one.
void AdmobHandler::LoadRewardedVideo() {
    rewardedVideoRef->RequestVideoAd();
}

void AdmobHandler::LoadRectBanner() {
    rectBannerRef->RequestBanner();
}
void AdmobHandler::ShowRectBanner() {
    rectBannerRef->ShowBanner();
}
// Keeps the loaded view for the next show, whereas DestroyRectBanner releases it.
void AdmobHandler::HideRectBanner() {
    rectBannerRef->HideBanner();
}
void AdmobHandler::DestroyRectBanner() {
    rectBannerRef->DestroyBanner();
}
bool AdmobHandler::IsRectBannerAvailable() const {
    return rectBannerRef->IsAdAvailable();
}

}  // namespace mirvo
