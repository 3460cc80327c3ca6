#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvo {

// Persistent key-value store of integers, floats and texts. A missing key reads as 0, 0.0 or "".
// A key holds one value; setting it with another type replaces it.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    virtual std::int64_t GetInt(std::string_view key) const = 0;
    virtual double GetFloat(std::string_view key) const = 0;
    virtual std::string GetString(std::string_view key) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;

    virtual void SetInt(std::string_view key, std::int64_t value) = 0;
    virtual void SetFloat(std::string_view key, double value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
};

}  // namespace mirvo
