/*
 * Tests the table engine by long random play instead of fixed hands. Soak opens one session after
 * another; a session creates a Table, seats players, starts deals and passes each started deal to
 * play, which sends requests until a round end comes back. The choices come from one seeded
 * generator, so a failure can be repeated from its seed, and adding or moving a draw changes
 * everything after it. Tally counts what happened, so that the test can also demand that the rarer
 * paths were reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "mirvo/engine/Bot.h"
#include "mirvo/engine/Table.h"

namespace mirvo::engine {
namespace {

#ifndef MIRVO_ENGINE_DEFAULT_DEALS
// The build can define another count; this one applies only if it does not.
#define MIRVO_ENGINE_DEFAULT_DEALS 10000
#endif

// Deals to play; MIRVO_ENGINE_DEALS overrides the default.
int dealCount() {
    if (const char* env = std::getenv("MIRVO_ENGINE_DEALS")) {
        // atoi gives 0 for text that is not a number, so such a value falls back to the default,
        // as zero and negative counts do.
        const int n = std::atoi(env);
        if (n > 0) return n;
    }
    return MIRVO_ENGINE_DEFAULT_DEALS;
}

struct Tally {
    std::map<std::string, int> seen;  // what happened, for the coverage checks
    void add(const std::string& what) { ++seen[what]; }
    int operator[](const std::string& what) const {
        // Looks up with find, since the map's own operator[] would insert a missing name and
        // cannot be used on a const object. An event that did not happen counts 0.
        auto it = seen.find(what);
        return it == seen.end() ? 0 : it->second;
    }
};

// Plays random deals on random tables with bots, random refusable requests, timeouts, leaving and chip
// grants, and checks the chip invariants after every request. `digest` collects everything sent, for replay
// checks.
class Soak {
  public:
    // An emitEvery of 25 turns events on for every 25th deal, and 0 turns them off.
    Soak(std::uint64_t seed, int emitEvery) : rng_(seed), emitEvery_(emitEvery) {}

    void run(int deals) {
        while (played_ < deals && !::testing::Test::HasFatalFailure()) session(deals);
    }

    Tally tally;
    std::string digest;

  private:
    TableConfig randomConfig() {
        TableConfig c;
        c.isLimit = rng_.chance(0.5);
        // below(20) gives 0 to 19, so the boot runs from 10 to 200 in tens. The limits that follow
        // are multiples of it or are left at 0.
        c.boot = 10 * static_cast<Chips>(1 + rng_.below(20));
        c.maxBlind = static_cast<int>(rng_.below(5));  // 0 = no limit
        c.maxBet = rng_.chance(0.6) ? c.boot * static_cast<Chips>(2 + rng_.below(60)) : 0;
        c.maxChaal = rng_.chance(0.3) ? c.boot * static_cast<Chips>(2 + rng_.below(100)) : 0;
        c.potLimit = rng_.chance(0.5) ? c.boot * static_cast<Chips>(5 + rng_.below(200)) : 0;
        c.maxXFactor = 1 + static_cast<int>(rng_.below(5));
        c.autoPackLimit = 1 + static_cast<int>(rng_.below(3));
        return c;
    }

    void seatSomeone(Table& t) {
        const int id = 1 + static_cast<int>(rng_.below(kSeatCount));
        // Three in ten players come with only 1 to 4 boots, so that balances run short during
        // play. The others bring 0 to 299 boots, and one in ten of the total is then cut to less
        // than a single boot.
        Chips balance =
            t.config().boot * static_cast<Chips>(rng_.chance(0.3) ? 1 + rng_.below(4) : rng_.below(300));
        if (rng_.chance(0.1))
            balance = static_cast<Chips>(rng_.below(static_cast<std::uint64_t>(t.config().boot)));
        const Result r = t.seat({id, nextUser_++, "u", "GuestProfilePic_1", balance});
        // The chosen seat may be taken or the balance refused. Only an accepted player brings
        // chips to the table.
        if (r.ok()) in_ += balance;
        check(t, r);
    }

    void session(int deals) {
        Table t(randomConfig(), rng_.next());
        // The chip account belongs to one table, so it starts again with each session.
        in_ = out_ = 0;
        base_ = t.totalChips();
        const auto& catalogue = t.config().catalogue;
        for (int d = 0; d < 20 && played_ < deals; ++d) {
            // Makes at least two attempts, then goes on by the toss of a coin up to five seated
            // players or 20 attempts. A table may therefore have too few players, which the code
            // below expects.
            for (int tries = 0; tries < 20 && t.seatedIds().size() < 5 && (tries < 2 || rng_.chance(0.5));
                 ++tries)
                seatSomeone(t);
            // played_ has not been raised for this deal yet, so the first deal, number 0, is among
            // those that emit.
            const bool emit = emitEvery_ > 0 && played_ % emitEvery_ == 0;
            t.setEmitEvents(emit);
            const std::string code = catalogue[rng_.below(catalogue.size())].variationCode;
            const Result start = t.startDeal(rng_.next(), code);
            check(t, start);
            if (!start.ok()) {
                // Too few players is the only acceptable reason for a refusal here. The attempt
                // does not count as a played deal but uses up one of the session's 20 rounds.
                ASSERT_EQ(start.refusal, Refusal::NotEnoughPlayers);
                tally.add("not enough players");
                continue;
            }
            ++played_;
            tally.add("variation " + code);
            // Right after the start the pot holds one boot per active player: 4 players at a boot
            // of 50 make 200.
            ASSERT_EQ(t.pot(), t.config().boot * static_cast<Chips>(t.activeIds().size()));
            play(t, emit);
            // A failed ASSERT in play only returns from play, so the session has to stop by
            // itself.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    void play(Table& t, bool emit) {
        // The bound turns a deal that never finishes into a failure instead of a hanging test.
        for (int step = 0; step < 2000; ++step) {
            const int awaited = t.awaitedPlayerId();
            // While a deal runs somebody must be awaited; 0 means nobody, and the deal could not
            // go on.
            ASSERT_NE(awaited, 0) << last_ << "\n" << t.tableState().dump();
            const double roll = rng_.unit();
            Result r;
            // One draw picks the kind of step: 4% random requests, 2% timeouts, 1% leaving, 0.5%
            // chip grants, and the remaining 92.5% a regular bot move.
            if (roll < 0.04) {
                r = garbage(t);
            } else if (roll < 0.06) {
                // The phase is read before the timeout, because the request itself can change it.
                const bool pending = t.phase() == Phase::SideShowPending;
                r = t.timeout(awaited);
                ASSERT_TRUE(r.ok()) << refusalName(r.refusal);
                tally.add(pending ? "timeout side show" : "timeout");
            } else if (roll < 0.07) {
                const std::vector<int> seated = t.seatedIds();
                const int who = seated[rng_.below(seated.size())];
                // The balance goes with the player, so it has to be read before unseat.
                const Chips balance = t.player(who)->balance;
                r = t.unseat(who, static_cast<LeaveKind>(rng_.below(3)));
                ASSERT_TRUE(r.ok());
                out_ += balance;
                tally.add("leave");
            } else if (roll < 0.075) {
                const std::vector<int> seated = t.seatedIds();
                const Chips amount = static_cast<Chips>(rng_.below(1000));
                r = t.addChips(seated[rng_.below(seated.size())], amount);
                ASSERT_TRUE(r.ok());
                in_ += amount;
            } else {
                r = bot(t, awaited);
            }
            last_ = refusalName(r.refusal);
            // in_ and out_ must be up to date by now, since check compares the table's chips with
            // them.
            check(t, r);
            if (emit) inspect(r);
            // The engine only reports players who are due to stand up; the caller has to unseat
            // them.
            for (int id : r.standUpDue) {
                tally.add("stand up due");
                const Chips balance = t.player(id)->balance;
                const Result out = t.unseat(id, LeaveKind::AutoPacked);
                ASSERT_TRUE(out.ok());
                out_ += balance;
                check(t, out);
                // Unseating a player can itself end the deal. Going on after that would find
                // nobody awaited.
                if (out.roundEnd) return ended(t, out);
            }
            if (r.roundEnd) return ended(t, r);
            if (!t.dealRunning()) FAIL() << "deal stopped without a round end";
        }
        FAIL() << "deal did not end";
    }

    Result bot(Table& t, int awaited) {
        const BotChoice c = decideBot(t.botView(awaited), rng_);
        Result r;
        switch (c.kind) {
            case BotChoice::Kind::Wait:
                ADD_FAILURE() << "the awaited bot waits";
                return r;
            case BotChoice::Kind::SeeCards:
                r = t.seeCards(awaited);
                tally.add("see");
                break;
            case BotChoice::Kind::AnswerSideShow:
                r = t.answerSideShow(awaited, c.accept);
                tally.add(c.accept ? "side show accepted" : "side show declined");
                break;
            case BotChoice::Kind::Act:
                r = t.act(awaited, actionWordText(c.action), c.xFactor);
                tally.add(std::string("act ") + actionWordText(c.action) + (c.xFactor > 1 ? " x" : ""));
                break;
        }
        // decideBot works from the table's own view for this player, so a refusal means that the
        // two disagree about what is allowed.
        EXPECT_TRUE(r.ok()) << "bot request refused: " << refusalName(r.refusal);
        return r;
    }

    // A request that may or may not be valid: any player id, any word, any multiple.
    Result garbage(Table& t) {
        static const char* words[] = {"packed", "blind", "chaal", "raise", "show", "side-show", "fold", ""};
        // Half of the requests use the awaited player, so that some get past the turn check. The
        // others draw 0 to kSeatCount + 1, which includes a number beyond each end of the seats.
        const int id = rng_.chance(0.5) ? t.awaitedPlayerId() : static_cast<int>(rng_.below(kSeatCount + 2));
        // The full state is compared for about one request in twenty, the chip total for each
        // refused one.
        const bool sample = rng_.chance(0.05);
        const Json before = sample ? t.tableState() : Json();
        const Chips total = t.totalChips();
        Result r;
        switch (rng_.below(4)) {
            case 0:
                r = t.answerSideShow(id, rng_.chance(0.5));
                break;
            case 1:
                r = t.timeout(id);
                break;
            case 2:
                r = t.seeCards(id);
                break;
            default: {
                // Mostly the raise, which is the stake most often beyond a short balance.
                const char* word = rng_.chance(0.5) ? "raise" : words[rng_.below(8)];
                // The multiple runs from -1 to 6, so zero and negative values are tried too.
                r = t.act(id, word, static_cast<int>(rng_.below(8)) - 1);
            }
        }
        if (!r.ok()) {
            tally.add(std::string("refused ") + refusalName(r.refusal));
            EXPECT_TRUE(r.events.empty());
            EXPECT_TRUE(r.ledger.empty());
            EXPECT_EQ(t.totalChips(), total);
            if (sample) {
                EXPECT_EQ(t.tableState(), before) << "a refused request changed the table";
            }
        } else {
            // A random request can happen to be valid. It then counts as a normal move, and play
            // handles its result like any other.
            tally.add("garbage accepted");
        }
        return r;
    }

    void check(const Table& t, const Result& r) {
        // A refusal without a name of its own would show up as "unknown".
        EXPECT_STRNE(refusalName(r.refusal), "unknown");
        // The table must hold its starting chips plus those brought in less those taken away: 0 +
        // 5000 - 1200 leaves 3800. The pot is part of the total, so a bet moves chips without
        // changing it.
        EXPECT_EQ(t.totalChips(), base_ + in_ - out_) << "chips appeared or vanished";
        EXPECT_GE(t.pot(), 0);
        for (int id : t.seatedIds()) {
            EXPECT_GE(t.player(id)->balance, 0) << "negative balance";
        }
        if (!r.ok()) {
            EXPECT_TRUE(r.events.empty() && r.ledger.empty() && !r.roundEnd);
        }
    }

    void ended(const Table& t, const Result& r) {
        // The callers pass only results that carry a round end, so it can be read without a check.
        const RoundEnd& end = *r.roundEnd;
        Chips paidIn = 0, paidOut = 0, won = 0;
        // The pot is confirmed from three sides: boots and bets paid in, wins paid out in the
        // ledger, and the amounts in the winners list.
        for (const LedgerEntry& e : t.dealLedger()) {
            if (e.kind == LedgerKind::Boot || e.kind == LedgerKind::Bet) paidIn += e.amount;
            if (e.kind == LedgerKind::Win) paidOut += e.amount;
        }
        for (const Winner& w : end.winners) won += w.amount;
        EXPECT_EQ(paidIn, end.pot) << "the pot is what was put in";
        EXPECT_EQ(paidOut, end.pot) << "every deal pays out exactly its pot";
        EXPECT_EQ(won, end.pot);
        ASSERT_FALSE(end.winners.empty());
        if (end.winners.size() > 1) {
            tally.add("split pot");
            // No share may be more than one chip below the first winner's: a pot of 100 split
            // three ways can be 34, 33 and 33.
            for (const Winner& w : end.winners) EXPECT_LE(end.winners.front().amount - w.amount, 1);
        }
        EXPECT_EQ(t.pot(), 0);
        EXPECT_EQ(t.phase(), Phase::Finished);
        tally.add(end.showdown ? "showdown" : "won by packs");
    }

    void inspect(const Result& r) {
        // Called only for deals that emit. The digest takes in name and payload in the order sent,
        // so a change in either shows up in the replay test.
        for (const Outgoing& o : r.events) {
            digest += o.event;
            digest += o.payload.dump();
            // Cards are private until the round ends: a player's own go to named recipients only,
            // and those of a side show to exactly two players.
            if (o.event == "card-seen") {
                EXPECT_EQ(o.to.kind, Recipients::Kind::Only);
            }
            if (o.event == "side-show-server-response" && !o.payload["cards"].empty()) {
                EXPECT_EQ(o.to.kind, Recipients::Kind::Only);
                EXPECT_EQ(o.to.players.size(), 2u);
            }
            if (o.event == "action" || o.event == "roundInit") {
                if (!o.payload.contains("players")) continue;
                for (auto it = o.payload["players"].begin(); it != o.payload["players"].end(); ++it)
                    EXPECT_FALSE(it->contains("cards")) << "cards in a public record before the round end";
            }
        }
    }

    std::string last_;
    Rng rng_;
    int emitEvery_;
    int played_ = 0;
    // Goes up with each attempt, even a refused one, so no two players share a user id.
    std::int64_t nextUser_ = 1;
    Chips base_ = 0, in_ = 0, out_ = 0;
};

TEST(EngineProperty, RandomDealsKeepEveryChip) {
    Soak soak(20261223, 25);
    soak.run(dealCount());
    const Tally& t = soak.tally;
    // These checks need enough deals. With a small MIRVO_ENGINE_DEALS a variation or a rare event
    // such as "split pot" may not come up, and the test fails for that reason alone.
    for (const Variation& v : builtInVariations())
        EXPECT_GT(t["variation " + v.variationCode], 0) << v.variationCode;
    for (const char* what :
         {"showdown", "won by packs", "split pot", "side show accepted", "side show declined", "timeout",
          "leave", "see", "act raise", "act blind", "act chaal", "act show", "act side-show", "act packed",
          "stand up due", "refused not_your_turn", "refused unknown_action", "refused invalid_x_factor",
          "refused not_enough_balance"})
        EXPECT_GT(t[what], 0) << what;
    if (std::getenv("MIRVO_ENGINE_TALLY"))
        for (const auto& [what, n] : t.seen) std::printf("%8d  %s\n", n, what.c_str());
}

TEST(EngineProperty, SameSeedReplaysTheSameDeals) {
    // A hundredth of the deals is enough here, but at least 20: the default of 10000 gives 100.
    const int deals = std::max(20, dealCount() / 100);
    // With an interval of 1 each deal emits, so the digests cover the whole run.
    Soak a(77, 1), b(77, 1);
    a.run(deals);
    b.run(deals);
    EXPECT_FALSE(a.digest.empty());
    EXPECT_EQ(a.digest, b.digest);
    Soak c(78, 1);
    c.run(deals);
    // Another seed must give another digest; otherwise the equality above would say nothing about
    // the play.
    EXPECT_NE(a.digest, c.digest);
}

}  // namespace
}  // namespace mirvo::engine
