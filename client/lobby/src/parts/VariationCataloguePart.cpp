/*
 * Fills the lobby's grid of variations and its rules popup from one shared catalogue, and applies
 * the result of buying a variation. Bind comes first, as it finds the popups and templates the
 * other methods work on. A button press shows its popup at once when the catalogue is held;
 * otherwise the catalogue is requested and OnVariationsReply opens the popup that was asked for.
 * The catalogue, the bought variations and the current selection live in GLOBALS, so the grid can
 * be rebuilt from them.
 */
#include "mirvo/lobby/parts/VariationCataloguePart.h"

#include <string>

#include "mirvo/core/Decode.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/MultiLangualManager.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/table/VariationBoxes.h"

namespace mirvo {

namespace {

// A missing view or scroll is passed over, so a popup can be closed even when Bind found no scroll
// view for it.
void ScrollToTop(Element* scrollView) {
    if (scrollView && scrollView->scroll) scrollView->scroll->normalizedPosition = {0, 1};
}

}  // namespace

// The purchase part gets a function, not a pointer, so each call asks the lobby for its connection
// anew. The function holds `lobby` by reference, so the lobby must outlive this part.
VariationCataloguePart::VariationCataloguePart(LobbyContext& lobby, LobbyScreenView& screen)
    : lobby_(lobby),
      screen_(screen),
      grid_(std::make_unique<VariationGrid>(lobby.Globals())),
      purchase_(std::make_unique<VariationPurchase>(
          lobby.Globals(), lobby.Loop(), [&lobby]() -> GlobalChannelMessages* { return lobby.Net(); })) {}

// A catalogue reply may arrive after this part is gone. Its callback holds a weak pointer to this
// flag and drops the reply when the flag is false or expired.
VariationCataloguePart::~VariationCataloguePart() {
    *alive_ = false;
}

void VariationCataloguePart::Bind() {
    unlockVariationPopup_ = lobby_.Find("unlockVariationPopup");
    pvtTableInvitationsPopup_ = lobby_.Find("pvtTableInvitationsPopup");
    learnAllVariationsPopup_ = lobby_.Find("learnAllVariationsPopup");
    if (unlockVariationPopup_) {
        variationsScrollView_ = unlockVariationPopup_->Find("variationsScrollView");
        grid_->Bind(unlockVariationPopup_->Find("variationsContentParent"),
                    unlockVariationPopup_->Find("variationsGroupTemplate"));
    }
    if (learnAllVariationsPopup_) {
        variationInstructionScrollView_ = learnAllVariationsPopup_->Find("variationInstructionScrollView");
        variationInstructionParent_ = learnAllVariationsPopup_->Find("variationInstructionParent");
        variationInstructionRowTemplate_ = learnAllVariationsPopup_->Find("variationInstructionRowTemplate");
    }
    // The language bar rewrites the rules rows in the new language.
    if (auto* lang = MultiLangualManager::instance; lang && variationInstructionParent_)
        lang->lobbyVariationInstructionContainer = variationInstructionParent_->shared_from_this();
    purchase_->Bind(lobby_.Find("UICanvas"));

    lobby_.BindTouch("unlockVariationRankBtn", [this] { OnUnlockVariarion(); });
    lobby_.BindTouch("learnVariationsBtn", [this] { OnLearnVariations(); });
    lobby_.Bind("unlockVariationCloseBtn", [this] { HideUnlockVariation(); });
    lobby_.Bind("learnAllVariationsBoxCloseBtn", [this] { HideLearnAllVariationsPopup(); });
    lobby_.Bind("insufficientBalanceOkBtn", [this] { purchase_->HideGetChipsPopUp(); });

    lobbyui::SetShown(unlockVariationPopup_, false);
    lobbyui::SetShown(learnAllVariationsPopup_, false);
    purchase_->Hide();
    purchase_->HideGetChipsPopUp();
}

// ---- The grid

void VariationCataloguePart::SetAllVariationsData() {
    GLOBALS& g = lobby_.Globals();
    if (lobby_.Online()) {
        grid_->Fill(g.allVariationsDataList, g.UnlockByUserdata);
        // Copies of the template are named by their place, so that the template's name finds the template.
        if (Element* content = grid_->content()) {
            int n = 0;
            for (const auto& group : content->children())
                group->name = "variationsGroup" + std::to_string(++n);
        }
        // Emptied before the refill, or boxes of the previous grid would stay listed beside the
        // new ones.
        g.allVariationsDataObjectList.clear();
        for (const VariationButtonProperties& b : grid_->boxes())
            g.allVariationsDataObjectList.push_back(b.box->shared_from_this());
        RestoreCurrentSelection();
    }
    // Set offline too, when the grid was not filled. ShowUnlockVariation therefore compares counts
    // and does not rely on this flag.
    isAllVariationUIDataSet = true;
}

void VariationCataloguePart::RestoreCurrentSelection() {
    GLOBALS& g = lobby_.Globals();
    VariationButtonProperties* box = grid_->Find(g.currSelectedVariationCode);
    // A chosen variation that is missing from the grid or still locked gets no mark, but its code
    // in GLOBALS stays as it was.
    if (!box || box->IsLocked()) return;
    // A fresh grid shows no mark; the chosen variation is still the one a variations table is asked for.
    box->isVariationSelected = true;
    if (box->variationCheckBoxBtn) box->variationCheckBoxBtn->Image().sprite = "FilledGreenBox";
}

void VariationCataloguePart::SetUIDataForUnlockVariation() {
    grid_->MarkBought(lobby_.Globals().UnlockByUserdata);
}

// Does nothing offline, unlike OnLearnVariations, which still shows a catalogue already held.
void VariationCataloguePart::OnUnlockVariarion() {
    if (!lobby_.Online()) return;
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    GLOBALS& g = lobby_.Globals();
    if (g.allVariationsDataList.empty()) {
        GetVariationsThenShow(Popup::Unlock);
        return;
    }
    ShowUnlockVariation();
}

// Counts decide whether to rebuild: 0 boxes against 12 catalogue entries calls
// SetAllVariationsData, while 12 against 12 keeps the grid as it stands.
void VariationCataloguePart::ShowUnlockVariation() {
    // A grid that missed the catalogue (built while offline) is filled now.
    if (grid_->boxes().size() != lobby_.Globals().allVariationsDataList.size()) SetAllVariationsData();
    lobbyui::SetShown(unlockVariationPopup_, true);
}

void VariationCataloguePart::HideUnlockVariation() {
    ScrollToTop(variationsScrollView_);
    lobbyui::SetShown(unlockVariationPopup_, false);
}

// ---- Buying

void VariationCataloguePart::ShowBuyUnlockVariation(const std::string& variationId,
                                                    const std::string& variationName,
                                                    const std::string& variationDescriptionStr,
                                                    const std::string& chipsToUnlock) {
    purchase_->Show(variationId, variationName, variationDescriptionStr, chipsToUnlock);
}

// Balance and bought variations are read independently, so a reply lacking one still applies the
// other. Anything but an object changes nothing.
void VariationCataloguePart::UnlockBuyVariation(const Json& res) {
    GLOBALS& g = lobby_.Globals();
    if (!res.is_object()) {
        g.logger().Write("purchaseVariations dropped: not a record");
        return;
    }
    if (auto balance = ReadAmountIfValid(res, "balance", g.logger(), ChipsSign::Signed))
        g.wallet.Set(*balance);
    else
        g.logger().Write("purchaseVariations without a usable balance; the balance is kept");
    // Must follow the wallet update, or the screen would be redrawn with the old balance.
    screen_.RefreshScreenUI();

    const Json* unlocked = json::Find(res, "vUnlockedVariations");
    // A whole number is accepted as well as text and is turned into text first, so both take the
    // same path. Null, a fraction or a list keeps the earlier purchases.
    if (unlocked && (unlocked->is_string() || unlocked->is_number_integer())) {
        g.currentUnlockVariation = json::AsText(*unlocked);
        // Cleared so that the list holds what this reply names and nothing from before.
        g.UnlockByUserdata.clear();
        GLOBALS::ReturnUnlockNumbersFromString(g.currentUnlockVariation, g.UnlockByUserdata);
    } else {
        g.logger().Write("purchaseVariations without vUnlockedVariations; the bought variations are kept");
    }
    // Comes after the bought list is updated, because the grid is filled from it. The table, if
    // there is one, is told after that, and the purchase part last.
    SetAllVariationsData();
    if (TableHooks* table = g.Table()) table->OnVariationPurchased();
    purchase_->OnPurchased();
}

// ---- The learn popup

void VariationCataloguePart::SetVaraitionsInstructionUIData() {
    GLOBALS& g = lobby_.Globals();
    BuildLearnVariationRows(variationInstructionParent_, variationInstructionRowTemplate_,
                            g.allVariationsDataList, g.myLangCode);
    if (variationInstructionParent_) {
        const bool gujarati = g.myLangCode == "guj";
        // Without a language manager the built-in font name is used, so the rows can be drawn
        // either way.
        const std::string font = MultiLangualManager::instance ? MultiLangualManager::instance->gujLightFont
                                                               : std::string(GLOBALS::kGujaratiLightFont);
        // The template is skipped and keeps its own font, as are rows without a first child to
        // hold the text.
        for (const auto& row : variationInstructionParent_->children())
            if (Element* text = row->Child(0); text && row.get() != variationInstructionRowTemplate_)
                SwitchFontForLanguage(*text, gujarati, font);
    }
    isAllVariationInstructionUIDataSet = true;
}

void VariationCataloguePart::OnLearnVariations() {
    if (lobby_.Globals().allVariationsDataList.empty()) {
        if (lobby_.Online()) GetVariationsThenShow(Popup::Learn);
        return;
    }
    ShowLearnAllVariationsPopup();
}

void VariationCataloguePart::ShowLearnAllVariationsPopup() {
    // Built again in the screen language as it is now.
    SetVaraitionsInstructionUIData();
    // Reset on opening here, whereas the unlock popup is reset on closing.
    ScrollToTop(variationInstructionScrollView_);
    lobbyui::SetShown(learnAllVariationsPopup_, true);
}

void VariationCataloguePart::HideLearnAllVariationsPopup() {
    lobbyui::SetShown(learnAllVariationsPopup_, false);
}

// ---- The catalogue request

void VariationCataloguePart::GetVariationsThenShow(Popup popup) {
    // A weak pointer, so a pending request does not keep the flag alive after this part is
    // destroyed.
    std::weak_ptr<bool> alive = alive_;
    lobby_.Globals().web().Send(WebRequest{.path = "me/variations"}, [this, alive, popup](const WebReply& r) {
        if (auto a = alive.lock(); a && *a) OnVariationsReply(r, popup);
    });
    lobby_.ShowLoadingPopup();
}

void VariationCataloguePart::OnVariationsReply(const WebReply& reply, Popup popup) {
    GLOBALS& g = lobby_.Globals();
    const std::string fallback = lobby_.Msg("variations_not_loaded"_msg);
    if (reply.failed) {
        // Already in the platform log; the user may try again.
        lobby_.OfferRetry(fallback, [this, popup] { GetVariationsThenShow(popup); });
        return;
    }
    // Stored before the emptiness check below, which reads the list this call is meant to fill.
    if (reply.status) g.SetVariationsSettings(reply.data);
    lobby_.HideLoadingPopup();
    if (!reply.status || g.allVariationsDataList.empty()) {
        // A refusal shows the server's message in the user's language. A success with an empty
        // catalogue has no message, so the fallback text appears, as it does when the translation
        // is empty.
        std::string text = reply.status ? std::string() : g.GetLangMessage(reply.message);
        lobby_.ShowSuccessPopup(text.empty() ? fallback : text);
        return;
    }
    // Calls the Show methods and not the button handlers, so a reply cannot start another request.
    if (popup == Popup::Learn)
        ShowLearnAllVariationsPopup();
    else
        ShowUnlockVariation();
}

}  // namespace mirvo
