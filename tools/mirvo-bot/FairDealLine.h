#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mirvo/platform/Json.h"
#include "mirvo/table/parts/FairDealPart.h"

namespace mirvo::bot {

// The commitment a deal's start announced: the `fairDeal` of a roundInit, or of the tableInit of a deal
// running when the table was entered; nullopt when the message carries none.
std::optional<std::string> AnnouncedCommitment(std::string_view event, const Json& payload);

// The bot's line for one deal: the table's check of the deal whose start announced `commitment`. It names
// that deal's check, not the table's latest, so it reads the same however late it is printed (the next deal
// may have started, or ended, meanwhile).
std::string FairDealLine(const FairDealPart& part, const std::optional<std::string>& commitment);

}  // namespace mirvo::bot
