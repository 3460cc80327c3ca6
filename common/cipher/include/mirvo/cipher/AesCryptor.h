#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo {

// AES-128-CBC with PKCS#7 padding and a fresh random IV per call.
// Output: standard Base64 (with padding) of IV || ciphertext.
class AesCryptor {
  public:
    using Key = std::array<std::uint8_t, 16>;

    explicit AesCryptor(const Key& key) : keyBytes(key) {}

    // Parses a key given as 32 hex digits or as Base64 of 16 bytes; nullopt when it is neither.
    static std::optional<Key> ParseKey(std::string_view text);

    std::string Encrypt(std::string_view plainText) const;

    // nullopt on bad Base64, input shorter than one block, a wrong key or bad padding; `error` says which.
    std::optional<std::string> Decrypt(std::string_view encodedText, std::string* error = nullptr) const;

    Key keyBytes;
};

std::string Base64Encode(std::string_view bytes);
// Strict standard-alphabet decoding with padding; nullopt on anything else.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace mirvo
