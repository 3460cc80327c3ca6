#include "mirvo/signin/ViewLaunchScreen.h"

#include <charconv>

#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/Tween.h"

namespace mirvo {
namespace {

// A stored whole number given as text; anything else reads as 0.
std::int64_t ParseWholeNumber(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc() && ptr == end ? v : 0;
}

}  // namespace

ViewLaunchScreen* ViewLaunchScreen::instance = nullptr;

ViewLaunchScreen::ViewLaunchScreen(CoreApplication& app)
    : UIViewWithPopups(app, "launch.json", "ViewLaunchScreen", ScreenName::LaunchScreen) {
    instance = this;
}

ViewLaunchScreen::~ViewLaunchScreen() {
    if (GLOBALS::instance) GLOBALS::instance->RegisterScreen(ScreenName::LaunchScreen, nullptr);
    if (instance == this) instance = nullptr;
}

void ViewLaunchScreen::Awake() {
    UIViewWithPopups::Awake();
    changeServerBtn = Find("changeServerBtn");
    changeServerBtnText = Find("changeServerBtnText");
    entryBtn = Find("entryBtn");
    sendEmailBtn = Find("sendEmailBtn");
    loginBtnsParent = Find("loginBtnsParent");
    Bind("entryBtn", [this] { OnEntryBtn(); });
}

void ViewLaunchScreen::OnEntryBtn() {
    if (!entryBtn || !loginBtnsParent) return;
    if (sendEmailBtn) sendEmailBtn->SetActive(true);
    auto& tweens = loop_.tweens();
    tweens.ScaleTo(entryBtn->shared_from_this(), {0, 0}, kEntryShrinkSeconds, Ease::InOutQuad);
    loop_.Invoke(this, "AnimateLoginPowerBtnsParent", kEntryShrinkSeconds, [this] {
        loginBtnsParent->SetActive(true);
        loginBtnsParent->scale = {0.1f, 0.1f};
        loop_.tweens().ScaleTo(loginBtnsParent->shared_from_this(), {1, 1}, kLoginButtonsGrowSeconds,
                               Ease::OutBack);
    });
}

void ViewLaunchScreen::Start() {
    UIViewWithPopups::Start();
    auto& g = app_.globals();
    auto& store = g.store();
    if (Get(store, keys::isDefaultAccessTokenSet) != 0 || !Get(store, keys::myAccessToken).empty()) {
        g.myAccessToken = Get(store, keys::myAccessToken);
    }
    g.ApplyLaunchScreenDefaults(pushUserId);
    g.myDeviceToken = Get(store, keys::myDeviceToken);
    g.myUserName = Get(store, keys::myUserName);
    g.myBalance = static_cast<double>(ParseWholeNumber(Get(store, keys::myBalance)));
    g.ChooseServerFromStore();
    if (changeServerBtnText)
        changeServerBtnText->SetText(g.isServerLive ? "Server : Live" : "Server : Local");
}

void ViewLaunchScreen::Show() {
    UIView::Show();
    app_.globals().currentScreenName = ScreenName::LaunchScreen;
}

void ViewLaunchScreen::Hide() {
    UIView::Hide();
}

}  // namespace mirvo
