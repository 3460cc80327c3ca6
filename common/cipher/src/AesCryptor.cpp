/*
 * Encrypts text with AES-128-CBC under the object's key and carries the result as Base64, and
 * reverses both steps. The bytes inside the Base64 are a 16-byte IV followed by the cipher blocks,
 * a layout that Encrypt and Decrypt must share. Keys arrive as text through ParseKey, which uses
 * the same Base64 decoder as Decrypt. Bad input comes back as an empty optional, while a failure
 * during encryption throws.
 */
#include "mirvo/cipher/AesCryptor.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace mirvo {
namespace {

constexpr std::size_t kBlock = 16;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for '=' too, so Base64Decode has to handle padding before it asks for a value.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Frees the context on every way out, including the throw in Encrypt and the early return in
// Decrypt.
struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

void SetError(std::string* error, const char* text) {
    if (error) *error = text;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Each started group of three bytes becomes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Without the cast, a byte of 0x80 or above would be sign-extended where char is signed and
    // would spoil the upper bits of v.
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    // A single byte fills one digit and two bits of the next: 'M' (77) splits into 19 and 16,
    // giving "TQ==".
    if (rest == 1) {
        unsigned v = at(i) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned v = (at(i) << 16) | (at(i + 1) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    // Empty text passes this test and decodes to an empty string, which is distinct from nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=') {
                // Padding only in the last quantum, only at its end.
                if (i + 4 != text.size() || k < 2) return std::nullopt;
                v[k] = 0;
                ++pad;
            } else {
                if (pad > 0) return std::nullopt;
                v[k] = Base64Value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        // Padding counts as zero bits here, and pad then decides how many of the three bytes are
        // real: "TQ==" gives 0x4D0000 and yields just 0x4D.
        unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 0xFF);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::optional<AesCryptor::Key> AesCryptor::ParseKey(std::string_view text) {
    Key key{};
    // The length picks the form. Sixteen bytes in Base64 take 24 characters, so a 32-character
    // text can't be a Base64 key and one bad hex digit refuses it outright.
    if (text.size() == 32) {
        for (std::size_t i = 0; i < 16; ++i) {
            int hi = HexValue(text[2 * i]);
            int lo = HexValue(text[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return key;
    }
    auto raw = Base64Decode(text);
    if (!raw || raw->size() != key.size()) return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>((*raw)[i]);
    return key;
}

std::string AesCryptor::Encrypt(std::string_view plainText) const {
    unsigned char iv[kBlock];
    // A fresh IV for each call makes equal texts encrypt differently, so encrypted results can't
    // be compared to find equal texts.
    if (RAND_bytes(iv, sizeof iv) != 1) throw std::runtime_error("no random bytes for the cipher IV");

    CtxPtr ctx(EVP_CIPHER_CTX_new());
    // Room for the IV, the text and up to one whole block of padding. Five bytes of text reserve
    // 37 and end up as 32 after the resize.
    std::string out(kBlock + plainText.size() + kBlock, '\0');
    std::copy(iv, iv + kBlock, out.begin());
    int len1 = 0;
    int len2 = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + kBlock;
    // The order of the chain matters: the context is tested before use, and the final step writes
    // where the update stopped, at len1.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, keyBytes.data(), iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), dst, &len1, reinterpret_cast<const unsigned char*>(plainText.data()),
                          static_cast<int>(plainText.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), dst + len1, &len2) != 1) {
        throw std::runtime_error("AES encryption failed");
    }
    out.resize(kBlock + static_cast<std::size_t>(len1 + len2));
    return Base64Encode(out);
}

std::optional<std::string> AesCryptor::Decrypt(std::string_view encodedText, std::string* error) const {
    auto raw = Base64Decode(encodedText);
    if (!raw) {
        SetError(error, "not valid Base64");
        return std::nullopt;
    }
    // Padding turns even an empty text into one block, so the shortest valid input is the IV plus
    // one block, 32 bytes.
    if (raw->size() < 2 * kBlock || (raw->size() - kBlock) % kBlock != 0) {
        SetError(error, "too short or not whole cipher blocks");
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data());
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    // OpenSSL may want room for the input plus one block while decrypting; the IV's 16 bytes,
    // which aren't decrypted, supply that extra block.
    std::string out(raw->size(), '\0');
    int len1 = 0;
    int len2 = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // The IV is read from the first 16 bytes and the cipher blocks start after it. The final call
    // checks the padding, which is where a wrong key normally shows.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, keyBytes.data(), bytes) != 1 ||
        EVP_DecryptUpdate(ctx.get(), dst, &len1, bytes + kBlock, static_cast<int>(raw->size() - kBlock)) !=
            1 ||
        EVP_DecryptFinal_ex(ctx.get(), dst + len1, &len2) != 1) {
        SetError(error, "does not decrypt with this key");
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(len1 + len2));
    return out;
}

}  // namespace mirvo
