/*
 * Turns a picture from the camera or the album into the player's avatar. A pick is cropped and
 * scaled at once, then saved by a deferred loop call; the saved file is read back through the
 * stored path, and that step fills the avatar globals and refreshes what shows them. The path in
 * the settings store links saving and reading, so it must be written between the two. Problems
 * travel as message codes to the launch or lobby screen in front, while during game play there is
 * no screen to tell.
 */
#include "mirvo/services/GalleryManager.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/msgcode/MessageCode.h"

namespace mirvo {

GalleryManager* GalleryManager::instance = nullptr;

using namespace mirvo::literals;

namespace {

constexpr const char* kSaveInvoke = "SaveTextureToDevice";
// The renderer finds pictures that are not asset files under this prefix (see GLOBALS::downloadedPictures).
constexpr std::string_view kOwnPictureSprite = "url:file:";

const char* SourceName(PictureSource s) {
    return s == PictureSource::Camera ? "Camera" : "Album";
}

// An empty result means there is nothing to tell the player, which is the case for a finished pick
// and for a cancelled one. The caller relies on this to stay quiet after a cancel.
std::string MessageFor(PickReason reason) {
    switch (reason) {
        case PickReason::NoCamera:
            return "no_camera"_msg.str();
        case PickReason::NotAPicture:
            return "picture_not_supported"_msg.str();
        case PickReason::TooLarge:
            return "picture_too_large"_msg.str();
        case PickReason::Unreadable:
            return "picture_unreadable"_msg.str();
        case PickReason::Picked:
        case PickReason::Cancelled:
            break;
    }
    return "";
}

// The pixels of a region of a picture: a read outside the region takes its nearest pixel inside.
struct Region {
    // Held by reference, so a region must not outlive the picture it reads from.
    const PixelImage& im;
    int x0, y0, x1, y1;  // inclusive bounds

    // Clamping lets the scaler ask for neighbours beyond the edge without checks of its own: with
    // x0 = 0 and x1 = 3, x = -1 reads column 0 and x = 4 reads column 3. Rows are stored one after
    // another with four bytes per pixel, so in a picture 4 wide, x = 1, y = 2, c = 3 is byte (2 *
    // 4 + 1) * 4 + 3 = 39.
    float At(int x, int y, int c) const {
        x = std::clamp(x, x0, x1);
        y = std::clamp(y, y0, y1);
        return im.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) +
                        static_cast<std::size_t>(x)) *
                           4 +
                       static_cast<std::size_t>(c)];
    }
};

}  // namespace

GalleryManager::GalleryManager(CoreApplication& app) : app_(app) {
    instance = this;
}

GalleryManager::~GalleryManager() {
    // A save still waiting in the loop captures this object, so it has to be dropped before the
    // object goes.
    app_.services().loop.CancelInvokes(this);
    // A newer manager may already have taken the pointer; only the current holder clears it.
    if (instance == this) instance = nullptr;
}

std::string GalleryManager::AvatarFilePath() const {
    return app_.services().device.DataFolder() + "/" + kAvatarFileName;
}

void GalleryManager::OnTakePhotoFromCamera() {
    PickImageAsTexture2D(PictureSource::Camera, 1);
}

void GalleryManager::OnSelectPhotoFromGallery() {
    PickImageAsTexture2D(PictureSource::Album, 1);
}

void GalleryManager::PickImageAsTexture2D(PictureSource imageSource, int scale) {
    (void)scale;  // the picker always hands over the whole picture
    // Without a picker the request ends here, with the code for a missing camera or, for the
    // album, the one for an unreadable picture.
    if (!pictures) {
        app_.services().logger.Write(std::string("No picture picker for the ") + SourceName(imageSource));
        Failed(
            MessageFor(imageSource == PictureSource::Camera ? PickReason::NoCamera : PickReason::Unreadable));
        return;
    }
    pictures->PickImage(imageSource, [this, imageSource](PickedPicture picked) {
        Logger& log = app_.services().logger;
        log.Write(std::string("Request to pick image finished. Reason for finish is ") +
                  ToString(picked.reason) + ".");
        log.Write(std::string("Selected image is ") +
                  (picked.reason == PickReason::Picked && !picked.image.empty()
                       ? std::to_string(picked.image.width) + "x" + std::to_string(picked.image.height)
                       : std::string("NULL")) +
                  ".");
        if (picked.reason == PickReason::Picked && !picked.image.empty()) {
            ImagePicked(picked.image, picked.path);
            return;
        }
        // A pick reported as done but without pixels is turned into a read failure. Left as Picked
        // it would map to an empty code and the player would hear nothing.
        if (picked.reason == PickReason::Picked) picked.reason = PickReason::Unreadable;
        // A cancelled pick has an empty code and so ends without a log line or a message here.
        if (const std::string code = MessageFor(picked.reason); !code.empty()) {
            log.Write(std::string("Picture from the ") + SourceName(imageSource) + " not used: " + code);
            Failed(code);
        }
    });
}

