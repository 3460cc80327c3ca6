/*
 * Runs the client from two timers and reports how it ended. Start leads to StartClient, directly
 * or once the embedded server signals its address, and StartClient builds the services, then the
 * application, then starts the frame timer. Each frame ticks the main loop, updates the reporter
 * and gives the current task one step. Failure, timeout and completion all end in Finish, where
 * only the first call counts.
 */
#include "Bot.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include "EmbeddedServer.h"
#include "InstallPaths.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/qt/QtWebSocketTransport.h"

namespace mirvo::bot {
namespace {

constexpr int kFrameMillis = 16;  // the window's frame rate

QString AssetsDir() {
    return FindDataDirs().assets;
}

}  // namespace

Bot::Bot(BotOptions options) : options_(std::move(options)) {
    frames_.setInterval(kFrameMillis);
    connect(&frames_, &QTimer::timeout, this, [this] { Frame(); });
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, [this] { Finish(kExitTimeout, "timeout"); });
}

// The order matters: no frame may run on a half-destroyed client, app_ was built on store_ and so
// goes before it, and the server stops last, after its client is gone.
Bot::~Bot() {
    frames_.stop();
    app_.reset();
    store_.reset();
    if (server_) server_->Stop();
}

void Bot::Start() {
    dataDir_ = options_.dataDir.isEmpty() ? tempDir_.path() : options_.dataDir;
    QDir().mkpath(dataDir_);
    // The watchdog starts before the server does, so start-up counts towards the limit: 60 seconds
    // become 60000 ms here.
    watchdog_.start(static_cast<int>(options_.timeoutSeconds * 1000));
    loop_.onError = [this](const std::string& what) { logger_.Write("Error in the main loop: " + what); };
    if (!options_.server.isEmpty()) {
        QTimer::singleShot(0, this, [this] { StartClient(options_.server); });
        return;
    }
    server_ = std::make_unique<EmbeddedServer>();
    connect(server_.get(), &EmbeddedServer::started, this, [this](const QString& url) { StartClient(url); });
    connect(server_.get(), &EmbeddedServer::failed, this, [this](const QString& reason) {
        out_.Line("server", "not started: " + reason.toStdString());
        Finish(kExitNoServer, "no server");
    });
    server_->Start(EmbeddedServer::FindBinary(), dataDir_);
}

void Bot::StartClient(const QString& baseUrl) {
    out_.Line("server", baseUrl.toStdString());
    std::string error;
    const std::string assets = AssetsDir().toStdString();
    auto config = ClientConfig::LoadFile(assets + "/config/client.json", &error);
    if (!config) {
        out_.Line("client", "configuration cannot be used: " + error);
        Finish(kExitFailed, "failed");
        return;
    }
    config->serverURI = baseUrl.toStdString();
    config->localURI = baseUrl.toStdString();

    QtDevice::Options deviceOptions;
    deviceOptions.dataFolder = dataDir_;
    deviceOptions.version = MIRVO_VERSION;
    deviceOptions.serverIsLoopback =
        QUrl(baseUrl).host() == "127.0.0.1" || QUrl(baseUrl).host() == "localhost";
    device_ = std::make_unique<QtDevice>(deviceOptions);
    http_ = std::make_unique<QtHttpClient>(loop_);
    const std::string storePath = device_->DataFolder() + "/settings.sqlite";
    store_ = qt::SqliteSettingsStore::Open(storePath, &error);
    if (!store_) {
        out_.Line("client", "settings file cannot be opened: " + error);
        Finish(kExitFailed, "failed");
        return;
    }
    // Written before app_ is built, so the client finds the language in its settings from the
    // start.
    if (!options_.lang.isEmpty()) {
        Set(*store_, keys::isDefaultLanguageSet, 1);
        Set(*store_, keys::myLangCode, options_.lang.toStdString());
    }
    CoreServices services{loop_, *store_, *device_, *http_, logger_, *config, assets};
    app_ = std::make_unique<ClientApplication>(services, QtWebSocketTransport::Factory());
    app_->Start();
    frames_.start();
}

void Bot::Frame() {
    if (finished_ || !app_) return;
    loop_.Tick();
    out_.Watch(*app_);
    BotContext ctx{*app_, out_, clock_.Now()};
    if (current_ < tasks_.size()) {
        BotTask& task = *tasks_[current_];
        switch (task.Step(ctx)) {
            case TaskState::Running:
                return;
            case TaskState::Failed:
                Finish(kExitFailed, task.FailureReason().empty() ? "failed" : task.FailureReason());
                return;
            case TaskState::Succeeded:
                ++current_;
                // With two tasks, the first success makes current_ 1 and returns, so the second
                // gets its first step next frame; the second success makes it 2 and falls through
                // to the closing check.
                if (current_ < tasks_.size()) return;
                settleUntil_ = ctx.now + options_.settleSeconds;
                break;
        }
    }
    // Every task is done: give the global connection a moment when a user is signed in.
    const std::string screen = Reporter::ScreenInFront(*app_);
    const bool connected = !MySocketManager::instance || MySocketManager::instance->isGlobalConnectDone;
    // Only the lobby waits, and not past settleUntil_: a last task done at 12 s with 5 s to settle
    // ends by about 17 s.
    if (screen == "lobby" && !connected && ctx.now < settleUntil_) return;
    out_.Watch(*app_);
    Finish(kExitDone, screen.empty() ? "done" : screen);
}

void Bot::Finish(int code, const std::string& result) {
    if (finished_) return;
    finished_ = true;
    frames_.stop();
    watchdog_.stop();
    out_.Line("result", result);
    exitCode_ = code;
    // Posted instead of called directly, because exit has no effect until the event loop runs. The
    // lambda holds only the code, so it does not need the Bot to exist still.
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

}  // namespace mirvo::bot
