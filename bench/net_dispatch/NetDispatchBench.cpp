// Run: build/<dir>/bench/net_dispatch/bench_net_dispatch
// Events per second for a recorded stream of table events (a few deals at a five-seat table):
//   Dispatch          - parsed events decoded into typed events and handed to a table sink
//   DecodeAndDispatch - text frames through the packet codec, then dispatched
//   ThroughManager    - text frames through a connection manager on a scripted transport to the handlers
// plus CodecOnly, the packet codec alone on the same frames in the same run, as the reference the three rates
// are read against (Dispatch with debug_log:1 also writes every receive line).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BusyTable.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/model/TableUpdate.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/protocol/SocketIo.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"

namespace {

using mirvo::Json;

// A table sink that only keeps the table state, merged with the model's functions.
struct NullTable : mirvo::TableEventSink {
    // Full records replace this state and partial events are merged into it, so a pass depends on
    // the order of the stream. The next tableInit or roundInit starts it afresh, which lets the
    // same stream be replayed without the state drifting.
    mirvo::model::TableState state;
    void OnTableInit(const mirvo::model::TableInitEvent& e) override { state = e.state; }
    void OnRoundInit(const mirvo::model::RoundInitEvent& e) override { state = e.state; }
    void OnAction(const mirvo::model::ActionEvent& e) override { state = mirvo::model::Merge(state, e); }
    void OnRecalculate(const mirvo::model::RecalculateEvent& e) override {
        state = mirvo::model::ApplyRecalculate(state, e);
    }
    // The empty handlers add next to nothing, so for these events the time measured is that of
    // decoding and routing.
    void OnTimer(const mirvo::model::TimerEvent&) override {}
    void OnRoundComplete(const mirvo::model::RoundCompleteEvent& e) override {
        state = mirvo::model::Merge(state, e.update);
    }
    void OnSideShowRequest(const mirvo::model::SideShowRequestEvent&) override {}
    void OnSideShowResponse(const mirvo::model::SideShowResponseEvent&) override {}
    void OnSideShowClose() override {}
    void OnCardSeen(const mirvo::model::CardSeenEvent&) override {}
    void OnCardSeenPlayer(const mirvo::model::CardSeenPlayerEvent&) override {}
    void OnAllCards(const mirvo::model::AllCardsEvent&) override {}
    void OnTableCards(const mirvo::model::TableCardsEvent&) override {}
    void OnSetCards(const mirvo::model::SetCardsEvent&) override {}
    void OnFaceUp(const mirvo::model::FaceUpEvent&) override {}
    void OnSeatInResponse(const mirvo::model::SeatInResponseEvent&) override {}
    void OnSeatInBroadcast(const mirvo::model::SeatInBroadcastEvent&) override {}
    void OnStandUpUser(const mirvo::model::LeftTableEvent&) override {}
    void OnLeave(const mirvo::model::LeftTableEvent&) override {}
    void OnLeaveSwitchedPlayer(const mirvo::model::LeaveSwitchedPlayerEvent&) override {}
    void OnAutoPackedExitUser(const mirvo::model::SeatLostEvent&) override {}
    void OnUiStandup(const mirvo::model::SeatLostEvent&) override {}
    void OnChat(const mirvo::model::ChatEvent&) override {}
    void OnAnimationBroadcast(const mirvo::model::AnimationBroadcastEvent&) override {}
    void OnDealerMsg(const mirvo::model::DealerMsgEvent&) override {}
    void OnOpenVariationPopup(const mirvo::model::OpenVariationPopupEvent&) override {}
    void OnVariationPopupTimer(const mirvo::model::VariationPopupTimerEvent&) override {}
    void OnCloseVariationPopup() override {}
    void OnChangedVariation(const mirvo::model::ChangedVariationEvent&) override {}
    void OnNotEnoughBalance() override {}
    void OnPurchaseChips(const mirvo::model::PurchaseChipsEvent&) override {}
    void OnTableConnectionLost() override {}
    void OnSignOutLeavesTable() override {}
    void OnSignedOut() override {}
};

// Events of a few deals, as [name, payload] pairs in arrival order.
std::vector<std::pair<std::string, Json>> RecordedEvents() {
    // Builds 197 events: one tableInit, then four deals of 49. A deal has roundInit, 36 events
    // from the twelve turns (timer, animation, action), 4 cardSeenPlayer, 3 chat, 2 dealerMsg and
    // 3 closing events.
    std::vector<std::pair<std::string, Json>> events;
    const auto& names = mirvo::bench::kBusyTableNames;
    const Json record = mirvo::bench::BusyTableRecord(1);
    events.emplace_back("tableInit", record);
    for (int deal = 0; deal < 4; ++deal) {
        events.emplace_back("roundInit", record);
        for (int turn = 0; turn < 12; ++turn) {
            // Turns go round the five seats: turn 4 is player 5, and the next to act is 5 % 5 + 1
            // = 1.
            const int who = turn % 5 + 1;
            events.emplace_back("timer", Json{{"playerId", who}, {"timer", 15}});
            events.emplace_back("animationBroadcast", Json{{"playerIndex", who},
                                                           {"animationType", "BetAmountBoxAnim"},
                                                           {"animData", Json{{"betAmount", 100.0}}}});
            Json update = Json::object();
            update["actionPlayerId"] = who;
            update["currentPlayerId"] = who % 5 + 1;
            // Continues from the record's potValue of 250: 350 after turn 0, 1450 after turn 11.
            // The next roundInit sets it back.
            update["potValue"] = 250 + (turn + 1) * 100;
            update["players"] = Json::object();
            // Holds just the acting player, and just raise within computeVal, so Merge() has to
            // work with a partial update.
            update["players"][std::to_string(who)] = Json{{"lastAction", "Chaal"},
                                                          {"balance", 99000 - turn * 100},
                                                          {"computeVal", Json{{"raise", 400}}}};
            events.emplace_back("action", update);
            if (turn % 3 == 0) events.emplace_back("cardSeenPlayer", Json{{"playerId", who}});
            if (turn % 4 == 0) {
                events.emplace_back("chat", Json{{"senderPlayerIndex", who},
                                                 {"senderUserName", names[who - 1]},
                                                 {"message", "good luck everyone"}});
            }
            if (turn % 6 == 0) {
                events.emplace_back("dealerMsg", Json{{"msg", "@@_has_left_table"},
                                                      {"name1", names[who - 1]},
                                                      {"name2", ""},
                                                      {"isDisplayOnTop", false}});
            }
        }
        events.emplace_back("roundComplete", Json{{"currentPlayerId", deal % 5 + 1}, {"potValue", 0}});
        events.emplace_back("allCards", Json{{"cards", Json::object()}});
        // This event makes the client send a reply, so ThroughManager also measures some outgoing
        // traffic.
        events.emplace_back("packPing", Json::object());
    }
    return events;
}

std::vector<std::string> RecordedFrames() {
    std::vector<std::string> frames;
    for (const auto& [name, payload] : RecordedEvents()) {
        // The namespace must match the one ThroughManager joins. An event that cannot be encoded
        // is left out, and the frame benchmarks count the frames that remain.
        auto frame = mirvo::protocol::EventFrame("/table-52", name, Json::array({payload}));
        if (frame) frames.push_back(*frame);
    }
    return frames;
}

// A client core with the table catalogue and a screen that does nothing.
struct Core {
    // Declaration order matters here: the loop is built on the clock and http on the loop, and the
    // services are in place before app and net are made from them.
    mirvo::testing::ManualClock clock;
    mirvo::MainLoop loop{clock};
    mirvo::testing::MemoryStore store;
    mirvo::testing::FakeDevice device;
    mirvo::testing::ScriptedHttp http{loop};
    mirvo::testing::MemoryLogger logger;
    std::unique_ptr<mirvo::CoreApplication> app;
    mirvo::socketio::testing::ScriptedTransportFactory transports;
    std::unique_ptr<mirvo::MySocketManager> net;
    NullTable table;

