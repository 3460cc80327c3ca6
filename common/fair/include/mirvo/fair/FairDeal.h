#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Provably fair deals (docs/fair-deals.md). The server picks a secret seed per deal and publishes its
// commitment when the deal starts; the deck is a Fisher-Yates shuffle driven by a SHA-256 counter stream
// keyed with the server's seed, the deal's number and the seeds of the seated clients; the server reveals
// its seed when the deal ends, and every client checks the commitment and the cards it saw.

namespace mirvo::fair {

// Named in the deal's record so that a later change of the algorithm is told apart.
inline constexpr std::string_view kAlgorithm = "mirvo-fair-1";
inline constexpr int kDeckSize = 52;

// A card as a code 0..51 of the ordered deck: suit * 13 + (rank - 2), suits spade 0, heart 1, club 2,
// diamond 3, ranks 2..14 (ace 14).
int CardCode(int rank, int suit);  // -1 when out of range
int RankOf(int code);
int SuitOf(int code);

// Lower-case hexadecimal SHA-256 of the text.
std::string Sha256Hex(std::string_view text);
// A fresh seed: 32 random bytes as 64 lower-case hex digits.
std::string RandomSeed();
// A seed as the wire carries it: 16 to 128 lower-case hex digits.
bool IsSeedText(std::string_view text);

// SHA-256 of "<serverSeed>:<dealNo>", in hex: published before the deal, checked after it.
std::string Commitment(std::string_view serverSeed, std::uint64_t dealNo);

// The deal's key: SHA-256 of "<serverSeed>:<dealNo>:<id>=<seed>,<id>=<seed>..." with the client seeds in
// the order of their player ids (an empty list leaves "<serverSeed>:<dealNo>:"), in hex.
std::string DealKey(std::string_view serverSeed, std::uint64_t dealNo,
                    const std::map<int, std::string>& clientSeeds);

// Unsigned 32-bit words from SHA-256("<key>:0"), SHA-256("<key>:1"), ...: each digest gives eight
// big-endian words, in order.
class WordStream {
  public:
    explicit WordStream(std::string key) : key_(std::move(key)) {}
    std::uint32_t Next();
    // Uniform in [0, n) by rejection: words at or above the largest multiple of n are drawn again.
    std::uint32_t Below(std::uint32_t n);

  private:
    std::string key_;
    std::uint64_t counter_ = 0;
    std::array<std::uint8_t, 32> block_{};
    std::size_t used_ = 32;
};

// The ordered deck shuffled from the key: for i = 51 down to 1, swap card i with card Below(i + 1). Top
// card first.
std::array<int, kDeckSize> ShuffledDeck(std::string_view dealKey);

// Who gets which cards: `cardsEach` rounds of one card to each player of `order` (from the seat after the
// dealer), then `tableCards` open cards.
struct Dealt {
    std::map<int, std::vector<int>> hands;
    std::vector<int> tableCards;
};
Dealt DealFrom(const std::array<int, kDeckSize>& deck, const std::vector<int>& order, int cardsEach,
               int tableCards);

// What a deal's start publishes (the `fairDeal` field of its record).
struct Announcement {
    std::uint64_t dealNo = 0;
    std::string commitment;
    std::vector<int> order;
    int cardsEach = 3;
    int tableCards = 0;
    std::map<int, std::string> clientSeeds;  // player id -> seed

    bool operator==(const Announcement&) const = default;
};

// The cards a client saw in a deal, by player id (any part of a hand), and the open table cards.
struct SeenCards {
    std::map<int, std::vector<int>> hands;
    std::vector<int> tableCards;
    std::size_t Count() const;
};

enum class Verdict {
    Verified,        // the seed matches the commitment and every card seen is where the seeds put it
    NothingToCheck,  // the seed matches the commitment; the client saw no card of the deal
    NoReveal,        // the deal ended without the server's seed
    SeedMismatch,    // the revealed seed does not give the commitment
    CardsMismatch,   // a card seen is not the one the seeds deal
    Malformed,       // the announcement cannot be checked (bad order, counts or seeds)
};
const char* ToString(Verdict verdict);
// Verified or NothingToCheck: nothing the client could check contradicts the commitment.
inline bool Passed(Verdict verdict) {
    return verdict == Verdict::Verified || verdict == Verdict::NothingToCheck;
}

struct Verification {
    Verdict verdict = Verdict::NoReveal;
    std::size_t cardsChecked = 0;  // cards seen and compared (all of them when verified)
    std::string detail;            // for logs: what did not match
};

Verification Verify(const Announcement& announced, const std::optional<std::string>& revealedSeed,
                    const SeenCards& seen);

}  // namespace mirvo::fair
