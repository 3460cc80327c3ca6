// Every popup of the launch screen with an alert or message showing, drawn by the game window on Qt's
// offscreen platform in English, Hindi and Gujarati. The pictures are saved under screenshots/signin.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "../LaunchStates.h"
#include "../WindowOnFakes.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

QString ShotDir() {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/signin");
    QDir().mkpath(dir);
    return dir;
}

// Share of sampled pixels whose colour differs between two same-sized pictures.
double Difference(const QImage& a, const QImage& b) {
    int differ = 0, total = 0;
    for (int y = 0; y < a.height(); y += 3) {
        for (int x = 0; x < a.width(); x += 3) {
            ++total;
            differ += (a.pixel(x, y) & 0xF0F0F0) != (b.pixel(x, y) & 0xF0F0F0);
        }
    }
    return total ? static_cast<double>(differ) / total : 0;
}

int Colours(const QImage& img) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) ++counts[img.pixel(x, y) & 0xF8F8F8];
    return static_cast<int>(counts.size());
}

class LaunchPopupsScreenshotTest : public testing::ClientOnFakes {
  protected:
    // The whole client on fakes in the language, with the launch screen's sign-in buttons shown.
    void Make(const std::string& lang) {
        MakeClient(lang);
        OpenSignInButtons();
    }
    QImage Take(const std::string& name) { return ClientOnFakes::Take(QStringLiteral("signin"), name); }
    void Reply(const std::string& path, const std::string& body) {
        ASSERT_TRUE(http->Reply(200, body, path)) << path;
        Run(0.6);
    }
};

using testing::TypeInto;

TEST_F(LaunchPopupsScreenshotTest, EveryPopupWithItsAlertInEachLanguage) {
    for (const char* lang : {"en", "hd", "guj"}) {
        SCOPED_TRACE(lang);
        Make(lang);
        ASSERT_TRUE(app);
        ViewLaunchScreen& s = app->launch;
        for (const testing::LaunchState& state : testing::kLaunchStates) {
            SCOPED_TRACE(state.label);
            state.open(s);
            Run(1.5);  // the entry buttons' and popups' animations end; alerts last 4 s
            const QImage img = Take(std::string(state.shot) + "_" + lang);
            ASSERT_EQ(img.size(), QSize(1280, 720));
            EXPECT_GT(Colours(img), 300) << "the picture looks blank";
            testing::CloseLaunchPopups(s);
        }

        // The message box with a refusal of the server, and the loading popup offering a retry.
        s.ShowSignInPopup();
        TypeInto(s, "userEmailInputFieldSignIn", "asha@example.com");
        TypeInto(s, "userPasswordInputFieldSignIn", "wrong1");
        s.OnSignIn();
        Take(std::string("loading_") + lang);
        Reply("auth", R"({"status": false, "message": "invalid_login_details", "data": {}})");
        EXPECT_TRUE(s.successPopup->ActiveInHierarchy());
        Take(std::string("message_box_refusal_") + lang);
        s.HideSuccessPopup();
        s.OnSignIn();
        Reply("auth", R"({"status": false, "message": "too_many_signin_attempts",
            "data": {"retry_after_sec": 900}})");
        EXPECT_TRUE(s.successPopup->ActiveInHierarchy());
        Take(std::string("message_box_lockout_") + lang);
        s.HideSuccessPopup();
        s.OnSignIn();
        ASSERT_TRUE(http->FailTransport("Connection refused", "auth"));
        Run(0.6);
        EXPECT_TRUE(s.Find("loadingRetryBox")->ActiveInHierarchy());
        Take(std::string("retry_offered_") + lang);
        s.HideLoadingPopup();

        // A flood of reset mails refused: the alert names the seconds to wait.
        s.ShowForgotPasswordPopup();
        TypeInto(s, "userEmailInputFieldForgotPassword", "asha@example.com");
        s.OnForgotPassword();
        Reply("forgot",
              R"({"status": false, "message": "too_many_requests", "data": {"retry_after_sec": 3600}})");
        EXPECT_TRUE(s.forgotPasswordPopup->ActiveInHierarchy());
        Take(std::string("forgot_flood_") + lang);
        testing::CloseLaunchPopups(s);

        // A temporary password: the change popup over the lobby, with its alert.
        s.OnSignIn();
        Reply("auth", R"({"status": true, "message": "", "data": {"user": {"id": 5, "username": "Asha",
            "balance": 75000, "token": "t", "avatar": "GuestProfilePic_3", "temp_pass": 1}, "generalSettings": {},
            "variations": []}})");
        ASSERT_TRUE(app->lobby.IsShown());
        ChangeTempPasswordPopup& temp = s.changeTempPasswordPopup();
        ASSERT_TRUE(temp.IsOpen());
        temp.userNewPwdInputFieldChangeTempPwdPopup->input->text = "abc";
        temp.OnChangeTempPasswordSave();
        Take(std::string("temp_password_min_length_") + lang);
    }
    // Each language draws its own script.
    const QImage en(QDir(ShotDir()).filePath("signin_invalid_email_en.png"));
    const QImage hd(QDir(ShotDir()).filePath("signin_invalid_email_hd.png"));
    const QImage guj(QDir(ShotDir()).filePath("signin_invalid_email_guj.png"));
    EXPECT_GT(Difference(en, hd), 0.005);
    EXPECT_GT(Difference(en, guj), 0.005);
    EXPECT_GT(Difference(hd, guj), 0.005);
}

}  // namespace
}  // namespace mirvo
