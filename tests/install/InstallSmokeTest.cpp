// `cmake --install` into a scratch prefix, then the installed programs run from there: the game draws its
// launch screen with its art and fonts while talking to the embedded server it started from the prefix, the
// bot signs a guest in, and the desktop files pass their validators.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "Run.h"
#include "mirvo/platform/qt/AssetLibrary.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace mirvo {
namespace {

using testing::ReadText;
using testing::RunProgram;

const QString kAppId = QStringLiteral(MIRVO_APP_ID);

// A picture of a drawn screen has many colours and no colour covering most of it.
void ExpectNotBlank(const QImage& img) {
    ASSERT_FALSE(img.isNull());
    QHash<QRgb, int> counts;
    int samples = 0;
    for (int y = 0; y < img.height(); y += 2) {
        for (int x = 0; x < img.width(); x += 2) {
            ++counts[img.pixel(x, y) & 0xF8F8F8];
            ++samples;
        }
    }
    int top = 0;
    for (int c : counts) top = std::max(top, c);
    EXPECT_GT(counts.size(), 500) << "too few colours: the picture looks blank";
    EXPECT_LT(top, samples * 6 / 10) << "one colour covers most of the picture";
}

// Share of sampled pixels whose colour differs.
double Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1;
    int differ = 0, total = 0;
    for (int y = 0; y < a.height(); y += 2) {
        for (int x = 0; x < a.width(); x += 2) {
            ++total;
            differ += (a.pixel(x, y) & 0xF0F0F0) != (b.pixel(x, y) & 0xF0F0F0);
        }
    }
    return total ? static_cast<double>(differ) / total : 1;
}

class InstallSmoke : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "install_smoke";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
        prefixDir_ = std::make_unique<QTemporaryDir>();
        const auto r = RunProgram(QStringLiteral(MIRVO_CMAKE_COMMAND),
                                  {"--install", MIRVO_BINARY_DIR, "--prefix", prefixDir_->path()});
        installed_ = r.code == 0;
        installLog_ = r.output;
    }
    static void TearDownTestSuite() { prefixDir_.reset(); }
    void SetUp() override { ASSERT_TRUE(installed_) << installLog_.toStdString(); }

    static QString Prefix(const QString& relative) { return QDir(prefixDir_->path()).filePath(relative); }

    struct Launch {
        QImage picture;
        QString log;            // the program's output and the embedded server's log
        bool tokenKept = true;  // whether the stored token is still there afterwards
    };
    // The game with a stored token the server refuses: it asks the server, signs out and shows the
    // launch screen.
    static Launch LaunchScreen(const QString& program, const QStringList& extraArgs = {}) {
        QTemporaryDir data;
        const std::string settings = data.filePath("settings.sqlite").toStdString();
        std::string error;
        if (auto store = qt::SqliteSettingsStore::Open(settings, &error)) {
            store->SetInt("isDefaultAccessTokenSet", 1);
            store->SetString("myAccessToken", "Bearer not-a-token-of-this-server");
        } else {
            ADD_FAILURE() << error;
        }
        const QString png = data.filePath("shot.png");
        const auto r = RunProgram(program, QStringList{"--data-dir", data.path(), "--lang", "hd",
                                                       "--screenshot", png, "--after", "5"} +
                                               extraArgs);
        EXPECT_EQ(r.code, 0) << r.output.toStdString();
        Launch out{QImage(png), r.output + ReadText(data.filePath("server/mirvo-server.log"))};
        if (auto store = qt::SqliteSettingsStore::Open(settings, &error))
            out.tokenKept =
                store->GetInt("isDefaultAccessTokenSet") != 0 || !store->GetString("myAccessToken").empty();
        return out;
    }

    static std::unique_ptr<QTemporaryDir> prefixDir_;
    static bool installed_;
    static QString installLog_;
};

std::unique_ptr<QTemporaryDir> InstallSmoke::prefixDir_;
bool InstallSmoke::installed_ = false;
QString InstallSmoke::installLog_;

TEST_F(InstallSmoke, PutsProgramsDataDesktopFilesAndServiceInTheirPlaces) {
    for (const char* program : {"bin/mirvo-teenpatti", "bin/mirvo-server", "bin/mirvo-bot"})
        EXPECT_TRUE(QFileInfo(Prefix(program)).isExecutable()) << program;
    for (const QString& file :
         {QStringLiteral("share/mirvo-teenpatti/layouts/launch.json"),
          QStringLiteral("share/mirvo-teenpatti/lang/messages.json"),
          QStringLiteral("share/mirvo-teenpatti/config/client.json"),
          QStringLiteral("share/mirvo-teenpatti/data/currency.json"),
          QStringLiteral("share/mirvo-teenpatti/generated/manifest.json"),
          QStringLiteral("share/mirvo-teenpatti/generated/sprites/SplashBackground.png"),
          QStringLiteral("share/mirvo-teenpatti/generated/sounds/betSound.wav"),
          QStringLiteral("share/mirvo-teenpatti/server/default.json"),
          "share/applications/" + kAppId + ".desktop", "share/metainfo/" + kAppId + ".metainfo.xml",
          QStringLiteral("etc/mirvo-teenpatti/mirvo-server.json"),
          QStringLiteral("lib/systemd/system/mirvo-server.service"),
          QStringLiteral("lib/sysusers.d/mirvo-teenpatti.conf")})
        EXPECT_TRUE(QFileInfo::exists(Prefix(file))) << file.toStdString();
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage icon(
            Prefix(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        if (!icon.isNull()) {
            EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "the corners are transparent";
            EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        }
    }
    // The unit names the programs and config of this prefix.
    const QString unit = ReadText(Prefix("lib/systemd/system/mirvo-server.service"));
    EXPECT_TRUE(unit.contains("ExecStart=" + Prefix("bin/mirvo-server") + " --config " +
                              Prefix("etc/mirvo-teenpatti/mirvo-server.json") +
                              " --db /var/lib/mirvo-teenpatti/mirvo-server.db"))
        << unit.toStdString();
    EXPECT_TRUE(unit.contains("User=mirvo-server"));
}

TEST_F(InstallSmoke, DesktopEntryAndMetainfoPassTheirValidators) {
    const QString desktopValidate = QStandardPaths::findExecutable("desktop-file-validate");
    const QString appstream = QStandardPaths::findExecutable("appstreamcli");
    ASSERT_FALSE(desktopValidate.isEmpty()) << "desktop-file-validate is missing: run scripts/setup";
    ASSERT_FALSE(appstream.isEmpty()) << "appstreamcli is missing: run scripts/setup";
    auto r = RunProgram(desktopValidate, {Prefix("share/applications/" + kAppId + ".desktop")});
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.trimmed().isEmpty()) << r.output.toStdString();
    r = RunProgram(appstream, {"validate", "--no-net", Prefix("share/metainfo/" + kAppId + ".metainfo.xml")});
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
}

