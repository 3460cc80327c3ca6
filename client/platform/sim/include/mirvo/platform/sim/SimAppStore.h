#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/Http.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/StoreService.h"

namespace mirvo {

// The app store simulated by the development server under its own base address ("…/store"), apart from the
// game's accounts: the catalogue with the prices for the configured country, and purchases the user confirms
// in a dialog drawn above the screens (assets/layouts/simStore.json) with the pack, its price, Buy and
// Cancel. Buy asks the store, which answers paid (with a signed receipt), declined or pending.
class SimAppStore : public StoreService {
  public:
    static constexpr double kRequestTimeoutSeconds = 15;

    // `base` gives the store's base address at request time; a null layout shows no dialog, and every
    // purchase then fails as unavailable.
    SimAppStore(MainLoop& loop, HttpClient& http, Logger& logger, std::function<std::string()> base,
                std::string appId, std::string country, Element::Ptr dialogLayout);
    ~SimAppStore() override;
    SimAppStore(const SimAppStore&) = delete;
    SimAppStore& operator=(const SimAppStore&) = delete;

    static Element::Ptr LoadLayout(const std::string& path, std::string* error);
    const Element::Ptr& root() const { return root_; }

    void Initialize(const std::vector<std::string>& consumableProductIds, StoreListener* listener) override;
    bool IsInitialized() const override { return initialized_; }
    const std::vector<StoreProduct>& Products() const override { return products_; }
    const StoreProduct* WithId(const std::string& productId) const override;
    void InitiatePurchase(const std::string& productId, const std::string& account) override;
    bool SupportsRestore() const override { return false; }
    void RestoreTransactions(std::function<void(bool)> done) override;
    std::string PlatformName() const override { return "DesktopSimulator"; }

    // Another country: the store must be initialised again for its prices.
    void SetCountry(const std::string& country);

    // The user's side (the dialog's buttons call these).
    void Buy();
    void Cancel();
    bool IsDialogShown() const;
    std::string DialogText(const std::string& part) const;  // a text of the dialog, for tests

  private:
    Element* Part(const std::string& name) const { return root_ ? root_->Find(name) : nullptr; }
    void SetText(const std::string& name, const std::string& text) const;
    void ShowDialog(bool shown);
    void Fail(const std::string& productId, PurchaseFailureReason reason);
    void Later(std::function<void()> fn);

    MainLoop& loop_;
    HttpClient& http_;
    Logger& logger_;
    std::function<std::string()> base_;
    std::string appId_;
    std::string country_;
    Element::Ptr root_;
    StoreListener* listener_ = nullptr;
    bool initialized_ = false;
    std::vector<StoreProduct> products_;
    std::string buying_;    // the product in the dialog
    std::string account_;   // who buys it
    bool waiting_ = false;  // Buy was pressed; the store has not answered
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
