/*
 * Builds a second client core from a stored deal and feeds the recorded table events through it
 * with their recorded spacing. Create parses the record, sets up the table and sends the prelude;
 * from then on Advance or Step moves the replay's own clock, and events are posted to the replay's
 * loop, whose next tick dispatches them to the table channel. The client's code finds its parts
 * through static instance pointers that the session uses too. Code that ticks this loop or touches
 * this core therefore has to run inside AsReplay, which swaps the pointers in and out again.
 */
#include "mirvo/app/DealReplay.h"

#include <algorithm>
#include <map>

#include "mirvo/core/GameManager.h"
#include "mirvo/core/ViewController.h"
#include "mirvo/core/ViewSplashScreen.h"
#include "mirvo/lobby/ViewLobbyScreen.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/Device.h"
#include "mirvo/platform/Http.h"
#include "mirvo/platform/SettingsStore.h"
#include "mirvo/services/AdmobHandler.h"
#include "mirvo/services/GalleryManager.h"
#include "mirvo/services/IAPManager.h"
#include "mirvo/services/NativeShareManager.h"
#include "mirvo/services/OneSignalManager.h"
#include "mirvo/services/ResolutionManager.h"
#include "mirvo/services/SoundManager.h"
#include "mirvo/signin/FacebookManager.h"
#include "mirvo/signin/ViewLaunchScreen.h"
#include "mirvo/table/AnimationManager.h"

namespace mirvo {

// The class instances of the client. The replay's own core sets some of them; the others are null while
// the replay runs its code, so that nothing in it reaches the session's managers.
struct DealReplay::Instances {
    // Current fills these fields by position, so its list must keep this order. A further class
    // with an instance pointer needs an entry here, in Current and in Apply, or the replay's code
    // would reach the session's object through it.
    GLOBALS* globals = nullptr;
    MultiLangualManager* lang = nullptr;
    ViewGamePlayScreen* table = nullptr;
    AnimationManager* animations = nullptr;
    MySocketManager* sockets = nullptr;
    ViewController* viewController = nullptr;
    GameManager* gameManager = nullptr;
    ViewLobbyScreen* lobby = nullptr;
    ViewLaunchScreen* launch = nullptr;
    ViewSplashScreen* splash = nullptr;
    SoundManager* sound = nullptr;
    IAPManager* iap = nullptr;
    FacebookManager* facebook = nullptr;
    AdmobHandler* ads = nullptr;
    OneSignalManager* push = nullptr;
    NativeShareManager* share = nullptr;
    GalleryManager* gallery = nullptr;
    ResolutionManager* resolution = nullptr;

