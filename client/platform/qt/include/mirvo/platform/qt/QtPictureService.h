#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/PictureService.h"

namespace mirvo {

// The desktop's picture facilities: the photo album is a file chooser for PNG and JPEG pictures, and there is
// no camera. A chosen file that is not such a picture, is too large or cannot be read ends the pick with that
// reason and no picture.
class QtPictureService : public PictureService {
  public:
    // Limits of a chosen file: its size in bytes, and the picture's sides and pixel count.
    static constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;
    static constexpr int kMaxSide = 10000;
    static constexpr qint64 kMaxPixels = 40'000'000;

    // `parent` is the window the chooser opens over (none: a window of its own).
    explicit QtPictureService(MainLoop& loop, QWidget* parent = nullptr);

    // When set, names the album's file instead of the chooser (nullopt: the user cancelled); for tests and
    // headless runs.
    std::function<std::optional<std::string>()> chooseFile;

    void PickImage(PictureSource source, std::function<void(PickedPicture)> done) override;
    std::optional<std::string> EncodePng(const PixelImage& image) override;
    std::optional<PixelImage> Decode(const std::string& bytes) override;

    // The picture of the file at `path`, or the reason there is none.
    static PickedPicture LoadFile(const QString& path);

  private:
    void Finish(std::function<void(PickedPicture)> done, PickedPicture picked);

    MainLoop& loop_;
    QPointer<QWidget> parent_;
};

}  // namespace mirvo
