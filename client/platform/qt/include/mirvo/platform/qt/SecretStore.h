#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::qt {

// Where secrets (the access token) are kept: the desktop's secret service, or a file only the user can read.
// Values are never written to a log or an error text.
class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // nullopt when absent; `error` is set when the store could not be read.
    virtual std::optional<std::string> Read(std::string_view key, std::string* error = nullptr) = 0;
    virtual bool Write(std::string_view key, std::string_view value, std::string* error = nullptr) = 0;
    virtual bool Remove(std::string_view key, std::string* error = nullptr) = 0;
    virtual std::string Describe() const = 0;
};

// A JSON object of key -> value in a file of mode 0600, replaced atomically on every write (a temporary file
// created with mode 0600 in the same folder, flushed, renamed over the old one).
class FileSecretStore : public SecretStore {
  public:
    explicit FileSecretStore(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Read(std::string_view key, std::string* error = nullptr) override;
    bool Write(std::string_view key, std::string_view value, std::string* error = nullptr) override;
    bool Remove(std::string_view key, std::string* error = nullptr) override;
    std::string Describe() const override { return "file " + path_; }
    const std::string& path() const { return path_; }

  private:
    bool Load(std::string* error);
    bool Save(std::string* error);
    std::string path_;
    bool loaded_ = false;
    std::map<std::string, std::string, std::less<>> values_;
};

// The desktop secret service when one answers within `probeTimeoutMs` (needs a running Qt application and the
// keychain library), else a FileSecretStore at `fallbackFile`. Secrets written to the file while no service
// was running are still found.
std::unique_ptr<SecretStore> OpenSecretStore(const std::string& fallbackFile, const std::string& serviceName,
                                             int probeTimeoutMs = 1500);

}  // namespace mirvo::qt
