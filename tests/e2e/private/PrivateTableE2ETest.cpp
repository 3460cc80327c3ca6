// Two mirvo-bot players signed in through the simulated social network, against the real server over real
// HTTP and WebSocket: Asha sets up a private table and invites her friend Ravi, who accepts (both play
// there) or declines (Asha's table stays as it was); an account that was not invited is refused the table's
// namespace; an invitation sent before a server restart can be accepted after it.

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

#include <memory>
#include <string>

#include "ServerHarness.h"

namespace mirvo::testing {
namespace {

constexpr int kWatchdogMs = 120000;

Json FastTables() {
    return Json{{"realtime",
                 {{"turnSeconds", 2},
                  {"betweenDealsSeconds", 0.3},
                  {"botThinkSeconds", 0.05},
                  {"botsPerTable", 1},
                  {"autoPackLimit", 100},
                  {"seed", 5}}}};
}

// One bot process with its own data folder, its output read as it comes.
class BotRun {
  public:
    BotRun(const ServerProcess& server, const QString& dataDir, QStringList args) {
        process_.setProgram(MIRVO_BOT_BIN);
        process_.setArguments(QStringList{"--server", QString::fromStdString(server.base()), "--data-dir",
                                          dataDir, "--timeout", "100"} +
                              args);
        process_.start();
    }
    ~BotRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool started() { return process_.waitForStarted(10000); }
    // Waits until the output holds `text`.
    bool WaitFor(const std::string& text, int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (out_.find(text) == std::string::npos && !deadline.hasExpired()) {
            if (process_.state() == QProcess::NotRunning) {
                Read();
                break;
            }
            process_.waitForReadyRead(200);
            Read();
        }
        return out_.find(text) != std::string::npos;
    }
    int Finish() {
        if (!process_.waitForFinished(kWatchdogMs)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        Read();
        err_ += process_.readAllStandardError().toStdString();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    const std::string& out() const { return out_; }
    std::string Transcript() const {
        return out_ + "\n--- stderr (end) ---\n" + err_.substr(err_.size() > 2000 ? err_.size() - 2000 : 0);
    }

  private:
    void Read() { out_ += process_.readAllStandardOutput().toStdString(); }
    QProcess process_;
    std::string out_, err_;
};

// The table id of a line such as "private table: created table 3 as player 1".
int TableIn(const std::string& out, const char* pattern) {
    const auto m = QRegularExpression(pattern).match(QString::fromStdString(out));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A bare Socket.IO connection of `token` asks for the namespace of `tableId`; the server's answer frame.
std::string AskForTableNamespace(const ServerProcess& server, const std::string& token, int tableId) {
    QWebSocket ws;
    const QString nsp = QString("/table-%1").arg(tableId);
    std::string answer;
    QEventLoop loop;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& frame) {
        if (frame.startsWith("0{")) ws.sendTextMessage("40" + nsp + ",");
        if (frame.startsWith("40" + nsp) || frame.startsWith("44" + nsp)) {
            answer = frame.toStdString();
            loop.quit();
        }
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    ws.open(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                     .arg(server.port())
                     .arg(QString::fromStdString(token))));
    loop.exec();
    ws.close();
    return answer;
}

class PrivateTableE2ETest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<ServerProcess>(dir.path(), FastTables());
        ASSERT_TRUE(server->Start()) << server->Log();
    }
    QString Data(const char* who) const { return dir.path() + "/" + who; }

