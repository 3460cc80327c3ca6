/*
 * Turns cards into JSON and short text and back, and supplies the repeatable randomness behind the
 * deals. One 64-bit seed fills the generator's state, the generator drives the shuffle, and so the
 * same seed gives the same deck order each time.
 */
#include "mirvo/engine/Card.h"

namespace mirvo::engine {

namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// k must lie between 1 and 63, as a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Indexed by the numeric Suit value when writing and reading, so the order must follow the enum.
const char kSuitLetters[] = {'S', 'H', 'C', 'D'};

}  // namespace

Json objectWithRoom(std::size_t n) {
    Json j = Json::object();
    // n is only a capacity hint; it saves reallocation while keys are appended.
    j.get_ref<Json::object_t&>().reserve(n);
    return j;
}

Json cardToJson(const Card& c) {
    Json j = objectWithRoom(5);
    j["rank"] = c.rank;
    j["suit"] = static_cast<int>(c.suit);
    j["visibility"] = c.isOpen ? 1 : 0;
    j["isJoker"] = c.isJoker;
    j["isBurst"] = c.isBurst;
    return j;
}

Json cardsToJson(const std::vector<Card>& cards) {
    Json a = Json::array();
    a.get_ref<Json::array_t&>().reserve(cards.size());
    for (const Card& c : cards) a.push_back(cardToJson(c));
    return a;
}

std::string cardText(const Card& c) {
    std::string r;
    switch (c.rank) {
        case kAce:
            r = "A";
            break;
        case kKing:
            r = "K";
            break;
        case kQueen:
            r = "Q";
            break;
        case kJack:
            r = "J";
            break;
        default:
            r = std::to_string(c.rank);
    }
    return r + kSuitLetters[static_cast<int>(c.suit) & 3];
}

// Letters must be upper case, and "10" is the one rank of two characters, as in "10S". out is
// written only on success.
bool parseCard(const std::string& text, Card& out) {
    if (text.size() < 2 || text.size() > 3) return false;
    const std::string r = text.substr(0, text.size() - 1);
    int rank = 0;
    if (r == "A")
        rank = kAce;
    else if (r == "K")
        rank = kKing;
    else if (r == "Q")
        rank = kQueen;
    else if (r == "J")
        rank = kJack;
    else if (r == "10")
        rank = 10;
    else if (r.size() == 1 && r[0] >= '2' && r[0] <= '9')
        rank = r[0] - '0';
    else
        return false;
    int suit = -1;
    for (int s = 0; s < 4; ++s)
        if (text.back() == kSuitLetters[s]) suit = s;
    if (suit < 0) return false;
    out = Card{rank, static_cast<Suit>(suit)};
    return true;
}

std::vector<Card> parseCards(const std::string& text) {
    std::vector<Card> cards;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        Card c;
        // A word that is no card is skipped without notice, so the result can be shorter than the
        // input.
        if (j > i && parseCard(text.substr(i, j - i), c)) cards.push_back(c);
        i = j;
    }
    return cards;
}

Rng::Rng(std::uint64_t seed) {
    std::uint64_t x = seed;
    // splitmix64 maps distinct counters to distinct outputs, so at most one of the words is zero;
    // an all-zero state would make the generator return zeros for ever.
    for (auto& s : s_) s = splitmix64(x);
}

std::uint64_t Rng::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

std::uint64_t Rng::below(std::uint64_t n) {
    if (n <= 1) return 0;
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % n);
    std::uint64_t v;
    // limit is a multiple of n. For n = 10 the six highest 64-bit values are drawn again.
    do {
        v = next();
    } while (v >= limit);
    return v % n;
}

double Rng::unit() {
    // The top 53 bits are scaled by 2^-53, which fits a double exactly and stays below 1.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

std::vector<Card> orderedDeck() {
    std::vector<Card> deck;
    deck.reserve(52);
    for (int s = 0; s < 4; ++s)
        for (int r = 2; r <= kAce; ++r) deck.push_back(Card{r, static_cast<Suit>(s)});
    return deck;
}

std::vector<Card> shuffledDeck(std::uint64_t seed) {
    std::vector<Card> deck = orderedDeck();
    Rng rng(seed);
    // Fisher-Yates from the end: each position swaps with itself or an earlier one.
    for (std::size_t i = deck.size() - 1; i > 0; --i) std::swap(deck[i], deck[rng.below(i + 1)]);
    return deck;
}

}  // namespace mirvo::engine
