/*
 * Gives the bot its words on whether a deal was fair: one function takes the commitment from a
 * table event, the other looks up the check stored under that commitment and describes it.
 */
#include "FairDealLine.h"

#include "mirvo/model/TableEvents.h"

namespace mirvo::bot {

std::optional<std::string> AnnouncedCommitment(std::string_view event, const Json& payload) {
    std::optional<fair::Announcement> announced;
    if (event == "roundInit") announced = model::DecodeRoundInit(payload).value.fairDeal;
    if (event == "tableInit") announced = model::DecodeTableInit(payload).value.fairDeal;
    // Empty for any other event, and for these two when they carry no announcement.
    if (!announced) return std::nullopt;
    return announced->commitment;
}

std::string FairDealLine(const FairDealPart& part, const std::optional<std::string>& commitment) {
    if (!commitment) return "fair deal: not checked (no commitment at its start)";
    // Looked up by commitment, so the line describes this deal's check and not another's.
    const FairDealPart::Result* r = part.ResultOf(*commitment);
    if (!r) return "fair deal: not checked (the table holds no check of the deal)";
    const fair::Verification& v = r->verification;
    return std::string("fair deal ") + (fair::Passed(v.verdict) ? "ok: " : "FAILED: ") +
           fair::ToString(v.verdict) + ", " + std::to_string(v.cardsChecked) + " cards checked" +
           (v.detail.empty() ? "" : " (" + v.detail + ")") + "; badge: " + part.BadgeText(*r);
}

}  // namespace mirvo::bot
