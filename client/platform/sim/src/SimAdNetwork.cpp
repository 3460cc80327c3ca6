/*
 * Turns load and show calls on ad objects into HTTP fill requests, drawing on the stage and events
 * posted to the main loop. Each public ad object holds only a weak reference to a shared state
 * record that the network owns in its list, so either side can go first. A load moves the record
 * from idle through loading to loaded, waiting for initialisation if needed, and a full-stage show
 * uses up the loaded fill. Banners are redrawn from the whole list whenever a load, visibility or
 * release changes it. Delayed callbacks check a liveness flag before they touch the network.
 */
#include "mirvo/platform/sim/SimAdNetwork.h"

#include <algorithm>

#include "mirvo/platform/Json.h"

namespace mirvo {

namespace {

// These strings go unescaped into the fill request's format parameter, so a new name must be plain
// URL text that the server knows.
const char* FormatName(SimAdFormat format) {
    switch (format) {
        case SimAdFormat::Banner:
            return "banner";
        case SimAdFormat::Interstitial:
            return "interstitial";
        case SimAdFormat::Rewarded:
            return "rewarded";
    }
    return "banner";
}

// The outcome keeps its default, Failed; only the message has to be filled in.
SimAdFill Failed(std::string why) {
    SimAdFill f;
    f.error = std::move(why);
    return f;
}

}  // namespace

// ---- The fill answer

SimAdFill SimAdFill::FromReply(const HttpResponse& r) {
    if (!r.ok()) return Failed("The ad network cannot be reached: " + r.transportError);
    const auto body = json::Parse(r.body);
    if (body && body->is_object()) {
        // An error object is looked for before the status, so an HTTP 400 carrying {"error":
        // {"message": "x"}} reports "x" rather than the bare status. An error in a 200 reply fails
        // the load as well.
        if (const Json* error = json::Find(*body, "error")) {
            std::string message = json::Text(*error, "message");
            return Failed(message.empty() ? "The ad network reported an error" : message);
        }
    }
    if (r.status < 200 || r.status >= 300)
        return Failed("The ad network answered HTTP " + std::to_string(r.status));
    // The body is judged only now, so that an error status with an unreadable body is reported by
    // its status. An empty body with a 2xx status ends here.
    if (!body || !body->is_object()) return Failed("The ad network's answer is not a JSON object");
    const Json* fill = json::Find(*body, "fill");
    // The flag must be a real boolean: {"fill": 1} is a failure, not a fill.
    if (!fill || !fill->is_boolean()) return Failed("The ad network's answer says nothing of a fill");
    if (!fill->get<bool>()) {
        SimAdFill f;
        f.outcome = Outcome::NoFill;
        f.error = "No fill";
        return f;
    }
    const Json* ad = json::Find(*body, "ad");
    // The id is the one field an ad must have; missing headline, body or action texts do not
    // reject the fill.
    if (!ad || !ad->is_object() || json::Text(*ad, "id").empty())
        return Failed("The ad network's fill has no ad");
    SimAdFill f;
    f.outcome = Outcome::Filled;
    f.ad.id = json::Text(*ad, "id");
    f.ad.headline = json::Text(*ad, "headline");
    f.ad.body = json::Text(*ad, "body");
    f.ad.action = json::Text(*ad, "action");
    const Json* seconds = json::Find(*ad, "videoSeconds");
    // A missing or non-numeric length becomes 0, which the range check below turns into the
    // default. So 12.5 stays 12.5 and 600 is still accepted, while 0, -3 and 601 all become 5.
    const double s = seconds && seconds->is_number() ? seconds->get<double>() : 0;
    f.ad.videoSeconds = s > 0 && s <= SimAdNetwork::kMaxVideoSeconds ? s : SimAdNetwork::kDefaultVideoSeconds;
    return f;
}

// ---- The ad objects

struct SimAdNetwork::Ad {
    // A full-stage ad goes Idle, Loading, Loaded, Shown and back to Idle, so each show needs a
    // fresh load. A banner stays Loaded while it is drawn; whether it is drawn depends on
    // `visible`. A failed load returns to Idle.
    enum class State { Idle, Loading, Loaded, Shown };

