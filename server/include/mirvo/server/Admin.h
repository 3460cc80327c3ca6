#pragma once

#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"

#include <ostream>
#include <string>
#include <vector>

namespace mirvo::server {

// "users", "set-balance <id> <chips>", "disable <id>", "enable <id>", "delete <id>", "outbox",
// "push <id> <title> <text>".
// Returns the process exit code; output and errors go to the two streams.
int RunAdminCommand(Database& db, const ServerConfig& config, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err);
const char* AdminUsage();

}  // namespace mirvo::server
