#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirvo {

// The app store's in-app purchase service: consumable products, their prices as the store formats them for
// the user's country, purchases and their results.

// A product the store knows, with its price text for the user's country ("₹79.00").
struct StoreProduct {
    std::string id;
    std::string localizedPriceString;
    bool availableToPurchase = false;
    std::string localizedTitle;  // the store's name of the product; empty: none given
};

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
inline std::string ToString(InitializationFailureReason reason) {
    switch (reason) {
        case InitializationFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable:
            return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown:
            return "AppNotKnown";
    }
    return "Unknown";
}

enum class PurchaseFailureReason {
    NotInitialized,      // the store has not initialised
    ProductUnavailable,  // the store does not sell the product
    UserCancelled,
    PaymentDeclined,
    PurchasingUnavailable,  // the store cannot be reached
    Pending,                // the payment waits for approval; nothing is charged yet
    Unknown,
};
inline std::string ToString(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::NotInitialized:
            return "NotInitialized";
        case PurchaseFailureReason::ProductUnavailable:
            return "ProductUnavailable";
        case PurchaseFailureReason::UserCancelled:
            return "UserCancelled";
        case PurchaseFailureReason::PaymentDeclined:
            return "PaymentDeclined";
        case PurchaseFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case PurchaseFailureReason::Pending:
            return "Pending";
        case PurchaseFailureReason::Unknown:
            break;
    }
    return "Unknown";
}

// A paid purchase: the product and the store's signed receipt, which the game server checks.
struct StorePurchase {
    std::string productId;
    std::string receipt;
};

// Whether the application is done with a paid purchase (it is then consumed) or will finish it later.
enum class PurchaseProcessingResult { Complete, Pending };

// What the store reports. Each report runs on the main loop, never inside the call that caused it.
class StoreListener {
  public:
    virtual ~StoreListener() = default;
    virtual void OnInitialized() = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const StorePurchase& purchase) = 0;
    virtual void OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) = 0;
};

class StoreService {
  public:
    virtual ~StoreService() = default;
    // Declares the consumable products and asks the store for them; the listener hears the outcome.
    virtual void Initialize(const std::vector<std::string>& consumableProductIds,
                            StoreListener* listener) = 0;
    virtual bool IsInitialized() const = 0;
    // The products the store knows, in the store's order (empty until initialised).
    virtual const std::vector<StoreProduct>& Products() const = 0;
    // nullptr when the store does not know the id.
    virtual const StoreProduct* WithId(const std::string& productId) const = 0;
    // Starts buying a product for the game account `account` (the receipt names it).
    virtual void InitiatePurchase(const std::string& productId, const std::string& account) = 0;
    // Whether the store restores earlier transactions (only some platforms do).
    virtual bool SupportsRestore() const = 0;
    virtual void RestoreTransactions(std::function<void(bool result)> done) = 0;
    // The platform's name, for the log.
    virtual std::string PlatformName() const = 0;
};

// ---- What the screens see of the purchase manager. The screens cannot reach client/services, where it
// lives; they call it, and it reports to them, through these two.

class PurchaseRequests {
  public:
    virtual ~PurchaseRequests() = default;
    // The lobby's buy buttons (pack index n).
    virtual void BuyMyConsumableProduct(int productNum) = 0;
    // The table's quick-purchase buttons.
    virtual void QuickBuyMyConsumableProduct(int productNum) = 0;
    // The packs, in the order of the price labels and buy buttons.
    virtual int ProductCount() const = 0;
    virtual std::string ProductPrice(int productNum) const = 0;   // empty until read from the store
    virtual std::int64_t ProductChips(int productNum) const = 0;  // 0 out of range
};

// A screen that sells packs (the lobby, the table). The manager calls the one in front.
class PurchaseScreen {
  public:
    virtual ~PurchaseScreen() = default;
    // The prices were read from the store.
    virtual void RefereshIAPProductPriceUI() = 0;
    // A pack the store reported paid: show it and tell the game server, on this screen's channel, with the
    // receipt; the balance shown is the one the server confirms. `quick`: bought from the quick popup.
    virtual void OnProductPurchased(std::int64_t chips, const std::string& receipt, bool quick) = 0;
    // A purchase that did not go through: `msgCode` names the text to show.
    virtual void OnPurchaseNotCompleted(const std::string& msgCode) = 0;
};

}  // namespace mirvo
