// The provably fair deal's check and its badge and popup.

#include "mirvo/table/parts/FairDealPart.h"

#include <algorithm>

#include "mirvo/core/Globals.h"

namespace mirvo {

namespace {

// Checks each announced deal against the cards this client saw and shows the outcome as a badge
// and a popup. The round's announcement opens a collection, SawHand and SawTableCards add to it,
// and OnRoundComplete verifies it and then discards both. The newest result feeds the badge and
// popup texts, while a short list of recent ones can be looked up by commitment. Cards reported
// while no deal is announced are ignored, so the init event must come first.
void AddSeen(std::vector<int>& into, const std::vector<model::Card>& cards) {
    for (const model::Card& c : cards) {
        const int code = fair::CardCode(static_cast<int>(c.rank), static_cast<int>(c.suit));
        // A card the client cannot name (a blank) says nothing about the deck.
        if (code >= 0 && std::find(into.begin(), into.end(), code) == into.end()) into.push_back(code);
    }
}

// Checks kept for ResultOf: enough for a reader a few deals late.
constexpr std::size_t kKeptResults = 8;

// Replaces the first occurrence only; a text without the marker is returned unchanged.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    if (const auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

}  // namespace

FairDealPart::FairDealPart(TableContext& table) : table_(table) {}

void FairDealPart::Bind() {
    badge_ = table_.Find("fairDealBadge");
    badgeText_ = table_.Find("fairDealBadgeText");
    popup_ = table_.Find("fairDealPopup");
    popupText_ = table_.Find("fairDealPopupMsgText");
    popupDetails_ = table_.Find("fairDealPopupDetailsText");
    table_.Bind("fairDealBadge", [this] { ShowPopup(); });
    table_.Bind("fairDealPopupOkBtn", [this] { HidePopup(); });
    ui::SetShown(badge_, false);
    ui::SetShown(popup_, false);
}

// Also drops the last result and hides its badge, unlike OnRoundInit, which keeps them visible
// during the next round. The recent results survive both.
void FairDealPart::OnTableInit(const model::TableInitEvent& e) {
    announced_ = e.fairDeal;
    seen_ = {};
    last_.reset();
    ui::SetShown(badge_, false);
    ui::SetShown(popup_, false);
}

void FairDealPart::OnRoundInit(const model::RoundInitEvent& e) {
    announced_ = e.fairDeal;
    seen_ = {};
}

void FairDealPart::SawHand(int playerId, const std::vector<model::Card>& cards) {
    // The same hand may be reported repeatedly, as AddSeen stores each card code once per player.
    // Ids of 0 or below create no entry.
    if (announced_ && playerId > 0) AddSeen(seen_.hands[playerId], cards);
}

void FairDealPart::SawTableCards(const std::vector<model::Card>& cards) {
    if (announced_) AddSeen(seen_.tableCards, cards);
}

void FairDealPart::OnRoundComplete(const model::RoundCompleteEvent& e) {
    if (!announced_) return;
    std::optional<std::string> seed;
    // A reveal counts only when its deal number matches the announced one; for any other, Verify
    // gets no seed.
    if (e.fairReveal && e.fairReveal->dealNo == announced_->dealNo) seed = e.fairReveal->serverSeed;
    Result r;
    r.dealNo = announced_->dealNo;
    r.verification = fair::Verify(*announced_, seed, seen_);
    r.commitment = announced_->commitment;
    r.serverSeed = seed.value_or("");
    last_ = std::move(r);
    recent_.push_back(*last_);
    if (recent_.size() > kKeptResults) recent_.pop_front();
    // Cleared after the check has used them. A second completion without a new announcement
    // therefore returns at the top and cannot replace this result.
    announced_.reset();
    seen_ = {};
    if (!fair::Passed(last_->verification.verdict))
        table_.Globals().createLog("Fair deal " + std::to_string(last_->dealNo) +
                                   " not verified: " + last_->verification.detail);
    Draw();
}

// Searches from the newest result back. The pointer refers into the kept list and is good until
// its entry is dropped: with eight kept, the ninth result removes the first.
const FairDealPart::Result* FairDealPart::ResultOf(const std::string& commitment) const {
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
        if (it->commitment == commitment) return &*it;
    return nullptr;
}

std::string FairDealPart::BadgeText() const {
    return last_ ? BadgeText(*last_) : std::string();
}

std::string FairDealPart::BadgeText(const Result& r) const {
    switch (r.verification.verdict) {
        case fair::Verdict::Verified:
            return table_.Msg("fair_deal_verified"_msg);
        case fair::Verdict::NothingToCheck:
            return table_.Msg("fair_deal_seed_checked"_msg);
        // Every verdict other than the two above gets the warning text; ExplanationText tells them
        // apart.
        default:
            return table_.Msg("fair_deal_warning"_msg);
    }
}

std::string FairDealPart::ExplanationText() const {
    if (!last_) return "";
    // The malformed text is the starting value, so it also serves a verdict that matches no case.
    MessageCode code = "fair_deal_popup_malformed"_msg;
    switch (last_->verification.verdict) {
        case fair::Verdict::Verified:
            code = "fair_deal_popup_verified"_msg;
            break;
        case fair::Verdict::NothingToCheck:
            code = "fair_deal_popup_nothing"_msg;
            break;
        case fair::Verdict::NoReveal:
            code = "fair_deal_popup_no_reveal"_msg;
            break;
        case fair::Verdict::SeedMismatch:
            code = "fair_deal_popup_seed_mismatch"_msg;
            break;
        case fair::Verdict::CardsMismatch:
            code = "fair_deal_popup_cards_mismatch"_msg;
            break;
        case fair::Verdict::Malformed:
            break;
    }
    // "$$$" becomes the deal number and "##" the number of cards checked, so deal 12 with 9 cards
    // puts 12 and 9 into the message.
    return Replace(Replace(table_.Msg(code), "$$$", std::to_string(last_->dealNo)), "##",
                   std::to_string(last_->verification.cardsChecked));
}

void FairDealPart::Draw() {
    if (!last_) return;
    const bool passed = fair::Passed(last_->verification.verdict);
    if (badge_ && badge_->image) badge_->image->sprite = passed ? "Button_Green_Normal" : "Button_Red_Normal";
    if (badgeText_) badgeText_->SetText(BadgeText());
    if (popupText_) popupText_->SetText(ExplanationText());
    if (popupDetails_) {
        // The values a player can check by hand (docs/fair-deals.md), shortened to fit.
        auto head = [](const std::string& hex) { return hex.size() > 16 ? hex.substr(0, 16) + "..." : hex; };
        // Values over 16 characters are cut to the first 16 plus "...", so a 64-digit SHA-256 hex
        // value shows 19 characters. The seed part is left out when no matching seed was revealed.
        popupDetails_->SetText("SHA-256 " + head(last_->commitment) +
                               (last_->serverSeed.empty() ? "" : "  seed " + head(last_->serverSeed)));
    }
    ui::SetShown(badge_, true);
}

// Does nothing until a result exists. The texts are drawn afresh, and the popup is moved last
// among its siblings after being shown.
void FairDealPart::ShowPopup() {
    if (!last_ || !popup_) return;
    Draw();
    ui::SetShown(popup_, true);
    popup_->SetAsLastSibling();
}

void FairDealPart::HidePopup() {
    ui::SetShown(popup_, false);
}

bool FairDealPart::IsPopupShown() const {
    return ui::Shown(popup_);
}

bool FairDealPart::IsBadgeShown() const {
    return ui::Shown(badge_);
}

}  // namespace mirvo
