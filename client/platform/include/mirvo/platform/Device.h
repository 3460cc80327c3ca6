#pragma once

#include <string>

namespace mirvo {

enum class Reachability { NotReachable, ViaLocalAreaNetwork, ViaCarrierDataNetwork };

// Device facilities the core uses.
class Device {
  public:
    virtual ~Device() = default;

    virtual Reachability GetReachability() const = 0;
    // True once per press of the back key (Escape on the desktop); reading clears it.
    virtual bool TakeBackKeyPress() = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual void Vibrate() = 0;
    virtual std::string ApplicationVersion() const = 0;
    virtual std::string DeviceModel() const = 0;
    virtual std::string OperatingSystem() const = 0;
    virtual std::string UniqueDeviceId() const = 0;
    // The per-user folder for the application's files (no trailing slash).
    virtual std::string DataFolder() const = 0;
    virtual void OpenUrl(const std::string& url) = 0;
    virtual void Quit() = 0;
};

inline bool IsOnline(Reachability r) {
    return r == Reachability::ViaLocalAreaNetwork || r == Reachability::ViaCarrierDataNetwork;
}

}  // namespace mirvo
