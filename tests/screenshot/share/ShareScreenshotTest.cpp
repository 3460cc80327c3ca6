// The share chooser live: the whole client in a real window on Qt's offscreen platform, signed in as a new
// guest of the development server, in Hindi. The referral popup's share button opens the chooser with the
// invitation; copying puts it on the real clipboard, the mail goes to a recorded mail handler (a mailto:
// address with the note of where the picture lies), and the feed post signs in to the simulated network,
// which answers with the post. Last, the chooser in Gujarati. The pictures go to the build's
// screenshots/share folder.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <string>
#include <vector>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/AssetLibrary.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/QtShareBackend.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 90000;

void Save(LiveClient& client, const char* name) {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/share");
    QDir().mkpath(dir);
    for (int i = 0; i < 3; ++i) client.Frame();
    EXPECT_TRUE(client.window().Capture().save(dir + "/" + name + ".png")) << name;
}

TEST(ShareScreenshotTest, TheShareChooserInHindiAndEachOfItsWays) {
    testing::LiveSession session("share_screenshot_test", "share-shot");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        // The desktop's clipboard; a desktop without xdg-email whose mail handler is recorded.
        AssetLibrary assets(QStringLiteral(MIRVO_BINARY_DIR "/assets"));
        std::vector<QUrl> mailto;
        QtShareBackend backend(assets,
                               {QDir(session.clientDataDir()).filePath("no-xdg-email"), [&](const QUrl& url) {
                                    mailto.push_back(url);
                                    return true;
                                }});
        app.shareChooser->backend = &backend;
        app.Start();
        GLOBALS& g = client.g();
        ViewLobbyScreen& lobby = app.lobby;
        SimShareChooser& chooser = *app.shareChooser;

        ASSERT_TRUE(client.RunUntil(
            [&] {
                return client.InLobby() && !g.myReferralCode.empty() && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone;
            },
            kWatchdogMillis))
            << client.Describe();
        const std::string picture = app.nativeShareManager.imagePath;
        ASSERT_FALSE(picture.empty());
        EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull()) << "the share picture is a PNG";
        for (int i = 0; i < 20; ++i) client.Frame();
        Tap(lobby.Find("LanguageBarLobbyScreen/hd"));
        ASSERT_EQ(g.myLangCode, "hd");

        auto openChooser = [&] {
            if (!Shown(lobby.Find("getReferralBonusPopup"))) Tap(lobby.Find("shareLuv"));
            ASSERT_TRUE(Shown(lobby.Find("getReferralBonusPopup")));
            Tap(lobby.Find("shareReferralCodeBtn"));
            ASSERT_TRUE(client.RunUntil([&] { return chooser.IsShown(); }, kWatchdogMillis));
        };
        auto messageShown = [&](MessageCode code, const MessageArgs& args) {
            const std::string text = g.GetLangMessage(code, args);
            return client.RunUntil(
                [&] {
                    return Shown(lobby.Find("successPopup")) &&
                           lobby.Find("successPopupMsgText")->text->text == text;
                },
                kWatchdogMillis);
        };

        // The chooser in Hindi with the invitation and the code.
        openChooser();
        const std::string invitation = app.nativeShareManager.msgForShare;
        EXPECT_NE(invitation.find(g.myReferralCode), std::string::npos);
        EXPECT_EQ(chooser.Text("shareChooserMessageText"), invitation);
        EXPECT_EQ(chooser.Text("shareChooserFeedText"), "सोशल फ़ीड");
        Save(client, "share_chooser_hd");

        // Copied to the real clipboard.
        Tap(chooser.root()->Find("shareChooserCopyBtn"));
        ASSERT_TRUE(messageShown("share_copied"_msg, {}));
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), invitation);
        Save(client, "share_copied_hd");
        Tap(lobby.Find("successBoxLobbyScreenCloseBtn"));

        // The mail: without xdg-email a mailto: address, its body noting where the picture lies.
        openChooser();
        Tap(chooser.root()->Find("shareChooserEmailBtn"));
        ASSERT_TRUE(messageShown("share_mail_opened_no_picture"_msg, MessageArgs{.firstUser = picture}));
        ASSERT_EQ(mailto.size(), 1u);
        const QUrlQuery query(mailto[0]);
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "MirvoTeenPatti");
        const QString body = query.queryItemValue("body", QUrl::FullyDecoded);
        EXPECT_TRUE(body.contains(QString::fromStdString(g.myReferralCode)));
        EXPECT_TRUE(body.contains(QString::fromStdString(picture)));
        Save(client, "share_mail_opened_hd");
        Tap(lobby.Find("successBoxLobbyScreenCloseBtn"));

        // The feed: the guest signs in to the simulated network for this post, and it is posted.
        openChooser();
        Tap(chooser.root()->Find("shareChooserFeedBtn"));
        ASSERT_TRUE(client.RunUntil([&] { return app.socialChooser->IsShown(); }, kWatchdogMillis));
        Save(client, "share_feed_signin_hd");
        app.socialChooser->Continue();
        ASSERT_TRUE(messageShown("share_feed_posted"_msg, {})) << client.Describe();
        EXPECT_FALSE(app.socialService->IsSignedIn());
        Save(client, "share_feed_posted_hd");
        Tap(lobby.Find("successBoxLobbyScreenCloseBtn"));

        Tap(lobby.Find("LanguageBarLobbyScreen/guj"));
        openChooser();
        EXPECT_EQ(chooser.Text("shareChooserCancelText"), "રદ કરો");
        Save(client, "share_chooser_guj");
        Tap(chooser.root()->Find("shareChooserCancelBtn"));
        for (int i = 0; i < 10; ++i) client.Frame();
    }
}

}  // namespace
}  // namespace mirvo
