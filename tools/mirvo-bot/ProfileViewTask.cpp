/*
 * Opens the profile popup, waits for a server picture if the profile refers to one, prints the
 * shown texts and the picture's size, then closes the popup. Texts come from the lobby's elements,
 * the picture from the globals.
 */
#include "ProfileViewTask.h"

#include <QByteArray>
#include <QImage>

namespace mirvo::bot {

bool ProfileViewTask::Plan(BotContext&) {
    AddOpenProfile();
    // A picture of the server's is shown once it has arrived.
    Add("wait for the picture", [](BotContext& c) {
        const GLOBALS& g = c.app.core.globals();
        // A reference outside "/avatars/" passes at once; one inside it holds the step until the
        // texture has bytes.
        return !g.myAvatarUrl.starts_with("/avatars/") || !g.myAvatarTexture.bytes.empty();
    });
    Add("read the profile", [](BotContext& c) {
        auto text = [&c](const char* name) {
            // A missing element, or one without text, gives an empty value, so its line is still
            // printed.
            Element* e = c.app.lobby.Find(name);
            return e && e->text ? e->text->text : std::string();
        };
        c.out.Line("profile name", text("profileUserNameText"));
        c.out.Line("profile chips", text("profileBalanceText"));
        const GLOBALS& g = c.app.core.globals();
        std::string picture = g.myAvatarUrl;
        // For example, "/avatars/a.png" with a 128 by 96 image prints "/avatars/a.png, 128 x 96";
        // without bytes the reference stands alone.
        if (!g.myAvatarTexture.bytes.empty()) {
            const QImage shown = QImage::fromData(QByteArray::fromStdString(g.myAvatarTexture.bytes));
            picture += shown.isNull()
                           ? std::string(", not a picture")
                           : ", " + std::to_string(shown.width()) + " x " + std::to_string(shown.height());
        }
        c.out.Line("profile picture", picture);
        c.out.Line("profile best hand", text("profileBestHandText"));
        c.out.Line("profile games played", text("profileGamesPlayedText"));
        c.out.Line("profile hands won", text("profileHandsWonText"));
        c.out.Line("profile average bet", text("profileAvgBetText"));
        c.out.Line("profile highest chips level", text("profileMaxChipLevelText"));
        c.out.Line("profile total chips bet", text("profileTotalChipsBetText"));
        return true;
    });
    AddTap("profilePopupCloseBtn");
    return true;
}

}  // namespace mirvo::bot
