/*
 * Sells chip packs through a platform store. The packs come from JSON settings, their ids are
 * handed to the store in order, and the store's prices are copied back by position. A purchase
 * starts in Buy, which remembers the pack, and ends in ProcessPurchase or OnPurchaseFailed; the
 * remembered number, id and quick flag are what connect the request with its answer. Results go to
 * the lobby or table screen that is in front when they arrive.
 */
#include "mirvo/services/IAPManager.h"

#include "mirvo/core/Globals.h"

#include <fstream>
#include <sstream>

namespace mirvo {

IAPManager* IAPManager::instance = nullptr;

// All or nothing: one bad pack rejects the whole list, so a successful result has at least one
// pack, each with an id and a positive chip amount. The app id and country are optional and keep
// their defaults when missing or empty.
std::optional<StoreSettings> StoreSettings::FromJson(const Json& d, std::string* error) {
    // The caller may pass a null error pointer when it does not want the reason.
    auto fail = [&](const std::string& why) -> std::optional<StoreSettings> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!d.is_object()) return fail("the store settings must be an object");
    StoreSettings s;
    if (auto v = json::Text(d, "appId"); !v.empty()) s.appId = v;
    if (auto v = json::Text(d, "country"); !v.empty()) s.country = v;
    const Json* packs = json::Find(d, "packs");
    if (!packs || !packs->is_array() || packs->empty()) return fail("\"packs\" must be a list of packs");
    for (const auto& p : *packs) {
        const Json* chips = p.is_object() ? json::Find(p, "productChips") : nullptr;
        IAPProductData pack{p.is_object() ? json::Text(p, "productId") : "", 0, ""};
        // The order matters: the pointer and the type are checked before the value is read. An
        // amount of 5000 passes, while 0, -5, 1.5 and the quoted text "5000" are refused.
        if (pack.productId.empty() || !chips || !chips->is_number_integer() || chips->get<Chips>() <= 0)
            return fail("each pack needs a \"productId\" and a positive whole \"productChips\"");
        pack.productChips = chips->get<Chips>();
        s.packs.push_back(std::move(pack));
    }
    return s;
}

// Reports an unreadable file, text that is not JSON and wrong settings as separate errors; the
// last comes from FromJson, which gets the same error pointer.
std::optional<StoreSettings> StoreSettings::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto d = json::Parse(text.str());
    if (!d) {
        if (error) *error = path + " is not JSON";
        return std::nullopt;
    }
    return FromJson(*d, error);
}

// The store is kept by reference and must outlive the manager. The order of the packs is fixed
// from here on, because callers name a pack by its position.
IAPManager::IAPManager(CoreApplication& app, StoreService& store, std::vector<IAPProductData> packs)
    : IAPProductDataList(std::move(packs)), app_(app), store_(store), logger_(app.services().logger) {
    instance = this;
}

IAPManager::~IAPManager() {
    // The delayed price read captures this object, so it is cancelled under the same name that
    // Start used.
    app_.services().loop.CancelInvoke(this, "GetIAPAllProductData");
    if (instance == this) instance = nullptr;
}

// The timed read comes on top of the one in OnInitialized. It also covers a store that was already
// initialized, where no new initialization is requested here.
void IAPManager::Start() {
    if (!IsInitialized()) InitializePurchasing();
    app_.services().loop.Invoke(this, "GetIAPAllProductData", kPriceReadDelay,
                                [this] { GetIAPAllProductData(); });
}

void IAPManager::InitializePurchasing() {
    logger_.Write("Initializing products....");
    // BuyProductID calls this again after an unsuccessful start, so a store that is ready must not
    // be set up twice.
    if (IsInitialized()) return;
    std::vector<std::string> ids;
    // The ids keep the order of the list, as prices are later matched by index and not by id.
    for (const auto& p : IAPProductDataList) ids.push_back(p.productId);
    store_.Initialize(ids, this);
}

bool IAPManager::IsInitialized() const {
    return store_.IsInitialized();
}

void IAPManager::OnInitialized() {
    // Read as soon as the store has them, so the labels do not wait for the fixed delay.
    GetIAPAllProductData();
}

