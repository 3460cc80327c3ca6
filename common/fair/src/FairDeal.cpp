/*
 * Turns seeds into a dealt deck by hashing, and replays a finished deal to compare it with the
 * cards a client saw. DealKey feeds ShuffledDeck, whose WordStream supplies the swap positions,
 * and DealFrom hands out the result; Verify runs this same chain on the revealed seed. Randomness
 * enters through RandomSeed alone, so equal inputs give equal deals. The exact hashed texts, the
 * order of the swaps and the order of dealing all shape the outcome, and changing one of them
 * would make deals already announced fail their check.
 */
#include "mirvo/fair/FairDeal.h"

#include <algorithm>
#include <set>

#include <sodium.h>

namespace mirvo::fair {

namespace {

std::array<std::uint8_t, 32> Digest(std::string_view text) {
    std::array<std::uint8_t, 32> out{};
    crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return out;
}

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[bytes[i] >> 4]);
        s.push_back(kDigits[bytes[i] & 15]);
    }
    return s;
}

// Code 25 gives rank index 12 and suit index 1, so "AH". The range test matters because Verify
// passes in cards reported by its caller, which may hold any number.
std::string CardText(int code) {
    static const char* kRanks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    static const char kSuits[] = {'S', 'H', 'C', 'D'};
    if (code < 0 || code >= kDeckSize) return "?";
    return std::string(kRanks[code % 13]) + kSuits[code / 13];
}

}  // namespace

int CardCode(int rank, int suit) {
    if (rank < 2 || rank > 14 || suit < 0 || suit > 3) return -1;
    return suit * 13 + (rank - 2);
}

// Expects a code in 0..51. The -1 that CardCode returns for a bad card isn't caught here or in
// SuitOf, so test for it first.
int RankOf(int code) {
    return code % 13 + 2;
}

int SuitOf(int code) {
    return code / 13;
}

std::string Sha256Hex(std::string_view text) {
    const auto d = Digest(text);
    return Hex(d.data(), d.size());
}

std::string RandomSeed() {
    // sodium_init may be called repeatedly and returns a negative value just on failure. The
    // caller then gets an empty string, which IsSeedText refuses.
    if (sodium_init() < 0) return {};
    std::array<std::uint8_t, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return Hex(bytes.data(), bytes.size());
}

