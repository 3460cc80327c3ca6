// Runs the asset generator into a temporary folder and checks that every picture and sound the
// client looks up by name is there and usable.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "mirvo/services/SoundManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>

// The system font library keeps a few allocations for the life of the process once a font is loaded.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker finds this function by its exact name, hence the C linkage. It covers leaks
    // in the test process only; the generator runs as a separate process with its own options.
    return "leak:libfontconfig\n";
}

namespace mirvo {
namespace {

using nlohmann::json;

// A missing file gives a null value, and malformed text gives a discarded one because exceptions
// are turned off. Neither is an object, so callers detect both with is_object().
json ReadJson(const QString& path) {
    std::ifstream f(path.toStdString());
    if (!f) return json();
    return json::parse(f, nullptr, false);
}

// Runs the generator; returns its exit code and keeps its output for failure messages.
int RunGenerator(const QStringList& args, QString* log, const QProcessEnvironment& extraEnv = {}) {
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the generator draw on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Replaces any inherited sanitizer options. A leak report in the generator would otherwise
    // change its exit code and look like a failed run.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // Copied last, so a caller's variable wins over both the inherited environment and the
    // settings above.
    for (const QString& k : extraEnv.keys()) env.insert(k, extraEnv.value(k));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(MIRVO_ASSETGEN_EXE, args);
    // The limit is 300000 ms, or five minutes. A program that cannot be started also ends here
    // with -1, and the log is then left untouched.
    if (!proc.waitForFinished(300000)) return -1;
    if (log) *log = QString::fromLocal8Bit(proc.readAll());
    // An exit code means something only after a normal exit, so a crash is reported as -1 too.
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

// Runs the generator once for the whole suite and shares its folder, log and manifest through
// static members. Tests must leave these results as they find them; the one that needs a second
// run writes into a folder of its own.
class Assets : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QGuiApplication keeps references to argc and argv, so they have to be static and not
        // locals of this function.
        static int argc = 1;
        static char name[] = "assetgen_test";
        static char* argv[] = {name, nullptr};
        // Kept for the life of the process: Qt must outlive every static that holds its objects.
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
        dir_ = std::make_unique<QTemporaryDir>();
        exitCode_ = RunGenerator({dir_->path()}, &log_);
        manifest_ = ReadJson(dir_->filePath("manifest.json"));
        // Indexing a value that is not an object by name would throw here. Skipping it leaves the
        // sprite map empty and lets SetUp() report the bad manifest instead.
        if (manifest_.is_object())
            for (const auto& s : manifest_["sprites"]) sprites_[s["name"].get<std::string>()] = s;
    }
    static void TearDownTestSuite() {
        // Destroying the object deletes the generated files now, while Qt is still running, not
        // during the destruction of statics.
        dir_.reset();
        sprites_.clear();
    }
    void SetUp() override {
        // Checked before each test, so a failed run stops every one of them with the generator's
        // own output as the message.
        ASSERT_EQ(exitCode_, 0) << log_.toStdString();
        ASSERT_TRUE(manifest_.is_object()) << "manifest.json missing or not JSON";
    }

    static QString Path(const std::string& rel) { return dir_->filePath(QString::fromStdString(rel)); }
    static bool Has(const std::string& sprite) { return sprites_.count(sprite) == 1; }
    // An unknown sprite and an unreadable file both give a null image, so one isNull() check by
    // the caller covers either case.
    static QImage Load(const std::string& sprite) {
        auto it = sprites_.find(sprite);
        return it == sprites_.end() ? QImage() : QImage(Path(it->second["file"].get<std::string>()));
    }
    static QByteArray PixelHash(const QImage& img) {
        // Converting to one format first makes the hash depend on the pixels and not on how the
        // file stored them. Rows of 32-bit pixels need no padding, so the whole buffer is picture
        // data.
        QImage i = img.convertToFormat(QImage::Format_ARGB32);
        return QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(i.constBits()), i.sizeInBytes()),
            QCryptographicHash::Sha1);
    }

    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline int exitCode_ = -1;
    static inline QString log_;
    static inline json manifest_;
    static inline std::map<std::string, json> sprites_;
};