    SimAdNetwork* network = nullptr;
    SimAdFormat format = SimAdFormat::Banner;
    std::string unit;
    AdPosition position = AdPosition::Bottom;
    // Points into the public ad object, which must release this record before it is destroyed;
    // `gone` then keeps posted events from following the pointer.
    const AdEvents* events = nullptr;  // the ad object's
    State state = State::Idle;
    // Set once by Release and never cleared. Callbacks and handles that still reach the record
    // treat it as absent.
    bool gone = false;
    bool waiting = false;  // a load waiting for the initialisation
    // Kept apart from `state`, so a banner shown before its fill arrives appears as soon as it is
    // loaded.
    bool visible = false;  // a banner asked to show
    std::uint64_t shownAt = 0;
    std::uint64_t attempt = 0;  // a newer load drops the answer of an older one
    // 0 when there is nothing to cancel.
    int request = 0;            // the fill request under way
    SimAdCreative creative;
};

namespace {

// What every ad object of the network holds: its state, while the network has it.
class AdHandle {
  public:
    void Bind(const std::shared_ptr<SimAdNetwork::Ad>& ad) { ad_ = ad; }
    // Gives nothing once the ad was released or the network destroyed, which turns every call on
    // the ad object into a no-op. The returned pointer keeps the record alive for the length of
    // the call.
    std::shared_ptr<SimAdNetwork::Ad> Live() const {
        auto a = ad_.lock();
        return a && !a->gone ? a : nullptr;
    }

