#pragma once

#include <string>

#include "Task.h"

namespace mirvo::bot {

// Creates a private table from the lobby as a user does: the private-table button, the social sign-in and
// the permission popups when they come (as `socialName`), the set-up popup (stake level `level`, max blind
// `maxBlind` when the field is empty), the artwork popup; succeeds once the table screen is connected. It
// prints each popup it answers and the stakes the set-up popup shows.
class CreatePrivateTask : public BotTask {
  public:
    CreatePrivateTask(std::string socialName, int level, bool limit)
        : socialName_(std::move(socialName)), level_(level), limit_(limit) {}
    std::string Name() const override { return "create private table"; }
    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  private:
    bool Answer(BotContext& ctx);

    std::string socialName_;
    int level_ = 0;
    bool limit_ = true;
    std::string failure_;
    bool started_ = false;
    bool setUpDone_ = false;
    double since_ = 0;
};

}  // namespace mirvo::bot
