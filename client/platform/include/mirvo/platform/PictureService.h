#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvo {

// The device's picture facilities for avatars: the picker (camera or photo album) and the PNG codec.

// A picture's pixels: 8-bit RGBA, rows from the top.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0 || rgba.size() < Size(); }
    std::size_t Size() const {
        return width > 0 && height > 0
                   ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4
                   : 0;
    }
};

enum class PictureSource { Camera, Album };

// How a pick ended. Only `Picked` carries a picture; the others change nothing.
enum class PickReason {
    Picked,
    Cancelled,
    NoCamera,     // the device has no camera
    NotAPicture,  // the file is neither a PNG nor a JPEG picture
    TooLarge,     // the file or the picture is beyond the picker's limits
    Unreadable,   // the file cannot be read, or its picture cannot be decoded
};

inline const char* ToString(PickReason reason) {
    switch (reason) {
        case PickReason::Picked:
            return "Picked";
        case PickReason::Cancelled:
            return "Cancelled";
        case PickReason::NoCamera:
            return "NoCamera";
        case PickReason::NotAPicture:
            return "NotAPicture";
        case PickReason::TooLarge:
            return "TooLarge";
        case PickReason::Unreadable:
            return "Unreadable";
    }
    return "Unknown";
}

struct PickedPicture {
    PickReason reason = PickReason::Cancelled;
    PixelImage image;  // for Picked
    std::string path;  // the file chosen, when the picker names one
};

class PictureService {
  public:
    virtual ~PictureService() = default;
    // Opens the picker on `source`; `done` runs once, on the main loop.
    virtual void PickImage(PictureSource source, std::function<void(PickedPicture)> done) = 0;
    // The picture as PNG bytes; nullopt when it cannot be encoded.
    virtual std::optional<std::string> EncodePng(const PixelImage& image) = 0;
    // PNG or JPEG bytes decoded; nullopt when they are not such a picture.
    virtual std::optional<PixelImage> Decode(const std::string& bytes) = 0;
};

// What the screens ask of the avatar picker (the gallery manager), declared with the seam since the screens
// may not link the device services.
class AvatarPicking {
  public:
    virtual ~AvatarPicking() = default;
    virtual void OnTakePhotoFromCamera() = 0;
    virtual void OnSelectPhotoFromGallery() = 0;
};

// What the avatar picker tells the screen the pick was started from.
class AvatarPickScreen {
  public:
    virtual ~AvatarPickScreen() = default;
    // The own picture is saved and is the session's avatar.
    virtual void OnOwnAvatarSaved() = 0;
    // Nothing changed; `msgCode` names the message for the user.
    virtual void OnAvatarPickFailed(const std::string& msgCode) = 0;
};

}  // namespace mirvo
