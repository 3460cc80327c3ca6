/*
 * Shares the player's referral message through the share sheet, by mail or as a post to the social
 * feed. Each path first rebuilds the message, and the sheet and mail results come together in
 * OnShareResult, which picks the text for the player or passes a chosen feed on to the feed path.
 * SetImagePath should run before a share that is to carry a picture, since an empty picture path
 * means text only. Waiting is done in loop routines, which end with the manager.
 */
#include "mirvo/services/NativeShareManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/MultiLangualManager.h"

namespace mirvo {

NativeShareManager* NativeShareManager::instance = nullptr;

// The service may be null; each path that needs it checks, and then reports a failed share or
// leaves the picture out.
NativeShareManager::NativeShareManager(CoreApplication& app, ShareService* service, std::string picture)
    : imgForShare(std::move(picture)),
      websiteURL(app.services().config.shareUrl),
      pictureURL(app.services().config.sharePictureUrl),
      app_(app),
      service_(service) {
    instance = this;
}

// The shared flag goes false first, so a share result that arrives late is ignored; then the
// routines, which use this object, are stopped.
NativeShareManager::~NativeShareManager() {
    *alive_ = false;
    app_.services().loop.StopRoutines(this);
    if (instance == this) instance = nullptr;
}

// The path is cleared first and set only after a successful write, so the other methods can read
// an empty path as "no picture".
void NativeShareManager::SetImagePath() {
    imagePath.clear();
    if (!service_) return;
    const std::string path = app_.services().device.DataFolder() + "/" + kPictureFile;
    std::string error;
    if (service_->SavePicture(imgForShare, path, &error))
        imagePath = path;
    else
        app_.services().logger.Write("Share picture not written: " + error);
}

// The position of the language in the code list, starting at 0. An unknown code also gives 0, the
// same as the first language.
int NativeShareManager::LanguageNumber() const {
    const auto& codes = MultiLangualManager::kLangCodes;
    const auto it = std::find(codes.begin(), codes.end(), app_.globals().myLangCode);
    return it == codes.end() ? 0 : static_cast<int>(it - codes.begin());
}

// Built anew for each share, since the language, code or bonus may have changed. The address
// follows the message directly, with no separator added.
std::string NativeShareManager::GetReferralCodeMsg() {
    const GLOBALS& g = app_.globals();
    msgForShare =
        g.GetLangMessage("share_referral_message"_msg, MessageArgs{.firstUser = g.myReferralCode,
                                                                   .amount = g.referralBonusChipAmount,
                                                                   .currency = g.myCurrency}) +
        websiteURL;
    return msgForShare;
}

std::string NativeShareManager::PictureNote() const {
    if (imagePath.empty()) return {};
    return app_.globals().GetLangMessage("share_mail_picture_note"_msg, MessageArgs{.firstUser = imagePath});
}

void NativeShareManager::Tell(const std::string& text) {
    if (showMessage) showMessage(text);
}

void NativeShareManager::OnShareViaWhatsapp() {
    GetReferralCodeMsg();
    if (!app_.globals().CheckingForInternetConnectivity()) return;
    auto& loop = app_.services().loop;
    // A second tap replaces a share that is still waiting for its picture, so that the two do not
    // both open a sheet.
    loop.StopRoutine(this, "delayedShare");
    loop.StartRoutine(this, "delayedShare", delayedShare(imagePath, msgForShare));
}

// Path and text are taken by value because the routine outlives the call that starts it;
// references could dangle after the first wait.
Routine NativeShareManager::delayedShare(std::string path, std::string text) {
    // The picture is written at start-up; a share never waits for one that could not be written.
    double waited = 0;
    std::error_code ec;
    // With the error code argument a failed check does not throw and counts as a missing file. The
    // time is the sum of the planned waits: a limit of 2 with steps of 0.5 would allow four of
    // them.
    while (!path.empty() && !std::filesystem::exists(path, ec) && waited < kPictureWaitLimitSeconds) {
        co_await WaitForSeconds{kPictureCheckSeconds};
        waited += kPictureCheckSeconds;
    }
    // Checked again because the loop also ends when the time is up.
    if (!path.empty() && !std::filesystem::exists(path, ec)) {
        app_.services().logger.Write("Share picture missing, sharing the text alone: " + path);
        path.clear();
    }
    Share(text, path, "", kChooserTitle);
}

void NativeShareManager::Share(const std::string& shareText, const std::string& path, const std::string&,
                               const std::string& subject) {
    if (!service_) return OnShareResult({ShareResult::Outcome::Failed, "no share service"});
    ShareSheet sheet;
    // The parameter called subject becomes the title of the sheet; the subject of a mail is a
    // fixed text set below.
    sheet.title = subject;
    sheet.text = shareText;
    sheet.imagePath = path;
    sheet.subject = kEmailSubject;
    sheet.pictureNote = path.empty() ? std::string() : PictureNote();
    sheet.language = LanguageNumber();
    // The result may arrive after the manager is gone. The weak pointer and the flag are checked
    // before this object is touched.
    std::weak_ptr<bool> alive = alive_;
    service_->Share(sheet, [this, alive](const ShareResult& r) {
        if (auto a = alive.lock(); a && *a) OnShareResult(r);
    });
}

// Unlike the sheet path, this one does not wait for the picture file; it passes on the path and
// note as they are now.
void NativeShareManager::OnShareViaEmail() {
    GetReferralCodeMsg();
    if (!app_.globals().CheckingForInternetConnectivity()) return;
    if (!service_) return OnShareResult({ShareResult::Outcome::Failed, "no share service"});
    ShareEmail mail{kEmailSubject, msgForShare, imagePath, PictureNote()};
    std::weak_ptr<bool> alive = alive_;
    service_->ComposeEmail(mail, [this, alive](const ShareResult& r) {
        if (auto a = alive.lock(); a && *a) OnShareResult(r);
    });
}

void NativeShareManager::OnShareViaFacebook() {
    if (!app_.globals().CheckingForInternetConnectivity()) return;
    if (sharingViaFB_) return;  // one post at a time
    auto& loop = app_.services().loop;
    loop.StartRoutine(this, "ShareViaFB", ShareViaFB());
}

Routine NativeShareManager::ShareViaFB() {
    GetReferralCodeMsg();
    // Checked before the busy flag is set, so a missing feed does not block later attempts.
    if (!shareMTPLink) {
        app_.services().logger.Write("Social feed share failed: no feed");
        Tell(app_.globals().GetLangMessage("share_feed_failed"_msg));
        co_return;
    }
    sharingViaFB_ = true;
    // Shared with the callback, which may be kept longer than this routine lives.
    auto finished = std::make_shared<bool>(false);
    auto& logger = app_.services().logger;
    // The post runs as a routine of its own; this one waits for its end.
    app_.services().loop.StartRoutine(
        this, "ShareMTPLink",
        shareMTPLink([finished](bool f) { *finished = f; },
                     [&logger](const std::string& e) { logger.Write("Social feed share failed: " + e); },
                     websiteURL, app_.globals().myReferralCode, msgForShare, pictureURL));
    while (!*finished) co_await NextFrame();
    sharingViaFB_ = false;
}

// Cancelling is the player's own choice and gets no message. For an opened mail, a non-empty
// detail selects the text about the missing picture and is put into it.
void NativeShareManager::OnShareResult(const ShareResult& result) {
    const GLOBALS& g = app_.globals();
    switch (result.outcome) {
        case ShareResult::Outcome::Cancelled:
            return;
        case ShareResult::Outcome::Copied:
            return Tell(g.GetLangMessage("share_copied"_msg));
        case ShareResult::Outcome::MailOpened:
            if (result.detail.empty()) return Tell(g.GetLangMessage("share_mail_opened"_msg));
            return Tell(g.GetLangMessage("share_mail_opened_no_picture"_msg,
                                         MessageArgs{.firstUser = result.detail}));
        case ShareResult::Outcome::FeedChosen:
            // The feed path makes its own checks for a connection and for a post already running.
            return OnShareViaFacebook();
        case ShareResult::Outcome::Failed:
            app_.services().logger.Write("Share failed: " + result.detail);
            return Tell(g.GetLangMessage(result.viaMail ? "share_mail_failed"_msg : "share_failed"_msg));
    }
}

}  // namespace mirvo
