/*
 * Connects a seat at the table to its elements in the layout and turns card data into names.
 * Player::Bind looks up the seat's children by name and stores plain pointers to them, so the
 * element tree has to outlive the Player or be bound again. IsOccupied judges the seat by its
 * element's name, and so depends on Bind having run. CardProperties::Read works apart from the
 * layout: it copies a card from the model and builds its name.
 */
#include "mirvo/table/Player.h"

#include <charconv>

namespace mirvo {

namespace {

// Suits outside 0 to 3 return null, which tells CardName to write the number instead.
const char* SuitName(std::int64_t suit) {
    switch (suit) {
        case 0:
            return "Spade";
        case 1:
            return "Heart";
        case 2:
            return "Club";
        case 3:
            return "Diamond";
        default:
            return nullptr;
    }
}

// A null root gives null, so Bind can chain lookups through a holder that the layout does not
// have.
Element* Named(Element* root, std::string_view name) {
    return root ? root->Find(name) : nullptr;
}

// Fills one slot for each child, in layout order. The vector is emptied first, so binding again
// does not double the slots, and a missing list leaves it empty.
void BindSlots(Element* list, std::vector<CardSlot>& out, bool framed) {
    out.clear();
    if (!list) return;
    for (const auto& child : list->children()) {
        CardSlot slot;
        if (framed) {
            slot.frame = child.get();
            // In a framed list the child is the frame and its first child the card; a frame
            // without children serves as both.
            slot.card = child->Child(0) ? child->Child(0) : child.get();
        } else {
            slot.frame = child.get();
            slot.card = child.get();
        }
        out.push_back(slot);
    }
}

}  // namespace

// Suit 1 with rank 13 gives "HeartRank13". The word "Rank" is added only for 1 to 14, so suit 0
// with rank 15 gives "Spade15", and an unknown suit 7 with rank 0 gives "70".
std::string CardProperties::CardName(std::int64_t suit, std::int64_t rank) {
    std::string name;
    if (const char* s = SuitName(suit)) {
        name = s;
    } else {
        name = std::to_string(suit);
    }
    if (rank >= 1 && rank <= 14) {
        name += "Rank" + std::to_string(rank);
    } else {
        name += std::to_string(rank);
    }
    return name;
}

void CardProperties::Read(const model::Card& card) {
    cardRank = static_cast<std::int32_t>(card.rank);
    cardSuit = static_cast<std::int32_t>(card.suit);
    visiblity = card.visibility;
    isJoker = card.isJoker;
    isBurst = card.isBurst;
    // Built from the model's own values rather than from the 32-bit copies above.
    cardName = CardName(card.suit, card.rank);
}

// Occupied means the element's name is one whole integer: "42" counts, while "42a", "seat" and an
// empty name do not. A number too large for int also fails. Code that renames a seat element
// therefore changes this answer.
bool Player::IsOccupied() const {
    if (!seat || seat->name.empty()) return false;
    const std::string& n = seat->name;
    int value = 0;
    auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), value);
    return ec == std::errc() && ptr == n.data() + n.size();
}

// Can be called again for another element, as each pointer is overwritten and each list rebuilt. A
// null element sets the looked-up pointers to null.
void Player::Bind(Element* seatElement, int seatIndex) {
    seat = seatElement;
    seatBtn = seatElement;
    playerSeatIndex = seatIndex;
    Element* s = seatElement;
    profilePic = Named(s, "profilePic");
    cardSeenImage = Named(s, "cardSeenImage");
    finalCardValueImage = Named(s, "finalCardValueImage");
    finalCardValueText = Named(s, "finalCardValueText");
    sideShowRequestedImage = Named(s, "sideShowRequestedImage");
    sideShowWaitingImage = Named(s, "sideShowWaitingImage");
    sideShowCrossImage = Named(s, "sideShowCrossImage");
    dealerImage = Named(s, "dealerImage");
    chipStackImage = Named(s, "chipStackImage");
    userTurnTimebarBG = Named(s, "userTurnTimebarBG");
    userTurnTimeBar = Named(s, "userTurnTimeBar");
    userTurnTimeTextValue = Named(s, "userTurnTimeTextValue");
    // The resting position is taken from the layout at this moment, so binding has to happen
    // before any animation moves the text. The same holds for the bet amount box below.
    if (userTurnTimeTextValue) userTurnTimeTextDefaultPos = userTurnTimeTextValue->position;
    UserTurnTimerbarBGForSeenBtn = Named(s, "UserTurnTimerbarBGForSeenBtn");
    userTurnTimeBarForSeenBtn = Named(s, "userTurnTimeBarForSeenBtn");
    userLastActionBarBG = Named(s, "userLastActionBarBG");
    userCurrentStatusText = Named(s, "userCurrentStatusText");
    reconnectingMark = Named(s, "reconnectingMark");
    userBetAmountInfo = Named(s, "UserBetAmountInfo");
    if (userBetAmountInfo) userBetAmountInfoBoxDefaultPos = userBetAmountInfo->position;
    betAmountChipImage = Named(s, "betAmountChipImage");
    betAmount = Named(s, "betAmount");
    coverCardElement = Named(s, "coverCard");
    coverCard.holder = coverCardElement;
    coverCard.allCoverCardsList.clear();
    if (coverCardElement) {
        for (const auto& c : coverCardElement->children()) coverCard.allCoverCardsList.push_back(c.get());
    }
    allCards.holder = Named(s, "allCards");
    BindSlots(Named(allCards.holder, "allCardsList"), allCards.allCardsList, true);
    BindSlots(Named(allCards.holder, "finalCardsList"), allCards.finalCardsList, false);
    BindSlots(Named(allCards.holder, "faceUpCardsList"), allCards.faceUpCardsList, false);
    userBorder = Named(s, "userBorder");
    userBorderShadow = Named(s, "userBorderShadow");
    userBorderShiningImg = Named(s, "userBorderShiningImg");
    userBorderRayImg = Named(s, "userBorderRayImg");
    userBorderStars = Named(s, "userBorderStars");
    userDataBlackBox = Named(s, "userDataBlackBox");
    userNameUI = Named(s, "userNameUI");
    userTotalChipsAmount = Named(s, "userTotalChipsAmount");
    userChipImage = Named(s, "userChipImage");
    chatBubble = Named(s, "chatBubble");
    chatMsg = Named(s, "chatMsg");
    cardSeeBtn = Named(s, "cardSeeBtn");
    BetDeducted = Named(s, "BetDeducted");
    BetDeductedValueText = Named(s, "BetDeductedValueText");
}

}  // namespace mirvo
