/*
 * Owns the session record, the language manager and the components, and fixes the order in which
 * they are built, started and destroyed.
 */
#include "mirvo/core/CoreApplication.h"

namespace mirvo {

CoreApplication::CoreApplication(CoreServices services) : services_(std::move(services)) {
    // Built from the member, since the parameter has already been moved from.
    globals_ = std::make_unique<GLOBALS>(services_);
    lang_ = std::make_unique<MultiLangualManager>(*globals_, services_.logger);
    const std::string& dir = services_.assetsDir;
    lang_->LoadMessagesFile(dir + "/lang/messages.json");
    globals_->LoadHandNames(dir + "/data/hand_names.json");
    globals_->LoadCurrencyTable(dir + "/data/currency.json");
}

CoreApplication::~CoreApplication() {
    // Managers and screens first, newest first, then the language manager and the session record.
    while (!components_.empty()) components_.pop_back();
    lang_.reset();
    globals_.reset();
}

void CoreApplication::Start() {
    if (started_) return;
    started_ = true;
    globals_->Start();
    lang_->Start();
    // Indexing with a fresh size check keeps the loop valid if a component's Start adds another.
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->Start();
}

}  // namespace mirvo
