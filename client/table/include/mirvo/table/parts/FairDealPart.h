#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/fair/FairDeal.h"
#include "mirvo/model/TableEvents.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

// The check of each deal (docs/fair-deals.md): the deal's commitment from its roundInit, the cards the user
// saw during it (his own, the face-up and table cards, the hands shown), and at the round end the revealed
// seed checked against both. The result shows as a badge on the table; tapping it opens a popup that
// explains what was checked.
class FairDealPart {
  public:
    struct Result {
        std::uint64_t dealNo = 0;
        fair::Verification verification;
        std::string commitment;
        std::string serverSeed;
    };

    explicit FairDealPart(TableContext& table);

    // Finds the badge and the popup and binds their buttons.
    void Bind();

    // A table entered: the badge goes; the deal running, when its record carries the commitment, is checked.
    void OnTableInit(const model::TableInitEvent& e);
    // A deal starts: its announcement (none from a server without fair deals).
    void OnRoundInit(const model::RoundInitEvent& e);
    // Cards the user saw: a player's (all or part of his hand) and the open table cards.
    void SawHand(int playerId, const std::vector<model::Card>& cards);
    void SawTableCards(const std::vector<model::Card>& cards);
    // The deal's end: the check, shown on the badge.
    void OnRoundComplete(const model::RoundCompleteEvent& e);

    void ShowPopup();
    void HidePopup();
    bool IsPopupShown() const;
    bool IsBadgeShown() const;

    // The last deal checked; nullopt before the first.
    const std::optional<Result>& LastResult() const { return last_; }
    // The check of the deal announced with this commitment, among the last few checked at this screen; null
    // when there is none (not ended yet, or long ago).
    const Result* ResultOf(const std::string& commitment) const;
    // What the badge and the popup say about the last deal, in the user's language.
    std::string BadgeText() const;
    std::string BadgeText(const Result& r) const;
    std::string ExplanationText() const;

  private:
    void Draw();

    TableContext& table_;
    std::optional<fair::Announcement> announced_;
    fair::SeenCards seen_;
    std::optional<Result> last_;
    std::deque<Result> recent_;  // the last checks, oldest first
    Element* badge_ = nullptr;
    Element* badgeText_ = nullptr;
    Element* popup_ = nullptr;
    Element* popupText_ = nullptr;
    Element* popupDetails_ = nullptr;
};

}  // namespace mirvo
