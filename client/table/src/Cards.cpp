// Cards: the seats' card slots, the table cards, shows and the dealing animation.

#include <algorithm>

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {
// The most cards handled for one hand or for the table; it caps the drawing loops and the number
// dealt to each seat.
constexpr std::size_t kMaxCards = 4;
}  // namespace

std::string ViewGamePlayScreen::DeckSprite() const {
    const std::string& s = app_.globals().selectedDeckForGameplay.sprite;
    return s.empty() ? std::string("Deck1") : s;
}

// With a deck list loaded, a name that is not in it leaves the element's present picture
// unchanged.
void ViewGamePlayScreen::SetCardSprite(Element* currCard, const std::string& cardName) {
    if (!currCard) return;
    const auto& deck = app_.globals().allCardsSpriteList;
    if (deck.empty()) {
        // No deck list loaded: the face pictures are named like the cards.
        currCard->Image().sprite = cardName;
        return;
    }
    for (const Picture& p : deck) {
        if (p.sprite == cardName) {
            currCard->Image().sprite = p.sprite;
            return;
        }
    }
}

void ViewGamePlayScreen::EnableCardGlowEffect(Element* cardObj, const Color& color) {
    if (!cardObj) return;
    cardObj->Image().color = color;
}

// Clears just the alpha and keeps the hue; EnableCardGlowEffect sets the whole colour, so it
// brings the alpha back as well.
void ViewGamePlayScreen::DisableCardGlowEffect(Element* cardObj) {
    if (!cardObj) return;
    cardObj->Image().color.a = 0;
}

// The lists themselves are switched on and only their children hidden, so that showing a single
// slot later is enough to make it visible.
void ViewGamePlayScreen::HideAllCardSlots(Player& p) {
    if (!p.allCards.holder) return;
    for (const auto& list : p.allCards.holder->children()) {
        list->SetActive(true);
        HideChildren(list.get());
    }
}

// A slot past the end of the list is ignored, so callers need not check the layout. The card must
// be read into the slot's properties before its name and its joker or burst flags are used; a card
// with both flags glows as a joker.
void ViewGamePlayScreen::DrawHandSlot(Player& p, std::vector<CardSlot>& slots, std::size_t slot,
                                      const model::Card& card, bool glowAllowed) {
    if (slot >= slots.size()) return;
    CardSlot& s = slots[slot];
    SetShown(s.frame, true);
    SetShown(s.card, true);
    s.properties.Read(card);
    SetCardSprite(s.card, s.properties.cardName);
    if (glowAllowed && (s.properties.isJoker || s.properties.isBurst)) {
        EnableCardGlowEffect(
            s.frame, s.properties.isJoker ? tableCards.jokerCardGlowColor : tableCards.brustCardGlowColor);
    } else {
        DisableCardGlowEffect(s.frame);
    }
    (void)p;
}

// Draws up to kMaxCards cards, in order from slot 0. A lone card goes to slot 1 and never glows:
// three cards fill slots 0, 1 and 2, one card fills slot 1. An empty hand still shows the holder
// but draws nothing, and slots beyond the hand are not cleared.
void ViewGamePlayScreen::DrawHandOnSeat(Player& p, const std::vector<model::Card>& playerHands) {
    SetShown(p.allCards.holder, true);
    const std::size_t n = std::min(playerHands.size(), kMaxCards);
    for (std::size_t i = 0; i < n; ++i) {
        const bool single = playerHands.size() == 1;
        DrawHandSlot(p, p.allCards.allCardsList, single ? 1 : i, playerHands[i], !single);
    }
    // Has to follow the loop, which would otherwise show these frames again for a hand of three or
    // four cards.
    if (app_.globals().currSelectedVairationDealType == 6) {
        for (std::size_t i : {std::size_t{2}, std::size_t{3}}) {
            if (i < p.allCards.allCardsList.size()) SetShown(p.allCards.allCardsList[i].frame, false);
        }
    }
}

