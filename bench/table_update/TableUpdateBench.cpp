// Run: build/<dir>/bench/table_update/bench_table_update
// The cost of one `action` update at a busy five-seat table, from the decoded event to the drawn screen:
//   ScreenAction - the real table channel and table screen: the update merged into the table state, the
//                  seats, stakes, pot and action panel redrawn, then one frame of the loop
//   JsonMerge    - the reference in the same run: the same update merged into a held JSON record by a
//                  bare key-by-key merge, nothing drawn
// ScreenAction reports `vs_json_merge`, its time per update over JsonMerge's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BusyTable.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace {

using mirvo::Json;

constexpr int kSeats = mirvo::bench::kBusyTableSeats;
constexpr int kUpdates = 40;  // distinct updates cycled through, so no update repeats the one before

// Some players have seen their cards; the user may ask for a side show.
Json TableRecord() {
    return mirvo::bench::BusyTableRecord(2, [](int id, Json& seat) {
        seat["isCardSeen"] = id % 2 == 0;
        seat["isSideShowPossible"] = id == 1;
    });
}

// Each update: one player stakes, his balance and the pot move, the turn passes on (to the user every
// fifth time, which opens his action panel).
std::vector<Json> Updates() {
    std::vector<Json> out;
    for (int k = 0; k < kUpdates; ++k) {
        const int who = k % kSeats + 1;
        Json update = Json::object();
        update["actionPlayerId"] = who;
        update["currentPlayerId"] = who % kSeats + 1;
        update["potValue"] = 250 + (k + 1) * 100;
        update["players"] = Json::object();
        update["players"][std::to_string(who)] =
            Json{{"lastAction", k % 3 ? "Chaal" : "Blind"},
                 {"balance", 99000 - k * 100},
                 {"computeVal", Json{{"raise", 200 + (k % 4) * 100}, {"chaal", 100 + (k % 2) * 100}}}};
        out.push_back(update);
    }
    return out;
}

struct NoEmitter : mirvo::MessageEmitter {
    void Emit(mirvo::Channel, std::string_view, std::optional<Json>,
              std::optional<mirvo::AckHandler>) override {}
    bool HasSocket(mirvo::Channel) const override { return true; }
};

struct Channel : mirvo::TableChannelMessages {
    using TableChannelMessages::TableChannelMessages;
    void DisconnectMySocket() override {}
    void SetNamespaceForSocket(const std::string&) override {}
};

// A client core with the real table screen at a table of five, the user on seat 1.
struct Table : mirvo::testing::FakePlatform {
    std::unique_ptr<mirvo::CoreApplication> app;
    mirvo::ViewGamePlayScreen* screen = nullptr;
    NoEmitter emitter;
    mirvo::NetReceivers receivers;
    std::unique_ptr<Channel> channel;

    Table() {
        auto config =
            mirvo::ClientConfig::LoadFile(std::string(MIRVO_SOURCE_DIR) + "/assets/config/client.json");
        app = std::make_unique<mirvo::CoreApplication>(
            mirvo::CoreServices{loop, store, device, http, logger, config.value_or(mirvo::ClientConfig{}),
                                std::string(MIRVO_SOURCE_DIR) + "/assets"});
        screen = &app->Add<mirvo::ViewGamePlayScreen>(*app);
        app->Start();
        auto& g = app->globals();
        g.myLangCode = "en";
        g.myCurrency = "$";
        g.myUserId = 71;
        g.myUserName = "Meera";
        g.wallet.Hold(101000);
        g.seating.JoinedTable(52, 1);
        g.currGameIsLimitTable = false;
        g.isChatMessageOn = true;
        g.currentScreenName = mirvo::ScreenName::GamePlayScreen;
        receivers.table = screen;
        channel = std::make_unique<Channel>(g, emitter, receivers);
        screen->net = channel.get();
        screen->random = [](int) { return 0; };
        screen->Show();
        Event("tableInit", TableRecord());
        Event("roundInit", TableRecord());
        Event("recalculate", Json{{"currentPlayerId", 2}, {"potValue", 250}});
        Frames(120);  // the boot collection and the dealing run out
    }
    ~Table() {
        channel.reset();
        app.reset();
    }
    void Event(std::string_view name, const Json& payload) {
        channel->DispatchTableEvent(name, Json::array({payload}));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) mirvo::testing::Advance(clock, loop, 1.0 / 60);
    }
};

// The bare merge the reference runs: every key overwrites, seats merged field by field.
void MergeJson(Json& held, const Json& update) {
    for (auto it = update.begin(); it != update.end(); ++it) {
        if (it.key() != "players" || !it.value().is_object()) {
            held[it.key()] = it.value();
            continue;
        }
        for (auto p = it.value().begin(); p != it.value().end(); ++p) {
            Json& entry = held["players"][p.key()];
            for (auto f = p.value().begin(); f != p.value().end(); ++f) entry[f.key()] = f.value();
        }
    }
}

double g_jsonMergeNs = 0;

void JsonMerge(benchmark::State& state) {
    const std::vector<Json> updates = Updates();
    Json held = TableRecord();
    std::size_t k = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        MergeJson(held, updates[k]);
        k = (k + 1) % updates.size();
        benchmark::DoNotOptimize(held);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) g_jsonMergeNs = ns / static_cast<double>(state.iterations());
    state.counters["ns_per_update"] = g_jsonMergeNs;
}

void ScreenAction(benchmark::State& state) {
    Table table;
    const std::vector<Json> updates = Updates();
    std::vector<Json> args;
    for (const Json& u : updates) args.push_back(Json::array({u}));
    // The table must be live: five seats drawn and the update reaching the acting seat's balance.
    table.channel->DispatchTableEvent("action", args[0]);
    const mirvo::Element* seats = table.screen->Find("seats");
    int seated = 0;
    for (std::size_t i = 0; seats && i < seats->children().size(); ++i)
        seated += seats->Child(i)->name.find_first_not_of("0123456789") == std::string::npos ? 1 : 0;
    const mirvo::Element* mine =
        seats && seats->Child(0) ? seats->Child(0)->Find("userTotalChipsAmount") : nullptr;
    if (seated != kSeats || !mine || !mine->text || mine->text->text.find("99,000") == std::string::npos) {
        state.SkipWithError("the table screen did not draw the table");
        return;
    }
    std::size_t k = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.channel->DispatchTableEvent("action", args[k]));
        mirvo::testing::Advance(table.clock, table.loop, 1.0 / 60);
        k = (k + 1) % args.size();
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double per = state.iterations() > 0 ? ns / static_cast<double>(state.iterations()) : 0;
    state.counters["ns_per_update"] = per;
    state.counters["vs_json_merge"] = g_jsonMergeNs > 0 ? per / g_jsonMergeNs : 0;
}

}  // namespace

BENCHMARK(JsonMerge);
BENCHMARK(ScreenAction)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
