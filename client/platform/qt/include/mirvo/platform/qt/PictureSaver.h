#pragma once

#include <QImage>
#include <QString>

#include <string>

namespace mirvo {

class GameWindow;

// Saves pictures of the game's window into an album: a subfolder of the user's pictures folder, made when
// needed. Pictures are JPEG files; one saved earlier under the same name is never replaced.
class PictureSaver {
  public:
    // `picturesFolder` holds the albums; empty means the user's pictures folder.
    explicit PictureSaver(GameWindow& window, QString picturesFolder = {});

    // The window as drawn now, as the picture `name` of `album`. Returns the saved path, or an empty text
    // with the reason in `error`.
    std::string SaveWindow(const std::string& album, const std::string& name, std::string* error = nullptr);

    // Writes `picture` as "<name>.jpg" into `picturesFolder`/`album`; when that file exists the picture
    // becomes "<name> (2).jpg", then "<name> (3).jpg" and so on. `album` and `name` are plain names (no
    // folder part, no leading dot); anything else is refused.
    static std::string Save(const QImage& picture, const QString& picturesFolder, const std::string& album,
                            const std::string& name, std::string* error = nullptr);

    // The user's pictures folder (the home folder when the system names none).
    static QString PicturesFolder();

  private:
    GameWindow& window_;
    QString picturesFolder_;
};

}  // namespace mirvo