    static Instances Current() {
        return Instances{GLOBALS::instance,
                         MultiLangualManager::instance,
                         ViewGamePlayScreen::instance,
                         AnimationManager::instance,
                         MySocketManager::instance,
                         ViewController::instance,
                         GameManager::instance,
                         ViewLobbyScreen::instance,
                         ViewLaunchScreen::instance,
                         ViewSplashScreen::instance,
                         SoundManager::instance,
                         IAPManager::instance,
                         FacebookManager::instance,
                         AdmobHandler::instance,
                         OneSignalManager::instance,
                         NativeShareManager::instance,
                         GalleryManager::instance,
                         ResolutionManager::instance};
    }
    // Null fields are written too; that is what hides the session's lobby, sockets and other
    // managers from the replay.
    void Apply() const {
        GLOBALS::instance = globals;
        MultiLangualManager::instance = lang;
        ViewGamePlayScreen::instance = table;
        AnimationManager::instance = animations;
        MySocketManager::instance = sockets;
        ViewController::instance = viewController;
        GameManager::instance = gameManager;
        ViewLobbyScreen::instance = lobby;
        ViewLaunchScreen::instance = launch;
        ViewSplashScreen::instance = splash;
        SoundManager::instance = sound;
        IAPManager::instance = iap;
        FacebookManager::instance = facebook;
        AdmobHandler::instance = ads;
        OneSignalManager::instance = push;
        NativeShareManager::instance = share;
        GalleryManager::instance = gallery;
        ResolutionManager::instance = resolution;
    }
};

// The platform services of the replay: settings in memory, no HTTP, the session's device for what it
// reports but never for what it does.
class DealReplay::Services {
  public:
    // Starts empty and goes with the replay, so the replay's code neither sees nor changes what
    // the session has stored.
    struct MemorySettings : SettingsStore {
        // The transparent comparison lets At look up a string_view without building a string.
        std::map<std::string, Json, std::less<>> values;
        const Json* At(std::string_view key) const {
            auto it = values.find(key);
            return it == values.end() ? nullptr : &it->second;
        }
        std::int64_t GetInt(std::string_view key) const override {
            const Json* v = At(key);
            return v && v->is_number_integer() ? v->get<std::int64_t>() : 0;
        }
        double GetFloat(std::string_view key) const override {
            // The stored type has to match: a value written with SetInt reads as 0.0 here, just as
            // a missing key does.
            const Json* v = At(key);
            return v && v->is_number_float() ? v->get<double>() : 0.0;
        }
        std::string GetString(std::string_view key) const override {
            const Json* v = At(key);
            return v && v->is_string() ? v->get<std::string>() : std::string();
        }
        bool HasKey(std::string_view key) const override { return At(key) != nullptr; }
        void SetInt(std::string_view key, std::int64_t value) override { values[std::string(key)] = value; }
        void SetFloat(std::string_view key, double value) override { values[std::string(key)] = value; }
        void SetString(std::string_view key, std::string_view value) override {
            values[std::string(key)] = std::string(value);
        }
        void DeleteKey(std::string_view key) override {
            // Found first and erased by iterator, because the lookup accepts a string_view while
            // erasing by key would need a string before C++23.
            if (auto it = values.find(key); it != values.end()) values.erase(it);
        }
    };
    struct NoHttp : HttpClient {
        explicit NoHttp(MainLoop& loop) : loop(loop) {}
        int Send(const HttpRequest&, Callback callback) override {
            const int id = ++last;
            // The failure is posted, not reported at once, so the caller has its request id before
            // the callback runs. The loop is the replay's, so the callback also runs with the
            // replay's instances in place.
            loop.Post([callback = std::move(callback)] {
                HttpResponse r;
                r.transportError = "not available in a replay";
                if (callback) callback(r);
            });
            return id;
        }
        void Cancel(int) override {}
        MainLoop& loop;
        int last = 0;
    };
    struct QuietDevice : Device {
        explicit QuietDevice(Device& live) : live(live) {}
        Reachability GetReachability() const override { return live.GetReachability(); }
        // Answers without asking the live device, so a back key press is left for the session.
        bool TakeBackKeyPress() override { return false; }
        int ScreenWidth() const override { return live.ScreenWidth(); }
        int ScreenHeight() const override { return live.ScreenHeight(); }
        void Vibrate() override {}
        std::string ApplicationVersion() const override { return live.ApplicationVersion(); }
        std::string DeviceModel() const override { return live.DeviceModel(); }
        std::string OperatingSystem() const override { return live.OperatingSystem(); }
        std::string UniqueDeviceId() const override { return live.UniqueDeviceId(); }
        std::string DataFolder() const override { return live.DataFolder(); }
        void OpenUrl(const std::string&) override {}
        void Quit() override {}
        Device& live;
    };

