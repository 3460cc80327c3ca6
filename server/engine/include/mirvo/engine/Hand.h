#pragma once

#include <cstdint>
#include <vector>

#include "mirvo/engine/Card.h"

namespace mirvo::engine {

// Hand type numbers, the index into the client's hand-name list (`handType`, 0-based). This is the one place
// they are defined:
//   0 None          no hand is named: the pot was won without a show (everybody else packed), or the
//                   variation ranks by points (999), where a hand name would mislead
//   1 HighCard      three unrelated cards (also the single card of a one-card deal)
//   2 Pair          two cards of one rank
//   3 Colour        three cards of one suit, not in sequence
//   4 Sequence      three ranks in a run, mixed suits
//   5 PureSequence  a run in one suit
//   6 Trail         three cards of one rank
// Ranking from the top: trail > pure sequence > sequence > colour > pair > high card.
enum class HandType : int {
    None = 0,
    HighCard = 1,
    Pair = 2,
    Colour = 3,
    Sequence = 4,
    PureSequence = 5,
    Trail = 6
};
inline constexpr int kHandTypeCount = 7;

// How a variation ranks hands.
enum class Ranking : std::uint8_t {
    Standard,    // the usual order
    Muflis,      // the usual order reversed: the weakest hand wins
    Points999,   // points; see evaluate()
    SingleCard,  // one card each: the higher rank wins, ace high
};

struct HandRules {
    Ranking ranking = Ranking::Standard;
    std::uint16_t wildRanks = 0;   // bit r set: every card of rank r is wild
    bool lowestWild = false;       // the single lowest card of the hand is wild
    std::uint16_t burstRanks = 0;  // bit r set: a hand holding rank r is burst
    int choose = 3;                // the best `choose` cards of the hand are evaluated

    static std::uint16_t rankBit(int rank) { return static_cast<std::uint16_t>(1u << rank); }
};

struct HandValue {
    HandType type = HandType::None;          // what the hand is, by the usual names
    HandType reportedType = HandType::None;  // what the table names (None for point variations)
    std::int64_t strength = 0;               // higher wins; equal strengths tie
    std::vector<Card> cards;  // the hand as evaluated (wild cards replaced by what they stand for)
    bool modified = false;    // `cards` differs from the dealt cards and is to be shown
    int displayValue = 0;     // the points of a point variation, else 0
    bool burst = false;
};

// The usual value of exactly three natural cards.
HandType classify(const std::vector<Card>& three);

// Evaluates a dealt hand under the rules. Wild cards (marked by the rules) take whatever rank and suit makes
// the best hand. Points999: every card scores its face value, an ace 1, ten and picture cards 0; the hand's
// value is its three digits arranged from highest to lowest read as a number (9-9-9 gives 999, K-5-5 gives
// 550); the higher value wins. Burst: a hand holding a burst rank loses to every hand that is not burst.
// Cards are marked isJoker / isBurst in the returned `cards` as the rules make them.
HandValue evaluate(const std::vector<Card>& dealt, const HandRules& rules);

// Marks the isJoker and isBurst flags of dealt cards as the rules make them.
void markCards(std::vector<Card>& cards, const HandRules& rules);

// >0 when a beats b, <0 when b beats a, 0 for a tie.
int compareHands(const HandValue& a, const HandValue& b);

}  // namespace mirvo::engine
