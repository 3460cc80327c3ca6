/*
 * Reads the hex key from the file beside the database or, when asked to create one, writes a
 * random key there and returns it.
 */
#include "OutboxSeal.h"

#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace mirvo::server {

std::optional<AesCryptor::Key> OutboxKey(const std::string& dbPath, bool create) {
    const std::string file = dbPath + ".outbox-key";
    {
        std::ifstream in(file);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            std::string hex = text.str();
            while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' ')) hex.pop_back();
            // A file that opens is not replaced even if its text does not parse; a new key could
            // not open mails already sealed.
            return AesCryptor::ParseKey(hex);
        }
    }
    if (!create) return std::nullopt;
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    const mode_t old = ::umask(077);
    std::ofstream out(file, std::ios::trunc);
    out << hex << '\n';
    out.close();
    ::umask(old);
    // Tested after close, so a write that fails on flushing counts too.
    if (!out) return std::nullopt;
    return AesCryptor::ParseKey(hex);
}

}  // namespace mirvo::server
