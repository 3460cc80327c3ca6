#pragma once

#include "mirvo/cipher/AesCryptor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mirvo::server {

// Mails that carry a password are kept sealed in the outbox with a key that lives in a file beside the
// database ("<db>.outbox-key", owner-only), so the database alone never holds the password in the clear.
std::optional<AesCryptor::Key> OutboxKey(const std::string& dbPath, bool create);

}  // namespace mirvo::server
