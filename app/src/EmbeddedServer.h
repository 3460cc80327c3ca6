#pragma once

#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace mirvo {

// The development server as a child process on a free loopback port. The child stops with the program: on
// destruction it is asked to stop and then killed, and on Linux it also gets SIGTERM when this process dies.
// A server that dies after it started is started again on the same port and database (the client keeps its
// addresses), at most kMaxRestarts times within kRestartWindowMillis; past that it is reported as failed.
class EmbeddedServer : public QObject {
    Q_OBJECT
  public:
    static constexpr int kStartTimeoutMillis = 20000;
    static constexpr int kStopTimeoutMillis = 3000;
    // A server that keeps dying is given up rather than restarted for ever.
    static constexpr int kMaxRestarts = 3;
    static constexpr int kRestartWindowMillis = 60000;
    // A pause before a restart, so the old process's port is free.
    static constexpr int kRestartDelayMillis = 300;

    explicit EmbeddedServer(QObject* parent = nullptr);
    ~EmbeddedServer() override;

    // The server binary next to the program, else the one of the build; empty when neither exists.
    static QString FindBinary();

    // Starts `binary` with its database and log in `dataFolder`. Emits started(baseUrl) or failed(reason).
    void Start(const QString& binary, const QString& dataFolder);
    // More arguments for every launch (tests: "--config" FILE).
    void SetExtraArguments(const QStringList& arguments) { extraArguments_ = arguments; }
    void Stop();

    QString logPath() const { return logPath_; }
    QString baseUrl() const { return baseUrl_; }
    qint64 processId() const { return process_.processId(); }

    // The port announced in a line of the server's output, or 0.
    static int ParsePort(const QString& line);

  signals:
    void started(const QString& baseUrl);
    void failed(const QString& reason);
    // The started server died (`reason`); it is being started again on the same address.
    void lost(const QString& reason);
    // It is back on the same address.
    void restarted(const QString& baseUrl);

  private:
    QStringList extraArguments_;
    void OnOutput();
    void Fail(const QString& reason);
    void Launch(int port);
    void OnFinished(const QString& reason);

    QProcess process_;
    QFile log_;
    QString logPath_;
    QString baseUrl_;
    QByteArray pending_;
    QString lastLine_;  // the server's last line of output, for a failure report
    QTimer timeout_;
    bool done_ = false;
    bool stopping_ = false;
    QString binary_;
    QString dbPath_;
    int port_ = 0;                // the port announced by the first start
    QList<qint64> restartTimes_;  // msecs since epoch of the recent restarts
};

}  // namespace mirvo
