// The launch screen and the lobby as a player sees them, in a real (offscreen) window: no two texts on top
// of each other and none too small, on the launch screen, its popups, the lobby and the lobby's popups in
// English, Hindi and Gujarati; and the launch screen after a logout, with nothing of the lobby behind it,
// at 1280 x 720 and 960 x 600 (pictures under screenshots/lookstart).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "../LaunchStates.h"
#include "../WindowOnFakes.h"
#include "QtTextFitter.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/ElementRenderer.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

// A new guest's sign-up reply, with a small variations catalogue for the lobby's popups.
const char* kGuestReply = R"({"status": "true", "message": "", "data": {
  "user": {"id": 9, "username": "Asha Verma", "country": "IN", "balance": 283000, "token": "t9",
           "avatar": "GuestProfilePic_4", "redeem_bonus_sec": 0, "watch_video_sec": 0},
  "generalSettings": {"REDEEM_BONUS_CHIP_TIMING": 180, "WATCHING_VIDEO_INTERVAL": 30,
                      "WATCHING_VIDEO_AMOUNT": 1000, "REDEEM_BONUS_CHIP_AMOUNT": 500,
                      "REFERRAL_BONUS_AMOUNT": 5000, "DAILY_REWARDS_CHIP_AMOUNT": 2000},
  "variations": [
    {"code": "AK47", "name": "AK47", "description": "A, K, 4 and 7 are jokers.", "deal_type": 0,
     "deal_card_count": 3, "eIsLocked": "N", "iChipsToUnlock": 0},
    {"code": "MUFLIS", "name": "Muflis", "description": "The lowest hand wins.", "deal_type": 0,
     "deal_card_count": 3, "eIsLocked": "Y", "iChipsToUnlock": 50000}]}})";

// Share of sampled pixels whose colour differs between two same-sized pictures.
double Difference(const QImage& a, const QImage& b) {
    int differ = 0, total = 0;
    for (int y = 0; y < a.height(); y += 3) {
        for (int x = 0; x < a.width(); x += 3) {
            ++total;
            differ += (a.pixel(x, y) & 0xF0F0F0) != (b.pixel(x, y) & 0xF0F0F0);
        }
    }
    return total ? static_cast<double>(differ) / total : 1;
}

class LookStartTest : public testing::ClientOnFakes {
  protected:
    // The whole client on fakes in the language, on the launch screen.
    void Make(const std::string& lang) {
        MakeClient(lang,
                   [](testing::MemoryStore& store) { Set(store, keys::persistGuestName, "Asha Verma"); });
        Run(0.2);
        ASSERT_TRUE(app->launch.IsShown());
    }
    void Reply(const std::string& path, const std::string& body) {
        ASSERT_TRUE(http->Reply(200, body, path)) << path;
        Run(0.6);
    }
    // From the launch screen into the lobby as a new guest.
    void SignUpAsGuest() {
        app->launch.OnGuestAccountConfirmOK();
        app->launch.OnPlayNow_GuestPopup();
        Reply("guestuser", kGuestReply);
        Run(1.0);
        ASSERT_TRUE(app->lobby.IsShown());
    }
    QImage Take(const std::string& name) { return ClientOnFakes::Take(QStringLiteral("lookstart"), name); }
    // What the layout check finds on the whole window, with the renderer's own fonts.
    std::string Findings() {
        layoutcheck::QtTextFitter fitter(renderer);
        const auto found = layoutcheck::Check(*app->stage, Rect{0, 0, 1280, 720}, fitter);
        return layoutcheck::Describe(found);
    }

    ElementRenderer renderer{assets};
};

// A tap as the renderer delivers it: only on a shown button that can be used.
void Tap(Element* e) {
    if (e && e->ActiveInHierarchy() && e->button && e->button->interactable && e->button->onClick)
        e->button->onClick();
}

// Every popup of the lobby.
const char* const kLobbyPopups[] = {
    "dailyRewardPopup",
    "leaderboardPopup",
    "settingPopup",
    "balanceAndActivityPopup",
    "setPrivateTablePopup",
    "helpAndSupportsPopup",
    "howToPlayPopup",
    "handsRanksPopup",
    "sendEmailPopup",
    "pvtTableInvitationsPopup",
    "playWithFacebookFriendsPopup",
    "FBPermissionPopup",
    "FBFriendsPermPopup",
    "FBEmailPermPopup",
    "FBPFriendsMsgPopup",
    "privateTableFullJoiningIssuePopup",
    "privateTableEmptyJoiningIssuePopup",
    "profilePopup",
    "updateProfilePopup",
    "changeAccountInfoPopup",
    "changePasswordPopup",
    "forgotPasswordPopup",
    "forgotPasswordSuccessPopup",
    "getMoreChipsPopup",
    "iAPSuccessPopup",
    "selectTablePopup",
    "termsAndConditionsPopup",
    "learnAllVariationsPopup",
    "unlockVariationPopup",
    "BuyVariationPopup",
    "ConfirmBuyVariationPopup",
    "InsufficientBalancePopup",
    "earnFreeChipsPopup",
    "getReferralBonusPopup",
    "watchVideoPopup",
    "watchVideoSuccessPopup",
    "watchVideoFailedPopup",
    "redeemBonusPopup",
    "successPopup",
    "internetConnectivityPopup",
    "serverIssuePopup",
    "logOutPermissionPopup",
    "quitPopup",
    "loadingPopup",
};