    Services(Device& liveDevice, MainLoop& loop) : http(loop), device(liveDevice) {}
    MemorySettings store;
    NoHttp http;
    QuietDevice device;
};

DealReplay::DealReplay() = default;

std::unique_ptr<DealReplay> DealReplay::Create(CoreServices& live, const GLOBALS& session,
                                               const HandRecord& record, std::string* error) {
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<DealReplay> replay(new DealReplay());
    // On failure the half-built replay is destroyed on return, and its destructor puts the
    // session's pointers back if they had been captured.
    if (!replay->Build(live, session, record, error)) return nullptr;
    return replay;
}

// Runs fn with the replay's instances in place. What fn leaves in the pointers is kept in replay_
// for the next call, which is how the core built in the first call registers its own objects.
template <class F>
void DealReplay::AsReplay(F&& fn) {
    // Taken afresh at each call rather than from session_, so calls can nest: an inner one returns
    // to the replay's pointers and the outer one to the session's.
    const Instances outside = Instances::Current();
    replay_->Apply();
    fn();
    *replay_ = Instances::Current();
    outside.Apply();
}

// Refuses a bad record before any instance pointer is touched. After that it builds the core,
// copies in what the session knows of the user, connects the channels and sends the prelude. The
// caller may pass a null error.
bool DealReplay::Build(CoreServices& live, const GLOBALS& session, const HandRecord& record,
                       std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    auto events = json::Parse(record.events);
    auto summary = json::Parse(record.summary);
    if (!events || !events->is_array() || events->empty()) return fail("the deal's events are not readable");
    // The seat must be 1 or higher, as the replay sits the user down on it further on.
    if (!summary || !summary->is_object() || json::Int(*summary, "seat") <= 0)
        return fail("the deal's summary is not readable");
    events_ = std::move(*events);
    summary_ = std::move(*summary);

    // Used for the time of day alone; the clock that timers and events run on starts at 0.
    clock_.wall = &live.loop.clock();
    loop_ = std::make_unique<MainLoop>(clock_);
    loop_->onError = live.loop.onError;
    services_ = std::make_unique<Services>(live.device, *loop_);
    session_ = std::make_unique<Instances>(Instances::Current());
    replay_ = std::make_unique<Instances>();  // all null: the replay's core fills in its own
    // The lambda below cannot return from Build, so it notes a failure here, and the failure is
    // reported once the session's pointers are back.
    bool built = true;
    AsReplay([&] {
        // The logger, configuration and assets folder are the session's; the loop, settings,
        // device and HTTP client are the replay's.
        core_ = std::make_unique<CoreApplication>(CoreServices{*loop_, services_->store, services_->device,
                                                               services_->http, live.logger, live.config,
                                                               live.assetsDir});
        screen_ = &core_->Add<ViewGamePlayScreen>(*core_);
        if (!screen_->layoutError.empty()) {
            built = false;
            return;
        }
        core_->Start();
        GLOBALS& g = core_->globals();
        g.myUserId = session.myUserId;
        g.myUserName = session.myUserName;
        g.myCurrency = session.myCurrency;
        // An empty language counts as English, which also keeps the conversion below from running
        // for it.
        g.myLangCode = session.myLangCode.empty() ? "en" : session.myLangCode;
        g.allVariationsDataList = session.allVariationsDataList;
        g.isChatMessageOn = session.isChatMessageOn;
        // A recorded start balance of 9,900 with a boot of 100 opens the replay's wallet at
        // 10,000. The session's balance plays no part in it.
        g.wallet.Hold(json::Int(summary_, "startBalance") + json::Int(summary_, "boot"));
        g.seating.JoinedTable(static_cast<int>(json::Int(summary_, "tableId")),
                              static_cast<int>(json::Int(summary_, "seat")));
        if (g.myLangCode != "en") core_->lang().ConvertScreenDataByLanguage(g.myLangCode);
        // Set before the channels are made from it. The table is the single receiver filled in
        // here.
        receivers_.table = screen_;
        channel_ = std::make_unique<Channel>(g, emitter_, receivers_);
        globalChannel_ = std::make_unique<GlobalChannelMessages>(g, emitter_, receivers_);
        // Connected before Show, so anything the screen sends while it comes up ends in emitter_,
        // which notes the event's name and sends nothing.
        screen_->net = channel_.get();
        screen_->globalNet = globalChannel_.get();
        screen_->Show();
        // Every control of the replayed table runs as the replay.
        screen_->cam->ForEach([this](Element& e) {
            if (!e.button || !e.button->onClick) return;
            // A click arrives from outside, with the session's pointers in place, so the button's
            // own handler is moved into a wrapper that swaps them. Buttons without a handler were
            // passed over above.
            e.button->onClick = [this, click = std::move(e.button->onClick)] { AsReplay(click); };
        });
    });
    if (!built) return fail("the table screen cannot be shown: " + screen_->layoutError);
    // The events before the deal (the table as it was) come at once.
    while (next_ < events_.size() && json::Bool(events_[next_], "prelude")) Step();
    // The replay is handed over paused, and already finished if the record holds nothing but
    // prelude events.
    return true;
}

// Without replay_ the record was refused before anything was built, and there is nothing to undo.
DealReplay::~DealReplay() {
    if (!replay_) return;
    AsReplay([this] {
        // The table may be hanging on the session's stage, so it is taken off before the core that
        // owns the screen goes.
        if (screen_ && screen_->cam) screen_->cam->Detach();
        // The channels were made on the core's globals, so they go before the core.
        channel_.reset();
        globalChannel_.reset();
        core_.reset();
    });
    // Ends on the pointers captured when the replay was built, whatever was in place when the
    // destructor was called.
    session_->Apply();
}

// The recorded time in seconds. Its starting point does not matter, as Due uses just the
// difference between neighbouring events.
double DealReplay::TimeOf(std::size_t index) const {
    if (index >= events_.size()) return 0;
    return json::Float(events_[index], "t");
}

// An event whose args are missing or are not an array is still handled, with an empty list.
void DealReplay::Dispatch(const Json& event) {
    const Json* args = json::Find(event, "args");
    channel_->DispatchTableEvent(json::Text(event, "event"),
                                 args && args->is_array() ? *args : Json::array());
}

// Counts from when the previous event was really sent: with recorded times 12.0 and 13.5 and the
// previous one sent at 4.0, the next is due at 5.5. A time that runs backwards counts as no gap.
// For the first event and at the end it is the present moment.
double DealReplay::Due() const {
    if (next_ == 0 || finished()) return clock_.now;
    return lastEventAt_ + std::max(0.0, TimeOf(next_) - TimeOf(next_ - 1));
}

void DealReplay::RunClockTo(double time) {
    AsReplay([&] {
        while (clock_.now < time) {
            // The last frame may be shorter: from 0 to 0.04 the loop ticks at about 0.017, 0.033
            // and then 0.04. A time already reached gives no tick.
            clock_.now = std::min(time, clock_.now + kFrame);
            loop_->Tick();
        }
    });
}

void DealReplay::PostNext() {
    // The position and the sending time move on when the event is queued, not when it is handled,
    // so Due can be asked for the following event at once. The caller still has to tick the loop.
    const std::size_t index = next_++;
    lastEventAt_ = clock_.now;
    // Handled at the start of the next frame, before its timers and animations, as a received event is.
    loop_->Post([this, index] {
        if (beforeEvent) beforeEvent(index);
        Dispatch(events_[index]);
        if (onEvent) onEvent(index, events_[index]);
    });
}

// Sends a single event even when the next one has the same recorded time, and leaves playing_ as
// it is unless that was the last one.
bool DealReplay::Step() {
    if (finished()) return false;
    PlayNextMoment(false);
    return true;
}

void DealReplay::PlayNextMoment(bool wholeMoment) {
    const double due = Due();
    AsReplay([&] {
        // Stops short of the due time, so that the event falls in the tick below: for an event due
        // at 0.04, frames run at about 0.017 and 0.033, and the clock then goes straight to 0.04.
        while (clock_.now + kFrame < due) {
            clock_.now += kFrame;
            loop_->Tick();
        }
    });
    // After a pause the due time may have passed; the maximum keeps the clock from going back.
    clock_.now = std::max(clock_.now, due);
    // From here Due counts from the present clock, so the loop below takes in just those events
    // that follow without a recorded gap.
    PostNext();
    // The events that came in the same frame live come in the same frame here.
    while (wholeMoment && !finished() && Due() <= clock_.now) PostNext();
    // PostNext has only queued the events; this tick hands them over and then runs the timers of
    // the same frame.
    AsReplay([&] { loop_->Tick(); });
    if (finished()) playing_ = false;
}

// Cannot be switched on at the end. The clock runs on during a pause, so if the recorded gap has
// gone by meanwhile, the next event comes with the first Advance after resuming.
void DealReplay::SetPlaying(bool on) {
    playing_ = on && !finished();
}

void DealReplay::SetSpeed(int speed) {
    // Any other value falls back to 1, so 3 gives 1.
    speed_ = speed == 2 || speed == 4 ? speed : 1;
}

void DealReplay::Advance(double seconds) {
    if (seconds < 0) seconds = 0;
    // At speed 4 a frame of 0.1 seconds moves the replay on by 0.4. The target is fixed before the
    // events are played, and an event due beyond it waits for a later call.
    const double target = clock_.now + seconds * speed_;
    while (playing_ && !finished() && Due() <= target) PlayNextMoment(true);
    // Covers what is left after the last event, or the whole stretch when paused or finished,
    // which keeps the animations moving.
    RunClockTo(target);
}

}  // namespace mirvo
