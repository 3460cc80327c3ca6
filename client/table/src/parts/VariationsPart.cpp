// The table's variation popups (the pick popups; their contents belong to the variation picker).

#include "mirvo/table/parts/VariationsPart.h"

#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/platform/MainLoop.h"

namespace mirvo {

VariationsPart::VariationsPart(TableContext& table) : table_(table) {}

VariationsPart::~VariationsPart() {
    table_.Loop().StopRoutines(this);
}

void VariationsPart::Bind() {
    picVariationBox_ = table_.Find("picVariationBox");
    pickVariationWaitingPopup_ = table_.Find("pickVariationWaitingPopup");
    variationDescriptionBox_ = table_.Find("variationDescriptionBox");
    learnAllVariationsPopup_ = table_.Find("learnAllVariationsPopup");
}

void VariationsPart::ShowPickVariationsPopup() {
    ui::SetShown(picVariationBox_, true);
}

void VariationsPart::SetPickedVariationUser(const std::string& playerName, const std::string& avatar) {
    (void)avatar;
    MessageArgs a;
    a.firstUser = playerName;
    if (Element* t = table_.Find("pickedVariationUserName")) t->SetText(playerName);
    (void)a;
}

void VariationsPart::ShowPickVariationsWaitingPopup() {
    ui::SetShown(pickVariationWaitingPopup_, true);
}

void VariationsPart::RefreshVariationPopupTimer(const model::VariationPopupTimerEvent& varTimeData) {
    (void)varTimeData;
}

void VariationsPart::StopVariationPopupTimer() {
    table_.Loop().StopRoutine(this, "VariationPopupTimer");
}

void VariationsPart::HidePickVariationsPopup() {
    ui::SetShown(picVariationBox_, false);
}

void VariationsPart::HidePickVariationsWaitingPopup() {
    ui::SetShown(pickVariationWaitingPopup_, false);
}

void VariationsPart::RefreshChangedVariationData(const model::ChangedVariationEvent& newVariationData) {
    GLOBALS& g = table_.Globals();
    const std::string code = std::to_string(newVariationData.variationId);
    for (const VariationsData& v : g.allVariationsDataList) {
        if (v.variationCode != code) continue;
        g.currSelectedVariationCode = v.variationCode;
        g.currSelectedVariationName = v.variationName;
        g.currSelectedVairationDealType = v.dealType;
        g.currSelectedVariationDealCardCount = v.dealCardCount;
        g.isNeedToShowTimerOnSeenBtnForCurrSelectedVariation = v.isNeedToShowTimerOnSeenBtn;
        return;
    }
}

void VariationsPart::ShowCurrVariationInfoPopup() {
    ui::SetShown(variationDescriptionBox_, true);
}

void VariationsPart::HideDescriptionBox() {
    ui::SetShown(variationDescriptionBox_, false);
}

void VariationsPart::HideLearnAllVariationsPopup() {
    ui::SetShown(learnAllVariationsPopup_, false);
}

}  // namespace mirvo
