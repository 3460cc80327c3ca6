/*
 * Pays chip bonuses that can be claimed again after a wait. The claim methods hand Claim the
 * column of their last claim, a wait and an amount; Claim checks the wait, posts the bonus through
 * the ledger and stamps the column.
 */
#include "mirvo/server/Rewards.h"

#include "mirvo/msgcode/MessageCode.h"

namespace mirvo::server {

using namespace mirvo::literals;

Rewards::Result Rewards::Claim(std::int64_t userId, const char* column, std::int64_t interval,
                               std::int64_t amount, std::string_view note, std::string_view notReady,
                               std::string_view success) {
    Result result;
    const std::int64_t now = clock.Now();
    Database::Transaction txn(db);
    // `column` is one of the fixed names below, never outside input.
    auto st = db.Query(std::string("SELECT ") + column + " FROM users WHERE id = ? AND deleted = 0", userId);
    if (!st.Step()) {
        result.code = "invalid_token"_msg;
        return result;
    }
    // NULL means never claimed, which is due at once. With an interval of 1800 and a last claim at
    // 1000, a claim at 2799 is refused with elapsed 1799 and one at 2800 is paid.
    if (!st.IsNull(0) && now - st.Int(0) < interval) {
        result.code = notReady;
        result.elapsed = now - st.Int(0);
        result.balance = ledger.Balance(userId);
        return result;
    }
    auto posted = ledger.Post(userId, LedgerKind::Bonus, amount, note);
    if (!posted.ok()) {
        result.code = "server_error"_msg;
        return result;
    }
    // Committed together with the posting, so chips are not paid without starting the next wait.
    db.Run(std::string("UPDATE users SET ") + column + " = ? WHERE id = ?", now, userId);
    txn.Commit();
    result.ok = true;
    result.code = success;
    result.amount = amount;
    result.balance = posted.balance;
    return result;
}

Rewards::Result Rewards::ClaimVideoReward(std::int64_t userId) {
    // The setting counts minutes and the clock seconds: 30 becomes 1800.
    return Claim(userId, "last_video_at", config.Setting("WATCHING_VIDEO_INTERVAL") * 60,
                 config.Setting("WATCHING_VIDEO_AMOUNT"), "Video reward", "watch_video_not_ready"_msg,
                 "watch_video_successfully_completed"_msg);
}

Rewards::Result Rewards::ClaimRedeemBonus(std::int64_t userId) {
    return Claim(userId, "last_redeem_at", config.Setting("REDEEM_BONUS_CHIP_TIMING") * 60,
                 config.Setting("REDEEM_BONUS_CHIP_AMOUNT"), "Redeem bonus", "redeem_bonus_not_ready"_msg,
                 "");
}

Rewards::Result Rewards::ClaimDailyReward(std::int64_t userId) {
    // Compare UTC days: a reward is due when the last one was on an earlier day.
    const std::int64_t now = clock.Now();
    const std::int64_t sinceMidnight = now % 86400;
    // The interval reaches back to the last second before midnight. At 100 seconds past midnight
    // it is 101, so a claim made at midnight is 100 old and refused, while one made a second
    // earlier is 101 old and paid.
    Result r = Claim(userId, "last_daily_at", sinceMidnight + 1, config.Setting("DAILY_REWARDS_CHIP_AMOUNT"),
                     "Daily reward", "", "");
    return r;
}

}  // namespace mirvo::server
