#pragma once

#include <string>
#include <vector>

#include "mirvo/model/TableEvents.h"
#include "mirvo/platform/Routine.h"
#include "mirvo/table/Player.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

class AnimationManager;

// The cards: each seat's card slots with their joker and burst glow, the user's hand after seeing, the
// hands shown at the end, face-up cards, the table cards in the middle, the deal types 6, 12 and 13, the
// deck picture and the dealing animation from the dealer to every playing seat.
class CardsPart final : public HandDrawing, public CardDealing {
  public:
    // The most cards a hand or the table shows.
    static constexpr std::size_t kMaxCards = 4;
    // Cards dealt to each seat when the variation names no count.
    static constexpr int kDefaultDealCount = 3;

    CardsPart(TableContext& table, SeatDirectory& seats, TableStakes& stakes, DealerLady& dealer,
              AnimationManager& animations);
    ~CardsPart() override;
    CardsPart(const CardsPart&) = delete;
    CardsPart& operator=(const CardsPart&) = delete;

    // Finds the table cards' slots and the dealt card's template.
    void Bind();

    // ---- HandDrawing
    void DrawHandOnSeat(Player& seat, const std::vector<model::Card>& playerHands) override;
    void DrawFinalHandOnSeat(Player& seat, const std::vector<model::Card>& finalCards) override;
    void HideFaceUpCardsForAllPlayers() override;
    void HideAllCardSlots(Player& seat) override;
    void HideTableCards() override;

    // ---- CardDealing
    // Deals from the dealer's left, one card a seat a round, a card per throw of the animations.
    void StartCardDealingAnim() override;
    // Stops a deal that runs (leaving the table).
    void StopDealing();

    // ---- The cards shown
    // The user's own hand.
    void SetCards(const model::HandCards& cards);
    // Every hand of the show on its seat.
    void ShowHands(const std::vector<model::ShownHand>& hands);
    void SetFaceUpCardsUI(const model::FaceUpEvent& faceUpCardPlayerData);
    void SetTableCardsUI(const std::vector<model::Card>& tableCardsData);
    // The seat's seen mark (with its sound the first time, unless `withSound` is false).
    void SetCardSeenImage(int playerId, bool withSound = true);
    // The face-down cards of a seat dealt in a deal that runs, drawn at once without the throws (a table
    // entered or rejoined mid-deal).
    void DrawDealtCoverCards(Player& seat, int cardsEach);
    // The cover cards of every seat that shows them take the selected deck.
    void ChangeCurrentDeckForAllPlayer();

    void SetCardSprite(Element* currCard, const std::string& cardName);
    void EnableCardGlowEffect(Element* cardObj, const Color& color);
    void DisableCardGlowEffect(Element* cardObj);
    std::string DeckSprite() const;

    const TableCards& Table() const { return tableCards_; }
    // Card throws of the running deal, for the tests and the bots.
    int ThrowsStarted() const { return throwsStarted_; }
    // The card round (1-based) the deal is at; 1 between deals.
    int CardNumForDealing() const { return currCardNumForDealing_; }

  private:
    Routine CardDealingRoutine();
    void DoCardDistributionAnim(int playerNum);
    void DrawHandSlot(std::vector<CardSlot>& slots, std::size_t slot, const model::Card& card,
                      bool glowAllowed);
    void ApplyHandValue(Player& player, const model::FinalHands& finalHands);
    bool IsMe(const Player& p) const;
    bool IsVariationMode() const;

    TableContext& table_;
    SeatDirectory& seats_;
    TableStakes& stakes_;
    DealerLady& dealer_;
    AnimationManager& animations_;

    TableCards tableCards_;
    Element* dummyCardPrefab_ = nullptr;
    std::string jokerSprite_ = "JokerBadge";
    std::string brustSprite_ = "BurstBadge";
    int currCardNumForDealing_ = 1;
    int currPlayerNumForDealing_ = 1;
    int throwsStarted_ = 0;
};

}  // namespace mirvo
