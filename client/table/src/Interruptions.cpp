// Interruptions at the table (focus lost to a call or another application) and the screenshot.

#include <chrono>
#include <cstdio>
#include <ctime>

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {
constexpr double kScreenshotFlashSeconds = 0.4;
}  // namespace

void ViewGamePlayScreen::OnApplicationFocus(bool hasFocus) {
    if (hasFocus) return;
    if (app_.globals().currentScreenName != ScreenName::GamePlayScreen) return;
    HidePanelsAfterPhoneCall();
}

void ViewGamePlayScreen::OnTakeScreenShot() {
    loop_.StopRoutine(this, "ScreenshotEffect");
    loop_.StartRoutine(this, "ScreenshotEffect", ScreenshotEffect());
}

Routine ViewGamePlayScreen::ScreenshotEffect() {
    // The picture is taken without its own button; the border flashes once it is saved.
    SetShown(screenshotBtn, false);
    co_await NextFrame();
    if (screenSaver) {
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm parts{};
        gmtime_r(&now, &parts);
        char name[64];
        std::snprintf(name, sizeof name, "MirvoTeenPatti_%04d%02d%02d_%02d%02d%02d.png", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
        const std::string saved = screenSaver->SaveScreen(name);
        if (saved.empty()) app_.services().logger.Write("The screenshot could not be saved");
    }
    Sound("screenshotSound");
    SetShown(screenshotBorder, true);
    co_await WaitForSeconds(kScreenshotFlashSeconds);
    SetShown(screenshotBorder, false);
    SetShown(screenshotBtn, true);
}

}  // namespace mirvo