// The client builds a face name from a card record: suit enumerator name + rank enumerator name.
std::string FaceName(int suit, int rank) {
    // The order must match the client's suit numbers, which start at 0, while the rank is used as
    // given: suit 1 with rank 12 becomes HeartRank12.
    static const char* const suits[] = {"Spade", "Heart", "Club", "Diamond"};
    return std::string(suits[suit]) + "Rank" + std::to_string(rank);
}

TEST_F(Assets, EveryCardFaceTheClientCanNameExistsAndTheFiftyTwoDiffer) {
    std::set<QByteArray> distinct;
    for (int s = 0; s < 4; ++s)
        for (int r = 1; r <= 14; ++r) {
            const std::string name = FaceName(s, r);
            ASSERT_TRUE(Has(name)) << name;
            QImage img = Load(name);
            ASSERT_FALSE(img.isNull()) << name;
            EXPECT_GT(img.height(), img.width()) << name << " is not portrait";
            // Rank 1 must exist but is left out of the comparison, so it may share a picture with
            // another rank. Ranks 2 to 14 in four suits give the 52 expected below, while all 14
            // ranks give the 56 list entries.
            if (r >= 2) distinct.insert(PixelHash(img));
        }
    EXPECT_EQ(distinct.size(), 52u) << "two card faces share one picture";
    EXPECT_EQ(manifest_["lists"]["allCardsSpriteList"].size(), 56u);
}

TEST_F(Assets, DecksTablesAndGuestPicturesAreNumberedFromOne) {
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(Has("Deck" + std::to_string(n))) << n;
        QImage table = Load("Table" + std::to_string(n));
        ASSERT_FALSE(table.isNull()) << "Table" << n;
        EXPECT_GE(table.width(), 1280);
        // Cross-multiplied to stay in whole numbers: the width must be at least 16/9 of the
        // height. A 1280 by 720 picture just passes, with 11520 on both sides.
        EXPECT_GE(table.width() * 9, table.height() * 16) << "table " << n << " is not landscape";
    }
    std::set<QByteArray> faces;
    for (int n = 1; n <= 8; ++n) {
        const std::string name = "GuestProfilePic_" + std::to_string(n);
        QImage img = Load(name);
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_EQ(img.size(), QSize(256, 256)) << name;
        faces.insert(PixelHash(img));
    }
    // Equal pictures collapse into one entry of the set, so a smaller size means a repeat.
    EXPECT_EQ(faces.size(), 8u) << "guest pictures repeat";
    // Lists the screens bind in order: chip-stack picture i is chosen by balance band i.
    EXPECT_EQ(manifest_["lists"]["chipsStackSpriteList"].size(), 8u);
    for (const char* list : {"deckSpriteList", "tableSpriteList", "guestSpritesList", "playerChipSpriteList",
                             "chipsStackSpriteList", "limitBtnSpriteData", "noLimitBtnSpriteData"}) {
        // Must come before the indexing below, which would quietly add a null entry for a missing
        // list and leave the loop with nothing to check.
        ASSERT_TRUE(manifest_["lists"].contains(list)) << list;
        for (const auto& n : manifest_["lists"][list])
            EXPECT_TRUE(Has(n.get<std::string>())) << list << ": " << n;
    }
    for (const auto& [field, sprite] : manifest_["roles"].items())
        EXPECT_TRUE(Has(sprite.get<std::string>())) << field << " -> " << sprite;
    for (const char* name :
         {"JokerBadge", "BurstBadge", "DefaultAvatar", "LobbyBackground", "SplashBackground", "Logo",
          "NoInternet", "ServerIssue", "SeatIn", "TimerRing", "PotBox", "BetBox", "WinnerRay", "Crown"})
        EXPECT_TRUE(Has(name)) << name;
}

