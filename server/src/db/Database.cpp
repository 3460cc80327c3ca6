#include "mirvo/server/Database.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace mirvo::server {

namespace {

// Forward migrations; entry i takes the schema from version i to i + 1.
const std::vector<const char*> kMigrations = {
    R"sql(
CREATE TABLE users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_type TEXT NOT NULL,
    username TEXT NOT NULL,
    email TEXT COLLATE NOCASE,
    password_hash TEXT,
    temp_hash TEXT,
    temp_expires_at INTEGER NOT NULL DEFAULT 0,
    temp_pass INTEGER NOT NULL DEFAULT 0,
    fb_id TEXT,
    device_unique_id TEXT,
    device_id TEXT NOT NULL DEFAULT '',
    aliasname TEXT NOT NULL DEFAULT '',
    country TEXT NOT NULL DEFAULT '',
    avatar TEXT NOT NULL DEFAULT 'GuestProfilePic_1',
    balance INTEGER NOT NULL DEFAULT 0 CHECK (balance >= 0),
    reputation INTEGER NOT NULL DEFAULT 0,
    max_chip_level INTEGER NOT NULL DEFAULT 0,
    game_won_count INTEGER NOT NULL DEFAULT 0,
    games_played INTEGER NOT NULL DEFAULT 0,
    best_hand_id INTEGER NOT NULL DEFAULT 0,
    total_chips_bet INTEGER NOT NULL DEFAULT 0,
    total_bet_count INTEGER NOT NULL DEFAULT 0,
    refer_code TEXT NOT NULL UNIQUE,
    refer_used INTEGER NOT NULL DEFAULT 0,
    unlocked_variations TEXT NOT NULL DEFAULT '',
    debug_user TEXT NOT NULL DEFAULT 'N',
    disabled INTEGER NOT NULL DEFAULT 0,
    deleted INTEGER NOT NULL DEFAULT 0,
    last_redeem_at INTEGER,
    last_video_at INTEGER,
    created_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX users_email ON users(email) WHERE email IS NOT NULL;
CREATE UNIQUE INDEX users_fb ON users(fb_id) WHERE fb_id IS NOT NULL;
CREATE UNIQUE INDEX users_guest_device ON users(device_unique_id) WHERE user_type = 'guest' AND deleted = 0;
CREATE TABLE tokens (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX tokens_user ON tokens(user_id);
CREATE TABLE ledger (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id),
    kind TEXT NOT NULL,
    amount INTEGER NOT NULL,
    balance_after INTEGER NOT NULL,
    note TEXT NOT NULL,
    ref TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
);
CREATE INDEX ledger_user ON ledger(user_id, id);
CREATE TABLE outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    recipient TEXT NOT NULL,
    reply_to TEXT NOT NULL DEFAULT '',
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE admin_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    event TEXT NOT NULL,
    payload TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    delivered_at INTEGER
);
CREATE TABLE social_tokens (
    token_hash TEXT PRIMARY KEY,
    social_id TEXT NOT NULL,
    permissions TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
)sql",
    R"sql(
ALTER TABLE users ADD COLUMN last_daily_at INTEGER;
)sql",
    R"sql(
ALTER TABLE outbox ADD COLUMN sealed INTEGER NOT NULL DEFAULT 0;
)sql",
    // Deals with stakes posted and not yet settled, and each person's stakes in them.
    R"sql(
CREATE TABLE open_deals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ref TEXT NOT NULL,
    opened_at INTEGER NOT NULL
);
CREATE TABLE open_deal_stakes (
    deal_id INTEGER NOT NULL REFERENCES open_deals(id),
    user_id INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    PRIMARY KEY (deal_id, user_id)
);
)sql",
    // The simulated push service: installations (by the hash of their key) and notifications waiting for
    // the device to fetch them.
    R"sql(
CREATE TABLE IF NOT EXISTS push_installations (
    push_user_id TEXT PRIMARY KEY,
    key_hash TEXT NOT NULL UNIQUE,
    push_token TEXT NOT NULL,
    registered_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS push_notifications (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    push_user_id TEXT NOT NULL REFERENCES push_installations(push_user_id),
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    fetched_at INTEGER
);
CREATE INDEX IF NOT EXISTS push_notifications_waiting ON push_notifications(push_user_id, fetched_at);
)sql",
    // A store receipt is credited once: its purchase row names it.
    R"sql(
