#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mirvo::testing {

using Json = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The process-wide QCoreApplication the network classes need.
void EnsureApp();

struct HttpResult {
    int status = 0;        // HTTP status, 0 when the transfer failed
    int networkError = 0;  // QNetworkReply::NetworkError
    QByteArray body;
    QByteArray contentType;
    Json json;  // parsed body, or null

    bool ok() const { return json.is_object() && json.value("status", false) == true; }
    std::string message() const {
        return json.is_object() ? json.value("message", std::string()) : std::string();
    }
    const Json& data() const { return json.at("data"); }
};

// A real mirvo-server process on a free loopback port with its own database.
class ServerProcess {
  public:
    // `configOverride` is merged over the default config; password hashing is made cheap for tests.
    explicit ServerProcess(QString dir, Json configOverride = Json::object(), QStringList extraArgs = {});
    ~ServerProcess();

    bool Start();
    // Starts again on the same port and database, after Stop or Crash (a no-op Stop when still running).
    bool Restart();
    void Stop();
    void Crash();  // SIGKILL: no chance to close anything
    bool Running() const;
    int port() const { return portNumber; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(portNumber); }
    QString DbPath() const { return dir + "/server.db"; }
    std::string Log();  // everything the server wrote to stderr so far

    HttpResult Get(const std::string& path, const std::string& token = {});
    HttpResult Post(const std::string& path, const Fields& fields, const std::string& token = {});
    HttpResult PostRaw(const std::string& path, const QByteArray& body, const QByteArray& contentType,
                       const std::string& authorization = {});

  private:
    QString dir;
    Json configOverride;
    QStringList extraArgs;
    std::unique_ptr<QProcess> process;
    int portNumber = 0;
    int wantedPort = 0;  // 0: a free port
    QByteArray stderrText;
};

// Runs `mirvo-server` with the arguments to its end; returns {exit code, stdout}.
std::pair<int, std::string> RunServerCommand(const QStringList& args, int timeoutMs = 20000);

// A user's balance as `mirvo-server admin users` lists it; fails the test when the user is not listed.
long long AdminBalance(const QString& dbPath, long long userId);

QByteArray FormEncode(const Fields& fields);
// The password as the client sends it: encrypted with the client's cipher key from assets/config/client.json.
std::string ClientEncrypt(const std::string& password);
std::string ClientCipherKey();

}  // namespace mirvo::testing