    QTemporaryDir dir;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(PrivateTableE2ETest, AFriendAcceptsAndBothPlayThereWhileAnUninvitedAccountIsRefused) {
    // Ravi waits in the lobby with the invitations popup open.
    BotRun ravi(*server, Data("ravi"), {"--social", "Ravi", "--accept-invitation", "--play", "1"});
    ASSERT_TRUE(ravi.started());
    ASSERT_TRUE(ravi.WaitFor("signed in:")) << ravi.Transcript();
    BotRun asha(*server, Data("asha"),
                {"--social", "Asha", "--create-private", "--invite", "Ravi", "--play", "6"});
    ASSERT_TRUE(asha.started());
    ASSERT_TRUE(asha.WaitFor("invited: Ravi Shah")) << asha.Transcript();
    const int table = TableIn(asha.out(), R"(private table: created table (\d+))");
    ASSERT_GT(table, 0) << asha.out();
    // The invite popup listed her real friends, with their pictures.
    EXPECT_NE(asha.out().find("friend: Ravi Shah (picture)"), std::string::npos) << asha.out();
    EXPECT_NE(asha.out().find("friend: Meera Joshi (picture)"), std::string::npos) << asha.out();
    EXPECT_NE(asha.out().find("permission popup: FBPermissionPopup"), std::string::npos) << asha.out();
    EXPECT_NE(asha.out().find("set-up popup: 4 levels, from $500 to $10,000; level 0: boot $500"),
              std::string::npos)
        << asha.out();

    // A third account that was not invited cannot enter the table's namespace.
    auto guest =
        server->Post("/ws/guestuser", {{"device_unique_id", "pvt-e2e-third"}, {"username", "Third"}});
    ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
    const std::string refused =
        AskForTableNamespace(*server, guest.data().at("user").at("token").get<std::string>(), table);
    EXPECT_EQ(refused, "44/table-" + std::to_string(table) + ",\"not_invited_to_private_table\"");

    ASSERT_EQ(ravi.Finish(), 0) << ravi.Transcript();
    EXPECT_NE(ravi.out().find("invitation: from Asha, Boot Amount : $500"), std::string::npos) << ravi.out();
    EXPECT_EQ(TableIn(ravi.out(), R"(private table: joined table (\d+))"), table) << ravi.out();
    EXPECT_NE(ravi.out().find("deal 1: balance"), std::string::npos) << ravi.out();
    ASSERT_EQ(asha.Finish(), 0) << asha.Transcript();
    // Both played a deal together: one of Asha's deals lists Ravi among its players.
    EXPECT_TRUE(QRegularExpression(R"(deal \d+: starts, boot \$500; players .*Asha \(you\).*Ravi)")
                    .match(QString::fromStdString(asha.out()))
                    .hasMatch())
        << asha.out();
}

TEST_F(PrivateTableE2ETest, ADeclinedInvitationLeavesTheTableAsItWas) {
    BotRun ravi(*server, Data("ravi"), {"--social", "Ravi", "--decline-invitation"});
    ASSERT_TRUE(ravi.started());
    ASSERT_TRUE(ravi.WaitFor("signed in:")) << ravi.Transcript();
    BotRun asha(*server, Data("asha"),
                {"--social", "Asha", "--create-private", "--invite", "Ravi", "--play", "4"});
    ASSERT_TRUE(asha.started());
    ASSERT_EQ(ravi.Finish(), 0) << ravi.Transcript();
    EXPECT_NE(ravi.out().find("invitation: you decline the one from Asha"), std::string::npos) << ravi.out();
    EXPECT_NE(ravi.out().find("declined: invitations left: 0"), std::string::npos) << ravi.out();
    EXPECT_EQ(ravi.out().find("private table: joined"), std::string::npos) << ravi.out();
    ASSERT_EQ(asha.Finish(), 0) << asha.Transcript();
    EXPECT_FALSE(
        QRegularExpression(R"(players [^\n]*Ravi)").match(QString::fromStdString(asha.out())).hasMatch())
        << "Ravi never sat at Asha's table\n"
        << asha.out();
    EXPECT_NE(asha.out().find("deal 4: balance"), std::string::npos) << asha.out();
}

TEST_F(PrivateTableE2ETest, AnInvitationSentBeforeARestartIsAcceptedAfterIt) {
    int table = 0;
    {
        // Ravi has an account before he is invited.
        BotRun ravi(*server, Data("ravi"), {"--social", "Ravi"});
        ASSERT_TRUE(ravi.started());
        ASSERT_EQ(ravi.Finish(), 0) << ravi.Transcript();
    }
    {
        BotRun asha(*server, Data("asha"), {"--social", "Asha", "--create-private", "--invite", "Ravi"});
        ASSERT_TRUE(asha.started());
        ASSERT_EQ(asha.Finish(), 0) << asha.Transcript();
        table = TableIn(asha.out(), R"(private table: created table (\d+))");
        ASSERT_GT(table, 0) << asha.out();
    }
    // Ravi had no lobby connection: the invitation went to his device by push.
    EXPECT_NE(server->Log().find("pushed a private-table invitation to user"), std::string::npos)
        << server->Log();
    ASSERT_TRUE(server->Restart()) << server->Log();
    BotRun ravi(*server, Data("ravi"), {"--social", "Ravi", "--accept-invitation", "--play", "1"});
    ASSERT_TRUE(ravi.started());
    ASSERT_EQ(ravi.Finish(), 0) << ravi.Transcript() << "\n--- server ---\n" << server->Log();
    EXPECT_NE(ravi.out().find("invitation: from Asha"), std::string::npos) << ravi.out();
    EXPECT_EQ(TableIn(ravi.out(), R"(private table: joined table (\d+))"), table) << ravi.out();
    // Asha's seat came back with her table.
    EXPECT_NE(ravi.out().find("Asha $"), std::string::npos) << ravi.out();
    EXPECT_NE(server->Log().find("restored 1 private table(s)"), std::string::npos) << server->Log();
}

}  // namespace
}  // namespace mirvo::testing
