// The window's side of the keys: Qt's key events as the seam's, the desktop's shortcuts left alone, Escape as
// the back key when the router does not use it, Tab between the fields a tap would reach.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "../WindowOnFakes.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

class WindowKeysTest : public testing::WindowOnFakes {
  protected:
    void SetUp() override {
        WindowOnFakes::SetUp();
        root = Element::Create("root");
        root->anchorMin = {0, 0};
        root->anchorMax = {1, 1};
        root->size = {0, 0};
        window->SetStage(root);
        window->SetKeyHandler([this](const KeyEvent& e) {
            seen.push_back(e);
            return e.key != Key::Escape || useEscape;
        });
        window->show();
    }
    void Send(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
              bool autoRepeat = false) {
        QKeyEvent ev(type, key, mods, QString(), autoRepeat);
        QCoreApplication::sendEvent(to, &ev);
    }
    Element* Field(const char* name, Vec2 pos) {
        auto e = Element::Create(name);
        e->position = pos;
        e->size = {300, 50};
        e->Image();
        e->input.emplace();
        return root->AddChild(std::move(e));
    }
    QLineEdit* Editor() const { return VisibleEditor(); }

    Element::Ptr root;
    std::vector<KeyEvent> seen;
    bool useEscape = false;
};

TEST_F(WindowKeysTest, KeysReachTheRouterAndEscapeFallsBackToTheBackKey) {
    Send(window.get(), QEvent::KeyPress, Qt::Key_P);
    Send(window.get(), QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, true);
    Send(window.get(), QEvent::KeyRelease, Qt::Key_P);
    Send(window.get(), QEvent::KeyPress, Qt::Key_3);
    Send(window.get(), QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);  // the desktop's, not the game's
    Send(window.get(), QEvent::KeyPress, Qt::Key_F5);                      // no key of the game
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].key == Key::P && seen[0].down && !seen[0].repeat);
    EXPECT_TRUE(seen[1].repeat);
    EXPECT_FALSE(seen[2].down);
    EXPECT_EQ(seen[3].key, Key::Num3);

    Send(window.get(), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(device->TakeBackKeyPress()) << "an Escape the router did not use is the back key";
    useEscape = true;
    Send(window.get(), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(device->TakeBackKeyPress());
}

TEST_F(WindowKeysTest, TabMovesBetweenTheFieldsATapWouldReach) {
    Element* first = Field("first", {0, 100});
    Element* covered = Field("covered", {0, 0});
    Element* last = Field("last", {0, -100});
    // A popup's backdrop over the middle field: a tap cannot reach it, nor can Tab.
    auto dim = Element::Create("dim");
    dim->position = {0, 0};
    dim->size = {400, 60};
    dim->Image();
    root->AddChild(std::move(dim));
    window->Frame();

    Send(window.get(), QEvent::KeyPress, Qt::Key_Tab);
    ASSERT_NE(Editor(), nullptr);
    Editor()->insert(QStringLiteral("one"));
    EXPECT_EQ(first->input->text, "one");
    Send(Editor(), QEvent::KeyPress, Qt::Key_Tab);
    Editor()->insert(QStringLiteral("two"));
    EXPECT_EQ(last->input->text, "two");
    EXPECT_EQ(covered->input->text, "");
    Send(Editor(), QEvent::KeyPress, Qt::Key_Tab);  // round to the first again
    EXPECT_EQ(Editor()->text(), QStringLiteral("one"));
    Send(Editor(), QEvent::KeyPress, Qt::Key_Backtab);
    EXPECT_EQ(Editor()->text(), QStringLiteral("two"));
    // Tab is the window's own: the router never sees it.
    for (const KeyEvent& e : seen) EXPECT_NE(e.key, Key::Tab);
}

}  // namespace
}  // namespace mirvo
