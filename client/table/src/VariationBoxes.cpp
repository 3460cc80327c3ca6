// The variation boxes both grids are made of, the buy popups and the learn list.

#include "mirvo/table/VariationBoxes.h"

#include <algorithm>

#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/ScreenHooks.h"
#include "mirvo/net/GlobalChannel.h"
#include "mirvo/platform/MainLoop.h"

namespace mirvo {

namespace {

// Fill uses these two tints to show a box or blank it while it stays in its group.
constexpr Color kOpaqueWhite{1, 1, 1, 1};
constexpr Color kInvisible{0, 0, 0, 0};

// Accepts null because the elements come from lookups that may find nothing, which lets callers
// skip the check.
void SetShown(Element* e, bool on) {
    if (e) e->SetActive(on);
}

// Replaces the whole colour, alpha included, on this element only. Children are not reached, so
// Fill tints the box, picture and label one by one.
void Tint(Element* e, Color c) {
    if (!e) return;
    if (e->image) e->image->color = c;
    if (e->text) e->text->color = c;
}

bool Holds(const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A template because the catalogue entry and the box properties carry the same three description
// fields. Any other language code gives nullopt, and the caller decides what to show instead.
template <class V>
std::optional<std::string> Describe(const V& v, const std::string& langCode) {
    if (langCode == "en") return v.variationDescriptionEnglish;
    if (langCode == "hd") return v.variationDescriptionHindi;
    if (langCode == "guj") return v.variationDescriptionGujarati;
    return std::nullopt;
}

// Relies on the box layout: child 0 is the picture, child 1 the label, child 2 the part shown on
// unlocked boxes. Without a "checkMark" inside it, that third child serves as the mark itself.
Element* CheckMarkOf(Element* box) {
    Element* playable = box ? box->Child(2) : nullptr;
    if (!playable) return nullptr;
    if (Element* mark = playable->Find("checkMark")) return mark;
    return playable;
}

}  // namespace

std::optional<std::string> DescriptionIn(const VariationsData& v, const std::string& langCode) {
    return Describe(v, langCode);
}

std::optional<std::string> VariationButtonProperties::DescriptionIn(const std::string& langCode) const {
    return Describe(*this, langCode);
}

// ---- Grid

VariationGrid::VariationGrid(GLOBALS& globals, std::string lockedPicture, std::string playablePicture,
                             std::string boughtPicture)
    : g_(globals),
      lockedPicture_(std::move(lockedPicture)),
      playablePicture_(std::move(playablePicture)),
      boughtPicture_(std::move(boughtPicture)) {}

// A template with no children is treated as no template, since cloning it would add no boxes and
// the loop in isNeedToAddNewBoxGroup would never end. The box list is dropped because its pointers
// belong to the earlier content.
void VariationGrid::Bind(Element* content, Element* groupTemplate) {
    content_ = content;
    groupTemplate_ = groupTemplate && groupTemplate->children().empty() ? nullptr : groupTemplate;
    boxes_.clear();
}

// Walks group by group, and this flat order is what Fill matches against the catalogue index.
std::vector<Element*> VariationGrid::AllBoxes() const {
    std::vector<Element*> all;
    if (!content_) return all;
    for (const auto& group : content_->children())
        for (const auto& box : group->children()) all.push_back(box.get());
    return all;
}

std::size_t VariationGrid::GroupCount() const {
    return content_ ? content_->children().size() : 0;
}

std::size_t VariationGrid::BoxCount() const {
    return AllBoxes().size();
}

// Adds whole groups until there are enough boxes and never removes any. With 4 boxes to a group
// and 10 variations, an empty grid gets 3 groups, so 12 boxes with 2 to spare. The result is true
// on every path.
bool VariationGrid::isNeedToAddNewBoxGroup(std::size_t variations) {
    if (!content_ || !groupTemplate_) return true;
    while (BoxCount() < variations) {
        auto group = groupTemplate_->Clone();
        group->SetActive(true);
        group->scale = {1, 1};
        content_->AddChild(group);
    }
    return true;
}

// Puts catalogue entry k into box k, reusing boxes from earlier fills and rebuilding boxes_ from
// scratch. Pointers handed out by Find before this call are no longer valid. If no template is
// bound and boxes run short, the remaining variations get none.
void VariationGrid::Fill(const std::vector<VariationsData>& catalogue,
                         const std::vector<std::string>& unlockedByUser) {
    isNeedToAddNewBoxGroup(catalogue.size());
    boxes_.clear();
    const std::vector<Element*> all = AllBoxes();
    boxes_.reserve(catalogue.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        Element* box = all[k];
        Element* picture = box->Child(0);
        Element* label = box->Child(1);
        // Spare boxes may still carry a variation from a longer catalogue, so the click handler
        // and the unlocked part are cleared along with the colours.
        if (k >= catalogue.size()) {
            for (Element* e : {box, picture, label}) Tint(e, kInvisible);
            box->Button().interactable = false;
            box->Button().onClick = nullptr;
            SetShown(box->Child(2), false);
            continue;
        }
        const VariationsData& v = catalogue[k];
        VariationButtonProperties p;
        p.variationCode = v.variationCode;
        p.variationName = v.variationName;
        p.variationDescriptionEnglish = v.variationDescriptionEnglish;
        p.variationDescriptionHindi = v.variationDescriptionHindi;
        p.variationDescriptionGujarati = v.variationDescriptionGujarati;
        p.dealType = v.dealType;
        p.dealCardsCount = v.dealCardCount;
        p.chipsToUnlock = std::to_string(v.chipsForUnlock);
        // Locked needs both conditions: an entry with status "Locked" whose code is among the
        // user's unlocked ones comes out as "Unlocked".
        p.isLock =
            v.lockStatus == "Locked" && !Holds(unlockedByUser, v.variationCode) ? "Locked" : "Unlocked";
        p.variationNameText = label;
        p.variationCheckBoxBtn = CheckMarkOf(box);
        p.box = box;
        if (label) label->SetText(v.variationName);
        if (picture) picture->Image().sprite = p.IsLocked() ? lockedPicture_ : playablePicture_;
        SetShown(box->Child(2), !p.IsLocked());
        box->name = v.variationName;
        for (Element* e : {box, picture, label}) Tint(e, kOpaqueWhite);
        box->Button().interactable = true;
        // The handler keeps the code and looks the box up on each click, because a pointer into
        // boxes_ would dangle after the next Fill.
        const std::string code = v.variationCode;
        box->Button().onClick = [this, code] {
            if (VariationButtonProperties* b = Find(code)) OnSelectVariation(*b);
        };
        // The properties are moved into the list first, so the check is set on the stored entry
        // and not on the emptied local.
        boxes_.push_back(std::move(p));
        SetCheck(boxes_.back(), false);
    }
}

// Updates the boxes in place, so the current selection survives, which a new Fill would clear. The
// bought picture goes to every box whose code is in the list, including one that was unlocked
// already.
void VariationGrid::MarkBought(const std::vector<std::string>& unlockedByUser) {
    for (VariationButtonProperties& b : boxes_) {
        if (!Holds(unlockedByUser, b.variationCode)) continue;
        b.isLock = "Unlocked";
        if (Element* picture = b.box->Child(0)) picture->Image().sprite = boughtPicture_;
        SetShown(b.box->Child(2), true);
    }
}

// Changes the flag and the sprite together, so selection should go through here to keep them in
// step.
void VariationGrid::SetCheck(VariationButtonProperties& box, bool selected) {
    box.isVariationSelected = selected;
    if (box.variationCheckBoxBtn)
        box.variationCheckBoxBtn->Image().sprite = selected ? "FilledGreenBox" : "EmptyGreenBox";
}

void VariationGrid::UnSelectAllVariations() {
    for (VariationButtonProperties& b : boxes_) SetCheck(b, false);
}

// The pointer holds until the next Fill or Bind. An unknown code gives null, and of two equal
// codes the first wins.
VariationButtonProperties* VariationGrid::Find(const std::string& code) {
    for (VariationButtonProperties& b : boxes_)
        if (b.variationCode == code) return &b;
    return nullptr;
}

// A locked box leads to the buying popup and leaves the selection untouched.
void VariationGrid::OnSelectVariation(VariationButtonProperties& box) {
    if (box.IsLocked()) {
        OnVariationUnlock(box);
        return;
    }
    // Worked out before the clearing below, which resets the flag. Read afterwards it would be
    // false each time, and a second tap on a selected box could not unselect it.
    const bool selected = !box.isVariationSelected;
    if (TableHooks* table = g_.Table()) table->UnSelectAllVariations();
    // Needed beside the table's own call, because without a table this grid would otherwise keep
    // its old check.
    UnSelectAllVariations();
    SetCheck(box, selected);
    g_.currSelectedVariationCode = box.variationCode;
    g_.currSelectedVariationName = box.variationName;
    g_.currSelectedVariationDescription = box.variationDescriptionEnglish;
    g_.currSelectedVairationDealType = box.dealType;
    g_.currSelectedVariationDealCardCount = box.dealCardsCount;
}

// The lobby shows the offer when the lobby is the current screen; on any other screen the table
// does. If the hook is absent, nothing opens. A language without a description gives an empty
// text.
void VariationGrid::OnVariationUnlock(const VariationButtonProperties& box) {
    if (!box.IsLocked()) return;
    const std::string description = box.DescriptionIn(g_.myLangCode).value_or("");
    if (g_.currentScreenName == ScreenName::LobbyScreen) {
        if (LobbyHooks* lobby = g_.Lobby())
            lobby->ShowBuyUnlockVariation(box.variationCode, box.variationName, description,
                                          box.chipsToUnlock);
    } else if (TableHooks* table = g_.Table()) {
        table->ShowBuyVariationPopup(box.variationCode, box.variationName, description, box.chipsToUnlock);
    }
}

// ---- Buying

VariationPurchase::VariationPurchase(GLOBALS& globals, MainLoop& loop,
                                     std::function<GlobalChannelMessages*()> net)
    : g_(globals), loop_(loop), net_(std::move(net)) {}

// The pending "ConfirmAgain" call captures this object, so it must not outlive it.
VariationPurchase::~VariationPurchase() {
    loop_.CancelInvokes(this);
}

// A null root keeps the earlier bindings. A popup or label that is not found stays null, and the
// later methods skip it.
void VariationPurchase::Bind(Element* root) {
    if (!root) return;
    buyPopup_ = root->Find("BuyVariationPopup");
    confirmPopup_ = root->Find("ConfirmBuyVariationPopup");
    insufficientPopup_ = root->Find("InsufficientBalancePopup");
    title_ = buyPopup_ ? buyPopup_->Find("variationTitle") : nullptr;
    description_ = buyPopup_ ? buyPopup_->Find("variationDescription") : nullptr;
    price_ = buyPopup_ ? buyPopup_->Find("variationChipsToUnlock") : nullptr;
    informationMsg_ = confirmPopup_ ? confirmPopup_->Find("informationMsg") : nullptr;
    confirmBtn_ = confirmPopup_ ? confirmPopup_->Find("confirmBuyVariationBtn") : nullptr;
    // Searches inside the given popup only, and a missing popup or button is passed over.
    auto bind = [](Element* popup, const char* name, std::function<void()> fn) {
        if (!popup) return;
        if (Element* b = popup->Find(name)) b->Button().onClick = std::move(fn);
    };
    bind(buyPopup_, "buyVariationBtn", [this] { OnBuyButtonClick(); });
    bind(buyPopup_, "BuyVariationPopupCloseBtn", [this] { Hide(); });
    bind(confirmPopup_, "confirmBuyVariationBtn", [this] { OnConfirmBuyPress(); });
    bind(confirmPopup_, "ConfirmBuyVariationPopupCloseBtn", [this] { HideConfirmBuyVariationPopUp(); });
    bind(insufficientPopup_, "InsufficientBalancePopupCloseBtn", [this] { HideGetChipsPopUp(); });
}

// The price is parsed before anything is stored, so a price such as "abc" is logged and leaves the
// previous offer and the popups as they were. The stored id and price are what the later buy and
// confirm steps work with.
void VariationPurchase::Show(const std::string& variationId, const std::string& variationName,
                             const std::string& description, const std::string& chipsToUnlock) {
    const ChipsRead price = ParseChips(chipsToUnlock);
    if (!price.ok()) {
        g_.logger().Write("Variation " + variationId + " not offered: its price \"" + chipsToUnlock +
                          "\" is not a whole number of chips");
        return;
    }
    currentUnlockVariationId_ = variationId;
    currentUnlockVariationName_ = variationName;
    currentUnlockVariationDescription_ = description;
    currentUnlockVariationChipsToUnlock_ = chipsToUnlock;
    priceValue_ = price.value;
    if (title_) title_->SetText(variationName);
    if (description_) description_->SetText(description);
    if (price_) price_->SetText(FormatAmount(priceValue_));
    // An earlier offer may have left either of these open, and they would then stand beside the
    // new one.
    SetShown(confirmPopup_, false);
    SetShown(insufficientPopup_, false);
    SetShown(buyPopup_, true);
}

// The insufficient-balance popup is not touched here; its own close button or the next Show hides
// it.
void VariationPurchase::Hide() {
    SetShown(buyPopup_, false);
    SetShown(confirmPopup_, false);
}

bool VariationPurchase::IsOfferShown() const {
    return buyPopup_ && buyPopup_->active;
}

// A balance equal to the price is enough: 500 chips against a price of 500 opens the confirmation,
// 499 the insufficient-balance popup.
void VariationPurchase::OnBuyButtonClick() {
    if (g_.myBalance >= priceValue_)
        ShowConfirmBuyVariationPopUp();
    else
        ShowGetChipsPopUp();
}

void VariationPurchase::ShowConfirmBuyVariationPopUp() {
    if (informationMsg_) {
        std::string text = g_.GetLangMessage("Confirm_Buy_Msg"_msg);
        const std::string shown = FormatAmount(priceValue_);
        // The search resumes behind the inserted amount, so replaced text is not scanned again.
        // With a mark at position 4 and an amount of 5 characters, the next search starts at 9.
        for (std::size_t at = text.find("$$$"); at != std::string::npos;
             at = text.find("$$$", at + shown.size()))
            text.replace(at, 3, shown);
        informationMsg_->SetText(text);
    }
    // An earlier press may have left the button disabled, so each opening enables it.
    if (confirmBtn_) confirmBtn_->Button().interactable = true;
    SetShown(confirmPopup_, true);
}

void VariationPurchase::HideConfirmBuyVariationPopUp() {
    SetShown(confirmPopup_, false);
}

// Only sends the request; the popups stay open until OnPurchased hides them. Without a connection
// or a stored variation id nothing is sent and the button stays usable.
void VariationPurchase::OnConfirmBuyPress() {
    GlobalChannelMessages* net = net_ ? net_() : nullptr;
    if (!net || currentUnlockVariationId_.empty()) return;
    net->VariationPurchasedInformToServerFromGlobal(currentUnlockVariationId_);
    if (confirmBtn_) {
        confirmBtn_->Button().interactable = false;
        // The disabled button holds back a second request while the first is under way. The timer
        // enables it again in case OnPurchased does not come.
        loop_.Invoke(this, "ConfirmAgain", kConfirmAgainSeconds, [this] {
            if (confirmBtn_) confirmBtn_->Button().interactable = true;
        });
    }
}

void VariationPurchase::ShowGetChipsPopUp() {
    SetShown(insufficientPopup_, true);
}

void VariationPurchase::HideGetChipsPopUp() {
    SetShown(insufficientPopup_, false);
}

// Cancels the timer by the same name it was started with, then does its work at once by enabling
// the button.
void VariationPurchase::OnPurchased() {
    loop_.CancelInvoke(this, "ConfirmAgain");
    if (confirmBtn_) confirmBtn_->Button().interactable = true;
    Hide();
}

// ---- Learn list

void BuildLearnVariationRows(Element* parent, Element* rowTemplate,
                             const std::vector<VariationsData>& catalogue, const std::string& langCode) {
    if (!parent || !rowTemplate) return;
    // Rows are collected first and detached afterwards, because detaching changes the child list
    // being walked. The template is left out since it may sit in the same parent and is cloned
    // below.
    std::vector<Element*> old;
    for (const auto& c : parent->children())
        if (c.get() != rowTemplate) old.push_back(c.get());
    for (Element* r : old) r->Detach();
    for (const VariationsData& v : catalogue) {
        auto row = rowTemplate->Clone();
        row->SetActive(true);
        row->scale = {1, 1};
        row->name = "learnRow_" + v.variationCode;
        Element* added = parent->AddChild(row);
        // The row's first child carries the text; a row without children carries it itself.
        Element* text = added->Child(0) ? added->Child(0) : added;
        const std::optional<std::string> rules = DescriptionIn(v, langCode);
        // With no description for the language, the row is still added but its text is empty,
        // without even the name.
        text->SetText(rules ? "<B>" + v.variationName + " : </B>\n" + *rules : std::string());
    }
}

}  // namespace mirvo
