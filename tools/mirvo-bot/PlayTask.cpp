/*
 * Holds off until the screen the chosen mode starts from is up, then creates one PlayDriver,
 * starts it and steps it on each call, the creating one included, until it reports an end.
 */
#include "PlayTask.h"

namespace mirvo::bot {

TaskState PlayTask::Step(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    if (!driver_) {
        GLOBALS& g = app.core.globals();
        // The lobby with a loaded profile and the connection manager; a private table's screen, which its
        // own task reached.
        const bool ready = options_.mode == GameMode::PrivateYaarDost
                               ? app.socketManager && app.table.IsShown()
                               : app.socketManager && app.lobby.IsShown() && !app.launch.IsShown() &&
                                     !app.splash.IsShown() && g.isProfileDataSet &&
                                     g.currentScreenName == ScreenName::LobbyScreen;
        if (!ready) return TaskState::Running;
        Reporter& out = ctx.out;
        // The print callback keeps a reference to the reporter after this call returns, so the
        // reporter must outlive the driver.
        driver_ = std::make_unique<PlayDriver>(
            app.core, app.lobby, app.table, *app.socketManager, options_,
            [&out](const std::string& key, const std::string& value) { out.Line(key, value); });
        driver_->Start();
    }
    driver_->Step();
    if (!driver_->done()) return TaskState::Running;
    // done() is true after a failure too, so failed() decides which result is returned.
    if (driver_->failed()) {
        failure_ = driver_->failure();
        return TaskState::Failed;
    }
    return TaskState::Succeeded;
}

}  // namespace mirvo::bot
