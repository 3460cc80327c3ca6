#pragma once

#include <memory>
#include <string>

#include "mirvo/model/TableEvents.h"
#include "mirvo/platform/Routine.h"
#include "mirvo/table/VariationBoxes.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

// The table's variations: the pick popup for the chooser (a paged grid of every variation with its lock
// state, page dots, the play button), the waiting popup for the others, their shared countdown, the
// announcement of the variation in force, buying a locked variation at the table, the learn popup, and the
// private-table owner's switch between standard and all variations.
class VariationsPart {
  public:
    // The pick countdown: its length and step (seconds).
    static constexpr double kDurationForPickVar = 19.0;
    static constexpr double kSmoothnessForPickVar = 0.2;
    // Variations on one page of the picker.
    static constexpr int kVariationsPerPage = 10;
    // The play button is usable again this long after a tap.
    static constexpr double kPlayAgainSeconds = 5.0;
    // The announcement stays centred this long, then moves to its corner in the same time.
    static constexpr double kAnnouncementSeconds = 2.0;
    // A drag across the grid this long (stage units) turns the page.
    static constexpr float kSwipeDistance = 60.0f;

    VariationsPart(TableContext& table, SeatDirectory& seats, HandDrawing& hands, TablePanels& panels);
    ~VariationsPart();
    VariationsPart(const VariationsPart&) = delete;
    VariationsPart& operator=(const VariationsPart&) = delete;

    // Finds the part's elements and binds its controls.
    void Bind();

    // ---- Who chooses
    void OnOpenVariationPopup(const model::OpenVariationPopupEvent& e);
    void ShowPickVariationsPopup();
    void HidePickVariationsPopup();
    void ShowPickVariationsWaitingPopup();
    void HidePickVariationsWaitingPopup();
    // Every seat back to name, picture and balance: cards, markers and highlights hidden.
    void DisplayAllPlayersAsNormalUI();

    // ---- Countdown
    void RefreshVariationPopupTimer(const model::VariationPopupTimerEvent& varTimeData);
    void StopVariationPopupTimer();
    void ResetPickVariationsProgressBarVars();
    void OnCloseVariationPopup();
    bool IsCountdownRunning() const { return isTurnTimerStartForPickVar_; }

    // ---- The grid
    void SetAllVariationsData();
    void SetPagingCircles();
    void DeleteAllPagingCircles();
    void MoveVariationsLeftSide(int currVariationPageCounter, float movementValue);
    void MoveVariationsRightSide(int currVariationPageCounter, float movementValue);
    void NextPage();
    void PreviousPage();
    void UnSelectAllCircles();
    void UnSelectAllVariations();
    void OnPlayVariation();
    void ActivtePlayVariationBtn();
    VariationGrid& grid() { return grid_; }
    int pageCount() const;
    int currentPage() const { return page_; }

    // ---- The variation in force
    void RefreshChangedVariationData(const model::ChangedVariationEvent& newVariationData);
    void ShowCurrVariationInfoPopup();
    void HideCurrVariationInfoPopup();
    void ResetPositionVariationInfoBox();
    void ShowVariationInfoDescriptionBox();
    void HideVariationInfoDescriptionBox();
    // The description box, as the common popups close.
    void HideDescriptionBox() { HideVariationInfoDescriptionBox(); }

    // ---- Learning and buying
    void ShowLearnAllVariationsPopup();
    void HideLearnAllVariationsPopup();
    void SetVaraitionsInstructionUIData();
    void ShowBuyVariationPopup(const std::string& variationId, const std::string& variationName,
                               const std::string& variationDescriptionStr, const std::string& chipsToUnlock);
    // The server confirmed a purchase: the buy popups close and the grid shows the new lock states.
    void OnVariationPurchased();
    VariationPurchase& purchase() { return *purchase_; }

    // ---- Private table
    void OnChangeVariationTypeForPvtTable();
    void ShowChangeVariationTypeInfo();

  private:
    Routine DecreaseProgressBarVlaueForPickedVariation();
    void SetCountdownTexts(int remaining, Color colour, bool punch);
    void SetBarFills(float fill);
    void LayoutPages();
    void ShowPage(int page, float movement, float direction);

    TableContext& table_;
    SeatDirectory& seats_;
    HandDrawing& hands_;
    TablePanels& panels_;
    VariationGrid grid_;
    std::unique_ptr<VariationPurchase> purchase_;

    Element* picVariationBox_ = nullptr;
    Element* pickVariationWaitingPopup_ = nullptr;
    Element* playVariationBtn_ = nullptr;
    Element* variationsViewport_ = nullptr;
    Element* pagingCircleParent_ = nullptr;
    Element* pagingCirclePrefab_ = nullptr;
    Element* pickedVarTimeBarForPickedPlayer_ = nullptr;
    Element* pickedVarTimeBarForWaitingPlayer_ = nullptr;
    Element* pickSecondsText_ = nullptr;
    Element* waitSecondsText_ = nullptr;
    Element* pickedVariationUserName_ = nullptr;
    Element* pickedVariationUserProfile_ = nullptr;
    Element* pickVariationWaitingMsg_ = nullptr;
    Element* currVariationInfoPopup_ = nullptr;
    Element* variationInfoBox_ = nullptr;
    Element* currVariationNameTextVariationInfoBox_ = nullptr;
    Element* currVariationDescriptionTextVariationInfoBox_ = nullptr;
    Element* variationInfoDescriptionBox_ = nullptr;
    Element* variationInfoDescriptionText_ = nullptr;
    Element* learnAllVariationsPopup_ = nullptr;
    Element* variationInstructionParent_ = nullptr;
    Element* learnRowPrefab_ = nullptr;
    Element* changePvtTableVariationTypeBtn_ = nullptr;
    Element* backBtnDirectGoToLobby_ = nullptr;
    Element* privateTableInfoPopup_ = nullptr;

    // Countdown state.
    bool isTurnTimerStartForPickVar_ = false;
    double durationForPickVar_ = kDurationForPickVar;
    double smoothnessForPickVar_ = kSmoothnessForPickVar;
    double progressForPickVar_ = 0;
    double incrementForPickVar_ = 0;
    Color currentTimerBGColorForPickVar_{0, 1, 0, 1};
    int remainingTimeForSelectVariation_ = 0;

    int page_ = 0;
    float pageWidth_ = 0;
    Vec2 variationInfoBoxDefaultPos_;
    Vec2 variationInfoBoxCenteredPos_;
};

}  // namespace mirvo
