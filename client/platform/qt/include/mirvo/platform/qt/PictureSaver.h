#pragma once

#include <QImage>
#include <QString>

#include <string>

namespace mirvo {

class GameWindow;

// Saves pictures of the game's window into the user's pictures folder, in the game's own subfolder
// ("MirvoTeenPatti"), creating it when needed.
class PictureSaver {
  public:
    explicit PictureSaver(GameWindow& window) : window_(window) {}

    // The window as drawn now, as `fileName` (a plain name ending in ".png"; anything with a folder part is
    // refused). Returns the saved path, or an empty text with the reason in `error`.
    std::string SaveWindow(const std::string& fileName, std::string* error = nullptr);

    // Writes `picture` the same way.
    static std::string Save(const QImage& picture, const std::string& fileName, std::string* error = nullptr);
    // The folder pictures go to.
    static QString Folder();

  private:
    GameWindow& window_;
};

}  // namespace mirvo
