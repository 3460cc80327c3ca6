/*
 * Checks that dealing can be repeated: a seed fixes the generator's sequence, and shuffledDeck
 * turns a seed into one fixed order of 52 distinct cards. The golden values pin the exact output,
 * so a changed algorithm fails here even if it still shuffles well. The text and JSON forms of a
 * card are pinned too.
 */
#include <gtest/gtest.h>

#include <set>

#include "mirvo/engine/Card.h"

namespace mirvo::engine {
namespace {

// Joins the first n cards, or fewer if the list is shorter.
std::string text(const std::vector<Card>& cards, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n && i < cards.size(); ++i) s += (i ? " " : "") + cardText(cards[i]);
    return s;
}

TEST(Rng, KnownSequenceForSeed) {
    // Fixed by the algorithm (splitmix64 seeding, xoshiro256**), not by any library.
    Rng a(42), b(42), c(43);
    const std::uint64_t first = a.next();
    EXPECT_EQ(first, b.next());
    EXPECT_NE(first, c.next());
    Rng zero(0);
    EXPECT_EQ(zero.next(), 0x99EC5F36CB75F2B4ULL);
}

TEST(Rng, BelowStaysInRange) {
    Rng r(7);
    for (int i = 0; i < 10000; ++i) EXPECT_LT(r.below(52), 52u);
    EXPECT_EQ(r.below(1), 0u);
    // An empty range gives 0 instead of dividing by zero.
    EXPECT_EQ(r.below(0), 0u);
}

TEST(Deck, ShuffleIsAPermutationThatReplaysFromItsSeed) {
    const std::vector<Card> d1 = shuffledDeck(20261223);
    const std::vector<Card> d2 = shuffledDeck(20261223);
    ASSERT_EQ(d1.size(), 52u);
    EXPECT_EQ(d1, d2);
    std::set<std::pair<int, int>> distinct;
    // Only rank and suit are compared, so 52 entries mean that no card is repeated.
    for (const Card& c : d1) distinct.insert({c.rank, static_cast<int>(c.suit)});
    EXPECT_EQ(distinct.size(), 52u);
    EXPECT_NE(d1, shuffledDeck(20261224));
}

TEST(Deck, GoldenOrderForSeed) {
    EXPECT_EQ(text(shuffledDeck(1), 6), "AH 8S QS 7C 6S QD");
}

TEST(CardText, RoundTrips) {
    for (const Card& c : orderedDeck()) {
        Card back;
        ASSERT_TRUE(parseCard(cardText(c), back));
        EXPECT_EQ(back, c);
    }
    Card ignored;
    EXPECT_FALSE(parseCard("1S", ignored));
    EXPECT_FALSE(parseCard("AX", ignored));
    EXPECT_FALSE(parseCard("", ignored));
    // The unreadable word is skipped, which leaves AS and 10D.
    EXPECT_EQ(parseCards("AS junk 10D").size(), 2u);
}

TEST(CardJson, RecordFields) {
    Card c{12, Suit::Heart, true, false, true};
    const Json j = cardToJson(c);
    EXPECT_EQ(j.dump(), R"({"rank":12,"suit":1,"visibility":1,"isJoker":true,"isBurst":false})");
}

}  // namespace
}  // namespace mirvo::engine
