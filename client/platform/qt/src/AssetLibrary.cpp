/*
 * Loads the tables that describe fonts, sprites, animations and slice margins once, then serves
 * images, fonts and frame lists from caches filled on first request. Tinted copies are built from
 * the image Sprite returns, and bold fonts go through BoldRole and FamilyFor to reach a font file.
 * Missing or malformed data leads to empty entries, null pointers or fallbacks rather than errors.
 * Failed sprite and font lookups are remembered too, so a file that appears later under the same
 * name is not noticed.
 */
#include "mirvo/platform/qt/AssetLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>

#include <nlohmann/json.hpp>

namespace mirvo {
namespace {

// An unopenable file gives a null value and bad JSON a discarded one, without an exception.
// Neither is an object, so the callers' is_object() check covers both.
nlohmann::json ReadJsonFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray data = f.readAll();
    return nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
}

// Bold faces of a role, tried before synthesising bold.
std::string BoldRole(const std::string& role) {
    if (role == "latin" || role == "latinLight" || role == "latinSemiBold") return "latinBold";
    if (role == "devanagari") return "devanagariBold";
    if (role == "gujarati" || role == "gujaratiLight") return "gujaratiBold";
    // Returning the role unchanged tells Font that there is no separate bold face, so it asks for
    // bold weight on the same family.
    return role;
}

}  // namespace

AssetLibrary::AssetLibrary(QString generatedDir, QString layoutsDir)
    : generatedDir_(std::move(generatedDir)) {
    const auto fonts = ReadJsonFile(QDir(generatedDir_).filePath("fonts.json"));
    if (fonts.is_object()) {
        for (auto it = fonts.begin(); it != fonts.end(); ++it) {
            // The path is kept as written, not joined to generatedDir_.
            if (it->is_string()) fontFiles_[it.key()] = QString::fromStdString(it->get<std::string>());
        }
    }
    const auto manifest = ReadJsonFile(QDir(generatedDir_).filePath("manifest.json"));
    if (manifest.is_object()) {
        if (auto sprites = manifest.find("sprites"); sprites != manifest.end() && sprites->is_array()) {
            for (const auto& sp : *sprites) {
                if (!sp.is_object()) continue;
                auto name = sp.find("name");
                auto family = sp.find("family");
                if (name != sp.end() && name->is_string() && family != sp.end() && *family == "avatar")
                    roundPictures_.insert(name->get<std::string>());
            }
        }
        // Both groups fill one map keyed by state name, so a state present in both ends up with
        // the dealerLadyAnimations entry.
        for (const char* key : {"animations", "dealerLadyAnimations"}) {
            auto anims = manifest.find(key);
            if (anims == manifest.end() || !anims->is_object()) continue;
            for (auto it = anims->begin(); it != anims->end(); ++it) {
                if (!it->is_object()) continue;
                Animation a;
                if (auto fr = it->find("frames"); fr != it->end() && fr->is_array()) {
                    for (const auto& f : *fr) {
                        if (f.is_string()) a.frames.push_back(f.get<std::string>());
                    }
                }
                if (auto fps = it->find("fps"); fps != it->end() && fps->is_number()) {
                    // A rate of zero or below becomes 8; without a numeric fps the Animation
                    // default stays.
                    a.fps = fps->get<double>() > 0 ? fps->get<double>() : 8;
                }
                if (auto loop = it->find("loop"); loop != it->end() && loop->is_boolean())
                    a.loop = loop->get<bool>();
                // An entry without usable frames is dropped, which leaves Frames free to look for
                // numbered sprites instead.
                if (!a.frames.empty()) manifestAnimations_[it.key()] = std::move(a);
            }
        }
    }
    if (!layoutsDir.isEmpty()) {
        const auto slices = ReadJsonFile(QDir(layoutsDir).filePath("slices.json"));
        if (slices.is_object()) {
            for (auto it = slices.begin(); it != slices.end(); ++it) {
                if (!it->is_array() || it->size() != 4) continue;
                bool ok = true;
                for (const auto& v : *it) ok = ok && v.is_number();
                if (!ok) continue;
                // The four numbers are left, top, right and bottom, the argument order of
                // QMargins; fractions are cut off.
                slices_[it.key()] = QMargins((*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(),
                                             (*it)[3].get<int>());
            }
        }
    }
}

// Names starting with kPicturePrefix are decoded from the bytes pictureSource_ supplies; other
// names are PNG files in the sprites folder. Returns null when there is no image.
const QImage* AssetLibrary::Sprite(const std::string& name) {
    if (name.empty()) return nullptr;
    if (name.rfind(kPicturePrefix, 0) == 0) {
        const std::string* bytes = pictureSource_ ? pictureSource_(name) : nullptr;
        if (!bytes || bytes->empty()) return nullptr;
        const std::size_t hash = std::hash<std::string>{}(*bytes);
        auto& d = downloaded_[name];
        // The hash of the bytes shows when a picture has changed under the same name. Bytes that
        // do not decode leave a null image and are tried again on each call.
        if (d.hash != hash || d.image.isNull()) {
            d.hash = hash;
            d.image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()),
                                       static_cast<int>(bytes->size()))
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // A changed picture must not keep an old tinted copy.
            for (auto it = tinted_.begin(); it != tinted_.end();) {
                it = it.key().startsWith(QString::fromStdString(name) + QLatin1Char('#')) ? tinted_.erase(it)
                                                                                          : ++it;
            }
        }
        return d.image.isNull() ? nullptr : &d.image;
    }
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
        std::optional<QImage> img;
        // Names are plain file stems; anything that could leave the sprite folder is not a sprite.
        const bool safe = name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                          name.find("..") == std::string::npos;
        if (safe) {
            QImage loaded(QDir(generatedDir_).filePath("sprites/" + QString::fromStdString(name) + ".png"));
            if (!loaded.isNull()) img = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        // A failed load is stored as an empty optional, so the disk is tried once per name.
        it = sprites_.emplace(name, std::move(img)).first;
    }
    return it->second ? &*it->second : nullptr;
}

