// The cards: the seats' card slots, the table cards, shows and the dealing animation.

#include "mirvo/table/parts/CardsPart.h"

#include <algorithm>
#include <cmath>

#include "mirvo/core/Globals.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/table/AnimationManager.h"

namespace mirvo {

namespace {
// Draws hands, face-up cards, table cards and cover cards into element slots, and runs the timed
// deal. Server data comes in through SetCards and ShowHands, which both draw a hand with
// DrawHandOnSeat and then pass its result to ApplyHandValue. The deal is a routine that walks the
// dealing order once per card round, throwing one card at a time; its position lives in two
// counters that DoCardDistributionAnim reads too. The current deal type, read from the globals,
// changes which slots are used throughout, so a new type has to be checked in each drawing method.
// Bind must run before table cards can be drawn.
constexpr const char* kDealingRoutine = "StartCardDealingAnim";
constexpr double kDealerDefaultAfterDeal = 0.1;  // the dealer lady rests right after the last card
}  // namespace

CardsPart::CardsPart(TableContext& table, SeatDirectory& seats, TableStakes& stakes, DealerLady& dealer,
                     AnimationManager& animations)
    : table_(table), seats_(seats), stakes_(stakes), dealer_(dealer), animations_(animations) {}

// The dealing routine works on this object's members between its waits, so it has to be stopped
// before they go, and so do the pending callbacks registered under this object.
CardsPart::~CardsPart() {
    table_.Loop().StopRoutines(this);
    table_.Loop().CancelInvokes(this);
}

void CardsPart::Bind() {
    dummyCardPrefab_ = table_.Find("dummyCardPrefab");
    if (Element* tc = table_.Find("tableCardsParent")) {
        tableCards_.holder = tc;
        // Cleared first so that a second Bind does not append the same slots again.
        tableCards_.tableCardsList.clear();
        for (const auto& slot : tc->children()) {
            TableCardSlot s;
            s.slot = slot.get();
            // The child order of a slot is a contract with the layout: child 0 is the frame, child
            // 2 the face, and the badge is child 0 of the face. Frame and badge may be null, and
            // SetTableCardsUI checks for that.
            s.frame = slot->Child(0);
            s.face = slot->Child(2);
            s.badge = s.face ? s.face->Child(0) : nullptr;
            tableCards_.tableCardsList.push_back(s);
        }
    }
}

// A user id of 0 never matches, so an unoccupied seat is not taken for mine while myUserId is
// still 0 as well.
bool CardsPart::IsMe(const Player& p) const {
    return p.userId != 0 && p.userId == table_.Globals().myUserId;
}

bool CardsPart::IsVariationMode() const {
    const GameMode m = table_.Globals().gameMode;
    return m == GameMode::VariationsDhamaal || m == GameMode::PrivateYaarDost;
}

std::string CardsPart::DeckSprite() const {
    const std::string& s = table_.Globals().selectedDeckForGameplay.sprite;
    return s.empty() ? std::string("Deck1") : s;
}

// With a deck list loaded, a name that is not in it leaves the element's former picture in place.
void CardsPart::SetCardSprite(Element* currCard, const std::string& cardName) {
    if (!currCard) return;
    const auto& deck = table_.Globals().allCardsSpriteList;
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

// Overwrites the whole colour including alpha, so the glow colour must carry a non-zero alpha to
// be visible again after DisableCardGlowEffect, which zeroes alpha and keeps the rest.
void CardsPart::EnableCardGlowEffect(Element* cardObj, const Color& color) {
    if (!cardObj) return;
    cardObj->Image().color = color;
}

void CardsPart::DisableCardGlowEffect(Element* cardObj) {
    if (!cardObj) return;
    cardObj->Image().color.a = 0;
}

// The lists directly under the holder are kept active and their children hidden instead.
// DrawHandSlot turns on a slot's frame and card but not the list around them, so a hidden list
// would keep later hands invisible.
void CardsPart::HideAllCardSlots(Player& p) {
    if (!p.allCards.holder) return;
    for (const auto& list : p.allCards.holder->children()) {
        list->SetActive(true);
        ui::HideChildren(list.get());
    }
}

void CardsPart::HideTableCards() {
    if (tableCards_.holder) ui::HideChildren(tableCards_.holder);
}

// Shows one card face up in a slot. A slot index past the end is ignored. The properties are read
// first because the sprite name and the joker and burst flags come from them; a card that is both
// glows as a joker. Without a glow the frame's alpha is cleared, which also removes one left from
// an earlier hand.
void CardsPart::DrawHandSlot(std::vector<CardSlot>& slots, std::size_t slot, const model::Card& card,
                             bool glowAllowed) {
    if (slot >= slots.size()) return;
    CardSlot& s = slots[slot];
    ui::SetShown(s.frame, true);
    ui::SetShown(s.card, true);
    s.properties.Read(card);
    SetCardSprite(s.card, s.properties.cardName);
    if (glowAllowed && (s.properties.isJoker || s.properties.isBurst)) {
        EnableCardGlowEffect(
            s.frame, s.properties.isJoker ? tableCards_.jokerCardGlowColor : tableCards_.brustCardGlowColor);
    } else {
        DisableCardGlowEffect(s.frame);
    }
}

// A lone card goes to slot 1, the middle one, and without a glow; otherwise card i goes to slot i.
// Cards beyond kMaxCards are dropped, and slots that get no card are left as they were.
void CardsPart::DrawHandOnSeat(Player& p, const std::vector<model::Card>& playerHands) {
    ui::SetShown(p.allCards.holder, true);
    const std::size_t n = std::min(playerHands.size(), kMaxCards);
    for (std::size_t i = 0; i < n; ++i) {
        const bool single = playerHands.size() == 1;
        DrawHandSlot(p.allCards.allCardsList, single ? 1 : i, playerHands[i], !single);
    }
    // Runs after the loop because DrawHandSlot has just shown these frames. In deal type 6 the
    // frames at 2 and 3 stay hidden; SetFaceUpCardsUI uncovers the matching cover cards instead.
    if (table_.Globals().currSelectedVairationDealType == 6) {
        for (std::size_t i : {std::size_t{2}, std::size_t{3}}) {
            if (i < p.allCards.allCardsList.size()) ui::SetShown(p.allCards.allCardsList[i].frame, false);
        }
    }
}

// Uses the same placement as DrawHandOnSeat, with a single card in slot 1, but fills
// finalCardsList and leaves the glow alone.
void CardsPart::DrawFinalHandOnSeat(Player& p, const std::vector<model::Card>& finalCards) {
    const std::size_t n = std::min(finalCards.size(), kMaxCards);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t slot = finalCards.size() == 1 ? 1 : i;
        if (slot >= p.allCards.finalCardsList.size()) continue;
        CardSlot& s = p.allCards.finalCardsList[slot];
        ui::SetShown(s.frame, true);
        s.properties.Read(finalCards[i]);
        SetCardSprite(s.card, s.properties.cardName);
    }
}

// Applies the server's verdict on a hand, in two steps: the value label, used in variation modes,
// then the final cards. For a modified hand the label is left untouched, though currHandValue is
// still stored.
void CardsPart::ApplyHandValue(Player& p, const model::FinalHands& finalHands) {
    GLOBALS& g = table_.Globals();
    const bool modified = finalHands.modifiedHand;
    const std::vector<model::Card>& finalCards = finalHands.cards;
    if (IsVariationMode()) {
        p.currHandValue = finalHands.displayValue;
        if (!modified) {
            ui::SetText(p.finalCardValueText, std::to_string(std::llround(p.currHandValue)));
            // The value plate shows for values strictly between 0 and 1000 and stays hidden in
            // deal type 13. For example 21 shows it, while 0 and 1000 hide it; the text is set
            // either way.
            ui::SetShown(p.finalCardValueImage, p.currHandValue > 0 && p.currHandValue < 1000 &&
                                                    g.currSelectedVairationDealType != 13);
        }
    }
    // A modified hand with cards is drawn in the final slots, except in deal type 13, where the
    // face-up cards of every seat are hidden instead. An unmodified hand in type 12 hides as many
    // final frames as the server sent final cards.
    if (modified) {
        if (!finalCards.empty() && IsVariationMode()) {
            if (g.currSelectedVairationDealType == 13) {
                HideFaceUpCardsForAllPlayers();
            } else {
                DrawFinalHandOnSeat(p, finalCards);
            }
        }
    } else if (g.currSelectedVairationDealType == 12) {
        for (std::size_t i = 0; i < finalCards.size() && i < p.allCards.finalCardsList.size(); ++i)
            ui::SetShown(p.allCards.finalCardsList[i].frame, false);
    }
}

void CardsPart::SetCards(const model::HandCards& cards) {
    Player* me = seats_.MyPlayer();
    if (!me) return;
    // A message without playerHands counts as an empty hand: the holder is shown, no slot is
    // redrawn, and the hand value below is still applied.
    DrawHandOnSeat(*me, cards.playerHands.value_or(std::vector<model::Card>{}));
    ApplyHandValue(*me, cards.finalHands);
}

void CardsPart::ShowHands(const std::vector<model::ShownHand>& hands) {
    for (const model::ShownHand& entry : hands) {
        Player* seat = seats_.FindSeat(entry.id);
        if (!seat) continue;
        // The cover, seen mark and see button give way only when cards were really sent. An entry
        // without cards keeps them and still updates the hand value.
        if (!entry.playerHands.empty()) {
            ui::SetShown(seat->coverCardElement, false);
            ui::SetShown(seat->cardSeenImage, false);
            ui::SetShown(seat->cardSeeBtn, false);
        }
        DrawHandOnSeat(*seat, entry.playerHands);
        ApplyHandValue(*seat, entry.finalHands);
    }
}

void CardsPart::SetFaceUpCardsUI(const model::FaceUpEvent& data) {
    GLOBALS& g = table_.Globals();
    Player* seat = seats_.FindSeat(data.playerIndex);
    if (!seat) return;
    const std::vector<model::Card>& cards = data.cards;
    const bool mine = IsMe(*seat);
    for (std::size_t i = 0; i < cards.size() && i < kMaxCards; ++i) {
        Element* target = nullptr;
        // In deal type 13 each card is drawn in slot 1 of the ordinary hand, so with several cards
        // the last one stays visible. Other types use the face-up slot with the card's own index.
        if (g.currSelectedVairationDealType == 13) {
            if (1 < seat->allCards.allCardsList.size()) {
                CardSlot& s = seat->allCards.allCardsList[1];
                ui::SetShown(s.frame, true);
                DisableCardGlowEffect(s.frame);
                target = s.card;
            }
        } else if (i < seat->allCards.faceUpCardsList.size()) {
            target = seat->allCards.faceUpCardsList[i].card;
        }
        // My own covers are removed one by one in deal type 6: face-up card 0 hides cover 2 and
        // card 1 hides cover 3. For other seats the next line hides the whole cover element,
        // whatever the type.
        if (g.currSelectedVairationDealType == 6 && mine && i + 2 < seat->coverCard.allCoverCardsList.size())
            ui::SetShown(seat->coverCard.allCoverCardsList[i + 2], false);
        if (!mine) ui::SetShown(seat->coverCardElement, false);
        // The card's data is kept in the final slot while its picture goes to another element,
        // which is why the sprite name below is built from suit and rank and not taken from the
        // target slot.
        if (i < seat->allCards.finalCardsList.size())
            seat->allCards.finalCardsList[i].properties.Read(cards[i]);
        ui::SetShown(seat->allCards.holder, true);
        if (target) {
            ui::SetShown(target, true);
            SetCardSprite(target, CardProperties::CardName(cards[i].suit, cards[i].rank));
        }
    }
}

void CardsPart::SetTableCardsUI(const std::vector<model::Card>& list) {
    auto& slots = tableCards_.tableCardsList;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < kMaxCards; ++i) {
        // Centres short lists: one card goes to slot 1, two cards to slots 0 and 2, and three to
        // 0, 1 and 2.
        std::size_t slot = i;
        if (n == 1) slot = 1;
        if (n == 2) slot = i == 0 ? 0 : 2;
        if (slot >= slots.size()) continue;
        TableCardSlot& s = slots[slot];
        ui::SetShown(s.slot, true);
        s.properties.Read(list[i]);
        SetCardSprite(s.face, s.properties.cardName);
        // Joker is tested before burst, so a card with both flags gets the joker badge and glow.
        if (s.properties.isJoker) {
            if (s.badge) {
                s.badge->Image().sprite = jokerSprite_;
                s.badge->image->color.a = 1;
            }
            if (s.frame) s.frame->Image().color = tableCards_.jokerCardGlowColor;
        } else if (s.properties.isBurst) {
            if (s.badge) {
                s.badge->Image().sprite = brustSprite_;
                s.badge->image->color.a = 1;
            }
            if (s.frame) s.frame->Image().color = tableCards_.brustCardGlowColor;
        }
    }
}

