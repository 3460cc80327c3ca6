#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/PushService.h"

namespace mirvo {

// Shows push notifications on the desktop. While the window is in the background and the desktop has a
// system tray, a notification is a tray message; otherwise (the window in front, or no tray, as under the
// offscreen platform) it is a banner drawn at the top of the window, `root()`, which hides itself after
// `kBannerSeconds`. Opening either one brings the window to the front and then tells the push service.
class QtNotificationPresenter : public QObject, public NotificationPresenter {
  public:
    static constexpr int kBannerSeconds = 6;

    explicit QtNotificationPresenter(QWidget& window);
    ~QtNotificationPresenter() override;

    void Present(const PushNotification& notification, std::function<void()> opened) override;

    // The banner layer: added above the screens by the program.
    const Element::Ptr& root() const { return root_; }
    bool IsBannerShown() const;
    // What a tap on the banner does (the window's input calls it through the banner's button).
    void OpenBanner();
    // Never use the tray (tests of the banner).
    void SetTrayAllowed(bool allowed) { trayAllowed_ = allowed; }

  private:
    void ShowBanner(const PushNotification& n);
    void HideBanner();
    void Open(std::function<void()>& opened);
    QSystemTrayIcon* Tray();

    QWidget& window_;
    Element::Ptr root_;
    Element* banner_ = nullptr;
    Element* title_ = nullptr;
    Element* body_ = nullptr;
    QTimer bannerTimer_;
    QPointer<QSystemTrayIcon> tray_;
    bool trayAllowed_ = true;
    std::function<void()> bannerOpened_;
    std::function<void()> trayOpened_;
};

}  // namespace mirvo
