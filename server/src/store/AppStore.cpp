/*
 * Sells in-app products over HTTP and turns the proof of a sale into chips. A purchase request
 * passes the checks in Handle and, when it is paid, yields a receipt: a JSON payload and its
 * Ed25519 signature, both in base64. RedeemStoreReceipt takes that text back, has
 * VerifyStoreReceipt check it with the public key alone, and posts the pack's chips to the ledger.
 * The two halves share no state: the receipt carries all that passes between them, so payload
 * fields and encoding must change on both sides together.
 */
#include "mirvo/server/AppStore.h"

#include <sodium.h>

#include <array>

#include "../Util.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/WebService.h"

namespace mirvo::server {

using nlohmann::ordered_json;

namespace {

// Callers here pass fixed literals, so the strict dump(), which throws on invalid UTF-8, has
// nothing to trip over.
WebReply Error(int http, const std::string& code, const std::string& message) {
    WebReply r;
    r.httpStatus = http;
    r.body = ordered_json{{"error", {{"code", code}, {"message", message}}}}.dump();
    r.logNote = "store " + code;
    return r;
}

// Invalid UTF-8, for example in a configured title, becomes the replacement character here instead
// of an exception from dump().
WebReply JsonReply(const ordered_json& j, std::string note) {
    WebReply r;
    r.body = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    r.logNote = std::move(note);
    return r;
}

// Succeeds only for exactly 2 * N hex digits: a 32-byte key needs 64. No separators are skipped,
// and the final length check catches input where decoding stopped early.
template <std::size_t N>
bool FromHex(const std::string& hex, std::array<unsigned char, N>& out) {
    std::size_t len = 0;
    return hex.size() == 2 * N &&
           sodium_hex2bin(out.data(), N, hex.data(), hex.size(), nullptr, &len, nullptr) == 0 && len == N;
}

std::string Base64(const unsigned char* data, std::size_t size) {
    // The encoded length counts a terminating zero: a 64-byte signature needs 87 bytes here and
    // ends up as 86 characters.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
    // Decoded data is always shorter than its base64 text, so the text's size is room enough. With
    // no end pointer given, sodium fails on trailing characters it cannot decode.
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

// The same seed always gives the same pair, so only the seed has to be configured. The caller must
// wipe sk when done with it.
bool KeyPair(const std::string& seedHex, std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>& pk,
             std::array<unsigned char, crypto_sign_SECRETKEYBYTES>& sk) {
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    if (!FromHex(seedHex, seed)) return false;
    const bool ok = crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data()) == 0;
    // A plain memset on a dying buffer may be optimised away; sodium_memzero is not.
    sodium_memzero(seed.data(), seed.size());
    return ok;
}

// Tries the buyer's country, then the fallback, then the first price listed. With prices for IN
// and US, a buyer from DE and fallback US gets the US price. Null means the product has no prices
// at all. The pointer refers into p and lives no longer than it.
const std::string* PriceFor(const StoreProduct& p, const std::string& country, const std::string& fallback) {
    for (const auto& [cc, price] : p.prices)
        if (cc == country) return &price;
    for (const auto& [cc, price] : p.prices)
        if (cc == fallback) return &price;
    return p.prices.empty() ? nullptr : &p.prices.front().second;
}

}  // namespace

AppStore::AppStore(const AppStoreConfig& config) : config(config) {}

// Derives the key that VerifyStoreReceipt expects, or an empty string when the seed is not valid
// hex of the right length.
std::string AppStore::PublicKeyHex(const std::string& secretSeedHex) {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    if (!KeyPair(secretSeedHex, pk, sk)) return {};
    sodium_memzero(sk.data(), sk.size());
    std::string hex(2 * pk.size() + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), pk.data(), pk.size());
    hex.pop_back();
    return hex;
}

