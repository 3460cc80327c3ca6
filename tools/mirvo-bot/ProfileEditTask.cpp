/*
 * Plans a profile edit as a sequence of named steps: open the editor, optionally swap in a picture
 * service and take a picture, optionally type a name, save, then wait until the globals show the
 * result. An empty name or picture path drops its steps and its check. The picture service belongs
 * to the task, while the gallery manager holds only a raw pointer to it.
 */
#include "ProfileEditTask.h"

#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/QtPictureService.h"

namespace mirvo::bot {

ProfileEditTask::ProfileEditTask(std::string name, std::string avatarFile)
    : name_(std::move(name)), avatarFile_(std::move(avatarFile)) {}

ProfileEditTask::~ProfileEditTask() {
    // The pointer is cleared only while it still refers to this task's service, because that
    // object is destroyed with the task; a different service set in the meantime stays in place.
    if (GalleryManager* gallery = GalleryManager::instance; gallery && gallery->pictures == pictures_.get())
        gallery->pictures = nullptr;
}

bool ProfileEditTask::Plan(BotContext& ctx) {
    AddOpenProfile();
    AddTap("editProfileBtn");
    AddWaitShown("updateProfilePopup");
    if (!avatarFile_.empty()) {
        pictures_ = std::make_unique<QtPictureService>(ctx.app.core.services().loop);
        // The path is copied into the callback, which answers at once where a file chooser would
        // wait for the user.
        pictures_->chooseFile = [file = avatarFile_] { return std::optional<std::string>(file); };
        ctx.app.galleryManager.pictures = pictures_.get();
        AddTap("updateProfileAlbumBtn");
        Add("wait for the picture", [this](BotContext& c) {
            GLOBALS& g = c.app.core.globals();
            Element* alert = c.app.lobby.Find("updateUserProfileAlertText");
            if (alert && alert->text && !alert->text->text.empty()) {
                c.out.Line("avatar alert", alert->text->text);
                Fail("the picture was not taken: " + alert->text->text);
                return false;
            }
            // The own photo is the avatar once it shows from the data folder's file.
            if (Get(g.store(), keys::isSetCustomAvatar) != 1 || !g.myAvatar.sprite.starts_with("url:file:"))
                return false;
            // Bytes that don't decode are reported as "not a picture", and the step still
            // completes.
            auto shown = pictures_->Decode(g.myAvatarTexture.bytes);
            c.out.Line("avatar file",
                       shown ? std::to_string(shown->width) + " x " + std::to_string(shown->height)
                             : std::string("not a picture"));
            return true;
        });
    }
    if (!name_.empty()) AddType("userNameInputFieldForUpdateProfilePopup", name_);
    AddTap("updateProfileSaveBtn");
    AddMessageBox("message box");
    Add("wait for the server's answer", [this](BotContext& c) {
        GLOBALS& g = c.app.core.globals();
        if (IsShown(c.app.lobby, "loadingPopup")) return false;
        // Only what was edited is checked: with just a name given, the picture reference is
        // ignored and the step ends once the loading popup is hidden and myUserName equals that
        // name.
        if (!avatarFile_.empty() && !g.myAvatarUrl.starts_with("/avatars/")) return false;
        if (!name_.empty() && g.myUserName != name_) return false;
        c.out.Line("profile saved", g.myUserName + ", picture " + g.myAvatarUrl);
        return true;
    });
    AddTap("profilePopupCloseBtn");
    return true;
}

}  // namespace mirvo::bot
