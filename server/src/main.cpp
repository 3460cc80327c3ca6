// mirvo-server: the development game server (web service, social sign-in provider, admin commands).
#include "Util.h"
#include "mirvo/server/Admin.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/HttpFront.h"
#include "mirvo/server/WebService.h"
#include "mirvo/server/realtime/RealtimeServer.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <sodium.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <filesystem>
#include <iostream>

using namespace mirvo::server;

namespace {

QString DefaultConfigPath() {
    const QString nextToBinary = QCoreApplication::applicationDirPath() + "/config/default.json";
    if (QFileInfo::exists(nextToBinary)) return nextToBinary;
    // Installed: <prefix>/bin/mirvo-server reads <prefix>/share/mirvo-teenpatti/server/default.json.
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                              "/" MIRVO_INSTALLED_DATA_DIR "/server/default.json");
    if (QFileInfo::exists(installed)) return installed;
    return QStringLiteral(MIRVO_SERVER_CONFIG_DIR "/default.json");
}

// The result depends on the organization and application names, so main sets those before calling
// this. Only the path is built here; main creates the directory.
QString DefaultDbPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + "/.mirvo-server";
    return dir + "/mirvo-server.db";
}

const char* kDescription =
    "Mirvo Teen Patti development server.\n"
    "Serves the web service under /ws/, the simulated social sign-in provider under its configured prefix\n"
    "(default /graph/), the simulated ad network under /ads/, stored avatars under /avatars/, and keeps\n"
    "/socket.io/ for the real-time channels,\n"
    "all on one loopback port. Accounts and the chip ledger live in a SQLite database.\n\n"
    "The config file (JSON) is merged over the default config and holds: port, cipherKey (shared with the\n"
    "client), publicBaseUrl, passwordHash {opsLimit, memLimitKiB}, tokenLifetimeSeconds,\n"
    "tempPasswordLifetimeSeconds, maxBodyBytes, maxAvatarBytes, busyTimeoutMs, leaderboardSize, "
    "activityLimit,\n"
    "supportAddress, generalSettings (MAX_BLIND, LIMIT_BOOT, REDEEM_BONUS_CHIP_TIMING, ...),\n"
    "privateTablePotLevels [{boot, bet, pot}], variations [...], socialProvider {pathPrefix,\n"
    "tokenLifetimeSeconds, users, friendships} and adNetwork {appId, units, answer, videoSeconds,\n"
    "creatives} and pushService {appId} and front {headerTimeoutMs, idleTimeoutMs,\n"
    "maxConnectionsPerAddress, eventsPerSecond, eventBurst, chatPerSecond, chatBurst, "
    "refusalLogIntervalMs}.\n\n"
    "Admin: mirvo-server admin [--db FILE] [--config FILE] <command>\n";

}  // namespace

