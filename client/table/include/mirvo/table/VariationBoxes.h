#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/platform/Element.h"

namespace mirvo {

class GLOBALS;
class GlobalChannelMessages;
class MainLoop;
struct VariationsData;

// A variation's rules text in a screen language ("en", "hd", "guj"); none for any other code.
std::optional<std::string> DescriptionIn(const VariationsData& v, const std::string& langCode);

// One box of a variation grid. The lobby's catalogue and the table's picker fill their boxes alike.
struct VariationButtonProperties {
    std::string variationCode;
    std::string variationName;
    std::string variationDescriptionEnglish;
    std::string variationDescriptionHindi;
    std::string variationDescriptionGujarati;
    std::int32_t dealType = 0;
    std::int32_t dealCardsCount = 0;
    bool isVariationSelected = false;
    Element* variationNameText = nullptr;     // child 1
    Element* variationCheckBoxBtn = nullptr;  // the check mark inside child 2
    std::string isLock;                       // "Locked" or "Unlocked"
    std::string chipsToUnlock;
    Element* box = nullptr;

    bool IsLocked() const { return isLock == "Locked"; }
    std::optional<std::string> DescriptionIn(const std::string& langCode) const;
};

// A grid of variation boxes: groups (copies of a template, each holding a fixed number of boxes) under a
// content element. A box has three children: 0 a picture (the lock, or the playable mark), 1 the name, 2 an
// element shown only for a playable variation, holding the check mark (named "checkMark", or the element
// itself). The template stays outside the content and is never shown.
class VariationGrid {
  public:
    VariationGrid(GLOBALS& globals, std::string lockedPicture = "LockImage",
                  std::string playablePicture = "EmptyGreenBoxVariation",
                  std::string boughtPicture = "UnlockImage");

    // The content element and the group template; null ones leave the grid empty.
    void Bind(Element* content, Element* groupTemplate);

    // Adds groups until the boxes can hold `variations`; true (there is always room afterwards).
    bool isNeedToAddNewBoxGroup(std::size_t variations);
    // Fills the boxes in grid order from the catalogue; a code in `unlockedByUser` shows unlocked. Boxes past
    // the catalogue are drawn fully transparent and take no taps.
    void Fill(const std::vector<VariationsData>& catalogue, const std::vector<std::string>& unlockedByUser);
    // Draws the bought ones (codes in `unlockedByUser`) with the opened lock.
    void MarkBought(const std::vector<std::string>& unlockedByUser);
    // Every box unselected, its check mark empty.
    void UnSelectAllVariations();

    // A tap on a filled box: a locked one is offered for unlocking (the lobby's or the table's buy popup, by
    // the screen in front); an unlocked one flips its selection and becomes the session's current variation.
    void OnSelectVariation(VariationButtonProperties& box);
    void OnVariationUnlock(const VariationButtonProperties& box);

    // The filled boxes in grid order.
    std::vector<VariationButtonProperties>& boxes() { return boxes_; }
    const std::vector<VariationButtonProperties>& boxes() const { return boxes_; }
    VariationButtonProperties* Find(const std::string& code);
    std::size_t GroupCount() const;
    std::size_t BoxCount() const;
    Element* content() const { return content_; }

  private:
    std::vector<Element*> AllBoxes() const;
    void SetCheck(VariationButtonProperties& box, bool selected);

    GLOBALS& g_;
    std::string lockedPicture_;
    std::string playablePicture_;
    std::string boughtPicture_;
    Element* content_ = nullptr;
    Element* groupTemplate_ = nullptr;
    std::vector<VariationButtonProperties> boxes_;
};

// The buy popups of one screen: the offer (`BuyVariationPopup` with `variationTitle`, `variationDescription`,
// `variationChipsToUnlock` and the button `buyVariationBtn`), the confirmation (`ConfirmBuyVariationPopup`
// with `informationMsg` and `confirmBuyVariationBtn`) and `InsufficientBalancePopup`. Each popup's close
// button is its name + "CloseBtn".
class VariationPurchase {
  public:
    // Seconds the confirm button stays disabled after a tap, so a purchase without answer can be repeated.
    static constexpr double kConfirmAgainSeconds = 5.0;

    VariationPurchase(GLOBALS& globals, MainLoop& loop, std::function<GlobalChannelMessages*()> net);
    ~VariationPurchase();
    VariationPurchase(const VariationPurchase&) = delete;
    VariationPurchase& operator=(const VariationPurchase&) = delete;

    // Finds the popups under `root` and binds their buttons.
    void Bind(Element* root);

    // Opens the offer; the price is the chips text read as a whole number, shown "###,###". A price that is
    // not a whole number of chips is logged and nothing opens.
    void Show(const std::string& variationId, const std::string& variationName,
              const std::string& description, const std::string& chipsToUnlock);
    void Hide();
    // Buy: the confirmation when the balance covers the price, else the too-few-chips popup (nothing sent).
    void OnBuyButtonClick();
    void ShowConfirmBuyVariationPopUp();
    void HideConfirmBuyVariationPopUp();
    // Reports the purchase on the global channel; the popups stay until the server's answer.
    void OnConfirmBuyPress();
    void ShowGetChipsPopUp();
    void HideGetChipsPopUp();
    // The server's answer arrived: the offer and its confirmation close.
    void OnPurchased();

    bool IsOfferShown() const;
    const std::string& currentUnlockVariationId() const { return currentUnlockVariationId_; }
    const std::string& currentUnlockVariationName() const { return currentUnlockVariationName_; }
    const std::string& currentUnlockVariationDescription() const {
        return currentUnlockVariationDescription_;
    }
    const std::string& currentUnlockVariationChipsToUnlock() const {
        return currentUnlockVariationChipsToUnlock_;
    }

  private:
    GLOBALS& g_;
    MainLoop& loop_;
    std::function<GlobalChannelMessages*()> net_;
    Element* buyPopup_ = nullptr;
    Element* title_ = nullptr;
    Element* description_ = nullptr;
    Element* price_ = nullptr;
    Element* confirmPopup_ = nullptr;
    Element* informationMsg_ = nullptr;
    Element* confirmBtn_ = nullptr;
    Element* insufficientPopup_ = nullptr;
    std::string currentUnlockVariationId_;
    std::string currentUnlockVariationName_;
    std::string currentUnlockVariationDescription_;
    std::string currentUnlockVariationChipsToUnlock_;
    Chips priceValue_ = 0;
};

// The learn-variations list: one row per variation (a copy of the row template), its first child's text (or
// the row's own, for a row without children)
// "<B>name : </B>", a line break and the rules in the screen language (empty for another language code).
// A build replaces the rows of the previous one.
void BuildLearnVariationRows(Element* parent, Element* rowTemplate,
                             const std::vector<VariationsData>& catalogue, const std::string& langCode);

}  // namespace mirvo
