#pragma once

#include <functional>
#include <string>

namespace mirvo {

// The device's sharing: its share chooser (the text and a picture to another application) and its e-mail
// composer with one attachment. Every callback runs on the main loop, exactly once per call, never inside the
// call that started it.

// What the chooser shows. `language` picks the chooser's own texts: 0 English, 1 Hindi, 2 Gujarati.
struct ShareSheet {
    std::string title;      // the chooser's title
    std::string text;       // what is shared
    std::string imagePath;  // a PNG file sent with the text; empty: none
    std::string subject;    // the subject when the text goes out by e-mail
    // Added to a mail's body when the mail program cannot take the picture (where the picture is saved).
    std::string pictureNote;
    int language = 0;
};

// A mail for the composer: empty recipients, the body and one attachment (empty path: none).
struct ShareEmail {
    std::string subject;
    std::string body;
    std::string attachmentPath;
    std::string pictureNote;  // as in ShareSheet
};

// How a share ended.
struct ShareResult {
    enum class Outcome {
        Cancelled,   // the user closed the chooser
        Copied,      // the text is on the clipboard
        MailOpened,  // the mail program has the mail; the user sends it there
        FeedChosen,  // the user picked the social feed: the application posts it
        Failed,      // nothing went out; `detail` says why
    };
    Outcome outcome = Outcome::Cancelled;
    // Failed: why. MailOpened: empty when the picture is attached, else the path of the saved picture that
    // the mail program could not be given.
    std::string detail;
    bool viaMail = false;  // the mail handler's outcome
};

class ShareService {
  public:
    using ShareCallback = std::function<void(const ShareResult&)>;
    virtual ~ShareService() = default;

    // Writes a picture of the application's assets as a PNG file; false (and `error`) when it cannot.
    virtual bool SavePicture(const std::string& sprite, const std::string& path, std::string* error) = 0;
    // Opens the share chooser; a chooser still open is cancelled first.
    virtual void Share(const ShareSheet& sheet, ShareCallback done) = 0;
    // Opens the e-mail composer.
    virtual void ComposeEmail(const ShareEmail& mail, ShareCallback done) = 0;
};

// The desktop's side of sharing (client/platform/qt): the clipboard, the mail handler and the pictures.
class DesktopShareBackend {
  public:
    struct MailOpened {
        bool opened = false;
        bool attached = false;  // the picture went with the mail
        std::string error;      // why nothing opened
    };
    virtual ~DesktopShareBackend() = default;
    virtual bool CopyToClipboard(const std::string& text) = 0;
    // A new mail in the desktop's mail program with the attachment; where the program cannot be given one,
    // a mail whose body ends with `noteWithoutAttachment`.
    virtual MailOpened OpenMail(const std::string& subject, const std::string& body,
                                const std::string& attachmentPath,
                                const std::string& noteWithoutAttachment) = 0;
    virtual bool SavePicture(const std::string& sprite, const std::string& path, std::string* error) = 0;
};

// ---- What the screens see of the share manager (they cannot reach client/services, where it lives).

class ShareRequests {
  public:
    virtual ~ShareRequests() = default;
    // The referral invitation through the device's share chooser, by e-mail, or on the social feed.
    virtual void OnShareViaWhatsapp() = 0;
    virtual void OnShareViaEmail() = 0;
    virtual void OnShareViaFacebook() = 0;
};

}  // namespace mirvo
