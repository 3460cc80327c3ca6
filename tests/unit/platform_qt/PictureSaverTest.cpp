// Screenshots land as JPEG files in an album folder of the pictures folder; an earlier one is never replaced,
// and names with a folder part are refused.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "mirvo/platform/qt/PictureSaver.h"

namespace mirvo {
namespace {

QImage Filled(Qt::GlobalColor colour) {
    QImage shot(64, 36, QImage::Format_ARGB32);
    shot.fill(colour);
    return shot;
}

// A file that cannot be opened reads as empty.
QByteArray Contents(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PictureSaverTest, EachSaveIsANewJpegBesideTheEarlierOnes) {
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const QString album = QDir(pictures.path()).filePath("MirvoTeenPatti");
    std::string error;

    const std::string first =
        PictureSaver::Save(Filled(Qt::red), pictures.path(), "MirvoTeenPatti", "MyScreenshot", &error);
    ASSERT_EQ(first, QDir(album).filePath("MyScreenshot.jpg").toStdString()) << error;
    // Taken before the second save, so that a later overwrite would show as a difference.
    const QByteArray firstBytes = Contents(first);
    const std::string second =
        PictureSaver::Save(Filled(Qt::blue), pictures.path(), "MirvoTeenPatti", "MyScreenshot", &error);
    // The first file has no number and the next one starts at (2), so the number tells which
    // picture of that name it is.
    ASSERT_EQ(second, QDir(album).filePath("MyScreenshot (2).jpg").toStdString()) << error;
    EXPECT_EQ(Contents(first), firstBytes) << "the earlier picture is kept as it was";
    EXPECT_EQ(
        PictureSaver::Save(Filled(Qt::green), pictures.path(), "MirvoTeenPatti", "MyScreenshot", &error),
        QDir(album).filePath("MyScreenshot (3).jpg").toStdString());

    const std::pair<std::string, QColor> saved[] = {{first, Qt::red}, {second, Qt::blue}};
    for (const auto& [path, colour] : saved) {
        SCOPED_TRACE(path);
        QImageReader reader(QString::fromStdString(path));
        EXPECT_EQ(reader.format(), "jpeg");
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(back.size(), QSize(64, 36));
        // The middle of the 64 by 36 picture. JPEG is lossy, so the colours are compared with a
        // margin of 8; red and blue alone are enough to tell the two pictures apart.
        const QColor centre = back.pixelColor(32, 18);
        EXPECT_NEAR(centre.red(), colour.red(), 8);
        EXPECT_NEAR(centre.blue(), colour.blue(), 8);
    }
    // Exactly three files: no save leaves a temporary file beside its picture.
    EXPECT_EQ(QDir(album).entryList(QDir::Files).size(), 3);
}

TEST(PictureSaverTest, FolderPartsAMissingPictureAndAnUnwritableAlbumAreRefused) {
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const QImage shot = Filled(Qt::red);
    std::string error;
    // Covers a step upwards, an absolute path, a subfolder, a backslash, a colon, a leading dot
    // and an empty name. Backslash and colon are refused even where the file system would take
    // them as ordinary characters. Each is tried first as the file name, then as the album name.
    for (const char* bad : {"../escape", "/tmp/abs", "sub/dir", "a\\b", "c:d", ".hidden", ""}) {
        SCOPED_TRACE(bad);
        // Cleared before each call, so that a message left by an earlier refusal cannot satisfy
        // the check.
        error.clear();
        EXPECT_EQ(PictureSaver::Save(shot, pictures.path(), "MirvoTeenPatti", bad, &error), "");
        EXPECT_FALSE(error.empty());
        error.clear();
        EXPECT_EQ(PictureSaver::Save(shot, pictures.path(), bad, "MyScreenshot", &error), "");
        EXPECT_FALSE(error.empty());
    }
    // A refusal must come before anything is created: even with a good album name and a bad file
    // name, no album folder is left behind.
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(QDir(pictures.path()).filePath("../escape.jpg")));

    // Both names are good here, so the null image alone is the reason for the refusal.
    EXPECT_EQ(PictureSaver::Save(QImage(), pictures.path(), "MirvoTeenPatti", "MyScreenshot", &error), "");

    // A file where the album folder should be.
    QFile blocker(QDir(pictures.path()).filePath("MirvoTeenPatti"));
    // This works only because the refused saves above made no album folder; a folder of that name
    // could not be opened as a file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    error.clear();
    EXPECT_EQ(PictureSaver::Save(shot, pictures.path(), "MirvoTeenPatti", "MyScreenshot", &error), "");
    EXPECT_NE(error.find("cannot be made"), std::string::npos) << error;
}

TEST(PictureSaverTest, WithoutAFolderTheUsersPicturesFolderHoldsTheAlbum) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // These variables steer where a Linux desktop looks up the user's folders. Pointing HOME at a
    // temporary folder and clearing the other keeps the test out of the real pictures folder.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    std::string error;
    const std::string saved =
        PictureSaver::Save(Filled(Qt::red), {}, "MirvoTeenPatti", "MyScreenshot", &error);
    ASSERT_FALSE(saved.empty()) << error;
    const QFileInfo info(QString::fromStdString(saved));
    EXPECT_EQ(info.dir().dirName(), "MirvoTeenPatti");
    // Only the start of the path is checked, as the name of the pictures folder between home and
    // album depends on the system.
    EXPECT_TRUE(info.absoluteFilePath().startsWith(home.path())) << saved;
}

}  // namespace
}  // namespace mirvo
