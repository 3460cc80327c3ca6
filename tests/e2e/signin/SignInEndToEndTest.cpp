// mirvo-bot signs in through the launch screen against a real development server (its own database and
// folder, a free port): guest sign-up, a new account and its sign-in, a wrong password, a forgotten password
// and the temporary password it mails, bad input and an unreachable server.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace mirvo {
namespace {

constexpr int kStartMillis = 20000;  // a server that does not come up fails the test instead of hanging
// Sits above the --timeout of 45 that Bot() passes, so a bot that gives up by itself still ends
// with its own exit code and is not killed here.
constexpr int kBotMillis = 60000;

// Cheap password hashing, and a starting balance the client's own first-run default (100000) cannot fake.
constexpr const char* kServerConfig = R"({"passwordHash": {"opsLimit": 1, "memLimitKiB": 8192},
  "generalSettings": {"INITIAL_USER_BALANCE": 75000}})";

// QCoreApplication keeps references to argc and argv, so they are static and outlive this call.
// The object is made once per process and shared by all the tests; later calls find it and do
// nothing.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "signin_e2e_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs the server binary as a child process whose config and database lie in a folder the caller
// owns, which must outlive this object. Start() has to succeed before base() is of use. Everything
// the process prints gathers in log_, which Start() searches for the port and the tests search for
// requests.
class Server {
  public:
    explicit Server(const QString& dir) : dir_(dir) {}
    ~Server() {
        // Asks politely first and kills only after three seconds. The last wait lets a killed
        // process end before its QProcess goes; it returns at once when the server has already
        // stopped.
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) process_.kill();
            process_.waitForFinished(3000);
        }
    }
    bool Start() {
        QFile config(dir_ + "/config.json");
        if (!config.open(QIODevice::WriteOnly)) return false;
        config.write(kServerConfig);
        config.close();
        // One merged stream, so the port is found and requests are counted whichever channel the
        // server writes them to.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system pick a free port, so the real number is known only from what the
        // server prints.
        process_.start(MIRVO_SERVER_BIN, {"--port", "0", "--db", Db(), "--config", dir_ + "/config.json"});
        // Allows up to three non-digits between the word and the number: "port: 41235" has two and
        // captures 41235.
        static const QRegularExpression port(R"(\bport\b\D{0,3}(\d{1,5})\b)");
        QElapsedTimer t;
        t.start();
        // Also ends when the process exits, so a server that fails at once does not use up the
        // whole wait.
        while (t.elapsed() < kStartMillis && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            // Reading takes the text out of the process, so it is appended here or Log() and
            // Count() would miss the start-up output.
            log_ += QString::fromUtf8(process_.readAll());
            const auto m = port.match(log_);
            if (m.hasMatch()) {
                base_ = "http://127.0.0.1:" + m.captured(1);
                return true;
            }
        }
        return false;
    }
    QString Db() const { return dir_ + "/server.db"; }
    QString base() const { return base_; }
    // Waits up to 50 ms for late output, then returns all the text since the start, not just the
    // new part.
    QString Log() {
        process_.waitForReadyRead(50);
        log_ += QString::fromUtf8(process_.readAll());
        return log_;
    }
    // Counts a piece of text over the server's whole life, so the number adds up over several bot
    // runs. A test about one run has to compare it with a count taken before.
    int Count(const QString& what) { return static_cast<int>(Log().count(what)); }
    // The mails waiting in the outbox, as the admin command prints them.
    QString Outbox() {
        QProcess admin;
        admin.setProcessChannelMode(QProcess::MergedChannels);
        // A second process of the same binary opens the running server's database, so it needs the
        // same --db and --config values.
        admin.start(MIRVO_SERVER_BIN, {"admin", "--db", Db(), "--config", dir_ + "/config.json", "outbox"});
        if (!admin.waitForFinished(20000)) admin.kill();
        return QString::fromUtf8(admin.readAll());
    }

  private:
    QString dir_;
    QProcess process_;
    QString log_;
    QString base_;
};

// The lines come from standard output alone, while output also holds standard error. Has() and
// Value() therefore see only the bot's report, and searches in output cover its log too.
struct BotRun {
    int exitCode = -1;  // -1 when it had to be killed
    std::vector<std::string> lines;
    std::string output;
    // Compares whole lines, so a longer line that merely contains the text does not count.
    bool Has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    // The value of the first line "key: value".
    std::string Value(const std::string& key) const {
        for (const auto& l : lines)
            if (l.rfind(key + ": ", 0) == 0) return l.substr(key.size() + 2);
        // An absent line and a line with a blank value both give an empty string.
        return {};
    }
};

