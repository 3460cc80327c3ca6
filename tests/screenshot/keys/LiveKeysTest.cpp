// A whole deal played from the keyboard alone: the whole client in a real window on Qt's offscreen platform,
// signed in as a new guest of the development server. Key events go to the window as the desktop sends them;
// nothing is tapped. Pictures of the key hints and of the help popup's key list go to the build's
// screenshots folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "LayoutCheck.h"
#include "QtTextFitter.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;

constexpr int kWatchdogMillis = 120000;
const QString kShots = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");

void Send(GameWindow& w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent ev(type, key, mods);
    QCoreApplication::sendEvent(&w, &ev);
}

// The field editor in use, which has the keyboard while it is shown.
QWidget* Editor(GameWindow& w) {
    for (QLineEdit* e : w.findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    for (QPlainTextEdit* e : w.findChildren<QPlainTextEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// A key pressed and let go where the desktop sends it: to the field being edited, else to the window.
void Press(GameWindow& w, int key) {
    QWidget* to = Editor(w);
    if (!to) to = &w;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    if (Editor(w) == to || to == &w) QCoreApplication::sendEvent(to, &release);
}

void Frames(LiveClient& client, MainLoop& loop, double seconds) {
    const double until = loop.Now() + seconds;
    client.RunUntil([&] { return loop.Now() >= until; }, kWatchdogMillis);
}

QImage Save(LiveClient& client, const std::string& name) {
    client.window().Frame();
    QImage img = client.window().Capture();
    QDir().mkpath(kShots);
    EXPECT_TRUE(img.save(kShots + "/" + QString::fromStdString(name) + ".png"));
    return img;
}

// What the layout check finds on the stage as drawn now about the elements named `about`: texts that
// overlap, are drawn too small or overflow their box.
std::string Findings(ClientApplication& app, const std::vector<std::string>& about) {
    static AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    static ElementRenderer renderer{assets};
    const Rect stage{0, 0, GameWindow::kStageWidth, GameWindow::kStageHeight};
    ArrangeLayout(*app.stage, stage, &renderer);
    layoutcheck::QtTextFitter fitter(renderer);
    std::string out;
    for (const auto& f : layoutcheck::Check(*app.stage, stage, fitter)) {
        const std::string line = f.Describe();
        for (const auto& name : about)
            if (line.find(name) != std::string::npos) {
                out += line + "\n";
                break;
            }
    }
    return out;
}

void Language(ClientApplication& app, const std::string& lang) {
    app.core.globals().myLangCode = lang;
    app.core.lang().ConvertScreenDataByLanguage(lang);
}

TEST(LiveKeysTest, AWholeDealFromTheKeyboardAlone) {
    testing::LiveSession session("keys_screenshot_test", "keys-live");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    MainLoop& loop = session.loop();
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        GameWindow& window = client.window();
        window.SetKeyHandler([&app](const KeyEvent& e) { return app.keyboard.OnKey(e); });
        app.Start();
        ASSERT_TRUE(client.RunUntil(
            [&] {
                return client.InLobby() && client.g().myUserId != 0 && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone;
            },
            kWatchdogMillis))
            << client.Describe();
        Frames(client, loop, 1.0);
        // The first day's reward greets the guest; Esc closes it as its close button would.
        if (Shown(app.lobby.Find("dailyRewardPopup"))) {
            Press(window, Qt::Key_Escape);
            Frames(client, loop, 0.5);
            EXPECT_FALSE(Shown(app.lobby.Find("dailyRewardPopup")));
        }

        // The help popup lists the keys in each language.
        app.lobby.information().ShowHelpAndSupportPopup();
        for (const char* lang : {"en", "hd", "guj"}) {
            Language(app, lang);
            Frames(client, loop, 0.2);
            Save(client, std::string("keys_help_") + lang);
            EXPECT_EQ(Findings(app, {"helpKeysText", "helpAndSupport"}), "") << lang;
        }
        Language(app, "en");
        // Alt held over the popup: its close button shows Esc.
        Send(window, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        Frames(client, loop, 0.7);
        EXPECT_TRUE(Shown(app.lobby.Find("helpAndSupportBoxCloseBtn")->Find(KeyboardRouter::kHintName)));
        Save(client, "keys_hints_lobby");
        EXPECT_EQ(Findings(app, {"keyHint"}), "");
        Send(window, QEvent::KeyRelease, Qt::Key_Alt);
        Press(window, Qt::Key_Escape);
        Frames(client, loop, 0.2);
        EXPECT_FALSE(Shown(app.lobby.Find("helpAndSupportsPopup")));

        // The plain game (P), the table choice's play button (Enter).
        Press(window, Qt::Key_P);
        ASSERT_TRUE(
            client.RunUntil([&] { return Shown(app.lobby.Find("selectTablePopup")); }, kWatchdogMillis))
            << client.Describe();
        Frames(client, loop, 0.3);
        Press(window, Qt::Key_Return);

        // The deal: see the cards, chaal or blind, and after three turns a show where one may be asked
        // for, else pack.
        ViewGamePlayScreen& table = app.table;
        std::vector<std::string> pressed;
        bool hintsTaken = false;
        // A declared winner's seat shows its stars until the next deal.
        auto dealOver = [&] {
            for (Player& p : table.seats().Seats())
                if (Shown(p.userBorderStars)) return true;
            return false;
        };
        const bool finished = client.RunUntil(
            [&] { return pressed.size() >= 2 && dealOver(); }, kWatchdogMillis,
            [&] {
                if (!client.MyTurn() || dealOver()) return;
                if (!hintsTaken) {
                    // Alt held: every control of the panel shows its key.
                    Send(window, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
                    Frames(client, loop, 0.7);
                    EXPECT_TRUE(app.keyboard.HintsShown());
                    for (const char* lang : {"en", "hd", "guj"}) {
                        Language(app, lang);
                        Frames(client, loop, 0.1);
                        Save(client, std::string("keys_hints_") + lang);
                        EXPECT_EQ(Findings(app, {"keyHint"}), "") << lang;
                    }
                    Language(app, "en");
                    Send(window, QEvent::KeyRelease, Qt::Key_Alt);
                    EXPECT_FALSE(app.keyboard.HintsShown());
                    hintsTaken = true;
                    if (!client.MyTurn()) return;
                }
                auto reachable = [&](Key k) { return app.keyboard.Target(k) != nullptr; };
                int key = 0;
                std::string name;
                if (reachable(Key::Space) && pressed.size() == 1) {
                    key = Qt::Key_Space, name = "Space";
                } else if (pressed.size() >= 3) {
                    key = reachable(Key::S) ? Qt::Key_S : Qt::Key_P, name = reachable(Key::S) ? "S" : "P";
                } else if (reachable(Key::C)) {
                    key = Qt::Key_C, name = "C";
                } else if (reachable(Key::B)) {
                    key = Qt::Key_B, name = "B";
                }
                if (!key) return;
                Press(window, key);
                pressed.push_back(name);
                if (name == "Space") {
                    // The server answers with the cards; the panel turns to seen play and stays open.
                    client.RunUntil([&] { return !reachable(Key::Space); }, kWatchdogMillis);
                    Frames(client, loop, 0.3);
                    return;
                }
                // The action reaches the server, which tells the table what the user did.
                const std::string word = name == "B"   ? "Blind"
                                         : name == "C" ? "Chaal"
                                         : name == "S" ? "Show"
                                                       : "Packed";
                const bool acted = client.RunUntil(
                    [&] {
                        const Player* me = table.seats().MyPlayer();
                        return me && me->lastAction == word;
                    },
                    kWatchdogMillis);
                EXPECT_TRUE(acted) << name << " as " << word << ": " << client.Describe();
                client.RunUntil([&] { return !client.MyTurn() || dealOver(); }, kWatchdogMillis);
            });
        std::string all;
        for (const auto& k : pressed) all += k + " ";
        ASSERT_TRUE(finished) << "keys " << all << ": " << client.Describe();
        Save(client, "keys_deal_end");

        // Esc asks before leaving (the back button's popup); Enter goes on to the question and answers it.
        ASSERT_TRUE(
            client.RunUntil([&] { return app.keyboard.Target(Key::Escape) != nullptr; }, kWatchdogMillis));
        Press(window, Qt::Key_Escape);
        ASSERT_TRUE(client.RunUntil([&] { return Shown(table.Find("backBtnPopup")); }, kWatchdogMillis));
        Press(window, Qt::Key_Return);
        ASSERT_TRUE(
            client.RunUntil([&] { return Shown(table.Find("backBtnPermissionPopup")); }, kWatchdogMillis));
        Press(window, Qt::Key_Return);
        ASSERT_TRUE(client.RunUntil([&] { return client.InLobby(); }, kWatchdogMillis)) << client.Describe();
        Frames(client, loop, 1.0);

        // Tab between the fields of the lobby's support mail and of the profile's password popup: the
        // focused field is edited in place, in its ring, with a caret.
        // Which field is edited: its editor's place on the window.
        auto editing = [&]() -> std::string {
            QWidget* e = Editor(window);
            if (!e) return "";
            const QRect r = e->geometry();
            return std::to_string(r.x()) + "," + std::to_string(r.y());
        };
        struct FocusCase {
            const char* shot;
            std::function<void()> open;
            const char* popup;
            int fields;
        };
        for (const FocusCase& c :
             {FocusCase{"keys_focus_lobby", [&] { app.lobby.information().ShowSendEmailPopup(); },
                        "sendEmailPopup", 2},
              FocusCase{"keys_focus_profile", [&] { app.lobby.profile().ShowChangePasswordPopup(); },
                        "changePasswordPopup", 3}}) {
            SCOPED_TRACE(c.shot);
            c.open();
            Frames(client, loop, 0.3);
            ASSERT_TRUE(Shown(app.lobby.Find(c.popup)));
            Press(window, Qt::Key_Tab);
            Frames(client, loop, 0.2);
            Save(client, c.shot);
            const std::string first = editing();
            ASSERT_FALSE(first.empty()) << "Tab edits the first field";
            for (int i = 1; i < c.fields; ++i) Press(window, Qt::Key_Tab);
            Frames(client, loop, 0.1);
            EXPECT_NE(editing(), first) << "Tab moves on";
            Press(window, Qt::Key_Tab);  // round to the first again
            Frames(client, loop, 0.1);
            EXPECT_EQ(editing(), first);
            // Esc ends the edit, then closes the popup.
            ASSERT_NE(Editor(window), nullptr);
            Press(window, Qt::Key_Escape);
            Frames(client, loop, 0.2);
            EXPECT_EQ(Editor(window), nullptr);
            Press(window, Qt::Key_Escape);
            Frames(client, loop, 0.3);
            EXPECT_FALSE(Shown(app.lobby.Find(c.popup)));
        }
        for (int i = 0; i < 20; ++i) client.Frame();
    }
}

}  // namespace
}  // namespace mirvo
