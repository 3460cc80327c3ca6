#pragma once

#include <string>

#include "mirvo/model/TableEvents.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

// The table's variation popups: the pick-variation popup for the chooser and the waiting popup for the
// others, the popup timer, the changed variation and the current variation's information.
class VariationsPart {
  public:
    explicit VariationsPart(TableContext& table);
    ~VariationsPart();
    VariationsPart(const VariationsPart&) = delete;
    VariationsPart& operator=(const VariationsPart&) = delete;

    // Finds the part's elements.
    void Bind();

    void ShowPickVariationsPopup();
    void HidePickVariationsPopup();
    // Who picks this round's variation.
    void SetPickedVariationUser(const std::string& playerName, const std::string& avatar);
    void ShowPickVariationsWaitingPopup();
    void HidePickVariationsWaitingPopup();
    void RefreshVariationPopupTimer(const model::VariationPopupTimerEvent& varTimeData);
    void StopVariationPopupTimer();
    // The picked variation's code, deal type and card count into the session.
    void RefreshChangedVariationData(const model::ChangedVariationEvent& newVariationData);
    void ShowCurrVariationInfoPopup();
    // The current variation's description box.
    void HideDescriptionBox();
    void HideLearnAllVariationsPopup();

  private:
    TableContext& table_;
    Element* picVariationBox_ = nullptr;
    Element* pickVariationWaitingPopup_ = nullptr;
    Element* variationDescriptionBox_ = nullptr;
    Element* learnAllVariationsPopup_ = nullptr;
};

}  // namespace mirvo