// Safe to repeat for the same seat: the sound plays only when the mark goes from hidden to shown.
// Ids of 0 or below and unknown seats are ignored.
void CardsPart::SetCardSeenImage(int id, bool withSound) {
    if (id <= 0) return;
    Player* seat = seats_.FindSeat(id);
    if (!seat) return;
    ui::SetShown(seat->coverCardElement, false);
    if (!ui::Shown(seat->cardSeenImage)) {
        ui::SetShown(seat->cardSeenImage, true);
        if (withSound) table_.Sound("cardSeenSound");
    }
}

// Puts the covers in place at once, without the throwing animation. Covers beyond the count are
// hidden, so leftovers from a larger deal disappear.
void CardsPart::DrawDealtCoverCards(Player& seat, int cardsEach) {
    const std::vector<Element*>& covers = seat.coverCard.allCoverCardsList;
    const std::string deck = DeckSprite();
    // A count of 0 or less means kDefaultDealCount, and anything larger than kMaxCards is cut to
    // it. With a count of 2, covers 0 and 1 show; in deal type 13 just cover 1 shows, whatever the
    // count.
    const int n = std::clamp(cardsEach > 0 ? cardsEach : kDefaultDealCount, 1, static_cast<int>(kMaxCards));
    const bool middleOnly = table_.Globals().currSelectedVairationDealType == 13;
    for (std::size_t i = 0; i < covers.size(); ++i) {
        const bool dealt = middleOnly ? i == 1 : i < static_cast<std::size_t>(n);
        if (dealt) covers[i]->Image().sprite = deck;
        ui::SetShown(covers[i], dealt);
    }
    ui::SetShown(seat.coverCardElement, true);
}

