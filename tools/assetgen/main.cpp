// mirvo-assetgen: draws every picture and synthesises every sound the game uses.
//
//   mirvo-assetgen [--threads N] [--sheet FILE] [--filter REGEX] [--scene FILE] [--only REGEX] OUTPUT_DIR
//
// Writes OUTPUT_DIR/sprites/*.png, OUTPUT_DIR/sounds/*.wav, OUTPUT_DIR/fonts.json and, last,
// OUTPUT_DIR/manifest.json. --sheet also renders a contact sheet of the sprites matching --filter.
// --scene renders a mock table from the pictures. --only limits generation to sprites and sounds whose names
// match (for quick looks at one family).

#include "Art.h"
#include "Catalog.h"
#include "Fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

namespace mirvo::assetgen {
namespace {

// Empty strings and a zero mean "not asked for": an empty sheet or scene path skips that picture,
// an empty filter or only pattern selects everything, and threads of 0 or less lets Run pick the
// number. Only outDir is required, and main checks it before calling Run.
struct Options {
    QString outDir;
    QString sheet;
    QString filter;
    QString only;
    QString scene;
    int threads = 0;
};

// One slot per sprite job, at the same index as the job in the catalog. The worker that runs the
// job fills it, and the main thread reads it after RunParallel has returned.
struct SpriteResult {
    int width = 0, height = 0;
    qint64 bytes = 0;
    bool ok = false;
    QImage keep;  // only when a contact sheet is wanted
};

// The sound counterpart of SpriteResult, indexed like the catalog's sounds. The sample count is
// kept because the manifest's duration is worked out from it.
struct SoundResult {
    qint64 bytes = 0;
    int samples = 0;
    double peak = 0;
    bool ok = false;
};

// Builds the PCM data first, then writes a 44-byte header and the samples. The peak is measured
// after clamping, so it never exceeds 1.0, and it is set even when the file cannot be opened.
bool WriteWav(const QString& path, const std::vector<float>& samples, double* peak) {
    std::vector<std::int16_t> pcm(samples.size());
    double pk = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        double v = std::clamp(static_cast<double>(samples[i]), -1.0, 1.0);
        pk = std::max(pk, std::abs(v));
        // Scaling by 32767 keeps both ends inside 16 bits: 1.0 becomes 32767 and -1.0 becomes
        // -32767, so -32768 is not produced. Without the clamp above, a louder sample would wrap
        // round on the cast.
        pcm[i] = static_cast<std::int16_t>(std::lround(v * 32767.0));
    }
    *peak = pk;
    std::ofstream f(path.toStdString(), std::ios::binary);
    if (!f) return false;
    // WAV fields are little-endian, so the bytes are split out by hand, lowest first, and the
    // result does not depend on the host's byte order.
    auto u32 = [&](std::uint32_t v) {
        char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
        f.write(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
        f.write(b, 2);
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data chunk header make 36. With 1000 samples, dataBytes is 2000, this field is 2036
    // and the file is 2044 bytes long.
    u32(36 + dataBytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // mono 16-bit data and must change together with the channel count or sample width.
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(dataBytes);
    for (std::int16_t s : pcm) u16(static_cast<std::uint16_t>(s));
    // A stream's failure state sticks, so a write that failed earlier still shows up here.
    return static_cast<bool>(f);
}

// Calls fn once for each index below count and returns when all calls are done. Indexes are handed
// out in order but may finish in any order, so fn must not depend on another index's result. An
// exception leaving fn would end the process.
void RunParallel(size_t count, int threads, const std::function<void(size_t)>& fn) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment gives each index to exactly one worker, and a slow job holds up
        // only its own thread. Each worker stops on its first index at or past count, so next ends
        // up above count.
        for (size_t i = next++; i < count; i = next++) fn(i);
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too. With 4 threads, 3 are started here;
    // with 1, everything runs in the caller.
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
}

// Registers the font file with Qt and returns its first family name. An empty path, a file Qt
// rejects or a file without families all give the fallback, so callers can chain roles.
QString LoadFamily(const QString& path, const QString& fallback) {
    if (path.isEmpty()) return fallback;
    int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) return fallback;
    QStringList fams = QFontDatabase::applicationFontFamilies(id);
    return fams.isEmpty() ? fallback : fams.first();
}

// Lays the kept images out in a grid, eight to a row, with the name under each. Both vectors must
// have the same length and order.
QImage ContactSheet(const std::vector<SpriteJob>& jobs, const std::vector<SpriteResult>& res) {
    const int cell = 200, label = 18, cols = 8;
    std::vector<size_t> idx;
    // Sprites outside the filter have a null image and are dropped here, so the grid has no gaps.
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!res[i].keep.isNull()) idx.push_back(i);
    // Rounds up: 17 images give (17 + 7) / 8 = 3 rows. The max below keeps one blank row when
    // nothing matched, so the canvas never has zero height.
    const int rows = static_cast<int>((idx.size() + cols - 1) / cols);
    QImage sheet = Canvas(cols * cell, std::max(1, rows) * (cell + label), QColor(40, 40, 46));
    QPainter p(&sheet);
    Smooth(p);
    for (size_t k = 0; k < idx.size(); ++k) {
        const QImage& img = res[idx[k]].keep;
        // Image 10 lands in column 2 of row 1, so cx is 400 and cy is 218.
        int cx = static_cast<int>(k % cols) * cell, cy = static_cast<int>(k / cols) * (cell + label);
        // Checkerboard shows transparency.
        for (int y = 0; y < cell; y += 10)
            for (int x = 0; x < cell; x += 10)
                p.fillRect(cx + x, cy + y, 10, 10,
                           ((x + y) / 10) % 2 ? QColor(70, 70, 78) : QColor(56, 56, 64));
        // Fits the picture into 192 by 192, leaving at least 4 pixels on each side; small pictures
        // are enlarged. A 100 by 140 card becomes 137 by 192 and is then centred.
        QSizeF s = img.size().scaled(cell - 8, cell - 8, Qt::KeepAspectRatio);
        p.drawImage(QRectF(cx + (cell - s.width()) / 2, cy + (cell - s.height()) / 2, s.width(), s.height()),
                    img);
        p.setPen(Qt::white);
        p.setFont(MakeFont(Fonts().sans, 11, QFont::Normal));
        p.drawText(QRect(cx, cy + cell, cell, label), Qt::AlignCenter, jobs[idx[k]].name);
    }
    return sheet;
}

// A mock table scene from the generated pictures, to judge how they look together.
QImage Scene(const std::vector<SpriteJob>& jobs, const std::vector<SpriteResult>& res) {
    // An unknown name, or a sprite left out by --only, gives a null image, which the painter
    // simply does not draw.
    auto get = [&](const QString& name) {
        for (size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].name == name) return res[i].keep;
        return QImage();
    };
    // A deep copy, so painting the scene leaves the stored table picture unchanged for the contact
    // sheet.
    QImage scene = get("Table1").copy();
    if (scene.isNull()) return scene;
    QPainter p(&scene);
    Smooth(p);
    p.drawImage(QRectF(540, -8, 200, 222), get("DealerLady_Default_0"));
    // Seat centres in pixels of the table picture: 0 is bottom middle, 1 and 2 are on the left, 3
    // and 4 on the right. The tests on s below rely on this order.
    const QPointF seats[5] = {{640, 596}, {210, 500}, {170, 250}, {1110, 250}, {1070, 500}};
    for (int s = 0; s < 5; ++s) {
        QPointF c = seats[s];
        QPainterPath circle;
        circle.addEllipse(c, 58, 58);
        p.save();
        // The clip rounds off the portrait and must be undone by restore before the frame, which
        // is wider than the circle, is drawn.
        p.setClipPath(circle);
        p.drawImage(QRectF(c.x() - 60, c.y() - 60, 120, 120),
                    get(QString("GuestProfilePic_%1").arg(s * 2 + 1)));
        p.restore();
        p.drawImage(QRectF(c.x() - 68, c.y() - 68, 136, 136), get(s == 2 ? "SeatFrameTurn" : "SeatFrame"));
        p.drawImage(QRectF(c.x() - 80, c.y() + 50, 160, 46), get("NameBox"));
        // Chips go towards the middle of the table: left of the centre for the right-hand seats,
        // right of it for the others.
        p.drawImage(QRectF(c.x() + (s >= 3 ? -150 : 70), c.y() - 20, 80, 75),
                    get(QString("ChipStack%1").arg(s + 2)));
        for (int k = 0; k < 3; ++k) {
            p.save();
            // Moves the origin to the fan's pivot before rotating. Each card's rectangle has its
            // bottom centre at that origin, so the three cards spread by -12, 0 and 12 degrees
            // from one point.
            p.translate(c + QPointF(s == 0 ? 130 : (s >= 3 ? -110 : 100), s == 0 ? -10 : -70));
            p.rotate((k - 1) * 12);
            p.drawImage(QRectF(-27, -76, 54, 76), get(s == 0 ? QString("HeartRank%1").arg(12 + k) : "Deck1"));
            p.restore();
        }
    }
    p.drawImage(QRectF(570, 300, 140, 36), get("PotBox"));
    p.drawImage(QRectF(595, 340, 90, 54), get("PotCoins"));
    p.drawImage(QRectF(500, 150, 280, 26), get("DealerMsgBar"));
    return scene;
}

