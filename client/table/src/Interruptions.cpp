// Interruptions at the table (focus lost to a call or another application) and the screenshot.

#include "mirvo/platform/Tween.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {
constexpr const char* kScreenshotAlbum = "MirvoTeenPatti";
constexpr const char* kScreenshotName = "MyScreenshot";
constexpr const char* kScreenshotEffect = "ScreenshotEffect";
}  // namespace

void ViewGamePlayScreen::OnApplicationFocus(bool hasFocus) {
    if (hasFocus) return;
    if (app_.globals().currentScreenName != ScreenName::GamePlayScreen) return;
    HidePanelsAfterPhoneCall();
}

void ViewGamePlayScreen::OnTakeScreenShot() {
    // The button is disabled while the effect runs; a call that still gets here waits for it to end.
    if (loop_.IsRoutineRunning(this, kScreenshotEffect)) return;
    // Saved before the effect starts, so the picture shows the table without the border.
    if (screenSaver) {
        std::string error;
        if (screenSaver->SaveScreenshot(kScreenshotAlbum, kScreenshotName, &error).empty())
            app_.services().logger.Write("The screenshot could not be saved: " + error);
    }
    Sound("cameraShutterSound");
    loop_.StartRoutine(this, kScreenshotEffect, ScreenshotEffect());
}

Routine ViewGamePlayScreen::ScreenshotEffect() {
    // Runs when the routine ends and when it is stopped (leaving the table): the border is back in place
    // and hidden, and the button works again.
    struct Restore {
        ViewGamePlayScreen& screen;
        ~Restore() {
            if (Element* border = screen.screenshotBorder) {
                screen.loop_.tweens().Kill(border);
                border->position = {0, 0};
                border->scale = {1, 1};
                screen.SetShown(border, false);
            }
            if (screen.screenshotBtn) screen.screenshotBtn->Button().interactable = true;
        }
    } restore{*this};

    if (screenshotBtn) screenshotBtn->Button().interactable = false;
    SetShown(screenshotBorder, true);
    co_await NextFrame();
    TweenEngine& tweens = loop_.tweens();
    if (screenshotBorder)
        tweens.ScaleTo(screenshotBorder->shared_from_this(), kScreenshotBorderScale, kScreenshotStepSeconds);
    co_await WaitForSeconds(kScreenshotStepSeconds);
    if (screenshotBorder) {
        tweens.MoveBy(screenshotBorder->shared_from_this(),
                      {screenshotBorder->position.x + kScreenshotBorderSlide, 0}, kScreenshotStepSeconds);
    }
    co_await WaitForSeconds(kScreenshotStepSeconds);
}

}  // namespace mirvo
