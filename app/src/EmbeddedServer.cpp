/*
 * Runs the server child process and turns its output and exits into signals. Start opens the log
 * and calls Launch; OnOutput copies output to the log and scans lines for the port, and OnFinished
 * chooses between a restart through Launch and a failure through Fail. The shared flag done_ is
 * false while a launch has no outcome yet and true once a port was announced or a failure
 * reported. port_ stays 0 until the first announcement, which tells a first start from a restart.
 * After Stop has set stopping_, an exit no longer leads to a new launch.
 */
#include "EmbeddedServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>

#ifdef __linux__
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace mirvo {

EmbeddedServer::EmbeddedServer(QObject* parent) : QObject(parent) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process_, &QProcess::readyRead, this, &EmbeddedServer::OnOutput);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            Fail(QStringLiteral("the server program could not be run (%1)").arg(process_.errorString()));
    });
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // Output still buffered at the exit is read first, so a last message or a port
        // announcement counts before OnFinished judges the exit.
        OnOutput();
        OnFinished(status == QProcess::CrashExit
                       ? QStringLiteral("the server crashed")
                       : QStringLiteral("the server stopped (exit code %1)").arg(code));
    });
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        // Fail has to come before Stop: Stop sets done_ when a process is running, and Fail
        // returns at once when done_ is set, so the other order would report nothing.
        Fail(
            QStringLiteral("the server did not report its port within %1 s").arg(kStartTimeoutMillis / 1000));
        Stop();
    });
}

EmbeddedServer::~EmbeddedServer() {
    Stop();
}

QString EmbeddedServer::FindBinary() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mirvo-server"));
    if (QFileInfo(beside).isExecutable()) return beside;
#ifdef MIRVO_SERVER_BINARY
    const QString built = QStringLiteral(MIRVO_SERVER_BINARY);
    if (QFileInfo(built).isExecutable()) return built;
#endif
    return {};
}

int EmbeddedServer::ParsePort(const QString& line) {
    static const QRegularExpression listening(
        QStringLiteral(R"(https?://(?:127\.0\.0\.1|localhost|\[::1\]):(\d{1,5}))"));
    static const QRegularExpression portWord(QStringLiteral(R"(\bport\b\D{0,3}(\d{1,5})\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The URL form is tried first, then the word "port" with up to three non-digits before the
    // number, so "Port: 40123" gives 40123. A number outside 1 to 65535, such as 99999, is passed
    // over, and the result is 0 if neither pattern gives a valid one.
    for (const auto* re : {&listening, &portWord}) {
        const auto m = re->match(line);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const int port = m.captured(1).toInt(&ok);
        if (ok && port > 0 && port < 65536) return port;
    }
    return 0;
}

void EmbeddedServer::Start(const QString& binary, const QString& dataFolder) {
    const QString dir = QDir(dataFolder).filePath(QStringLiteral("server"));
    QDir().mkpath(dir);
    logPath_ = QDir(dir).filePath(QStringLiteral("mirvo-server.log"));
    log_.setFileName(logPath_);
    log_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    if (binary.isEmpty()) {
        // Queued, so failed is emitted from the event loop after Start has returned and not inside
        // the call.
        QMetaObject::invokeMethod(
            this, [this] { Fail(QStringLiteral("the server program mirvo-server was not found")); },
            Qt::QueuedConnection);
        return;
    }
#ifdef __linux__
    const pid_t parent = ::getpid();
    process_.setChildProcessModifier([parent] {
        // The child goes when this process dies, also when it crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come; a changed parent id
        // shows that case.
        if (::getppid() != parent) ::_exit(1);
    });
#endif
    binary_ = binary;
    dbPath_ = QDir(dir).filePath(QStringLiteral("mirvo-server.sqlite"));
    Launch(0);
}

void EmbeddedServer::Launch(int port) {
    process_.setProgram(binary_);
    process_.setArguments(
        QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--db"), dbPath_} +
        extraArguments_);
    timeout_.start(kStartTimeoutMillis);
    process_.start();
}

void EmbeddedServer::OnFinished(const QString& reason) {
    if (stopping_) return;
    if (!done_ || port_ == 0) {
        Fail(reason);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Restarts older than the window are forgotten. With restarts at 0, 10 and 20 s, a death at 30
    // s finds three and gives up, while one at 65 s drops the first, finds two and restarts.
    while (!restartTimes_.isEmpty() && now - restartTimes_.front() > kRestartWindowMillis)
        restartTimes_.removeFirst();
    if (restartTimes_.size() >= kMaxRestarts) {
        // done_ is still true from the last announcement, and Fail would return without a report
        // unless it is cleared.
        done_ = false;
        Fail(reason + QStringLiteral("; it stopped %1 times within a minute").arg(kMaxRestarts + 1));
        return;
    }
    restartTimes_.push_back(now);
    if (log_.isOpen()) {
        log_.write(
            ("mirvo-teenpatti: " + reason + "; starting it again on port " + QString::number(port_) + "\n")
                .toUtf8());
        log_.flush();
    }
    emit lost(reason);
    // From here the next announcement is a restart, and a failure to start is a failure.
    done_ = false;
    pending_.clear();
    QTimer::singleShot(kRestartDelayMillis, this, [this] {
        if (!stopping_) Launch(port_);
    });
}

void EmbeddedServer::OnOutput() {
    const QByteArray chunk = process_.readAll();
    if (chunk.isEmpty()) return;
    if (log_.isOpen()) {
        log_.write(chunk);
        log_.flush();
    }
    if (done_) return;
    pending_ += chunk;
    // Output without line ends must not grow the buffer for ever: past 65536 bytes only the last
    // 4096 are kept.
    if (pending_.size() > 64 * 1024) pending_ = pending_.right(4096);
    int nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(nl)).trimmed();
        pending_.remove(0, nl + 1);
        if (!line.isEmpty()) lastLine_ = line.left(300);
        if (const int port = ParsePort(line)) {
            done_ = true;
            timeout_.stop();
            if (port_ == 0) {
                port_ = port;
                baseUrl_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
                emit started(baseUrl_);
            } else {
                emit restarted(baseUrl_);
            }
            return;
        }
    }
}

void EmbeddedServer::Fail(const QString& reason) {
    if (done_) return;
    done_ = true;
    timeout_.stop();
    // The data received before the failure may hold the server's own reason.
    if (!pending_.trimmed().isEmpty()) lastLine_ = QString::fromUtf8(pending_.trimmed()).left(300);
    const QString full = lastLine_.isEmpty() ? reason : reason + " (" + lastLine_ + ")";
    if (log_.isOpen()) {
        log_.write(("mirvo-teenpatti: " + full + "\n").toUtf8());
        log_.flush();
    }
    emit failed(full);
}

void EmbeddedServer::Stop() {
    timeout_.stop();
    // Set before the state check: in the pause before a restart no process runs, and this flag
    // alone holds back the delayed Launch.
    stopping_ = true;
    if (process_.state() == QProcess::NotRunning) return;
    done_ = true;
    // Keeps the exit awaited below from reaching the finished handler.
    process_.disconnect(this);
    process_.terminate();
    if (!process_.waitForFinished(kStopTimeoutMillis)) {
        process_.kill();
        process_.waitForFinished(kStopTimeoutMillis);
    }
}

}  // namespace mirvo
