/*
 * Stands in for the ad service and loads nothing: each ad it creates enters itself in a table of
 * live ads and adds its calls to one shared list. A test looks an ad up by name, fires an event on
 * it and compares the list with what it expects. Creation and destruction are listed too, so the
 * order in which one ad replaces another can be checked. Numbers are given per kind and not used
 * twice, so a replacement has a new name. The service must outlive its ads, because they write to
 * it while being destroyed.
 */
#pragma once

// A scripted ad service: it records every call on it as "<ad> <operation>" and the test fires the ads'
// events by hand. Ads are named by kind and number ("banner1", "rect1", "interstitial1", "rewarded1"); the
// shared rewarded video is "video".

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mirvo/platform/AdService.h"

namespace mirvo::testing {

class FakeAdService : public AdService {
  public:
    // The test's view of one ad. Loaded() sets the loaded flag and Load() clears it; throwOnShow
    // is heeded only by interstitials; events points into the ad object itself.
    struct Ad {
        std::string name;
        std::string unit;
        bool loaded = false;
        bool throwOnShow = false;
        AdEvents* events = nullptr;
    };

    std::vector<std::string> calls;
    std::string appId;
    // Pointers without ownership: an entry disappears with its ad, so a reference from Get must
    // not be kept beyond an event that may replace the ad.
    std::map<std::string, Ad*> live;

    // Video's constructor enters itself in live, so live must stay declared before video_.
    FakeAdService() : video_(*this) {}

    void Initialize(const std::string& id) override {
        appId = id;
        calls.push_back("initialize " + id);
    }
    std::unique_ptr<BannerAd> CreateBanner(const std::string& unit, AdSize size,
                                           AdPosition position) override {
        const bool rect = size == AdSize::MediumRectangle;
        // The rectangle belongs in the centre, any other size at the bottom; a wrong position
        // fails the test but the banner is still made.
        EXPECT_EQ(position, rect ? AdPosition::Center : AdPosition::Bottom);
        return std::make_unique<Banner>(*this, Next(rect ? "rect" : "banner"), unit);
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unit) override {
        return std::make_unique<Interstitial>(*this, Next("interstitial"), unit);
    }
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unit) override {
        return std::make_unique<Rewarded>(*this, Next("rewarded"), unit);
    }
    RewardedVideo& SharedRewardedVideo() override { return video_; }

    Ad& Get(const std::string& name) {
        auto it = live.find(name);
        // An ad that was replaced or never created throws with its name, so the test stops there
        // instead of following a null pointer.
        if (it == live.end()) throw std::runtime_error("no live ad " + name);
        return *it->second;
    }
    // The service's events, delivered as the loop would (each handler may destroy its ad).
    void Loaded(const std::string& name) {
        // Set before the event, so that a handler asking IsLoaded already gets true.
        Get(name).loaded = true;
        // The handler is copied before the call. It may destroy the ad and its events with it, and
        // a function must not be destroyed while it runs. The other events do the same.
        if (auto f = Get(name).events->loaded) f();
    }
    void FailLoad(const std::string& name, const std::string& message) {
        if (auto f = Get(name).events->failedToLoad) f(message);
    }
    void FailShow(const std::string& name, const std::string& message) {
        if (auto f = Get(name).events->failedToShow) f(message);
    }
    void Opening(const std::string& name) {
        if (auto f = Get(name).events->opening) f();
    }
    void Earn(const std::string& name) {
        // The reward is fixed, and no earlier Show is required.
        if (auto f = Get(name).events->userEarnedReward) f(AdReward{"coins", 10});
    }
    void Close(const std::string& name) {
        if (auto f = Get(name).events->closed) f();
    }

    // The calls since the last Take.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

  private:
    // Registers an ad while it lives and records its calls.
    struct Tracked {
        Tracked(FakeAdService& s, std::string name, std::string unit, AdEvents* events) : s(s) {
            ad.name = std::move(name);
            ad.unit = std::move(unit);
            ad.events = events;
            // The map keeps the address of this member, so a Tracked must stay where it was built;
            // make_unique builds each ad in place.
            s.live[ad.name] = &ad;
            s.calls.push_back(ad.name + " create");
        }
        // Marks the end of the object, apart from "Destroy", which records a call by the code
        // under test. "banner1 gone" can therefore appear without "banner1 Destroy".
        ~Tracked() {
            s.live.erase(ad.name);
            s.calls.push_back(ad.name + " gone");
        }
        void Call(const std::string& op) { s.calls.push_back(ad.name + " " + op); }
        FakeAdService& s;
        Ad ad;
    };
    // Offers no IsLoaded, so its user has to learn from the events whether a banner is ready.
    class Banner : public BannerAd {
      public:
        Banner(FakeAdService& s, std::string n, std::string u) : t(s, std::move(n), std::move(u), &events) {}
        void Load() override {
            t.ad.loaded = false;
            t.Call("Load");
        }
        void Show() override { t.Call("Show"); }
        void Hide() override { t.Call("Hide"); }
        void Destroy() override { t.Call("Destroy"); }
        Tracked t;
    };
    class Interstitial : public InterstitialAd {
      public:
        Interstitial(FakeAdService& s, std::string n, std::string u)
            : t(s, std::move(n), std::move(u), &events) {}
        void Load() override {
            t.ad.loaded = false;
            t.Call("Load");
        }
        bool IsLoaded() const override { return t.ad.loaded; }
        void Show() override {
            // Recorded before the throw, so a failed show still appears in the list. The loaded
            // flag stays set, unlike with the rewarded ads.
            t.Call("Show");
            if (t.ad.throwOnShow) throw std::runtime_error("boom");
        }
        void Destroy() override { t.Call("Destroy"); }
        Tracked t;
    };
    class Rewarded : public RewardedAd {
      public:
        Rewarded(FakeAdService& s, std::string n, std::string u)
            : t(s, std::move(n), std::move(u), &events) {}
        void Load() override {
            t.ad.loaded = false;
            t.Call("Load");
        }
        bool IsLoaded() const override { return t.ad.loaded; }
        void Show() override {
            // One load is good for one show: after it IsLoaded is false until the test calls
            // Loaded again.
            t.ad.loaded = false;
            t.Call("Show");
        }
        Tracked t;
    };
    // Lives as long as the service under the fixed name "video", so it records neither "create"
    // nor "gone". Its unit comes with each Load and is part of the recorded call.
    class Video : public RewardedVideo {
      public:
        explicit Video(FakeAdService& s) : s_(s) {
            ad_.name = "video";
            ad_.events = &events;
            s_.live["video"] = &ad_;
        }
        void Load(const std::string& unit) override {
            ad_.loaded = false;
            ad_.unit = unit;
            s_.calls.push_back("video Load " + unit);
        }
        bool IsLoaded() const override { return ad_.loaded; }
        void Show() override {
            ad_.loaded = false;
            s_.calls.push_back("video Show");
        }

      private:
        FakeAdService& s_;
        Ad ad_;
    };

    // A new kind starts at 0 in the map and is raised before use, so the first is "banner1";
    // "rect" counts separately and also starts at 1.
    std::string Next(const std::string& kind) { return kind + std::to_string(++counts_[kind]); }

    std::map<std::string, int> counts_;
    Video video_;
};

}  // namespace mirvo::testing
