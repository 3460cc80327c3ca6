/*
 * Checks AES encryption of text with a 16-byte key, and the Base64 coding that carries the result.
 * The cryptor tests take their object from one helper with a fixed key, encrypt, and then look at
 * the length, the round trip or the error of the output. The later tests cover key parsing and
 * plain Base64 round trips. No state passes from one test to another.
 */
#include "mirvo/cipher/AesCryptor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace mirvo {
namespace {

// The key is 32 hex digits, which ParseKey turns into 16 bytes.
AesCryptor MakeCryptor() {
    auto key = AesCryptor::ParseKey("000102030405060708090a0b0c0d0e0f");
    EXPECT_TRUE(key.has_value());
    return AesCryptor(*key);
}

TEST(AesCryptor, LengthsFollowIvPlusPaddedBlocks) {
    auto c = MakeCryptor();
    // 32 bytes make 11 groups of three, the last one padded, and 11 * 4 gives the 44 characters.
    EXPECT_EQ(c.Encrypt("").size(), 44u);  // IV + one padding block = 32 bytes
    auto sixteen = c.Encrypt("abcdefghijklmnop");
    EXPECT_EQ(Base64Decode(sixteen)->size(), 48u);  // IV + data block + full padding block
}

TEST(AesCryptor, FreshIvEachTimeAndBothDecrypt) {
    auto c = MakeCryptor();
    const std::string text = "pässwörd ગુજરાતી हिंदी";
    auto a = c.Encrypt(text);
    auto b = c.Encrypt(text);
    EXPECT_NE(a, b);
    EXPECT_EQ(c.Decrypt(a).value_or("x"), text);
    EXPECT_EQ(c.Decrypt(b).value_or("x"), text);
    EXPECT_EQ(c.Decrypt(c.Encrypt("")).value_or("x"), "");
}

TEST(AesCryptor, BadInputIsAnErrorNotACrash) {
    auto c = MakeCryptor();
    auto other = AesCryptor(*AesCryptor::ParseKey("ffeeddccbbaa99887766554433221100"));
    const std::string good = c.Encrypt("secret");
    // "ab==abcd" has eight characters, so its length alone does not rule it out. The 40-byte input
    // leaves 24 bytes after a 16-byte IV, which is one and a half blocks.
    struct Case {
        const char* what;
        std::string input;
    } cases[] = {
        {"not base64", "@@@@"},
        {"bad length", "abc"},
        {"padding in the middle", "ab==abcd"},
        {"shorter than a block", Base64Encode("short")},
        {"only an IV", Base64Encode(std::string(16, 'x'))},
        {"not whole blocks", Base64Encode(std::string(40, 'x'))},
        {"empty", ""},
    };
    for (const auto& k : cases) {
        std::string error;
        EXPECT_FALSE(c.Decrypt(k.input, &error).has_value()) << k.what;
        EXPECT_FALSE(error.empty()) << k.what;
    }
    // A wrong key either fails the padding check or yields other bytes; it never yields the text.
    auto wrong = other.Decrypt(good);
    EXPECT_NE(wrong.value_or(""), "secret");
}

TEST(AesCryptor, KeyParsing) {
    EXPECT_TRUE(AesCryptor::ParseKey("000102030405060708090a0b0c0d0e0f"));
    EXPECT_TRUE(AesCryptor::ParseKey(Base64Encode(std::string(16, 'k'))));
    EXPECT_FALSE(AesCryptor::ParseKey("0001"));
    EXPECT_FALSE(AesCryptor::ParseKey("zz0102030405060708090a0b0c0d0e0f"));
    EXPECT_FALSE(AesCryptor::ParseKey(Base64Encode(std::string(15, 'k'))));
}

TEST(AesCryptor, ShippedClientKeyParses) {
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/assets/config/client.json");
    ASSERT_TRUE(in) << "assets/config/client.json";
    auto config = nlohmann::json::parse(in);
    EXPECT_TRUE(AesCryptor::ParseKey(config.value("cipherKey", "")));
}

TEST(Base64, RoundTripsAllLengths) {
    std::string bytes;
    // The check comes before the append, so pass n tests exactly n bytes, from 0 to 69, and meets
    // all three remainders modulo 3.
    for (int n = 0; n < 70; ++n) {
        EXPECT_EQ(Base64Decode(Base64Encode(bytes)).value_or("?"), bytes);
        bytes += static_cast<char>(n * 37);
    }
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
}

}  // namespace
}  // namespace mirvo
