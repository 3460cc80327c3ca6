#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QMargins>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvo {

// Pictures and fonts of the generated asset folder: sprites/<name>.png, fonts.json (font role -> file) and
// manifest.json (animation frames). Everything is loaded on first use and kept.
class AssetLibrary {
  public:
    // `generatedDir` holds the generator's output; `layoutsDir` may hold slices.json (nine-slice borders by
    // sprite name, in source pixels: {"Name": [left, top, right, bottom]}).
    AssetLibrary(QString generatedDir, QString layoutsDir = {});

    const QString& generatedDir() const { return generatedDir_; }

    // Pictures that are not files (downloaded ones): the encoded bytes for a sprite name, or null. Names
    // with the prefix kPicturePrefix are looked up here and decoded again whenever their bytes change.
    static constexpr std::string_view kPicturePrefix = "url:";
    void SetPictureSource(std::function<const std::string*(const std::string&)> source) {
        pictureSource_ = std::move(source);
    }

    // The sprite, or null when there is no such file (or it cannot be decoded).
    const QImage* Sprite(const std::string& name);
    bool HasSprite(const std::string& name) { return Sprite(name) != nullptr; }
    // The sprite multiplied by a colour (alpha ignored); cached.
    const QImage* TintedSprite(const std::string& name, QRgb tint);
    std::optional<QMargins> Slice(const std::string& name) const;
    // Pictures of people, drawn round inside their rings: the generator's "avatar" family and every
    // downloaded picture (profile and friends' pictures).
    bool IsRoundPicture(const std::string& name) const;

    // A font for the role at the pixel size. Roles without a file fall back to the system's sans serif;
    // Devanagari and Gujarati faces are always in the fallback list so mixed-script text shapes.
    QFont Font(const std::string& role, int pixelSize, bool bold);
    // The role a text is drawn with. A text switched to Gujarati keeps the weight of its normal font
    // (`defaultFont`): bold texts get the bold Gujarati face, the others the regular one; the light face is
    // too thin to read beside the other two scripts at the game's sizes.
    static std::string TextRole(const std::string& font, const std::optional<std::string>& defaultFont);

    struct Animation {
        std::vector<std::string> frames;
        double fps = 8;
        bool loop = true;
    };
    // Frames of an animator state: the manifest's frame list for the state, else the sprites
    // "<base>_<state>_<n>" that exist (n from 0). Empty when none.
    const Animation& Frames(const std::string& base, const std::string& state);

    // Font roles that have a file; for the log.
    QStringList LoadedFontRoles() const;

  private:
    QString FamilyFor(const std::string& role);

    QString generatedDir_;
    std::map<std::string, std::optional<QImage>> sprites_;
    struct Downloaded {
        std::size_t hash = 0;
        QImage image;
    };
    std::map<std::string, Downloaded> downloaded_;
    std::function<const std::string*(const std::string&)> pictureSource_;
    QHash<QString, QImage> tinted_;
    std::map<std::string, QMargins> slices_;
    std::set<std::string> roundPictures_;
    std::map<std::string, QString> fontFiles_;
    std::map<std::string, QString> families_;  // role -> registered family ("" when none)
    std::map<std::string, Animation> manifestAnimations_;
    std::map<std::string, Animation> frames_;
};

}  // namespace mirvo
