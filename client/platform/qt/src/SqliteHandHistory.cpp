/*
 * Stores played deals in a SQLite database and drops the oldest ones as new ones arrive. Open
 * checks the file first; if a check fails, it moves a regular file aside and tries a fresh one,
 * and if there is still no database it returns a store in memory, so the caller gets a history in
 * each case. Add returns the row id that Update and Find use to reach the same deal, while Newest
 * lists deals without their events. A failed statement in Add or Update is reported through
 * onError as well as by the return value.
 */
#include "mirvo/platform/qt/SqliteHandHistory.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mirvo::qt {

namespace {

// Runs at the end of each successful check, where IF NOT EXISTS leaves a present table alone.
// AUTOINCREMENT keeps the ids of deleted deals from being used again, so an old id cannot come to
// mean another deal. The version set here is what OpenChecked compares with kSchemaVersion, so the
// two must change together.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS deals (id INTEGER PRIMARY KEY AUTOINCREMENT, played_at INTEGER NOT NULL, "
    "summary TEXT NOT NULL, events TEXT NOT NULL);"
    "PRAGMA user_version=1;";

// The text is fetched before its length because the fetch may convert the value, and the length
// must be that of the converted text. Using the length also keeps zero bytes inside the text. NULL
// gives an empty string.
std::string Text(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// The first column of the first row, as text; nullopt when the query fails.
std::optional<std::string> QueryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::string> out;
    // A query without rows gives an empty string, so nullopt is left to mean failure.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) out = Text(stmt, 0);
        if (rc == SQLITE_DONE) out = "";
    }
    // Finalizing a null statement, as a failed prepare leaves it, does nothing.
    sqlite3_finalize(stmt);
    return out;
}

// Opens `path` as a usable history file: empty why on success, else why not (the handle closed).
sqlite3* OpenChecked(const std::string& path, std::string* why) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *why = std::string("cannot open it: ") + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite normally hands out a handle even when the open fails, and it has to be closed as
        // well.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Waits up to 2 seconds for a lock held by another connection before a call gives up as busy.
    sqlite3_busy_timeout(db, 2000);
    auto fail = [&](std::string reason) -> sqlite3* {
        *why = std::move(reason);
        sqlite3_close_v2(db);
        return nullptr;
    };
    // Opening alone does not read the content. This is the first query that does, so a file that
    // is not a database shows up here.
    auto version = QueryText(db, "PRAGMA user_version");
    if (!version) return fail("it is damaged (" + std::string(sqlite3_errmsg(db)) + ")");
    const int schema = std::atoi(version->c_str());
    if (schema > SqliteHandHistory::kSchemaVersion)
        return fail("it was written by a newer version (format " + std::to_string(schema) + ")");
    // quick_check gives the single row "ok" or else rows that describe problems, so looking at the
    // first row is enough.
    auto check = QueryText(db, "PRAGMA quick_check");
    if (!check || *check != "ok") return fail("it is damaged");
    if (schema == SqliteHandHistory::kSchemaVersion) {
        auto table = QueryText(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='deals'");
        if (!table || *table != "1") return fail("it has no deals table");
    } else {
        // A new file has version 0, but so do many databases of other programs. Only one without a
        // single table or other object is accepted, so a foreign file is not given a deals table.
        auto tables = QueryText(db, "SELECT count(*) FROM sqlite_master");
        if (!tables || *tables != "0") return fail("it is not a hand history");
    }
    char* message = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        // The text is copied before message is freed and before fail closes the handle that owns
        // the other error text.
        std::string reason = std::string("cannot set it up: ") + (message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return fail(reason);
    }
    return db;
}

}  // namespace

// The slash stays with the folder: "/a/settings.sqlite" gives "/a/hand-history.sqlite", and a path
// without a slash gives the bare file name.
std::string SqliteHandHistory::PathBeside(const std::string& settingsPath) {
    const auto slash = settingsPath.find_last_of('/');
    return (slash == std::string::npos ? std::string() : settingsPath.substr(0, slash + 1)) +
           "hand-history.sqlite";
}

std::unique_ptr<HandHistory> SqliteHandHistory::Open(const std::string& path,
                                                     const std::function<void(const std::string&)>& onError) {
    auto report = [&](const std::string& line) {
        if (onError) onError(line);
    };
    std::string why;
    sqlite3* db = OpenChecked(path, &why);
    if (!db) {
        report("The hand history " + path + " is not usable: " + why + ". It starts empty.");
        struct stat st {};
        // Only an existing regular file is moved. A folder or a missing file goes straight on to
        // the store in memory.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            const std::string aside = path + ".damaged";
            // Renaming keeps the old content for a later rescue, but replaces an earlier
            // ".damaged" file of the same name.
            if (std::rename(path.c_str(), aside.c_str()) == 0) {
                report("The old hand history was moved to " + aside + ".");
                // A rollback journal is tied to its database by name, so a leftover one would end
                // up beside a new file it does not belong to.
                std::remove((path + "-journal").c_str());
                // A second failure replaces the reason, so the last message tells why the fresh
                // file failed. If the rename failed, it still tells the first reason.
                db = OpenChecked(path, &why);
            } else {
                report("Cannot move the old hand history aside: " + std::string(std::strerror(errno)));
            }
        }
    }
    if (!db) {
        report("The hand history is kept in memory only: " + why);
        return std::make_unique<MemoryHandHistory>();
    }
    return std::unique_ptr<HandHistory>(new SqliteHandHistory(db, onError));
}

