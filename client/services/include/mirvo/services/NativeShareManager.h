#pragma once

#include <functional>
#include <string>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/Routine.h"
#include "mirvo/platform/ShareService.h"

namespace mirvo {

// The referral invitation shared three ways: through the device's share chooser (the text and the share
// picture), by e-mail (the picture attached) and as a post on the user's social feed. The single instance
// registers itself when it is created; when the application starts it writes the share picture into the data
// folder. Every outcome reaches the user through `showMessage`; a cancel shows nothing.
class NativeShareManager : public AppComponent, public ShareRequests {
  public:
    using FinishedCallback = std::function<void(bool)>;
    using ErrorCallback = std::function<void(const std::string&)>;
    // The feed post (the social sign-in manager's ShareMTPLink): link, referral code, message, picture
    // address.
    using FeedPost =
        std::function<Routine(FinishedCallback isFinished, ErrorCallback error, std::string link,
                              std::string referralCode, std::string message, std::string pictureUrl)>;

    static NativeShareManager* instance;
    static constexpr const char* kChooserTitle = "Mirvo Teen Patti";
    static constexpr const char* kEmailSubject = "MirvoTeenPatti";
    static constexpr const char* kPictureFile = "MirvoTeenPatti.png";
    // The share waits for the picture file in steps of this long, and shares without it after the limit.
    static constexpr double kPictureCheckSeconds = 0.05;
    static constexpr double kPictureWaitLimitSeconds = 3.0;

    // `imgForShare` names the picture of the assets that goes with every share. Without a service nothing
    // can be shared (the user is told so).
    NativeShareManager(CoreApplication& app, ShareService* service, std::string imgForShare = "Logo");
    ~NativeShareManager() override;
    NativeShareManager(const NativeShareManager&) = delete;
    NativeShareManager& operator=(const NativeShareManager&) = delete;

    void Start() override { SetImagePath(); }

    std::string imgForShare;
    std::string msgForShare;
    std::string websiteURL;  // the game's download link (the config's shareUrl)
    std::string imagePath;   // the written share picture; empty until written
    std::string pictureURL;  // the share picture's web address for the feed (the config's sharePictureUrl)

    FeedPost shareMTPLink;
    std::function<void(const std::string& text)> showMessage;

    // Writes the share picture into the data folder and sets `imagePath` (left empty when it cannot).
    void SetImagePath();
    // Builds `msgForShare` in the user's language with the referral code, the bonus and the download link.
    std::string GetReferralCodeMsg();

    void OnShareViaWhatsapp() override;
    void OnShareViaEmail() override;
    void OnShareViaFacebook() override;

    // Waits for the picture file, then Share.
    Routine delayedShare(std::string imagePath, std::string text);
    // Opens the device's share chooser; `url` is not used.
    void Share(const std::string& shareText, const std::string& imagePath, const std::string& url,
               const std::string& subject);
    // Runs the feed post and waits for it.
    Routine ShareViaFB();
    bool IsSharingViaFB() const { return sharingViaFB_; }

  private:
    void OnShareResult(const ShareResult& result);
    void Tell(const std::string& text);
    int LanguageNumber() const;
    std::string PictureNote() const;

    CoreApplication& app_;
    ShareService* service_;
    bool sharingViaFB_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
