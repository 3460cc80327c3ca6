/*
 * Ranks hands by turning each into one strength number, where higher wins under the rules in
 * force. evaluate tries each allowed choice of cards, chosenValue replaces the wild cards in a
 * choice, and naturalValue scores the result through standardKey or the point count. Muflis is the
 * usual key negated, and a burst card pushes the whole hand below the hands without one.
 * compareHands then needs only the two strengths.
 */
#include "mirvo/engine/Hand.h"

#include <algorithm>
#include <array>
#include <limits>

namespace mirvo::engine {

namespace {

// Larger than the spread of strengths: a packed key would need a type value of 4096 to reach it. A
// burst hand therefore loses to any hand without a burst, while two burst hands still compare by
// their cards.
constexpr std::int64_t kBurstPenalty = std::int64_t{1} << 24;

struct Key {
    HandType type;
    std::int64_t key;  // higher is the better hand by the usual order
};

// Each of a, b and c has four bits, so none may exceed 15, the value of the highest run. The type
// sits above them and decides first.
std::int64_t pack(HandType t, int a, int b, int c) {
    return (static_cast<std::int64_t>(t) << 12) | (a << 8) | (b << 4) | c;
}

// The usual order of three natural cards. Runs count A-K-Q highest (15), A-2-3 next (14), then K-Q-J (13)
// down to 4-3-2 (4).
Key standardKey(const std::array<Card, 3>& cs) {
    std::array<int, 3> r = {cs[0].rank, cs[1].rank, cs[2].rank};
    std::sort(r.begin(), r.end(), std::greater<int>());
    const bool flush = cs[0].suit == cs[1].suit && cs[1].suit == cs[2].suit;
    if (r[0] == r[1] && r[1] == r[2]) return {HandType::Trail, pack(HandType::Trail, r[0], 0, 0)};
    int run = 0;
    if (r[0] - r[1] == 1 && r[1] - r[2] == 1) run = r[0] == kAce ? 15 : r[0];
    if (r[0] == kAce && r[1] == 3 && r[2] == 2) run = 14;
    if (run) {
        const HandType t = flush ? HandType::PureSequence : HandType::Sequence;
        return {t, pack(t, run, 0, 0)};
    }
    if (flush) return {HandType::Colour, pack(HandType::Colour, r[0], r[1], r[2])};
    // The pair's rank goes before the odd card: K-K-5 packs 13, 5, while A-5-5 on the next line
    // packs 5, 14.
    if (r[0] == r[1]) return {HandType::Pair, pack(HandType::Pair, r[0], r[2], 0)};
    if (r[1] == r[2]) return {HandType::Pair, pack(HandType::Pair, r[1], r[0], 0)};
    return {HandType::HighCard, pack(HandType::HighCard, r[0], r[1], r[2])};
}

int points(int rank) {
    if (rank == kAce) return 1;
    // Tens and pictures count 0.
    return rank <= 9 ? rank : 0;
}

// Value of a chosen set of natural cards (wilds already replaced).
HandValue naturalValue(const std::vector<Card>& cs, Ranking ranking) {
    HandValue v;
    v.cards = cs;
    if (ranking == Ranking::SingleCard || cs.size() == 1) {
        int best = 0;
        for (const Card& c : cs) best = std::max(best, c.rank);
        v.type = v.reportedType = HandType::HighCard;
        v.strength = best;
        return v;
    }
    // Sets of other sizes keep the default value and carry only their cards.
    if (cs.size() != 3) return v;
    const Key k = standardKey({cs[0], cs[1], cs[2]});
    v.type = v.reportedType = k.type;
    switch (ranking) {
        case Ranking::Standard:
            v.strength = k.key;
            break;
        case Ranking::Muflis:
            v.strength = -k.key;
            break;
        case Ranking::Points999: {
            std::array<int, 3> d = {points(cs[0].rank), points(cs[1].rank), points(cs[2].rank)};
            std::sort(d.begin(), d.end(), std::greater<int>());
            // The highest digit leads: 9, K and A score 9, 0 and 1, are sorted to 9, 1, 0 and give
            // 910. The shown cards are sorted the same way below.
            v.displayValue = d[0] * 100 + d[1] * 10 + d[2];
            v.strength = v.displayValue;
            v.reportedType = HandType::None;
            std::stable_sort(v.cards.begin(), v.cards.end(),
                             [](const Card& a, const Card& b) { return points(a.rank) > points(b.rank); });
            break;
        }
        case Ranking::SingleCard:
            break;
    }
    return v;
}

bool isWildIn(const std::vector<Card>& cs, std::size_t i, const HandRules& rules) {
    if (rules.wildRanks & HandRules::rankBit(cs[i].rank)) return true;
    if (!rules.lowestWild) return false;
    std::size_t low = 0;
    for (std::size_t j = 1; j < cs.size(); ++j)
        if (cs[j].rank < cs[low].rank) low = j;
    return low == i;
}

// Best value of one chosen set, wild cards standing for whatever helps most. Wild cards play with the usual
// order only; under any other ranking they count as the cards they are.
HandValue chosenValue(std::vector<Card> cs, const HandRules& rules) {
    std::vector<std::size_t> wild;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        cs[i].isJoker = isWildIn(cs, i, rules);
        if (cs[i].isJoker) wild.push_back(i);
    }
    if (wild.empty() || rules.ranking != Ranking::Standard || cs.size() != 3) {
        HandValue v = naturalValue(cs, rules.ranking);
        return v;
    }
    if (wild.size() >= 2) {
        // Two wild cards make a trail of the third card's rank; three make a trail of aces.
        int rank = kAce;
        Suit used = Suit::Spade;
        for (std::size_t i = 0; i < cs.size(); ++i)
            if (!cs[i].isJoker) rank = cs[i].rank, used = cs[i].suit;
        // The wild cards take the lowest suits not yet used, so the trail shows three different
        // cards. With 9H and two wild cards, Spade is free, Heart is skipped, and the next suit
        // follows.
        int s = 0;
        for (std::size_t i : wild) {
            // With three wild cards the first keeps its suit as an ace and the others avoid it.
            if (wild.size() == 3 && i == wild.front()) {
                cs[i].rank = rank;
                used = cs[i].suit;
                continue;
            }
            while (static_cast<Suit>(s) == used) ++s;
            cs[i].rank = rank;
            cs[i].suit = static_cast<Suit>(s++ & 3);
        }
        HandValue v = naturalValue(cs, rules.ranking);
        v.modified = true;
        return v;
    }
    // One wild card: try every card in its place; the first best one (from the aces down) stands.
    const std::size_t w = wild.front();
    const Card original = cs[w];
    std::array<Card, 3> trial = {cs[0], cs[1], cs[2]};
    std::int64_t bestKey = std::numeric_limits<std::int64_t>::min();
    Card bestCard = original;
    for (int r = kAce; r >= 2; --r) {
        for (int s = 0; s < 4; ++s) {
            trial[w].rank = r;
            trial[w].suit = static_cast<Suit>(s);
            const std::int64_t key = standardKey(trial).key;
            // The strict comparison lets the earliest candidate stand among equals. Beside KS and
            // QS the search settles on AS, the top run in one suit.
            if (key > bestKey) bestKey = key, bestCard = trial[w];
        }
    }
    cs[w] = bestCard;
    HandValue best = naturalValue(cs, rules.ranking);
    best.modified = !(bestCard == original);
    return best;
}

}  // namespace

