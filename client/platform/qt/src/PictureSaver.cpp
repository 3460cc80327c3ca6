#include "mirvo/platform/qt/PictureSaver.h"

#include <QDir>
#include <QStandardPaths>

#include "mirvo/platform/qt/GameWindow.h"

namespace mirvo {

namespace {
constexpr const char* kSubfolder = "MirvoTeenPatti";

bool PlainPngName(const QString& name) {
    if (name.isEmpty() || name.size() > 200 || !name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return false;
    if (name.startsWith(QLatin1Char('.'))) return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}
}  // namespace

QString PictureSaver::Folder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (base.isEmpty()) base = QDir::homePath();
    return QDir(base).filePath(QString::fromLatin1(kSubfolder));
}

std::string PictureSaver::Save(const QImage& picture, const std::string& fileName, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    const QString name = QString::fromStdString(fileName);
    if (!PlainPngName(name)) return fail("not a plain picture name: " + fileName);
    if (picture.isNull()) return fail("there is no picture to save");
    const QString folder = Folder();
    if (!QDir().mkpath(folder)) return fail("the folder " + folder.toStdString() + " cannot be made");
    const QString path = QDir(folder).filePath(name);
    if (!picture.save(path, "PNG")) return fail("the picture cannot be written to " + path.toStdString());
    return path.toStdString();
}

std::string PictureSaver::SaveWindow(const std::string& fileName, std::string* error) {
    return Save(window_.Capture(), fileName, error);
}

}  // namespace mirvo
