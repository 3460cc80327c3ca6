#pragma once

#include <string>
#include <vector>

#include "Task.h"

namespace mirvo::bot {

// At a private table: opens the invite popup, prints the friends it lists (with whether each picture came),
// then finds each of `friends` with the search field and taps its invite button; succeeds once every
// invitation is marked sent.
class InviteTask : public BotTask {
  public:
    explicit InviteTask(std::vector<std::string> friends) : friends_(std::move(friends)) {}
    std::string Name() const override { return "invite"; }
    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  private:
    std::vector<std::string> friends_;
    std::size_t next_ = 0;
    std::string failure_;
    bool opened_ = false;
    bool listed_ = false;
    double since_ = -1;
    double markedAt_ = -1;
};

}  // namespace mirvo::bot
