/*
 * Picks one move for a computer-played seat. decideBot turns the view into a hand worth between 0
 * and 1 with botHandWorth, then walks a fixed list of tests in which the first that holds decides,
 * with chance from the passed Rng mixed in. Nothing here changes a table; the caller has to carry
 * out the returned choice.
 */
#include "mirvo/engine/Bot.h"

#include <algorithm>

namespace mirvo::engine {

double botHandWorth(const BotView& view) {
    const HandRules& rules = view.rules;
    if (!view.seen || view.ownCards.empty()) {
        // One open card each, own card unknown: the higher the others' cards, the worse the outlook.
        if (rules.ranking == Ranking::SingleCard && !view.othersOpenCards.empty()) {
            int best = 0;
            for (const auto& cards : view.othersOpenCards)
                for (const Card& c : cards) best = std::max(best, c.rank);
            // An ace (14) among the others gives 0, an 8 gives 0.5 and nothing above a 2 gives 1.
            return 1.0 - (best - 2) / 12.0;
        }
        return 0.5;
    }
    const HandValue v = evaluate(view.ownCards, rules);
    double worth = 0.5;
    switch (rules.ranking) {
        case Ranking::Standard:
            // A type value of 1 maps to 0.1 and 6 to 0.9; Muflis mirrors the scale because its low
            // types win.
            worth = (static_cast<int>(v.type) - 1) / 5.0 * 0.8 + 0.1;
            break;
        case Ranking::Muflis:
            worth = (6 - static_cast<int>(v.type)) / 5.0 * 0.8 + 0.1;
            break;
        case Ranking::Points999:
            worth = v.displayValue / 999.0;
            break;
        case Ranking::SingleCard:
            worth = (v.strength - 2) / 12.0;
            break;
    }
    // evaluate has already taken the burst penalty off strength, so a burst single card is far
    // below 0 here and is clamped to 0.
    if (v.burst) worth *= 0.2;
    return std::clamp(worth, 0.0, 1.0);
}

BotChoice decideBot(const BotView& view, Rng& rng) {
    BotChoice c;
    if (!view.inDeal) return c;
    const double worth = botHandWorth(view);
    if (view.mustAnswerSideShow) {
        c.kind = BotChoice::Kind::AnswerSideShow;
        c.accept = worth >= 0.45 || rng.chance(0.3);
        return c;
    }
    if (!view.myTurn) return c;
    if (!view.seen && view.canSeeCards && rng.chance(0.35)) {
        c.kind = BotChoice::Kind::SeeCards;
        return c;
    }
    c.kind = BotChoice::Kind::Act;
    const ComputeVal& cv = view.computeVal;
    auto afford = [&](Chips amount) { return amount <= view.balance; };
    if (view.showPossible && afford(cv.show) && (worth >= 0.55 || rng.chance(0.25))) {
        c.action = ActionWord::Show;
        return c;
    }
    if (view.sideShowPossible && afford(cv.sideshow) && worth >= 0.35 && rng.chance(0.4)) {
        c.action = ActionWord::SideShow;
        return c;
    }
    if (view.seen && worth < 0.2 && rng.chance(0.6)) {
        c.action = ActionWord::Packed;
        return c;
    }
    if (view.maxRaiseX > 0 && (worth > 0.6 || rng.chance(0.1))) {
        c.action = ActionWord::Raise;
        // maxRaiseX is the largest multiple that can be paid, so each draw from 1 up to it can be
        // paid too.
        c.xFactor = 1 + static_cast<int>(rng.below(static_cast<std::uint64_t>(view.maxRaiseX)));
        return c;
    }
    if (!view.seen && view.maxBlindX > 0) {
        c.action = ActionWord::Blind;
        c.xFactor = rng.chance(0.15)
                        ? 1 + static_cast<int>(rng.below(static_cast<std::uint64_t>(view.maxBlindX)))
                        : 1;
        return c;
    }
    if (view.seen && afford(cv.chaal)) {
        c.action = ActionWord::Chaal;
        return c;
    }
    // Packing costs nothing, so a move is left even when no stake can be paid.
    c.action = view.showPossible && afford(cv.show) ? ActionWord::Show : ActionWord::Packed;
    return c;
}

}  // namespace mirvo::engine
