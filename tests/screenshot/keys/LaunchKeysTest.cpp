// The launch screen from the keyboard, in a real window on Qt's offscreen platform with fake services: E
// opens the e-mail sign-in, Tab moves between its fields (the focused one is edited in its ring, with a
// caret), and Enter in the last field signs in as the popup's sign-in button does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>

#include "../WindowOnFakes.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

class LaunchKeysTest : public testing::ClientOnFakes {
  protected:
    void SetUp() override {
        ClientOnFakes::SetUp();
        MakeClient("en");
        window->SetKeyHandler([this](const KeyEvent& e) { return app->keyboard.OnKey(e); });
        OpenSignInButtons(true);
    }
    void Run(double seconds) { ClientOnFakes::Run(seconds, true); }
    QLineEdit* Editor() const { return VisibleEditor(); }
    // A key where the desktop sends it: to the field being edited, else to the window.
    void Press(int key, const QString& text = {}) {
        QWidget* to = Editor() ? static_cast<QWidget*>(Editor()) : window.get();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(to, &press);
        Run(0.1);
    }
};

TEST_F(LaunchKeysTest, SignInWithTabAndEnter) {
    Element* email = app->launch.Find("userEmailInputFieldSignIn");
    Element* password = app->launch.Find("userPasswordInputFieldSignIn");
    ASSERT_TRUE(email && password);
    Press(Qt::Key_E);
    Run(1.0);
    ASSERT_TRUE(app->launch.Find("signInPopup")->ActiveInHierarchy());
    EXPECT_EQ(Editor(), nullptr) << "no field is edited before Tab";

    Press(Qt::Key_Tab);
    ASSERT_NE(Editor(), nullptr);
    Editor()->insert(QStringLiteral("asha@example.test"));
    EXPECT_EQ(email->input->text, "asha@example.test");
    window->Frame();
    const QString shots = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(window->Capture().save(shots + "/keys_focus_launch.png"));

    Press(Qt::Key_Tab);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->echoMode(), QLineEdit::Password) << "the password field is edited now";
    Editor()->insert(QStringLiteral("secret12"));
    EXPECT_EQ(password->input->text, "secret12");
    Press(Qt::Key_Backtab);
    EXPECT_EQ(Editor()->text(), QStringLiteral("asha@example.test")) << "Shift+Tab goes back";
    Press(Qt::Key_Tab);

    // Enter in the field ends the edit and taps the sign-in button.
    http->sent.clear();
    Press(Qt::Key_Return);
    Run(1.0);
    EXPECT_EQ(Editor(), nullptr);
    ASSERT_FALSE(http->sent.empty()) << "Enter signs in";
    EXPECT_NE(http->sent.back().url.find("auth"), std::string::npos) << http->sent.back().url;
}

}  // namespace
}  // namespace mirvo
