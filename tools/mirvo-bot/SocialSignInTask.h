#pragma once

#include <string>

#include "Task.h"

namespace mirvo::bot {

// Answers the simulated network's sign-in popup when it is up: picks the account whose name or first name
// is `name` (any case), grants every permission asked and continues. False while the popup is not up;
// `failure` is set when no account matches.
bool AnswerSocialChooser(BotContext& ctx, const std::string& name, std::string& failure);

// Signs in through the launch screen's social button and the simulated network's popup, as `name`; succeeds
// once the lobby is in front with the social account registered. A lobby already in front (a stored token)
// counts when its account came from the social network.
class SocialSignInTask : public BotTask {
  public:
    explicit SocialSignInTask(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return "social sign-in"; }
    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  private:
    std::string name_;
    std::string failure_;
    bool entryTapped_ = false;
    bool tapped_ = false;
    double tappedAt_ = -1;
};

}  // namespace mirvo::bot