// gtest builds a new fixture for each test, so accounts, stored tokens and request counts never
// carry over from one test to the next.
class SignInEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(serverDir_.isValid());
        server_ = std::make_unique<Server>(serverDir_.path());
        ASSERT_TRUE(server_->Start()) << server_->Log().toStdString();
    }
    // Runs the bot with its own data folder (the same folder for runs of one device).
    BotRun Bot(QStringList args, const QString& device = "device-1", QString server = {}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        const QString data = QDir(dataDir_.path()).filePath(device);
        args << "--server" << (server.isEmpty() ? server_->base() : server) << "--data-dir" << data
             << "--timeout"
             << "45";
        p.start(MIRVO_BOT_BIN, args);
        BotRun run;
        // A bot that crashes or cannot be started keeps exitCode -1 as well, because only a normal
        // exit sets it.
        if (!p.waitForFinished(kBotMillis)) {
            p.kill();
            p.waitForFinished(5000);
        } else if (p.exitStatus() == QProcess::NormalExit) {
            run.exitCode = p.exitCode();
        }
        run.output = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
        for (const QString& l : QString::fromStdString(run.output).split('\n', Qt::SkipEmptyParts))
            run.lines.push_back(l.toStdString());
        // Added after the split into lines, so log text cannot be taken for a line of the report.
        run.output += "\n[stderr]\n" + QString::fromUtf8(p.readAllStandardError()).toStdString();
        return run;
    }
    std::string Stored(const QString& device, const char* key) {
        std::string error;
        auto store = qt::SqliteSettingsStore::Open(
            QDir(dataDir_.path()).filePath(device + "/settings.sqlite").toStdString(), &error);
        // A failed open returns its error in angle brackets, so a comparison shows the reason
        // instead of an empty value.
        return store ? store->GetString(key) : "<" + error + ">";
    }

    QTemporaryDir serverDir_;
    QTemporaryDir dataDir_;
    // Declared last and so destroyed first: the server stops before its folder is removed.
    std::unique_ptr<Server> server_;
};

