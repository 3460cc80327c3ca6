// Screenshots land in the pictures folder's game subfolder; names with a folder part are refused.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "mirvo/platform/qt/PictureSaver.h"

namespace mirvo {
namespace {

TEST(PictureSaverTest, APictureGoesIntoTheGamesSubfolderAndFolderPartsAreRefused) {
    // The temporary folder is deleted with its contents when this object goes out of scope, so the
    // saved picture doesn't outlive the test.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // On Linux, Qt derives the pictures folder from HOME and from a configuration folder that
    // XDG_CONFIG_HOME can override. Both are changed so that the picture lands in the temporary
    // folder.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    QImage shot(8, 6, QImage::Format_ARGB32);
    shot.fill(Qt::red);

    std::string error;
    const std::string saved = PictureSaver::Save(shot, "MirvoTeenPatti_20260101_120000.png", &error);
    ASSERT_FALSE(saved.empty()) << error;
    const QFileInfo info(QString::fromStdString(saved));
    EXPECT_EQ(info.dir().dirName(), "MirvoTeenPatti");
    EXPECT_TRUE(info.absoluteFilePath().startsWith(home.path())) << saved;
    // The file is loaded again, which shows that a readable image was written and not just a name
    // returned.
    EXPECT_EQ(QImage(info.absoluteFilePath()).size(), shot.size());

    for (const char* bad : {"../escape.png", "/tmp/abs.png", "sub/dir.png", "..png", "", "picture.exe",
                            "a\\b.png", ".hidden.png"}) {
        // Cleared each time so that a message from the previous name can't satisfy the check.
        error.clear();
        EXPECT_EQ(PictureSaver::Save(shot, bad, &error), "") << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).filePath("escape.png")));
    // A null image is refused too, even under a valid name.
    EXPECT_EQ(PictureSaver::Save(QImage(), "empty.png", &error), "");
}

}  // namespace
}  // namespace mirvo