void ViewGamePlayScreen::DrawFinalHandOnSeat(Player& p, const std::vector<model::Card>& finalCards) {
    const std::size_t n = std::min(finalCards.size(), kMaxCards);
    for (std::size_t i = 0; i < n; ++i) {
        // The same placing as in DrawHandOnSeat: a lone card takes slot 1.
        const std::size_t slot = finalCards.size() == 1 ? 1 : i;
        if (slot >= p.allCards.finalCardsList.size()) continue;
        CardSlot& s = p.allCards.finalCardsList[slot];
        SetShown(s.frame, true);
        s.properties.Read(finalCards[i]);
        SetCardSprite(s.card, s.properties.cardName);
    }
}

// Applies the hand's value and its final cards after DrawHandOnSeat has drawn the hand itself. The
// value is stored in variation mode alone, and its text and image are refreshed only for an
// unmodified hand; a modified one has its final cards drawn instead.
void ViewGamePlayScreen::ApplyHandValue(Player& p, const model::FinalHands& finalHands) {
    GLOBALS& g = app_.globals();
    const bool modified = finalHands.modifiedHand;
    const std::vector<model::Card>& finalCards = finalHands.cards;
    if (IsVariationMode()) {
        p.currHandValue = finalHands.displayValue;
        if (!modified) {
            SetTextOf(p.finalCardValueText, std::to_string(std::llround(p.currHandValue)));
            // The image shows for values strictly between 0 and 1000: 999 shows it, 0 and 1000
            // hide it.
            SetShown(p.finalCardValueImage,
                     p.currHandValue > 0 && p.currHandValue < 1000 && g.currSelectedVairationDealType != 13);
        }
    }
    if (modified) {
        if (!finalCards.empty() && IsVariationMode()) {
            // Deal type 13 draws no final hand; the face-up cards are hidden on every seat, not
            // just on this one.
            if (g.currSelectedVairationDealType == 13) {
                HideFaceUpCardsForAllPlayers();
            } else {
                DrawFinalHandOnSeat(p, finalCards);
            }
        }
    } else if (g.currSelectedVairationDealType == 12) {
        // Hides as many final slots as the hand has final cards, stopping at the shorter of the
        // two lists.
        for (std::size_t i = 0; i < finalCards.size() && i < p.allCards.finalCardsList.size(); ++i)
            SetShown(p.allCards.finalCardsList[i].frame, false);
    }
}

void ViewGamePlayScreen::SetCards(const model::HandCards& cards) {
    Player* me = seats_->MyPlayer();
    if (!me) return;
    // A record without playerHands is drawn as an empty hand, so the value below is still applied.
    DrawHandOnSeat(*me, cards.playerHands.value_or(std::vector<model::Card>{}));
    ApplyHandValue(*me, cards.finalHands);
    Sound("cardsSeenSound");
}

// Uncovers and draws each listed hand, skipping players who have no seat here. The winner is
// declared after the loop, once every hand is on the table.
void ViewGamePlayScreen::SetShowAllPlayersCardsUI(const model::AllCardsEvent& data) {
    for (const model::ShownHand& entry : data.hands) {
        Player* seat = FindSeat(entry.id);
        if (!seat) continue;
        // An entry without cards leaves the seat's cover, seen mark and see button as they were.
        if (!entry.playerHands.empty()) {
            SetShown(seat->coverCardElement, false);
            SetShown(seat->cardSeenImage, false);
            SetShown(seat->cardSeeBtn, false);
        }
        DrawHandOnSeat(*seat, entry.playerHands);
        ApplyHandValue(*seat, entry.finalHands);
    }
    ShowCurrentGameDataPanel();
    if (!data.winnerPlayerIds.empty()) DeclareWinner(data.winnerPlayerIds, data.winnerHandType);
}

