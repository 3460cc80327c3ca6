// The desktop's notification presenter without a system tray: each notification is drawn as the banner,
// a newer one replaces it, and opening it tells only its own sender, once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "mirvo/platform/qt/QtNotificationPresenter.h"

namespace mirvo {
namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "notification_presenter_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

std::string TextOf(QtNotificationPresenter& p, const char* name) {
    Element* e = p.root()->Find(name);
    return e && e->text ? e->text->text : "<none>";
}

TEST(NotificationPresenterTest, WithoutATrayTheBannerShowsTheNewestNotificationAndOpensItOnce) {
    EnsureApp();
    QWidget window;
    window.show();
    QtNotificationPresenter presenter(window);
    EXPECT_FALSE(presenter.IsBannerShown());
    presenter.OpenBanner();  // nothing shown: nothing happens

    std::vector<std::string> opened;
    presenter.Present({"push-1", "First", "One"}, [&] { opened.push_back("push-1"); });
    ASSERT_TRUE(presenter.IsBannerShown());
    EXPECT_EQ(TextOf(presenter, "pushBannerTitle"), "First");
    presenter.Present({"push-2", "Table ready", "Your friends wait"}, [&] { opened.push_back("push-2"); });
    EXPECT_EQ(TextOf(presenter, "pushBannerTitle"), "Table ready");
    EXPECT_EQ(TextOf(presenter, "pushBannerBody"), "Your friends wait");

    // A tap on the banner, as the window delivers it.
    Element* banner = presenter.root()->Find("pushBanner");
    ASSERT_TRUE(banner && banner->button && banner->button->onClick);
    banner->button->onClick();
    EXPECT_FALSE(presenter.IsBannerShown());
    EXPECT_TRUE(window.isVisible());
    presenter.OpenBanner();
    EXPECT_EQ(opened, (std::vector<std::string>{"push-2"}));
}

}  // namespace
}  // namespace mirvo
