/*
 * Turns a chosen file or bytes in memory into RGBA pixels, and such pixels into PNG bytes.
 * PickImage gets a path from the chooseFile hook or from a dialog, LoadFile checks the file, and
 * Finish posts the outcome to the main loop, where `done` receives it. LoadFile and Decode both
 * decode through Read, so the same formats and picture sizes are accepted either way; the limit on
 * file bytes is LoadFile's alone.
 */
#include "mirvo/platform/qt/QtPictureService.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>

#include <cstring>
#include <memory>

namespace mirvo {

namespace {

bool IsAcceptedFormat(const QByteArray& format) {
    return format == "png" || format == "jpeg" || format == "jpg";
}

PixelImage ToPixels(const QImage& picture) {
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    PixelImage out;
    out.width = rgba.width();
    out.height = rgba.height();
    out.rgba.resize(out.Size());
    // The rows are packed without gaps: at width 3 a row takes 12 bytes and row 2 starts at byte
    // 24. Widening to size_t before multiplying keeps large pictures from overflowing int.
    const std::size_t row = static_cast<std::size_t>(out.width) * 4;
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * row, rgba.constScanLine(y), row);
    return out;
}

// Reads the picture of `device` in one of the accepted formats.
PickedPicture Read(QIODevice& device) {
    PickedPicture picked;
    QImageReader reader(&device);
    // The reader confirms the format from the content, so another kind of file renamed to .png is
    // still refused.
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !IsAcceptedFormat(format)) {
        picked.reason = PickReason::NotAPicture;
        return picked;
    }
    const QSize size = reader.size();
    // The size comes from the header, before any pixels are decoded, so a small file that declares
    // a huge picture costs no memory. The product needs 64 bits: 50000 by 50000 is 2.5 billion,
    // more than an int holds.
    if (size.isValid() &&
        (size.width() > QtPictureService::kMaxSide || size.height() > QtPictureService::kMaxSide ||
         qint64(size.width()) * size.height() > QtPictureService::kMaxPixels)) {
        picked.reason = PickReason::TooLarge;
        return picked;
    }
    // Applies the orientation stored by cameras. A quarter turn swaps width and height, so
    // ToPixels takes them from the decoded picture and not from the header's size.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        picked.reason = PickReason::Unreadable;
        return picked;
    }
    picked.reason = PickReason::Picked;
    picked.image = ToPixels(picture);
    return picked;
}

}  // namespace

QtPictureService::QtPictureService(MainLoop& loop, QWidget* parent) : loop_(loop), parent_(parent) {}

void QtPictureService::Finish(std::function<void(PickedPicture)> done, PickedPicture picked) {
    // std::function needs a copyable task; sharing the result means that copying the task does not
    // copy the pixels. The picture is moved out when the task runs, so it must run only once.
    auto shared = std::make_shared<PickedPicture>(std::move(picked));
    loop_.Post([done = std::move(done), shared] { done(std::move(*shared)); });
}

void QtPictureService::PickImage(PictureSource source, std::function<void(PickedPicture)> done) {
    if (source == PictureSource::Camera) {
        Finish(std::move(done), PickedPicture{PickReason::NoCamera, {}, {}});
        return;
    }
    if (chooseFile) {
        const auto path = chooseFile();
        Finish(std::move(done), path ? LoadFile(QString::fromStdString(*path)) : PickedPicture{});
        return;
    }
    // Not modal for the program's loop: the frames go on while the chooser is open.
    auto* dialog = new QFileDialog(parent_, QStringLiteral("Choose a picture"),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                   QStringLiteral("Pictures (*.png *.jpg *.jpeg)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Both handlers share the one callback, because a chosen file brings fileSelected as well as
    // finished. The first to use it leaves null behind, so `done` is called once; a cancelled
    // dialog brings only finished and reports a default result.
    auto pending = std::make_shared<std::function<void(PickedPicture)>>(std::move(done));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [this, pending](const QString& file) {
        if (*pending) Finish(std::exchange(*pending, nullptr), LoadFile(file));
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [this, pending](int) {
        if (*pending) Finish(std::exchange(*pending, nullptr), PickedPicture{});
    });
    dialog->open();
}

PickedPicture QtPictureService::LoadFile(const QString& path) {
    PickedPicture picked;
    picked.path = path.toStdString();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        picked.reason = PickReason::Unreadable;
        return picked;
    }
    // Checked before opening, so an oversized file is never read.
    if (info.size() > kMaxFileBytes) {
        picked.reason = PickReason::TooLarge;
        return picked;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        picked.reason = PickReason::Unreadable;
        return picked;
    }
    PickedPicture read = Read(file);
    // Read makes a fresh result without a path; setting it here lets a refused picture name its
    // file too.
    read.path = picked.path;
    return read;
}

std::optional<std::string> QtPictureService::EncodePng(const PixelImage& image) {
    if (image.empty()) return std::nullopt;
    // QImage wraps the caller's pixels without copying them, so `image` must stay alive and
    // unchanged until save is done.
    const QImage picture(image.rgba.data(), image.width, image.height, image.width * 4,
                         QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return std::nullopt;
    return bytes.toStdString();
}

std::optional<PixelImage> QtPictureService::Decode(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    PickedPicture picked = Read(buffer);
    // The reason is dropped: a wrong format, a picture too large and damaged data all give
    // nullopt.
    if (picked.reason != PickReason::Picked) return std::nullopt;
    return std::move(picked.image);
}

}  // namespace mirvo