HandType classify(const std::vector<Card>& three) {
    if (three.size() != 3) return HandType::None;
    return standardKey({three[0], three[1], three[2]}).type;
}

// Judges lowestWild over the whole hand, whereas chosenValue marks again within each chosen set.
// In a four-card hand the two can name different cards.
void markCards(std::vector<Card>& cards, const HandRules& rules) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        cards[i].isJoker = isWildIn(cards, i, rules);
        cards[i].isBurst = (rules.burstRanks & HandRules::rankBit(cards[i].rank)) != 0;
    }
}

HandValue evaluate(const std::vector<Card>& dealt, const HandRules& rules) {
    HandValue best;
    if (dealt.empty()) return best;
    std::vector<Card> hand = dealt;
    for (Card& c : hand) c.isBurst = (rules.burstRanks & HandRules::rankBit(c.rank)) != 0;
    const std::size_t n = hand.size();
    // A choose value of 0 or less, or one above the hand size, means that all cards count.
    const std::size_t k =
        std::min<std::size_t>(n, rules.choose > 0 ? static_cast<std::size_t>(rules.choose) : n);
    // Every subset of k cards, in index order; at most C(4,3) in the catalogue.
    bool have = false;
    std::vector<bool> pick(n, false);
    // prev_permutation must start from the highest arrangement, all chosen cards first, to visit
    // each subset once. Three of four cards give 4 subsets.
    std::fill(pick.begin(), pick.begin() + static_cast<std::ptrdiff_t>(k), true);
    do {
        std::vector<Card> cs;
        for (std::size_t i = 0; i < n; ++i)
            if (pick[i]) cs.push_back(hand[i]);
        HandValue v = chosenValue(std::move(cs), rules);
        // On equal strength the earlier subset stays.
        if (!have || v.strength > best.strength) best = std::move(v), have = true;
    } while (std::prev_permutation(pick.begin(), pick.end()));
    if (k < n) best.modified = true;
    // The whole hand is checked, not just the chosen cards, so leaving a burst card out of the
    // choice does not avoid the penalty. It is taken once however many there are.
    for (const Card& c : hand) best.burst = best.burst || c.isBurst;
    if (best.burst) best.strength -= kBurstPenalty;
    return best;
}

// Returns 0 for a tie and leaves it to the caller who wins then.
int compareHands(const HandValue& a, const HandValue& b) {
    if (a.strength > b.strength) return 1;
    if (a.strength < b.strength) return -1;
    return 0;
}

}  // namespace mirvo::engine
