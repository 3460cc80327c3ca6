// Plays one deal with the rules library and writes, in sending order, the table events one seat receives
// (with its card-seen acknowledgement as "card-seen"): the fixtures the table screen is driven by.
//
//   record_table_deal OUTPUT.json [seed]

#include <cstdio>
#include <fstream>
#include <string>

#include "mirvo/engine/Bot.h"
#include "mirvo/engine/Table.h"

using namespace mirvo::engine;

namespace {

constexpr int kMe = 3;  // the recorded seat
// RecordedTable seats its user with this same id, 77, in the same seat 3, so a change to either
// must be made there too and the fixture recorded again.
constexpr std::int64_t kMyUserId = 77;

// Keeps the events whose recipients include the recorded seat, in the order the engine returned
// them. What goes to other seats alone is dropped, so the file holds one player's view.
void Append(Json& out, const Result& r) {
    for (const Outgoing& e : r.events) {
        if (!e.to.includes(kMe)) continue;
        out.push_back({{"event", e.event}, {"payload", e.payload}});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: record_table_deal OUTPUT.json [seed]\n");
        return 2;
    }
    // One seed feeds the table, the deal and the bots' choices, so the same seed plays the same
    // deal again.
    const std::uint64_t seed = argc > 2 ? std::stoull(argv[2]) : 7;
    TableConfig cfg;
    cfg.tableId = 52;
    cfg.isLimit = false;
    cfg.boot = 100;
    cfg.maxBlind = 4;
    Table table(cfg, seed);
    table.seat({1, 101, "Aarav", "GuestProfilePic_1", 48'500});
    table.seat({2, 102, "Diya", "GuestProfilePic_6", 12'300});
    table.seat({kMe, kMyUserId, "Meera", "GuestProfilePic_4", 25'000});
    table.seat({4, 104, "Kabir", "GuestProfilePic_7", 260'000});
    table.seat({5, 105, "Isha", "GuestProfilePic_10", 7'400});

    Json out = Json::array();
    out.push_back({{"event", "tableInit"}, {"payload", table.tableState()}});
    Append(out, table.startDeal(seed));
    Rng rng(seed);
    // The cap bounds the loop should a deal not finish. Looking at cards uses up a step as well.
    for (int step = 0; step < 200 && table.dealRunning(); ++step) {
        const int id = table.awaitedPlayerId();
        BotChoice c = decideBot(table.botView(id), rng);
        Result r;
        if (c.kind == BotChoice::Kind::SeeCards) {
            r = table.seeCards(id);
            Append(out, r);
            if (id == kMe && !r.reply.is_null())
                out.push_back({{"event", "card-seen"}, {"payload", r.reply}});
            // Seeing cards is not a move: no timer is written, and the next step asks the table
            // again whom it awaits.
            continue;
        }
        if (c.kind == BotChoice::Kind::AnswerSideShow) {
            r = table.answerSideShow(id, c.accept);
        } else if (c.kind == BotChoice::Kind::Act) {
            r = table.act(id, c.action, c.xFactor);
        } else {
            r = table.timeout(id);
        }
        // A refused choice becomes a pack, so the deal moves on instead of asking for the same
        // choice again.
        if (!r.ok()) r = table.act(id, ActionWord::Packed, 1);
        if (r.ok() && c.kind == BotChoice::Kind::Act) {
            // The acting client broadcasts its bet box before it sends the action.
            for (const LedgerEntry& l : r.ledger) {
                if (l.kind == LedgerKind::Bet)
                    out.push_back({{"event", "animationBroadcast"},
                                   {"payload",
                                    {{"playerIndex", l.playerId},
                                     {"animationType", "BetAmountBoxAnim"},
                                     {"animData", {{"betAmount", l.amount}}}}}});
            }
        }
        Append(out, r);
        // Read after the move was applied, so the payload describes the wait that follows it. The
        // move that ends the deal gets none.
        if (table.dealRunning()) out.push_back({{"event", "timer"}, {"payload", table.timerPayload()}});
    }
    std::ofstream f(argv[1]);
    f << out.dump(1) << "\n";
    // A file that could not be opened leaves the stream failed, which gives exit code 1; 2 means a
    // missing argument.
    return f ? 0 : 1;
}
