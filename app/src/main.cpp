// The desktop client. Without --server it runs the development server as a child process on a free loopback
// port and talks to it.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include <unistd.h>

#include "EmbeddedServer.h"
#include "InstallPaths.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/Layout.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/qt/PictureSaver.h"
#include "mirvo/platform/qt/QtAudioChannel.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtDevice.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/qt/QtNotificationPresenter.h"
#include "mirvo/platform/qt/QtPictureService.h"
#include "mirvo/platform/qt/QtShareBackend.h"
#include "mirvo/platform/qt/QtWebSocketTransport.h"
#include "mirvo/platform/qt/SqliteHandHistory.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace {

using namespace mirvo;

// Carries a signal from OnSignal into the event loop: the handler writes to the second end, and a
// socket notifier in main watches the first. Both stay -1 until pipe() succeeds, and the handlers
// are installed only after that.
int g_signalPipe[2] = {-1, -1};
QtMessageHandler g_previousHandler = nullptr;

// Qt notes every font of the fallback list that lacks a script's shaping tables; the next font in the list
// shapes the text, so these notes are noise.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("OpenType support missing"))) return;
    if (g_previousHandler) g_previousHandler(type, context, message);
}

// A signal handler may call only async-signal-safe functions. write() is one of them, while
// quitting the Qt application from here is not allowed, so that is left to the notifier.
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

QString AssetsDir() {
    return FindDataDirs().assets;
}

QString GeneratedAssetsDir() {
    return FindDataDirs().generated;
}

// --help, -h, -?, --help-all, --version or -v before any "--".
bool AsksForHelpOrVersion(int argc, char** argv) {
    // The raw arguments are scanned because the answer is needed before an application object
    // exists, and its kind depends on the answer. After "--" everything is positional, so a "-h"
    // there does not count.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") return false;
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

// The table's screenshots: an album is a subfolder of the user's pictures folder.
class WindowScreenSaver : public ScreenSaver {
  public:
    explicit WindowScreenSaver(GameWindow& window) : saver_(window) {}
    std::string SaveScreenshot(const std::string& album, const std::string& name,
                               std::string* error) override {
        return saver_.SaveWindow(album, name, error);
    }

  private:
    PictureSaver saver_;
};

// Everything the running client needs, built once the server address is known.
struct Session {
    // The application works on the store, so the store is declared first: members are destroyed in
    // reverse order, and the application goes before it.
    std::unique_ptr<qt::SqliteSettingsStore> store;
    std::unique_ptr<ClientApplication> app;
};

}  // namespace