// Only logged, with no message on screen. The next attempt to buy finds the store not ready, tells
// the player and starts initialization again.
void IAPManager::OnInitializeFailed(InitializationFailureReason reason) {
    logger_.Write("OnInitializeFailed InitializationFailureReason:" + ToString(reason));
}

// May run more than once, as each run just overwrites the prices with the store's current texts.
// Before the store has products the loop does nothing, but the screens are still asked to redraw
// their labels.
void IAPManager::GetIAPAllProductData() {
    logger_.Write("Get All IAP Product's Data....");
    const auto& products = store_.Products();
    // The store's order is the packs' order.
    for (std::size_t i = 0; i < products.size(); ++i) {
        logger_.Write("Products : " + products[i].localizedPriceString);
        // The store may list more products than there are packs; the extra ones are only logged.
        // If it lists fewer, the remaining packs keep the price they had.
        if (i < IAPProductDataList.size())
            IAPProductDataList[i].productPrice = products[i].localizedPriceString;
    }
    if (lobbyScreen) lobbyScreen->RefereshIAPProductPriceUI();
    if (tableScreen) tableScreen->RefereshIAPProductPriceUI();
}

int IAPManager::ProductCount() const {
    return static_cast<int>(IAPProductDataList.size());
}

// A number outside the list gives an empty text, so a label can ask without checking first. With
// three packs, 0 to 2 are valid.
std::string IAPManager::ProductPrice(int productNum) const {
    if (productNum < 0 || productNum >= ProductCount()) return {};
    return IAPProductDataList[static_cast<std::size_t>(productNum)].productPrice;
}

// A number outside the list gives 0 chips.
std::int64_t IAPManager::ProductChips(int productNum) const {
    if (productNum < 0 || productNum >= ProductCount()) return 0;
    return IAPProductDataList[static_cast<std::size_t>(productNum)].productChips;
}

void IAPManager::BuyMyConsumableProduct(int productNum) {
    Buy(productNum, false);
}

void IAPManager::QuickBuyMyConsumableProduct(int productNum) {
    Buy(productNum, true);
}

// Shared path of both kinds of purchase. Being offline ends it first, before anything is
// remembered, and a bad pack number ends it with a message.
void IAPManager::Buy(int productNum, bool quick) {
    if (!app_.globals().CheckingForInternetConnectivity()) return;
    if (productNum < 0 || productNum >= ProductCount()) {
        logger_.Write("BuyMyConsumableProduct: FAIL. No pack number " + std::to_string(productNum));
        Tell("iap_product_unavailable");
        return;
    }
    // Remembered before the store is asked, because ProcessPurchase compares the answer with this
    // id and takes the chip amount from this number.
    lastPurchasedProductNum = productNum;
    lastPurchasedProductID = IAPProductDataList[static_cast<std::size_t>(productNum)].productId;
    if (quick) isQuickIAPClicked = true;
    BuyProductID(lastPurchasedProductID);
}

void IAPManager::BuyProductID(const std::string& productId) {
    // The tap is answered with a message and initialization is started again. This purchase is not
    // resumed afterwards; the player has to tap once more.
    if (!IsInitialized()) {
        logger_.Write("BuyProductID FAIL. Not initialized.");
        Tell(FailureMessage(PurchaseFailureReason::NotInitialized));
        InitializePurchasing();
        return;
    }
    const StoreProduct* product = store_.WithId(productId);
    // An unknown id and a product that is not on sale look the same to the player and share one
    // message.
    if (!product || !product->availableToPurchase) {
        logger_.Write(
            "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for "
            "purchase");
        Tell(FailureMessage(PurchaseFailureReason::ProductUnavailable));
        return;
    }
    logger_.Write("Purchasing product asychronously: '" + product->id + "'");
    // The player's id is passed to the store as text along with the product.
    store_.InitiatePurchase(product->id, std::to_string(app_.globals().myUserId));
}