// The unit's syntax, and that the program it starts exists, where systemd's tools are.
TEST_F(InstallSmoke, ServiceUnitVerifies) {
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty()) GTEST_SKIP() << "no systemd-analyze on this machine";
    const auto r = RunProgram(analyze, {"verify", Prefix("lib/systemd/system/mirvo-server.service")});
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
}

// Also where there is no display: a terminal of a server, a check after installing.
TEST_F(InstallSmoke, EachProgramPrintsThePackageVersionWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    for (const char* program : {"bin/mirvo-teenpatti", "bin/mirvo-server", "bin/mirvo-bot"}) {
        const auto r = RunProgram(Prefix(program), {"--version"}, 30000, env);
        EXPECT_EQ(r.code, 0) << program << ": " << r.output.toStdString();
        EXPECT_TRUE(r.output.trimmed().endsWith(" " MIRVO_VERSION))
            << program << ": " << r.output.toStdString();
    }
}

// Start-up from the prefix: the stored token is checked with the embedded server started from beside the
// program, refused and dropped, and the launch screen comes up, the same screen as the build tree's program
// draws (so the art and fonts it found are the same), and with a listed screen width as well.
TEST_F(InstallSmoke, GameStartsUpFromThePrefixLikeTheBuiltOne) {
    const Launch installed = LaunchScreen(Prefix("bin/mirvo-teenpatti"));
    ASSERT_FALSE(installed.picture.isNull());
    ExpectNotBlank(installed.picture);
    // The game, and the server it started, read the prefix's files, not the build's.
    EXPECT_TRUE(installed.log.contains("Data: " + Prefix("share/mirvo-teenpatti") +
                                       ", art: " + Prefix("share/mirvo-teenpatti/generated")))
        << installed.log.toStdString();
    EXPECT_TRUE(installed.log.contains("config " + Prefix("share/mirvo-teenpatti/server/default.json")))
        << installed.log.toStdString();
    EXPECT_TRUE(installed.log.contains("GET /ws/me/profileWithSettingsAndVariations -> "))
        << installed.log.toStdString();
    EXPECT_FALSE(installed.tokenKept);

    const Launch built = LaunchScreen(QStringLiteral(MIRVO_APP_BINARY));
    ASSERT_FALSE(built.picture.isNull());
    EXPECT_LT(Difference(installed.picture, built.picture), 0.01);

    // A listed screen width starts up as well. The entry screen holds none of the boxes the adaptation
    // scales (they are the sign-in popups; tests/unit covers their scaling), so it is drawn the same.
    const Launch adapted = LaunchScreen(Prefix("bin/mirvo-teenpatti"), {"--screen-width", "2400"});
    ASSERT_FALSE(adapted.picture.isNull());
    ExpectNotBlank(adapted.picture);
}

TEST_F(InstallSmoke, FontsOfEachScriptLoadFromTheInstalledAssets) {
    AssetLibrary assets(Prefix("share/mirvo-teenpatti/generated"));
    const QStringList loaded = assets.LoadedFontRoles();
    const std::pair<const char*, QFontDatabase::WritingSystem> scripts[] = {
        {"latin", QFontDatabase::Latin},
        {"devanagari", QFontDatabase::Devanagari},
        {"gujarati", QFontDatabase::Gujarati}};
    for (const auto& [role, system] : scripts) {
        EXPECT_TRUE(loaded.contains(role)) << role;
        const QStringList families = assets.Font(role, 20, false).families();
        ASSERT_FALSE(families.isEmpty()) << role;
        EXPECT_TRUE(QFontDatabase::writingSystems(families.front()).contains(system))
            << role << " got " << families.front().toStdString();
    }
}

TEST_F(InstallSmoke, BotSignsAGuestInThroughTheServerBesideIt) {
    QTemporaryDir data;
    const auto r = RunProgram(Prefix("bin/mirvo-bot"), {"--data-dir", data.path(), "--guest", "Asha"});
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("result: lobby")) << r.output.toStdString();
}

}  // namespace
}  // namespace mirvo
