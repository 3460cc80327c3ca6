// The table's variations: who picks, the countdown, the paged grid, the variation in force, buying and
// learning at the table, and the private table's variation type.

#include "mirvo/table/parts/VariationsPart.h"

#include <algorithm>
#include <cmath>

#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/table/Player.h"
#include "mirvo/table/parts/SeatsPart.h"

namespace mirvo {

namespace {

// These names are the keys under which the main loop files the routine and the delayed calls.
// Starting, stopping, cancelling and the running check must use the same key, so change a string
// here and never at a call site.
constexpr const char* kPickTimerRoutine = "DecreaseProgressBarVlaueForPickedVariation";
constexpr const char* kPlayAgain = "ActivtePlayVariationBtn";
constexpr const char* kResetInfoBox = "ResetPositionVariationInfoBox";
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kOrange{1, 0.5f, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr float kSecondsPunch = 0.3f;
constexpr double kSecondsPunchTime = 1.0;
constexpr float kInfoBoxPunch = 1.1f;
constexpr double kPageMoveSeconds = 1.0;
// Page dots: spacing and the row's height under the dots' parent.
constexpr float kDotSpacing = 50.0f;
constexpr float kDotRowY = -470.0f;

// The seconds label is reached by position: the first child of the popup's "TimePanel". Moving
// another child in front of it in the layout would send the countdown text there. Null comes back
// when the popup or the panel is absent.
Element* SecondsTextOf(Element* popup) {
    if (!popup) return nullptr;
    Element* panel = popup->Find("TimePanel");
    return panel ? panel->Child(0) : nullptr;
}

}  // namespace

// Stores references only, so the four collaborators must outlive this part. No element is looked
// up and `purchase_` stays null until Bind(), which is why later methods test it before use.
VariationsPart::VariationsPart(TableContext& table, SeatDirectory& seats, HandDrawing& hands,
                               TablePanels& panels)
    : table_(table), seats_(seats), hands_(hands), panels_(panels), grid_(table.Globals()) {}

// The countdown routine and the delayed calls hold `this`; stopping them here keeps the loop from
// resuming them on a destroyed part.
VariationsPart::~VariationsPart() {
    table_.Loop().StopRoutines(this);
    table_.Loop().CancelInvokes(this);
}

// Must run before the popups are used, as it fills the element pointers the other methods read.
// The order inside matters too: both popups are looked up before their seconds labels, and the
// pick box before the purchase popup that binds to its parent.
void VariationsPart::Bind() {
    picVariationBox_ = table_.Find("picVariationBox");
    pickVariationWaitingPopup_ = table_.Find("pickVariationWaitingPopup");
    playVariationBtn_ = table_.Find("playVariationBtn");
    variationsViewport_ = table_.Find("variationsViewport");
    pagingCircleParent_ = table_.Find("pagingCircleParent");
    pagingCirclePrefab_ = table_.Find("pagingCirclePrefab");
    pickedVarTimeBarForPickedPlayer_ = table_.Find("pickedVarTimeBarForPickedPlayer");
    pickedVarTimeBarForWaitingPlayer_ = table_.Find("pickedVarTimeBarForWaitingPlayer");
    pickSecondsText_ = SecondsTextOf(picVariationBox_);
    waitSecondsText_ = SecondsTextOf(pickVariationWaitingPopup_);
    pickedVariationUserName_ = table_.Find("pickedVariationUserName");
    pickedVariationUserProfile_ = table_.Find("pickedVariationUserProfile");
    pickVariationWaitingMsg_ = table_.Find("PickVariationWaitingMsg");
    currVariationInfoPopup_ = table_.Find("currVariationInfoPopup");
    variationInfoBox_ = table_.Find("variationInfoBox");
    currVariationNameTextVariationInfoBox_ = table_.Find("currVariationNameTextVariationInfoBox");
    currVariationDescriptionTextVariationInfoBox_ =
        table_.Find("currVariationDescriptionTextVariationInfoBox");
    variationInfoDescriptionBox_ = table_.Find("variationInfoDescriptionBox");
    variationInfoDescriptionText_ = table_.Find("variationInfoDescriptionText");
    learnAllVariationsPopup_ = table_.Find("learnAllVariationsPopup");
    variationInstructionParent_ = table_.Find("variationInstructionParentGamePlayScreen");
    learnRowPrefab_ = table_.Find("variationInstructionRowPrefab");
    changePvtTableVariationTypeBtn_ = table_.Find("changePvtTableVariationTypeBtn");
    backBtnDirectGoToLobby_ = table_.Find("backBtnDirectGoToLobby");
    privateTableInfoPopup_ = table_.Find("privateTableInfoPopup");

    grid_.Bind(table_.Find("variationsContentParent"), table_.Find("variationBoxGroupPrefab"));
    // The viewport's width is the distance between pages. Without a viewport it is 0, so the
    // groups lie on top of each other and ShowPage() takes its jump branch even for a page turn.
    pageWidth_ = variationsViewport_ ? variationsViewport_->size.x : 0;
    if (variationInfoBox_) {
        // The resting place is read from the layout now, before an announcement has moved the box.
        // Both ResetPositionVariationInfoBox() and HideCurrVariationInfoPopup() bring it back
        // here.
        variationInfoBoxDefaultPos_ = variationInfoBox_->position;
        if (Element* centred = table_.Find("variationInfoBoxCenteredPos"))
            variationInfoBoxCenteredPos_ = centred->position;
    }
    if (variationsViewport_ && variationsViewport_->scroll) {
        // Dragging left (negative x) brings the next page and dragging right the previous one. A
        // drag shorter than `kSwipeDistance` either way changes nothing.
        variationsViewport_->scroll->onSwipe = [this](Vec2 moved) {
            if (moved.x <= -kSwipeDistance)
                NextPage();
            else if (moved.x >= kSwipeDistance)
                PreviousPage();
        };
    }

    // The network object is passed as a function, not a pointer, so it is asked for when needed
    // instead of being fixed at bind time.
    purchase_ = std::make_unique<VariationPurchase>(table_.Globals(), table_.Loop(),
                                                    [this] { return table_.GlobalNet(); });
    if (picVariationBox_) purchase_->Bind(picVariationBox_->parent());

    table_.Bind("playVariationBtn", [this] { OnPlayVariation(); });
    table_.Bind("variationsNextPageBtn", [this] { NextPage(); });
    table_.Bind("variationsPrevPageBtn", [this] { PreviousPage(); });
    table_.Bind("variationInfoBox", [this] { ShowVariationInfoDescriptionBox(); });
    table_.Bind("variationInfoDescriptionCloseBtn", [this] { HideVariationInfoDescriptionBox(); });
    table_.Bind("learnVariationsBtnGamePlayScreen", [this] { ShowLearnAllVariationsPopup(); });
    table_.Bind("learnVariationsFromInfoBtn", [this] { ShowLearnAllVariationsPopup(); });
    table_.Bind("learnAllVariationsBoxGamePlayScreenCloseBtn", [this] { HideLearnAllVariationsPopup(); });
    table_.Bind("changePvtTableVariationTypeBtn", [this] { OnChangeVariationTypeForPvtTable(); });
}

// ---- Who chooses

void VariationsPart::OnOpenVariationPopup(const model::OpenVariationPopupEvent& e) {
    GLOBALS& g = table_.Globals();
    // The same event reaches the chooser and the others: only the seat whose index matches ours
    // gets the grid, the rest get the waiting popup.
    if (e.playerIndex == g.myPlayerIndex) {
        ShowPickVariationsPopup();
        return;
    }
    // Set the name before showing the popup: ShowPickVariationsWaitingPopup() reads it back from
    // this label to build its message.
    ui::SetText(pickedVariationUserName_, e.playerName);
    DrawAvatar(g, pickedVariationUserProfile_, e.avatar);
    ShowPickVariationsWaitingPopup();
}

// Hiding the waiting popup can turn the back button on again, so that call has to come before
// SetBackBtnShown(false). Swapped, the chooser could keep a back button while picking.
void VariationsPart::ShowPickVariationsPopup() {
    HidePickVariationsWaitingPopup();
    panels_.HideAllCommonPopupsDuringGame();
    DisplayAllPlayersAsNormalUI();
    ui::SetShown(privateTableInfoPopup_, false);
    panels_.HideWinnerPopup();
    panels_.SetBackBtnShown(false);
    ui::SetShown(backBtnDirectGoToLobby_, false);
    // The grid is filled on the first opening and kept for later ones; OnVariationPurchased()
    // refills it when the unlocked set changes.
    if (grid_.boxes().empty()) SetAllVariationsData();
    // Zero movement makes ShowPage() jump, so each opening starts on the first page without a
    // slide.
    ShowPage(0, 0, 0);
    ui::SetShown(picVariationBox_, true);
    // A delayed re-enable from an earlier press may still be waiting. It is dropped and the button
    // is enabled at once, so a new turn never starts with a dead play button.
    table_.Loop().CancelInvoke(this, kPlayAgain);
    ActivtePlayVariationBtn();
}

void VariationsPart::HidePickVariationsPopup() {
    // Read before hiding. The back button returns only if this popup was really up, so a repeated
    // hide does not bring the button back over some other popup.
    const bool wasShown = ui::Shown(picVariationBox_);
    ui::SetShown(picVariationBox_, false);
    if (purchase_) purchase_->Hide();
    if (purchase_) purchase_->HideGetChipsPopUp();
    // Leaves the label at the full count for the next opening, one above the duration: a duration
    // of 19 would read "20".
    ui::SetText(pickSecondsText_, std::to_string(static_cast<int>(durationForPickVar_ + 1)));
    UnSelectAllVariations();
    if (wasShown) panels_.SetBackBtnShown(true);
}

// HidePickVariationsPopup() may show the back button again, so the button is hidden after it, near
// the end. The message falls back to an empty user name when the name label has no text component.
void VariationsPart::ShowPickVariationsWaitingPopup() {
    panels_.HideAllCommonPopupsDuringGame();
    HideCurrVariationInfoPopup();
    HidePickVariationsPopup();
    MessageArgs a;
    a.firstUser = pickedVariationUserName_ && pickedVariationUserName_->text
                      ? pickedVariationUserName_->text->text
                      : std::string();
    ui::SetText(pickVariationWaitingMsg_,
                table_.Globals().GetLangMessage("@@_is_selecting_variation"_msg, a));
    ui::SetShown(pickVariationWaitingPopup_, true);
    DisplayAllPlayersAsNormalUI();
    panels_.SetBackBtnShown(false);
    ui::SetShown(backBtnDirectGoToLobby_, false);
}

void VariationsPart::HidePickVariationsWaitingPopup() {
    // Same rule as in HidePickVariationsPopup(): the earlier visibility decides whether the back
    // button returns.
    const bool wasShown = ui::Shown(pickVariationWaitingPopup_);
    ui::SetShown(pickVariationWaitingPopup_, false);
    ui::SetText(waitSecondsText_, std::to_string(static_cast<int>(durationForPickVar_ + 1)));
    if (wasShown) panels_.SetBackBtnShown(true);
}

// Clears what the last hand left on the seats: cards, cover cards, badges, bet and action marks,
// winner effects and the turn bar. Both popups call it so the table behind them looks idle. It
// changes the display only and leaves the players' game data alone.
void VariationsPart::DisplayAllPlayersAsNormalUI() {
    seats_.ForEachSeat([this](Player& p) {
        hands_.HideAllCardSlots(p);
        for (Element* c : p.coverCard.allCoverCardsList) ui::SetShown(c, false);
        for (Element* e :
             {p.dealerImage, p.chatBubble, p.userLastActionBarBG, p.cardSeeBtn, p.sideShowRequestedImage,
              p.sideShowWaitingImage, p.sideShowCrossImage, p.userBetAmountInfo, p.cardSeenImage,
              p.finalCardValueImage, p.userBorderShiningImg, p.userBorderRayImg, p.userBorderStars,
              p.userBorderShadow, p.UserTurnTimerbarBGForSeenBtn})
            ui::SetShown(e, false);
        if (p.userTurnTimeBar && p.userTurnTimeBar->image) p.userTurnTimeBar->image->fillAmount = 0;
    });
    hands_.HideTableCards();
}

// ---- Countdown

void VariationsPart::RefreshVariationPopupTimer(const model::VariationPopupTimerEvent& varTimeData) {
    // The server's seconds are held between 0 and the duration plus one. Progress is the time
    // already used, floored at 0: with a duration of 19, a timer of 20 would give -1 and becomes
    // 0, while a timer of 12 gives 7.
    remainingTimeForSelectVariation_ =
        std::clamp(varTimeData.timer, 0, static_cast<int>(durationForPickVar_) + 1);
    // One countdown at a time: a later message puts the running one in step with the server's seconds.
    progressForPickVar_ = std::max(0.0, durationForPickVar_ - remainingTimeForSelectVariation_);
    // The bar is measured against 20 seconds, so 10 left fills half of it. Each message overwrites
    // the fill and so corrects the small steps the routine has taken since the last one.
    SetBarFills(static_cast<float>(remainingTimeForSelectVariation_) / 20.0f);
    // A running routine reads `progressForPickVar_` on each pass and so picks up the new value by
    // itself. A second routine would drain the bars and advance the progress twice as fast.
    if (!isTurnTimerStartForPickVar_)
        table_.Loop().StartRoutine(this, kPickTimerRoutine, DecreaseProgressBarVlaueForPickedVariation());
}

// Redraws both popups' labels and bars once per step until the progress passes the duration, then
// resets the state. Its progress lives in fields, not locals, so that a server message can move it
// while it waits.
Routine VariationsPart::DecreaseProgressBarVlaueForPickedVariation() {
    isTurnTimerStartForPickVar_ = true;
    // The share of the bar lost per step. With steps of 0.2 s and a duration of 20, that is 0.01,
    // so a full bar empties in 100 steps.
    incrementForPickVar_ = smoothnessForPickVar_ / durationForPickVar_;
    // Counted in steps so that 0.2 s never drifts: step k stands for progress k * 0.2.
    while (progressForPickVar_ <= durationForPickVar_ + 1e-9) {
        // The colour follows the rounded seconds, so it changes together with the number shown:
        // 13.6 left shows 14 in green, 13.4 shows 13 in orange, and 6.4 shows 6 in red.
        const int remaining = static_cast<int>(std::nearbyint(durationForPickVar_ - progressForPickVar_));
        currentTimerBGColorForPickVar_ = remaining >= 14 ? kGreen : remaining >= 7 ? kOrange : kRed;
        SetCountdownTexts(remaining, currentTimerBGColorForPickVar_, true);
        for (Element* bar : {pickedVarTimeBarForPickedPlayer_, pickedVarTimeBarForWaitingPlayer_}) {
            if (!bar) continue;
            // Image() comes first because the next statement uses the `image` pointer directly,
            // without a null test.
            bar->Image().color = currentTimerBGColorForPickVar_;
            bar->image->fillAmount =
                std::max(0.0f, bar->image->fillAmount - static_cast<float>(incrementForPickVar_));
        }
        // Snaps to a whole number of steps after adding one. With 0.2 s steps, a progress of 0.6
        // becomes round(0.8 / 0.2) = 4 steps, that is 0.8, and the rounding error of the sum is
        // not carried on.
        progressForPickVar_ =
            std::round((progressForPickVar_ + smoothnessForPickVar_) / smoothnessForPickVar_) *
            smoothnessForPickVar_;
        // RefreshVariationPopupTimer() may change the progress during this wait; the loop
        // condition and the next redraw then work from the new value.
        co_await WaitForSeconds{smoothnessForPickVar_};
    }
    ResetPickVariationsProgressBarVars();
}

// Writes to both popups' labels, whichever is visible, and skips one that was not found.
// ui::Punch() kills the label's running tween first, which matters because a punch lasts a second
// and steps come faster than that.
void VariationsPart::SetCountdownTexts(int remaining, Color colour, bool punch) {
    for (Element* t : {pickSecondsText_, waitSecondsText_}) {
        if (!t) continue;
        t->SetText(std::to_string(remaining));
        t->Text().color = colour;
        if (punch) ui::Punch(table_.Loop(), t, kSecondsPunch, kSecondsPunchTime);
    }
}

// The clamp keeps a server time above 20 seconds from overfilling the bar.
void VariationsPart::SetBarFills(float fill) {
    for (Element* bar : {pickedVarTimeBarForPickedPlayer_, pickedVarTimeBarForWaitingPlayer_})
        if (bar) bar->Image().fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

// Shared by the countdown's normal end and by an early stop. The running flag has to be cleared
// here, since a stopped routine never reaches its own last line; left set, it would keep the next
// timer message from starting a countdown.
void VariationsPart::ResetPickVariationsProgressBarVars() {
    isTurnTimerStartForPickVar_ = false;
    durationForPickVar_ = kDurationForPickVar;
    smoothnessForPickVar_ = kSmoothnessForPickVar;
    currentTimerBGColorForPickVar_ = kGreen;
    progressForPickVar_ = 0;
    incrementForPickVar_ = 0;
    SetBarFills(0);
    for (Element* bar : {pickedVarTimeBarForPickedPlayer_, pickedVarTimeBarForWaitingPlayer_})
        if (bar) bar->Image().color = kGreen;
    table_.Loop().StopRoutine(this, kPickTimerRoutine);
}

void VariationsPart::StopVariationPopupTimer() {
    // The flag is set inside the routine's body, so the loop is asked as well, to cover a routine
    // that is registered but has not yet run its first line.
    if (isTurnTimerStartForPickVar_ || table_.Loop().IsRoutineRunning(this, kPickTimerRoutine))
        ResetPickVariationsProgressBarVars();
}

// Stops the countdown before hiding, so the labels that the two hide calls set back to the full
// count are not overwritten by another step.
void VariationsPart::OnCloseVariationPopup() {
    StopVariationPopupTimer();
    HidePickVariationsPopup();
    HidePickVariationsWaitingPopup();
}

// ---- The grid

void VariationsPart::SetAllVariationsData() {
    GLOBALS& g = table_.Globals();
    // Filling comes first: the page positions depend on the groups it creates, and the number of
    // dots on the number of boxes. Off line the grid is left as it is, yet the flag below is still
    // set.
    if (table_.Online()) {
        grid_.Fill(g.allVariationsDataList, g.UnlockByUserdata);
        LayoutPages();
        SetPagingCircles();
    }
    g.isAllVariationUIDataSet = true;
}

// Division rounded up, so a part-filled last page counts. With 6 to a page, 13 boxes give 18 / 6 =
// 3 pages, and an empty grid gives 5 / 6 = 0.
int VariationsPart::pageCount() const {
    const int n = static_cast<int>(grid_.boxes().size());
    return (n + kVariationsPerPage - 1) / kVariationsPerPage;
}

// Places each child of the content one page width after the last: at a width of 800 they sit at 0,
// 800 and 1600. ShowPage() moves the content by the same measure, so the two must agree.
void VariationsPart::LayoutPages() {
    Element* content = grid_.content();
    if (!content) return;
    int k = 0;
    for (const auto& group : content->children()) {
        group->position.x = static_cast<float>(k) * pageWidth_;
        ++k;
    }
}

void VariationsPart::DeleteAllPagingCircles() {
    if (!pagingCircleParent_) return;
    // Gathered into a list first, because detaching while walking the parent's children would
    // change the container under the loop. The prefab is a sibling of the dots and must survive,
    // as SetPagingCircles() clones it.
    std::vector<Element*> dots;
    for (const auto& c : pagingCircleParent_->children())
        if (c.get() != pagingCirclePrefab_) dots.push_back(c.get());
    for (Element* d : dots) d->Detach();
    // Undoes the centring shift, which is otherwise set only for two or more pages.
    pagingCircleParent_->position.x = 0;
}

void VariationsPart::SetPagingCircles() {
    DeleteAllPagingCircles();
    if (!pagingCircleParent_ || !pagingCirclePrefab_) return;
    const int pages = pageCount();
    for (int i = 0; i < pages; ++i) {
        auto dot = pagingCirclePrefab_->Clone();
        dot->name = "pagingCircle" + std::to_string(i);
        dot->SetActive(true);
        // Three pages put dots at 0, 50 and 100, and the shift below then moves the parent by -50,
        // which leaves the middle dot at the centre.
        dot->position = {kDotSpacing * static_cast<float>(i), kDotRowY};
        dot->Image().sprite = i == 0 ? "FilledCircle" : "BlankCircle";
        pagingCircleParent_->AddChild(dot);
    }
    // The row's middle under the grid's: half a spacing left for every dot after the first.
    if (pages > 1) pagingCircleParent_->position.x = -kDotSpacing * static_cast<float>(pages - 1) / 2;
}

void VariationsPart::UnSelectAllCircles() {
    if (!pagingCircleParent_) return;
    for (const auto& c : pagingCircleParent_->children())
        if (c.get() != pagingCirclePrefab_) c->Image().sprite = "BlankCircle";
}

// Moves the content, the page buttons and the dots to `page`. It does not check the range;
// NextPage() and PreviousPage() do that before calling. A `movement` of 0 jumps, any other value
// slides, with `direction` -1 for left and 1 for right.
void VariationsPart::ShowPage(int page, float movement, float direction) {
    Element* content = grid_.content();
    page_ = page;
    if (content) {
        // The slide below is relative, so an older one must not go on running beside it, or their
        // offsets would add up.
        table_.Loop().tweens().Kill(content, true);
        // The target for a jump: page 2 at a width of 800 puts the content at x = -1600. A slide
        // does not use it and relies on the caller passing exactly one page width.
        const Vec2 to{-static_cast<float>(page) * pageWidth_, content->position.y};
        if (movement == 0)
            content->position = to;
        else
            table_.Loop().tweens().MoveBy(content->shared_from_this(), {direction * movement, 0},
                                          kPageMoveSeconds, Ease::OutQuad);
    }
    // A page button shows only where there is a page to go to.
    ui::SetShown(table_.Find("variationsPrevPageBtn"), page > 0);
    ui::SetShown(table_.Find("variationsNextPageBtn"), page + 1 < pageCount());
    UnSelectAllCircles();
    if (pagingCircleParent_) {
        // Counts dots only. The prefab is skipped before the increment, so the index matches the
        // page number wherever the prefab stands among the children.
        int i = 0;
        for (const auto& c : pagingCircleParent_->children()) {
            if (c.get() == pagingCirclePrefab_) continue;
            if (i++ == page) c->Image().sprite = "FilledCircle";
        }
    }
}

// Going forward moves the content left, which brings in the group to the right of the current one.
void VariationsPart::MoveVariationsLeftSide(int currVariationPageCounter, float movementValue) {
    ShowPage(currVariationPageCounter, movementValue, -1);
}

void VariationsPart::MoveVariationsRightSide(int currVariationPageCounter, float movementValue) {
    ShowPage(currVariationPageCounter, movementValue, 1);
}

void VariationsPart::NextPage() {
    // Buttons and swipes both come through this test, so the last page cannot be passed. With no
    // pages at all, 0 + 1 < 0 fails and nothing moves.
    if (page_ + 1 < pageCount()) MoveVariationsLeftSide(page_ + 1, pageWidth_);
}

void VariationsPart::PreviousPage() {
    if (page_ > 0) MoveVariationsRightSide(page_ - 1, pageWidth_);
}

void VariationsPart::UnSelectAllVariations() {
    grid_.UnSelectAllVariations();
}

void VariationsPart::OnPlayVariation() {
    if (!table_.Online()) return;
    GLOBALS& g = table_.Globals();
    // Disabled before sending so that a quick second tap does not send the choice twice. The
    // delayed call below enables it again whether or not there was a channel to send on.
    if (playVariationBtn_) playVariationBtn_->Button().interactable = false;
    if (TableChannelMessages* n = table_.Net())
        n->SendSelectedVariationDataToServer(g.currSelectedVariationCode, g.currSelectedVairationDealType,
                                             g.currSelectedVariationDealCardCount);
    table_.Loop().Invoke(this, kPlayAgain, kPlayAgainSeconds, [this] { ActivtePlayVariationBtn(); });
}

void VariationsPart::ActivtePlayVariationBtn() {
    if (playVariationBtn_) playVariationBtn_->Button().interactable = true;
}

// ---- The variation in force

void VariationsPart::RefreshChangedVariationData(const model::ChangedVariationEvent& newVariationData) {
    GLOBALS& g = table_.Globals();
    // The event carries a number while the catalogue keys are text, so the match is on plain
    // decimal: id 7 finds "7" but not "07".
    const std::string code = std::to_string(newVariationData.variationId);
    const auto it = std::find_if(g.allVariationsDataList.begin(), g.allVariationsDataList.end(),
                                 [&](const VariationsData& v) { return v.variationCode == code; });
    // An id that is not in the catalogue leaves the current variation and its texts untouched.
    if (it == g.allVariationsDataList.end()) return;
    const VariationsData& v = *it;
    g.currSelectedVariationCode = v.variationCode;
    g.currSelectedVariationName = v.variationName;
    g.currSelectedVairationDealType = v.dealType;
    g.currSelectedVariationDealCardCount = v.dealCardCount;
    g.isNeedToShowTimerOnSeenBtnForCurrSelectedVariation = v.isNeedToShowTimerOnSeenBtn;
    if (auto d = DescriptionIn(v, g.myLangCode)) g.currSelectedVariationDescription = *d;
    // Only this mode changes the box's visibility here; in the others it stays as it was while its
    // texts are still updated.
    if (g.gameMode == GameMode::PrivateYaarDost)
        ui::SetShown(variationInfoBox_, g.isAllVariationsTypeForPvtTable);
    ui::SetText(currVariationNameTextVariationInfoBox_, g.currSelectedVariationName);
    ui::SetText(currVariationDescriptionTextVariationInfoBox_, g.currSelectedVariationDescription);
    ui::SetText(variationInfoDescriptionText_,
                "<B>" + g.currSelectedVariationName + "</B>\n" + g.currSelectedVariationDescription);
}

void VariationsPart::ShowCurrVariationInfoPopup() {
    // An empty code means no variation has been set yet, so there is nothing to announce.
    if (table_.Globals().currSelectedVariationCode.empty()) return;
    ui::SetShown(currVariationInfoPopup_, true);
    if (!variationInfoBox_) return;
    MainLoop& loop = table_.Loop();
    // Earlier tweens are killed before the position and scale are set, otherwise one still
    // returning the box to its corner would override them. The box then punches at double size in
    // the centre, and the delayed call sends it home once that time is up.
    loop.tweens().Kill(variationInfoBox_);
    variationInfoBox_->position = variationInfoBoxCenteredPos_;
    variationInfoBox_->scale = {2, 2};
    loop.tweens().PunchScale(variationInfoBox_->shared_from_this(), ui::PunchSwing(kInfoBoxPunch),
                             kAnnouncementSeconds);
    loop.Invoke(this, kResetInfoBox, kAnnouncementSeconds, [this] { ResetPositionVariationInfoBox(); });
}

void VariationsPart::ResetPositionVariationInfoBox() {
    if (!variationInfoBox_) return;
    MainLoop& loop = table_.Loop();
    loop.tweens().Kill(variationInfoBox_);
    auto box = variationInfoBox_->shared_from_this();
    loop.tweens().ScaleTo(box, {1, 1}, kAnnouncementSeconds, Ease::InOutQuad);
    loop.tweens().MoveTo(box, variationInfoBoxDefaultPos_, kAnnouncementSeconds, Ease::InOutQuad);
}

void VariationsPart::HideCurrVariationInfoPopup() {
    // The delayed reset is cancelled first; left pending, it would start new tweens on the box
    // after it had been put away. The box then goes straight to its resting place and normal
    // scale, ready for the next announcement.
    table_.Loop().CancelInvoke(this, kResetInfoBox);
    if (variationInfoBox_) {
        table_.Loop().tweens().Kill(variationInfoBox_);
        variationInfoBox_->position = variationInfoBoxDefaultPos_;
        variationInfoBox_->scale = {1, 1};
    }
    ui::SetShown(currVariationInfoPopup_, false);
    HideVariationInfoDescriptionBox();
}

void VariationsPart::ShowVariationInfoDescriptionBox() {
    ui::SetShown(variationInfoDescriptionBox_, true);
}

void VariationsPart::HideVariationInfoDescriptionBox() {
    ui::SetShown(variationInfoDescriptionBox_, false);
}

// ---- Learning and buying

void VariationsPart::ShowLearnAllVariationsPopup() {
    GLOBALS& g = table_.Globals();
    // A winner id of 0 means there is no winner. Otherwise the winner's stars are hidden while the
    // popup is opened, provided that player still has a seat.
    if (g.currTableWinnerPlayerId != 0)
        if (Player* winner = seats_.FindSeat(g.currTableWinnerPlayerId))
            ui::SetShown(winner->userBorderStars, false);
    // Built again each time: the language may have changed since the catalogue came.
    SetVaraitionsInstructionUIData();
    HideVariationInfoDescriptionBox();
    ui::SetShown(learnAllVariationsPopup_, true);
}

void VariationsPart::HideLearnAllVariationsPopup() {
    ui::SetShown(learnAllVariationsPopup_, false);
}

void VariationsPart::SetVaraitionsInstructionUIData() {
    const GLOBALS& g = table_.Globals();
    BuildLearnVariationRows(variationInstructionParent_, learnRowPrefab_, g.allVariationsDataList,
                            g.myLangCode);
}

void VariationsPart::ShowBuyVariationPopup(const std::string& variationId, const std::string& variationName,
                                           const std::string& variationDescriptionStr,
                                           const std::string& chipsToUnlock) {
    if (purchase_) purchase_->Show(variationId, variationName, variationDescriptionStr, chipsToUnlock);
}

// The purchase popup handles the result first, then the grid is rebuilt from the catalogue and the
// user's unlock data so that its boxes match them.
void VariationsPart::OnVariationPurchased() {
    if (purchase_) purchase_->OnPurchased();
    SetAllVariationsData();
}

// ---- Private table

void VariationsPart::ShowChangeVariationTypeInfo() {
    if (!changePvtTableVariationTypeBtn_) return;
    changePvtTableVariationTypeBtn_->Image().sprite =
        table_.Globals().isAllVariationsTypeForPvtTable ? "JokerVariationBtn" : "StandardVariationBtn";
}

void VariationsPart::OnChangeVariationTypeForPvtTable() {
    GLOBALS& g = table_.Globals();
    // The local setting flips first, because the message key, the button's sprite and the value
    // sent are all taken from the new state. Without a channel the flip and the sprite still stand
    // and nothing is sent.
    g.isAllVariationsTypeForPvtTable = !g.isAllVariationsTypeForPvtTable;
    const std::string key = g.isAllVariationsTypeForPvtTable ? "changed_pvt_table_with_all_variations"
                                                             : "changed_pvt_table_with_standard_variation";
    ShowChangeVariationTypeInfo();
    if (TableChannelMessages* n = table_.Net()) {
        n->SendDealerMessageDataToServer(key, "", "", true);
        n->SendChangedVariationTypeForPvtTableDataToServer(g.isAllVariationsTypeForPvtTable);
    }
}

}  // namespace mirvo
