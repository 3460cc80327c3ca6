#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Task.h"

namespace mirvo::bot {

// A task that walks a list of steps through the lobby's popups, one at a time: a step acts or waits and
// returns true when it is done. A step that waits longer than `kStepSeconds` fails the task, naming the step.
// The list is planned once the task's screen is ready.
class StepsTask : public BotTask {
  public:
    // How long one step may wait for the screen, a simulated service or the server.
    static constexpr double kStepSeconds = 15;

    TaskState Step(BotContext& ctx) final;
    std::string FailureReason() const final { return failure_; }

  protected:
    using StepFn = std::function<bool(BotContext&)>;

    // Whether the screen the steps start from is there (default: the lobby with a loaded profile).
    virtual bool Ready(BotContext& ctx);
    // Adds the steps; false (with Fail called) when the task cannot be done at all.
    virtual bool Plan(BotContext& ctx) = 0;

    void Add(std::string what, StepFn fn) { steps_.emplace_back(std::move(what), std::move(fn)); }
    // Ends the task: the report's "NAME: failed: REASON" line follows.
    void Fail(std::string reason) { failure_ = std::move(reason); }

  private:
    std::vector<std::pair<std::string, StepFn>> steps_;
    bool planned_ = false;
    std::size_t next_ = 0;
    double stepSince_ = -1;
    std::string failure_;
};

}  // namespace mirvo::bot
