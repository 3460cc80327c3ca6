// Sharing the referral invitation: the text in each language, the desktop share chooser and each of its
// outcomes, the wait for the share picture, and the feed post through the simulated social network.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

namespace fs = std::filesystem;
// Runs the whole client on fake platform services and follows a share from the lobby's button
// through the chooser to a recording backend or to the simulated social network. SetUp builds the
// application around a temporary data folder, connects the backend, and makes a signed-in guest by
// writing the store and the globals directly. The tests tap elements, move the clock and answer
// requests by hand. The share picture is a real file in that folder, and its presence decides when
// the chooser opens.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
// A value easy to recognise, which TearDown looks for in the log after each test.
constexpr const char* kSocialToken = "soc-5ecret-31337";
using Form = std::vector<std::pair<std::string, std::string>>;

// The desktop's clipboard and mail handler, recorded; each can be made to fail.
struct RecordingBackend : DesktopShareBackend {
    bool clipboardWorks = true;
    // Returned unchanged whatever mail is passed in; the values are opened, attached and the error
    // text.
    MailOpened mailAnswer{true, true, {}};
    bool pictureWorks = true;
    std::vector<std::string> copied;
    struct Mail {
        std::string subject, body, attachment, note;
    };
    std::vector<Mail> mails;

    bool CopyToClipboard(const std::string& text) override {
        if (clipboardWorks) copied.push_back(text);
        return clipboardWorks;
    }
    MailOpened OpenMail(const std::string& subject, const std::string& body, const std::string& attachment,
                        const std::string& note) override {
        // The mail is recorded before the answer is given, so a mail that is reported as failed
        // can still be inspected.
        mails.push_back({subject, body, attachment, note});
        return mailAnswer;
    }
    bool SavePicture(const std::string& sprite, const std::string& path, std::string* error) override {
        if (!pictureWorks) {
            if (error) *error = "no such picture";
            return false;
        }
        // Not a real picture: the tests here look at the file's path and presence, not its
        // content. The stream is a temporary, so the file is closed when the statement ends.
        std::ofstream(path, std::ios::binary) << "\x89PNG " << sprite;
        return true;
    }
};

// The fakes are a base class, so they are destroyed after the application that was built on them.
struct ShareTest : ::testing::Test, mirvo::testing::FakePlatform {
    RecordingBackend backend;
    fs::path dataDir;
    std::unique_ptr<ClientApplication> app;
    // This pointer and the two below are borrowed from app: they are set in SetUp and must not be
    // used once app is reset.
    GLOBALS* g = nullptr;
    NativeShareManager* share = nullptr;
    SimShareChooser* chooser = nullptr;

    void SetUp() override {
        // The test's name is part of the path, so tests of one run do not find each other's
        // picture.
        dataDir = fs::temp_directory_path() /
                  ("share_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dataDir);
        device.dataFolder = dataDir.string();
        // The two answers are registered before the application exists, so requests sent during
        // start-up already find them.
        http.AutoReply("me/generalsettings", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": {}})", {}};
        });
        http.AutoReply("me/variations", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": []})", {}};
        });
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        // Both addresses are changed before the config is handed to the application. The feed
        // checks expect the graph address followed by /me/feed, so they must be changed together
        // with it.
        config->localURI = "http://127.0.0.1:9";
        config->graphURI = "http://graph.test";
        app = std::make_unique<ClientApplication>(
            CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
        g = &app->core.globals();
        share = &app->nativeShareManager;
        chooser = app->shareChooser.get();
        ASSERT_TRUE(chooser->root()) << "the chooser's layout did not load";
        // Connected before Start, since the share picture is to be there when start-up is done.
        // The chooser holds a plain pointer to the fixture's member.
        chooser->backend = &backend;
        app->Start();
        Advance(0.1);
        // A signed-in guest in the lobby.
        Set(store, keys::userLastClickedBtnType, "guestBtn");
        g->myLangCode = "en";
        g->myUserId = 42;
        g->myCurrency = "₹";
        g->myReferralCode = "ASHA2345";
        g->referralBonusChipAmount = 5000;
        g->currentScreenName = ScreenName::LobbyScreen;
        app->lobby.Show();
        Advance(0.5);
    }
    void TearDown() override {
        // TearDown runs even when an ASSERT in SetUp failed, and app may be null then.
        if (app) {
            for (const auto& line : logger.lines)
                EXPECT_EQ(line.find(kSocialToken), std::string::npos) << "token logged: " << line;
        }
        // The application goes first, so nothing of it is still using the folder when that is
        // removed. With the error code, a failed removal does not throw.
        app.reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }
    void Advance(double seconds) { mirvo::testing::Advance(clock, loop, seconds); }
    static void Tap(Element* e) {
        // Refuses what a user could not tap: a missing element, one hidden by itself or by a
        // parent, one without a button, or a disabled button. The ASSERT ends only this helper, so
        // the test itself goes on.
        ASSERT_TRUE(e && e->ActiveInHierarchy() && e->button && e->button->interactable) << "cannot tap";
        e->button->onClick();
    }
    Element* ChooserPart(const char* name) { return chooser->root()->Find(name); }
    // The referral popup's share button, then the chooser once the picture is there.
    void OpenChooser() {
        // The popup has to be opened first, because Tap refuses a button that is not active. The
        // 0.1 s afterwards is enough when the picture file is already there.
        app->lobby.freeChips().OnShareLove();
        Tap(app->lobby.Find("shareReferralCodeBtn"));
        Advance(0.1);
    }
    bool MessageShown() {
        Element* p = app->lobby.Find("successPopup");
        return p && p->ActiveInHierarchy();
    }
    // Reads the text whether or not the box is visible, so it does not show on its own that a
    // message came up; MessageShown does that.
    std::string Message() { return app->lobby.Find("successPopupMsgText")->text->text; }
    std::string Picture() const { return (dataDir / NativeShareManager::kPictureFile).string(); }
};

