#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "mirvo/core/CoreServices.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/MultiLangualManager.h"

namespace mirvo {

// An object the application owns for its whole run (a manager or a screen). Awake runs when it is added,
// Start when the application starts, in the order the objects were added.
class AppComponent {
  public:
    virtual ~AppComponent() = default;
    virtual void Awake() {}
    virtual void Start() {}
};

// Creates GLOBALS and the language manager on the given services, loads the message table, the hand names
// and the currency table from the assets folder, and owns every further manager and screen added to it.
// Each object registers itself as its class's instance when created and clears it when destroyed; objects are
// destroyed in the reverse order of their creation. Tests build a fresh application for every case.
class CoreApplication {
  public:
    explicit CoreApplication(CoreServices services);
    ~CoreApplication();
    CoreApplication(const CoreApplication&) = delete;
    CoreApplication& operator=(const CoreApplication&) = delete;

    CoreServices& services() { return services_; }
    GLOBALS& globals() { return *globals_; }
    MultiLangualManager& lang() { return *lang_; }

    // Adds a manager or screen (constructed here, with the arguments given) and runs its Awake.
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *object;
        components_.push_back(std::move(object));
        ref.Awake();
        return ref;
    }

    // The start steps: GLOBALS, the language manager (fills the message table), then every added object.
    void Start();
    bool started() const { return started_; }

  private:
    CoreServices services_;
    std::unique_ptr<GLOBALS> globals_;
    std::unique_ptr<MultiLangualManager> lang_;
    std::vector<std::unique_ptr<AppComponent>> components_;
    bool started_ = false;
};

}  // namespace mirvo
