#pragma once

#include <memory>
#include <string>

#include "PlayDriver.h"
#include "Task.h"

namespace mirvo::bot {

// Plays deals from the lobby (after the sign-in) and succeeds once the user is back in the lobby after the
// last one. The lines come from PlayDriver.
class PlayTask : public BotTask {
  public:
    explicit PlayTask(PlayDriver::Options options) : options_(options) {}
    std::string Name() const override { return "play"; }
    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  private:
    PlayDriver::Options options_;
    std::unique_ptr<PlayDriver> driver_;
    std::string failure_;
};

}  // namespace mirvo::bot
