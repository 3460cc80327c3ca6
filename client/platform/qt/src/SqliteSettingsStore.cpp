/*
 * Keeps settings as typed rows in a SQLite file and sends the keys marked as secret to a separate
 * SecretStore. Open creates a missing folder and file, checks an existing file by reading only,
 * and refuses a damaged or newer one. It then prepares three statements that serve the object for
 * its whole life, and moves secrets still found in the table to the secret store. Getters give
 * zero or an empty string for a missing key or another kind, and setters report failures through
 * onError. Secret reads go through secretCache_, which remembers absent keys too.
 */
#include "mirvo/platform/qt/SqliteSettingsStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mirvo::qt {

namespace {

// A null handle after an open means SQLite could not allocate one, so there is no connection to
// ask for a message.
std::string ErrorOf(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // The message belongs to SQLite and has to be copied before it is freed. Freeing null does
    // nothing.
    if (error) *error = message ? message : ErrorOf(db);
    sqlite3_free(message);
    return false;
}

// The first column of the first row of a query, as text; nullopt (with the result code) when it fails.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, int* code) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::optional<std::string> out;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            out = text ? reinterpret_cast<const char*>(text) : "";
            // A row and a clean end both become SQLITE_OK, so the code holds an error exactly when
            // the result is nullopt.
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            out = "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    if (code) *code = rc;
    return out;
}

bool IsDamageCode(int rc) {
    // Open turns on extended result codes, which keep the basic code in the low byte. For example
    // 267 & 0xff is 11, which is SQLITE_CORRUPT.
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

// Creates each missing folder of `folder` with mode 0700.
bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat st {};
    // An existing path ends the recursion, and it counts as success only if it is a folder.
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = folder.find_last_of('/');
    // Parents come first: for "/a/b/c" with only "/a" present, the calls go down to "/a" and then
    // create "/a/b" and "/a/b/c" on the way back.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
    // EEXIST is accepted because another process may create the folder between the stat and the
    // mkdir.
    return ::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST;
}

}  // namespace

// Relative values of either variable are ignored, so the result does not depend on the working
// directory. With only HOME=/home/u set, application "x" gives
// "/home/u/.local/share/x/settings.sqlite". An empty result means there is no usable base folder.
std::string SqliteSettingsStore::DefaultPath(const std::string& application) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return "";
    }
    return base + "/" + application + "/settings.sqlite";
}

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::Open(const std::string& path, Options options,
                                                               std::string* error) {
    // The reason is a finished string before the handle is closed, so text taken from the handle
    // stays valid.
    auto fail = [&](sqlite3* db, std::string why) -> std::unique_ptr<SqliteSettingsStore> {
        if (db) sqlite3_close_v2(db);
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (auto slash = path.find_last_of('/');
        slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return fail(nullptr,
                    "Cannot create the folder of the settings file " + path + ": " + std::strerror(errno));
    struct stat st {};
    // Remembered before the open, which may create the file. It decides on the create flag, on the
    // integrity check and on the file mode. If an existing file disappears in between, the open
    // fails and no empty one takes its place.
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode))
        return fail(nullptr, "The settings file " + path + " is not a file.");

    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (existed ? 0 : SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
        return fail(db, "Cannot open the settings file " + path + ": " + ErrorOf(db));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);

    // Only reads until the file is known to be ours and readable: a damaged or newer file is left untouched.
    int rc = SQLITE_OK;
    auto version = QueryText(db, "PRAGMA user_version", &rc);
    if (!version) {
        // Only codes that mean damage lead to the advice to move the file away. Others, such as a
        // lock that is held too long, say nothing about the content.
        if (IsDamageCode(rc))
            return fail(db, "The settings file " + path + " is damaged (" + sqlite3_errstr(rc) +
                                "). It was left as it is; move it away to start with fresh settings.");
        return fail(db, "Cannot read the settings file " + path + ": " + sqlite3_errstr(rc));
    }
    const int schema = std::atoi(version->c_str());
    if (schema > kSchemaVersion)
        return fail(db, "The settings file " + path + " was written by a newer version of the game (format " +
                            std::to_string(schema) + ", this version reads " +
                            std::to_string(kSchemaVersion) + "). It was left as it is.");
    // A file created a moment ago has no content to check.
    if (existed) {
        auto check = QueryText(db, "PRAGMA quick_check", &rc);
        if (!check || *check != "ok")
            return fail(db,
                        "The settings file " + path +
                            " is damaged. It was left as it is; move it away to start with fresh settings.");
    }
    // Version 0 skips this test because its table is created further down.
    if (schema == kSchemaVersion) {
        auto table =
            QueryText(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='settings'", &rc);
        if (!table || *table != "1")
            return fail(
                db, "The settings file " + path + " is damaged (no settings table). It was left as it is.");
    }

    std::string why;
    // These settings belong to the connection and are not stored in the file, so each open repeats
    // them. FULL makes a commit wait for the disk. secure_delete overwrites deleted content with
    // zeros, so a secret moved out of the table does not linger in free space of the file.
    if (!Exec(db, "PRAGMA synchronous=FULL; PRAGMA secure_delete=ON", &why))
        return fail(db, "Cannot prepare the settings file " + path + ": " + why);
    // The table and the version number are committed together. After a crash in between, the
    // version is still 0 and the next open runs the setup again.
    if (schema == 0) {
        if (!Exec(
                db,
                "BEGIN IMMEDIATE;"
                "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                "value);"
                "PRAGMA user_version=1;"
                "COMMIT;",
                &why)) {
            // Execution stops at the first statement that fails, which may leave the transaction
            // open. The null argument keeps the first error in why.
            Exec(db, "ROLLBACK", nullptr);
            return fail(db, "Cannot set up the settings file " + path + ": " + why);
        }
    }
    // Only a file created here gets mode 0600; an existing one keeps the mode it has.
    if (!existed) ::chmod(path.c_str(), S_IRUSR | S_IWUSR);

    // Without a store from the caller, secrets go to a file beside the database, named after it
    // with ".secrets" added.
    if (!options.secrets) options.secrets = std::make_unique<FileSecretStore>(path + ".secrets");
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(path, db, std::move(options)));
    // The store owns the handle by now, so fail gets null; passing db would close it twice. The
    // message is still read from db because store lives until the return is complete.
    if (!store->Prepare())
        return fail(nullptr, "Cannot prepare the settings file " + path + ": " + ErrorOf(db));
    store->MoveSecretsOutOfDatabase();
    return store;
}

