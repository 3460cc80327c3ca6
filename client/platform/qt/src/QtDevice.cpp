/*
 * Gives the game what it needs from the desktop: a lasting device id and data folder, the network
 * state, the screen size and the system's names, and it passes on alerts, web addresses and the
 * wish to quit. The constructor settles the folder first, because the id is kept in it, and loads
 * the network backend that GetReachability asks later.
 */
#include "mirvo/platform/qt/QtDevice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace mirvo {
namespace {

// Reads the id kept in the folder, or makes and keeps a new one.
std::string LoadOrCreateDeviceId(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("device-id"));
    // Id128 writes a UUID as 32 lowercase hex digits without braces or dashes, so a kept id
    // matches. A file with other content is replaced by a new id.
    static const QRegularExpression valid(QStringLiteral("^[0-9a-f]{32}$"));
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromLatin1(in.readAll()).trimmed();
        if (valid.match(id).hasMatch()) return id.toStdString();
    }
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    // QSaveFile puts the new file in place only at commit, so an interrupted write leaves no half
    // id. If saving fails, the id still serves this run, but the next start makes another.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(id.toLatin1() + '\n');
        out.commit();
    }
    return id.toStdString();
}

}  // namespace

QString QtDevice::DefaultDataFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(base).filePath(QStringLiteral("MirvoTeenPatti"));
}

QtDevice::QtDevice(Options options) : options_(std::move(options)) {
    QString folder = options_.dataFolder.isEmpty() ? DefaultDataFolder() : options_.dataFolder;
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    QDir().mkpath(folder);
    dataFolder_ = folder.toStdString();
    deviceId_ = LoadOrCreateDeviceId(folder);
    // The instance is null until a backend is loaded, and it is shared by the whole process, so it
    // is loaded only once.
    if (!QNetworkInformation::instance()) {
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
}

void QtDevice::Vibrate() {
    constexpr int kAlertMillis = 500;
    if (attentionWindow_) QApplication::alert(attentionWindow_, kAlertMillis);
}

Reachability QtDevice::GetReachability() const {
    // The order matters: forced offline wins even over a loopback server, and a loopback server is
    // reachable whatever the network's state.
    if (options_.forceOffline) return Reachability::NotReachable;
    if (options_.serverIsLoopback) return Reachability::ViaLocalAreaNetwork;
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) {
        // With no way to tell, the network counts as there, so a missing backend does not put the
        // game offline.
        return Reachability::ViaLocalAreaNetwork;
    }
    switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return Reachability::NotReachable;
        // Unknown, local and site states count as reachable too; only a certain disconnect does
        // not.
        default:
            return Reachability::ViaLocalAreaNetwork;
    }
}

// Reading clears the flag, so one press is answered with true once.
bool QtDevice::TakeBackKeyPress() {
    const bool was = backPressed_;
    backPressed_ = false;
    return was;
}

int QtDevice::ScreenWidth() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    // Qt's geometry is in device-independent pixels: a width of 1280 at a ratio of 1.5 gives 1920
    // real pixels.
    return s ? static_cast<int>(s->geometry().width() * s->devicePixelRatio()) : 1280;
}

int QtDevice::ScreenHeight() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? static_cast<int>(s->geometry().height() * s->devicePixelRatio()) : 720;
}

std::string QtDevice::DeviceModel() const {
    return ("Desktop " + QSysInfo::currentCpuArchitecture()).toStdString();
}

std::string QtDevice::OperatingSystem() const {
    return QSysInfo::prettyProductName().toStdString();
}

void QtDevice::OpenUrl(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    // Only web and mail addresses are handed to the desktop.
    if (!u.isValid() || !(u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https") ||
                          u.scheme() == QLatin1String("mailto"))) {
        return;
    }
    QDesktopServices::openUrl(u);
}

void QtDevice::Quit() {
    // The zero timer lets the current handler return first, and it also works before the event
    // loop runs, when a direct quit would have no effect.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

}  // namespace mirvo
