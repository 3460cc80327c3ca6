#pragma once

#include "mirvo/server/Accounts.h"
#include "mirvo/server/Clock.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"

#include <cstdint>
#include <string_view>

namespace mirvo::server {

// Timed free chips, each paid through the ledger in one transaction with its time stamp. The web service
// pays the rewarded video; the real-time side pays the redeem bonus and the daily reward.
class Rewards {
  public:
    Rewards(Database& db, Ledger& ledger, const ServerConfig& config, const Clock& clock)
        : db(db), ledger(ledger), config(config), clock(clock) {}

    struct Result {
        bool ok = false;
        std::string_view code;  // message code of the refusal, or of the success
        std::int64_t amount = 0;
        std::int64_t balance = 0;  // after the payment, or as it stands when refused
        std::int64_t elapsed = 0;  // refused as too soon: seconds since the last payment
    };

    Result ClaimVideoReward(std::int64_t userId);  // WATCHING_VIDEO_INTERVAL minutes apart
    Result ClaimRedeemBonus(std::int64_t userId);  // REDEEM_BONUS_CHIP_TIMING minutes apart
    Result ClaimDailyReward(std::int64_t userId);  // once per UTC day

  private:
    Result Claim(std::int64_t userId, const char* column, std::int64_t interval, std::int64_t amount,
                 std::string_view note, std::string_view notReady, std::string_view success);

    Database& db;
    Ledger& ledger;
    const ServerConfig& config;
    const Clock& clock;
};

}  // namespace mirvo::server