SqliteSettingsStore::SqliteSettingsStore(std::string path, sqlite3* db, Options options)
    : path_(std::move(path)), db_(db), options_(std::move(options)) {}

// Statements go before their connection, which otherwise would stay open until the last one is
// finalized. Those that Prepare did not reach are expected to be null, which finalize accepts.
SqliteSettingsStore::~SqliteSettingsStore() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_close_v2(db_);
}

// Stops at the first statement that fails. The PERSISTENT flag tells SQLite that these are kept
// and used many times.
bool SqliteSettingsStore::Prepare() {
    return sqlite3_prepare_v3(db_, "SELECT kind, value FROM settings WHERE key = ?1", -1,
                              SQLITE_PREPARE_PERSISTENT, &select_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_,
                              "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                              -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_, "DELETE FROM settings WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                              &delete_, nullptr) == SQLITE_OK;
}

void SqliteSettingsStore::Report(const std::string& what) const {
    if (options_.onError) options_.onError(what);
}

// The row is deleted only after the secret store has accepted the value. If that fails, the row
// stays and the next Open tries again, so the value is not lost.
void SqliteSettingsStore::MoveSecretsOutOfDatabase() {
    for (const auto& key : options_.secretKeys) {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        std::optional<std::string> value;
        if (sqlite3_step(select_) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(select_, 1);
            value = text ? reinterpret_cast<const char*>(text) : "";
        }
        // The value was copied above because a reset makes the column pointer invalid. The reset
        // also ends the read before the same row is deleted.
        sqlite3_reset(select_);
        sqlite3_clear_bindings(select_);
        if (!value) continue;
        std::string why;
        if (options_.secrets->Write(key, *value, &why)) {
            DeleteRow(key);
        } else {
            Report("Cannot move " + key + " to the " + options_.secrets->Describe() + ": " + why);
        }
    }
}

// The cache tells three cases apart: no entry means ask the store, an entry with a value is the
// secret, and an entry holding nullopt means the store is known not to have it.
std::optional<std::string> SqliteSettingsStore::ReadSecret(std::string_view key) const {
    auto it = secretCache_.find(key);
    if (it != secretCache_.end()) return it->second;
    std::string why;
    auto value = options_.secrets->Read(key, &why);
    // The error text is the only sign of failure, since a key that does not exist also comes back
    // as nullopt.
    if (!why.empty()) {
        Report("Cannot read " + std::string(key) + " from the " + options_.secrets->Describe() + ": " + why);
        return std::nullopt;  // not cached: read again next time
    }
    secretCache_.emplace(std::string(key), value);
    return value;
}

