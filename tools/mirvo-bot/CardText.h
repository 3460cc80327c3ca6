#pragma once

#include <cstdint>
#include <string>

namespace mirvo::bot {

// A card as a player reads it: rank A, 2..10, J, Q, K (1 and 14 are both the ace) and suit ♠ ♥ ♣ ♦ (0 Spade,
// 1 Heart, 2 Club, 3 Diamond): "A♠", "10♦". A rank or suit outside those prints as "?" in its place.
std::string CardText(std::int64_t suit, std::int64_t rank);

// The same for a card picture's name as the table screen gives it ("SpadeRank5" reads "5♠"); a name of
// another form is returned unchanged.
std::string CardTextOfPicture(const std::string& pictureName);

}  // namespace mirvo::bot
