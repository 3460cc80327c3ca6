#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/model/TableState.h"
#include "mirvo/platform/Element.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

enum class CardSuit { Spade = 0, Heart = 1, Club = 2, Diamond = 3 };

// The values of one card record, kept with the card picture that shows it.
struct CardProperties {
    std::int32_t cardSuit = 0;
    std::int32_t cardRank = 0;
    std::string cardName;
    std::int32_t visiblity = 0;
    bool isJoker = false;
    bool isBurst = false;

    // Takes the card's values; the name is the suit's and the rank's enumerator names ("HeartRank12"), a
    // number outside the enumeration written as the number itself.
    void Read(const model::Card& card);
    static std::string CardName(std::int64_t suit, std::int64_t rank);
};

// A card picture inside its frame; the frame's own picture is the glow.
struct CardSlot {
    Element* frame = nullptr;
    Element* card = nullptr;
    CardProperties properties;
};

// The card lists of one seat: the hand, the evaluated hand and the face-up cards.
struct AllCards {
    Element* holder = nullptr;
    std::vector<CardSlot> allCardsList;
    std::vector<CardSlot> finalCardsList;
    std::vector<CardSlot> faceUpCardsList;
};

// The face-down cards of a seat.
struct CoverCards {
    Element* holder = nullptr;
    std::vector<Element*> allCoverCardsList;
};

// The shared cards in the middle of the table: each slot's first child is its frame, its third child the
// face, whose first child is the joker or burst badge.
struct TableCardSlot {
    Element* slot = nullptr;
    Element* frame = nullptr;
    Element* face = nullptr;
    Element* badge = nullptr;
    CardProperties properties;
};

struct TableCards {
    Element* holder = nullptr;
    std::vector<TableCardSlot> tableCardsList;
    Color jokerCardGlowColor{1.0f, 0.78f, 0.1f, 1};
    Color brustCardGlowColor{1.0f, 0.25f, 0.2f, 1};
};

// The data part of a seat.
struct PlayerData {
    std::int32_t playerIndex = 0;
    std::int32_t playerSeatIndex = 0;
    std::int32_t tableId = 0;
    std::int32_t userId = 0;
    std::string userName;
    std::string profilePicUrl;
    Element* profilePic = nullptr;
    Chips balance = 0;
    std::string mode;
    std::string lastAction;
    bool isCardSeen = false;
    std::int32_t blindCount = 0;
    std::int32_t autoPackedCount = 0;
    bool isSideShowPossible = false;
    bool isShowPossible = false;
    Chips blindAmount = 0;
    Chips chaalAmount = 0;
    Chips raiseAmount = 0;
    Chips showAmount = 0;
    Chips sideShowAmount = 0;
    double currHandValue = 0;  // the hand's points as a variation counts them, not chips
};

// One of the five seats: its data and the parts of its element. The seat element's name is its state:
// "User" (empty), "LeavedUser" (its player just left) or the decimal playerIndex of the player shown.
struct Player : PlayerData {
    Element* seat = nullptr;
    Element* seatBtn = nullptr;  // the seat element itself: its picture invites to sit, its button seats

    Element* cardSeenImage = nullptr;
    Element* finalCardValueImage = nullptr;
    Element* finalCardValueText = nullptr;
    Element* sideShowRequestedImage = nullptr;
    Element* sideShowWaitingImage = nullptr;
    Element* sideShowCrossImage = nullptr;
    Element* dealerImage = nullptr;
    Element* chipStackImage = nullptr;
    Element* userTurnTimebarBG = nullptr;
    Element* userTurnTimeBar = nullptr;
    Element* userTurnTimeTextValue = nullptr;
    Element* UserTurnTimerbarBGForSeenBtn = nullptr;
    Element* userTurnTimeBarForSeenBtn = nullptr;
    Element* userLastActionBarBG = nullptr;
    Element* userCurrentStatusText = nullptr;
    Element* reconnectingMark = nullptr;  // the player's connection dropped; his seat waits
    Element* userBetAmountInfo = nullptr;
    Vec2 userBetAmountInfoBoxDefaultPos;
    Element* betAmountChipImage = nullptr;
    Element* betAmount = nullptr;
    Element* coverCardElement = nullptr;
    CoverCards coverCard;
    AllCards allCards;
    Element* userBorder = nullptr;
    Element* userBorderShadow = nullptr;
    Element* userBorderShiningImg = nullptr;
    Element* userBorderRayImg = nullptr;
    Element* userBorderStars = nullptr;
    Element* userDataBlackBox = nullptr;
    Element* userNameUI = nullptr;
    Element* userTotalChipsAmount = nullptr;
    Element* userChipImage = nullptr;
    Element* chatBubble = nullptr;
    Element* chatMsg = nullptr;
    Element* cardSeeBtn = nullptr;
    Element* BetDeducted = nullptr;
    Element* BetDeductedValueText = nullptr;
    Vec2 userTurnTimeTextDefaultPos;

    Chips round_starting_balance = 0;
    Chips round_chip_purchase_amount = 0;

    // The seat's name read as a number (a seat showing a player); 0 otherwise.
    bool IsOccupied() const;
    std::string Name() const { return seat ? seat->name : std::string(); }
    // Finds the parts under `seatElement` by their names.
    void Bind(Element* seatElement, int seatIndex);
};

}  // namespace mirvo
