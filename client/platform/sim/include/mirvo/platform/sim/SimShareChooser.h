#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/ShareService.h"

namespace mirvo {

// The desktop's share chooser, drawn above the screens from its layout (assets/layouts/shareChooser.json):
// the title, the text to share and three targets: copy to the clipboard, e-mail through the desktop's mail
// handler (the picture attached where the handler takes attachments) and the social feed (posted by the
// application), and Cancel. Its own texts carry [en, hd, guj] in the layout and follow the sheet's language.
// The clipboard, the mail handler and the pictures are the desktop backend's; without one, copying, mailing
// and saving pictures fail.
class SimShareChooser : public ShareService {
  public:
    // A layout that cannot be read (or lacks the chooser's buttons) shows nothing: every share then fails.
    SimShareChooser(MainLoop& loop, Logger& logger, const std::string& layoutPath);
    ~SimShareChooser() override;
    SimShareChooser(const SimShareChooser&) = delete;
    SimShareChooser& operator=(const SimShareChooser&) = delete;

    DesktopShareBackend* backend = nullptr;

    // The chooser's root, to be drawn above the screens; null without a usable layout.
    const Element::Ptr& root() const { return root_; }
    bool IsShown() const;
    std::string Text(const std::string& part) const;  // a text of the chooser, for tests

    bool SavePicture(const std::string& sprite, const std::string& path, std::string* error) override;
    void Share(const ShareSheet& sheet, ShareCallback done) override;
    void ComposeEmail(const ShareEmail& mail, ShareCallback done) override;

    // The user's side (the chooser's buttons call these).
    void CopyToClipboard();
    void SendByEmail();
    void PostToFeed();
    void Cancel();

  private:
    struct LocalText {
        Element* element;
        std::array<std::string, 3> texts;
    };
    Element* Part(const std::string& name) const { return root_ ? root_->Find(name) : nullptr; }
    void ApplyLanguage(int language);
    void Close(ShareResult result);
    void Later(ShareCallback done, ShareResult result);
    ShareResult Mail(const std::string& subject, const std::string& body, const std::string& attachmentPath,
                     const std::string& pictureNote);

    MainLoop& loop_;
    Logger& logger_;
    Element::Ptr root_;
    std::vector<LocalText> texts_;
    ShareSheet sheet_;
    ShareCallback done_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
