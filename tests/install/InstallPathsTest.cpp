// Where the program finds its data: the environment, a folder beside it, the installed share folder, the
// build.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "InstallPaths.h"

namespace mirvo {
namespace {

// Each test lays out a throwaway folder tree under root_, describes it in a DataDirInputs and
// checks which assets and generated folders FindDataDirs picks. The tree has to be in place before
// that call, since the answer depends on which folders exist. The build folders are plain strings
// that are not created here, so getting them back shows that no folder in the tree was accepted.
class InstallPathsTest : public ::testing::Test {
  protected:
    QString Make(const QString& relative) {
        const QString path = QDir(root_.path()).filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return QDir::cleanPath(path);
    }
    // Opening for writing creates an empty file but no folders, so Make must have created the
    // parent first.
    void Touch(const QString& relative) {
        QFile f(QDir(root_.path()).filePath(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // An installed tree: <prefix>/bin and <prefix>/share/mirvo-teenpatti with layouts/ and generated/.
    void Install(bool withGenerated = true) {
        Make("prefix/bin");
        Make("prefix/share/mirvo-teenpatti/layouts");
        if (withGenerated) {
            Make("prefix/share/mirvo-teenpatti/generated");
            Touch("prefix/share/mirvo-teenpatti/generated/manifest.json");
        }
    }
    DataDirInputs Inputs(const QString& programDir) {
        DataDirInputs in;
        in.programDir = QDir(root_.path()).filePath(programDir);
        // Relative to the program's folder: from prefix/bin it leads to
        // prefix/share/mirvo-teenpatti.
        in.installedData = QStringLiteral("../share/mirvo-teenpatti");
        in.buildAssets = QStringLiteral("/src/assets");
        in.buildGenerated = QStringLiteral("/build/assets");
        return in;
    }
    QString Path(const QString& relative) const {
        return QDir::cleanPath(QDir(root_.path()).filePath(relative));
    }

    QTemporaryDir root_;
};

TEST_F(InstallPathsTest, InstalledProgramUsesTheShareFolderBesideItsBinFolder) {
    Install();
    const DataDirs dirs = FindDataDirs(Inputs("prefix/bin"));
    EXPECT_EQ(dirs.assets, Path("prefix/share/mirvo-teenpatti"));
    EXPECT_EQ(dirs.generated, Path("prefix/share/mirvo-teenpatti/generated"));
}

TEST_F(InstallPathsTest, ProgramOfTheBuildTreeUsesTheSourceAndBuildFolders) {
    // With no Install(), the relative share path leads to build/share/mirvo-teenpatti, which does
    // not exist.
    Make("build/app");
    const DataDirs dirs = FindDataDirs(Inputs("build/app"));
    EXPECT_EQ(dirs.assets, "/src/assets");
    EXPECT_EQ(dirs.generated, "/build/assets");
}

// An installation missing its generated art is not taken for one: the game would draw nothing.
TEST_F(InstallPathsTest, ShareFolderWithoutGeneratedAssetsIsNotAnInstallation) {
    Install(false);
    const DataDirs dirs = FindDataDirs(Inputs("prefix/bin"));
    EXPECT_EQ(dirs.assets, "/src/assets");
    EXPECT_EQ(dirs.generated, "/build/assets");
}

TEST_F(InstallPathsTest, EnvironmentAndAnAssetsFolderBesideTheProgramComeFirst) {
    Install();
    // This folder holds layouts but no generated art, so the two answers come from different
    // places: assets from here, generated from the share folder.
    Make("prefix/bin/assets/layouts");
    DataDirInputs in = Inputs("prefix/bin");
    DataDirs dirs = FindDataDirs(in);
    EXPECT_EQ(dirs.assets, Path("prefix/bin/assets"));
    EXPECT_EQ(dirs.generated, Path("prefix/share/mirvo-teenpatti/generated"));

    // Both folders from above are still there, so the environment is shown to win over each of
    // them.
    in.envAssets = QStringLiteral("/mine/assets");
    in.envGenerated = QStringLiteral("/mine/generated");
    dirs = FindDataDirs(in);
    EXPECT_EQ(dirs.assets, "/mine/assets");
    EXPECT_EQ(dirs.generated, "/mine/generated");
}

}  // namespace
}  // namespace mirvo