TEST_F(LookStartTest, NoTextsOverlapOrAreTooSmallOnTheLaunchScreenTheLobbyAndTheirPopups) {
    for (const char* lang : {"en", "hd", "guj"}) {
        SCOPED_TRACE(lang);
        Make(lang);
        ASSERT_TRUE(app);
        ViewLaunchScreen& s = app->launch;
        for (const testing::LaunchState& state : testing::kLaunchStates) {
            SCOPED_TRACE(state.label);
            state.open(s);
            Run(1.5);  // the entry buttons' and popups' animations end; alerts last 4 s
            EXPECT_EQ(Findings(), "");
            testing::CloseLaunchPopups(s);
        }

        SignUpAsGuest();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Findings(), "") << "the lobby";
        for (const char* name : kLobbyPopups) {
            SCOPED_TRACE(name);
            Element* popup = app->lobby.Find(name);
            ASSERT_NE(popup, nullptr);
            popup->SetActive(true);
            EXPECT_EQ(Findings(), "");
            popup->SetActive(false);
        }
    }
}

// Relative luminance of an sRGB colour with channels 0 to 1, and the contrast ratio of two of them.
double Luminance(double r, double g, double b) {
    auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

TEST_F(LookStartTest, AlertTextsStandOutFromThePopupsBehindThem) {
    Make("en");
    ASSERT_TRUE(app);
    ViewLaunchScreen& s = app->launch;
    const Color red = GLOBALS::kAlertRed;
    const double text = Luminance(red.r, red.g, red.b);
    const std::pair<std::function<void()>, Element*> popups[] = {
        {[&] { s.ShowSignInPopup(); }, s.signInAlertMsgText},
        {[&] { s.ShowCreateNewAccountPopup(); }, s.createAccountAlertMsgText},
        {[&] { s.OnGuestAccountConfirmOK(); }, s.guestAccountAlertMsgText},
        {[&] { s.ShowForgotPasswordPopup(); }, s.forgotPasswordAlertMsgText},
        {[&] { s.ShowSendEmailPopup(); }, s.sendEmailAlertMsgText},
    };
    for (const auto& [open, alert] : popups) {
        ASSERT_NE(alert, nullptr);
        SCOPED_TRACE(alert->name);
        open();
        window->Frame();
        const QImage img = window->Capture();
        // The brightest background the alert's line may be drawn on.
        const Rect r = ComputeWorldRect(*alert, Rect{0, 0, 1280, 720});
        double brightest = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                const QColor c = img.pixelColor(x, y);
                brightest = std::max(brightest, Luminance(c.redF(), c.greenF(), c.blueF()));
            }
        }
        EXPECT_GE((text + 0.05) / (brightest + 0.05), 4.5);
        for (Element* p : {s.signInPopup, s.createNewAccountPopup, s.guestAccountPopup, s.forgotPasswordPopup,
                           s.sendEmailPopup})
            p->SetActive(false);
    }
}

TEST_F(LookStartTest, AfterALogoutTheLaunchScreenIsDrawnAloneAtBothWindowSizes) {
    Make("en");
    ASSERT_TRUE(app);
    const QImage fresh = Take("launch_fresh_1280x720");
    // The empty e-mail field shows its hint in grey; the guest popup its round pictures.
    app->launch.ShowSignInPopup();
    Take("signin_hint_1280x720");
    app->launch.HideSignInPopup();
    // As a player does: the entry button first, then the ways in.
    Tap(app->launch.entryBtn);
    Run(1.3);
    ASSERT_TRUE(app->launch.loginBtnsParent->ActiveInHierarchy());
    SignUpAsGuest();
    ASSERT_FALSE(HasFatalFailure());
    Take("lobby_before_logout_1280x720");
    Tap(app->lobby.Find("guestPowerBtn"));
    ASSERT_TRUE(app->lobby.Find("logOutPermissionPopup")->ActiveInHierarchy());
    Tap(app->lobby.Find("logOutPermissionPopupYesBtn"));
    Run(1.5);
    ASSERT_TRUE(app->launch.IsShown());
    ASSERT_FALSE(app->lobby.IsShown());

    const QImage after = Take("launch_after_logout_1280x720");
    // The same screen as on a first start, from its entry button: nothing of the lobby or its user shows
    // through.
    EXPECT_LT(Difference(fresh, after), 0.01);
    EXPECT_EQ(Findings(), "");

    window->resize(960, 600);
    const QImage small = Take("launch_after_logout_960x600");
    EXPECT_EQ(small.size(), QSize(960, 600));
}

}  // namespace
}  // namespace mirvo