// The checks run from general to specific, and each returns its own error code, so their order
// decides which error a request with several mistakes gets. Nothing is signed until all have
// passed.
WebReply AppStore::Handle(const WebRequest& request) {
    // substr throws when the path is shorter than the prefix, so only paths under kPrefix may be
    // routed here.
    const std::string sub = request.path.substr(std::string(kPrefix).size());
    if (!request.authorization.empty())
        return Error(400, "credentials", "The app store takes no credentials of the game");
    const bool catalogue = sub == "/v1/catalogue";
    if (!catalogue && sub != "/v1/purchase") return Error(404, "unknown_path", "Unknown path");
    if (request.method != (catalogue ? "GET" : "POST"))
        return Error(405, "method", catalogue ? "Use GET" : "Use POST");
    auto form = ParseForm(catalogue ? request.query : request.body);
    if (!form) return Error(400, "malformed", "Malformed request");
    if ((*form)["app"] != config.appId) return Error(403, "unknown_app", "Unknown application");
    const std::string country =
        ToLower((*form)["country"]).empty() ? config.defaultCountry : (*form)["country"];

    if (catalogue) {
        ordered_json list = ordered_json::array();
        // Products without a price are left out of the list.
        for (const auto& p : config.products)
            if (const std::string* price = PriceFor(p, country, config.defaultCountry))
                list.push_back(
                    {{"id", p.id}, {"title", p.title.empty() ? p.id : p.title}, {"price", *price}});
        return JsonReply({{"products", list}}, "store catalogue");
    }

    const std::string& productId = (*form)["product"];
    const StoreProduct* product = nullptr;
    // There is no early exit, so with duplicate ids the last product wins.
    for (const auto& p : config.products)
        if (p.id == productId) product = &p;
    if (!product) return Error(400, "unknown_product", "The store does not sell this product");
    const std::string& account = (*form)["account"];
    // Also bounds the account's share of the receipt, which VerifyStoreReceipt refuses above 4096
    // bytes.
    if (account.empty() || account.size() > 64) return Error(400, "account", "Name the buying account");
    if (config.answer == "pending") return JsonReply({{"status", "pending"}}, "store pending");
    // The draw is 0 to 999999, so a declineChance of 0.25 declines draws below 250000, a quarter
    // of purchases, and 1 declines all of them.
    if (config.answer == "decline" ||
        (config.declineChance > 0 && randombytes_uniform(1'000'000) < config.declineChance * 1'000'000))
        return JsonReply({{"status", "declined"}}, "store declined");

    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    if (!KeyPair(config.secretSeed, pk, sk)) return Error(503, "no_key", "The store cannot sign receipts");
    // Sixteen random bytes, 32 hex digits, make each receipt distinct. Redeeming recognises a used
    // receipt by this id alone.
    std::array<unsigned char, 16> id{};
    randombytes_buf(id.data(), id.size());
    std::string idHex(2 * id.size() + 1, '\0');
    sodium_bin2hex(idHex.data(), idHex.size(), id.data(), id.size());
    idHex.pop_back();
    // Serialised once and kept as a string, because the signature covers these exact bytes;
    // dumping the object again elsewhere must not replace them.
    const std::string payload = ordered_json{{"receiptId", idHex},
                                             {"productId", product->id},
                                             {"account", account},
                                             {"issuedAt", static_cast<std::int64_t>(std::time(nullptr))}}
                                    .dump();
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(payload.data()),
                         payload.size(), sk.data());
    sodium_memzero(sk.data(), sk.size());
    // The dot is not in the URL-safe base64 alphabet, so the first one found always separates
    // payload from signature.
    const std::string receipt =
        Base64(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) + "." +
        Base64(sig.data(), sig.size());
    // Null for a product without prices; the reply then carries an empty price.
    const std::string* price = PriceFor(*product, country, config.defaultCountry);
    return JsonReply({{"status", "paid"},
                      {"productId", product->id},
                      {"price", price ? *price : ""},
                      {"receipt", receipt}},
                     "store paid");
}