// Seeds are hashed as text, so "AB" and "ab" would lead to different decks; accepting one case
// avoids that. Hex digits also can't collide with the ':', ',' and '=' that DealKey puts between
// its parts.
bool IsSeedText(std::string_view text) {
    if (text.size() < 16 || text.size() > 128) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Commitment(std::string_view serverSeed, std::uint64_t dealNo) {
    return Sha256Hex(std::string(serverSeed) + ":" + std::to_string(dealNo));
}

std::string DealKey(std::string_view serverSeed, std::uint64_t dealNo,
                    const std::map<int, std::string>& clientSeeds) {
    std::string text = std::string(serverSeed) + ":" + std::to_string(dealNo) + ":";
    bool first = true;
    // The map iterates by ascending id, so the order in which seeds arrived has no effect. Server
    // seed "ff", deal 5 and seeds 7 -> "bb", 3 -> "aa" hash the text "ff:5:3=aa,7=bb".
    for (const auto& [id, seed] : clientSeeds) {
        if (!first) text += ",";
        first = false;
        text += std::to_string(id) + "=" + seed;
    }
    return Sha256Hex(text);
}

std::uint32_t WordStream::Next() {
    // used_ starts at 32, so the first call hashes counter 0. It moves in steps of 4 and lands
    // exactly on 32 after eight words, which triggers the next digest.
    if (used_ == block_.size()) {
        block_ = Digest(key_ + ":" + std::to_string(counter_++));
        used_ = 0;
    }
    const std::uint8_t* b = block_.data() + used_;
    used_ += 4;
    // Shifting the bytes together gives the same word on every host, whatever its byte order.
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::uint32_t WordStream::Below(std::uint32_t n) {
    // Returns without drawing a word, and keeps 0 away from the modulo below.
    if (n <= 1) return 0;
    const std::uint64_t range = std::uint64_t{1} << 32;
    // For n = 52 the remainder of 2^32 is 48, so words from 4294967248 up are redrawn; keeping
    // them would favour the low results. The type is 64-bit because 2^32 itself doesn't fit in 32,
    // and it is the limit when n is a power of two.
    const std::uint64_t limit = range - range % n;
    std::uint32_t w;
    do {
        w = Next();
    } while (w >= limit);
    return w % n;
}

std::array<int, kDeckSize> ShuffledDeck(std::string_view dealKey) {
    std::array<int, kDeckSize> deck{};
    for (int i = 0; i < kDeckSize; ++i) deck[static_cast<std::size_t>(i)] = i;
    WordStream words{std::string(dealKey)};
    // Below(i + 1) can return i itself, leaving the card in place. Each swap continues the same
    // word stream, so running the loop in another order would give another deck.
    for (std::uint32_t i = kDeckSize - 1; i > 0; --i) std::swap(deck[i], deck[words.Below(i + 1)]);
    return deck;
}

Dealt DealFrom(const std::array<int, kDeckSize>& deck, const std::vector<int>& order, int cardsEach,
               int tableCards) {
    Dealt d;
    std::size_t top = 0;
    // With order {4, 9} and three cards each, player 4 gets deck positions 0, 2 and 4, player 9
    // gets 1, 3 and 5, and the table starts at 6. A deck that runs out shortens the deal without
    // an error; Verify rules out such counts beforehand.
    for (int round = 0; round < cardsEach; ++round)
        for (int id : order)
            if (top < deck.size()) d.hands[id].push_back(deck[top++]);
    for (int i = 0; i < tableCards && top < deck.size(); ++i) d.tableCards.push_back(deck[top++]);
    return d;
}

std::size_t SeenCards::Count() const {
    std::size_t n = tableCards.size();
    for (const auto& [id, cards] : hands) n += cards.size();
    return n;
}

const char* ToString(Verdict verdict) {
    switch (verdict) {
        case Verdict::Verified:
            return "verified";
        case Verdict::NothingToCheck:
            return "seed checked, no cards seen";
        case Verdict::NoReveal:
            return "no seed revealed";
        case Verdict::SeedMismatch:
            return "seed does not match the commitment";
        case Verdict::CardsMismatch:
            return "cards do not match the seeds";
        case Verdict::Malformed:
            return "deal record malformed";
    }
    return "?";
}

Verification Verify(const Announcement& announced, const std::optional<std::string>& revealedSeed,
                    const SeenCards& seen) {
    Verification v;
    const std::set<int> players(announced.order.begin(), announced.order.end());
    // A set smaller than the list means a player is named twice, who would be dealt two cards a
    // round into one hand.
    const bool orderOk = !announced.order.empty() && players.size() == announced.order.size();
    // Computed in 64 bits so that large announced counts don't overflow int. Seventeen players
    // with 3 cards and 1 on the table make 52 and fit; eighteen make 54 and are malformed.
    const long long dealtCards =
        static_cast<long long>(announced.cardsEach) * static_cast<long long>(announced.order.size()) +
        announced.tableCards;
    bool seedsOk = true;
    for (const auto& [id, seed] : announced.clientSeeds) seedsOk = seedsOk && IsSeedText(seed);
    if (!orderOk || announced.cardsEach < 1 || announced.tableCards < 0 || dealtCards > kDeckSize ||
        !seedsOk || announced.commitment.size() != 64) {
        v.verdict = Verdict::Malformed;
        v.detail = "the deal's record cannot be checked";
        return v;
    }
    if (!revealedSeed || revealedSeed->empty()) {
        v.verdict = Verdict::NoReveal;
        v.detail = "the deal ended without the server's seed";
        return v;
    }
    // Comes before the cards, since a deck built from a seed that was not committed to would say
    // nothing about this deal.
    if (Commitment(*revealedSeed, announced.dealNo) != announced.commitment) {
        v.verdict = Verdict::SeedMismatch;
        v.detail = "SHA-256 of the revealed seed and deal " + std::to_string(announced.dealNo) +
                   " is not the commitment";
        return v;
    }
    const auto deck = ShuffledDeck(DealKey(*revealedSeed, announced.dealNo, announced.clientSeeds));
    const Dealt dealt = DealFrom(deck, announced.order, announced.cardsEach, announced.tableCards);
    // Looks for the card anywhere in the expected hand, because a client may have seen part of it
    // and in another order. On a mismatch, cardsChecked keeps the number matched so far.
    auto check = [&](const std::vector<int>& expected, int card, const std::string& whose) {
        if (std::find(expected.begin(), expected.end(), card) != expected.end()) {
            ++v.cardsChecked;
            return true;
        }
        v.verdict = Verdict::CardsMismatch;
        v.detail = CardText(card) + " of " + whose + " is not dealt there by the seeds";
        return false;
    };
    for (const auto& [id, cards] : seen.hands) {
        const auto it = dealt.hands.find(id);
        const std::vector<int> none;
        // A player who was dealt nothing is compared with an empty hand, so one card reported for
        // them is a mismatch, while an empty list passes.
        for (int card : cards)
            if (!check(it == dealt.hands.end() ? none : it->second, card, "player " + std::to_string(id)))
                return v;
    }
    for (int card : seen.tableCards)
        if (!check(dealt.tableCards, card, "the table")) return v;
    v.verdict = v.cardsChecked > 0 ? Verdict::Verified : Verdict::NothingToCheck;
    return v;
}

}  // namespace mirvo::fair
