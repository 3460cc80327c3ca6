// The desktop's picture service: PNG and JPEG files make a picture; anything else, a file or picture too
// large, or one that cannot be read ends the pick with that reason; the camera is never there.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "mirvo/platform/qt/QtPictureService.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

// Tests the desktop picture service against real files, which the fixture writes with Qt into a
// temporary folder that goes away with the test. The first test calls LoadFile directly and
// compares reason, size and path for good, damaged and oversized files. The second goes through
// PickImage with a replaced file chooser and a loop ticked by hand, then sends the picked picture
// through the PNG encoder and back. Picture and Write make the files, and Path gives their place
// in the folder.
struct QtPictureServiceTest : ::testing::Test {
    static void SetUpTestSuite() {
        // Static because QCoreApplication keeps a reference to argc and the argv pointer, which
        // must live as long as it does.
        static int argc = 1;
        static char name[] = "picture_service_qt_test";
        static char* argv[] = {name, nullptr};
        // A process may have one application object, so an existing one is used; a new one stays
        // until the process ends.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString Picture(const char* name, int w, int h, const char* format) {
        // A format without transparency, which is why the loaded alpha is expected to be 255.
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 40));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(image.save(Path(name), format)) << name;
        return Path(name);
    }
    void Write(const char* name, const QByteArray& bytes) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(QtPictureServiceTest, WhichFilesMakeAPicture) {
    const QString png = Picture("a.png", 40, 30, "PNG");
    Picture("b.jpg", 64, 48, "JPEG");
    Picture("c.bmp", 10, 10, "BMP");
    Write("text.png", "this is not a picture at all, only text");
    QFile full(png);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    // 60 bytes hold the PNG signature (8) and header (25) but not the whole picture, so the file
    // is recognised as a PNG and then fails while being read.
    Write("truncated.png", full.read(60));
    // One pixel over the limit in width; the height of 2 keeps the file small.
    Picture("wide.png", QtPictureService::kMaxSide + 1, 2, "PNG");
    {
        QFile big(Path("big.png"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Grows the file without writing a picture into it. TooLarge and not NotAPicture is
        // expected, so the size is judged before the content.
        ASSERT_TRUE(big.resize(QtPictureService::kMaxFileBytes + 1));
    }
    struct Case {
        const char* file;
        PickReason reason;
        int width, height;
    };
    const Case cases[] = {
        {"a.png", PickReason::Picked, 40, 30},           {"b.jpg", PickReason::Picked, 64, 48},
        {"c.bmp", PickReason::NotAPicture, 0, 0},        {"text.png", PickReason::NotAPicture, 0, 0},
        {"truncated.png", PickReason::Unreadable, 0, 0}, {"wide.png", PickReason::TooLarge, 0, 0},
        {"big.png", PickReason::TooLarge, 0, 0},         {"missing.png", PickReason::Unreadable, 0, 0},
    };
    for (const Case& c : cases) {
        const PickedPicture p = QtPictureService::LoadFile(Path(c.file));
        EXPECT_EQ(p.reason, c.reason) << c.file << ": " << ToString(p.reason);
        // A failed load reports size 0 x 0, yet still names the path.
        EXPECT_EQ(p.image.width, c.width) << c.file;
        EXPECT_EQ(p.image.height, c.height) << c.file;
        EXPECT_EQ(p.path, Path(c.file).toStdString());
    }
    const PickedPicture red = QtPictureService::LoadFile(png);
    // Four bytes per pixel, 40 x 30 x 4 = 4800, in the order red, green, blue, alpha.
    ASSERT_EQ(red.image.rgba.size(), 40u * 30u * 4u);
    EXPECT_EQ(red.image.rgba[0], 200);
    EXPECT_EQ(red.image.rgba[1], 30);
    EXPECT_EQ(red.image.rgba[2], 40);
    EXPECT_EQ(red.image.rgba[3], 255);
}

TEST_F(QtPictureServiceTest, ThePickerAnswersOnTheLoopAndHasNoCamera) {
    testing::ManualClock clock;
    MainLoop loop(clock);
    QtPictureService service(loop);
    const QString png = Picture("a.png", 8, 8, "PNG");
    std::optional<std::string> chosen = png.toStdString();
    // Captures by reference, so resetting chosen later makes the same chooser act as a cancelled
    // dialog.
    service.chooseFile = [&chosen] { return chosen; };

    std::vector<PickedPicture> got;
    auto collect = [&got](PickedPicture p) { got.push_back(std::move(p)); };
    service.PickImage(PictureSource::Camera, collect);
    service.PickImage(PictureSource::Album, collect);
    // Reset before the loop has run, and the second pick still succeeds: the chooser is asked
    // inside PickImage, and just the answer waits for the loop.
    chosen.reset();
    service.PickImage(PictureSource::Album, collect);
    EXPECT_TRUE(got.empty());  // never inside the call
    loop.Tick();
    // One tick delivers the three answers in the order of the calls.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].reason, PickReason::NoCamera);
    EXPECT_EQ(got[1].reason, PickReason::Picked);
    EXPECT_EQ(got[1].image.width, 8);
    EXPECT_EQ(got[2].reason, PickReason::Cancelled);

    // The codec: PNG out, and back to the same pixels.
    auto bytes = service.EncodePng(got[1].image);
    ASSERT_TRUE(bytes);
    // The eight bytes of the PNG signature; none of them is zero, so a plain C string can hold
    // them.
    EXPECT_EQ(bytes->compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    auto back = service.Decode(*bytes);
    ASSERT_TRUE(back);
    // PNG is lossless, so the bytes must match exactly.
    EXPECT_EQ(back->rgba, got[1].image.rgba);
    EXPECT_FALSE(service.Decode("GIF89a not a png"));
    EXPECT_FALSE(service.EncodePng(PixelImage{}));
}

}  // namespace
}  // namespace mirvo
