/*
 * Plays an app store backed by an HTTP service: Initialize fetches the catalogue, InitiatePurchase
 * opens a dialog for one product, and Buy or Cancel ends it. Outcomes reach the listener through
 * Later, which posts them to the main loop. buying_ holds the product in progress and waiting_
 * marks that its payment request is out; together they decide which button presses count.
 * SetCountry drops the catalogue, so Initialize has to succeed again before the next purchase.
 */
#include "mirvo/platform/sim/SimAppStore.h"

#include <algorithm>

#include "mirvo/platform/Json.h"
#include "mirvo/platform/Layout.h"

namespace mirvo {

SimAppStore::SimAppStore(MainLoop& loop, HttpClient& http, Logger& logger, std::function<std::string()> base,
                         std::string appId, std::string country, Element::Ptr dialogLayout)
    : loop_(loop),
      http_(http),
      logger_(logger),
      base_(std::move(base)),
      appId_(std::move(appId)),
      country_(std::move(country)),
      root_(std::move(dialogLayout)) {
    // The dialog is used whole or not at all: with one of the three parts missing root_ becomes
    // null, the catalogue still loads, and buying a listed product fails with
    // PurchasingUnavailable.
    if (root_ && !(Part("simStoreDialog") && Part("simStoreBuyBtn") && Part("simStoreCancelBtn")))
        root_ = nullptr;
    if (!root_) return;
    ShowDialog(false);
    Part("simStoreBuyBtn")->Button().onClick = [this] { Buy(); };
    Part("simStoreCancelBtn")->Button().onClick = [this] { Cancel(); };
}

// Work already posted or waiting for a reply tests alive_ before touching members; the buttons are
// unhooked because their lambdas hold a bare this.
SimAppStore::~SimAppStore() {
    *alive_ = false;
    for (const char* name : {"simStoreBuyBtn", "simStoreCancelBtn"})
        if (Element* e = Part(name); e && e->button) e->button->onClick = nullptr;
}

Element::Ptr SimAppStore::LoadLayout(const std::string& path, std::string* error) {
    return LoadLayoutFile(path, error);
}

// Runs fn from the main loop, or drops it if the store is gone by then. The weak_ptr keeps that
// check valid after alive_ itself has been destroyed.
void SimAppStore::Later(std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([alive, fn = std::move(fn)] {
        if (auto a = alive.lock(); a && *a) fn();
    });
}

void SimAppStore::Initialize(const std::vector<std::string>& ids, StoreListener* listener) {
    listener_ = listener;
    HttpRequest request;
    request.url = base_() + "/v1/catalogue?app=" + FormEncode(appId_) + "&country=" + FormEncode(country_);
    request.timeoutSeconds = kRequestTimeoutSeconds;
    std::weak_ptr<bool> alive = alive_;
    http_.Send(request, [this, alive, ids](const HttpResponse& r) {
        if (auto a = alive.lock(); !a || !*a) return;
        // Failing leaves products_ and initialized_ as they were, so a catalogue loaded earlier
        // stays in use.
        auto fail = [this](InitializationFailureReason why, const std::string& detail) {
            logger_.Write("Simulated store: " + detail);
            Later([this, why] {
                if (listener_) listener_->OnInitializeFailed(why);
            });
        };
        if (!r.ok()) return fail(InitializationFailureReason::PurchasingUnavailable, r.transportError);
        if (r.status == 403)
            return fail(InitializationFailureReason::AppNotKnown, "the store does not know the app");
        auto body = json::Parse(r.body);
        const Json* list = body ? json::Find(*body, "products") : nullptr;
        if (r.status != 200 || !list || !list->is_array())
            return fail(InitializationFailureReason::PurchasingUnavailable,
                        "unusable catalogue answer (HTTP " + std::to_string(r.status) + ")");
        // The store's order; only the declared products.
        std::vector<StoreProduct> products;
        for (const auto& item : *list) {
            if (!item.is_object()) continue;
            StoreProduct p{json::Text(item, "id"), json::Text(item, "price"), true,
                           json::Text(item, "title")};
            // With ids a and b and a catalogue of c, b, a, the result is b, a; entries without an
            // id are skipped.
            if (p.id.empty() || std::find(ids.begin(), ids.end(), p.id) == ids.end()) continue;
            products.push_back(std::move(p));
        }
        if (products.empty())
            return fail(InitializationFailureReason::NoProductsAvailable, "no products on sale");
        products_ = std::move(products);
        initialized_ = true;
        Later([this] {
            if (listener_) listener_->OnInitialized();
        });
    });
}

void SimAppStore::SetCountry(const std::string& country) {
    if (country == country_) return;
    country_ = country;
    initialized_ = false;
    products_.clear();
}

// The pointer refers into products_ and dangles once SetCountry or a new catalogue replaces the
// list, so don't keep it.
const StoreProduct* SimAppStore::WithId(const std::string& productId) const {
    for (const auto& p : products_)
        if (p.id == productId) return &p;
    return nullptr;
}

void SimAppStore::Fail(const std::string& productId, PurchaseFailureReason reason) {
    Later([this, productId, reason] {
        if (listener_) listener_->OnPurchaseFailed(productId, reason);
    });
}

// Refusals go to the listener, not to the caller. The order of the tests sets the reason: after
// SetCountry the list is empty too, yet the listener gets NotInitialized and not
// ProductUnavailable.
void SimAppStore::InitiatePurchase(const std::string& productId, const std::string& account) {
    const StoreProduct* p = WithId(productId);
    if (!initialized_) return Fail(productId, PurchaseFailureReason::NotInitialized);
    if (!p) return Fail(productId, PurchaseFailureReason::ProductUnavailable);
    if (!root_) return Fail(productId, PurchaseFailureReason::PurchasingUnavailable);
    if (!buying_.empty()) return Fail(productId, PurchaseFailureReason::Unknown);  // one at a time
    buying_ = p->id;
    account_ = account;
    waiting_ = false;
    SetText("simStorePackText", p->localizedTitle.empty() ? p->id : p->localizedTitle);
    SetText("simStorePriceText", p->localizedPriceString);
    SetText("simStoreStatusText", "");
    ShowDialog(true);
}

// Ignores presses with no purchase open or with a request already out, so a double click sends one
// payment request.
void SimAppStore::Buy() {
    if (buying_.empty() || waiting_) return;
    waiting_ = true;
    SetText("simStoreStatusText", "Processing payment...");
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = base_() + "/v1/purchase";
    request.form = {{"app", appId_}, {"product", buying_}, {"account", account_}, {"country", country_}};
    request.timeoutSeconds = kRequestTimeoutSeconds;
    std::weak_ptr<bool> alive = alive_;
    http_.Send(request, [this, alive](const HttpResponse& r) {
        if (auto a = alive.lock(); !a || !*a) return;
        // Copied first because buying_ is cleared next. Clearing it and waiting_ before the
        // outcome is posted lets the listener start another purchase from its callback.
        const std::string product = buying_;
        buying_.clear();
        waiting_ = false;
        ShowDialog(false);
        auto body = r.ok() ? json::Parse(r.body) : std::nullopt;
        const std::string status = body ? json::Text(*body, "status") : "";
        // A paid answer counts only with a receipt; without one it falls through to the log and
        // PurchasingUnavailable, like an unreadable reply or an unknown status.
        if (status == "paid" && !json::Text(*body, "receipt").empty()) {
            StorePurchase purchase{product, json::Text(*body, "receipt")};
            Later([this, purchase] {
                if (listener_) listener_->ProcessPurchase(purchase);
            });
            return;
        }
        if (status == "declined") return Fail(product, PurchaseFailureReason::PaymentDeclined);
        if (status == "pending") return Fail(product, PurchaseFailureReason::Pending);
        logger_.Write("Simulated store: purchase not answered: " +
                      (r.ok() ? "HTTP " + std::to_string(r.status) : r.transportError));
        Fail(product, PurchaseFailureReason::PurchasingUnavailable);
    });
}

// Once Buy has sent the request, cancelling has no effect: the reply decides the outcome.
void SimAppStore::Cancel() {
    if (buying_.empty() || waiting_) return;
    const std::string product = buying_;
    buying_.clear();
    ShowDialog(false);
    Fail(product, PurchaseFailureReason::UserCancelled);
}

// Restores nothing: done receives false, posted like the other outcomes.
void SimAppStore::RestoreTransactions(std::function<void(bool)> done) {
    Later([done = std::move(done)] {
        if (done) done(false);
    });
}

bool SimAppStore::IsDialogShown() const {
    const Element* d = Part("simStoreDialog");
    return d && d->ActiveInHierarchy();
}

std::string SimAppStore::DialogText(const std::string& part) const {
    const Element* e = Part(part);
    return e && e->text ? e->text->text : std::string();
}

void SimAppStore::SetText(const std::string& name, const std::string& text) const {
    if (Element* e = Part(name)) e->SetText(text);
}

void SimAppStore::ShowDialog(bool shown) {
    if (Element* d = Part("simStoreDialog")) d->SetActive(shown);
}

}  // namespace mirvo
