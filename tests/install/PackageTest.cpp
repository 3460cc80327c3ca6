// The Debian package made by cpack: its control data declares what the game needs on a fresh machine, it
// holds the programs, data, desktop files and service at their places, and its desktop files validate.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Run.h"

namespace mirvo {
namespace {

using testing::ReadText;
using testing::RunProgram;

// Builds one Debian package with cpack for the whole suite and then inspects it from outside with
// the dpkg tools. SetUpTestSuite leaves the package's path in deb_, and every test starts from
// that path. One test reads the control data and compares it with the version, libraries and fonts
// of the build; the other unpacks the files into a folder and looks at them there. Neither
// installs the package.
const QString kAppId = QStringLiteral(MIRVO_APP_ID);

class PackageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        work_ = new QTemporaryDir;
        // Packing gets 600000 ms, ten minutes, instead of RunProgram's default of two.
        const auto r = RunProgram(
            QStringLiteral(MIRVO_CPACK_COMMAND),
            {"-G", "DEB", "--config", MIRVO_BINARY_DIR "/CPackConfig.cmake", "-B", work_->path()}, 600000);
        log_ = r.output;
        const QStringList debs = QDir(work_->path()).entryList({"*.deb"}, QDir::Files);
        // Exactly one package must come out. With none or several, deb_ stays empty and SetUp
        // fails each test with cpack's output.
        if (r.code == 0 && debs.size() == 1) deb_ = QDir(work_->path()).filePath(debs.front());
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the package and the tree unpacked beside it.
        delete work_;
        work_ = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(deb_.isEmpty()) << log_.toStdString(); }

    // The value of a control field (one line).
    static QString Field(const QString& info, const QString& name) {
        // dpkg-deb --info indents control lines by one space, hence the space after ^.
        // MultilineOption lets ^ and $ match at each line, so " Version: 1.2" gives "1.2" for
        // Version. A field that is not there gives an empty string.
        const auto m =
            QRegularExpression("^ " + name + ": (.*)$", QRegularExpression::MultilineOption).match(info);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    }

    static QTemporaryDir* work_;
    static QString deb_;
    static QString log_;
};

QTemporaryDir* PackageTest::work_ = nullptr;
QString PackageTest::deb_;
QString PackageTest::log_;

TEST_F(PackageTest, ControlDataNamesTheVersionAndTheRunTimeDependencies) {
    const auto r = RunProgram("dpkg-deb", {"--info", deb_});
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_EQ(Field(r.output, "Package"), "mirvo-teenpatti");
    EXPECT_EQ(Field(r.output, "Version"), MIRVO_VERSION);
    EXPECT_TRUE(QFileInfo(deb_).fileName().startsWith("mirvo-teenpatti_" MIRVO_VERSION "_"));
    const QString depends = Field(r.output, "Depends");
    QStringList names;
    // Keeps the bare package names: "libqt6core6 (>= 6.4), libsodium23" becomes libqt6core6 and
    // libsodium23. Of alternatives written "a | b" only the first is kept.
    for (const QString& d : depends.split(',', Qt::SkipEmptyParts)) names << d.trimmed().section(' ', 0, 0);
    // The server's front is header-only Boost: no library of its own to depend on.
    for (const char* needed : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6",
                               "libqt6websockets6", "libsqlite3-0", "libsodium23"})
        EXPECT_TRUE(names.contains(needed)) << needed << " not in " << depends.toStdString();
    // Every font the game was built with comes from a package it depends on.
    const QJsonObject fonts =
        QJsonDocument::fromJson(ReadText(MIRVO_BINARY_DIR "/assets/fonts.json").toUtf8()).object();
    // ReadText returns an empty string for a file it can't open, which parses to an empty object
    // and stops the test here.
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString role : {"latin", "devanagari", "gujarati"}) {
        const QString file = fonts.value(role).toString();
        ASSERT_FALSE(file.isEmpty()) << role.toStdString();
        // dpkg-query -S answers "package: /path", so the text before the first colon is the owner.
        // The font must belong to a package installed on the machine running the test.
        const auto owner = RunProgram("dpkg-query", {"-S", file});
        ASSERT_EQ(owner.code, 0) << owner.output.toStdString();
        const QString package = owner.output.section(':', 0, 0).trimmed();
        EXPECT_TRUE(names.contains(package))
            << role.toStdString() << ": " << package.toStdString() << " not in " << depends.toStdString();
    }
    // The operator's server config survives upgrades.
    const auto conffiles = RunProgram("dpkg-deb", {"--info", deb_, "conffiles"});
    // The comparison is with the whole output, so a second conffile would fail it too.
    EXPECT_EQ(conffiles.output.trimmed(), "/etc/mirvo-teenpatti/mirvo-server.json");
}

TEST_F(PackageTest, FilesSitAtTheirPlacesAndTheDesktopFilesValidate) {
    const QString root = QDir(work_->path()).filePath("root");
    // -x only extracts the files: no maintainer script runs and the system's package database
    // stays untouched.
    const auto x = RunProgram("dpkg-deb", {"-x", deb_, root});
    ASSERT_EQ(x.code, 0) << x.output.toStdString();
    for (const QString& file : {QStringLiteral("usr/bin/mirvo-teenpatti"),
                                QStringLiteral("usr/bin/mirvo-server"), QStringLiteral("usr/bin/mirvo-bot"),
                                QStringLiteral("usr/share/mirvo-teenpatti/layouts/launch.json"),
                                QStringLiteral("usr/share/mirvo-teenpatti/generated/manifest.json"),
                                QStringLiteral("usr/share/mirvo-teenpatti/server/default.json"),
                                QStringLiteral("usr/share/icons/hicolor/256x256/apps/") + kAppId + ".png",
                                QStringLiteral("etc/mirvo-teenpatti/mirvo-server.json"),
                                QStringLiteral("usr/lib/sysusers.d/mirvo-teenpatti.conf")})
        EXPECT_TRUE(QFileInfo::exists(QDir(root).filePath(file))) << file.toStdString();
    // The package's prefix is /usr, yet the unit must name the config under /etc and the database
    // under /var, not below /usr.
    const QString unit = ReadText(QDir(root).filePath("usr/lib/systemd/system/mirvo-server.service"));
    EXPECT_TRUE(
        unit.contains("ExecStart=/usr/bin/mirvo-server --config /etc/mirvo-teenpatti/mirvo-server.json "
                      "--db /var/lib/mirvo-teenpatti/mirvo-server.db"))
        << unit.toStdString();

    // A validator that is not installed gives code -1 from RunProgram, so the test fails rather
    // than skips.
    const auto desktop = RunProgram("desktop-file-validate",
                                    {QDir(root).filePath("usr/share/applications/" + kAppId + ".desktop")});
    EXPECT_EQ(desktop.code, 0) << desktop.output.toStdString();
    // --no-net keeps the result independent of whether the links in the metainfo can be reached.
    const auto meta = RunProgram(
        "appstreamcli",
        {"validate", "--no-net", QDir(root).filePath("usr/share/metainfo/" + kAppId + ".metainfo.xml")});
    EXPECT_EQ(meta.code, 0) << meta.output.toStdString();
}

}  // namespace
}  // namespace mirvo
