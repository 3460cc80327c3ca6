#pragma once

#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace mirvo {

// The development server as a child process on a free loopback port. The child stops with the program: on
// destruction it is asked to stop and then killed, and on Linux it also gets SIGTERM when this process dies.
class EmbeddedServer : public QObject {
    Q_OBJECT
  public:
    static constexpr int kStartTimeoutMillis = 20000;
    static constexpr int kStopTimeoutMillis = 3000;

    explicit EmbeddedServer(QObject* parent = nullptr);
    ~EmbeddedServer() override;

    // The server binary next to the program, else the one of the build; empty when neither exists.
    static QString FindBinary();

    // Starts `binary` with its database and log in `dataFolder`. Emits started(baseUrl) or failed(reason).
    void Start(const QString& binary, const QString& dataFolder);
    void Stop();

    QString logPath() const { return logPath_; }
    QString baseUrl() const { return baseUrl_; }

    // The port announced in a line of the server's output, or 0.
    static int ParsePort(const QString& line);

  signals:
    void started(const QString& baseUrl);
    void failed(const QString& reason);

  private:
    void OnOutput();
    void Fail(const QString& reason);

    QProcess process_;
    QFile log_;
    QString logPath_;
    QString baseUrl_;
    QByteArray pending_;
    QString lastLine_;  // the server's last line of output, for a failure report
    QTimer timeout_;
    bool done_ = false;
};

}  // namespace mirvo
