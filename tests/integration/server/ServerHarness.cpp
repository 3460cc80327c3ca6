/*
 * Starts the real server binary as a child process and talks to it over HTTP, so that tests see it
 * as a client would. Start writes a config file, launches the process and learns the port from its
 * standard output; the request methods then build on that port and block until the reply is in.
 * Standard error is collected over the object's whole life, including across restarts. Separate
 * helpers run one-off server commands, read a balance through the admin listing and encrypt
 * passwords with the client's key.
 */
#include "ServerHarness.h"

#include "mirvo/cipher/AesCryptor.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <fstream>
#include <sstream>

namespace mirvo::testing {

namespace {
constexpr int kRequestTimeoutMs = 15000;
// Start applies this limit twice, once for launching the process and once for the port line, so it
// can take up to 30 seconds.
constexpr int kStartTimeoutMs = 15000;
}  // namespace

void EnsureApp() {
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must be static and not locals.
    static int argc = 1;
    static char name[] = "server_integration_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Only stores the settings; nothing runs until Start. The application object is made here because
// the process and network classes rely on it.
ServerProcess::ServerProcess(QString dir, Json configOverride, QStringList extraArgs)
    : dir(std::move(dir)), configOverride(std::move(configOverride)), extraArgs(std::move(extraArgs)) {
    EnsureApp();
}

// Ends the child even when a test returns early on a failed assertion.
ServerProcess::~ServerProcess() {
    Stop();
}

// Asks for the port the last run reported, so addresses that clients already hold stay valid after
// the restart.
bool ServerProcess::Restart() {
    Stop();
    wantedPort = portNumber;
    return Start();
}

bool ServerProcess::Start() {
    // The low hashing cost and short busy timeout keep tests quick.
    Json config = {{"passwordHash", {{"opsLimit", 1}, {"memLimitKiB", 64}}}, {"busyTimeoutMs", 200}};
    // Overrides replace whole top-level keys and are not merged deeper: passing passwordHash with
    // only opsLimit drops memLimitKiB.
    for (auto it = configOverride.begin(); it != configOverride.end(); ++it) config[it.key()] = it.value();
    const QString configPath = dir + "/override.json";
    {
        // The enclosing block closes the stream, so the file is fully written before the server
        // reads it.
        std::ofstream out(configPath.toStdString());
        out << config.dump(2);
    }
    process = std::make_unique<QProcess>();
    process->setProgram(MIRVO_SERVER_BIN);
    process->setArguments(
        QStringList{"--port", QString::number(wantedPort), "--db", DbPath(), "--config", configPath} +
        extraArgs);
    process->start();
    if (!process->waitForStarted(kStartTimeoutMs)) return false;
    QByteArray out;
    QDeadlineTimer deadline(kStartTimeoutMs);
    static const QRegularExpression portLine("port (\\d+)");
    while (!deadline.hasExpired()) {
        // Short waits let the loop notice the deadline or an exited child soon. Standard error is
        // drained as well, so the failure message below can show it.
        process->waitForReadyRead(100);
        out += process->readAllStandardOutput();
        stderrText += process->readAllStandardError();
        auto m = portLine.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            portNumber = m.captured(1).toInt();
            return true;
        }
        // Checked after the output has been read and matched, so a child that has exited ends the
        // wait at once instead of using up the deadline.
        if (process->state() == QProcess::NotRunning) break;
    }
    ADD_FAILURE() << "server did not start: " << stderrText.toStdString();
    return false;
}

// Asks the server to end and gives it 10 seconds before killing it. Its remaining error output
// must be saved before the process object is destroyed. Does nothing when no process is held.
void ServerProcess::Stop() {
    if (!process) return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    stderrText += process->readAllStandardError();
    process.reset();
}

// Kills the process without asking first, so the server gets no chance to run its shutdown steps;
// use it to test recovery after a sudden end.
void ServerProcess::Crash() {
    if (!process) return;
    process->kill();
    process->waitForFinished(5000);
    stderrText += process->readAllStandardError();
    process.reset();
}

bool ServerProcess::Running() const {
    return process && process->state() == QProcess::Running;
}

// Waits until standard error has been quiet for 100 ms, so that lines still on their way are
// included. The channel is switched because waitForReadyRead watches only the current one. Works
// after Stop or Crash too, from the text saved there.
std::string ServerProcess::Log() {
    if (process) {
        process->setReadChannel(QProcess::StandardError);
        while (process->waitForReadyRead(100)) {
        }
        stderrText += process->readAllStandardError();
    }
    return stderrText.toStdString();
}

namespace {

// Turns an asynchronous reply into a blocking call by running a local event loop. On a timeout the
// watchdog aborts the reply, which also emits finished and so ends the loop; the failure is
// reported at the end.
HttpResult Run(QNetworkAccessManager& nam, QNetworkReply* reply) {
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    watchdog.start(kRequestTimeoutMs);
    // A reply that is already finished will not emit the signal again, so entering the loop would
    // wait for something that has passed.
    if (!reply->isFinished()) loop.exec();
    HttpResult r;
    // Stays 0 when no HTTP response arrived, as after a refused connection; networkError then
    // tells why.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.networkError = reply->error();
    r.body = reply->readAll();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Parsing without exceptions lets pages that are not JSON through: json becomes null and the
    // text remains in body.
    r.json = Json::parse(r.body.toStdString(), nullptr, false);
    if (r.json.is_discarded()) r.json = nullptr;
    reply->deleteLater();
    (void)nam;
    EXPECT_FALSE(timedOut) << "request timed out";
    return r;
}

QNetworkAccessManager& Nam() {
    static QNetworkAccessManager* nam = [] {
        auto* n = new QNetworkAccessManager();
        // Redirects are not followed, so a test sees the 3xx status itself and not the page it
        // leads to.
        n->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return n;
    }();
    return *nam;
}

}  // namespace

HttpResult ServerProcess::Get(const std::string& path, const std::string& token) {
    QNetworkRequest req(QUrl(QString::fromStdString(base() + path)));
    // With an empty token the header is left out altogether, which gives an anonymous request.
    if (!token.empty()) req.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + token));
    return Run(Nam(), Nam().get(req));
}

