#pragma once

#include "mirvo/server/Clock.h"
#include "mirvo/server/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirvo::server {

// Changes made by an administrator that a running server pushes to the user's live connection:
// "editChipsByAdmin" (payload {"balance": "<text>"}) and "autoLogout" (payload {"reason": ...}).
struct AdminEvent {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string event;
    std::string payload;  // JSON text
    std::int64_t createdAt = 0;
};

class AdminEvents {
  public:
    AdminEvents(Database& db, const Clock& clock) : db(db), clock(clock) {}
    void Record(std::int64_t userId, const std::string& event, const std::string& payloadJson);
    std::vector<AdminEvent> Pending(int limit = 100);
    void MarkDelivered(std::int64_t id);

  private:
    Database& db;
    const Clock& clock;
};

}  // namespace mirvo::server