void ViewGamePlayScreen::SetFaceUpCardsUI(const model::FaceUpEvent& data) {
    GLOBALS& g = app_.globals();
    Player* seat = FindSeat(data.playerIndex);
    if (!seat) return;
    const std::vector<model::Card>& cards = data.cards;
    const bool mine = IsMe(*seat);
    for (std::size_t i = 0; i < cards.size() && i < kMaxCards; ++i) {
        Element* target = nullptr;
        // Type 13 uses slot 1 of the ordinary hand for whichever card comes, without glow; other
        // types use the face-up slot of the same index.
        if (g.currSelectedVairationDealType == 13) {
            if (1 < seat->allCards.allCardsList.size()) {
                CardSlot& s = seat->allCards.allCardsList[1];
                SetShown(s.frame, true);
                DisableCardGlowEffect(s.frame);
                target = s.card;
            }
        } else if (i < seat->allCards.faceUpCardsList.size()) {
            target = seat->allCards.faceUpCardsList[i].card;
        }
        // In type 6 the user's own covers are lifted one by one, two places further on: card 0
        // uncovers cover 2 and card 1 uncovers cover 3. For other seats the whole cover goes, on
        // the next line.
        if (g.currSelectedVairationDealType == 6 && mine && i + 2 < seat->coverCard.allCoverCardsList.size())
            SetShown(seat->coverCard.allCoverCardsList[i + 2], false);
        if (!mine) SetShown(seat->coverCardElement, false);
        // Only the data is stored in the final slot; the picture is drawn on `target` below.
        if (i < seat->allCards.finalCardsList.size())
            seat->allCards.finalCardsList[i].properties.Read(cards[i]);
        SetShown(seat->allCards.holder, true);
        if (target) {
            SetShown(target, true);
            SetCardSprite(target, CardProperties::CardName(cards[i].suit, cards[i].rank));
        }
    }
}

void ViewGamePlayScreen::SetTableCardsUI(const std::vector<model::Card>& list) {
    auto& slots = tableCards.tableCardsList;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < kMaxCards; ++i) {
        // Spreads short lists over the row: one card goes to slot 1, two go to slots 0 and 2, and
        // longer lists fill the slots in order.
        std::size_t slot = i;
        if (n == 1) slot = 1;
        if (n == 2) slot = i == 0 ? 0 : 2;
        if (slot >= slots.size()) continue;
        TableCardSlot& s = slots[slot];
        SetShown(s.slot, true);
        s.properties.Read(list[i]);
        SetCardSprite(s.face, s.properties.cardName);
        if (s.properties.isJoker) {
            if (s.badge) {
                s.badge->Image().sprite = jokerSprite;
                s.badge->image->color.a = 1;
            }
            if (s.frame) s.frame->Image().color = tableCards.jokerCardGlowColor;
        } else if (s.properties.isBurst) {
            if (s.badge) {
                s.badge->Image().sprite = brustSprite;
                s.badge->image->color.a = 1;
            }
            if (s.frame) s.frame->Image().color = tableCards.brustCardGlowColor;
        }
    }
}

void ViewGamePlayScreen::SetCardSeenImage(int id) {
    if (id <= 0) return;
    Player* seat = FindSeat(id);
    if (!seat) return;
    SetShown(seat->coverCardElement, false);
    // Guards the sound: a repeated notice for a seat already marked as seen stays silent.
    if (!Shown(seat->cardSeenImage)) {
        SetShown(seat->cardSeenImage, true);
        Sound("cardSeenSound");
    }
}

void ViewGamePlayScreen::HideFaceUpCardsForAllPlayers() {
    for (Player& p : seats_->Seats()) {
        for (CardSlot& s : p.allCards.faceUpCardsList) SetShown(s.frame, false);
    }
}

// ---- Dealing

void ViewGamePlayScreen::StartCardDealingAnim() {
    // Ends a deal still running before the counters it shares are set back to the start.
    loop_.StopRoutine(this, "StartCardDealingAnim");
    currCardNumForDealing = 1;
    currPlayerNumForDealing = 1;
    throwsStarted = 0;
    loop_.StartRoutine(this, "StartCardDealingAnim", CardDealingRoutine());
}