int Run(const Options& opt) {
    auto t0 = std::chrono::steady_clock::now();
    const std::vector<FontChoice> fonts = ChooseFonts(FontDirectories());
    auto pathOf = [&](const char* role) {
        for (const auto& f : fonts)
            if (f.role == role) return f.path;
        return QString();
    };
    // The order matters, since each role falls back on one loaded before it: display on serifBold,
    // then sansBold, then sans, then the generic "Sans".
    ArtFonts art;
    art.sans = LoadFamily(pathOf("latin"), "Sans");
    art.sansBold = LoadFamily(pathOf("latinBold"), art.sans);
    art.serifBold = LoadFamily(pathOf("serifBold"), art.sansBold);
    art.display = LoadFamily(pathOf("display"), art.serifBold);
    art.devanagari = LoadFamily(pathOf("devanagariBold"), art.sans);
    art.gujarati = LoadFamily(pathOf("gujaratiBold"), art.sans);
    SetFonts(art);

    Catalog cat;
    AddCards(cat);
    AddTables(cat);
    AddChips(cat);
    AddAvatars(cat);
    AddDealer(cat);
    AddUi(cat);
    AddSounds(cat);

    // The pattern may match anywhere in a name. Only sprites and sounds are thinned out;
    // animations, roles and lists go into the manifest whole.
    if (!opt.only.isEmpty()) {
        QRegularExpression re(opt.only);
        std::erase_if(cat.sprites, [&](const SpriteJob& j) { return !re.match(j.name).hasMatch(); });
        std::erase_if(cat.sounds, [&](const SoundJob& j) { return !re.match(j.name).hasMatch(); });
    }

    QDir out(opt.outDir);
    if (!out.mkpath("sprites") || !out.mkpath("sounds")) {
        std::fprintf(stderr, "mirvo-assetgen: cannot create %s\n", qPrintable(opt.outDir));
        return 1;
    }
    // The manifest goes last; a run that fails part-way leaves none behind.
    QFile::remove(out.filePath("manifest.json"));

    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1. The
    // cap of 8 applies only to the automatic choice.
    int threads = opt.threads > 0 ? opt.threads
                                  : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    const bool wantSheet = !opt.sheet.isEmpty() || !opt.scene.isEmpty();
    QRegularExpression sheetRe(opt.filter.isEmpty() ? QString(".*") : opt.filter);

    // Sized before the workers start and not resized afterwards. Each job writes only its own
    // slot, so no lock is needed.
    std::vector<SpriteResult> sprites(cat.sprites.size());
    std::vector<SoundResult> sounds(cat.sounds.size());
    const size_t total = sprites.size() + sounds.size();
    // Sprites and sounds share one index range, sprites first. With 300 sprites, index 310 is
    // sound 10. The draw and synth functions run on several threads at once, so they must not
    // change shared state.
    RunParallel(total, threads, [&](size_t i) {
        if (i < sprites.size()) {
            const SpriteJob& job = cat.sprites[i];
            QImage img = job.draw();
            SpriteResult& r = sprites[i];
            QString file = out.filePath("sprites/" + job.name + ".png");
            r.ok = !img.isNull() && img.save(file, "PNG");
            r.width = img.width();
            r.height = img.height();
            r.bytes = QFileInfo(file).size();
            // A scene looks sprites up by name, so it keeps every image whatever the filter says.
            // Otherwise only matching images stay in memory.
            if (wantSheet && (!opt.scene.isEmpty() || sheetRe.match(job.name).hasMatch())) r.keep = img;
        } else {
            const SoundJob& job = cat.sounds[i - sprites.size()];
            SoundResult& r = sounds[i - sprites.size()];
            std::vector<float> s = job.synth();
            QString file = out.filePath("sounds/" + job.name + ".wav");
            r.ok = !s.empty() && WriteWav(file, s, &r.peak);
            r.samples = static_cast<int>(s.size());
            r.bytes = QFileInfo(file).size();
        }
    });

    // Every failure is printed before giving up, so one run names all the broken jobs.
    bool failed = false;
    for (size_t i = 0; i < sprites.size(); ++i)
        if (!sprites[i].ok) {
            std::fprintf(stderr, "mirvo-assetgen: failed sprite %s\n", qPrintable(cat.sprites[i].name));
            failed = true;
        }
    for (size_t i = 0; i < sounds.size(); ++i)
        if (!sounds[i].ok) {
            std::fprintf(stderr, "mirvo-assetgen: failed sound %s\n", qPrintable(cat.sounds[i].name));
            failed = true;
        }
    if (failed) return 1;

    using nlohmann::json;
    // Created as an explicit object and arrays, so that with no entries they are written as {} and
    // [] rather than null.
    json fontsJson = json::object();
    json substituted = json::array();
    json missing = json::array();
    for (const auto& f : fonts) {
        if (f.path.isEmpty()) {
            missing.push_back(f.role.toStdString());
            continue;
        }
        // A substituted font is listed in both places: its path here and its role in the
        // substituted array.
        fontsJson[f.role.toStdString()] = f.path.toStdString();
        if (f.substitute) substituted.push_back(f.role.toStdString());
    }
    {
        std::ofstream ff(out.filePath("fonts.json").toStdString());
        ff << fontsJson.dump(2) << "\n";
    }

    json m;
    m["format"] = 1;
    json sj = json::array();
    for (size_t i = 0; i < sprites.size(); ++i)
        sj.push_back({{"name", cat.sprites[i].name.toStdString()},
                      {"family", cat.sprites[i].family.toStdString()},
                      {"file", ("sprites/" + cat.sprites[i].name + ".png").toStdString()},
                      {"width", sprites[i].width},
                      {"height", sprites[i].height},
                      {"bytes", sprites[i].bytes}});
    m["sprites"] = sj;
    // The rate, channel and bit values repeat what WriteWav puts in the header and must be changed
    // along with it. Duration is rounded to whole milliseconds: kSampleRate / 2 samples give 500.
    json wj = json::array();
    for (size_t i = 0; i < sounds.size(); ++i)
        wj.push_back({{"name", cat.sounds[i].name.toStdString()},
                      {"file", ("sounds/" + cat.sounds[i].name + ".wav").toStdString()},
                      {"sampleRate", kSampleRate},
                      {"channels", 1},
                      {"bitsPerSample", 16},
                      {"durationMs", static_cast<int>(std::lround(sounds[i].samples * 1000.0 / kSampleRate))},
                      {"bytes", sounds[i].bytes}});
    m["sounds"] = wj;
    json aj = json::object();
    for (const Animation& a : cat.animations) {
        json frames = json::array();
        for (const QString& f : a.frames) frames.push_back(f.toStdString());
        // Keyed by state, so a second animation with the same state would replace the first.
        aj[a.state.toStdString()] = {{"frames", frames}, {"fps", a.fps}, {"loop", a.loop}};
    }
    m["dealerLadyAnimations"] = aj;
    json rj = json::object();
    for (const auto& [field, sprite] : cat.roles) rj[field.toStdString()] = sprite.toStdString();
    m["roles"] = rj;
    json lj = json::object();
    for (const auto& [name, items] : cat.lists) {
        json arr = json::array();
        for (const QString& s : items) arr.push_back(s.toStdString());
        lj[name.toStdString()] = arr;
    }
    m["lists"] = lj;
    m["fonts"] = {{"file", "fonts.json"}, {"substituted", substituted}, {"missing", missing}};

    if (!opt.scene.isEmpty()) Scene(cat.sprites, sprites).save(opt.scene, "PNG");
    if (!opt.sheet.isEmpty()) {
        QImage sheet = ContactSheet(cat.sprites, sprites);
        // A sheet that cannot be saved is only reported; the manifest is still written and the
        // exit code is unaffected.
        if (!sheet.save(opt.sheet, "PNG"))
            std::fprintf(stderr, "mirvo-assetgen: cannot write %s\n", qPrintable(opt.sheet));
    }
    {
        std::ofstream mf(out.filePath("manifest.json").toStdString());
        mf << m.dump(2) << "\n";
        // This also catches a file that could not be opened, because writing to an unopened stream
        // sets its failure state.
        if (!mf) return 1;
    }
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    std::printf("mirvo-assetgen: %zu sprites, %zu sounds in %lld ms (%d threads)\n", sprites.size(),
                sounds.size(), static_cast<long long>(ms), threads);
    for (const auto& f : fonts)
        if (f.path.isEmpty() || f.substitute)
            std::printf("mirvo-assetgen: font role %s: %s\n", qPrintable(f.role),
                        f.path.isEmpty() ? "not found" : qPrintable("stand-in " + f.path));
    return 0;
}

}  // namespace
}  // namespace mirvo::assetgen