void CardsPart::HideFaceUpCardsForAllPlayers() {
    seats_.ForEachSeat([](Player& p) {
        for (CardSlot& s : p.allCards.faceUpCardsList) ui::SetShown(s.frame, false);
    });
}

// ---- Dealing

void CardsPart::StartCardDealingAnim() {
    MainLoop& loop = table_.Loop();
    // A running deal is stopped before the counters are reset, since two routines would advance
    // the same counters. The card counter must be 1 before the start because the routine does not
    // set it itself.
    loop.StopRoutine(this, kDealingRoutine);
    currCardNumForDealing_ = 1;
    currPlayerNumForDealing_ = 1;
    throwsStarted_ = 0;
    loop.StartRoutine(this, kDealingRoutine, CardDealingRoutine());
}

// Stops further throws. Covers already scheduled by DoCardDistributionAnim are separate callbacks
// and still appear.
void CardsPart::StopDealing() {
    table_.Loop().StopRoutine(this, kDealingRoutine);
    currCardNumForDealing_ = 1;
    currPlayerNumForDealing_ = 1;
}

Routine CardsPart::CardDealingRoutine() {
    GLOBALS& g = table_.Globals();
    const int cardsEach = std::clamp(
        g.currSelectedVariationDealCardCount > 0 ? g.currSelectedVariationDealCardCount : kDefaultDealCount,
        1, static_cast<int>(kMaxCards));
    const std::vector<Player*>& order = seats_.DealingOrder();
    while (true) {
        // Worked out again for each card round, as the number of players can change while the
        // routine waits. With 3 players and 3 cards each the loops make 9 throws, and each player
        // gets a first card before anyone gets a second.
        const int players = std::min(stakes_.PlayersThisRound(), static_cast<int>(order.size()));
        if (players <= 0) break;
        for (currPlayerNumForDealing_ = 1; currPlayerNumForDealing_ <= players; ++currPlayerNumForDealing_) {
            const int n = currPlayerNumForDealing_;
            // The order is held by reference across the waits, so its size is checked again before
            // each access.
            if (n > static_cast<int>(order.size())) break;
            Player* p = order[static_cast<std::size_t>(n - 1)];
            // The lady turns to the player's seat index, which need not equal the position n in
            // the dealing order.
            dealer_.SetLadyState("DealingCardToP" + std::to_string(p->playerSeatIndex));
            DoCardDistributionAnim(n);
            // The wait equals the delay of the cover callback, so the next throw starts about when
            // the last card lands.
            co_await WaitForSeconds{animations_.cardThrowAnimTime};
        }
        ++currCardNumForDealing_;
        if (currCardNumForDealing_ > cardsEach) break;
    }
    currCardNumForDealing_ = 1;
    currPlayerNumForDealing_ = 1;
    dealer_.SetDefaultAnim(kDealerDefaultAfterDeal);
}

