#pragma once

#include <string>
#include <vector>

#include "mirvo/engine/Card.h"
#include "mirvo/engine/Hand.h"

namespace mirvo::engine {

// What a card turned up on the table does.
enum class TableCardRole : std::uint8_t { None, Joker, Burst };

struct Variation {
    std::string variationCode;  // numeric id as text
    std::string variationName;
    std::string variationDescriptionEnglish;
    std::string variationDescriptionHindi;
    std::string variationDescriptionGujarati;
    int dealType = 1;
    int dealCardCount = 3;
    std::string lockStatus = "Unlocked";  // "Locked" must be bought
    Chips chipsForUnlock = 0;
    int isNeedToShowTimerOnSeenBtn = 1;

    // The rules.
    HandRules rules;
    TableCardRole tableCard = TableCardRole::None;  // one card is turned up on the table after the deal
    int openCards = 0;              // the last `openCards` dealt cards of each hand lie face up
    bool openToOthersOnly = false;  // open cards are shown to everybody but their owner
    bool canSeeCards = true;        // a player may look at his own cards
};

// Deal types the table screen draws differently; every other value draws like the plain game.
inline constexpr int kDealTypeHalfOpen = 6;     // slots 2 and 3 of a hand stay hidden; they are shown face up
inline constexpr int kDealTypeFullRecord = 12;  // every action is sent as a complete table-state record
inline constexpr int kDealTypeOneCard = 13;     // one card in the middle slot, no see-cards button

// The built-in catalogue, in the order it is offered. Code "1" is the plain game.
const std::vector<Variation>& builtInVariations();
inline constexpr const char* kClassicCode = "1";

// Looks a code up in a catalogue; nullptr when absent.
const Variation* findVariation(const std::vector<Variation>& catalogue, const std::string& code);

// One catalogue entry as the web service sends it: code, name, description, description_hindi,
// description_gujarati, deal_type, deal_card_count, eIsLocked, iChipsToUnlock (text), plus
// isNeedToShowTimerOnSeenBtn.
Json variationToJson(const Variation& v);
Json catalogueToJson(const std::vector<Variation>& catalogue);
// The reply of "me/variations": {status, message, data}.
Json variationsReply(const std::vector<Variation>& catalogue);

struct CatalogueLoad {
    std::vector<Variation> variations;
    std::string error;  // empty on success
};

// Reads a catalogue in the web-service form (for example from the server's configuration). Each entry must
// name a built-in code; its texts, lock status and price replace the built-in ones, its rules stay the
// built-in ones (a deal_type or deal_card_count that differs from the built-in one is an error). The order of
// the input is kept. A malformed input yields an error and no variations.
CatalogueLoad catalogueFromJson(const Json& array);

}  // namespace mirvo::engine