int main(int argc, char** argv) {
    // Lets the tool run without a display. It has to be set before QGuiApplication is constructed,
    // which is when Qt picks its platform plugin; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and text painting need this object, so it must stay alive until Run returns.
    QGuiApplication app(argc, argv);
    mirvo::assetgen::Options opt;
    QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Steps i past the value so the loop does not read it as another argument. At the end of
        // the line it gives an empty string, which leaves the option off, or makes --threads 0 and
        // so automatic.
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == "--sheet")
            opt.sheet = value();
        else if (a == "--filter")
            opt.filter = value();
        else if (a == "--only")
            opt.only = value();
        else if (a == "--scene")
            opt.scene = value();
        else if (a == "--threads")
            opt.threads = value().toInt();
        else if (a.startsWith("--")) {
            std::fprintf(stderr, "mirvo-assetgen: unknown option %s\n", qPrintable(a));
            return 2;
        } else
            opt.outDir = a;
    }
    // Exit code 2 marks a wrong command line, while 1 comes from Run when generation fails.
    if (opt.outDir.isEmpty()) {
        std::fprintf(stderr,
                     "usage: mirvo-assetgen [--threads N] [--sheet FILE] [--filter REGEX] [--only REGEX] "
                     "OUTPUT_DIR\n");
        return 2;
    }
    return mirvo::assetgen::Run(opt);
}