// Options are checked first, and a bad value returns 2 before the window exists. Then come the
// services, the window with its loader, and startClient, which runs from the event loop once a
// server address is known. After exec() the parts are taken down in a fixed order.
int main(int argc, char** argv) {
    // The version needs no display (a terminal without one, a package check).
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("mirvo-teenpatti %s\n", MIRVO_VERSION);
            return 0;
        }
    }
    // The handler that was active before is kept, so that FilterQtMessages can pass on what it
    // does not drop.
    g_previousHandler = qInstallMessageHandler(FilterQtMessages);
    QCoreApplication::setApplicationName(QStringLiteral("MirvoTeenPatti"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRVO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(MIRVO_APP_ID));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Mirvo Teen Patti. Without --server the development server is started on a free loopback port, with "
        "its database in the data folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption serverOpt("server", "Use the game server at URL instead of starting one.", "URL");
    QCommandLineOption langOpt("lang", "Screen language: en, hd or guj (stored like the user's choice).",
                               "code");
    QCommandLineOption dataOpt("data-dir", "Folder for settings, device id and the embedded server's files.",
                               "dir");
    QCommandLineOption shotOpt("screenshot", "Save a PNG of the window to PATH and quit (see --after).",
                               "PATH");
    QCommandLineOption afterOpt("after", "Seconds after start for --screenshot (default 5).", "SECONDS", "5");
    QCommandLineOption offlineOpt("offline", "Act as if the device had no network.");
    QCommandLineOption widthOpt("screen-width",
                                "Adapt the layouts as on a phone screen this many pixels wide.", "pixels");
    QCommandLineOption sizeOpt("window-size", "Window size WxH (default 1280x720).", "WxH");
    QCommandLineOption devOpt("dev",
                              "Show the developer's tools (the launch screen's live/local server switch).");
    parser.addOptions(
        {serverOpt, langOpt, dataOpt, shotOpt, afterOpt, offlineOpt, widthOpt, sizeOpt, devOpt});
    // Help and the version need no display: they are answered before the window's application exists.
    if (AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication plain(argc, argv);
        // process() prints the answer and ends the program itself in the usual case, so the return
        // after it is a fallback.
        parser.process(plain);
        return 0;
    }
    QApplication qapp(argc, argv);
    parser.process(qapp);

    QString serverUrl;
    if (parser.isSet(serverOpt)) {
        const QUrl url(parser.value(serverOpt), QUrl::StrictMode);
        // The scheme has to be written out: "localhost:8080" is refused, because localhost is then
        // read as the scheme.
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
            std::fprintf(stderr, "--server needs an http or https address, such as http://127.0.0.1:8080\n");
            return 2;
        }
        // A path such as /game/ becomes /game.
        serverUrl = url.toString(QUrl::StripTrailingSlash);
    }
    QString lang;
    if (parser.isSet(langOpt)) {
        // Only checked here. It is stored by startClient, as the settings store is not open yet.
        lang = parser.value(langOpt);
        if (lang != "en" && lang != "hd" && lang != "guj") {
            std::fprintf(stderr, "--lang must be en, hd or guj\n");
            return 2;
        }
    }
    double after = 5;
    // The delay is read only together with --screenshot. Its limit of 3600 s is 3600000 ms, which
    // fits the int the timer takes.
    if (parser.isSet(shotOpt)) {
        bool ok = false;
        after = parser.value(afterOpt).toDouble(&ok);
        if (!ok || after < 0 || after > 3600) {
            std::fprintf(stderr, "--after needs a number of seconds from 0 to 3600\n");
            return 2;
        }
    }
    // 0 stands for no adaptation, which is why the option itself has to be positive.
    int screenWidth = 0;
    if (parser.isSet(widthOpt)) {
        bool ok = false;
        screenWidth = parser.value(widthOpt).toInt(&ok);
        if (!ok || screenWidth <= 0) {
            std::fprintf(stderr, "--screen-width needs a positive number of pixels\n");
            return 2;
        }
    }
    QSize windowSize(GameWindow::kStageWidth, GameWindow::kStageHeight);
    if (parser.isSet(sizeOpt)) {
        const QStringList wh = parser.value(sizeOpt).split('x');
        bool okW = false, okH = false;
        // "1280x720" splits into two numbers. With any other count of parts, such as "1280" alone,
        // okW and okH stay false and the check below refuses the value.
        if (wh.size() == 2) windowSize = QSize(wh[0].toInt(&okW), wh[1].toInt(&okH));
        if (!okW || !okH || windowSize.width() < 100 || windowSize.height() < 100) {
            std::fprintf(stderr, "--window-size needs WxH, such as 1280x720\n");
            return 2;
        }
    }

    QtDevice::Options deviceOptions;
    deviceOptions.dataFolder = parser.value(dataOpt);
    deviceOptions.version = MIRVO_VERSION;
    deviceOptions.forceOffline = parser.isSet(offlineOpt);
    // The objects from here on are declared in order of use: the loop takes the clock, and the
    // window takes the assets, the loop and the device. Locals are destroyed in reverse, so each
    // outlives those built on it; keep that order when adding one.
    QtDevice device(deviceOptions);

    QtClock clock;
    MainLoop loop(clock);
    StderrLogger logger;
    loop.onError = [&logger](const std::string& what) { logger.Write("Error in the main loop: " + what); };
    QtHttpClient http(loop);

    const QString assetsDir = AssetsDir();
    AssetLibrary assets(GeneratedAssetsDir(), assetsDir + "/layouts");
    logger.Write("Data: " + assetsDir.toStdString() + ", art: " + assets.generatedDir().toStdString());
    GameWindow window(assets, loop, device);
    window.setWindowTitle(QStringLiteral("Mirvo Teen Patti"));
    window.resize(windowSize);
    device.SetAttentionWindow(&window);
    QtAudioChannel audio(logger);

    // The loader shows progress until the client is up, and a start-up failure if there is one.
    std::string loaderError;
    Element::Ptr loader = LoadLayoutFile((assetsDir + "/layouts/loader.json").toStdString(), &loaderError);
    if (!loader) {
        logger.Write("Layout not loaded: " + loaderError);
        // A bare element stands in, so the window still has a stage. The lookups below can then
        // give null, which is why their results are checked, and a failure is still written to the
        // log.
        loader = Element::Create("Loader");
    }
    Element* progress = loader->Find("progressBar");
    Element* status = loader->Find("loaderStatusText");
    // The bar stands at 0.1 once the loader is on the stage, at 0.3 when the embedded server is
    // being started and at 0.6 when startClient begins. With --server it goes from 0.1 straight to
    // 0.6.
    auto setProgress = [progress](float f) {
        if (progress) progress->Image().fillAmount = f;
    };
    bool failed = false;
    // Logs the text first, then swaps the progress bar for the status box. Setting failed also
    // lets the back key quit, through the tick handler below.
    auto showFailure = [&](const QString& text) {
        failed = true;
        logger.Write(text.toStdString());
        if (status) status->SetText(text.toStdString());
        if (Element* box = loader->Find("loaderStatusBox")) box->SetActive(true);
        if (Element* bar = loader->Find("progressBarBox")) bar->SetActive(false);
    };
    window.SetStage(loader);
    setProgress(0.1f);
    // With nothing else running, the back key leaves a start-up failure.
    window.SetBeforeTick([&] {
        // The key press is taken only after a failure; the order of the two conditions keeps this
        // handler from using it up before that.
        if (failed && device.TakeBackKeyPress()) device.Quit();
    });

    // These helpers are declared before session because the application is given pointers to them;
    // in this order they are destroyed after it.
    std::unique_ptr<WindowScreenSaver> screenSaver;
    QtNotificationPresenter notifications(window);
    QtShareBackend shareBackend(assets);
    QtPictureService pictures(loop, &window);
    Session session;
    // Another application in front (a call on a phone) closes the table's panels.
    QObject::connect(&qapp, &QGuiApplication::applicationStateChanged, &qapp,
                     [&session](Qt::ApplicationState st) {
                         // The state can change while the loader is still showing, before there is
                         // an application to tell.
                         if (!session.app) return;
                         // The table is told only of the loss of focus, while the next call passes
                         // on both directions.
                         if (st != Qt::ApplicationActive) session.app->table.OnApplicationFocus(false);
                         session.app->facebookManager.OnApplicationPause(st != Qt::ApplicationActive);
                     });
    // Builds the client for one server address. It runs once: either from the timer for --server
    // or from the started signal, which EmbeddedServer emits for the first announcement only, a
    // restart having its own signal. When the configuration or the settings store cannot be opened
    // it returns early, with the loader still on the stage showing the reason.
    auto startClient = [&](const QString& baseUrl) {
        setProgress(0.6f);
        std::string error;
        const std::string assetsPath = assetsDir.toStdString();
        auto config = ClientConfig::LoadFile(assetsPath + "/config/client.json", &error);
        if (!config) {
            showFailure(QStringLiteral("The client configuration cannot be used: %1")
                            .arg(QString::fromStdString(error)));
            return;
        }
        // The option can only switch the tools on; without it the value from the configuration
        // stays.
        if (parser.isSet(devOpt)) config->developmentTools = true;
        // Both addresses are replaced, so the client talks to the given server whatever
        // client.json holds.
        config->serverURI = baseUrl.toStdString();
        config->localURI = baseUrl.toStdString();
        const std::string storePath = device.DataFolder() + "/settings.sqlite";
        session.store = qt::SqliteSettingsStore::Open(storePath, &error);
        if (!session.store) {
            showFailure(QStringLiteral("The settings file %1 cannot be opened: %2")
                            .arg(QString::fromStdString(storePath), QString::fromStdString(error)));
            return;
        }
        // Written before the application is built on this store, so that the choice is already
        // there when it starts.
        if (!lang.isEmpty()) {
            Set(*session.store, keys::isDefaultLanguageSet, 1);
            Set(*session.store, keys::myLangCode, lang.toStdString());
        }
        device.SetServerIsLoopback(QUrl(baseUrl).host() == "127.0.0.1" ||
                                   QUrl(baseUrl).host() == "localhost");
        CoreServices services{loop, *session.store, device, http, logger, *config, assetsPath};
        session.app = std::make_unique<ClientApplication>(services, QtWebSocketTransport::Factory());
        session.app->UseHandHistory(
            qt::SqliteHandHistory::Open(qt::SqliteHandHistory::PathBeside(storePath),
                                        [&logger](const std::string& line) { logger.Write(line); }));
        GLOBALS* globals = &session.app->core.globals();
        // The result points into the application's own map, or is null for an unknown name. The
        // lambda holds a plain pointer to the globals, so the source has to be cleared before the
        // application is destroyed.
        assets.SetPictureSource([globals](const std::string& name) -> const std::string* {
            auto it = globals->downloadedPictures.find(name);
            return it == globals->downloadedPictures.end() ? nullptr : &it->second;
        });
        if (screenWidth > 0) session.app->AdaptToScreenWidth(screenWidth);
        session.app->soundManager.SetChannel(&audio, (GeneratedAssetsDir() + "/sounds").toStdString());
        window.SetStage(session.app->stage);
        // Holds a plain pointer to the application as well, and is cleared at the end of main for
        // the same reason.
        window.SetKeyHandler([app = session.app.get()](const KeyEvent& e) { return app->keyboard.OnKey(e); });
        screenSaver = std::make_unique<WindowScreenSaver>(window);
        session.app->table.SetScreenSaver(screenSaver.get());
        session.app->pushService->presenter = &notifications;
        session.app->shareChooser->backend = &shareBackend;
        session.app->galleryManager.pictures = &pictures;
        session.app->stage->AddChild(notifications.root());
        // Comes last, when the sound channel, screen saver, notification presenter, share backend
        // and picture service are all in place.
        session.app->Start();
    };

    EmbeddedServer server;
    if (!serverUrl.isEmpty()) {
        // Deferred to the event loop, so the window is up with its loader before the client is
        // built. The embedded server's signals arrive from the loop too, so both ways run
        // startClient under the same conditions.
        QTimer::singleShot(0, &window, [&] { startClient(serverUrl); });
    } else {
        QObject::connect(&server, &EmbeddedServer::started, &window,
                         [&](const QString& url) { startClient(url); });
        QObject::connect(&server, &EmbeddedServer::failed, &window, [&](const QString& reason) {
            showFailure(QStringLiteral("The game server could not be started: %1.\nServer log: %2")
                            .arg(reason, server.logPath()));
        });
        setProgress(0.3f);
        server.Start(EmbeddedServer::FindBinary(), QString::fromStdString(device.DataFolder()));
    }

    // If the pipe cannot be made, both signals keep their default action. With it, a signal makes
    // exec() return, so the shutdown below still runs and stops the server. One that arrives
    // before exec() leaves its byte in the pipe and is answered once the loop runs.
    if (::pipe(g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &qapp);
        QObject::connect(notifier, &QSocketNotifier::activated, &qapp, [] { QCoreApplication::quit(); });
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
    }

    int exitCode = 0;
    if (parser.isSet(shotOpt)) {
        const QString path = parser.value(shotOpt);
        // The path is copied because it belongs to this block, which has ended when the timer
        // fires; the other captures live until main returns. A delay of 1.5 s becomes 1500 ms.
        QTimer::singleShot(static_cast<int>(after * 1000), &window, [&, path] {
            window.Frame();
            const QImage shot = window.Capture();
            if (shot.isNull() || !shot.save(path, "PNG")) {
                std::fprintf(stderr, "cannot save the screenshot to %s\n", qPrintable(path));
                // The program still quits after a failed save, and this code reports it to the
                // caller.
                exitCode = 1;
            }
            QCoreApplication::quit();
        });
    }

    window.show();
    window.StartFrames();
    const int rc = qapp.exec();
    // Frames stop first, then the window and the assets let go of the stage, key handler and
    // picture source that belong to the application. Only then is the application destroyed, and
    // the server is stopped after its client is gone.
    window.StopFrames();
    window.SetStage(nullptr);
    window.SetKeyHandler(nullptr);
    assets.SetPictureSource(nullptr);
    session.app.reset();
    // With --server nothing was started, and Stop returns without waiting.
    server.Stop();
    // A failed screenshot takes precedence over the event loop's own result.
    return exitCode != 0 ? exitCode : rc;
}