    Core() {
        // If the file cannot be loaded, a default ClientConfig is used and the run goes on.
        auto config =
            mirvo::ClientConfig::LoadFile(std::string(MIRVO_SOURCE_DIR) + "/assets/config/client.json");
        app = std::make_unique<mirvo::CoreApplication>(
            mirvo::CoreServices{loop, store, device, http, logger, config.value_or(mirvo::ClientConfig{}),
                                std::string(MIRVO_SOURCE_DIR) + "/assets"});
        app->Start();
        auto& g = app->globals();
        // Makes the client player 1 of the busy table, whose user id is 70 + 1 = 71.
        g.myUserId = 71;
        g.seating.SeatAssigned(1);
        g.isChatMessageOn = true;
        g.currentScreenName = mirvo::ScreenName::GamePlayScreen;
        net = std::make_unique<mirvo::MySocketManager>(g, transports.Factory());
        // The manager gets a plain pointer to the sink, which Core owns, so the sink must outlive
        // the manager.
        net->receivers.table = &table;
    }
    // Members are destroyed in reverse order, which would take table before net. Resetting net
    // first means it goes while its sink, the transports and the app's globals still exist, and
    // app follows while its services do.
    ~Core() {
        net.reset();
        app.reset();
    }
};

// One iteration replays the whole stream, so 10 iterations over 197 events count as 1,970.
void Report(benchmark::State& state, std::size_t events) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events));
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * events), benchmark::Counter::kIsRate);
}