TEST_F(SignInEndToEndTest, GuestSignUpReachesTheLobbyWithTheServersBalance) {
    const BotRun run = Bot({"--guest", "Meera", "--picture", "4"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("screen: launch")) << run.output;
    EXPECT_TRUE(run.Has("screen: lobby")) << run.output;
    EXPECT_EQ(run.Value("chips"), "75000") << run.output;
    EXPECT_EQ(run.Value("balance"), "$75,000") << run.output;
    EXPECT_EQ(run.Value("user"), "Meera");
    EXPECT_TRUE(run.Has("global connection: connected")) << run.output;
    EXPECT_TRUE(run.Has("result: lobby"));
    EXPECT_EQ(Stored("device-1", "userLastClickedBtnType"), "guestBtn");
    EXPECT_EQ(Stored("device-1", "currentGuestProfilePicValue"), "GuestProfilePic_4");
    EXPECT_EQ(server_->Count("/ws/guestuser"), 1);
    // Nothing secret in what the bot prints.
    EXPECT_EQ(run.output.find("Bearer"), std::string::npos);

    // The same device again: the stored token leads to the lobby, no new guest is made.
    const BotRun again = Bot({"--guest", "Meera"});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_FALSE(again.Has("screen: launch")) << again.output;
    EXPECT_FALSE(again.Value("chips").empty()) << "(a daily reward may have been added)";
    EXPECT_EQ(server_->Count("/ws/guestuser"), 1);
}

TEST_F(SignInEndToEndTest, NewAccountThenSignInWithTheCipheredPassword) {
    const BotRun run = Bot({"--register", "Asha", "--email", "asha@example.com", "--password", "secret 12"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("message box: Your account has been created. Please sign in.")) << run.output;
    EXPECT_TRUE(run.Has("screen: lobby")) << run.output;
    EXPECT_EQ(run.Value("chips"), "75000");
    EXPECT_EQ(run.Value("user"), "Asha");
    EXPECT_EQ(Stored("device-1", "userLastClickedBtnType"), "signInBtn");
    EXPECT_EQ(run.output.find("secret 12"), std::string::npos) << "the password is never printed";
    EXPECT_EQ(server_->Count("/ws/registration"), 1);
    // Registering leads on to exactly one sign-in within the same run.
    EXPECT_EQ(server_->Count("/ws/auth"), 1);

    // Another device signs in to the same account.
    const BotRun other = Bot({"--email", " asha@example.com ", "--password", "secret 12"}, "device-2");
    // The address was given with a space on each side, which must not stop the sign-in.
    ASSERT_EQ(other.exitCode, 0) << other.output;
    EXPECT_TRUE(other.Has("screen: lobby"));
}

TEST_F(SignInEndToEndTest, RefusalsAndBadInputShowTheirTexts) {
    ASSERT_EQ(Bot({"--register", "Ravi", "--email", "ravi@example.com", "--password", "rightpass"}).exitCode,
              0);

    const BotRun wrong = Bot({"--email", "ravi@example.com", "--password", "wrongpass"}, "device-2");
    EXPECT_EQ(wrong.exitCode, 1) << wrong.output;
    EXPECT_TRUE(wrong.Has("message box: The e-mail address or password is not correct.")) << wrong.output;
    EXPECT_FALSE(wrong.Has("screen: lobby"));

    const BotRun taken =
        Bot({"--register", "Ravi", "--email", "ravi@example.com", "--password", "another1"}, "device-3");
    EXPECT_EQ(taken.exitCode, 1) << taken.output;
    EXPECT_TRUE(taken.Has("message box: This e-mail address is already registered.")) << taken.output;

    // The earlier runs have already reached this path, so only a change from here on would show a
    // request by the next bot.
    const int before = server_->Count("/ws/auth");
    const BotRun bad = Bot({"--email", "ravi@example.c", "--password", "x"}, "device-4");
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
    EXPECT_TRUE(bad.Has("alert: Please enter a valid e-mail address.")) << bad.output;
    EXPECT_EQ(server_->Count("/ws/auth"), before) << "nothing was sent";

    const BotRun hindi = Bot({"--guest", "Ravi.K", "--lang", "hd"}, "device-5");
    EXPECT_EQ(hindi.exitCode, 1) << hindi.output;
    // Checked first, since an empty alert would also pass the search for the English words below.
    EXPECT_FALSE(hindi.Value("alert").empty()) << hindi.output;
    EXPECT_EQ(hindi.Value("alert").find("A user name"), std::string::npos) << "shown in Hindi";
}

TEST_F(SignInEndToEndTest, ForgottenPasswordMailsATemporaryOneThatOpensTheChangePopup) {
    ASSERT_EQ(
        Bot({"--register", "Meera", "--email", "meera@example.com", "--password", "first-pass"}).exitCode, 0);

    const BotRun forgot = Bot({"--forgot", "meera@example.com"}, "device-2");
    ASSERT_EQ(forgot.exitCode, 0) << forgot.output;
    EXPECT_TRUE(forgot.Has("popup: temporary password sent")) << forgot.output;
    EXPECT_TRUE(forgot.Has("sign-in e-mail input: meera@example.com")) << forgot.output;

    const QString outbox = server_->Outbox();
    const auto m = QRegularExpression("temporary password is: (\\S+)").match(outbox);
    ASSERT_TRUE(m.hasMatch()) << outbox.toStdString();
    const BotRun temp = Bot({"--email", "meera@example.com", "--password", m.captured(1)}, "device-2");
    ASSERT_EQ(temp.exitCode, 0) << temp.output;
    EXPECT_TRUE(temp.Has("screen: lobby")) << temp.output;
    EXPECT_TRUE(temp.Has("temp password popup: shown")) << temp.output;

    const BotRun unknown = Bot({"--forgot", "nobody@example.com"}, "device-3");
    EXPECT_EQ(unknown.exitCode, 1) << unknown.output;
    EXPECT_TRUE(unknown.Has("alert: No account is registered with this e-mail address.")) << unknown.output;
}

TEST_F(SignInEndToEndTest, AnUnreachableServerIsOfferedAgainNotReportedAsSignedIn) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The port is read while the probe still listens, as serverPort() gives 0 after close(). Once
    // closed, nothing answers there.
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    const BotRun run = Bot({"--guest", "Asha"}, "device-9", closed);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_FALSE(run.Value("retry offered").empty()) << run.output;
    EXPECT_NE(run.output.find("Exception Fired :"), std::string::npos) << "the failure is logged";
    EXPECT_FALSE(run.Has("screen: lobby"));
}

}  // namespace
}  // namespace mirvo
