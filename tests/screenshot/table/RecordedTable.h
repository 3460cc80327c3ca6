#pragma once

// The table screen alone on fake platform services, seated as the user of a deal recorded with the rules
// library (fixtures/deal_show.json, record_table_deal with seed 6), for the tests that replay that deal.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo::testing {

// The user's seat in the recording.
inline constexpr int kRecordedSeat = 3;

inline Json LoadRecordedDeal() {
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/tests/screenshot/table/fixtures/deal_show.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::Parse(s.str()).value_or(Json::array());
}

class RecordedTable {
  public:
    struct NullEmitter : MessageEmitter {
        std::vector<std::string> sent;
        void Emit(Channel, std::string_view event, std::optional<Json>, std::optional<AckHandler>) override {
            sent.emplace_back(event);
        }
        bool HasSocket(Channel) const override { return true; }
    };
    struct TableChannel : TableChannelMessages {
        using TableChannelMessages::TableChannelMessages;
        void DisconnectMySocket() override {}
        void SetNamespaceForSocket(const std::string&) override {}
    };

    // The screen in `lang`, shown on a stage of its own; a failure is a test failure.
    void Start(const std::string& lang) {
        const std::string assetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
        std::string error;
        auto config = ClientConfig::LoadFile(assetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, *config, assetsDir});
        screen = &app->Add<ViewGamePlayScreen>(*app);
        ASSERT_EQ(screen->layoutError, "");
        app->Start();
        GLOBALS& g = app->globals();
        g.myUserId = 77;
        g.myUserName = "Meera";
        g.wallet.Hold(25000);
        g.seating.JoinedTable(52, kRecordedSeat);
        g.currGameIsLimitTable = false;
        g.isChatMessageOn = true;
        g.myLangCode = lang;
        if (lang != "en") app->lang().ConvertScreenDataByLanguage(lang);
        receivers.table = screen;
        channel = std::make_unique<TableChannel>(g, emitter, receivers);
        screen->net = channel.get();
        screen->random = [n = 0](int m) mutable { return (n++ * 7 + 3) % m; };
        stage = Element::Create("Stage");
        stage->anchorMin = {0, 0};
        stage->anchorMax = {1, 1};
        stage->size = {0, 0};
        stage->AddChild(screen->cam);
    }
    void Stop() {
        if (stage) stage->DestroyChildren();
        channel.reset();
        app.reset();
    }

    // Moves the clock on in frames, stopping at every due timer on the way.
    void Run(double seconds) {
        constexpr double kFrame = 1.0 / 32;
        const double end = clock.Now() + seconds;
        for (int guard = 0; guard < 100000; ++guard) {
            double next = std::min(end, clock.Now() + kFrame);
            const double due = loop.NextDueTime();
            if (due >= 0 && due < next) next = std::max(due, clock.Now());
            clock.Set(next);
            loop.Tick();
            if (next >= end) break;
        }
        if (afterRun) afterRun();
    }
    // Plays the recorded events up to the first one for which `stop` is true (that one included).
    std::size_t Play(const Json& deal, std::size_t from, const std::function<bool(const Json&)>& stop) {
        for (std::size_t i = from; i < deal.size(); ++i) {
            const Json& e = deal[i];
            const std::string name = json::Text(e, "event");
            channel->DispatchTableEvent(name, Json::array({e.contains("payload") ? e["payload"] : Json()}));
            if (stop(e)) return i + 1;
            // A bet box's broadcast comes just ahead of its action.
            Run(name == "animationBroadcast" ? 0.1 : name == "timer" ? 0.6 : name == "roundInit" ? 2.0 : 0.9);
        }
        return deal.size();
    }

    // Called after every Run (a window's frame, say).
    std::function<void()> afterRun;

    ManualClock clock;
    MainLoop loop{clock};
    MemoryStore store;
    FakeDevice device;
    ScriptedHttp http{loop};
    MemoryLogger logger;
    std::unique_ptr<CoreApplication> app;
    ViewGamePlayScreen* screen = nullptr;
    NullEmitter emitter;
    NetReceivers receivers;
    std::unique_ptr<TableChannel> channel;
    Element::Ptr stage;
};

}  // namespace mirvo::testing
