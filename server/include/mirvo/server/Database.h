#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mirvo::server {

// A failed SQLite call. Busy() covers a locked database (worth trying again soon), ReadOnly() a database
// that cannot be written, Full() a full disk or database; CannotWrite() is either of the last two.
class DbError : public std::runtime_error {
  public:
    DbError(int code, const std::string& what) : std::runtime_error(what), code(code) {}
    bool Busy() const;
    bool ReadOnly() const;
    bool Full() const;
    bool CannotWrite() const { return ReadOnly() || Full(); }
    int code;
};

class StatementCache;
class WalCheckpointer;

// One prepared statement. Taken from its connection's cache, it goes back there reset when it ends.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(sqlite3* db, StatementCache& cache, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view value);
    Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
    Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
    Statement& Bind(int index, std::nullptr_t);
    Statement& Bind(int index, const std::optional<std::string>& value);
    Statement& Bind(int index, const std::optional<std::int64_t>& value);

    template <typename... Args>
    Statement& BindAll(const Args&... args) {
        int i = 0;
        (Bind(++i, args), ...);
        return *this;
    }

    // True when a row is ready, false when done; throws DbError on failure.
    bool Step();
    void Run() {
        while (Step()) {
        }
    }

    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

  private:
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
    StatementCache* cache = nullptr;
    std::string text;  // the cache's key
};

// The prepared statements of one connection by their text, kept for the next call: preparing again on every
// call was a tenth of the server's time at 200 tables. A statement still in use (a loop over rows that runs
// the same text inside) is not shared; another one is prepared.
class StatementCache {
  public:
    // Statements kept per text; more in use at once are finalized when they end.
    static constexpr std::size_t kPerText = 4;

    ~StatementCache() { Clear(); }
    // A ready statement for `sql`, or null when none is free.
    sqlite3_stmt* Take(std::string_view sql);
    // Keeps `stmt` for `sql`, reset with its bindings cleared.
    void Return(std::string sql, sqlite3_stmt* stmt);
    void Clear();
    std::size_t Size() const;

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> free_;
};

class Database {
  public:
    struct Options {
        std::string path;
        int busyTimeoutMs = 2000;
        bool readOnly = false;
        // The database's size cap in pages (0: none): writes beyond it fail as on a full disk.
        std::int64_t maxPages = 0;
        // Keep prepared statements for the next call (off only to measure the difference).
        bool cacheStatements = true;
        // Checkpoint the write-ahead log on a thread of its own (with its own connection) rather than in
        // the commit that fills it: the fsyncs of a checkpoint then never hold up the event loop.
        bool checkpointInBackground = true;
    };

    // Opens (creating when allowed), sets WAL mode and the busy timeout, and applies pending migrations.
    static std::unique_ptr<Database> Open(const Options& options, std::string* error);
    ~Database();

    Statement Prepare(std::string_view sql) {
        return cacheStatements ? Statement(db, statements, sql) : Statement(db, sql);
    }
    template <typename... Args>
    Statement Query(std::string_view sql, const Args&... args) {
        Statement st = Prepare(sql);
        st.BindAll(args...);
        return st;
    }
    template <typename... Args>
    void Run(std::string_view sql, const Args&... args) {
        Query(sql, args...).Run();
    }
    void Exec(const std::string& sql);
    // Whether a transaction (or savepoint) is open on this connection.
    bool InTransaction() const;

    std::int64_t LastInsertId() const;
    int Changes() const;
    int SchemaVersion();
    static int LatestSchemaVersion();
    const std::string& Path() const { return path; }
    bool ReadOnly() const { return readOnly; }

    // BEGIN IMMEDIATE, or a savepoint when a transaction is already open. Rolls back unless committed.
    class Transaction {
      public:
        explicit Transaction(Database& db);
        ~Transaction();
        void Commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

      private:
        Database& db;
        bool nested = false;
        bool done = false;
        std::string name;
    };

  private:
    Database() = default;
    void Migrate();
    bool JournalIsWal();

    sqlite3* db = nullptr;
    // Declared after the connection so that its statements are finalized before the connection closes.
    StatementCache statements;
    bool cacheStatements = true;
    std::string path;
    bool readOnly = false;
    int savepointCounter = 0;
    std::unique_ptr<WalCheckpointer> checkpointer;  // stopped before the connection closes
};

}  // namespace mirvo::server
