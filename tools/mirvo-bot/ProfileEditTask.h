#pragma once

#include <memory>
#include <string>

#include "StepsTask.h"

namespace mirvo {
class QtPictureService;
}

namespace mirvo::bot {

// Changes the display name and/or the picture in the lobby's profile editor, as a user does: the avatar, the
// editor's button, the album button (the picture file `avatarFile` chosen in place of the file chooser) and
// the name field, then Save; waits for the server's answer and the profile read after it. Prints "avatar
// file: W x H" for the picture the editor shows and "profile saved: NAME, picture REF".
class ProfileEditTask : public StepsTask {
  public:
    ProfileEditTask(std::string name, std::string avatarFile);
    ~ProfileEditTask() override;
    std::string Name() const override { return "profile edit"; }

  protected:
    bool Plan(BotContext& ctx) override;

  private:
    std::string name_;
    std::string avatarFile_;
    std::unique_ptr<QtPictureService> pictures_;
};

}  // namespace mirvo::bot
