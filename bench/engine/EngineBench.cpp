// Hand evaluation and whole bot-played deals, with and without the table records built. The deal without
// records is the peer the one with records is read against.
#include <benchmark/benchmark.h>

#include "mirvo/engine/Bot.h"
#include "mirvo/engine/Table.h"

namespace mirvo::engine {
namespace {

// Times two costs of the engine: judging a hand of cards, and playing a deal from an empty table
// to its end. evaluateHands() and playDeals() hold the loops, and the BM_ functions choose the
// rules, the card count or the records flag. Hands are dealt from seeds 0 to 255 before the timed
// loop, so shuffling is not measured. The count of 256 is a power of two, which lets & 255 wrap
// the index cheaply.
void evaluateHands(benchmark::State& state, HandRules rules, int cards) {
    std::vector<std::vector<Card>> hands;
    for (std::uint64_t seed = 0; seed < 256; ++seed) {
        const std::vector<Card> deck = shuffledDeck(seed);
        hands.emplace_back(deck.begin(), deck.begin() + cards);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(hands[i++ & 255], rules));
    }
}

void BM_EvaluateStandard(benchmark::State& state) {
    evaluateHands(state, HandRules{}, 3);
}
// Same rules as the three-card case; the fourth card is the difference measured.
void BM_EvaluateBestOfFour(benchmark::State& state) {
    evaluateHands(state, HandRules{}, 4);
}
void BM_EvaluateOneWild(benchmark::State& state) {
    HandRules r;
    r.lowestWild = true;
    evaluateHands(state, r, 3);
}

// The fixed seed starts both variants from the same random sequence. Creating the table and
// seating five bots is part of the measured time.
void playDeals(benchmark::State& state, bool records) {
    Rng rng(1);
    std::int64_t deals = 0, requests = 0;
    for (auto _ : state) {
        Table t(TableConfig{}, rng.next());
        t.setEmitEvents(records);
        for (int id = 1; id <= 5; ++id) t.seat({id, id, "bot", "", 1000000});
        t.startDeal(rng.next());
        // The cap of 1000 steps ends the loop even if a deal does not finish.
        for (int step = 0; step < 1000 && t.dealRunning(); ++step) {
            ++requests;
            const int id = t.awaitedPlayerId();
            const BotChoice c = decideBot(t.botView(id), rng);
            // The bot's choice decides which table call is made; a step counts as one request
            // whichever it is.
            if (c.kind == BotChoice::Kind::SeeCards)
                t.seeCards(id);
            else if (c.kind == BotChoice::Kind::AnswerSideShow)
                t.answerSideShow(id, c.accept);
            else
                t.act(id, c.action, c.xFactor);
        }
        ++deals;
    }
    // kIsRate makes the library divide the total by the measured time.
    state.counters["deals/s"] = benchmark::Counter(static_cast<double>(deals), benchmark::Counter::kIsRate);
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
}

void BM_DealWithoutRecords(benchmark::State& state) {
    playDeals(state, false);
}
void BM_DealWithRecords(benchmark::State& state) {
    playDeals(state, true);
}

BENCHMARK(BM_EvaluateStandard);
BENCHMARK(BM_EvaluateBestOfFour);
BENCHMARK(BM_EvaluateOneWild);
BENCHMARK(BM_DealWithoutRecords);
BENCHMARK(BM_DealWithRecords);

}  // namespace
}  // namespace mirvo::engine