namespace {

struct Row {
    // Stays -1 when there is no row, which is what HasKey tests for.
    int kind = -1;
    std::int64_t i = 0;
    double f = 0;
    std::string t;
};

// Fetches the value in all three forms and leaves the choice to the getter, which looks at kind.
// An integer 5 gives i = 5, f = 5.0 and t = "5".
Row ReadRow(sqlite3_stmt* select, std::string_view key) {
    Row row;
    sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(select) == SQLITE_ROW) {
        row.kind = sqlite3_column_int(select, 0);
        // The numbers are read before the text because asking for text may convert the column's
        // value in place.
        row.i = sqlite3_column_int64(select, 1);
        row.f = sqlite3_column_double(select, 1);
        const unsigned char* text = sqlite3_column_text(select, 1);
        if (text)
            row.t.assign(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
    }
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    return row;
}

}  // namespace

std::int64_t SqliteSettingsStore::GetInt(std::string_view key) const {
    if (IsSecret(key)) return 0;
    Row r = ReadRow(select_, key);
    // A value of another kind is not converted: a setting stored as the float 2.5 reads as 0 here.
    return r.kind == static_cast<int>(Kind::Int) ? r.i : 0;
}

double SqliteSettingsStore::GetFloat(std::string_view key) const {
    if (IsSecret(key)) return 0.0;
    Row r = ReadRow(select_, key);
    return r.kind == static_cast<int>(Kind::Float) ? r.f : 0.0;
}

std::string SqliteSettingsStore::GetString(std::string_view key) const {
    // An empty string can mean a missing secret, a failed read or a secret that is empty.
    if (IsSecret(key)) return ReadSecret(key).value_or("");
    Row r = ReadRow(select_, key);
    return r.kind == static_cast<int>(Kind::Text) ? r.t : std::string();
}

bool SqliteSettingsStore::HasKey(std::string_view key) const {
    // A failed read of the secret store also counts as not having the key, and is reported by
    // ReadSecret.
    if (IsSecret(key)) return ReadSecret(key).has_value();
    return ReadRow(select_, key).kind >= 0;
}

// Sets key and kind itself and leaves the third parameter, the value, to bind. An existing row
// takes the new kind along with the new value, so a setting can change its type.
void SqliteSettingsStore::Write(std::string_view key, Kind kind,
                                const std::function<void(sqlite3_stmt*)>& bind) {
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(kind));
    bind(upsert_);
    int rc = sqlite3_step(upsert_);
    // The statement is shared by all writes, so it is reset and its bindings cleared each time,
    // after a failure too. The step's code is kept in rc for the report.
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) Report("Cannot store the setting " + std::string(key) + ": " + sqlite3_errstr(rc));
}

void SqliteSettingsStore::SetInt(std::string_view key, std::int64_t value) {
    // Secrets are stored as text only, so the number is turned into its decimal form first.
    if (IsSecret(key)) return SetString(key, std::to_string(value));
    Write(key, Kind::Int, [value](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); });
}

void SqliteSettingsStore::SetFloat(std::string_view key, double value) {
    // std::to_string writes six decimals, so 0.5 is stored as "0.500000".
    if (IsSecret(key)) return SetString(key, std::to_string(value));
    Write(key, Kind::Float, [value](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void SqliteSettingsStore::SetString(std::string_view key, std::string_view value) {
    if (IsSecret(key)) {
        std::string why;
        // The cache takes the new value only once the store has it. After a failure it is unclear
        // what the store holds, for example when a job timed out, so the entry is dropped and the
        // next read asks again.
        if (options_.secrets->Write(key, value, &why)) {
            secretCache_[std::string(key)] = std::string(value);
        } else {
            secretCache_.erase(std::string(key));
            Report("Cannot store " + std::string(key) + " in the " + options_.secrets->Describe() + ": " +
                   why);
        }
        return;
    }
    // The lambda holds only a view of the text, which is enough because Write calls it before
    // returning.
    Write(key, Kind::Text, [value](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

void SqliteSettingsStore::DeleteKey(std::string_view key) {
    if (IsSecret(key)) {
        std::string why;
        if (options_.secrets->Remove(key, &why)) {
            // Remembers that the key is absent, so later reads do not ask the store again.
            secretCache_[std::string(key)] = std::nullopt;
        } else {
            secretCache_.erase(std::string(key));
            Report("Cannot delete " + std::string(key) + " from the " + options_.secrets->Describe() + ": " +
                   why);
        }
        // Never in the database; make sure no old copy is there either.
    }
    // Reached by ordinary and secret keys alike, whether or not the secret store could remove its
    // copy.
    DeleteRow(key);
}

// Deleting a key without a row also ends in SQLITE_DONE, so it passes without a report.
void SqliteSettingsStore::DeleteRow(std::string_view key) {
    sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
    if (rc != SQLITE_DONE)
        Report("Cannot delete the setting " + std::string(key) + ": " + sqlite3_errstr(rc));
}

}  // namespace mirvo::qt
