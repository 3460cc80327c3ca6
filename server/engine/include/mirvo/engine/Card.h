#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvo::engine {

using Chips = std::int64_t;
using Json = nlohmann::ordered_json;

// Suit numbers as the table screen reads them.
enum class Suit : std::uint8_t { Spade = 0, Heart = 1, Club = 2, Diamond = 3 };

// Ranks run 2..14; the ace is 14 (it also plays low in A-2-3).
inline constexpr int kAce = 14;
inline constexpr int kKing = 13;
inline constexpr int kQueen = 12;
inline constexpr int kJack = 11;

struct Card {
    int rank = 2;
    Suit suit = Suit::Spade;
    bool isJoker = false;  // wild in the variation being played
    bool isBurst = false;  // carries the burst rank in the variation being played
    bool isOpen = false;   // lies face up for everybody (written as `visibility` 1)

    friend bool operator==(const Card& a, const Card& b) { return a.rank == b.rank && a.suit == b.suit; }
};

// An empty object with room for `n` keys. Growing an ordered object copies its values, so records are built
// into objects that already have their room.
Json objectWithRoom(std::size_t n);

// The card record: rank, suit, visibility, isJoker, isBurst.
Json cardToJson(const Card& c);
Json cardsToJson(const std::vector<Card>& cards);

// Short text such as "AS", "10H", "2D" (rank then S/H/C/D); for logs and tests.
std::string cardText(const Card& c);
// Parses the short text; returns false on malformed input.
bool parseCard(const std::string& text, Card& out);
// Parses space-separated short texts ("AS KH QD"); malformed pieces are skipped.
std::vector<Card> parseCards(const std::string& text);

// xoshiro256** seeded through splitmix64: the same seed gives the same sequence on every platform and
// library.
class Rng {
  public:
    explicit Rng(std::uint64_t seed);
    std::uint64_t next();
    // Uniform in [0, n); n must be at least 1.
    std::uint64_t below(std::uint64_t n);
    // Uniform in [0, 1).
    double unit();
    // True with probability p.
    bool chance(double p) { return unit() < p; }

  private:
    std::uint64_t s_[4];
};

// The 52 cards in suit-major order (spades 2..A, hearts, clubs, diamonds).
std::vector<Card> orderedDeck();
// Fisher-Yates over the ordered deck with the given seed.
std::vector<Card> shuffledDeck(std::uint64_t seed);

}  // namespace mirvo::engine
