#pragma once

#include <string>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/PictureService.h"

namespace mirvo {

// The avatar picker: runs the device's picker (camera or photo album), scales and crops the picture to
// 256 x 256 keeping its centre, keeps it as MyAvatarPic.png in the application's data folder and makes it the
// session's avatar. The screen in front (lobby or launch screen) hears the outcome. The single instance
// registers itself when it is created.
class GalleryManager : public AppComponent, public AvatarPicking {
  public:
    static GalleryManager* instance;
    static constexpr int kAvatarSize = 256;
    static constexpr const char* kAvatarFileName = "MyAvatarPic.png";

    explicit GalleryManager(CoreApplication& app);
    ~GalleryManager() override;
    GalleryManager(const GalleryManager&) = delete;
    GalleryManager& operator=(const GalleryManager&) = delete;

    // The device's picker and codec, set by the program (unset: a pick ends as if the device had no
    // camera or album).
    PictureService* pictures = nullptr;
    // The screens that start picks; the one in front (currentScreenName) hears how a pick ended.
    AvatarPickScreen* lobbyScreen = nullptr;
    AvatarPickScreen* launchScreen = nullptr;

    // Path of the avatar file last written or read.
    std::string texPath;

    void OnTakePhotoFromCamera() override;
    void OnSelectPhotoFromGallery() override;
    void PickImageAsTexture2D(PictureSource imageSource, int scale);
    // Scales the picked picture and saves it once the current frame has ended.
    void ImagePicked(const PixelImage& img, const std::string& path);
    // Writes the avatar file, stores its path and makes it the avatar; false (nothing more changed) when
    // the picture cannot be encoded or written.
    bool SaveTextureToDevice(const PixelImage& tex);
    // Loads the stored avatar file into the session's avatar; false when it cannot be read or decoded.
    bool ReadAllByteData();

    // The data folder's avatar file.
    std::string AvatarFilePath() const;

    // The largest centred part of `image` with the proportions of width x height, scaled to that size
    // (averaging the pixels each target pixel covers; bilinear when enlarging). Empty for an empty image or
    // size.
    static PixelImage ScaleAndCrop(const PixelImage& image, int width, int height);

  private:
    AvatarPickScreen* ScreenInFront() const;
    void Failed(const std::string& msgCode);

    CoreApplication& app_;
};

}  // namespace mirvo
