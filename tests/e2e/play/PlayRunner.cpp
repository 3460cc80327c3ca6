// A headless client that signs in as a guest and plays deals through PlayDriver:
//   mirvo-play-runner --server URL --guest NAME --play N [--variations] [--no-limit] [--seed S] [--timeout
//   SEC]
// Prints what happens to stdout; the exit code is 0 when every deal was played and the lobby came back.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <iostream>
#include <memory>

#include "PlayDriver.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtDevice.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/QtWebSocketTransport.h"
#include "mirvo/platform/testing/Fakes.h"

namespace {

using namespace mirvo;

// Client log lines go to stderr, so stdout carries only what the player sees.
class QuietLogger : public Logger {
  public:
    void Write(std::string_view line) override { std::cerr << line << '\n'; }
};

// std::endl flushes each line, so a process reading this output through a pipe sees it as soon as
// it is printed.
void Print(const std::string& line) {
    std::cout << line << std::endl;
}

}  // namespace

// Works in stages on one Qt event loop: the sign-in reply builds `app`, the frame timer builds
// `driver` once the lobby is ready, and the driver's end quits the loop. Bad options or an
// unreadable client configuration return 2 before that loop starts; a refused sign-in, a failed
// run or a timeout gives 1.
int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption serverOpt("server", "Game server address.", "URL");
    QCommandLineOption guestOpt("guest", "Sign in as a guest of this name.", "NAME");
    QCommandLineOption playOpt("play", "Deals to play.", "N", "1");
    QCommandLineOption variationsOpt("variations", "Play the variations game.");
    QCommandLineOption noLimitOpt("no-limit", "Play at a no-limit table.");
    QCommandLineOption seedOpt("seed", "Seed of the choice among the offered actions.", "S", "1");
    QCommandLineOption timeoutOpt("timeout", "Give up after this many seconds.", "SEC", "600");
    parser.addOptions({serverOpt, guestOpt, playOpt, variationsOpt, noLimitOpt, seedOpt, timeoutOpt});
    // Handles --help and unknown options by itself and ends the process there, so the code below
    // sees only options it knows.
    parser.process(qapp);

    const QUrl url(parser.value(serverOpt), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "http" || url.host().isEmpty()) {
        std::fprintf(stderr, "--server needs an http address, such as http://127.0.0.1:8080\n");
        return 2;
    }
    const std::string name = parser.value(guestOpt).toStdString();
    if (name.empty()) {
        std::fprintf(stderr, "--guest NAME is required\n");
        return 2;
    }
    bool ok = false;
    PlayDriver::Options options;
    options.deals = parser.value(playOpt).toInt(&ok);
    // `ok` catches text that is not a number, such as "abc"; the range check catches numbers such
    // as 0 or 100001.
    if (!ok || options.deals < 1 || options.deals > 100000) {
        std::fprintf(stderr, "--play needs a number of deals from 1 to 100000\n");
        return 2;
    }
    options.seed = parser.value(seedOpt).toUInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "--seed needs a whole number\n");
        return 2;
    }
    options.timeoutSeconds = parser.value(timeoutOpt).toDouble(&ok);
    if (!ok || options.timeoutSeconds <= 0) {
        std::fprintf(stderr, "--timeout needs a number of seconds\n");
        return 2;
    }
    options.mode = parser.isSet(variationsOpt) ? GameMode::VariationsDhamaal : GameMode::PureTeenPatti;
    options.limit = !parser.isSet(noLimitOpt);
    const std::string base = url.toString(QUrl::StripTrailingSlash).toStdString();

    QTemporaryDir dataDir;
    QtDevice::Options deviceOptions;
    deviceOptions.dataFolder = dataDir.path();
    deviceOptions.serverIsLoopback = true;
    QtDevice device(deviceOptions);
    QtClock clock;
    MainLoop loop(clock);
    QuietLogger logger;
    loop.onError = [&logger](const std::string& what) { logger.Write("Error in the main loop: " + what); };
    QtHttpClient http(loop);
    testing::MemoryStore store;

    std::string error;
    const std::string assets = MIRVO_ASSETS_DIR;
    auto config = ClientConfig::LoadFile(assets + "/config/client.json", &error);
    if (!config) {
        std::fprintf(stderr, "client configuration: %s\n", error.c_str());
        return 2;
    }
    // Both addresses replace what the configuration file holds, and must do so before the client
    // is built from `config`.
    config->serverURI = base;
    config->localURI = base;

    // Empty until their stage is reached; the frame handler tells the stages apart by testing
    // these two pointers.
    std::unique_ptr<ClientApplication> app;
    std::unique_ptr<PlayDriver> driver;
    int exitCode = 0;

    // Sign in as a guest, then start the client with the stored token as a returning user would.
    HttpRequest signIn;
    signIn.method = HttpRequest::Method::Post;
    signIn.url = base + "/ws/guestuser";
    // The time in milliseconds makes the id differ between runs that use the same name.
    signIn.form = {{"device_unique_id", "bot-" + name + "-" + std::to_string(clock.UtcMillis())},
                   {"username", name},
                   {"avatar", "GuestProfilePic_2"}};
    http.Send(signIn, [&](const HttpResponse& r) {
        // `data` and `user` point into `body`. Each lookup runs only if the one before it
        // succeeded, so a malformed reply ends as an empty token, not a null access.
        auto body = json::Parse(r.body);
        const Json* data = body ? json::Find(*body, "data") : nullptr;
        const Json* user = data ? json::Find(*data, "user") : nullptr;
        const std::string token = user ? json::Text(*user, "token") : "";
        // The reason is picked in order: the transport error, then the server's own message, then
        // the bare status. An accepted reply with status 200 that is not JSON prints "HTTP 200".
        if (!r.ok() || !body || !json::Bool(*body, "status") || token.empty()) {
            Print("failed: guest sign-in: " + (!r.ok() ? r.transportError
                                               : body  ? json::Text(*body, "message")
                                                       : "HTTP " + std::to_string(r.status)));
            exitCode = 1;
            qapp.quit();
            return;
        }
        // These keys have to be in the store before Start(), because the client is to find a
        // signed-in guest there.
        Set(store, keys::isDefaultAccessTokenSet, 1);
        Set(store, keys::myAccessToken, "Bearer " + token);
        Set(store, keys::userLastClickedBtnType, "guestBtn");
        Set(store, keys::isServerLive, 1);
        Set(store, keys::isDefaultServerSet, 1);
        CoreServices services{loop, store, device, http, logger, *config, assets};
        app = std::make_unique<ClientApplication>(services, QtWebSocketTransport::Factory());
        app->Start();
    });

    QTimer frame;
    frame.setInterval(5);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        // Ticks even while `app` is still empty, since the HTTP client that carries the sign-in
        // was built on this loop.
        loop.Tick();
        if (!app) return;
        GLOBALS& g = app->core.globals();
        // Runs once, as `driver` is set inside. The profile must have arrived because its name and
        // balance are printed, and `socketManager` is dereferenced below.
        if (!driver && app->lobby.IsShown() && !app->splash.IsShown() && g.isProfileDataSet &&
            g.currentScreenName == ScreenName::LobbyScreen && app->socketManager) {
            Print("signed in as " + g.myUserName + " (user " + std::to_string(g.myUserId) + "), balance " +
                  std::to_string(static_cast<long long>(g.myBalance)));
            driver = std::make_unique<PlayDriver>(app->core, app->lobby, app->table, *app->socketManager,
                                                  options, Print);
            driver->Start();
        }
        // Polled after every tick; stopping the timer keeps the client from advancing once the
        // result is known.
        if (driver && driver->done()) {
            exitCode = driver->failed() ? 1 : 0;
            frame.stop();
            qapp.quit();
        }
    });
    frame.start();
    // A backstop that also covers sign-in and loading, before any driver exists. The default of
    // 600 seconds gives 605000 ms; the driver is handed the 600 without the extra five seconds.
    QTimer::singleShot(static_cast<int>(options.timeoutSeconds * 1000) + 5000, &qapp, [&] {
        Print("failed: no progress");
        exitCode = 1;
        qapp.quit();
    });
    qapp.exec();
    // The driver was built on parts of `app`, so it has to go first; `app` then goes while the
    // loop, store and HTTP client it was given still exist.
    driver.reset();
    app.reset();
    return exitCode;
}