// Stops at the decoded frame: no conversion to an event, no typed decoding and no sink. That makes
// it the floor for the benchmarks that start from text.
void CodecOnly(benchmark::State& state) {
    const auto frames = RecordedFrames();
    for (auto _ : state) {
        for (const auto& f : frames) {
            auto decoded = mirvo::protocol::DecodeFrame(f);
            benchmark::DoNotOptimize(decoded);
        }
    }
    Report(state, frames.size());
}

void Dispatch(benchmark::State& state) {
    Core core;
    core.app->globals().debugUser = state.range(0) ? "Y" : "";
    std::vector<std::pair<std::string, Json>> events;
    // Payloads are wrapped in their argument arrays before timing starts, as DispatchTableEvent()
    // takes the argument list and not the bare payload.
    for (auto& [name, payload] : RecordedEvents()) events.emplace_back(name, Json::array({payload}));
    for (auto _ : state) {
        for (const auto& [name, args] : events)
            benchmark::DoNotOptimize(core.net->DispatchTableEvent(name, args));
        // Keeps the debug log from growing without end. The size is compared with 16,777,216 once
        // per pass, so it can go over by what one pass writes.
        if (core.app->globals().sbLog.size() > (1u << 24)) core.app->globals().sbLog.clear();
    }
    Report(state, events.size());
}

void DecodeAndDispatch(benchmark::State& state) {
    Core core;
    const auto frames = RecordedFrames();
    for (auto _ : state) {
        for (const auto& f : frames) {
            auto decoded = mirvo::protocol::DecodeFrame(f);
            if (!decoded || !decoded->packet) continue;
            // Moves the packet out, which is fine because the frame is decoded anew on the next
            // pass.
            auto event = mirvo::protocol::ToEvent(std::move(*decoded->packet));
            if (!event) continue;
            benchmark::DoNotOptimize(core.net->DispatchTableEvent(event->name, event->args));
        }
    }
    Report(state, frames.size());
}

// The connection is brought up before timing: the manager is created and given its namespace, and
// a tick runs the loop before the transport is fetched. The handshake and the namespace's connect
// packet follow, each with its own tick, so that the client has handled one step before the next
// arrives.
void ThroughManager(benchmark::State& state) {
    Core core;
    core.net->CreateLocalSocketManager();
    core.net->SetNamespaceForSocket("/table-52");
    core.loop.Tick();
    auto& conn = *core.transports.last();
    conn.Handshake();
    core.loop.Tick();
    // A Socket.IO connect packet: 4 is an Engine.IO message, 0 is connect, then the namespace up
    // to the comma.
    conn.ServerText("40/table-52,");
    core.loop.Tick();
    const auto frames = RecordedFrames();
    for (auto _ : state) {
        for (const auto& f : frames) conn.ServerText(f);
        // Runs once per pass, after the whole stream has been delivered, and not once per frame.
        core.loop.Tick();
        // Emptied on each pass so that the record of sent frames does not grow with the iteration
        // count.
        conn.sent.clear();  // the replies to packPing
    }
    Report(state, frames.size());
}

}  // namespace

BENCHMARK(CodecOnly);
// Registers two runs; the argument reaches Dispatch() as state.range(0), and the difference
// between them is the cost of the log.
BENCHMARK(Dispatch)->Arg(0)->Arg(1)->ArgName("debug_log");
BENCHMARK(DecodeAndDispatch);
BENCHMARK(ThroughManager);

BENCHMARK_MAIN();
