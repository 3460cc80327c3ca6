#pragma once

#include <string>

#include "Task.h"

namespace mirvo::bot {

// The lobby's invitations popup: opens it, waits for the invitations (refreshing while there are none),
// prints the badge and every row, then lists only, accepts the first invitation (succeeding once the table
// screen is connected, failing with the refusal the lobby shows) or declines it (succeeding once its row is
// gone). Social permission popups on the way are answered as `socialName`.
class InvitationsTask : public BotTask {
  public:
    enum class Answer { List, Accept, Decline };
    InvitationsTask(Answer answer, std::string socialName)
        : answer_(answer), socialName_(std::move(socialName)) {}
    std::string Name() const override { return "invitations"; }
    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  private:
    Answer answer_;
    std::string socialName_;
    std::string failure_;
    enum class Stage { Open, Wait, Answered } stage_ = Stage::Open;
    double since_ = -1;
    double refreshedAt_ = -1;
    std::size_t rowsBefore_ = 0;
};

}  // namespace mirvo::bot