// Deals one card to each seat in dealing order, then starts the next round of cards. Each throw is
// waited for before the next: three players with three cards make nine throws of cardThrowAnimTime
// each.
Routine ViewGamePlayScreen::CardDealingRoutine() {
    GLOBALS& g = app_.globals();
    // A count of zero or less means three cards, and a larger one is held to kMaxCards, so 5 deals
    // 4.
    const int cardsEach =
        std::clamp(g.currSelectedVariationDealCardCount > 0 ? g.currSelectedVariationDealCardCount : 3, 1,
                   static_cast<int>(kMaxCards));
    while (true) {
        // Counted anew for each round of cards, as seats can change while the routine waits.
        const int players =
            std::min(numOfPlayersForCurrRound, static_cast<int>(seats_->SortedPlayers().size()));
        if (players <= 0) break;
        for (currPlayerNumForDealing = 1; currPlayerNumForDealing <= players; ++currPlayerNumForDealing) {
            const int n = currPlayerNumForDealing;
            // The list may have shrunk during the last wait, so the index is checked again before
            // it is used.
            if (n > static_cast<int>(seats_->SortedPlayers().size())) break;
            Player* p = seats_->SortedPlayers()[static_cast<std::size_t>(n - 1)];
            // The lady turns by the seat's place at the table, which need not equal `n`, its place
            // in the dealing order.
            dealer_->SetLadyState("DealingCardToP" + std::to_string(p->playerSeatIndex));
            DoCardDistributionAnim(n);
            co_await WaitForSeconds{animationManager.cardThrowAnimTime};
        }
        ++currCardNumForDealing;
        if (currCardNumForDealing > cardsEach) break;
    }
    currCardNumForDealing = 1;
    currPlayerNumForDealing = 1;
    dealer_->SetDefaultAnim(0.1);
}

// Throws one card to the seat at the 1-based place `playerNum` and shows its cover when the card
// lands. Which cover it is follows from currCardNumForDealing, so the routine must set that
// counter before the call.
void ViewGamePlayScreen::DoCardDistributionAnim(int playerNum) {
    if (playerNum < 1 || playerNum > static_cast<int>(seats_->SortedPlayers().size())) return;
    Player* p = seats_->SortedPlayers()[static_cast<std::size_t>(playerNum - 1)];
    const int dealType = app_.globals().currSelectedVairationDealType;
    // Type 13 always lands on cover 1; otherwise card 1 lands on cover 0, card 2 on cover 1 and so
    // on.
    const std::size_t coverIndex = dealType == 13 ? 1 : static_cast<std::size_t>(currCardNumForDealing - 1);
    // When the layout has too few covers, the card flies to the cover element as a whole, and the
    // callback below then shows nothing.
    Element* target = coverIndex < p->coverCard.allCoverCardsList.size()
                          ? p->coverCard.allCoverCardsList[coverIndex]
                          : p->coverCardElement;
    // Counts the throw even when there is no card prefab or target to animate.
    ++throwsStarted;
    if (dummyCardPrefab && dummyCardPrefab->parent() && target) {
        auto card = dummyCardPrefab->Clone();
        card->name = "dealtCard";
        card->Image().sprite = DeckSprite();
        card->SetActive(true);
        Element* placed = dummyCardPrefab->parent()->AddChild(card);
        animationManager.ThrowCardDealerToPlayer(placed, target);
    }
    Sound("cardDealSound");
    // Taken by value now, so the cover that appears matches the card thrown even if the user
    // changes the deck during the flight.
    const std::string deck = DeckSprite();
    loop_.Invoke(this, "ShowCoverCard", animationManager.cardThrowAnimTime, [this, p, coverIndex, deck] {
        // Checked again because this runs after the flight, on the list as it is then.
        if (coverIndex >= p->coverCard.allCoverCardsList.size()) return;
        Element* cover = p->coverCard.allCoverCardsList[coverIndex];
        cover->Image().sprite = deck;
        SetShown(cover, true);
        (void)this;
    });
}

void ViewGamePlayScreen::ChangeCurrentDeckForAllPlayer() {
    const std::string deck = DeckSprite();
    for (Player& p : seats_->Seats()) {
        // Seats with their cover hidden are passed over; their covers get the current deck's
        // picture when they are next dealt.
        if (!Shown(p.coverCardElement)) continue;
        for (Element* c : p.coverCard.allCoverCardsList) c->Image().sprite = deck;
    }
}

}  // namespace mirvo