const QImage* AssetLibrary::TintedSprite(const std::string& name, QRgb tint) {
    const QImage* base = Sprite(name);
    if (!base) return nullptr;
    // Only the colour part of the tint counts: white leaves the picture as it is, and the tint's
    // alpha is ignored.
    if ((tint & 0xFFFFFF) == 0xFFFFFF) return base;
    const QString key =
        QString::fromStdString(name) + QLatin1Char('#') + QString::number(tint & 0xFFFFFF, 16);
    auto it = tinted_.find(key);
    if (it == tinted_.end()) {
        // Emptying the cache here, or erasing entries in Sprite, ends the life of pointers
        // returned earlier, so callers should not keep them.
        if (tinted_.size() > 512) tinted_.clear();
        QImage img = *base;
        const int r = qRed(tint), g = qGreen(tint), b = qBlue(tint);
        for (int y = 0; y < img.height(); ++y) {
            // The copy shares its pixels with the base until scanLine detaches it, so the cached
            // sprite keeps its own colours.
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = line[x];
                // Scaling premultiplied channels by at most 1 keeps them within alpha. A red of
                // 200 under a tint red of 128 becomes 200 * 128 / 255 = 100.
                line[x] = qRgba(qRed(p) * r / 255, qGreen(p) * g / 255, qBlue(p) * b / 255, qAlpha(p));
            }
        }
        it = tinted_.insert(key, img);
    }
    return &it.value();
}

bool AssetLibrary::IsRoundPicture(const std::string& name) const {
    return name.rfind(kPicturePrefix, 0) == 0 || roundPictures_.count(name) > 0;
}

std::optional<QMargins> AssetLibrary::Slice(const std::string& name) const {
    auto it = slices_.find(name);
    if (it == slices_.end()) return std::nullopt;
    return it->second;
}

QString AssetLibrary::FamilyFor(const std::string& role) {
    auto it = families_.find(role);
    if (it != families_.end()) return it->second;
    QString family;
    if (auto f = fontFiles_.find(role); f != fontFiles_.end() && QFileInfo::exists(f->second)) {
        const int id = QFontDatabase::addApplicationFont(f->second);
        if (id >= 0) {
            const QStringList fams = QFontDatabase::applicationFontFamilies(id);
            if (!fams.isEmpty()) family = fams.front();
        }
    }
    // An empty family is cached as well, so a role whose font is missing or rejected is not
    // registered again.
    families_[role] = family;
    return family;
}