CREATE UNIQUE INDEX IF NOT EXISTS ledger_receipt ON ledger(ref) WHERE kind = 'purchase' AND ref LIKE 'receipt:%';
)sql",
    // The simulated social network's feed: what its users posted.
    R"sql(
CREATE TABLE IF NOT EXISTS social_feed_posts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    social_id TEXT NOT NULL,
    link TEXT NOT NULL,
    name TEXT NOT NULL,
    caption TEXT NOT NULL,
    description TEXT NOT NULL,
    picture TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS social_feed_posts_user ON social_feed_posts(social_id, id);
)sql",
    // Private tables and the invitations to them outlive a restart.
    R"sql(
CREATE TABLE IF NOT EXISTS private_tables (
    id INTEGER PRIMARY KEY,
    owner_id INTEGER NOT NULL,
    max_blind INTEGER NOT NULL,
    boot INTEGER NOT NULL,
    max_bet INTEGER NOT NULL,
    pot_limit INTEGER NOT NULL,
    is_limit INTEGER NOT NULL,
    all_variations INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS pvt_invitations (
    user_id INTEGER NOT NULL,
    table_id INTEGER NOT NULL REFERENCES private_tables(id),
    owner_id INTEGER NOT NULL,
    username TEXT NOT NULL,
    avatar TEXT NOT NULL,
    boot INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, table_id)
);
)sql",
    // The tables' pots as an account of their own, by the deal's open record: a person's stake comes in with
    // his bet (entry_id: his ledger row), the house's bots' stakes and wins when the deal is settled, wins
    // and refunds go out. A closed deal's rows sum to zero; an open one's to the stakes it holds.
    R"sql(
CREATE TABLE IF NOT EXISTS pot_ledger (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    deal_id INTEGER NOT NULL,
    ref TEXT NOT NULL,
    user_id INTEGER,
    kind TEXT NOT NULL,
    amount INTEGER NOT NULL,
    entry_id INTEGER,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS pot_ledger_deal ON pot_ledger(deal_id);
)sql",
    // Every deal dealt, for `admin replay`: its table, settings, seats and seeds (`record`, JSON), the
    // commitment, the pot's open record (`pot_deal`), and at its end the revealed seed and its chip
    // movements (`result`). The server's seed is written only once the deal is over.
    R"sql(
CREATE TABLE IF NOT EXISTS deal_records (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    table_id INTEGER NOT NULL,
    deal_no INTEGER NOT NULL,
    state TEXT NOT NULL,
    record TEXT NOT NULL,
    commitment TEXT,
    pot_deal INTEGER,
    server_seed TEXT,
    result TEXT,
    started_at INTEGER NOT NULL,
    ended_at INTEGER
);
CREATE INDEX IF NOT EXISTS deal_records_table ON deal_records(table_id, id);
)sql",
    // The sign-in throttle's locks (an account's e-mail address or a client address), kept over restarts.
    R"sql(
CREATE TABLE IF NOT EXISTS signin_locks (
    kind TEXT NOT NULL,
    key TEXT NOT NULL,
    failures INTEGER NOT NULL,
    locked_until INTEGER NOT NULL,
    last_at INTEGER NOT NULL,
    PRIMARY KEY (kind, key)
);
)sql",
};

std::string Message(sqlite3* db, const std::string& what) {
    return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

}  // namespace

bool DbError::Busy() const {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool DbError::ReadOnly() const {
    return (code & 0xff) == SQLITE_READONLY;
}

bool DbError::Full() const {
    // A write that finds no room fails with SQLITE_FULL, or as an I/O error of the write itself.
    return (code & 0xff) == SQLITE_FULL || code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC ||
           code == SQLITE_IOERR_SHMSIZE || code == SQLITE_IOERR_TRUNCATE;
}

Statement::Statement(sqlite3* db, std::string_view sql) : db(db) {
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) throw DbError(rc, Message(db, "prepare"));
}

Statement::Statement(sqlite3* db, StatementCache& cache, std::string_view sql)
    : db(db), cache(&cache), text(sql) {
    stmt = cache.Take(sql);
    if (stmt) return;
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, nullptr);
    if (rc != SQLITE_OK) throw DbError(rc, Message(db, "prepare"));
}

Statement::~Statement() {
    if (!stmt) return;
    if (cache)
        cache->Return(std::move(text), stmt);
    else
        sqlite3_finalize(stmt);
}

