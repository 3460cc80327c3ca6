#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/StoreService.h"

namespace mirvo {

// One chip pack: the store's product id, the chips it grants and its price as the store formats it (empty
// until read from the store).
struct IAPProductData {
    std::string productId;
    Chips productChips = 0;
    std::string productPrice;
};

// The purchase settings of the client (assets/config/store.json): the store's application id, the user's
// country (which prices the store shows) and the packs in the order of the price labels and buy buttons.
struct StoreSettings {
    std::string appId = "mirvo-sim-store";
    std::string country = "IN";
    std::vector<IAPProductData> packs;

    // nullopt with `error` when the file is missing or a pack lacks its id or a positive whole chip count.
    static std::optional<StoreSettings> FromJson(const Json& document, std::string* error);
    static std::optional<StoreSettings> LoadFile(const std::string& path, std::string* error);
};

// The purchase manager: knows the packs, starts purchases on the store, and hands a paid one to the screen
// in front, which tells the game server with the store's receipt. The single instance registers itself when
// it is created; when the application starts it initialises the store and reads the prices 5 seconds later
// (and again as soon as the store has initialised).
class IAPManager : public AppComponent, public PurchaseRequests, public StoreListener {
  public:
    static IAPManager* instance;
    static constexpr double kPriceReadDelay = 5.0;

    IAPManager(CoreApplication& app, StoreService& store, std::vector<IAPProductData> packs);
    ~IAPManager() override;
    IAPManager(const IAPManager&) = delete;
    IAPManager& operator=(const IAPManager&) = delete;

    void Start() override;

    std::vector<IAPProductData> IAPProductDataList;
    int lastPurchasedProductNum = -1;
    std::string lastPurchasedProductID;
    Chips lastPurchasedProductChips = 0;
    bool isQuickIAPClicked = false;

    // The screens that sell packs (each registers itself); the one in front hears a purchase's outcome.
    PurchaseScreen* lobbyScreen = nullptr;
    PurchaseScreen* tableScreen = nullptr;
    // Plays a one-shot sound by name (the application's sound player).
    std::function<void(const std::string&)> playSound;

    void InitializePurchasing();
    bool IsInitialized() const;
    void BuyMyConsumableProduct(int productNum) override;
    void QuickBuyMyConsumableProduct(int productNum) override;
    void BuyProductID(const std::string& productId);
    void GetIAPAllProductData();
    void RestorePurchases();
    void RefereshBalanceUIAfterPurchasedProduct(const std::string& receipt);

    int ProductCount() const override;
    std::string ProductPrice(int productNum) const override;
    std::int64_t ProductChips(int productNum) const override;

    // Store callbacks.
    void OnInitialized() override;
    void OnInitializeFailed(InitializationFailureReason reason) override;
    PurchaseProcessingResult ProcessPurchase(const StorePurchase& purchase) override;
    void OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) override;

    // The message code shown for a failed purchase.
    static std::string FailureMessage(PurchaseFailureReason reason);

  private:
    void Buy(int productNum, bool quick);
    PurchaseScreen* ScreenInFront() const;
    void Tell(const std::string& msgCode) const;

    CoreApplication& app_;
    StoreService& store_;
    Logger& logger_;
};

}  // namespace mirvo
