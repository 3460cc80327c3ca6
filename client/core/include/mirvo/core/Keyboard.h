#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/UIView.h"
#include "mirvo/platform/Element.h"
#include "mirvo/platform/Keys.h"

namespace mirvo {

// What the keys do on one screen: each key stands for a control of the screen, and pressing it is a tap on
// that control, under the same rules (shown, enabled, not covered by anything drawn above it).
struct KeyTable {
    struct Tap {
        Key key;
        std::string button;  // name or "/"-path in the screen's tree
        // Finds the button where a name cannot (elements renamed at run time); `button` is then its label.
        std::function<Element*(UIView&)> locate = {};
        Element* Find(UIView& view) const { return locate ? locate(view) : view.Find(button); }
    };
    // Esc taps `close`, Enter taps `confirm` of the topmost shown popup (either may be empty).
    struct Popup {
        std::string popup;
        std::string close;
        std::string confirm;
    };
    std::vector<Tap> taps;
    std::vector<Popup> popups;
    std::vector<std::string> sliders;  // the arrows step the topmost reachable one
    // Esc with no popup up taps this button; empty (or not reachable): the device's back key.
    std::string back;
};

// Turns the window's keys into taps on the screen in front (GLOBALS `currentScreenName`). Holding Alt for
// kHintHoldSeconds shows every mapped control's key on a small hint; letting go hides them.
class KeyboardRouter : public AppComponent {
  public:
    static KeyboardRouter* instance;

    static constexpr double kHintHoldSeconds = 0.5;  // long enough that Alt in a shortcut shows nothing
    static constexpr const char* kHintLayout = "keyHint.json";
    static constexpr const char* kHintName = "keyHint";

    explicit KeyboardRouter(CoreApplication& app);
    ~KeyboardRouter() override;

    // The keys of a screen (its tree `view.cam`); gives the mapped controls their (hidden) hints.
    void SetKeys(ScreenName screen, UIView& view, KeyTable table);

    // A key from the window. False when the screen has nothing for it: Escape is then the device's back key.
    bool OnKey(const KeyEvent& event);

    bool HintsShown() const { return hintsShown_; }
    void ShowHints(bool on);

    // The control a key stands for on the screen in front, when a tap would reach it now (null otherwise).
    Element* Target(Key key) const;
    // Whether a tap at the centre of `target` lands on it: it is shown and nothing that takes taps is drawn
    // over it (a popup's dimmed backdrop, another screen's dialog).
    static bool TapReaches(const Element& target);

  private:
    struct Screen {
        UIView* view = nullptr;
        KeyTable table;
    };
    const Screen* Front() const;
    const KeyTable::Popup* TopPopup(const Screen& s) const;
    Element* Tappable(const Screen& s, const std::string& name) const;
    static Element* Tappable(Element* e);
    void Tap(Element& button);
    bool StepSlider(const Screen& s, int direction);
    void AddHint(Element* control, const std::string& label);

    CoreApplication& app_;
    std::map<ScreenName, Screen> screens_;
    Element::Ptr hintTemplates_;  // the hint badges: "keyHint" (one character) and "keyHintWide"
    std::vector<std::weak_ptr<Element>> hints_;
    bool hintsShown_ = false;
};

}  // namespace mirvo