TEST_F(Assets, DealerLadyHasFramesForEveryStateTheTablePlays) {
    std::vector<std::string> states = {"Default", "EyeBlinking", "BothEyeBlinking", "Smiling", "Claping"};
    // Each of the five seats adds a looking and a dealing state, so 15 states are checked with the
    // five general ones.
    for (int seat = 0; seat < 5; ++seat) {
        states.push_back("FocusToP" + std::to_string(seat));
        states.push_back("DealingCardToP" + std::to_string(seat));
    }
    const json& anims = manifest_["dealerLadyAnimations"];
    for (const std::string& st : states) {
        // The document is read through a const reference here, and indexing such a reference with
        // an absent key is undefined, so the presence check has to come first.
        ASSERT_TRUE(anims.contains(st)) << st;
        ASSERT_FALSE(anims[st]["frames"].empty()) << st;
        for (const auto& f : anims[st]["frames"]) EXPECT_TRUE(Has(f.get<std::string>())) << st << ": " << f;
    }
    // Looking at different seats must look different.
    std::set<QByteArray> gazes;
    // Only the last frame of each looking state is compared. Taking it with back() is valid
    // because the loop above has stopped the test on any empty frame list.
    for (int seat = 0; seat < 5; ++seat)
        gazes.insert(
            PixelHash(Load(anims["FocusToP" + std::to_string(seat)]["frames"].back().get<std::string>())));
    EXPECT_EQ(gazes.size(), 5u);
}

TEST_F(Assets, EveryListedPictureMatchesItsFileAndIsNotBlank) {
    // Guards the loop below, which would pass without checking anything if the manifest were
    // nearly empty.
    ASSERT_GT(sprites_.size(), 200u);
    for (const auto& [name, s] : sprites_) {
        const QString file = Path(s["file"].get<std::string>());
        // A missing file has size 0, so this comparison normally catches it before the picture is
        // opened.
        ASSERT_EQ(QFileInfo(file).size(), s["bytes"].get<qint64>()) << name;
        QImage img(file);
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_EQ(img.width(), s["width"].get<int>()) << name;
        EXPECT_EQ(img.height(), s["height"].get<int>()) << name;
        // Luminance and alpha must vary somewhere; sampled on a grid.
        double sum = 0, sq = 0, asum = 0, asq = 0;
        int n = 0;
        // Takes about 48 samples along the shorter side. For 256 by 256 pixels the step is 5,
        // which gives 52 by 52 samples; a side under 48 would give 0, which is raised to 1 so the
        // loops advance.
        const int step = std::max(1, std::min(img.width(), img.height()) / 48);
        for (int y = 0; y < img.height(); y += step)
            for (int x = 0; x < img.width(); x += step) {
                QRgb v = img.pixel(x, y);
                // Brightness is weighted by alpha, so colours hidden under fully transparent
                // pixels count as 0 and cannot pass for visible detail.
                double l = qGray(v) * qAlpha(v) / 255.0, a = qAlpha(v);
                sum += l;
                sq += l * l;
                asum += a;
                asq += a * a;
                ++n;
            }
        // Variance is the mean of the squares minus the square of the mean. Half the samples at 0
        // and half at 10 give 50 - 25 = 25, just over the limit, while a flat picture gives 0.
        const double var = sq / n - (sum / n) * (sum / n), avar = asq / n - (asum / n) * (asum / n);
        // Adding the two lets a shape in a single colour pass on its transparent surroundings
        // alone.
        EXPECT_GT(var + avar, 20.0) << name << " looks blank";
        EXPECT_GT(asum, 0.0) << name << " is fully transparent";
    }
}

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Checks the RIFF header, then walks the chunks, taking the format from one and the samples from
// the other and passing over the rest. It returns false for an unreadable or cut-off file or when
// either part is missing; w may be partly filled by then.
bool ReadWav(const QString& path, Wav* w) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray b = f.readAll();
    // WAV numbers are stored with the low byte first. Going through unsigned char matters where
    // char is signed: a byte of 0xFF would otherwise fill the higher bits as well.
    auto u32 = [&](int o) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[o])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[o + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[o + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[o + 3])) << 24;
    };
    auto u16 = [&](int o) { return static_cast<int>(u32(o) & 0xFFFF); };
    // 44 bytes is the smallest plain PCM file: 12 of RIFF header, 24 of format chunk and 8 of data
    // header. The size is tested first, so the reads that follow stay inside the buffer.
    if (b.size() < 44 || b.mid(0, 4) != "RIFF" || b.mid(8, 4) != "WAVE") return false;
    // The stored size leaves out the first eight bytes, which are the RIFF mark and the size
    // itself.
    if (u32(4) != static_cast<std::uint32_t>(b.size() - 8)) return false;
    int pos = 12;
    bool fmt = false;
    while (pos + 8 <= b.size()) {
        QByteArray id = b.mid(pos, 4);
        std::uint32_t len = u32(pos + 4);
        // Compared in 64 bits, so a huge length cannot wrap around and pass. The chunk is rejected
        // before its body is read.
        if (pos + 8 + static_cast<qint64>(len) > b.size()) return false;
        if (id == "fmt ") {
            w->format = u16(pos + 8);
            w->channels = u16(pos + 10);
            w->rate = static_cast<int>(u32(pos + 12));
            w->bits = u16(pos + 22);
            fmt = true;
        } else if (id == "data") {
            // Treats the data as 16-bit samples whatever the header says; the caller compares the
            // stated bit depth afterwards.
            w->samples.resize(len / 2);
            std::memcpy(w->samples.data(), b.constData() + pos + 8, w->samples.size() * 2);
        }
        pos += 8 + static_cast<int>(len);
    }
    return fmt && !w->samples.empty();
}

