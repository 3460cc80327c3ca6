/*
 * Writes a picture as a JPEG into an album folder, under the first name that is still free there.
 * SaveWindow captures the window and passes the image to Save, which checks both names, makes the
 * folder and then tries numbered names until one opens as a new file. The result is the path
 * written; a failure gives an empty string, with the reason in `error` if the caller passed one.
 */
#include "mirvo/platform/qt/PictureSaver.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QStandardPaths>

#include <utility>

#include "mirvo/platform/qt/GameWindow.h"

namespace mirvo {

namespace {
constexpr int kJpegQuality = 90;
constexpr int kMaxCopies = 9999;

// A name must stay one plain path component, because it is joined to a folder. The ban on a
// leading dot also refuses "." and "..", and the ban on separators refuses "a/b".
bool PlainName(const QString& name) {
    if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.'))) return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// For "Table", copy 1 gives "Table.jpg" and copy 2 gives "Table (2).jpg".
QString CopyName(const QString& name, int copy) {
    return copy == 1 ? name + QStringLiteral(".jpg") : QStringLiteral("%1 (%2).jpg").arg(name).arg(copy);
}
}  // namespace

PictureSaver::PictureSaver(GameWindow& window, QString picturesFolder)
    : window_(window), picturesFolder_(std::move(picturesFolder)) {}

QString PictureSaver::PicturesFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return base.isEmpty() ? QDir::homePath() : base;
}

std::string PictureSaver::Save(const QImage& picture, const QString& picturesFolder, const std::string& album,
                               const std::string& name, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    const QString albumName = QString::fromStdString(album);
    const QString baseName = QString::fromStdString(name);
    if (!PlainName(albumName)) return fail("not a plain album name: " + album);
    if (!PlainName(baseName)) return fail("not a plain picture name: " + name);
    if (picture.isNull()) return fail("there is no picture to save");
    const QString folder =
        QDir(picturesFolder.isEmpty() ? PicturesFolder() : picturesFolder).filePath(albumName);
    if (!QDir().mkpath(folder)) return fail("the folder " + folder.toStdString() + " cannot be made");

    // JPEG has no transparency: the picture is flattened first.
    const QImage flat = picture.convertToFormat(QImage::Format_RGB32);
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const QString path = QDir(folder).filePath(CopyName(baseName, copy));
        // Opening only a new file keeps an earlier picture of the same name, even one written meanwhile.
        QFile file(path);
        // NewOnly makes open fail when the file exists. A taken name moves on to the next number;
        // any other failure, such as a folder without write permission, would repeat for each
        // number and so ends the search at once.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists()) continue;
            return fail("the picture cannot be written to " + path.toStdString() + ": " +
                        file.errorString().toStdString());
        }
        QImageWriter writer(&file, "jpg");
        writer.setQuality(kJpegQuality);
        const bool written = writer.write(flat);
        // The flush brings out write errors, such as a full disk, while they can still be
        // reported. The reason is read before close and remove, which can change the file's error,
        // and the partial file is removed so that it does not keep the name taken.
        if (!written || !file.flush()) {
            const std::string why = (written ? file.errorString() : writer.errorString()).toStdString();
            file.close();
            file.remove();
            return fail("the picture cannot be written to " + path.toStdString() + ": " + why);
        }
        file.close();
        return path.toStdString();
    }
    return fail("the album " + folder.toStdString() + " already holds too many pictures named " + name);
}

std::string PictureSaver::SaveWindow(const std::string& album, const std::string& name, std::string* error) {
    return Save(window_.Capture(), picturesFolder_, album, name, error);
}

}  // namespace mirvo
