/*
 * Builds short card texts, either from suit and rank numbers or from a picture name. The picture
 * form is split into its two numbers first and then goes through the same formatting, so both give
 * the same text for the same card.
 */
#include "CardText.h"

#include <array>
#include <charconv>
#include <string_view>

namespace mirvo::bot {

namespace {

// The position is the suit number, so this list and kSuitSigns must keep the same order.
constexpr std::array<std::string_view, 4> kSuitNames = {"Spade", "Heart", "Club", "Diamond"};
constexpr std::array<std::string_view, 4> kSuitSigns = {"♠", "♥", "♣", "♦"};

std::string RankText(std::int64_t rank) {
    switch (rank) {
        case 1:
        case 14:
            return "A";
        case 11:
            return "J";
        case 12:
            return "Q";
        case 13:
            return "K";
        default:
            return rank >= 2 && rank <= 10 ? std::to_string(rank) : "?";
    }
}

}  // namespace

std::string CardText(std::int64_t suit, std::int64_t rank) {
    const std::string_view sign = suit >= 0 && suit < 4 ? kSuitSigns[static_cast<std::size_t>(suit)] : "?";
    return RankText(rank) + std::string(sign);
}

std::string CardTextOfPicture(const std::string& pictureName) {
    const std::string_view name = pictureName;
    const std::size_t at = name.find("Rank");
    if (at == std::string_view::npos) return pictureName;
    // For "SpadeRank5", at is 5: the suit part is "Spade" and the rank part, four characters
    // further on, is "5".
    const std::string_view suitPart = name.substr(0, at), rankPart = name.substr(at + 4);
    std::int64_t suit = -1;
    for (std::size_t i = 0; i < kSuitNames.size(); ++i)
        if (suitPart == kSuitNames[i]) suit = static_cast<std::int64_t>(i);
    if (suit < 0) {
        // A suit outside the enumeration is written as its number.
        const auto [p, ec] = std::from_chars(suitPart.data(), suitPart.data() + suitPart.size(), suit);
        // The number must fill the whole part: "7Rank5" reads "5?", while "7xRank5" comes back
        // unchanged.
        if (ec != std::errc() || p != suitPart.data() + suitPart.size() || suitPart.empty())
            return pictureName;
    }
    std::int64_t rank = 0;
    const auto [p, ec] = std::from_chars(rankPart.data(), rankPart.data() + rankPart.size(), rank);
    if (ec != std::errc() || p != rankPart.data() + rankPart.size() || rankPart.empty()) return pictureName;
    return CardText(suit, rank);
}

}  // namespace mirvo::bot
