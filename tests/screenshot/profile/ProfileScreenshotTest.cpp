// The account popups in a real window on Qt's offscreen platform: the whole client signed in as a new guest
// of the development server. The profile popup, the editor with a built-in picture and then an own photo
// chosen from a file, the editor's name alert, the account info, the change-password popup with an error,
// the forgotten-password popup, and the profile and password popups in Hindi and Gujarati. The pictures go to
// the build's screenshots/profile folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/QtPictureService.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 60000;
// One step of the manual clock, in seconds. Time in this test moves only by such steps.
constexpr double kFrame = 1.0 / 30.0;

// Draws one frame before capturing, so that changes made since the last frame are in the picture.
// The clock is not moved here, so animations must be brought to their place with frames() first.
// The name comes without its extension.
void Save(LiveClient& client, const char* name) {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/profile");
    QDir().mkpath(dir);
    client.window().Frame();
    const QImage img = client.window().Capture();
    EXPECT_FALSE(img.isNull()) << name;
    EXPECT_TRUE(img.save(dir + "/" + name + ".png")) << name;
}

// A landscape photo: a sunny sky, green hills and a red kite in the middle.
QString WritePhoto(const QString& dir) {
    QImage photo(1200, 800, QImage::Format_RGB32);
    QPainter p(&photo);
    p.fillRect(photo.rect(), QColor(90, 160, 230));
    p.setBrush(QColor(250, 210, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(300, 200), 90, 90);
    p.setBrush(QColor(60, 150, 70));
    // The hills are ellipses reaching below the photo's edge: this one spans y 520 to 1120 in a
    // photo 800 high, so only its upper part shows.
    p.drawEllipse(QRect(-200, 520, 900, 600));
    p.drawEllipse(QRect(500, 560, 1000, 600));
    p.setBrush(QColor(220, 40, 50));
    const QPoint kite[] = {{600, 250}, {700, 400}, {600, 560}, {500, 400}};
    p.drawPolygon(kite, 4);
    // Painting has to end before the image is saved.
    p.end();
    const QString path = dir + "/kite.jpg";
    EXPECT_TRUE(photo.save(path, "JPEG"));
    return path;
}

// One session runs through all the steps, and each relies on what the one before left open, typed
// or saved. Reordering them changes what the later pictures show.
TEST(ProfileScreenshotTest, TheProfileTheEditorAndThePasswordPopups) {
    // Declared before the session that is given it, so it is destroyed after the session.
    testing::ManualClock clock;
    testing::LiveSession session(clock, "profile_screenshot_test", "profile-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    // Its folder is deleted with it, so it lives outside the client's block and the photo stays
    // readable to the end.
    QTemporaryDir files;
    MainLoop& loop = session.loop();
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        QtPictureService pictures(loop);
        const std::string photo = WritePhoto(files.path()).toStdString();
        // Stands in for the file dialog, which would wait for a user: the album button gets this
        // path at once. The path is captured by value.
        pictures.chooseFile = [photo] { return std::optional<std::string>(photo); };
        app.galleryManager.pictures = &pictures;
        app.Start();
        GLOBALS& g = client.g();
        ViewLobbyScreen& lobby = app.lobby;
        // Also handed to RunUntil as its step. Without it the clock would stand still during a
        // wait, and the two seconds in the lobby below would never pass.
        auto tick = [&] { clock.Set(clock.Now() + kFrame); };
        auto frames = [&](double seconds) {
            // Whole frames only, a remainder is dropped: 0.3 seconds are 9 frames, 4.5 seconds are
            // 135.
            for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
                tick();
                client.Frame();
            }
        };
        auto settled = [&] { return !Shown(lobby.Find("loadingPopup")); };
        double lobbySince = -1;
        ASSERT_TRUE(client.RunUntil(
            [&] {
                // Remembers the first sight of the lobby. The wait then needs more than two
                // seconds on the manual clock, the global connection and the profile data,
                // whichever comes last.
                if (client.InLobby() && lobbySince < 0) lobbySince = clock.Now();
                return lobbySince >= 0 && clock.Now() - lobbySince > 2 && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone && g.isProfileDataSet;
            },
            kWatchdogMillis, tick))
            << client.Describe();
        // Put away directly, whether open or not, so that they do not cover the popups to be
        // pictured.
        for (const char* popup : {"dailyRewardPopup", "successPopup"}) lobby.Find(popup)->SetActive(false);
        app.admobHandler.HideBanner();

        // The profile, opened from the avatar.
        Tap(lobby.Find("userProfilePicFrame"));
        ASSERT_TRUE(Shown(lobby.Find("profilePopup")));
        // The popup is up before its data may be, so the picture waits until the loading popup is
        // gone.
        ASSERT_TRUE(client.RunUntil(settled, kWatchdogMillis, tick));
        frames(0.3);
        Save(client, "profile_en");

        // The editor: a built-in picture with its ring, then the name alert.
        Tap(lobby.Find("editProfileBtn"));
        ASSERT_TRUE(Shown(lobby.Find("updateProfilePopup")));
        Tap(lobby.Find("profilePicBtn7"));
        frames(0.3);
        Save(client, "update_profile_en");
        // The dot makes the name invalid; the same name with a space is saved further down.
        lobby.Find("userNameInputFieldForUpdateProfilePopup")->input->text = "Meera.K";
        Tap(lobby.Find("updateProfileSaveBtn"));
        frames(0.3);
        EXPECT_EQ(lobby.Find("updateUserProfileAlertText")->text->text,
                  g.GetLangMessage("invalid_username"_msg));
        Save(client, "update_profile_invalid_name_en");

        // An own photo from a file, then saved: the server's picture comes back on the lobby.
        Tap(lobby.Find("updateProfileAlbumBtn"));
        // The chosen photo is first shown from the local file, before anything is saved.
        ASSERT_TRUE(client.RunUntil([&] { return g.myAvatar.sprite.starts_with("url:file:"); },
                                    kWatchdogMillis, tick));
        frames(0.3);
        Save(client, "update_profile_own_photo_en");
        lobby.Find("userNameInputFieldForUpdateProfilePopup")->input->text = "Meera K";
        Tap(lobby.Find("updateProfileSaveBtn"));
        // Saving is done when three things hold: the avatar's address is one of the server's, its
        // bytes have been loaded, and the loading popup is gone. The address alone would allow a
        // picture without the photo.
        ASSERT_TRUE(client.RunUntil(
            [&] {
                return g.myAvatarUrl.starts_with("/avatars/") && !g.myAvatarTexture.bytes.empty() &&
                       settled();
            },
            kWatchdogMillis, tick));
        lobby.HideSuccessPopup();
        // Closed and opened again, so that the picture shows a profile opened after the save.
        Tap(lobby.Find("profilePopupCloseBtn"));
        Tap(lobby.Find("userProfilePicFrame"));
        ASSERT_TRUE(client.RunUntil(settled, kWatchdogMillis, tick));
        frames(0.3);
        Save(client, "profile_own_photo_en");
        Tap(lobby.Find("profilePopupCloseBtn"));

        // The account info and the password popups (drawn directly: a guest's profile does not open them).
        ProfilePart& profile = lobby.profile();
        profile.ShowChangeAccountInfoPopup();
        frames(0.3);
        Save(client, "account_info_en");
        profile.ShowChangePasswordPopup();
        lobby.Find("userCurrentPwdInputFieldChangePwdPopup")->input->text = "secret1";
        // Three characters, and the confirmation matches, so the complaint can only be about the
        // length and not about a mismatch.
        lobby.Find("userNewPwdInputFieldChangePwdPopup")->input->text = "abc";
        lobby.Find("userConfirmNewPwdInputFieldChangePwdPopup")->input->text = "abc";
        Tap(lobby.Find("changePasswordSaveBtn"));
        frames(0.3);
        EXPECT_EQ(lobby.Find("changePwdAlertMsgText")->text->text, g.GetLangMessage("min_limit_pass"_msg));
        Save(client, "change_password_error_en");
        profile.HideChangePasswordPopup();
        profile.ShowForgotPasswordPopup();
        // An address whose domain has no dot, to bring up the popup's error. Its text is not
        // compared, only pictured.
        lobby.Find("userEmailInputFieldForgotPassword")->input->text = "meera@example";
        Tap(lobby.Find("forgotPasswordSendBtn"));
        frames(0.3);
        Save(client, "forgot_password_error_en");
        profile.HideForgotPasswordPopup();
        profile.HideChangeAccountInfoPopup();
        frames(4.5);

        // The other two languages.
        for (const char* lang : {"hd", "guj"}) {
            Tap(lobby.Find(std::string("LanguageBarLobbyScreen/") + lang));
            // Fatal, because the following pictures carry the language in their names and would
            // otherwise be filed under the wrong one.
            ASSERT_EQ(g.myLangCode, lang);
            Tap(lobby.Find("userProfilePicFrame"));
            ASSERT_TRUE(client.RunUntil(settled, kWatchdogMillis, tick));
            frames(0.3);
            Save(client, (std::string("profile_") + lang).c_str());
            Tap(lobby.Find("editProfileBtn"));
            // The album's file chooser was replaced above, but nothing was set up for the camera,
            // so this pictures the editor's answer without one.
            Tap(lobby.Find("updateProfileCameraBtn"));
            frames(0.3);
            Save(client, (std::string("update_profile_no_camera_") + lang).c_str());
            Tap(lobby.Find("updateProfilePopupCloseBtn"));
            Tap(lobby.Find("profilePopupCloseBtn"));
            profile.ShowChangeAccountInfoPopup();
            // Opened over the account info, which stays open beneath and is pictured once this
            // popup is hidden.
            profile.ShowChangePasswordPopup();
            lobby.Find("userCurrentPwdInputFieldChangePwdPopup")->input->text = "same12";
            // The new password equals the current one and the confirmation matches, a different
            // mistake from the short password of the English round.
            lobby.Find("userNewPwdInputFieldChangePwdPopup")->input->text = "same12";
            lobby.Find("userConfirmNewPwdInputFieldChangePwdPopup")->input->text = "same12";
            Tap(lobby.Find("changePasswordSaveBtn"));
            frames(0.3);
            Save(client, (std::string("change_password_error_") + lang).c_str());
            profile.HideChangePasswordPopup();
            Save(client, (std::string("account_info_") + lang).c_str());
            profile.HideChangeAccountInfoPopup();
            // Lets 165 frames pass before the next language starts from the lobby again.
            frames(5.5);
        }
    }
}

}  // namespace
}  // namespace mirvo