void GalleryManager::ImagePicked(const PixelImage& img, const std::string& path) {
    // Scaled before the save is deferred, so the lambda owns its pixels and the caller's image is
    // needed only during this call.
    PixelImage scaled = ScaleAndCrop(img, kAvatarSize, kAvatarSize);
    // Names the picked source for now; a successful save replaces it with the path of the avatar
    // file.
    texPath = path;
    // Saved once the frame that delivered the pick has ended.
    app_.services().loop.Invoke(this, kSaveInvoke, 0, [this, scaled = std::move(scaled)] {
        if (!SaveTextureToDevice(scaled)) Failed("avatar_not_saved"_msg.str());
    });
}

// Encodes, writes the file, records its path, then loads it back. Each step depends on the one
// before, and the first failure returns false; the deferred caller turns that into a message for
// the screen.
bool GalleryManager::SaveTextureToDevice(const PixelImage& tex) {
    GLOBALS& g = app_.globals();
    SettingsStore& store = app_.services().store;
    const std::string path = AvatarFilePath();
    g.createLog("SaveTextureToDevice: tex - Height = " + std::to_string(tex.height) +
                "; Width = " + std::to_string(tex.width));
    g.createLog("SaveTextureToDevice: Path = " + path);
    // Encoding comes before the file is opened, because opening truncates it: a picture that
    // cannot be encoded leaves the previous avatar file as it was.
    const auto png = tex.empty() || !pictures ? std::nullopt : pictures->EncodePng(tex);
    if (!png) {
        app_.services().logger.Write("SaveTextureToDevice: the picture cannot be encoded");
        return false;
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(png->data(), static_cast<std::streamsize>(png->size()));
        // Closed by hand so that buffered bytes are flushed before the check below. Left to the
        // destructor, a failure in that last write would go unnoticed.
        out.close();
        if (!out) {
            app_.services().logger.Write("SaveTextureToDevice: cannot write " + path);
            return false;
        }
    }
    texPath = path;
    // Must be stored before ReadAllByteData runs, since that method takes the path from the store
    // and not from an argument.
    Set(store, keys::myAvatarPath, path);
    Set(store, keys::isSetCustomAvatar, 1);
    // When the last button recorded is the Facebook one, the same path is also kept under the
    // Facebook avatar keys.
    if (Get(store, keys::userLastClickedBtnType) == "fbBtn") {
        Set(store, keys::isSetFBCustomAvatar, 1);
        Set(store, keys::FBCustomAvatarUrl, path);
    }
    // Puts the new avatar into the globals. If it fails, the file and the keys above stay written,
    // but the screen is not told of a saved avatar.
    if (!ReadAllByteData()) return false;
    if (AvatarPickScreen* screen = ScreenInFront()) screen->OnOwnAvatarSaved();
    return true;
}

// Loads whatever avatar the store points to, so it does not need a pick in the same run. The
// globals are changed only after every check has passed; a failure leaves the current avatar in
// place.
bool GalleryManager::ReadAllByteData() {
    GLOBALS& g = app_.globals();
    const std::string path = Get(app_.services().store, keys::myAvatarPath);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        app_.services().logger.Write("ReadAllByteData: cannot read " + path);
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = pictures ? pictures->Decode(bytes) : std::nullopt;
    if (!decoded || decoded->empty()) {
        app_.services().logger.Write("ReadAllByteData: " + path + " is not a picture");
        return false;
    }
    // A file of another size is brought to the avatar size in memory only; the file itself is not
    // rewritten. The picker is known to exist here, because without it there would be no decoded
    // picture.
    if (decoded->width != kAvatarSize || decoded->height != kAvatarSize) {
        auto png = pictures->EncodePng(ScaleAndCrop(*decoded, kAvatarSize, kAvatarSize));
        if (!png) return false;
        bytes = std::move(*png);
    }
    texPath = path;
    const std::string sprite = std::string(kOwnPictureSprite) + path;
    // The bytes are registered under the sprite name before the refresh below, so that whatever
    // draws the avatar can find them by that name.
    g.downloadedPictures[sprite] = bytes;
    g.myAvatarTexture = Picture{sprite, bytes};
    g.myAvatar = g.myAvatarTexture;
    g.RefreshAvatarAfterUpdate();
    return true;
}