HttpResult ServerProcess::Post(const std::string& path, const Fields& fields, const std::string& token) {
    return PostRaw(path, FormEncode(fields), "application/x-www-form-urlencoded",
                   token.empty() ? "" : "Bearer " + token);
}

// Sends the authorization text exactly as given, whereas Post puts "Bearer " before its token.
// Tests can therefore send other schemes, content types or malformed bodies.
HttpResult ServerProcess::PostRaw(const std::string& path, const QByteArray& body,
                                  const QByteArray& contentType, const std::string& authorization) {
    QNetworkRequest req(QUrl(QString::fromStdString(base() + path)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!authorization.empty()) req.setRawHeader("Authorization", QByteArray::fromStdString(authorization));
    return Run(Nam(), Nam().post(req, body));
}

// Runs the binary to its end and returns the exit code with standard output followed by standard
// error, not interleaved as they were written. A timeout records a test failure and returns -1
// with no text.
std::pair<int, std::string> RunServerCommand(const QStringList& args, int timeoutMs) {
    EnsureApp();
    QProcess p;
    p.start(MIRVO_SERVER_BIN, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "command timed out";
        return {-1, {}};
    }
    return {p.exitCode(), (p.readAllStandardOutput() + p.readAllStandardError()).toStdString()};
}

long long AdminBalance(const QString& dbPath, long long userId) {
    auto [code, out] = RunServerCommand({"--db", dbPath, "--", "admin", "users"});
    EXPECT_EQ(code, 0) << out;
    for (const QString& line : QString::fromStdString(out).split('\n')) {
        // The first column is the user id and the sixth the balance. Shorter lines are skipped,
        // and text that is not a number reads as 0, so a heading cannot match a real id.
        const QStringList cols = line.split('\t');
        if (cols.size() >= 6 && cols[0].toLongLong() == userId) return cols[5].toLongLong();
    }
    ADD_FAILURE() << "user " << userId << " not listed:\n" << out;
    return -1;
}

// Names and values are percent-encoded, so an & or = inside them cannot be taken for a separator:
// a field a with the value "x y&z" becomes a=x%20y%26z.
QByteArray FormEncode(const Fields& fields) {
    QByteArray out;
    for (const auto& [k, v] : fields) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(QString::fromStdString(k)) + '=' +
               QUrl::toPercentEncoding(QString::fromStdString(v));
    }
    return out;
}

// Reads the key from the client's own config file, so the tests encrypt with what the client
// ships. A missing file or key throws here.
std::string ClientCipherKey() {
    std::ifstream in(MIRVO_SOURCE_DIR "/assets/config/client.json");
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str()).at("cipherKey").get<std::string>();
}

std::string ClientEncrypt(const std::string& password) {
    auto key = AesCryptor::ParseKey(ClientCipherKey());
    EXPECT_TRUE(key.has_value());
    return AesCryptor(*key).Encrypt(password);
}

}  // namespace mirvo::testing