TEST_F(ShareTest, TheInvitationInEachLanguageCarriesTheCodeTheBonusAndTheLink) {
    const std::string link = app->core.services().config.shareUrl;
    // The whole English text is compared, with the bonus 5000 from SetUp printed as 5,000 and the
    // link as the very end.
    EXPECT_EQ(share->GetReferralCodeMsg(),
              "Hey Dude, Install Mirvo TeenPatti game using my referral code ASHA2345 and we both get ₹5,000 "
              "free chips as referral bonus!\nDownload Link : " +
                  link);
    struct Case {
        const char* lang;
        const char* copyLabel;
    };
    for (const Case& c : {Case{"hd", "क्लिपबोर्ड पर कॉपी करें"}, Case{"guj", "ક્લિપબોર્ડ પર કૉપિ કરો"}}) {
        SCOPED_TRACE(c.lang);
        // Setting the global is enough: the text is built in the current language at each call.
        g->myLangCode = c.lang;
        const std::string text = share->GetReferralCodeMsg();
        EXPECT_NE(text.find("ASHA2345"), std::string::npos);
        EXPECT_NE(text.find("₹5,000"), std::string::npos);
        // Cuts off as many bytes as the link has, so nothing may follow the address.
        EXPECT_EQ(text.substr(text.size() - link.size()), link);
        EXPECT_NE(text.find('\n'), std::string::npos) << "the link is on a line of its own";
        // The English opening must be absent, which shows that the text did not fall back to
        // English.
        EXPECT_EQ(text.find("Hey Dude"), std::string::npos);
        OpenChooser();
        ASSERT_TRUE(chooser->IsShown());
        EXPECT_EQ(chooser->Text("shareChooserTitleText"), "Mirvo Teen Patti");
        EXPECT_EQ(chooser->Text("shareChooserMessageText"), text);
        EXPECT_EQ(chooser->Text("shareChooserCopyText"), c.copyLabel);
        // Closes the chooser so that the next language starts from the lobby again.
        Tap(ChooserPart("shareChooserCancelBtn"));
        Advance(0.1);
    }
    // A bonus of nothing prints as the bare currency symbol.
    g->myLangCode = "en";
    g->referralBonusChipAmount = 0;
    // Zero prints no digit at all, so the text reads "₹ free chips" and not "₹0 free chips".
    EXPECT_NE(share->GetReferralCodeMsg().find("we both get ₹ free chips"), std::string::npos);
}