// Returns the receipt's fields only after the signature has been checked, otherwise nullopt with a
// code in why, which may be null.
std::optional<StoreReceipt> VerifyStoreReceipt(std::string_view receipt, const std::string& publicKeyHex,
                                               std::string* why) {
    auto refuse = [&](const char* code) -> std::optional<StoreReceipt> {
        if (why) *why = code;
        return std::nullopt;
    };
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    // Tested before the receipt itself, so a server without a usable key answers
    // purchases_unavailable even when the receipt is empty.
    if (!FromHex(publicKeyHex, pk)) return refuse("purchases_unavailable");
    if (receipt.empty()) return refuse("receipt_missing");
    const auto dot = receipt.find('.');
    if (dot == std::string_view::npos || receipt.size() > 4096) return refuse("receipt_invalid");
    auto payload = FromBase64(receipt.substr(0, dot));
    auto sig = FromBase64(receipt.substr(dot + 1));
    // The size check must come first: verification reads crypto_sign_BYTES bytes from the pointer
    // whatever the string holds.
    if (!payload || !sig || sig->size() != crypto_sign_BYTES) return refuse("receipt_invalid");
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                    reinterpret_cast<const unsigned char*>(payload->data()), payload->size(),
                                    pk.data()) != 0)
        return refuse("receipt_invalid");
    // Parsing waits until the signature holds. With exceptions off, bad JSON gives a discarded
    // value, which is not an object and is refused below.
    auto j = ordered_json::parse(*payload, nullptr, false);
    if (!j.is_object()) return refuse("receipt_invalid");
    StoreReceipt r;
    auto text = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) return false;
        out = it->get<std::string>();
        return true;
    };
    if (!text("receiptId", r.receiptId) || !text("productId", r.productId) || !text("account", r.account))
        return refuse("receipt_invalid");
    // Optional, unlike the three texts: without an integer here the receipt still passes and the
    // field keeps its default.
    if (auto it = j.find("issuedAt"); it != j.end() && it->is_number_integer())
        r.issuedAt = it->get<std::int64_t>();
    return r;
}

// Each refusal leaves ok unset and puts a code in refusal; the ledger is written only after every
// check has passed.
RedeemedPurchase RedeemStoreReceipt(Ledger& ledger, const std::string& publicKeyHex,
                                    const std::vector<std::pair<std::string, std::int64_t>>& packs,
                                    std::int64_t userId, std::string_view receipt,
                                    std::optional<std::int64_t> claimedChips) {
    RedeemedPurchase out;
    std::string why;
    auto verified = VerifyStoreReceipt(receipt, publicKeyHex, &why);
    if (!verified) {
        out.refusal = why;
        return out;
    }
    // Compared as text, so user 77 matches the account "77" but not "077".
    if (verified->account != std::to_string(userId)) {
        out.refusal = "receipt_other_account";
        return out;
    }
    const std::pair<std::string, std::int64_t>* pack = nullptr;
    for (const auto& p : packs)
        if (p.first == verified->productId) pack = &p;
    if (!pack) {
        out.refusal = "unknown_pack";
        return out;
    }
    // The client's figure is only compared, never credited: claiming 5000 for a 10000 pack is
    // refused, and leaving the claim out is fine.
    if (claimedChips && *claimedChips != pack->second) {
        out.refusal = "wrong_pack";
        return out;
    }
    // This reference makes a receipt single-use: the lookup below and the posting must use the
    // same string.
    const std::string ref = "receipt:" + verified->receiptId;
    if (ledger.HasEntry(LedgerKind::Purchase, ref)) {
        out.refusal = "receipt_used";
        return out;
    }
    auto posted = ledger.Post(userId, LedgerKind::Purchase, pack->second, "Purchase " + pack->first, ref);
    if (!posted.ok()) {
        out.refusal = "server_error";
        return out;
    }
    out.ok = true;
    out.chips = pack->second;
    out.balance = posted.balance;
    out.productId = pack->first;
    return out;
}

}  // namespace mirvo::server
