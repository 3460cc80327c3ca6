#pragma once

// The development server with a guest on it, and the whole client signed in as that guest in a real window:
// the set-up of the tests that look at the screens of a signed-in user.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "DevServerGuest.h"
#include "EmbeddedServer.h"
#include "LiveClient.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo::testing {

// Draws a few frames and saves the window as `name` (".png" added when missing) in the build's
// screenshots/`folder`.
inline void SaveShot(LiveClient& client, const QString& folder, QString name, int frames = 3) {
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/") + folder;
    QDir().mkpath(dir);
    for (int i = 0; i < frames; ++i) client.Frame();
    if (!name.endsWith(QStringLiteral(".png"))) name += QStringLiteral(".png");
    const QImage img = client.window().Capture();
    EXPECT_FALSE(img.isNull()) << name.toStdString();
    EXPECT_TRUE(img.save(dir + "/" + name)) << name.toStdString();
}

class LiveSession {
  public:
    struct Options {
        const char* program;          // the process name Qt is given
        std::string deviceId;         // the guest's device
        QByteArray serverConfig;      // when set, the server's --config file
        QStringList serverArguments;  // added to the server's command line
        int watchdogMillis;
    };

    // On the window's real clock.
    LiveSession(const char* program, std::string deviceId, QByteArray serverConfig = {},
                QStringList serverArguments = {}, int watchdogMillis = 60000)
        : LiveSession(static_cast<Clock*>(nullptr), {program, std::move(deviceId), std::move(serverConfig),
                                                     std::move(serverArguments), watchdogMillis}) {}
    // On the test's clock (a manual one, say), which must outlive the session.
    LiveSession(Clock& clock, const char* program, std::string deviceId, QByteArray serverConfig = {},
                QStringList serverArguments = {}, int watchdogMillis = 60000)
        : LiveSession(&clock, {program, std::move(deviceId), std::move(serverConfig),
                               std::move(serverArguments), watchdogMillis}) {}

    ~LiveSession() {
        client_.reset();
        if (serverBuilt_) server_.Stop();
    }
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // False when the build has no development server: the test is skipped.
    bool serverBuilt() const { return serverBuilt_; }
    // The server answered, the guest has a token and the window is up.
    bool ready() const { return client_ && client_->ready(); }

    LiveClient& client() { return *client_; }
    ClientApplication& app() { return client_->app(); }
    GLOBALS& g() { return client_->g(); }
    EmbeddedServer& server() { return server_; }
    const DevServerGuest& guest() const { return guest_; }
    QString serverDataDir() const { return serverData_.path(); }
    QString clientDataDir() const { return clientData_.path(); }
    MainLoop& loop() { return *loop_; }
    HttpClient& http() { return *http_; }
    int watchdogMillis() const { return options_.watchdogMillis; }

    // Starts the client and waits for the lobby with its global channel up and no loading popup.
    bool OpenLobby() {
        app().Start();
        return client_->RunUntil(
            [&] {
                return client_->InLobby() && g().myUserId != 0 && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone &&
                       !Shown(app().lobby.Find("loadingPopup"));
            },
            options_.watchdogMillis);
    }

    // The client closed and started again on the same settings file, as after a restart of the program.
    bool RestartClient() {
        client_.reset();
        client_ = std::make_unique<LiveClient>(*loop_, *http_, clientData_.path(), guest_.base.toStdString(),
                                               guest_.token);
        return client_->ready();
    }

  private:
    LiveSession(Clock* clock, Options o) : options_(std::move(o)) {
        EnsureWidgetsApp(options_.program);
        const QString binary = EmbeddedServer::FindBinary();
        if (binary.isEmpty()) return;
        serverBuilt_ = true;
        if (!clock) {
            ownClock_ = std::make_unique<QtClock>();
            clock = ownClock_.get();
        }
        loop_ = std::make_unique<MainLoop>(*clock);
        http_ = std::make_unique<QtHttpClient>(*loop_);
        QStringList arguments = options_.serverArguments;
        if (!options_.serverConfig.isEmpty()) {
            const QString path = serverData_.filePath(QStringLiteral("config.json"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) ||
                f.write(options_.serverConfig) != options_.serverConfig.size()) {
                ADD_FAILURE() << "cannot write " << path.toStdString();
                return;
            }
            arguments = QStringList{QStringLiteral("--config"), path} + arguments;
        }
        if (!arguments.isEmpty()) server_.SetExtraArguments(arguments);
        guest_ = StartServerWithGuest(server_, binary, serverData_.path(), *loop_, *http_, options_.deviceId,
                                      options_.watchdogMillis);
        if (guest_.token.empty()) return;
        client_ = std::make_unique<LiveClient>(*loop_, *http_, clientData_.path(), guest_.base.toStdString(),
                                               guest_.token);
    }

    Options options_;
    bool serverBuilt_ = false;
    QTemporaryDir serverData_, clientData_;
    std::unique_ptr<QtClock> ownClock_;
    std::unique_ptr<MainLoop> loop_;
    std::unique_ptr<QtHttpClient> http_;
    EmbeddedServer server_;
    DevServerGuest guest_;
    std::unique_ptr<LiveClient> client_;
};

}  // namespace mirvo::testing