Statement::Statement(Statement&& other) noexcept
    : db(other.db), stmt(other.stmt), cache(other.cache), text(std::move(other.text)) {
    other.stmt = nullptr;
}

sqlite3_stmt* StatementCache::Take(std::string_view sql) {
    auto it = free_.find(sql);
    if (it == free_.end() || it->second.empty()) return nullptr;
    sqlite3_stmt* stmt = it->second.back();
    it->second.pop_back();
    return stmt;
}

void StatementCache::Return(std::string sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto& kept = free_[std::move(sql)];
    if (kept.size() >= kPerText) {
        sqlite3_finalize(stmt);
        return;
    }
    kept.push_back(stmt);
}

void StatementCache::Clear() {
    for (auto& [sql, kept] : free_)
        for (sqlite3_stmt* stmt : kept) sqlite3_finalize(stmt);
    free_.clear();
}

std::size_t StatementCache::Size() const {
    std::size_t n = 0;
    for (const auto& [sql, kept] : free_) n += kept.size();
    return n;
}

namespace {
void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) throw DbError(rc, Message(db, "bind"));
}
}  // namespace

Statement& Statement::Bind(int index, std::int64_t value) {
    Check(db, sqlite3_bind_int64(stmt, index, value));
    return *this;
}
Statement& Statement::Bind(int index, double value) {
    Check(db, sqlite3_bind_double(stmt, index, value));
    return *this;
}
Statement& Statement::Bind(int index, std::string_view value) {
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    const char* text = value.data() ? value.data() : "";
    Check(db, sqlite3_bind_text64(stmt, index, text, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}
Statement& Statement::Bind(int index, std::nullptr_t) {
    Check(db, sqlite3_bind_null(stmt, index));
    return *this;
}
Statement& Statement::Bind(int index, const std::optional<std::string>& value) {
    return value ? Bind(index, std::string_view(*value)) : Bind(index, nullptr);
}
Statement& Statement::Bind(int index, const std::optional<std::int64_t>& value) {
    return value ? Bind(index, *value) : Bind(index, nullptr);
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // sqlite3_step in the v2 interface returns the extended code directly.
    throw DbError(sqlite3_extended_errcode(db), Message(db, "step"));
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt, column);
}
double Statement::Real(int column) const {
    return sqlite3_column_double(stmt, column);
}
std::string Statement::Text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt, column);
    int n = sqlite3_column_bytes(stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}
bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

// Checkpoints the write-ahead log of one database from a thread of its own. The connection's WAL hook
// (after each commit, on the committing thread) only wakes it once the log holds kWakePages; a passive
// checkpoint copies what no reader still needs into the database and fsyncs both files, beside the writer,
// never blocking it. Should the log still grow to kInlinePages (the thread kept from finishing by readers),
// the committing connection checkpoints itself, as SQLite does by default.
class WalCheckpointer {
  public:
    static constexpr int kWakePages = 1000;  // SQLite's own auto-checkpoint size
    static constexpr int kInlinePages = 20000;

    // Null when the database is not in WAL mode or a second connection cannot be opened.
    static std::unique_ptr<WalCheckpointer> Start(sqlite3* main, const std::string& path) {
        sqlite3* own = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &own, flags, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(own);
            return nullptr;
        }
        sqlite3_busy_timeout(own, 2000);
        std::unique_ptr<WalCheckpointer> c(new WalCheckpointer(main, own));
        sqlite3_wal_hook(main, &WalCheckpointer::OnCommit, c.get());
        c->worker = std::thread([p = c.get()] { p->Run(); });
        return c;
    }

    ~WalCheckpointer() {
        sqlite3_wal_hook(main, nullptr, nullptr);
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_one();
        worker.join();
        sqlite3_close_v2(own);
    }

  private:
    WalCheckpointer(sqlite3* main, sqlite3* own) : main(main), own(own) {}

    static int OnCommit(void* self, sqlite3* db, const char* name, int pages) {
        auto* c = static_cast<WalCheckpointer*>(self);
        if (pages >= kInlinePages) {
            sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (pages >= kWakePages) {
            {
                std::lock_guard lock(c->mutex);
                c->wanted = true;
            }
            c->wake.notify_one();
        }
        return SQLITE_OK;
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return wanted || stop; });
            if (stop) return;
            wanted = false;
            lock.unlock();
            // A read first: a connection that has read nothing has not opened the log, and its
            // checkpoint would do nothing.
            sqlite3_exec(own, "PRAGMA schema_version", nullptr, nullptr, nullptr);
            sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    sqlite3* main;
    sqlite3* own;
    std::mutex mutex;
    std::condition_variable wake;
    bool wanted = false;
    bool stop = false;
    std::thread worker;
};

