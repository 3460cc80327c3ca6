/*
 * Shows a push notification as a tray message while the window is inactive or minimized and a tray
 * is available, and otherwise as a banner in the game's element tree. Each way holds a single
 * callback, trayOpened_ or bannerOpened_, so a newer notification replaces the one before it. A
 * click goes through Open, which brings the window up and runs the callback once; a banner that
 * times out drops its callback without running it.
 */
#include "mirvo/platform/qt/QtNotificationPresenter.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace mirvo {

namespace {

Element::Ptr Box(const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    auto e = Element::Create(name);
    e->anchorMin = anchorMin;
    e->anchorMax = anchorMax;
    e->pivot = pivot;
    e->position = position;
    e->size = size;
    return e;
}

// Both banner texts share their horizontal placement and differ in offset, height and look. The
// label is already added to the parent when it is returned.
Element* Label(Element& parent, const char* name, float y, float height, float fontSize, Color color,
               const char* font) {
    Element* e = parent.AddChild(Box(name, {0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-48, height}));
    TextPart& t = e->Text();
    t.fontSize = fontSize;
    t.color = color;
    t.align = TextAlign::Left;
    t.font = font;
    return e;
}

QIcon TrayIcon() {
    QPixmap pm(32, 32);
    // A new pixmap has undefined content, so it is cleared first. The circle covers 2 to 30 of the
    // 32 pixels, which leaves a margin of 2 on each side.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 199, 51));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 28, 28);
    return QIcon(pm);
}

}  // namespace

QtNotificationPresenter::QtNotificationPresenter(QWidget& window) : window_(window) {
    root_ = Box("PushNotifications", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto banner = Box("pushBanner", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -16}, {720, 118});
    banner->Image().color = Color{0.07f, 0.08f, 0.12f, 0.96f};
    banner->Button().onClick = [this] { OpenBanner(); };
    banner_ = root_->AddChild(banner);
    auto edge = Box("pushBannerEdge", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {8, 0});
    edge->Image().color = Color{0.98f, 0.78f, 0.2f, 1};
    banner_->AddChild(edge);
    title_ = Label(*banner_, "pushBannerTitle", -14, 40, 28, Color{0.98f, 0.78f, 0.2f, 1}, "latin");
    title_->Text().text = "";
    body_ = Label(*banner_, "pushBannerBody", -56, 52, 22, Color{1, 1, 1, 1}, "latin");
    banner_->SetActive(false);

    bannerTimer_.setSingleShot(true);
    connect(&bannerTimer_, &QTimer::timeout, this, [this] { HideBanner(); });
}

QtNotificationPresenter::~QtNotificationPresenter() {
    if (tray_) tray_->hide();
}

QSystemTrayIcon* QtNotificationPresenter::Tray() {
    // Asked anew for each notification, since a tray can come or go while the game runs. Null
    // sends Present to the banner instead.
    if (!trayAllowed_ || !QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return nullptr;
    if (!tray_) {
        tray_ = new QSystemTrayIcon(TrayIcon(), this);
        tray_->setToolTip(window_.windowTitle());
        // A click on the message and a click on the icon share one callback. Open empties it, so a
        // second click only raises the window.
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] { Open(trayOpened_); });
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason) { Open(trayOpened_); });
    }
    return tray_;
}

void QtNotificationPresenter::Present(const PushNotification& n, std::function<void()> opened) {
    const bool background = !window_.isActiveWindow() || window_.isMinimized();
    if (QSystemTrayIcon* tray = background ? Tray() : nullptr) {
        trayOpened_ = std::move(opened);
        // The icon must be visible before showMessage, which shows nothing for a hidden one.
        tray->show();
        tray->showMessage(QString::fromStdString(n.title), QString::fromStdString(n.body),
                          QSystemTrayIcon::Information, kBannerSeconds * 1000);
        return;
    }
    bannerOpened_ = std::move(opened);
    ShowBanner(n);
}

void QtNotificationPresenter::ShowBanner(const PushNotification& n) {
    title_->SetText(n.title);
    body_->SetText(n.body);
    banner_->SetActive(true);
    root_->SetAsLastSibling();
    // Starting a running timer restarts it, so a banner that replaces another gets its full time.
    bannerTimer_.start(kBannerSeconds * 1000);
}

void QtNotificationPresenter::HideBanner() {
    banner_->SetActive(false);
    bannerOpened_ = nullptr;
}

bool QtNotificationPresenter::IsBannerShown() const {
    return banner_->active;
}

void QtNotificationPresenter::OpenBanner() {
    if (!IsBannerShown()) return;
    bannerTimer_.stop();
    // Taken out before HideBanner, which clears bannerOpened_ and would lose it.
    auto opened = std::move(bannerOpened_);
    HideBanner();
    Open(opened);
}

void QtNotificationPresenter::Open(std::function<void()>& opened) {
    if (window_.isMinimized()) window_.showNormal();
    window_.show();
    window_.raise();
    window_.activateWindow();
    // The slot is emptied before the call, so the callback may present another notification, and
    // the new callback stored in the slot is not wiped afterwards.
    auto fn = std::move(opened);
    opened = nullptr;
    if (fn) fn();
}

}  // namespace mirvo
