#pragma once

#include "mirvo/server/Config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvo::server {

struct WebRequest;
struct WebReply;
class Ledger;

// The simulated app store under "/store": a trust domain of its own, apart from the game's accounts and
// tokens.
//   GET  /store/v1/catalogue?app=<id>&country=<CC>  -> {"products": [{"id", "title", "price"}...]} in the
//   config's order POST /store/v1/purchase  app, product, account, country
//        -> {"status": "paid", "receipt": "..."} | {"status": "declined"} | {"status": "pending"}
// A paid purchase carries a receipt signed with the store's Ed25519 key: base64(payload) "." base64(sig),
// the payload {"receiptId", "productId", "account", "issuedAt"}.
class AppStore {
  public:
    static constexpr const char* kPrefix = "/store";

    explicit AppStore(const AppStoreConfig& config);

    WebReply Handle(const WebRequest& request);

    // The public key of `config.secretSeed` in hex (empty when the seed is not usable).
    static std::string PublicKeyHex(const std::string& secretSeedHex);

  private:
    const AppStoreConfig& config;
};

// One receipt the store signed.
struct StoreReceipt {
    std::string receiptId;
    std::string productId;
    std::string account;
    std::int64_t issuedAt = 0;
};

// Checks `receipt` against the store's public key (hex); nullopt with `why` set (a refusal code) otherwise.
std::optional<StoreReceipt> VerifyStoreReceipt(std::string_view receipt, const std::string& publicKeyHex,
                                               std::string* why);

// The outcome of a purchase the game server was told about.
struct RedeemedPurchase {
    bool ok = false;
    std::string refusal;  // message code when refused
    std::int64_t chips = 0;
    std::int64_t balance = 0;
    std::string productId;
};

// Credits the pack of a valid receipt for `userId` once: one "purchase" ledger row whose ref names the
// receipt. A receipt that is forged, for another account, for a product that is not a pack, for other chips
// than `claimedChips` (when given), or used before is refused and changes nothing.
RedeemedPurchase RedeemStoreReceipt(Ledger& ledger, const std::string& publicKeyHex,
                                    const std::vector<std::pair<std::string, std::int64_t>>& packs,
                                    std::int64_t userId, std::string_view receipt,
                                    std::optional<std::int64_t> claimedChips);

}  // namespace mirvo::server