std::unique_ptr<Database> Database::Open(const Options& options, std::string* error) {
    std::unique_ptr<Database> d(new Database());
    d->path = options.path;
    d->readOnly = options.readOnly;
    d->cacheStatements = options.cacheStatements;
    int flags = options.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    flags |= SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(options.path.c_str(), &d->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        *error = Message(d->db, "cannot open database " + options.path);
        return nullptr;
    }
    try {
        sqlite3_busy_timeout(d->db, options.busyTimeoutMs);
        sqlite3_extended_result_codes(d->db, 1);
        // A file that cannot be written opens read-only: serve it, and refuse every write.
        if (sqlite3_db_readonly(d->db, "main") == 1) d->readOnly = true;
        d->Exec("PRAGMA foreign_keys = ON");
        if (!d->readOnly) {
            d->Exec("PRAGMA journal_mode = WAL");
            // A commit appends to the log without an fsync: a crash of the process loses nothing
            // committed; a power cut may lose the last commits before the log's next fsync.
            d->Exec("PRAGMA synchronous = NORMAL");
        }
        int version = d->SchemaVersion();
        if (version > LatestSchemaVersion()) {
            *error = "database schema version " + std::to_string(version) + " is newer than this server's (" +
                     std::to_string(LatestSchemaVersion()) + ")";
            return nullptr;
        }
        if (version < LatestSchemaVersion()) {
            if (d->readOnly) {
                *error = "database needs migrations but is read-only";
                return nullptr;
            }
            d->Migrate();
        }
        if (options.maxPages > 0) d->Exec("PRAGMA max_page_count = " + std::to_string(options.maxPages));
        if (!d->readOnly && options.checkpointInBackground && d->JournalIsWal())
            d->checkpointer = WalCheckpointer::Start(d->db, options.path);
    } catch (const DbError& e) {
        *error = e.what();
        return nullptr;
    }
    return d;
}

Database::~Database() {
    checkpointer.reset();
    statements.Clear();
    sqlite3_close_v2(db);
}

void Database::Exec(const std::string& sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        std::string text = msg ? msg : "exec failed";
        sqlite3_free(msg);
        throw DbError(sqlite3_extended_errcode(db), text);
    }
}

std::int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(db);
}
int Database::Changes() const {
    return sqlite3_changes(db);
}

int Database::SchemaVersion() {
    auto st = Prepare("PRAGMA user_version");
    return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

int Database::LatestSchemaVersion() {
    return static_cast<int>(kMigrations.size());
}

void Database::Migrate() {
    for (int v = SchemaVersion(); v < LatestSchemaVersion(); ++v) {
        Transaction txn(*this);
        Exec(kMigrations[static_cast<std::size_t>(v)]);
        Exec("PRAGMA user_version = " + std::to_string(v + 1));
        txn.Commit();
    }
}

bool Database::JournalIsWal() {
    auto st = Prepare("PRAGMA journal_mode");
    return st.Step() && st.Text(0) == "wal";
}

bool Database::InTransaction() const {
    return sqlite3_get_autocommit(db) == 0;
}

Database::Transaction::Transaction(Database& db) : db(db) {
    nested = sqlite3_get_autocommit(db.db) == 0;
    if (nested) {
        name = "sp" + std::to_string(++db.savepointCounter);
        db.Exec("SAVEPOINT " + name);
    } else {
        db.Exec("BEGIN IMMEDIATE");
    }
}

Database::Transaction::~Transaction() {
    if (done) return;
    char* msg = nullptr;
    if (nested) {
        std::string sql = "ROLLBACK TO " + name + "; RELEASE " + name;
        sqlite3_exec(db.db, sql.c_str(), nullptr, nullptr, &msg);
    } else if (sqlite3_get_autocommit(db.db) == 0) {
        sqlite3_exec(db.db, "ROLLBACK", nullptr, nullptr, &msg);
    }
    sqlite3_free(msg);
}

void Database::Transaction::Commit() {
    db.Exec(nested ? "RELEASE " + name : std::string("COMMIT"));
    done = true;
}

}  // namespace mirvo::server
