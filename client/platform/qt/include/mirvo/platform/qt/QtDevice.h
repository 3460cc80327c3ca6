#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "mirvo/platform/Device.h"

namespace mirvo {

// The desktop as the core's device: reachability from the system, the Escape key as the back key, the
// primary screen, a device id kept in the data folder.
class QtDevice : public Device {
  public:
    struct Options {
        QString dataFolder;  // empty: XDG data home / MirvoTeenPatti
        std::string version = "1.0.0";
        bool forceOffline = false;      // reports no network whatever the system says
        bool serverIsLoopback = false;  // a loopback server counts as reachable without a network
    };
    explicit QtDevice(Options options);

    Reachability GetReachability() const override;
    bool TakeBackKeyPress() override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    // The desktop has no vibrator: the window asks for attention (a taskbar alert) for a moment instead.
    void Vibrate() override;
    std::string ApplicationVersion() const override { return options_.version; }
    std::string DeviceModel() const override;
    std::string OperatingSystem() const override;
    std::string UniqueDeviceId() const override { return deviceId_; }
    std::string DataFolder() const override { return dataFolder_; }
    void OpenUrl(const std::string& url) override;
    void Quit() override;

    // From the window.
    void PressBack() { backPressed_ = true; }
    void SetForceOffline(bool on) { options_.forceOffline = on; }
    void SetServerIsLoopback(bool on) { options_.serverIsLoopback = on; }
    // The window that asks for attention when the device vibrates (none: vibrating does nothing).
    void SetAttentionWindow(QWidget* window) { attentionWindow_ = window; }

    // The default data folder for the current user.
    static QString DefaultDataFolder();

  private:
    Options options_;
    std::string dataFolder_;
    std::string deviceId_;
    bool backPressed_ = false;
    QPointer<QWidget> attentionWindow_;
};

}  // namespace mirvo
