/*
 * Checks how hands are classified, valued and compared under the different variation rules. Card
 * texts are parsed and passed with a HandRules to evaluate, and two of the resulting HandValues go
 * to compareHands, whose sign tells the winner. The small helpers build rule sets that change one
 * thing from the defaults, so a failing row points at one rule. The table of hand pairs covers who
 * wins; the tests after it look at the fields of a single HandValue, such as the cards to show and
 * the reported type.
 */
#include <gtest/gtest.h>

#include "mirvo/engine/Hand.h"
#include "mirvo/engine/Variation.h"

namespace mirvo::engine {
namespace {

HandValue eval(const std::string& cards, const HandRules& rules = {}) {
    return evaluate(parseCards(cards), rules);
}

HandRules wild(std::initializer_list<int> ranks) {
    HandRules r;
    // wildRanks is a bit set, so the ranks are joined with OR: wild({kAce, kKing, 4, 7}) sets four
    // bits, and an empty list makes nothing wild.
    for (int rank : ranks) r.wildRanks |= HandRules::rankBit(rank);
    return r;
}

HandRules lowestWild() {
    HandRules r;
    r.lowestWild = true;
    return r;
}

HandRules burst(int rank) {
    HandRules r;
    r.burstRanks = HandRules::rankBit(rank);
    return r;
}

HandRules ranked(Ranking ranking) {
    HandRules r;
    r.ranking = ranking;
    return r;
}

// Pins the numbers themselves. Adding a category in the middle would shift the later ones and
// break whoever uses them as indices.
TEST(HandType, NumbersAreTheClientHandNameIndices) {
    EXPECT_EQ(static_cast<int>(HandType::None), 0);
    EXPECT_EQ(static_cast<int>(HandType::HighCard), 1);
    EXPECT_EQ(static_cast<int>(HandType::Pair), 2);
    EXPECT_EQ(static_cast<int>(HandType::Colour), 3);
    EXPECT_EQ(static_cast<int>(HandType::Sequence), 4);
    EXPECT_EQ(static_cast<int>(HandType::PureSequence), 5);
    EXPECT_EQ(static_cast<int>(HandType::Trail), 6);
}

TEST(Classify, EachCategory) {
    struct Row {
        const char* cards;
        HandType type;
    } rows[] = {
        {"AS AH AD", HandType::Trail},        {"2C 2D 2H", HandType::Trail},
        {"QH KH AH", HandType::PureSequence}, {"AS 2S 3S", HandType::PureSequence},
        {"4D 3D 2D", HandType::PureSequence}, {"QH KS AH", HandType::Sequence},
        {"AD 2S 3H", HandType::Sequence},     {"2H 5H 9H", HandType::Colour},
        {"KS KD 2C", HandType::Pair},         {"AS KD JC", HandType::HighCard},
        {"KS AD 2C", HandType::HighCard},  // K-A-2 is no run
        {"QS KD 2C", HandType::HighCard},
    };
    // The rows list runs both upwards (QH KH AH) and downwards (4D 3D 2D), so classify must not
    // rely on the order of the cards.
    for (const Row& row : rows) EXPECT_EQ(classify(parseCards(row.cards)), row.type) << row.cards;
}

// One row per rule: the first hand beats the second (or ties with it when `tie`).
struct Versus {
    const char* name;
    const char* a;
    const char* b;
    HandRules rules;
    int expected;  // sign of compareHands(a, b)
};

class HandCompare : public ::testing::TestWithParam<Versus> {};

TEST_P(HandCompare, Golden) {
    const Versus& v = GetParam();
    // Both hands are evaluated under the same rules, as at one table.
    const int cmp = compareHands(eval(v.a, v.rules), eval(v.b, v.rules));
    // Only the sign of the comparison counts, so it is reduced to 1, 0 or -1: a result of 5 gives
    // 1 - 0 = 1, and -5 gives 0 - 1 = -1.
    EXPECT_EQ((cmp > 0) - (cmp < 0), v.expected) << v.a << " vs " << v.b;
}

// Some rows need working out. With A, K, 4 and 7 wild, "AS KD 5C" becomes a trail of fives: it
// beats a pair of queens but loses to three sixes, and three wild cards count as aces. With the
// lowest card wild, "AS QD 9C" can turn its 9 into a king, yet the run loses to the pure run from
// "2S 5S 6S". In points, "9S 8D 7C" and "7H 9C 8S" are both 987. The rows with four cards use
// default rules, so picking the best three needs no setting.
INSTANTIATE_TEST_SUITE_P(
    Rules, HandCompare,
    ::testing::Values(
        Versus{"TrailBeatsPureSequence", "2C 2D 2H", "AS KS QS", {}, 1},
        Versus{"PureSequenceBeatsSequence", "4D 3D 2D", "AS KH QS", {}, 1},
        Versus{"SequenceBeatsColour", "4D 3C 2D", "AS KS 9S", {}, 1},
        Versus{"ColourBeatsPair", "5H 3H 2H", "AS AD KC", {}, 1},
        Versus{"PairBeatsHighCard", "2S 2D 3C", "AS KD JC", {}, 1},
        Versus{"HigherTrail", "AS AH AD", "KS KH KD", {}, 1},
        Versus{"AkqTopsA23", "AS KS QS", "AH 2H 3H", {}, 1},
        Versus{"A23SecondAboveKqj", "AH 2H 3H", "KD QD JD", {}, 1},
        Versus{"A23SequenceAboveKqjSequence", "AH 2C 3H", "KD QS JD", {}, 1},
        Versus{"LowestRunIs432", "4S 3D 2C", "AS 2D 4C", {}, 1},
        Versus{"PairRankFirst", "3S 3D 2C", "2S 2D AC", {}, 1},
        Versus{"PairKickerNext", "9S 9D AC", "9H 9C KC", {}, 1},
        Versus{"HighCardSecondCard", "AS QD 3C", "AD JD 9C", {}, 1},
        Versus{"HighCardThirdCard", "AS QD 4C", "AD QS 3C", {}, 1},
        Versus{"ColourByHighestCard", "AS 9S 2S", "KH QH 9H", {}, 1},
        Versus{"SuitsNeverBreakTies", "AS KD 3C", "AH KS 3D", {}, 0},
        Versus{"EqualRunsTie", "AS KS QS", "AD KD QD", {}, 0},
        Versus{"MuflisLowestWins", "5S 3D 2C", "AS KD JC", ranked(Ranking::Muflis), 1},
        Versus{"MuflisHighCardBeatsPair", "AS KD JC", "2S 2D 3C", ranked(Ranking::Muflis), 1},
        Versus{"MuflisTrailIsWorst", "5S 3D 2C", "AS AH AD", ranked(Ranking::Muflis), 1},
        Versus{"MuflisTieStaysTie", "5S 3D 2C", "5H 3C 2D", ranked(Ranking::Muflis), 0},
        Versus{"JokerMakesTrail", "7S 7D 9C", "AS KS QS", wild({9}), 1},
        Versus{"JokerRunBeatsPlainPair", "2H 3H 9C", "KS KD 2C", wild({9}), 1},
        Versus{"TwoJokersTrailOfThird", "9S 9D 5C", "AS AH KD", wild({9}), 1},
        Versus{"Ak47TwoWildsTrailOfThird", "AS KD 5C", "QS QD 9C", wild({kAce, kKing, 4, 7}), 1},
        Versus{"Ak47TrailOfFivesUnderSixes", "AS KD 5C", "6S 6D 6C", wild({kAce, kKing, 4, 7}), -1},
        Versus{"Ak47ThreeWildsAreAces", "4S 7D AC", "QH QS QD", wild({kAce, kKing, 4, 7}), 1},
        Versus{"Ak47AllWildTie", "4S 7D AC", "KH KS 4D", wild({kAce, kKing, 4, 7}), 0},
        Versus{"BestOfFourPairOverHighCards", "2C KS 7D KH", "AS QD 9C 3H", {}, 1},
        Versus{"BestOfFourFindsTheRun", "QS 2D KS AS", "KD KC 2H 5S", {}, 1},
        Versus{"LowestJokerPureRunOverRun", "2S 5S 6S", "AS QD 9C", lowestWild(), 1},
        Versus{"BurstLosesToAnyOther", "AS AH AD", "5S 3D 2C", burst(kAce), -1},
        Versus{"BurstHandsCompareAmongThemselves", "AS AH KD", "AD 5C 2C", burst(kAce), 1},
        Versus{"SingleCardAceHigh", "AS", "KD", ranked(Ranking::SingleCard), 1},
        Versus{"Points999", "9S 9D 9C", "AS 9D 9C", ranked(Ranking::Points999), 1},
        Versus{"Points999PictureCardsScoreZero", "AS 2D 3C", "KS QD JC", ranked(Ranking::Points999), 1},
        Versus{"Points999EqualValueTies", "9S 8D 7C", "7H 9C 8S", ranked(Ranking::Points999), 0}));

TEST(Evaluate, JokerHandIsShownAsEvaluated) {
    const HandValue v = eval("7S 7D 9C", wild({9}));
    EXPECT_EQ(v.type, HandType::Trail);
    EXPECT_TRUE(v.modified);
    ASSERT_EQ(v.cards.size(), 3u);
    // The joker stays in its dealt place but carries the rank it stands for: the 9 is shown as a
    // 7, with isJoker telling that it was wild.
    EXPECT_EQ(v.cards[2].rank, 7);
    EXPECT_TRUE(v.cards[2].isJoker);
}

TEST(Evaluate, UnusedWildLeavesHandUnmodified) {
    // A joker that already is the best card for its place keeps the hand as dealt.
    const HandValue v = eval("AS KS QS", wild({kAce}));
    EXPECT_EQ(v.type, HandType::PureSequence);
    EXPECT_FALSE(v.modified);
}

TEST(Evaluate, BestOfFourPicksBestThree) {
    HandRules four;
    four.choose = 3;
    const HandValue v = eval("2C KS 7D KH", four);
    const HandValue w = eval("AS AD 3C 3D", four);
    EXPECT_EQ(v.type, HandType::Pair);
    // Leaving a card out counts as modified, even without a joker.
    EXPECT_TRUE(v.modified);
    ASSERT_EQ(v.cards.size(), 3u);
    // The chosen cards keep the order in which they were dealt: without the 2C, "2C KS 7D KH"
    // leaves KS, 7D, KH.
    EXPECT_EQ(cardText(v.cards[0]), "KS");
    EXPECT_EQ(cardText(v.cards[1]), "7D");  // the pair of kings with the best kicker
    EXPECT_EQ(cardText(v.cards[2]), "KH");
    EXPECT_GT(compareHands(w, v), 0);
    EXPECT_EQ(eval("QS 3D KS AS", four).type, HandType::PureSequence);
}

TEST(Evaluate, LowestCardIsTheOnlyWild) {
    HandRules lowest;
    lowest.lowestWild = true;
    EXPECT_EQ(eval("3S 9D 9C", lowest).type, HandType::Trail);  // the 3 joins the nines
    const HandValue pair = eval("3S 3D 9C", lowest);            // only one 3 is wild: it pairs the nine
    EXPECT_EQ(pair.type, HandType::Pair);
    // The comparison shows that the pair is of nines, with the other 3 as kicker: it beats nines
    // with a 2. A pair of threes would lose.
    EXPECT_GT(compareHands(pair, eval("9S 9H 2C")), 0);
    const HandValue run = eval("2S 5S 6S", lowest);
    EXPECT_EQ(run.type, HandType::PureSequence);  // 2 stands for 4 or 7 of spades
    EXPECT_EQ(eval("2C 2D 2H", lowest).type, HandType::Trail);
}

TEST(Evaluate, PointsValueIsDigitsHighestFirst) {
    // A king counts 0 and the fives count 5, so the digits sorted downwards are 5, 5, 0. Below, an
    // ace counts 1 and a ten 0, which makes "AS 9D 10C" 910.
    const HandValue v = eval("5D KS 5C", ranked(Ranking::Points999));
    EXPECT_EQ(v.displayValue, 550);
    // A points hand has no category to name, and sorting its digits does not count as a
    // modification.
    EXPECT_EQ(v.reportedType, HandType::None);
    EXPECT_FALSE(v.modified);
    EXPECT_EQ(eval("AS 9D 10C", ranked(Ranking::Points999)).displayValue, 910);
}

TEST(Evaluate, BurstHandLosesToAnyOther) {
    HandRules burst;
    burst.burstRanks = HandRules::rankBit(kAce);
    const HandValue trailWithBurst = eval("AS AH AD", burst);
    const HandValue lowCard = eval("5S 3D 2C", burst);
    EXPECT_TRUE(trailWithBurst.burst);
    // One burst card is enough to put even a trail of aces below the lowest high-card hand.
    EXPECT_LT(compareHands(trailWithBurst, lowCard), 0);
    // The pair has no ace, while the A-K-Q run, otherwise the better hand, is burst by its ace.
    EXPECT_GT(compareHands(eval("KS KD 2C", burst), eval("AS KH QS", burst)), 0);
}

TEST(Evaluate, SingleCardAceHigh) {
    HandRules one;
    one.ranking = Ranking::SingleCard;
    one.choose = 1;
    EXPECT_GT(compareHands(eval("AS", one), eval("KD", one)), 0);
    // Equal ranks tie, as suits do not count here either.
    EXPECT_EQ(compareHands(eval("9S", one), eval("9D", one)), 0);
    EXPECT_EQ(eval("AS", one).reportedType, HandType::HighCard);
}

TEST(MarkCards, FlagsJokersAndBursts) {
    HandRules r = wild({7});
    r.burstRanks = HandRules::rankBit(2);
    std::vector<Card> cards = parseCards("7S 2D KC");
    // markCards sets the flags on the cards in place: the 7 is a joker, the 2 is burst and the
    // king is neither.
    markCards(cards, r);
    EXPECT_TRUE(cards[0].isJoker);
    EXPECT_TRUE(cards[1].isBurst);
    EXPECT_FALSE(cards[2].isJoker || cards[2].isBurst);
}

}  // namespace
}  // namespace mirvo::engine
