#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <string>

#include "mirvo/platform/ShareService.h"

namespace mirvo {

class AssetLibrary;

// The desktop's clipboard, mail handler and pictures for the share chooser. A mail goes through
// `xdg-email --attach` where the desktop has it; otherwise a mailto: address (which carries no attachment) is
// opened with the note of where the picture lies added to its body.
class QtShareBackend : public DesktopShareBackend {
  public:
    struct Options {
        // The program that hands a mail with an attachment to the mail handler; empty: looked up as
        // "xdg-email" on the path. A path that does not exist means there is none.
        QString mailProgram;
        // Opens a mailto: address; the desktop's URL handler by default.
        std::function<bool(const QUrl&)> openUrl;
    };
    QtShareBackend(AssetLibrary& assets, Options options);
    explicit QtShareBackend(AssetLibrary& assets) : QtShareBackend(assets, Options{}) {}

    bool CopyToClipboard(const std::string& text) override;
    MailOpened OpenMail(const std::string& subject, const std::string& body,
                        const std::string& attachmentPath, const std::string& noteWithoutAttachment) override;
    bool SavePicture(const std::string& sprite, const std::string& path, std::string* error) override;

    // The mailto: address of a mail without attachment.
    static QUrl MailtoUrl(const std::string& subject, const std::string& body);

  private:
    AssetLibrary& assets_;
    Options options_;
};

}  // namespace mirvo
