// The desktop's share backend: the clipboard, a mail handed to xdg-email with the picture attached, the
// mailto: address when there is no xdg-email (the note of where the picture lies in its body), and the share
// picture written as a PNG.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <string>
#include <vector>

#include "mirvo/platform/qt/AssetLibrary.h"
#include "mirvo/platform/qt/QtShareBackend.h"

namespace mirvo {
namespace {

// Tests the Qt share backend with a real clipboard, real files and a real child process, while
// addresses to be opened go to a recording function. App() builds the one application on its first
// call and returns it afterwards; SetUp calls it before a test body touches the clipboard or a
// picture. Each test then makes its own backend from a mail program's path, and whether a program
// exists at that path decides between xdg-email and a mailto: address.
QGuiApplication& App() {
    // QGuiApplication keeps references to argc and argv, so they are static and declared before it
    // to outlive it.
    static int argc = 1;
    static char name[] = "share_qt_test";
    static char* argv[] = {name, nullptr};
    // The platform is chosen when the application is constructed, so this must come first. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

struct QtShareBackendTest : ::testing::Test {
    QTemporaryDir dir;
    // Fixture members are constructed before SetUp runs, so this constructor cannot count on App()
    // having been called.
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    std::vector<QUrl> opened;
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
    }
    QtShareBackend Backend(const QString& mailProgram) {
        // The opener captures the fixture, so a backend must not outlive its test. Returning true
        // reports that the desktop took the address.
        return QtShareBackend(assets, {mailProgram, [this](const QUrl& url) {
                                           opened.push_back(url);
                                           return true;
                                       }});
    }
    std::string Picture() {
        const std::string path = dir.filePath("MirvoTeenPatti.png").toStdString();
        QtShareBackend backend = Backend(dir.filePath("none"));
        std::string error;
        EXPECT_TRUE(backend.SavePicture("Logo", path, &error)) << error;
        return path;
    }
};

TEST_F(QtShareBackendTest, CopiesTheTextAndWritesThePicture) {
    QtShareBackend backend = Backend(dir.filePath("none"));
    EXPECT_TRUE(backend.CopyToClipboard("कोड ASHA2345\nhttp://x/invite"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("कोड ASHA2345\nhttp://x/invite"));

    const std::string path = Picture();
    const QImage written(QString::fromStdString(path), "PNG");
    // The format is given as PNG, so a file written in another format would load as a null image.
    EXPECT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), assets.Sprite("Logo")->size());
    std::string error;
    EXPECT_FALSE(backend.SavePicture("NoSuchSprite", dir.filePath("x.png").toStdString(), &error));
    EXPECT_EQ(error, "no picture NoSuchSprite");
}

TEST_F(QtShareBackendTest, HandsTheMailWithThePictureToXdgEmail) {
    const QString args = dir.filePath("args.txt");
    const QString script = dir.filePath("xdg-email");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes one argument per line to a .part file and renames it when done. The test
    // waits for the final name, so it cannot read a half-written list.
    f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args + ".part'; mv '" + args +
             ".part' '" + args + "'\n")
                .toUtf8());
    // Closing flushes the script to the file; with the execute permission set next, it can be
    // started as a program.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::string picture = Picture();
    QtShareBackend backend = Backend(script);
    const auto result = backend.OpenMail("MirvoTeenPatti", "Join me", picture, "note");
    EXPECT_TRUE(result.opened && result.attached);
    QElapsedTimer t;
    t.start();
    // The script runs as a process of its own, so the test polls for its output, handling Qt
    // events meanwhile, for at most 10 seconds.
    while (!QFile::exists(args) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QFile out(args);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "xdg-email was not run";
    // The note is missing from the arguments because the picture itself went along. SkipEmptyParts
    // drops the empty piece after the last newline.
    EXPECT_EQ(QString::fromUtf8(out.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--utf8", "--subject", "MirvoTeenPatti", "--body", "Join me", "--attach",
                           QString::fromStdString(picture)}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(QtShareBackendTest, WithoutXdgEmailAMailtoAddressSaysWhereThePictureIs) {
    const std::string picture = Picture();
    QtShareBackend backend = Backend(dir.filePath("no-xdg-email"));
    const auto result =
        backend.OpenMail("MirvoTeenPatti", "Hey & welcome = 100%\nDownload Link : http://x/?a=1", picture,
                         "Attach " + picture);
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.attached);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    const QUrlQuery query(opened[0]);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "MirvoTeenPatti");
    // Each newline arrives as CR LF and the note follows after a blank line. The & and % in the
    // text must be encoded in the address; a bare & would end the body there.
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
              QString::fromStdString("Hey & welcome = 100%\r\nDownload Link : http://x/?a=1\r\n\r\nAttach " +
                                     picture));

    // No mail handler at all.
    QtShareBackend none(assets, {dir.filePath("no-xdg-email"), [](const QUrl&) { return false; }});
    // With no mail program and an opener that refuses, both ways fail, and the result carries the
    // reason.
    const auto failed = none.OpenMail("s", "b", picture, "n");
    EXPECT_FALSE(failed.opened);
    EXPECT_EQ(failed.error, "the desktop has no mail handler");
}

}  // namespace
}  // namespace mirvo