// Gujarati text takes its weight from the default font, not from its own role: "gujaratiLight"
// with default "latinSemiBold" gives "gujaratiBold", with default "latin" gives "gujarati".
std::string AssetLibrary::TextRole(const std::string& font, const std::optional<std::string>& defaultFont) {
    if (!font.starts_with("gujarati")) return font;
    const std::string& normal = defaultFont ? *defaultFont : font;
    const bool heavy = normal.ends_with("Bold") || normal == "display";
    return heavy ? "gujaratiBold" : "gujarati";
}

QFont AssetLibrary::Font(const std::string& role, int pixelSize, bool bold) {
    QString family = FamilyFor(bold ? BoldRole(role) : role);
    bool synthBold = false;
    // The bold file gave no family, so the regular face is used and Qt is asked to embolden it.
    if (bold && family.isEmpty()) {
        family = FamilyFor(role);
        synthBold = true;
    } else if (bold && BoldRole(role) == role) {
        synthBold = true;
    }
    QStringList families;
    if (!family.isEmpty()) families << family;
    // The other scripts follow the chosen family, so that glyphs it lacks can come from them.
    for (const char* fallback : {"latin", "devanagari", "gujarati"}) {
        const QString f = FamilyFor(bold ? BoldRole(fallback) : fallback);
        if (!f.isEmpty() && !families.contains(f)) families << f;
    }
    if (families.isEmpty()) families << QStringLiteral("Sans Serif");
    QFont font;
    font.setFamilies(families);
    // Qt rejects pixel sizes of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    // The weight picks the face: a bold file may share its family name with the regular one.
    const std::string chosen = bold ? BoldRole(role) : role;
    auto endsWith = [&chosen](std::string_view tail) {
        return chosen.size() >= tail.size() &&
               chosen.compare(chosen.size() - tail.size(), tail.size(), tail) == 0;
    };
    // "latinSemiBold" also ends in "Bold", so the longer ending is tested inside. Not bold, that
    // role gets DemiBold; with bold set, chosen is "latinBold" and gets Bold.
    if (synthBold || endsWith("Bold"))
        font.setWeight(endsWith("SemiBold") && !synthBold ? QFont::DemiBold : QFont::Bold);
    else if (endsWith("Light"))
        font.setWeight(QFont::Light);
    return font;
}

const AssetLibrary::Animation& AssetLibrary::Frames(const std::string& base, const std::string& state) {
    const std::string key = base + "_" + state;
    auto it = frames_.find(key);
    if (it != frames_.end()) return it->second;
    Animation a;
    // The manifest is keyed by state alone, so its entry is accepted only if some frame name
    // starts with base, or base is empty.
    if (auto m = manifestAnimations_.find(state); m != manifestAnimations_.end()) {
        bool belongs = false;
        for (const auto& f : m->second.frames) belongs = belongs || f.rfind(base, 0) == 0;
        if (belongs || base.empty()) a = m->second;
    }
    if (a.frames.empty()) {
        // Otherwise frames are probed as base_state_0, base_state_1 and so on, up to 256, ending
        // at the first gap. They keep the default fps and loop of Animation.
        for (int n = 0; n < 256; ++n) {
            const std::string frame = key + "_" + std::to_string(n);
            if (!HasSprite(frame)) break;
            a.frames.push_back(frame);
        }
    }
    // An animation without frames is cached too, so callers must expect an empty list.
    return frames_.emplace(key, std::move(a)).first->second;
}

QStringList AssetLibrary::LoadedFontRoles() const {
    QStringList roles;
    for (const auto& [role, file] : fontFiles_) {
        // A role is listed when its file exists on disk, whether or not FamilyFor has registered
        // it.
        if (QFileInfo::exists(file)) roles << QString::fromStdString(role);
    }
    return roles;
}

}  // namespace mirvo
