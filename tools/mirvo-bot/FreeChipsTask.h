#pragma once

#include <cstdint>
#include <string>

#include "StepsTask.h"

namespace mirvo::bot {

// Collects one of the lobby's free chips as a user does, and prints what the screens show and the balance
// after, once the server has answered:
// - Redeem: the redeem button; "redeem popup: counting N", then "redeemed: balance B" or "redeem refused:
// TEXT";
// - WatchVideo: the play button, the simulated network's video to its end and its close button; "video:
//   playing", "video: Reward earned", "video result: TEXT", "watched: balance B";
// - Referral: earn free chips, the referral button, the code typed, Get; "referral: TEXT" (the lobby's
//   message) and "referral balance: B", or "referral refused: TEXT" with the popup's alert.
// A refusal fails the task.
class FreeChipsTask : public StepsTask {
  public:
    enum class Kind { Redeem, WatchVideo, Referral };

    explicit FreeChipsTask(Kind kind, std::string referralCode = {})
        : kind_(kind), code_(std::move(referralCode)) {}
    std::string Name() const override;

  private:
    // The lobby with its connection up and the countdowns read.
    bool Ready(BotContext& ctx) override;
    bool Plan(BotContext& ctx) override;
    void PlanRedeem();
    void PlanWatchVideo();
    void PlanReferral();

    Kind kind_;
    std::string code_;
    std::int64_t balanceBefore_ = 0;
};

}  // namespace mirvo::bot
