/*
 * Checks the fair-deal algorithm step by step, then the verification built on it. A server seed, a
 * deal number and the clients' seeds give a deal key, the key gives a shuffled deck, and the deck
 * is dealt out in the announced order. Verify gets the announcement, the revealed seed and the
 * cards a player saw, and answers with a verdict. The fixed vectors pin the exact output, so a
 * change to any step that alters them also breaks agreement with whoever computes the deal
 * separately.
 */
#include <array>
#include <set>

#include <gtest/gtest.h>

#include "mirvo/fair/FairDeal.h"

namespace fair = mirvo::fair;

namespace {

const std::string kSeed(64, '0');
// The map sorts by player number, so player 2 comes before player 5 when it is walked, whatever
// the order written here.
const std::map<int, std::string> kClients = {{5, "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd"},
                                             {2, "abababababababababababababababab"}};

}  // namespace

// Vectors from an independent implementation of the documented steps (a short Python script with hashlib).
TEST(FairDealAlgorithm, KnownVectors) {
    // The widely published SHA-256 test value for "abc". It tests the hash alone, before the
    // values that build on it.
    EXPECT_EQ(fair::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(fair::Commitment(kSeed, 7), "c6dc093e9d8c787004ef768f7be0869455c085051a031617ab56a5adf0a5633f");
    const std::string key = fair::DealKey(kSeed, 7, kClients);
    // The key is compared before the deck, so a failure shows whether the key or the shuffle
    // changed.
    EXPECT_EQ(key, "8f0caef74dc5c77c16e8f604d04963a434af1c6530779a2279d5acf9b280a13b");
    const std::array<int, 52> expected = {23, 29, 20, 42, 32, 33, 19, 21, 46, 37, 40, 48, 41,
                                          26, 45, 12, 0,  39, 2,  13, 43, 24, 6,  5,  4,  25,
                                          31, 9,  49, 3,  14, 27, 11, 16, 47, 44, 10, 7,  15,
                                          17, 8,  36, 1,  35, 34, 22, 38, 18, 50, 51, 30, 28};
    EXPECT_EQ(fair::ShuffledDeck(key), expected);
    const auto noClients = fair::ShuffledDeck(fair::DealKey(kSeed, 1, {}));
    EXPECT_EQ(fair::DealKey(kSeed, 1, {}),
              "12b132b4f9cac2ddb0a05030bf14ab07a46352fe787aa4f0e245fac197dd5b48");
    // Ten positions are enough here, because the key has been compared in full and the whole deck
    // follows from it.
    EXPECT_EQ((std::vector<int>(noClients.begin(), noClients.begin() + 10)),
              (std::vector<int>{51, 20, 30, 4, 25, 27, 35, 42, 1, 49}));
}

TEST(FairDealAlgorithm, EveryInputChangesTheDeckAndTheSameInputsGiveTheSameDeck) {
    const auto deck = fair::ShuffledDeck(fair::DealKey(kSeed, 7, kClients));
    EXPECT_EQ(deck, fair::ShuffledDeck(fair::DealKey(kSeed, 7, kClients)));
    // A set drops repeats, so 52 entries mean that no card code occurs twice in the deck.
    EXPECT_EQ(std::set<int>(deck.begin(), deck.end()).size(), 52u);
    auto otherClient = kClients;
    // Changes the last digit of one client's seed from d to e, which is still hex, so only the
    // value differs and not the form.
    otherClient[5].back() = 'e';
    EXPECT_NE(deck, fair::ShuffledDeck(fair::DealKey(kSeed, 8, kClients)));
    EXPECT_NE(deck, fair::ShuffledDeck(fair::DealKey(std::string(63, '0') + "1", 7, kClients)));
    EXPECT_NE(deck, fair::ShuffledDeck(fair::DealKey(kSeed, 7, otherClient)));
}

TEST(FairDealAlgorithm, CardCodesFollowTheOrderedDeck) {
    EXPECT_EQ(fair::CardCode(2, 0), 0);
    EXPECT_EQ(fair::CardCode(14, 3), 51);
    // The values fit suit * 13 + rank - 2: here 1 * 13 + 10 - 2 = 21. RankOf and SuitOf have to
    // undo this.
    EXPECT_EQ(fair::CardCode(10, 1), 21);
    EXPECT_EQ(fair::RankOf(21), 10);
    EXPECT_EQ(fair::SuitOf(21), 1);
    // Ranks run from 2 to 14 and suits from 0 to 3; one step outside gives -1 instead of the code
    // of some other card.
    EXPECT_EQ(fair::CardCode(1, 0), -1);
    EXPECT_EQ(fair::CardCode(15, 0), -1);
    EXPECT_EQ(fair::CardCode(5, 4), -1);
}

// Chi-square over where each card lands, 26000 shuffles with fixed seeds: 52 x 52 cells of expected count
// 500; with 51 degrees of freedom per position a value above 110 would happen by chance about once in 10^6.
TEST(FairDealAlgorithm, CardsLandEverywhereEquallyOften) {
    constexpr int kRuns = 26000;
    std::array<std::array<int, 52>, 52> counts{};
    for (int run = 0; run < kRuns; ++run) {
        // The run number serves as the deal number, so each run gets its own key while the whole
        // test gives the same result every time.
        const auto deck = fair::ShuffledDeck(fair::DealKey(kSeed, static_cast<std::uint64_t>(run), kClients));
        for (int pos = 0; pos < 52; ++pos)
            ++counts[static_cast<std::size_t>(pos)][static_cast<std::size_t>(deck[pos])];
    }
    const double expected = kRuns / 52.0;
    double worst = 0;
    for (const auto& row : counts) {
        double chi = 0;
        // Each cell adds its squared distance from 500, divided by 500: a card that landed 520
        // times adds 400 / 500 = 0.8.
        for (int c : row) chi += (c - expected) * (c - expected) / expected;
        // The worst position is kept, since a sum over all positions could hide a single bad one.
        worst = std::max(worst, chi);
    }
    EXPECT_LT(worst, 110.0);
    // A modulo without rejection would favour the low values of a range that does not divide 2^32.
    fair::WordStream words("bias");
    std::array<int, 3> thirds{};
    for (int i = 0; i < 30000; ++i) ++thirds[words.Below(3)];
    // Each value is expected 10000 times with a standard deviation of about 82, so 450 allows more
    // than five deviations.
    for (int n : thirds) EXPECT_NEAR(n, 10000, 450);
}

TEST(FairDealAlgorithm, DealsRoundTheOrderThenTheTableCard) {
    std::array<int, 52> deck{};
    // The deck counts down from 51, so a card's code tells its position: code 48 lies at position
    // 3.
    for (int i = 0; i < 52; ++i) deck[static_cast<std::size_t>(i)] = 51 - i;
    // One card goes to each player per pass: 51, 50, 49 to players 3, 1, 2, then 48, 47, 46, and
    // so on. Nine cards make the hands and the tenth, 42, goes to the table.
    const fair::Dealt d = fair::DealFrom(deck, {3, 1, 2}, 3, 1);
    EXPECT_EQ(d.hands.at(3), (std::vector<int>{51, 48, 45}));
    EXPECT_EQ(d.hands.at(1), (std::vector<int>{50, 47, 44}));
    EXPECT_EQ(d.hands.at(2), (std::vector<int>{49, 46, 43}));
    EXPECT_EQ(d.tableCards, (std::vector<int>{42}));
}

TEST(FairDealAlgorithm, SeedsAreHexOfAReasonableLength) {
    const std::string seed = fair::RandomSeed();
    EXPECT_TRUE(fair::IsSeedText(seed));
    EXPECT_EQ(seed.size(), 64u);
    EXPECT_NE(seed, fair::RandomSeed());
    // Refused are empty text, hex that is too short, uppercase hex and letters beyond f.
    for (const char* bad : {"", "abc", "ABABABABABABABABAB", "zzzzzzzzzzzzzzzzzzzz"})
        EXPECT_FALSE(fair::IsSeedText(bad)) << bad;
    EXPECT_FALSE(fair::IsSeedText(std::string(129, 'a')));
}

namespace {

// An announcement and the cards dealt from the same seed; they agree until a test changes one of
// them.
struct Fixture {
    fair::Announcement announced;
    fair::Dealt dealt;
};

// The deal number 12 goes into the announcement, the commitment and the key, and has to be the
// same in all three. Player 3 is in the order but has no client seed, which a valid deal allows.
Fixture Deal(const std::string& serverSeed) {
    Fixture f;
    f.announced.dealNo = 12;
    f.announced.commitment = fair::Commitment(serverSeed, 12);
    f.announced.order = {2, 3, 5};
    f.announced.cardsEach = 3;
    f.announced.tableCards = 1;
    f.announced.clientSeeds = kClients;
    f.dealt =
        fair::DealFrom(fair::ShuffledDeck(fair::DealKey(serverSeed, 12, kClients)), f.announced.order, 3, 1);
    return f;
}

}  // namespace

TEST(FairDealVerification, Cases) {
    const std::string seed = fair::RandomSeed();
    const Fixture f = Deal(seed);
    fair::SeenCards own;
    own.hands[5] = f.dealt.hands.at(5);
    fair::SeenCards shown = own;
    // A hand may be seen in part: this is the player's second card, given alone and without its
    // position.
    shown.hands[2] = {f.dealt.hands.at(2)[1]};  // a single face-up card of another player
    shown.tableCards = f.dealt.tableCards;
    fair::SeenCards swapped = own;
    swapped.hands[5][0] = f.dealt.hands.at(3)[0];  // another player's card drawn as one's own

    struct Case {
        const char* name;
        fair::Announcement announced;
        std::optional<std::string> reveal;
        fair::SeenCards seen;
        fair::Verdict verdict;
        // Compared only for a Verified verdict. The shown case counts 3 own cards, 1 face-up card
        // and 1 table card, which makes 5.
        std::size_t checked;
    };
    fair::Announcement noOrder = f.announced;
    noOrder.order.clear();
    fair::Announcement twice = f.announced;
    twice.order = {2, 2, 5};
    fair::Announcement badSeed = f.announced;
    badSeed.clientSeeds[3] = "not hex";
    fair::Announcement tooMany = f.announced;
    // Three players with 18 cards each and one table card need 55 cards; 17 each would need
    // exactly 52.
    tooMany.cardsEach = 18;
    const Case cases[] = {
        {"own hand", f.announced, seed, own, fair::Verdict::Verified, 3},
        {"own, a face-up card and the table card", f.announced, seed, shown, fair::Verdict::Verified, 5},
        {"nothing seen", f.announced, seed, {}, fair::Verdict::NothingToCheck, 0},
        {"another seed", f.announced, fair::RandomSeed(), own, fair::Verdict::SeedMismatch, 0},
        {"cards swapped", f.announced, seed, swapped, fair::Verdict::CardsMismatch, 0},
        {"no reveal", f.announced, std::nullopt, own, fair::Verdict::NoReveal, 0},
        {"empty reveal", f.announced, std::string(), own, fair::Verdict::NoReveal, 0},
        {"no order", noOrder, seed, own, fair::Verdict::Malformed, 0},
        {"a player twice", twice, seed, own, fair::Verdict::Malformed, 0},
        {"a malformed client seed", badSeed, seed, own, fair::Verdict::Malformed, 0},
        {"more cards than the deck", tooMany, seed, own, fair::Verdict::Malformed, 0},
    };
    for (const Case& c : cases) {
        const fair::Verification v = fair::Verify(c.announced, c.reveal, c.seen);
        EXPECT_EQ(v.verdict, c.verdict) << c.name << ": " << v.detail;
        if (c.verdict == fair::Verdict::Verified) {
            EXPECT_EQ(v.cardsChecked, c.checked) << c.name;
        }
        // NothingToCheck also passes: the seed matched its commitment, and there were no cards to
        // compare.
        EXPECT_EQ(fair::Passed(v.verdict),
                  c.verdict == fair::Verdict::Verified || c.verdict == fair::Verdict::NothingToCheck)
            << c.name;
    }
}

// The same seed under another deal number gives another commitment: a seed cannot be replayed.
TEST(FairDealVerification, ACommitmentBindsTheDealNumber) {
    const std::string seed = fair::RandomSeed();
    Fixture f = Deal(seed);
    // The announcement still says deal 12, so the commitment made for 11 does not match, although
    // seed and hand are the right ones.
    f.announced.commitment = fair::Commitment(seed, 11);
    fair::SeenCards own;
    own.hands[5] = f.dealt.hands.at(5);
    EXPECT_EQ(fair::Verify(f.announced, seed, own).verdict, fair::Verdict::SeedMismatch);
}
