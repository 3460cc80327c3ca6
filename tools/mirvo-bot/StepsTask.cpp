#include "StepsTask.h"

#include "mirvo/core/Globals.h"

namespace mirvo::bot {

bool StepsTask::Ready(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    const GLOBALS& g = app.core.globals();
    return app.lobby.IsShown() && !app.launch.IsShown() && !app.splash.IsShown() && g.isProfileDataSet &&
           g.currentScreenName == ScreenName::LobbyScreen;
}

TaskState StepsTask::Step(BotContext& ctx) {
    if (!planned_) {
        if (!Ready(ctx)) return TaskState::Running;
        planned_ = true;
        if (!Plan(ctx)) {
            ctx.out.Line(Name(), "failed: " + failure_);
            return TaskState::Failed;
        }
        stepSince_ = ctx.now;
    }
    if (next_ == steps_.size()) return TaskState::Succeeded;
    if (steps_[next_].second(ctx)) {
        ++next_;
        stepSince_ = ctx.now;
        return next_ == steps_.size() ? TaskState::Succeeded : TaskState::Running;
    }
    if (failure_.empty() && ctx.now - stepSince_ > kStepSeconds)
        failure_ = steps_[next_].first + " did not happen";
    if (!failure_.empty()) {
        ctx.out.Line(Name(), "failed: " + failure_);
        return TaskState::Failed;
    }
    return TaskState::Running;
}

}  // namespace mirvo::bot
