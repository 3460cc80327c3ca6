/*
 * Hands content to the desktop: text to the clipboard, a draft to the mail program, a sprite to a
 * PNG file. OpenMail tries the mail program first, because it can take an attachment, and falls
 * back on a mailto address through options_.openUrl. The constructor fills in whichever of the two
 * the options leave empty; mailProgram can stay empty when none is found, which leads straight to
 * the fallback.
 */
#include "mirvo/platform/qt/QtShareBackend.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

#include "mirvo/platform/qt/AssetLibrary.h"

namespace mirvo {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

QtShareBackend::QtShareBackend(AssetLibrary& assets, Options options)
    : assets_(assets), options_(std::move(options)) {
    if (options_.mailProgram.isEmpty())
        options_.mailProgram = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool QtShareBackend::CopyToClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(Q(text));
    // setText reports nothing, so reading the text back shows whether the clipboard took it.
    return clipboard->text() == Q(text);
}

QUrl QtShareBackend::MailtoUrl(const std::string& subject, const std::string& body) {
    QUrl url(QStringLiteral("mailto:"));
    QUrlQuery query;
    // Spaces as %20 and line breaks as %0D%0A, as mail programs expect them.
    auto encode = [](const std::string& s) {
        QString text = Q(s);
        // Existing pairs are folded to "\n" first, or they would turn into "\r\r\n". So
        // "a\r\nb\nc" becomes "a\r\nb\r\nc".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\n', QStringLiteral("\r\n"));
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    // The values go in already encoded, so an "&" in the text becomes %26 and does not start a new
    // query item.
    query.addQueryItem(QStringLiteral("subject"), encode(subject));
    query.addQueryItem(QStringLiteral("body"), encode(body));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

DesktopShareBackend::MailOpened QtShareBackend::OpenMail(const std::string& subject, const std::string& body,
                                                         const std::string& attachmentPath,
                                                         const std::string& noteWithoutAttachment) {
    MailOpened out;
    // A path that names no file counts as no picture: the mail still opens, without attachment or
    // note.
    const bool hasPicture = !attachmentPath.empty() && QFileInfo(Q(attachmentPath)).isFile();
    if (!options_.mailProgram.isEmpty() && QFileInfo(options_.mailProgram).isExecutable()) {
        QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), Q(subject),
                         QStringLiteral("--body"), Q(body)};
        if (hasPicture) args << QStringLiteral("--attach") << Q(attachmentPath);
        // True means only that the program was started, not that a draft appeared. The arguments
        // go as a list without a shell, so quotes and spaces in the text need no escaping.
        if (QProcess::startDetached(options_.mailProgram, args)) {
            out.opened = true;
            out.attached = hasPicture;
            return out;
        }
    }
    std::string text = body;
    // The note is added only when there is a picture that this way cannot attach.
    if (hasPicture && !noteWithoutAttachment.empty()) text += "\n\n" + noteWithoutAttachment;
    if (options_.openUrl(MailtoUrl(subject, text))) {
        out.opened = true;
        return out;
    }
    out.error = "the desktop has no mail handler";
    return out;
}

bool QtShareBackend::SavePicture(const std::string& sprite, const std::string& path, std::string* error) {
    const QImage* picture = assets_.Sprite(sprite);
    if (!picture) {
        if (error) *error = "no picture " + sprite;
        return false;
    }
    const QFileInfo file(Q(path));
    // mkpath also succeeds when the folder is already there. The file is written as PNG whatever
    // its suffix says.
    if (!QDir().mkpath(file.absolutePath()) || !picture->save(file.absoluteFilePath(), "PNG")) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace mirvo