  private:
    std::weak_ptr<SimAdNetwork::Ad> ad_;
};

}  // namespace

class SimAdNetwork::Banner final : public BannerAd, public AdHandle {
  public:
    // Runs while the base class with `events` still exists, so the record is marked gone before
    // that pointer dangles. After an explicit Destroy the handle finds nothing live and this does
    // nothing.
    ~Banner() override { Destroy(); }
    void Load() override {
        if (auto a = Live()) a->network->Load(a, a->unit);
    }
    void Show() override {
        if (auto a = Live()) a->network->SetBannerVisible(a, true);
    }
    void Hide() override {
        if (auto a = Live()) a->network->SetBannerVisible(a, false);
    }
    void Destroy() override {
        if (auto a = Live()) a->network->Release(a);
    }
};

class SimAdNetwork::Interstitial final : public InterstitialAd, public AdHandle {
  public:
    ~Interstitial() override { Destroy(); }
    void Load() override {
        if (auto a = Live()) a->network->Load(a, a->unit);
    }
    bool IsLoaded() const override {
        auto a = Live();
        return a && a->state == Ad::State::Loaded;
    }
    void Show() override {
        if (auto a = Live()) a->network->Show(a);
    }
    void Destroy() override {
        if (auto a = Live()) a->network->Release(a);
    }
};

class SimAdNetwork::Rewarded final : public RewardedAd, public AdHandle {
  public:
    // This interface is released through its destructor alone, which also takes the ad off the
    // stage if it is showing.
    ~Rewarded() override {
        if (auto a = Live()) a->network->Release(a);
    }
    void Load() override {
        if (auto a = Live()) a->network->Load(a, a->unit);
    }
    bool IsLoaded() const override {
        auto a = Live();
        return a && a->state == Ad::State::Loaded;
    }
    void Show() override {
        if (auto a = Live()) a->network->Show(a);
    }
};

// One object reused for every unit: the unit comes with each Load and replaces the previous one.
// It belongs to the network and is never released on its own.
class SimAdNetwork::SharedVideo final : public RewardedVideo, public AdHandle {
  public:
    void Load(const std::string& adUnitId) override {
        if (auto a = Live()) a->network->Load(a, adUnitId);
    }
    bool IsLoaded() const override {
        auto a = Live();
        return a && a->state == Ad::State::Loaded;
    }
    void Show() override {
        if (auto a = Live()) a->network->Show(a);
    }
};

// ---- The network

SimAdNetwork::SimAdNetwork(MainLoop& loop, HttpClient& http, Logger& logger,
                           std::function<std::string()> base, SimAdStage* stage)
    : loop_(loop), http_(http), logger_(logger), base_(std::move(base)), stage_(stage) {
    sharedVideo_ = std::make_unique<SharedVideo>();
    sharedVideo_->Bind(
        NewAd(SimAdFormat::Rewarded, "", AdSize::SmartBanner, AdPosition::Center, &sharedVideo_->events));
    if (stage_) {
        stage_->onClose = [this] { CloseFullScreenAd(); };
        stage_->onBannerTapped = [this](AdPosition position) { TapBanner(position); };
    }
}

// The liveness flag is cleared first, so callbacks already queued on the loop or in the HTTP
// client return without touching the network. The timer, the frame hook and the stage's handlers
// hold a plain `this` and are therefore removed here.
SimAdNetwork::~SimAdNetwork() {
    *alive_ = false;
    StopVideo();
    for (const auto& ad : ads_) CancelRequest(*ad);
    ads_.clear();  // every ad object still held does nothing from here on
    if (stage_) {
        stage_->onClose = nullptr;
        stage_->onBannerTapped = nullptr;
        stage_->HideFullScreen();
        stage_->SetBanner(AdPosition::Bottom, nullptr);
        stage_->SetBanner(AdPosition::Center, nullptr);
    }
}

void SimAdNetwork::Initialize(const std::string& appId) {
    appId_ = appId;
    std::weak_ptr<bool> alive = alive_;
    // Ads may be created and loaded between this call and the posted turn; the list is read only
    // when that turn runs, so they are included.
    loop_.Post([this, alive] {
        if (auto a = alive.lock(); !a || !*a) return;
        initialised_ = true;
        // The copy keeps the iteration valid and the records alive should the list change while
        // requests are sent.
        const auto ads = ads_;
        for (const auto& ad : ads)
            if (ad->waiting && !ad->gone) Send(ad);
    });
}

std::shared_ptr<SimAdNetwork::Ad> SimAdNetwork::NewAd(SimAdFormat format, const std::string& unit, AdSize,
                                                      AdPosition position, AdEvents* events) {
    // The list holds the lasting strong reference; dropping it there is what ends the record's
    // life.
    auto ad = std::make_shared<Ad>();
    ad->network = this;
    ad->format = format;
    ad->unit = unit;
    ad->position = position;
    ad->events = events;
    ads_.push_back(ad);
    return ad;
}

std::unique_ptr<BannerAd> SimAdNetwork::CreateBanner(const std::string& adUnitId, AdSize size,
                                                     AdPosition position) {
    auto banner = std::make_unique<Banner>();
    // The banner is on the heap, so the address of its `events` stays the same when the unique_ptr
    // is handed to the caller.
    banner->Bind(NewAd(SimAdFormat::Banner, adUnitId, size, position, &banner->events));
    return banner;
}

std::unique_ptr<InterstitialAd> SimAdNetwork::CreateInterstitial(const std::string& adUnitId) {
    auto ad = std::make_unique<Interstitial>();
    ad->Bind(
        NewAd(SimAdFormat::Interstitial, adUnitId, AdSize::SmartBanner, AdPosition::Center, &ad->events));
    return ad;
}

std::unique_ptr<RewardedAd> SimAdNetwork::CreateRewardedAd(const std::string& adUnitId) {
    auto ad = std::make_unique<Rewarded>();
    ad->Bind(NewAd(SimAdFormat::Rewarded, adUnitId, AdSize::SmartBanner, AdPosition::Center, &ad->events));
    return ad;
}

RewardedVideo& SimAdNetwork::SharedRewardedVideo() {
    return *sharedVideo_;
}

// Events are posted instead of called directly, so a handler never runs inside the Load, Show or
// close that caused it and may call back into the network. Handlers are looked up at delivery: one
// set after the call but before that turn is still used, and an ad released in between gets no
// event.
void SimAdNetwork::Emit(const std::shared_ptr<Ad>& ad, std::function<void(const AdEvents&)> call) {
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<Ad> weak = ad;
    loop_.Post([alive, weak, call = std::move(call)] {
        if (auto a = alive.lock(); !a || !*a) return;
        auto ad = weak.lock();
        if (!ad || ad->gone || !ad->events) return;
        // The event may destroy the ad object that holds `events`; each call copies its function first.
        call(*ad->events);
    });
}

void SimAdNetwork::CancelRequest(Ad& ad) {
    if (ad.request > 0) http_.Cancel(ad.request);
    ad.request = 0;
    // Clearing this too stops a load that was still waiting for initialisation from being sent.
    ad.waiting = false;
}

void SimAdNetwork::Load(const std::shared_ptr<Ad>& ad, const std::string& unit) {
    // A new load replaces the old one. Two loads before initialisation lead to one request, for
    // the last unit.
    CancelRequest(*ad);
    ad->unit = unit;
    ad->state = Ad::State::Loading;
    // If the first load is attempt 1 and a second makes it 2, a late answer carrying 1 no longer
    // matches and is dropped, even if cancelling came too late.
    ++ad->attempt;
    // The ad is no longer Loaded, so a banner leaves the stage while it reloads, and an older
    // visible banner at its position can take its place.
    RefreshBanners();
    if (!initialised_) {
        ad->waiting = true;
        return;
    }
    Send(ad);
}

void SimAdNetwork::Send(const std::shared_ptr<Ad>& ad) {
    // Cleared so that a second Initialize does not send the same load again.
    ad->waiting = false;
    // A missing identifier or unit fails the load through the usual event, without a request. The
    // application identifier is checked first, so its message wins when both are empty.
    const std::string problem = appId_.empty()     ? "The ad network has no application identifier"
                                : ad->unit.empty() ? "No ad unit is configured"
                                                   : "";
    if (!problem.empty()) {
        ad->state = Ad::State::Idle;
        Emit(ad, [problem](const AdEvents& e) {
            if (auto f = e.failedToLoad) f(problem);
        });
        return;
    }
    HttpRequest request;
    // The identifiers are encoded so that a unit containing & stays a single parameter. The base
    // is asked for at each request and may change between loads.
    request.url = base_() + "/v1/fill?app=" + FormEncode(appId_) + "&unit=" + FormEncode(ad->unit) +
                  "&format=" + FormatName(ad->format);
    request.timeoutSeconds = kFillTimeoutSeconds;
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<Ad> weak = ad;
    const std::uint64_t attempt = ad->attempt;
    // Shared with the callback to tell whether it has already run by the time Send returns.
    auto answered = std::make_shared<bool>(false);
    const int id = http_.Send(request, [this, alive, weak, attempt, answered](const HttpResponse& r) {
        *answered = true;
        if (auto a = alive.lock(); !a || !*a) return;
        auto ad = weak.lock();
        if (!ad || ad->gone || ad->attempt != attempt) return;
        ad->request = 0;
        const SimAdFill fill = SimAdFill::FromReply(r);
        if (fill.outcome == SimAdFill::Outcome::Filled) {
            ad->state = Ad::State::Loaded;
            // The creative is stored before the banners are refreshed, because the stage is given
            // a pointer to it.
            ad->creative = fill.ad;
            RefreshBanners();
            Emit(ad, [](const AdEvents& e) {
                if (auto f = e.loaded) f();
            });
        } else {
            ad->state = Ad::State::Idle;
            RefreshBanners();
            Emit(ad, [error = fill.error](const AdEvents& e) {
                if (auto f = e.failedToLoad) f(error);
            });
        }
    });
    // If the answer came during Send, the request is already over; storing its id would make a
    // later load cancel a finished request.
    if (!*answered) ad->request = id;
}

void SimAdNetwork::SetBannerVisible(const std::shared_ptr<Ad>& ad, bool visible) {
    ad->visible = visible;
    // With A shown as 1 and B as 2 at the same position, B is drawn. Hiding B brings A back, and
    // showing A again gives it 3, which puts it above B.
    if (visible) ad->shownAt = ++showOrder_;
    RefreshBanners();
}

void SimAdNetwork::RefreshBanners() {
    if (!stage_) return;
    for (AdPosition position : {AdPosition::Bottom, AdPosition::Center}) {
        const Ad* drawn = nullptr;
        for (const auto& ad : ads_) {
            if (ad->format != SimAdFormat::Banner || ad->gone || !ad->visible || ad->position != position ||
                ad->state != Ad::State::Loaded)
                continue;
            if (!drawn || ad->shownAt > drawn->shownAt) drawn = ad.get();
        }
        // Both positions are set every time, with null clearing one that has no loaded, visible
        // banner.
        stage_->SetBanner(position, drawn ? &drawn->creative : nullptr);
    }
}

void SimAdNetwork::TapBanner(AdPosition position) {
    std::shared_ptr<Ad> drawn;
    // The choice must follow the same conditions as RefreshBanners, or the tap would be credited
    // to a banner other than the one on the stage.
    for (const auto& ad : ads_) {
        if (ad->format != SimAdFormat::Banner || ad->gone || !ad->visible || ad->position != position ||
            ad->state != Ad::State::Loaded)
            continue;
        if (!drawn || ad->shownAt > drawn->shownAt) drawn = ad;
    }
    if (!drawn) return;
    logger_.Write("Simulated ad network: the banner ad " + drawn->creative.id + " was tapped");
    // As if the advertiser's page opened and the user came back.
    Emit(drawn, [](const AdEvents& e) {
        if (auto f = e.opening) f();
    });
    Emit(drawn, [](const AdEvents& e) {
        if (auto f = e.leavingApplication) f();
    });
    Emit(drawn, [](const AdEvents& e) {
        if (auto f = e.closed) f();
    });
}

void SimAdNetwork::Show(const std::shared_ptr<Ad>& ad) {
    // Refusals leave the state alone, so an ad turned away because another is on the screen stays
    // loaded and can be shown later.
    auto fail = [this, &ad](std::string why) {
        Emit(ad, [why](const AdEvents& e) {
            if (auto f = e.failedToShow) f(why);
        });
    };
    if (ad->state != Ad::State::Loaded) return fail("The ad is not loaded");
    if (fullScreenShown_) return fail("Another ad is on the screen");
    if (!stage_ || !stage_->CanShowFullScreen()) return fail("The ad cannot be drawn");
    ad->state = Ad::State::Shown;
    fullScreen_ = ad;
    // Kept beside the weak pointer because the stage is still occupied even if the ad's record has
    // gone.
    fullScreenShown_ = true;
    video_ = ad->format == SimAdFormat::Rewarded;
    videoEnded_ = false;
    stage_->ShowFullScreen(ad->creative, video_);
    Emit(ad, [](const AdEvents& e) {
        if (auto f = e.opening) f();
    });
    if (!video_) return;
    Emit(ad, [](const AdEvents& e) {
        if (auto f = e.started) f();
    });
    videoSeconds_ = ad->creative.videoSeconds;
    // A 5 second video started at 100 ends at 105. The timer decides when the video has ended;
    // this time only feeds the countdown.
    videoEndsAt_ = loop_.Now() + videoSeconds_;
    std::weak_ptr<bool> alive = alive_;
    videoTimer_ = loop_.CallAfter(videoSeconds_, [this, alive] {
        if (auto a = alive.lock(); a && *a) VideoEnded();
    });
    // Redraws the countdown each frame. StopVideo, which the destructor calls too, must remove the
    // hook before the network goes.
    frameHook_ = loop_.AddFrameHook([this](double) {
        if (stage_) stage_->SetCountdown(VideoSecondsLeft(), videoSeconds_);
    });
}

void SimAdNetwork::VideoEnded() {
    // The timer has fired, so its id is forgotten and StopVideo will not cancel it later.
    videoTimer_ = 0;
    videoEnded_ = true;
    if (frameHook_) loop_.RemoveFrameHook(frameHook_);
    frameHook_ = 0;
    if (stage_) stage_->SetCountdown(0, videoSeconds_);
}

// Can be called at any time, also for an interstitial or after the video ended, since ids of 0 are
// skipped.
void SimAdNetwork::StopVideo() {
    if (videoTimer_) loop_.Cancel(videoTimer_);
    videoTimer_ = 0;
    if (frameHook_) loop_.RemoveFrameHook(frameHook_);
    frameHook_ = 0;
}

void SimAdNetwork::CloseFullScreenAd() {
    // A second close finds nothing shown, so the reward and the closed event are sent once per
    // show.
    if (!fullScreenShown_) return;
    auto ad = fullScreen_.lock();
    // Depends on the timer having fired, not on the countdown reading 0.
    const bool earned = video_ && videoEnded_;
    StopVideo();
    if (stage_) stage_->HideFullScreen();
    fullScreenShown_ = false;
    fullScreen_.reset();
    if (!ad || ad->gone) return;
    // A load started while the ad was on the screen has already moved the state on, and closing
    // must not undo it.
    if (ad->state == Ad::State::Shown) ad->state = Ad::State::Idle;
    if (earned) {
        Emit(ad, [](const AdEvents& e) {
            if (auto f = e.userEarnedReward) f(AdReward{"reward", 1});
        });
    }
    Emit(ad, [](const AdEvents& e) {
        if (auto f = e.closed) f();
    });
}

// The reference must not be to an element of `ads_`, since erasing shifts the elements under it;
// the handles pass their own copy from Live.
void SimAdNetwork::Release(const std::shared_ptr<Ad>& ad) {
    if (ad->gone) return;
    ad->gone = true;
    CancelRequest(*ad);
    ad->visible = false;
    // Releasing the ad on the screen takes it down without a reward or closed event, because its
    // record is already gone.
    if (fullScreenShown_ && fullScreen_.lock() == ad) {
        StopVideo();
        if (stage_) stage_->HideFullScreen();
        fullScreenShown_ = false;
        fullScreen_.reset();
    }
    ads_.erase(std::remove(ads_.begin(), ads_.end(), ad), ads_.end());
    RefreshBanners();
}

bool SimAdNetwork::IsFullScreenAdShown() const {
    return fullScreenShown_;
}

bool SimAdNetwork::IsVideoShown() const {
    return fullScreenShown_ && video_;
}

double SimAdNetwork::VideoSecondsLeft() const {
    if (!fullScreenShown_ || !video_ || videoEnded_) return 0;
    // The clamp covers the moment between the end time and the timer's turn: with an end at 105, a
    // clock of 103.5 gives 1.5 and 105.2 gives 0.
    return std::max(0.0, videoEndsAt_ - loop_.Now());
}

}  // namespace mirvo
