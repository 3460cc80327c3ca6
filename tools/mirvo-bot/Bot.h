#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

#include "Reporter.h"
#include "Task.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtDevice.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace mirvo {
class EmbeddedServer;
}

namespace mirvo::bot {

struct BotOptions {
    QString server;   // base address; empty: start the development server
    QString dataDir;  // settings, device id, the started server's files; empty: a temporary folder
    QString lang;     // en, hd or guj; empty keeps the stored one
    double timeoutSeconds = 60;
    // After the last task: how long to wait for the global connection before the result line.
    double settleSeconds = 5;
};

// Exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitTimeout = 3;
inline constexpr int kExitNoServer = 4;

// The whole client without a window: the core, the screens and the connection manager on the desktop's
// network backends, driven by the tasks one after the other, ticked like the window does. Prints what the
// screens show (Reporter) and a last line "result: ...".
class Bot : public QObject {
  public:
    explicit Bot(BotOptions options);
    ~Bot() override;

    void Add(std::unique_ptr<BotTask> task) { tasks_.push_back(std::move(task)); }
    // Starts the server if needed, then the client; quits the application with the exit code when done.
    void Start();
    int exitCode() const { return exitCode_; }

  private:
    void StartClient(const QString& baseUrl);
    void Frame();
    void Finish(int code, const std::string& result);

    BotOptions options_;
    QTemporaryDir tempDir_;
    QString dataDir_;
    std::unique_ptr<EmbeddedServer> server_;
    QtClock clock_;
    MainLoop loop_{clock_};
    StderrLogger logger_;
    std::unique_ptr<QtHttpClient> http_;
    std::unique_ptr<QtDevice> device_;
    std::unique_ptr<qt::SqliteSettingsStore> store_;
    std::unique_ptr<ClientApplication> app_;
    Reporter out_;
    std::vector<std::unique_ptr<BotTask>> tasks_;
    std::size_t current_ = 0;
    double settleUntil_ = -1;
    QTimer frames_;
    QTimer watchdog_;
    int exitCode_ = kExitFailed;
    bool finished_ = false;
};

}  // namespace mirvo::bot
