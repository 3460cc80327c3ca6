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
        case LedgerKind::Refund:
            return "refund";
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

bool Ledger::HasEntry(LedgerKind kind, std::string_view ref) {
    auto q = db.Query("SELECT 1 FROM ledger WHERE kind = ? AND ref = ? LIMIT 1", LedgerKindName(kind), ref);
    return q.Step();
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

std::int64_t Ledger::OpenDeal(std::string_view ref) {
    db.Run("INSERT INTO open_deals (ref, opened_at) VALUES (?, ?)", ref, clock.Now());
    return db.LastInsertId();
}

LedgerResult Ledger::PostStake(std::int64_t dealId, std::int64_t userId, std::int64_t chips,
                               std::string_view ref) {
    if (!dealId) return PostBet(userId, chips, ref);
    Database::Transaction txn(db);
    auto result = PostBet(userId, chips, ref);
    if (!result.ok()) return result;
    db.Run(
        "INSERT INTO open_deal_stakes (deal_id, user_id, amount) VALUES (?, ?, ?) "
        "ON CONFLICT (deal_id, user_id) DO UPDATE SET amount = amount + excluded.amount",
        dealId, userId, chips);
    txn.Commit();
    return result;
}

void Ledger::CloseDeal(std::int64_t dealId) {
    if (!dealId) return;
    Database::Transaction txn(db);
    db.Run("DELETE FROM open_deal_stakes WHERE deal_id = ?", dealId);
    db.Run("DELETE FROM open_deals WHERE id = ?", dealId);
    txn.Commit();
}

std::vector<RefundedDeal> Ledger::RefundOpenDeals() {
    std::vector<RefundedDeal> deals;
    {
        auto st = db.Query("SELECT id, ref FROM open_deals ORDER BY id");
        while (st.Step()) deals.push_back({st.Int(0), st.Text(1), {}, {}});
    }
    for (auto& deal : deals) {
        Database::Transaction txn(db);
        std::vector<std::pair<std::int64_t, std::int64_t>> stakes;
        {
            auto st = db.Query(
                "SELECT user_id, amount FROM open_deal_stakes WHERE deal_id = ? AND amount > 0 ORDER BY "
                "user_id",
                deal.dealId);
            while (st.Step()) stakes.emplace_back(st.Int(0), st.Int(1));
        }
        for (const auto& [user, chips] : stakes) {
            if (Post(user, LedgerKind::Refund, chips, "Refund of a deal cut off", deal.ref).ok())
                deal.refunds.emplace_back(user, chips);
            else
                deal.unpaid.push_back(user);
        }
        db.Run("DELETE FROM open_deal_stakes WHERE deal_id = ?", deal.dealId);
        db.Run("DELETE FROM open_deals WHERE id = ?", deal.dealId);
        txn.Commit();
    }
    return deals;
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