PurchaseProcessingResult IAPManager::ProcessPurchase(const StorePurchase& purchase) {
    // The answer must carry the id that Buy remembered. An empty remembered id matches nothing,
    // not even a purchase whose own id is empty.
    if (!lastPurchasedProductID.empty() && purchase.productId == lastPurchasedProductID) {
        logger_.Write("ProcessPurchase: PASS. Product: '" + purchase.productId + "'");
        // Set before the call below, which reads the amount from this field and not from an
        // argument.
        lastPurchasedProductChips = ProductChips(lastPurchasedProductNum);
        RefereshBalanceUIAfterPurchasedProduct(purchase.receipt);
    } else {
        logger_.Write("ProcessPurchase: FAIL. Unrecognized product: '" + purchase.productId + "'");
    }
    return PurchaseProcessingResult::Complete;
}

void IAPManager::RefereshBalanceUIAfterPurchasedProduct(const std::string& receipt) {
    if (playSound) playSound("buyChipsSound");
    const Chips chips = lastPurchasedProductChips;
    // Copied first because the flag is reset further down, while the table screen still needs to
    // know how the purchase was started.
    const bool quick = isQuickIAPClicked;
    // The receipt goes to the screen in front at this moment, which need not be the one where the
    // purchase was started.
    switch (app_.globals().currentScreenName) {
        case ScreenName::LobbyScreen:
            logger_.Write("Lobby : Product purchased successfully..." + std::to_string(chips));
            if (lobbyScreen)
                lobbyScreen->OnProductPurchased(chips, receipt, false);
            else
                logger_.Write("Purchase with no lobby to tell; the receipt stays unused");
            break;
        case ScreenName::GamePlayScreen:
            if (quick)
                isQuickIAPClicked = false;
            else
                logger_.Write("Product purchased successfully..." + std::to_string(chips));
            if (tableScreen)
                tableScreen->OnProductPurchased(chips, receipt, quick);
            else
                logger_.Write("Purchase with no table to tell; the receipt stays unused");
            break;
        case ScreenName::LaunchScreen:
            break;
    }
}

void IAPManager::OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) {
    logger_.Write("OnPurchaseFailed: FAIL. Product: '" + productId +
                  "', PurchaseFailureReason: " + ToString(reason));
    // Cleared so that a failed quick purchase does not make the next one count as quick.
    isQuickIAPClicked = false;
    Tell(FailureMessage(reason));
}

// Both refusals are only logged. The result handed to the callback is logged as well and changes
// no state here.
void IAPManager::RestorePurchases() {
    if (!IsInitialized()) {
        logger_.Write("RestorePurchases FAIL. Not initialized.");
        return;
    }
    if (!store_.SupportsRestore()) {
        logger_.Write("RestorePurchases FAIL. Not supported on this platform. Current = " +
                      store_.PlatformName());
        return;
    }
    logger_.Write("RestorePurchases started ...");
    store_.RestoreTransactions([this](bool result) {
        logger_.Write(std::string("RestorePurchases continuing: ") + (result ? "True" : "False") +
                      ". If no further messages, no purchases available to restore.");
    });
}

// Gives a message code and not a text to show. Unknown leaves the switch and gets the general code
// at the end, as would a value outside the listed reasons.
std::string IAPManager::FailureMessage(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::NotInitialized:
            return "iap_store_not_ready";
        case PurchaseFailureReason::ProductUnavailable:
            return "iap_product_unavailable";
        case PurchaseFailureReason::UserCancelled:
            return "iap_purchase_cancelled";
        case PurchaseFailureReason::PaymentDeclined:
            return "iap_payment_declined";
        case PurchaseFailureReason::PurchasingUnavailable:
            return "iap_store_unavailable";
        case PurchaseFailureReason::Pending:
            return "iap_payment_pending";
        case PurchaseFailureReason::Unknown:
            break;
    }
    return "iap_purchase_failed";
}

// The launch screen has no purchase display, so the result is null there; the lobby or table
// pointer may be null too. Tell checks for both cases.
PurchaseScreen* IAPManager::ScreenInFront() const {
    switch (app_.globals().currentScreenName) {
        case ScreenName::LobbyScreen:
            return lobbyScreen;
        case ScreenName::GamePlayScreen:
            return tableScreen;
        case ScreenName::LaunchScreen:
            break;
    }
    return nullptr;
}

void IAPManager::Tell(const std::string& msgCode) const {
    if (PurchaseScreen* s = ScreenInFront()) s->OnPurchaseNotCompleted(msgCode);
}

}  // namespace mirvo
