#include "mirvo/server/Ledger.h"

namespace mirvo::server {

std::string_view LedgerKindName(LedgerKind kind) {
    switch (kind) {
        case LedgerKind::Grant:
            return "grant";
        case LedgerKind::Bonus:
            return "bonus";
        case LedgerKind::Purchase:
            return "purchase";
        case LedgerKind::Bet:
            return "bet";
        case LedgerKind::Win:
            return "win";
        case LedgerKind::Admin:
            return "admin";
    }
    return "unknown";
}

LedgerResult Ledger::Post(std::int64_t userId, LedgerKind kind, std::int64_t amount, std::string_view note,
                          std::string_view ref) {
    LedgerResult result;
    Database::Transaction txn(db);
    auto current = db.Query("SELECT balance FROM users WHERE id = ? AND deleted = 0", userId);
    if (!current.Step()) return result;
    const std::int64_t before = current.Int(0);
    result.balance = before;
    if (amount < 0 && before + amount < 0) {
        result.status = LedgerResult::Status::InsufficientBalance;
        return result;
    }
    const std::int64_t after = before + amount;
    db.Run("UPDATE users SET balance = ?, max_chip_level = MAX(max_chip_level, ?) WHERE id = ?", after, after,
           userId);
    db.Run(
        "INSERT INTO ledger (user_id, kind, amount, balance_after, note, ref, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        userId, LedgerKindName(kind), amount, after, note, ref, clock.Now());
    result.entryId = db.LastInsertId();
    txn.Commit();
    result.status = LedgerResult::Status::Posted;
    result.balance = after;
    return result;
}

LedgerResult Ledger::SetBalance(std::int64_t userId, std::int64_t balance, LedgerKind kind,
                                std::string_view note) {
    Database::Transaction txn(db);
    auto current = db.Query("SELECT balance FROM users WHERE id = ? AND deleted = 0", userId);
    if (!current.Step()) return {};
    if (balance < 0) {
        LedgerResult refused;
        refused.status = LedgerResult::Status::InsufficientBalance;
        refused.balance = current.Int(0);
        return refused;
    }
    auto result = Post(userId, kind, balance - current.Int(0), note);
    if (result.ok()) txn.Commit();
    return result;
}

std::int64_t Ledger::Balance(std::int64_t userId) {
    auto st = db.Query("SELECT balance FROM users WHERE id = ?", userId);
    return st.Step() ? st.Int(0) : 0;
}

std::int64_t Ledger::Sum(std::int64_t userId) {
    auto st = db.Query("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE user_id = ?", userId);
    return st.Step() ? st.Int(0) : 0;
}

std::vector<LedgerEntry> Ledger::Recent(std::int64_t userId, int limit) {
    std::vector<LedgerEntry> out;
    auto st = db.Query(
        "SELECT id, user_id, kind, amount, balance_after, note, ref, created_at FROM ledger "
        "WHERE user_id = ? ORDER BY id DESC LIMIT ?",
        userId, limit);
    while (st.Step())
        out.push_back(
            {st.Int(0), st.Int(1), st.Text(2), st.Int(3), st.Int(4), st.Text(5), st.Text(6), st.Int(7)});
    return out;
}

}  // namespace mirvo::server