TEST_F(Assets, EverySoundClipIsShortAudibleMonoPcm) {
    // Every clip the sound manager plays.
    const auto& clips = mirvo::SoundManager::kClips;
    std::set<std::string> listed;
    for (const auto& s : manifest_["sounds"]) listed.insert(s["name"].get<std::string>());
    for (std::string_view name : clips) {
        const std::string clip(name);
        ASSERT_TRUE(listed.count(clip)) << clip;
        Wav w;
        ASSERT_TRUE(ReadWav(dir_->filePath(QString("sounds/%1.wav").arg(QString::fromStdString(clip))), &w))
            << clip;
        EXPECT_EQ(w.format, 1) << clip;
        EXPECT_EQ(w.channels, 1) << clip;
        EXPECT_EQ(w.rate, 44100) << clip;
        EXPECT_EQ(w.bits, 16) << clip;
        // Dividing by the rate alone is right for one channel, as expected above. At 44100 Hz the
        // limits below mean more than 2205 and fewer than 176400 samples.
        const double seconds = static_cast<double>(w.samples.size()) / w.rate;
        EXPECT_GT(seconds, 0.05) << clip;
        EXPECT_LT(seconds, 4.0) << clip;
        double sq = 0;
        int peak = 0;
        for (std::int16_t v : w.samples) {
            sq += static_cast<double>(v) * v;
            // Widening to int first keeps the absolute value of -32768 representable; it becomes
            // 32768 and so also fails the clipping check.
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        // Scaled so that 1.0 is full volume. The lower limit of 0.01 is then about 328 steps of
        // the 16-bit range.
        const double rms = std::sqrt(sq / w.samples.size()) / 32768.0;
        EXPECT_GT(rms, 0.01) << clip << " is nearly silent";
        EXPECT_LT(peak, 32767) << clip << " clips";
        // Clips start and end quietly, so they do not click when cut off or chained.
        EXPECT_LT(std::abs(static_cast<int>(w.samples.front())), 600) << clip;
        EXPECT_LT(std::abs(static_cast<int>(w.samples.back())), 600) << clip;
    }
}

TEST_F(Assets, FontMapNamesInstalledFilesCoveringEachScript) {
    json fonts = ReadJson(dir_->filePath("fonts.json"));
    ASSERT_TRUE(fonts.is_object());
    // Each role is paired with one letter of its script, and a font without that letter does not
    // serve the role.
    const std::pair<const char*, char32_t> roles[] = {
        {"latin", U'A'},         {"latinBold", U'A'},          {"devanagari", U'\u0915'},
        {"gujarati", U'\u0A97'}, {"gujaratiLight", U'\u0A97'}, {"gujaratiBold", U'\u0A97'},
    };
    for (const auto& [role, probe] : roles) {
        ASSERT_TRUE(fonts.contains(role)) << role;
        const QString path = QString::fromStdString(fonts[role].get<std::string>());
        EXPECT_TRUE(QFileInfo(path).isAbsolute()) << role;
        ASSERT_TRUE(QFileInfo::exists(path)) << role << ": " << path.toStdString();
        // QRawFont reads this one file and does no font substitution, so the answer on the letter
        // is about the file itself and not about another installed font.
        QRawFont raw(path, 16);
        ASSERT_TRUE(raw.isValid()) << role;
        EXPECT_TRUE(raw.supportsCharacter(probe)) << role << " lacks its script";
    }
}

TEST(AssetgenFonts, MissingLightGujaratiFallsBackToRegularAndIsReported) {
    QTemporaryDir fontsDir, out;
    const QString lohit = "/usr/share/fonts/truetype/lohit-gujarati/Lohit-Gujarati.ttf";
    if (!QFileInfo::exists(lohit)) GTEST_SKIP() << "no Lohit Gujarati on this machine";
    // The copy is the sole font in the new folder, so the light style and the Latin role have no
    // file of their own to find.
    ASSERT_TRUE(QFile::copy(lohit, fontsDir.filePath("Lohit-Gujarati.ttf")));
    QProcessEnvironment env;
    env.insert("MIRVO_FONT_DIRS", fontsDir.path());
    QString log;
    // The pattern matches only an empty name, so no picture or sound is selected, yet the font map
    // and the manifest are still written.
    ASSERT_EQ(RunGenerator({"--only", "^$", out.path()}, &log, env), 0) << log.toStdString();
    json fonts = ReadJson(out.filePath("fonts.json"));
    const std::string expected = fontsDir.filePath("Lohit-Gujarati.ttf").toStdString();
    // value() gives an empty string for an absent role, so the comparison fails with a readable
    // message instead of an exception.
    EXPECT_EQ(fonts.value("gujarati", ""), expected);
    EXPECT_EQ(fonts.value("gujaratiLight", ""), expected);
    // A role without a font is left out of the map altogether, not written with an empty path; the
    // manifest names it as missing.
    EXPECT_FALSE(fonts.contains("latin"));
    json m = ReadJson(out.filePath("manifest.json"));
    EXPECT_NE(std::find(m["fonts"]["substituted"].begin(), m["fonts"]["substituted"].end(), "gujaratiLight"),
              m["fonts"]["substituted"].end());
    EXPECT_NE(std::find(m["fonts"]["missing"].begin(), m["fonts"]["missing"].end(), "latin"),
              m["fonts"]["missing"].end());
}

TEST_F(Assets, OutputDoesNotDependOnThreadCount) {
    QTemporaryDir again;
    // Anchored at both ends so that only these exact names are made, covering several kinds of
    // picture and one sound.
    const QString pick =
        "^(HeartRank12|Table2|GuestProfilePic_3|DealerLady_Claping_1|ChipStack8|applauseSound)$";
    QString log;
    // The suite's shared run left the thread count to the generator, so a single thread here gives
    // the other side of the comparison.
    ASSERT_EQ(RunGenerator({"--threads", "1", "--only", pick, again.path()}, &log), 0) << log.toStdString();
    for (const char* rel :
         {"sprites/HeartRank12.png", "sprites/Table2.png", "sprites/GuestProfilePic_3.png",
          "sprites/DealerLady_Claping_1.png", "sprites/ChipStack8.png", "sounds/applauseSound.wav"}) {
        QFile a(dir_->filePath(rel)), b(again.filePath(rel));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << rel;
        // Whole files are compared, so even a difference in encoding that leaves the pixels alike
        // counts. The plain truth check keeps the raw bytes out of the failure message.
        EXPECT_TRUE(a.readAll() == b.readAll()) << rel << " differs between runs";
    }
}

}  // namespace
}  // namespace mirvo