void CardsPart::DoCardDistributionAnim(int playerNum) {
    const std::vector<Player*>& order = seats_.DealingOrder();
    if (playerNum < 1 || playerNum > static_cast<int>(order.size())) return;
    Player* p = order[static_cast<std::size_t>(playerNum - 1)];
    const int dealType = table_.Globals().currSelectedVairationDealType;
    // Deal type 13 aims at the middle cover. Otherwise the card round picks it: round 1 gives
    // index 0. Without a cover at that index the card flies to the seat's whole cover element.
    const std::size_t coverIndex = dealType == 13 ? 1 : static_cast<std::size_t>(currCardNumForDealing_ - 1);
    Element* target = coverIndex < p->coverCard.allCoverCardsList.size()
                          ? p->coverCard.allCoverCardsList[coverIndex]
                          : p->coverCardElement;
    ++throwsStarted_;
    if (dummyCardPrefab_ && dummyCardPrefab_->parent() && target) {
        // The flying card is a copy of the template, placed under the template's parent. The
        // template itself stays in place for the next throw.
        auto card = dummyCardPrefab_->Clone();
        card->name = "dealtCard";
        card->Image().sprite = DeckSprite();
        card->SetActive(true);
        Element* placed = dummyCardPrefab_->parent()->AddChild(card);
        animations_.ThrowCardDealerToPlayer(placed, target);
    }
    table_.Sound("cardDealSound");
    const std::string deck = DeckSprite();
    // The real cover appears after the flight time, so it takes over from the thrown card. The
    // deck name is captured by value, so this card keeps the deck it was thrown with; the size is
    // checked here again because time has passed.
    table_.Loop().Invoke(this, "ShowCoverCard", animations_.cardThrowAnimTime, [p, coverIndex, deck] {
        if (coverIndex >= p->coverCard.allCoverCardsList.size()) return;
        Element* cover = p->coverCard.allCoverCardsList[coverIndex];
        cover->Image().sprite = deck;
        ui::SetShown(cover, true);
    });
}

// Seats whose cover element is hidden are skipped; their covers get the current deck when they are
// next dealt.
void CardsPart::ChangeCurrentDeckForAllPlayer() {
    const std::string deck = DeckSprite();
    seats_.ForEachSeat([&deck](Player& p) {
        if (!ui::Shown(p.coverCardElement)) return;
        for (Element* c : p.coverCard.allCoverCardsList) c->Image().sprite = deck;
    });
}

}  // namespace mirvo
