#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

ViewGamePlayScreen* ViewGamePlayScreen::instance = nullptr;

ViewGamePlayScreen::ViewGamePlayScreen(CoreApplication& app)
    : UIViewWithPopups(app, "table.json", "ViewGamePlayScreen", ScreenName::GamePlayScreen) {
    instance = this;
}

ViewGamePlayScreen::~ViewGamePlayScreen() {
    if (GLOBALS::instance) GLOBALS::instance->RegisterScreen(ScreenName::GamePlayScreen, nullptr);
    if (instance == this) instance = nullptr;
}

void ViewGamePlayScreen::Show() {
    UIView::Show();
    app_.globals().currentScreenName = ScreenName::GamePlayScreen;
}

void ViewGamePlayScreen::Hide() {
    UIView::Hide();
}

}  // namespace mirvo
