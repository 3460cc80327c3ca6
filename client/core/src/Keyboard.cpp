/*
 * Turns key presses into taps and slider steps on the screen in front. Screens register a key
 * table through SetKeys, which also hangs key badges on the named controls; OnKey then looks up
 * the front screen, resolves the key to a control and acts on it. Before that, the element tree is
 * walked in drawing order to see whether a tap at the control's centre would reach it, so a
 * control covered by another tap-taking element is passed over. Click handlers and slider
 * callbacks are posted to the main loop and do not run inside OnKey.
 */
#include "mirvo/core/Keyboard.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace mirvo {

KeyboardRouter* KeyboardRouter::instance = nullptr;

namespace {

constexpr float kSliderSteps = 10;  // a slider without whole numbers moves a tenth of its span a press

// Layout units to stage units without rotation: p' = s * p + t on each axis.
struct Affine {
    float sx = 1, sy = 1, tx = 0, ty = 0;
    Vec2 Map(Vec2 p) const { return {sx * p.x + tx, sy * p.y + ty}; }
    // Applies this map first and `outer` second. With s = 2, t = 3 inside s = 10, t = 1, the point
    // 1 maps to 5 and then 51; the combined map gives 20 * 1 + 31 = 51.
    Affine Then(const Affine& outer) const {
        return {outer.sx * sx, outer.sy * sy, outer.sx * tx + outer.tx, outer.sy * ty + outer.ty};
    }
};

Element* Root(const Element& e) {
    const Element* n = &e;
    while (n->parent()) n = n->parent();
    return const_cast<Element*>(n);
}

// A raycast image stops a tap even without a control on it, so a plain panel covers what lies
// behind it.
bool TakesTaps(const Element& e) {
    return (e.image && e.image->raycastTarget) || e.button || e.slider || e.input || e.scroll;
}

// A tap often lands on a picture inside a control, so the nearest control at or above the hit
// receives it.
Element* InputTarget(Element* hit) {
    for (Element* e = hit; e; e = e->parent()) {
        if (e->button || e->slider || e->input || e->scroll) return e;
    }
    return nullptr;
}

// Walks the shown tree in drawing order as the window's renderer does: each element placed in its parent's
// rectangle, scaled about its pivot, clipped by enclosing scroll views. `visit(e, stageRect, clip)`.
template <class Visit>
void Walk(Element& e, const Rect& parentRect, const Affine& parentXf, const Rect* clip, Visit& visit) {
    // An inactive element hides its whole subtree, so its children are not visited either.
    if (!e.active) return;
    const Rect r = e.parent() ? ComputeRect(e, parentRect) : parentRect;
    Affine xf = parentXf;
    if (e.scale.x != 1 || e.scale.y != 1) {
        const Vec2 pivot{r.x + r.width * e.pivot.x, r.y + r.height * (1 - e.pivot.y)};
        // The offset pivot * (1 - scale) keeps the pivot in place: with pivot 100 and scale 2 it
        // is -100, so 100 stays at 100 and 110 goes to 120.
        const Affine local{e.scale.x, e.scale.y, pivot.x * (1 - e.scale.x), pivot.y * (1 - e.scale.y)};
        xf = local.Then(parentXf);
    }
    // A negative scale swaps the corners, hence the minimum and absolute values below.
    const Vec2 a = xf.Map({r.x, r.y}), b = xf.Map({r.x + r.width, r.y + r.height});
    const Rect onStage{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    visit(e, onStage, clip);
    Rect inner;
    const Rect* childClip = clip;
    if (e.scroll) {
        inner = onStage;
        if (clip) {
            const float x0 = std::max(inner.x, clip->x), y0 = std::max(inner.y, clip->y);
            const float x1 = std::min(inner.x + inner.width, clip->x + clip->width);
            const float y1 = std::min(inner.y + inner.height, clip->y + clip->height);
            // Clips that do not overlap give a zero size here, not a negative one.
            inner = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        childClip = &inner;
    }
    // Children are laid out in the unscaled rectangle, as the scale travels separately in `xf`.
    // Parents come before children and earlier siblings before later ones, so the last element
    // visited at a point is the topmost.
    for (const auto& c : e.children()) Walk(*c, r, xf, childClip, visit);
}

constexpr Rect kStage{0, 0, 1280, 720};  // the window lays every tree out on its 1280 x 720 stage

}  // namespace

KeyboardRouter::KeyboardRouter(CoreApplication& app) : app_(app) {
    instance = this;
    ScreenLayout layout = LoadScreenLayout(app.services().assetsDir + "/layouts/" + kHintLayout, "keyHints");
    // AddHint clones either badge, so both must be present. Without them the router still handles
    // keys but shows no badges.
    if (layout.error.empty() && layout.root->Find(kHintName) && layout.root->Find("keyHintWide")) {
        hintTemplates_ = layout.root;
    } else {
        app.services().logger.Write("Key hints not loaded: " + (layout.error.empty()
                                                                    ? std::string("no keyHint in the layout")
                                                                    : layout.error));
    }
}

KeyboardRouter::~KeyboardRouter() {
    // The delayed ShowHints call captures this router, so it must not outlive it.
    app_.services().loop.CancelInvokes(this);
    // A router created later may have taken over the pointer, which then has to stay.
    if (instance == this) instance = nullptr;
}

// The view is kept by pointer, so it must stay alive while its screen can be in front. The order
// below matters: a control gets only its first badge, so one listed as both a tap and the back
// button shows the tap's key.
void KeyboardRouter::SetKeys(ScreenName screen, UIView& view, KeyTable table) {
    Screen& s = screens_[screen];
    s.view = &view;
    s.table = std::move(table);
    for (const auto& t : s.table.taps) AddHint(t.Find(view), KeyLabel(t.key));
    for (const auto& p : s.table.popups) {
        if (!p.close.empty()) AddHint(view.Find(p.close), KeyLabel(Key::Escape));
        if (!p.confirm.empty()) AddHint(view.Find(p.confirm), KeyLabel(Key::Enter));
    }
    for (const auto& name : s.table.sliders)
        AddHint(view.Find(name), KeyLabel(Key::Left) + " " + KeyLabel(Key::Right));
    if (!s.table.back.empty()) AddHint(view.Find(s.table.back), KeyLabel(Key::Escape));
}

void KeyboardRouter::AddHint(Element* control, const std::string& label) {
    if (!control || !hintTemplates_) return;
    for (const auto& c : control->children()) {
        if (c->name == kHintName) return;  // a control with two keys shows its first
    }
    // One character fits the small badge; a word or the arrows take the wide one.
    const auto codePoints =
        std::count_if(label.begin(), label.end(), [](char c) { return (c & 0xC0) != 0x80; });
    // UTF-8 continuation bytes (10xxxxxx) are left out of the count, so a three-byte character
    // still counts as one.
    Element::Ptr hint = hintTemplates_->Find(codePoints > 1 ? "keyHintWide" : kHintName)->Clone();
    // Both badge kinds share one name, so the check above recognises either.
    hint->name = kHintName;
    hint->SetActive(hintsShown_);
    if (Element* text = hint->Find("keyHintText")) text->SetText(label);
    // Only a weak reference is kept; the control owns its badge. It must be taken before the move
    // below empties `hint`.
    hints_.push_back(hint);
    control->AddChild(std::move(hint));
}

void KeyboardRouter::ShowHints(bool on) {
    hintsShown_ = on;
    std::erase_if(hints_, [](const std::weak_ptr<Element>& w) { return w.expired(); });
    for (const auto& w : hints_) {
        if (auto h = w.lock()) h->SetActive(on);
    }
}

const KeyboardRouter::Screen* KeyboardRouter::Front() const {
    auto it = screens_.find(app_.globals().currentScreenName);
    if (it == screens_.end() || !it->second.view || !it->second.view->IsShown()) return nullptr;
    return &it->second;
}

// Needs two walks: the first finds the target's centre on the stage, the second finds what is
// drawn last there. The tap reaches the target only if that hit belongs to it and not to a control
// nested inside it.
bool KeyboardRouter::TapReaches(const Element& target) {
    if (!target.ActiveInHierarchy()) return false;
    Element* root = Root(target);
    // Where the target's centre is on the stage, then what a tap there hits.
    std::optional<Vec2> centre;
    auto locate = [&](Element& e, const Rect& r, const Rect* clip) {
        if (&e != &target) return;
        const Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
        // A centre scrolled out of view stays unset, and the target then counts as unreachable.
        if (!clip || clip->Contains(c)) centre = c;
    };
    Walk(*root, kStage, Affine{}, nullptr, locate);
    if (!centre) return false;
    Element* hit = nullptr;
    auto topmost = [&](Element& e, const Rect& r, const Rect* clip) {
        if (&e == root || !TakesTaps(e)) return;
        if (clip && !clip->Contains(*centre)) return;
        // Later visits overwrite earlier ones, which leaves the topmost element.
        if (r.Contains(*centre)) hit = &e;
    };
    Walk(*root, kStage, Affine{}, nullptr, topmost);
    return InputTarget(hit) == &target;
}

Element* KeyboardRouter::Tappable(Element* e) {
    if (!e || !e->button || !e->button->interactable || !TapReaches(*e)) return nullptr;
    return e;
}

Element* KeyboardRouter::Tappable(const Screen& s, const std::string& name) const {
    return name.empty() ? nullptr : Tappable(s.view->Find(name));
}

void KeyboardRouter::Tap(Element& button) {
    // The handler is copied, so the posted call does not depend on the button still existing.
    if (auto fn = button.button->onClick) app_.services().loop.Post(std::move(fn));
}

const KeyTable::Popup* KeyboardRouter::TopPopup(const Screen& s) const {
    // The shown popup drawn last is on top.
    std::map<const Element*, const KeyTable::Popup*> shown;
    for (const auto& p : s.table.popups) {
        const Element* e = s.view->Find(p.popup);
        if (e && e->ActiveInHierarchy()) shown.emplace(e, &p);
    }
    if (shown.empty()) return nullptr;
    const KeyTable::Popup* top = nullptr;
    Root(*s.view->cam)->ForEach([&](Element& e) {
        if (auto it = shown.find(&e); it != shown.end()) top = it->second;
    });
    return top;
}

bool KeyboardRouter::StepSlider(const Screen& s, int direction) {
    Element* slider = nullptr;
    for (const auto& name : s.table.sliders) {
        Element* e = s.view->Find(name);
        // The loop does not stop at a match, so the last reachable slider in the table is the one
        // that moves.
        if (e && e->slider && e->slider->interactable && TapReaches(*e)) slider = e;
    }
    if (!slider) return false;
    SliderPart& sl = *slider->slider;
    const float step = sl.wholeNumbers ? 1 : (sl.maxValue - sl.minValue) / kSliderSteps;
    // std::clamp needs its low bound first, while the slider's minimum may be above its maximum.
    float v = std::clamp(sl.value + step * static_cast<float>(direction), std::min(sl.minValue, sl.maxValue),
                         std::max(sl.minValue, sl.maxValue));
    if (sl.wholeNumbers) v = std::round(v);
    // At the end of its range the slider stays put and no callback is posted, but the key still
    // counts as used.
    if (v != sl.value) {
        sl.value = v;
        if (auto fn = sl.onValueChanged) app_.services().loop.Post([fn, v] { fn(v); });
    }
    return true;
}

Element* KeyboardRouter::Target(Key key) const {
    const Screen* s = Front();
    if (!s) return nullptr;
    // Esc and Enter are settled in this branch and never reach the tap table.
    if (key == Key::Escape || key == Key::Enter) {
        // The top popup's control; Esc goes on to the back button when the popup has no way to close.
        const KeyTable::Popup* p = TopPopup(*s);
        Element* e = p ? Tappable(*s, key == Key::Escape ? p->close : p->confirm) : nullptr;
        if (!e && key == Key::Escape) e = Tappable(*s, s->table.back);
        return e;
    }
    // Several rows may share a key; the first whose control can be tapped now wins.
    for (const auto& t : s->table.taps) {
        if (t.key != key) continue;
        if (Element* e = Tappable(t.Find(*s->view))) return e;
    }
    return nullptr;
}

bool KeyboardRouter::OnKey(const KeyEvent& event) {
    MainLoop& loop = app_.services().loop;
    if (event.key == Key::Alt) {
        if (!event.down) {
            // Letting go before the hold time is up cancels the timer, so a short press shows no
            // badges.
            loop.CancelInvoke(this, "ShowHints");
            ShowHints(false);
        } else if (!event.repeat && !hintsShown_) {
            loop.CancelInvoke(this, "ShowHints");
            loop.Invoke(this, "ShowHints", kHintHoldSeconds, [this] { ShowHints(true); });
        }
        return true;
    }
    if (!event.down) return false;
    const Screen* s = Front();
    if (!s) return false;
    switch (event.key) {
        // Arrow keys return here whether or not a slider moved, so they are not looked up as taps.
        case Key::Left:
        case Key::Down:
            return StepSlider(*s, -1);
        case Key::Right:
        case Key::Up:
            return StepSlider(*s, +1);
        default:
            break;
    }
    Element* target = Target(event.key);
    // A held key taps once.
    if (target && !event.repeat) Tap(*target);
    // Repeats of a held key report as used although they post nothing.
    return target != nullptr;
}

}  // namespace mirvo