int main(int argc, char** argv) {
    // Must exist before DefaultConfigPath(), because applicationDirPath() needs the application
    // object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Mirvo");
    QCoreApplication::setApplicationName("mirvo-server");
    QCoreApplication::setApplicationVersion(MIRVO_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription) + QString::fromUtf8(AdminUsage()));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption portOpt("port", "Port on 127.0.0.1 (0 picks a free one and prints it).", "port");
    QCommandLineOption dbOpt("db", "SQLite database file (default: " + DefaultDbPath() + ").", "file");
    QCommandLineOption configOpt("config", "Config file merged over " + DefaultConfigPath() + ".", "file");
    QCommandLineOption readOnlyOpt("read-only", "Open the database read-only (every write is refused).");
    QCommandLineOption benchEchoOpt("bench-echo", "Answer the \"benchEcho\" event (load benchmarks only).");
    QCommandLineOption unfairOpt("unfair-test",
                                 "Deal from another seed than the one committed to (tests only).");
    // The options are shared with admin mode: Qt also recognises them after positional arguments,
    // so "admin --db x.db" selects the database just as "--db x.db admin" does.
    parser.addOptions({portOpt, dbOpt, configOpt, readOnlyOpt, benchEchoOpt, unfairOpt});
    parser.addPositionalArgument("admin", "Run an admin command instead of the server.", "[admin <command>]");
    // Ends the process itself for --help, --version and any option not registered above, so
    // nothing below runs in those cases.
    parser.process(app);

    // A return of 1 means the library was already initialised and is fine; only a negative value
    // is a failure.
    if (sodium_init() < 0) {
        std::cerr << "cannot initialise libsodium\n";
        return 1;
    }

    // Order matters: the default file comes first so that a --config file is merged over it and
    // needs to hold only the values it changes.
    std::vector<std::string> files{DefaultConfigPath().toStdString()};
    if (parser.isSet(configOpt)) files.push_back(parser.value(configOpt).toStdString());
    std::string error;
    auto config = ServerConfig::Load(files, &error);
    if (!config) {
        std::cerr << "config: " << error << "\n";
        return 1;
    }

    const QString dbPath = parser.isSet(dbOpt) ? parser.value(dbOpt) : DefaultDbPath();
    // SQLite creates a missing database file but not its parent directories.
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    Database::Options dbOptions;
    dbOptions.path = dbPath.toStdString();
    dbOptions.busyTimeoutMs = config->busyTimeoutMs;
    dbOptions.maxPages = config->databaseMaxPages;
    // Applies to admin commands as well, since they use this same handle.
    dbOptions.readOnly = parser.isSet(readOnlyOpt);
    auto db = Database::Open(dbOptions, &error);
    if (!db) {
        std::cerr << "database: " << error << "\n";
        return 1;
    }

    const QStringList positional = parser.positionalArguments();
    // Branches off before the refund step below, so running an admin command does not return the
    // stakes of open deals.
    if (!positional.isEmpty()) {
        if (positional.first() != "admin") {
            std::cerr << "unknown command " << positional.first().toStdString() << "; see --help\n";
            return 2;
        }
        std::vector<std::string> args;
        // Starts at 1 to drop the word "admin" itself: "admin foo 5" passes {"foo", "5"}.
        for (qsizetype i = 1; i < positional.size(); ++i) args.push_back(positional[i].toStdString());
        return RunAdminCommand(*db, *config, args, std::cout, std::cerr);
    }

    int port = config->port;
    if (parser.isSet(portOpt)) {
        bool ok = false;
        port = parser.value(portOpt).toInt(&ok);
        // Both tests are needed: "abc" clears ok, while "70000" parses well and fails only the
        // range check. 0 is allowed and asks for a free port.
        if (!ok || port < 0 || port > 65535) {
            std::cerr << "--port needs a number from 0 to 65535\n";
            return 2;
        }
    }

    SystemClock clock;
    // Avatars sit beside the database, so --db /data/x.db stores them in /data/avatars.
    const auto avatarDir = std::filesystem::path(dbOptions.path).parent_path() / "avatars";
    WebService service(*config, *db, clock, avatarDir);
    // Tables live in memory: the stakes of deals a stop or crash cut off go back before anything is dealt.
    if (!db->ReadOnly()) {
        try {
            // Logs one line per deal, for example "refunded R (open deal 7): user 3 500 user 9
            // gone, not refunded".
            for (const auto& deal : service.ledger().RefundOpenDeals()) {
                std::string line =
                    "refunded " + deal.ref + " (open deal " + std::to_string(deal.dealId) + "):";
                for (const auto& [user, chips] : deal.refunds)
                    line += " user " + std::to_string(user) + " " + std::to_string(chips);
                if (deal.refunds.empty()) line += " no stakes";
                for (auto user : deal.unpaid) line += " user " + std::to_string(user) + " gone, not refunded";
                Log(line);
            }
        } catch (const DbError& e) {
            std::cerr << "database: cannot return the stakes of interrupted deals: " << e.what() << "\n";
            return 1;
        }
    }
    std::string frontError;
    const auto frontSettings = FrontSettings::FromConfig(*config, &frontError);
    if (!frontSettings) {
        std::cerr << "config: " << frontError << "\n";
        return 1;
    }
    // One thread runs the sockets, the game and its timers.
    boost::asio::io_context io(1);
    // post() queues the call and never runs it inline, so it executes on the thread inside
    // io.run(), in turn with the socket and timer handlers.
    service.SetLoopPost([&io](std::function<void()> call) { boost::asio::post(io, std::move(call)); });
    HttpFront front(io, service, config->maxBodyBytes, *frontSettings);
    std::string realtimeError;
    auto realtimeSettings = mirvo::server::game::RealtimeSettings::FromConfig(*config, &realtimeError);
    if (parser.isSet(unfairOpt)) realtimeSettings.unfairTest = true;
    // The settings come back even on failure, so the error text is what decides, unlike the front
    // settings above.
    if (!realtimeError.empty()) {
        std::cerr << "config: " << realtimeError << "\n";
        return 1;
    }
    mirvo::server::game::AsioScheduler scheduler(io, realtimeSettings.timeScale);
    mirvo::server::realtime::RealtimeServer realtime(io, realtimeSettings, *config, service, *db, clock,
                                                     scheduler,
                                                     {parser.isSet(benchEchoOpt), 1000, *frontSettings});
    realtime.Attach(front);
    // Returns the port really bound, which differs from the requested one when that was 0.
    const std::uint16_t bound = front.ListenLoopback(static_cast<std::uint16_t>(port));
    if (bound == 0) return 1;
    service.SetBaseUrl(config->publicBaseUrl.empty() ? "http://127.0.0.1:" + std::to_string(bound)
                                                     : config->publicBaseUrl);

    boost::asio::signal_set stopSignals(io, SIGTERM, SIGINT);
    stopSignals.async_wait([&io](const boost::system::error_code& ec, int) {
        // An error code means the wait was cancelled, not that a signal arrived.
        if (ec) return;
        Log("stopping");
        io.stop();
    });
    // A client that goes away mid-write must not end the server.
    std::signal(SIGPIPE, SIG_IGN);

    std::string configLine = "config";
    for (const auto& file : files) configLine += " " + file;
    Log(configLine);
    Log("database " + dbOptions.path + " (schema " + std::to_string(db->SchemaVersion()) + ")" +
        (db->ReadOnly() ? ", read-only: every write is refused" : ""));
    // Printed once the port is bound, and std::endl flushes, so a launcher reading a pipe can
    // learn the port chosen for --port 0 at once.
    std::cout << "mirvo-server listening on http://127.0.0.1:" << bound << " port " << bound << std::endl;
    // Blocks until the signal handler calls io.stop(); the pending signal wait counts as work, so
    // an idle server keeps running. Handlers still queued at the stop are not run.
    io.run();
    return 0;
}
