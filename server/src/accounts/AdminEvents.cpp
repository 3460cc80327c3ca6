/*
 * Keeps admin events as rows in a queue table: Record adds one without a delivery time, Pending
 * reads the oldest undelivered ones, and MarkDelivered stamps a row so that it leaves the queue
 * without being deleted.
 */
#include "mirvo/server/AdminEvents.h"

namespace mirvo::server {

void AdminEvents::Record(std::int64_t userId, const std::string& event, const std::string& payloadJson) {
    db.Run("INSERT INTO admin_events (user_id, event, payload, created_at) VALUES (?, ?, ?, ?)", userId,
           event, payloadJson, clock.Now());
}

std::vector<AdminEvent> AdminEvents::Pending(int limit) {
    std::vector<AdminEvent> out;
    auto st = db.Query(
        "SELECT id, user_id, event, payload, created_at FROM admin_events WHERE delivered_at IS NULL "
        "ORDER BY id LIMIT ?",
        limit);
    while (st.Step()) out.push_back({st.Int(0), st.Int(1), st.Text(2), st.Text(3), st.Int(4)});
    return out;
}

// An event not marked here stays pending and is read again by later Pending calls.
void AdminEvents::MarkDelivered(std::int64_t id) {
    db.Run("UPDATE admin_events SET delivered_at = ? WHERE id = ?", clock.Now(), id);
}

}  // namespace mirvo::server