// Takes over the handle, which the destructor closes.
SqliteHandHistory::SqliteHandHistory(sqlite3* db, std::function<void(const std::string&)> onError)
    : db_(db), onError_(std::move(onError)) {}

SqliteHandHistory::~SqliteHandHistory() {
    sqlite3_close_v2(db_);
}

void SqliteHandHistory::Report(const std::string& what) const {
    if (onError_) onError_(what);
}

// Insert and trim share one transaction, so both take effect or neither does. Returns 0 on
// failure, which cannot be mistaken for a deal because automatic ids start at 1.
std::int64_t SqliteHandHistory::Add(const HandRecord& record) {
    auto failed = [&](const char* step) {
        // The error text is taken before ROLLBACK, since the next call on the connection replaces
        // it. If BEGIN itself failed, there is nothing to roll back and that result is ignored.
        Report(std::string("Cannot store a deal in the hand history (") + step + "): " + sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return std::int64_t{0};
    };
    // IMMEDIATE takes the write lock at once, so any wait for another writer happens here and not
    // halfway through the work.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return failed("begin");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO deals (played_at, summary, events) VALUES (?1, ?2, ?3)", -1,
                           &insert, nullptr) != SQLITE_OK)
        return failed("prepare");
    sqlite3_bind_int64(insert, 1, record.playedAt);
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, and the explicit length means
    // no closing zero is needed.
    sqlite3_bind_text(insert, 2, record.summary.data(), static_cast<int>(record.summary.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, record.events.data(), static_cast<int>(record.events.size()),
                      SQLITE_TRANSIENT);
    const int rc = sqlite3_step(insert);
    sqlite3_finalize(insert);
    if (rc != SQLITE_DONE) return failed("insert");
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    // Keeps the kMaxDeals highest ids, which include the new one. With a limit of 3 and ids 4 to
    // 7, only 4 is deleted.
    const std::string trim =
        "DELETE FROM deals WHERE id NOT IN (SELECT id FROM deals ORDER BY id DESC LIMIT " +
        std::to_string(kMaxDeals) + ")";
    if (sqlite3_exec(db_, trim.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed("trim");
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed("commit");
    return id;
}

// Changes the summary and events but leaves the time of play alone. False means a failed
// statement, which is reported, or an id that is not stored, for example because Add has trimmed
// it, which is not.
bool SqliteHandHistory::Update(const HandRecord& record) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "UPDATE deals SET summary = ?2, events = ?3 WHERE id = ?1", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        Report(std::string("Cannot update a deal in the hand history: ") + sqlite3_errmsg(db_));
        return false;
    }
    sqlite3_bind_int64(stmt, 1, record.id);
    sqlite3_bind_text(stmt, 2, record.summary.data(), static_cast<int>(record.summary.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, record.events.data(), static_cast<int>(record.events.size()),
                      SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        Report(std::string("Cannot update a deal in the hand history: ") + sqlite3_errstr(rc));
        return false;
    }
    // Counts the rows matched by the WHERE clause, even if the new values equal the old ones, so 1
    // means the deal exists.
    return sqlite3_changes(db_) == 1;
}

// The events are not selected and stay empty in these records; Find with the record's id returns
// them.
std::vector<HandRecord> SqliteHandHistory::Newest(std::size_t count) const {
    std::vector<HandRecord> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT id, played_at, summary FROM deals ORDER BY id DESC LIMIT ?1", -1,
                           &stmt, nullptr) != SQLITE_OK) {
        Report(std::string("Cannot read the hand history: ") + sqlite3_errmsg(db_));
        return out;
    }
    // A count of 0 gives no rows. One too large for a signed 64-bit number turns negative, which
    // SQLite takes as no limit.
    sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(count));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        out.push_back(
            HandRecord{sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1), Text(stmt, 2), {}});
    // Rows read before an error are still returned.
    if (rc != SQLITE_DONE) Report(std::string("Cannot read the hand history: ") + sqlite3_errstr(rc));
    sqlite3_finalize(stmt);
    return out;
}

std::optional<HandRecord> SqliteHandHistory::Find(std::int64_t id) const {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT id, played_at, summary, events FROM deals WHERE id = ?1", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        Report(std::string("Cannot read the hand history: ") + sqlite3_errmsg(db_));
        return std::nullopt;
    }
    sqlite3_bind_int64(stmt, 1, id);
    std::optional<HandRecord> out;
    // The id is the primary key, so there is at most one row and a single step is enough.
    if (sqlite3_step(stmt) == SQLITE_ROW)
        out = HandRecord{sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1), Text(stmt, 2),
                         Text(stmt, 3)};
    sqlite3_finalize(stmt);
    return out;
}

}  // namespace mirvo::qt
