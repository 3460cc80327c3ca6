#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "mirvo/platform/SettingsStore.h"
#include "mirvo/platform/qt/SecretStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mirvo::qt {

// The stored settings in an SQLite file in the user's data folder. Every write is its own transaction with
// synchronous FULL, so a write that returned survives a crash. Secret keys (the access token) never go to
// the SQLite file: they are kept in the secret store.
class SqliteSettingsStore : public SettingsStore {
  public:
    static constexpr int kSchemaVersion = 1;

    struct Options {
        // Default: a FileSecretStore at path + ".secrets".
        std::unique_ptr<SecretStore> secrets;
        std::set<std::string, std::less<>> secretKeys{"myAccessToken"};
        // Failed writes and reads after a successful open (no values in the text).
        std::function<void(const std::string&)> onError;
    };

    // The per-user settings file: $XDG_DATA_HOME/<application>/settings.sqlite, else
    // $HOME/.local/share/<application>/settings.sqlite. Empty when neither variable is set.
    static std::string DefaultPath(const std::string& application);

    // Opens or creates the file (and its folder, mode 0700). Null with `error` set when the file cannot be
    // opened, is damaged or was written by a newer version; the file is then left exactly as it was.
    static std::unique_ptr<SqliteSettingsStore> Open(const std::string& path, Options options,
                                                     std::string* error);
    static std::unique_ptr<SqliteSettingsStore> Open(const std::string& path, std::string* error) {
        return Open(path, Options{}, error);
    }

    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    std::int64_t GetInt(std::string_view key) const override;
    double GetFloat(std::string_view key) const override;
    std::string GetString(std::string_view key) const override;
    bool HasKey(std::string_view key) const override;
    void SetInt(std::string_view key, std::int64_t value) override;
    void SetFloat(std::string_view key, double value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;

    const std::string& path() const { return path_; }
    SecretStore& secrets() { return *options_.secrets; }

  private:
    enum class Kind { Int = 0, Float = 1, Text = 2 };
    SqliteSettingsStore(std::string path, sqlite3* db, Options options);
    bool Prepare();
    void Report(const std::string& what) const;
    bool IsSecret(std::string_view key) const { return options_.secretKeys.count(key) > 0; }
    std::optional<std::string> ReadSecret(std::string_view key) const;
    void Write(std::string_view key, Kind kind, const std::function<void(sqlite3_stmt*)>& bind);
    void MoveSecretsOutOfDatabase();
    void DeleteRow(std::string_view key);

    std::string path_;
    sqlite3* db_ = nullptr;
    Options options_;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    mutable std::map<std::string, std::optional<std::string>, std::less<>> secretCache_;
};

}  // namespace mirvo::qt
