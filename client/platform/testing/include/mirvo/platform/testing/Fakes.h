#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "mirvo/platform/Clock.h"
#include "mirvo/platform/Device.h"
#include "mirvo/platform/Http.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/SettingsStore.h"

namespace mirvo::testing {

// Time that moves only when a test says so.
class ManualClock : public Clock {
  public:
    double Now() const override { return now_; }
    std::int64_t UtcMillis() const override { return utcStart_ + static_cast<std::int64_t>(now_ * 1000.0); }
    void Set(double seconds) { now_ = seconds; }
    void SetUtcStart(std::int64_t millis) { utcStart_ = millis; }

  private:
    double now_ = 0;
    std::int64_t utcStart_ = 1'797'000'000'000;  // 2026-12-10
};

// Moves the clock forward by `seconds`, ticking the loop at every frame boundary and at every due timer, so
// each timer runs with the clock at its own due time.
void Advance(ManualClock& clock, MainLoop& loop, double seconds, double frame = 1.0 / 30.0);

class MemoryStore : public SettingsStore {
  public:
    std::int64_t GetInt(std::string_view key) const override;
    double GetFloat(std::string_view key) const override;
    std::string GetString(std::string_view key) const override;
    bool HasKey(std::string_view key) const override;
    void SetInt(std::string_view key, std::int64_t value) override;
    void SetFloat(std::string_view key, double value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;

    std::map<std::string, std::variant<std::int64_t, double, std::string>, std::less<>> values;
};

class FakeDevice : public Device {
  public:
    Reachability GetReachability() const override { return reachability; }
    bool TakeBackKeyPress() override {
        bool was = backPressed;
        backPressed = false;
        return was;
    }
    int ScreenWidth() const override { return width; }
    int ScreenHeight() const override { return height; }
    void Vibrate() override { ++vibrations; }
    std::string ApplicationVersion() const override { return "1.0.0"; }
    std::string DeviceModel() const override { return "TestDevice"; }
    std::string OperatingSystem() const override { return "TestOS 1"; }
    std::string UniqueDeviceId() const override { return deviceId; }
    std::string DataFolder() const override { return dataFolder; }
    void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
    void Quit() override { quitRequested = true; }

    void SetOnline(bool online) {
        reachability = online ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable;
    }

    Reachability reachability = Reachability::ViaLocalAreaNetwork;
    bool backPressed = false;
    int width = 1280;
    int height = 720;
    int vibrations = 0;
    std::string deviceId = "test-device-0001";
    std::string dataFolder = "/tmp";
    std::vector<std::string> openedUrls;
    bool quitRequested = false;
};

// HTTP answered by the test: requests queue up until the test replies to them (delivered on the main loop).
class ScriptedHttp : public HttpClient {
  public:
    explicit ScriptedHttp(MainLoop& loop) : loop_(loop) {}

    int Send(const HttpRequest& request, Callback callback) override;
    void Cancel(int id) override;

    struct Pending {
        int id;
        HttpRequest request;
        Callback callback;
    };
    std::deque<Pending> pending;
    std::vector<HttpRequest> sent;  // every request ever sent, in order

    // Answers the oldest pending request (whose URL ends with `pathSuffix` when given). False when none
    // matches.
    bool Reply(int status, const std::string& body, const std::string& pathSuffix = "");
    bool FailTransport(const std::string& error, const std::string& pathSuffix = "");
    // Answers every future request whose URL ends with the suffix automatically.
    void AutoReply(const std::string& pathSuffix, std::function<HttpResponse(const HttpRequest&)> responder);

  private:
    bool Answer(const std::string& pathSuffix, HttpResponse response);
    MainLoop& loop_;
    int nextId_ = 1;
    std::vector<std::pair<std::string, std::function<HttpResponse(const HttpRequest&)>>> auto_;
};

class MemoryLogger : public Logger {
  public:
    void Write(std::string_view line) override { lines.emplace_back(line); }
    bool Contains(std::string_view text) const;
    std::vector<std::string> lines;
};

// The fake platform services a test of the client core builds its application on.
struct FakePlatform {
    ManualClock clock;
    MainLoop loop{clock};
    MemoryStore store;
    FakeDevice device;
    ScriptedHttp http{loop};
    MemoryLogger logger;
};

}  // namespace mirvo::testing
