// Three mirvo-bot players at one table of the real server, over real HTTP and WebSocket: side shows are
// asked, accepted and resolved, and only the two players of a side show see its cards; a chat line reaches
// the others.

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "ServerHarness.h"

namespace mirvo::testing {
namespace {

constexpr int kWatchdogMs = 150000;

struct Transcript {
    std::string name;
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string Tail(const std::string& s) {
    return s.substr(s.size() > 3000 ? s.size() - 3000 : 0);
}

TEST(SideShowE2ETest, OnlyThePairOfASideShowSeesItsCardsAndChatReachesTheTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One server bot keeps the table going while the three come and go.
    ServerProcess server(dir.path(), Json{{"realtime",
                                           {{"turnSeconds", 2},
                                            {"betweenDealsSeconds", 0.3},
                                            {"botThinkSeconds", 0.05},
                                            {"botsPerTable", 1},
                                            {"autoPackLimit", 100},
                                            {"seed", 11}}}});
    ASSERT_TRUE(server.Start()) << server.Log();

    const std::vector<std::string> names = {"Asha", "Bela", "Chitra"};
    std::vector<std::unique_ptr<QProcess>> bots;
    std::vector<std::string> early(names.size());  // output read while waiting for the seats
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + 1 == names.size()) {
            // The one who chats comes last, once the others sit, so that they are there to read it.
            for (std::size_t j = 0; j < i; ++j) {
                QDeadlineTimer deadline(30000);
                while (early[j].find("joined:") == std::string::npos && !deadline.hasExpired()) {
                    bots[j]->waitForReadyRead(200);
                    early[j] += bots[j]->readAllStandardOutput().toStdString();
                }
                ASSERT_NE(early[j].find("joined:"), std::string::npos) << names[j] << ":\n" << early[j];
            }
        }
        auto bot = std::make_unique<QProcess>();
        bot->setProgram(MIRVO_BOT_BIN);
        QStringList args{"--server",        QString::fromStdString(server.base()),
                         "--guest",         QString::fromStdString(names[i]),
                         "--play",          "8",
                         "--timeout",       "120",
                         "--seed",          QString::number(i + 3),
                         "--ask-side-show", "--side-show",
                         "accept"};
        if (i + 1 == names.size())
            args << "--chat"
                 << "good luck all";
        bot->setArguments(args);
        bot->start();
        ASSERT_TRUE(bot->waitForStarted(10000));
        bots.push_back(std::move(bot));
    }
    std::vector<Transcript> runs;
    for (std::size_t i = 0; i < bots.size(); ++i) {
        Transcript t;
        t.name = names[i];
        if (!bots[i]->waitForFinished(kWatchdogMs)) {
            bots[i]->kill();
            bots[i]->waitForFinished(5000);
            ADD_FAILURE() << names[i] << " did not finish in time";
        }
        t.exitCode = bots[i]->exitCode();
        t.out = early[i] + bots[i]->readAllStandardOutput().toStdString();
        t.err = bots[i]->readAllStandardError().toStdString();
        runs.push_back(std::move(t));
    }
    for (const Transcript& t : runs)
        ASSERT_EQ(t.exitCode, 0) << t.name << ":\n" << t.out << "\n--- stderr ---\n" << Tail(t.err);

    // Every result a bot reports: whether it was one of the pair (its last request line says "(you)"), what
    // it saw and how many hands the message carried to it.
    static const QRegularExpression asks(R"(^deal (\d+): (.*) asks (.*) for a side show$)");
    static const QRegularExpression result(
        R"(^deal (\d+): side show result: (.*); cards you see: (.*); the message carries the cards of (\d+) players$)");
    int involvedResults = 0, watcherResults = 0, accepted = 0, closed = 0;
    for (const Transcript& t : runs) {
        bool involved = false;
        QString requestDeal;
        // The hands this client was shown in the running deal, by player: a watcher may still see the hand of
        // a player whose earlier side show with him revealed it, never a new one.
        QString shownDeal;
        QStringList shown;
        for (const QString& line : QString::fromStdString(t.out).split('\n')) {
            if (auto m = asks.match(line); m.hasMatch()) {
                involved = line.contains("(you)");
                requestDeal = m.captured(1);
            }
            if (line.endsWith("you accept the side show")) ++accepted;
            if (line.endsWith("side show closed")) ++closed;
            auto m = result.match(line);
            if (!m.hasMatch()) continue;
            // A client that sat down during a side show saw no request: its view of that one is not checked.
            if (m.captured(1) != requestDeal) continue;
            SCOPED_TRACE(t.name + ": " + line.toStdString());
            if (shownDeal != m.captured(1)) {
                shownDeal = m.captured(1);
                shown.clear();
            }
            EXPECT_TRUE(m.captured(2).contains("won")) << "the winner message";
            const QStringList hands = m.captured(3) == "none" ? QStringList() : m.captured(3).split(", ");
            if (involved) {
                ++involvedResults;
                ASSERT_EQ(hands.size(), 2);
                static const QRegularExpression card(QStringLiteral("(^| )(A|[2-9]|10|J|Q|K)[♠♥♣♦](?= |$)"));
                for (const QString& h : hands) EXPECT_EQ(h.count(card), 3) << "a hand of three cards";
                EXPECT_EQ(m.captured(4).toInt(), 2);
                shown += hands;
            } else {
                ++watcherResults;
                for (const QString& h : hands)
                    EXPECT_TRUE(shown.contains(h)) << "a hand never shown to " << t.name;
                EXPECT_EQ(m.captured(4).toInt(), 0) << "the server sends the cards to the pair only";
            }
        }
    }
    std::string all;
    for (const Transcript& t : runs) all += "=== " + t.name + "\n" + t.out;
    if (::testing::Test::HasFailure()) ADD_FAILURE() << "the transcripts:\n" << all;
    EXPECT_GE(involvedResults, 2) << all;
    EXPECT_GE(watcherResults, 1) << "a third client watched a side show\n" << all;
    EXPECT_GE(accepted, 1) << all;
    EXPECT_GE(closed, 1) << all;

    // The chat line sent by the last one reaches the other two.
    EXPECT_NE(runs[2].out.find("chat: you say: good luck all"), std::string::npos) << runs[2].out;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i)
        EXPECT_NE(runs[i].out.find("chat: Chitra: good luck all"), std::string::npos) << runs[i].name << ":\n"
                                                                                      << runs[i].out;
}

}  // namespace
}  // namespace mirvo::testing