AvatarPickScreen* GalleryManager::ScreenInFront() const {
    switch (app_.globals().currentScreenName) {
        case ScreenName::LaunchScreen:
            return launchScreen;
        case ScreenName::LobbyScreen:
            return lobbyScreen;
        case ScreenName::GamePlayScreen:
            break;
    }
    return nullptr;
}

void GalleryManager::Failed(const std::string& msgCode) {
    if (AvatarPickScreen* screen = ScreenInFront()) screen->OnAvatarPickFailed(msgCode);
}

// Cuts the largest centred part with the target's proportions and resamples it. For 400x300 to
// 100x100 the crop is 300x300 starting at x0 = 50, y0 = 0, and each target pixel covers 3x3 source
// pixels. An empty picture or a size of zero or less gives an empty result, which
// SaveTextureToDevice refuses.
PixelImage GalleryManager::ScaleAndCrop(const PixelImage& image, int width, int height) {
    PixelImage out;
    if (image.empty() || width <= 0 || height <= 0) return out;
    // The centred part with the target's proportions.
    double cropW = image.width, cropH = image.height;
    // Compares the proportions by cross-multiplying: 400 * 100 > 300 * 100 means the source is too
    // wide, so its width is cut; otherwise its height is.
    if (cropW * height > cropH * width)
        cropW = cropH * width / height;
    else
        cropH = cropW * height / width;
    const double x0 = (image.width - cropW) / 2.0, y0 = (image.height - cropH) / 2.0;
    const double sx = cropW / width, sy = cropH / height;
    // A crop that starts between pixels is widened to whole ones. A 401x300 source cut to a square
    // runs from 50.5 to 350.5, so columns 50 to 350 may be read.
    const Region src{image, static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                     std::max(0, static_cast<int>(std::ceil(x0 + cropW)) - 1),
                     std::max(0, static_cast<int>(std::ceil(y0 + cropH)) - 1)};

    out.width = width;
    out.height = height;
    out.rgba.resize(out.Size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float px[4] = {0, 0, 0, 0};
            // The crop has the target's proportions, so both factors agree apart from rounding.
            // Above 1 the picture shrinks and averaging keeps every source pixel in play;
            // otherwise it grows or keeps its size and is interpolated.
            if (sx > 1.0 || sy > 1.0) {
                // The source pixels the target pixel covers, averaged.
                const int xa = static_cast<int>(std::floor(x0 + x * sx));
                // At least one column is taken, so the divisor below cannot be zero. With x0 = 0
                // and sx = 2.5, target 0 averages columns 0 to 2 and target 1 columns 2 to 4; the
                // shared column counts fully in both.
                const int xb = std::max(xa + 1, static_cast<int>(std::ceil(x0 + (x + 1) * sx)));
                const int ya = static_cast<int>(std::floor(y0 + y * sy));
                const int yb = std::max(ya + 1, static_cast<int>(std::ceil(y0 + (y + 1) * sy)));
                double sum[4] = {0, 0, 0, 0};
                for (int v = ya; v < yb; ++v)
                    for (int u = xa; u < xb; ++u)
                        for (int c = 0; c < 4; ++c) sum[c] += src.At(u, v, c);
                const double n = static_cast<double>(xb - xa) * (yb - ya);
                for (int c = 0; c < 4; ++c) px[c] = static_cast<float>(sum[c] / n);
            } else {
                // Bilinear between the four nearest pixel centres.
                const double fx = x0 + (x + 0.5) * sx - 0.5, fy = y0 + (y + 0.5) * sy - 0.5;
                // Floor and not a plain cast, which would round towards zero. Doubling a picture
                // puts target 0 at fx = -0.25, giving ix = -1 and tx = 0.75; the region clamps
                // column -1 to column 0, so the edge pixel is simply repeated.
                const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                const float tx = static_cast<float>(fx - ix), ty = static_cast<float>(fy - iy);
                for (int c = 0; c < 4; ++c) {
                    const float top = src.At(ix, iy, c) * (1 - tx) + src.At(ix + 1, iy, c) * tx;
                    const float bottom = src.At(ix, iy + 1, c) * (1 - tx) + src.At(ix + 1, iy + 1, c) * tx;
                    px[c] = top * (1 - ty) + bottom * ty;
                }
            }
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                   4;
            for (int c = 0; c < 4; ++c)
                out.rgba[at + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(px[c]), 0L, 255L));
        }
    }
    return out;
}

}  // namespace mirvo