TEST_F(ShareTest, EachChoiceOfTheChooserReachesTheUser) {
    struct Case {
        const char* name;
        const char* button;
        bool clipboardWorks = true;
        DesktopShareBackend::MailOpened mail{true, true, {}};
        std::optional<std::string> message;  // nothing: no message box
    };
    const std::string picture = Picture();
    // Each case gives the button to tap, how the backend answers and the message expected. The
    // mail answer is left empty where the e-mail button is not tapped. When the picture could not
    // be attached, the message names its path, passed in as firstUser.
    const std::vector<Case> cases = {
        {"copied", "shareChooserCopyBtn", true, {}, g->GetLangMessage("share_copied"_msg)},
        {"clipboard fails", "shareChooserCopyBtn", false, {}, g->GetLangMessage("share_failed"_msg)},
        {"mail with the picture",
         "shareChooserEmailBtn",
         true,
         {true, true, {}},
         g->GetLangMessage("share_mail_opened"_msg)},
        {"mail without the picture",
         "shareChooserEmailBtn",
         true,
         {true, false, {}},
         g->GetLangMessage("share_mail_opened_no_picture"_msg, MessageArgs{.firstUser = picture})},
        {"no mail program",
         "shareChooserEmailBtn",
         true,
         {false, false, "no handler"},
         g->GetLangMessage("share_mail_failed"_msg)},
        {"cancelled", "shareChooserCancelBtn", true, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place, so the chooser's pointer stays valid while the recorded copies and
        // mails are emptied. The counts below are then those of this case alone.
        backend = RecordingBackend{};
        backend.clipboardWorks = c.clipboardWorks;
        backend.mailAnswer = c.mail;
        // The box of the previous case may still be up, and the cancelled case would then seem to
        // show a message.
        app->lobby.Find("successPopup")->SetActive(false);
        OpenChooser();
        ASSERT_TRUE(chooser->IsShown());
        Tap(ChooserPart(c.button));
        // The chooser closes with the tap itself; the message is looked for after the clock has
        // moved.
        EXPECT_FALSE(chooser->IsShown());
        Advance(0.1);
        EXPECT_EQ(MessageShown(), c.message.has_value());
        if (c.message) {
            EXPECT_EQ(Message(), *c.message);
        }
        // Converted to std::string because comparing two char pointers would compare addresses,
        // not text. A failing clipboard records nothing, so that case is left out.
        if (std::string(c.button) == "shareChooserCopyBtn" && c.clipboardWorks) {
            EXPECT_EQ(backend.copied, std::vector<std::string>{share->msgForShare});
        }
        if (std::string(c.button) == "shareChooserEmailBtn") {
            ASSERT_EQ(backend.mails.size(), 1u);
            EXPECT_EQ(backend.mails[0].subject, "MirvoTeenPatti");
            EXPECT_EQ(backend.mails[0].body, share->msgForShare);
            EXPECT_EQ(backend.mails[0].attachment, picture);
            // The note names the picture's path in all three mail cases, also when the picture is
            // attached; the backend decides whether it is needed.
            EXPECT_NE(backend.mails[0].note.find(picture), std::string::npos);
        }
    }
    // The e-mail composer straight away (no chooser) gives the same mail.
    backend = RecordingBackend{};
    share->OnShareViaEmail();
    Advance(0.1);
    ASSERT_EQ(backend.mails.size(), 1u);
    EXPECT_EQ(backend.mails[0].attachment, picture);
    // The last text put in the box came from the case without a mail program, so this one must be
    // new.
    EXPECT_EQ(Message(), g->GetLangMessage("share_mail_opened"_msg));
}

TEST_F(ShareTest, TheShareWaitsForThePictureAndGoesWithoutOneThatNeverComes) {
    ASSERT_EQ(share->imagePath, Picture()) << "written at start-up";
    ASSERT_TRUE(fs::exists(Picture()));
    // imagePath stays set although the file is gone, so the share has to look for the file itself.
    fs::remove(Picture());
    OpenChooser();
    EXPECT_FALSE(chooser->IsShown()) << "waits for the picture";
    // The file appears while the share is waiting. It must be noticed within the next 0.06 s, long
    // before the wait limit.
    std::ofstream(Picture()) << "png";
    Advance(0.06);
    ASSERT_TRUE(chooser->IsShown());
    Tap(ChooserPart("shareChooserEmailBtn"));
    Advance(0.1);
    ASSERT_EQ(backend.mails.size(), 1u);
    EXPECT_EQ(backend.mails[0].attachment, Picture());

    // A picture that never comes: after the limit the text goes alone.
    fs::remove(Picture());
    OpenChooser();
    // OpenChooser has already used 0.1 s, so this stops 0.1 s short of the limit, with the chooser
    // still closed. The next 0.3 s ends 0.2 s past it.
    Advance(NativeShareManager::kPictureWaitLimitSeconds - 0.2);
    EXPECT_FALSE(chooser->IsShown());
    Advance(0.3);
    ASSERT_TRUE(chooser->IsShown());
    Tap(ChooserPart("shareChooserEmailBtn"));
    Advance(0.1);
    ASSERT_EQ(backend.mails.size(), 2u);
    // An empty path stands for a mail without a picture. The index is 1 because the backend was
    // not reset after the first mail.
    EXPECT_EQ(backend.mails[1].attachment, "");
}

TEST_F(ShareTest, OfflineNothingOpensButTheMessageIsRebuilt) {
    device.reachability = Reachability::NotReachable;
    g->myReferralCode = "NEWC0DE9";
    // The tap itself must still work offline, as Tap asserts; what is missing afterwards is the
    // chooser.
    OpenChooser();
    EXPECT_FALSE(chooser->IsShown());
    EXPECT_TRUE(app->lobby.Find("internetConnectivityPopup")->ActiveInHierarchy());
    // The new code is in the message although nothing was opened, so the text is rebuilt even when
    // the connection is missing.
    EXPECT_NE(share->msgForShare.find("NEWC0DE9"), std::string::npos);
    // Called directly, since the chooser that offers the feed does not open offline. Neither a
    // post nor the network's sign-in may follow.
    share->OnShareViaFacebook();
    Advance(0.1);
    for (const HttpRequest& r : http.sent) EXPECT_EQ(r.url.find("/me/feed"), std::string::npos);
    EXPECT_FALSE(app->socialChooser->IsShown());
}

// The feed: a guest who is not signed in to the network signs in for this post only; a social user posts
// with his code; a refused post is told.
TEST_F(ShareTest, TheFeedPostCarriesTheReferralAndTellsTheUser) {
    // Only brings the share to the feed choice; what comes next depends on the caller, who answers
    // the sign-in or cancels it.
    auto pickFeed = [&] {
        OpenChooser();
        ASSERT_TRUE(chooser->IsShown());
        Tap(ChooserPart("shareChooserFeedBtn"));
        Advance(0.1);
    };
    // Continue has to come first, as it sends the sign-in request that is then answered. The
    // account is the first one in the service's own config, and the token given here must return
    // in the post's header.
    auto signInReply = [&] {
        ASSERT_TRUE(app->socialChooser->IsShown()) << "the network's own sign-in";
        app->socialChooser->Continue();
        Advance(0.1);
        ASSERT_TRUE(http.Reply(200,
                               Json{{"access_token", kSocialToken},
                                    {"user_id", app->socialService->config().accounts.at(0).id},
                                    {"permissions", {"public_profile"}}}
                                   .dump(),
                               "/signin"));
        Advance(0.1);
    };
    // Takes the newest post, so the second one is found although the first is still in the list.
    // Null means nothing was posted.
    auto feedPost = [&]() -> const HttpRequest* {
        for (auto it = http.sent.rbegin(); it != http.sent.rend(); ++it)
            if (it->url == "http://graph.test/me/feed") return &*it;
        return nullptr;
    };
    const ClientConfig& config = app->core.services().config;

    // A guest: the product's name as the link name; signed out again afterwards.
    pickFeed();
    signInReply();
    const HttpRequest* post = feedPost();
    ASSERT_NE(post, nullptr);
    // The whole header list is compared: the token travels here and not in the form, and an
    // additional header would fail the check.
    EXPECT_EQ(post->headers, (Form{{"Authorization", std::string("Bearer ") + kSocialToken}}));
    // Form is a list of pairs, so the order of the fields counts too; the later check of at(1)
    // relies on the name being second.
    EXPECT_EQ(post->form, (Form{{"link", config.shareUrl},
                                {"name", "Mirvo Teen Patti"},
                                {"caption", share->msgForShare},
                                {"description", "Best Teen Patti Game Ever!"},
                                {"picture", config.sharePictureUrl}}));
    ASSERT_TRUE(http.Reply(200, R"({"id": "100001_7"})", "/me/feed"));
    Advance(0.1);
    EXPECT_EQ(Message(), g->GetLangMessage("share_feed_posted"_msg));
    // The guest's sign-in ends with the post, so the next feed choice asks for it again.
    EXPECT_FALSE(app->socialService->IsSignedIn());
    EXPECT_FALSE(share->IsSharingViaFB());

    // Cancelling the network's sign-in posts nothing and says nothing.
    app->lobby.Find("successPopup")->SetActive(false);
    auto feedPosts = [&] {
        return std::count_if(http.sent.begin(), http.sent.end(),
                             [](const HttpRequest& r) { return r.url == "http://graph.test/me/feed"; });
    };
    // The guest's post is still recorded and feedPost would find it, so the number of posts is
    // compared instead: one before the cancelled attempt and one after.
    const auto posts = feedPosts();
    pickFeed();
    app->socialChooser->Cancel();
    Advance(0.2);
    EXPECT_EQ(feedPosts(), posts);
    EXPECT_FALSE(MessageShown());

    // A user of the network: his code in the link name; a refused post is told and logged.
    Set(store, keys::userLastClickedBtnType, "fbBtn");
    pickFeed();
    // The guest was signed out and the second attempt was cancelled, so this user also passes
    // through the sign-in.
    signInReply();
    post = feedPost();
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->form.at(1),
              (std::pair<std::string, std::string>{"name", "Use My Referral Code : ASHA2345"}));
    // The network's refusal is split: the user gets the general failure text, while the log keeps
    // the code and the reason from this body.
    ASSERT_TRUE(http.Reply(400, R"({"error": {"message": "A post needs a link or a caption", "code": 100}})",
                           "/me/feed"));
    Advance(0.1);
    EXPECT_EQ(Message(), g->GetLangMessage("share_feed_failed"_msg));
    EXPECT_TRUE(
        logger.Contains("Social feed share failed: Graph error 100: A post needs a link or a caption"));
}

}  // namespace
}  // namespace mirvo
