#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvo {

struct Vec2 {
    float x = 0;
    float y = 0;
    friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color& p, const Color& q) {
        return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
    }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // top-left origin, y down
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

enum class TextAlign { Left, Center, Right };

// Text with "<b>...</b>" bold rich text. `defaultFont` remembers the font to restore after a script swap.
struct TextPart {
    std::string text;
    std::string font = "latin";
    float fontSize = 24;
    Color color;
    TextAlign align = TextAlign::Center;
    bool wrap = true;
    std::optional<std::string> defaultFont;
};

struct ImagePart {
    std::string sprite;
    Color color;
    float fillAmount = 1;  // 0..1, horizontal fill from the left (radial for `radialFill`)
    bool radialFill = false;
    bool preserveAspect = false;
    bool raycastTarget = true;  // false: taps go through to what lies below
};

struct ButtonPart {
    bool interactable = true;
    std::function<void()> onClick;
};

struct SliderPart {
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    bool interactable = true;
    std::function<void(float)> onValueChanged;
};

enum class InputContent { Standard, Email, Password, Integer };

struct InputFieldPart {
    std::string text;
    std::string placeholder;
    int characterLimit = 0;  // 0 = no limit, counted in characters (code points)
    InputContent content = InputContent::Standard;
    bool interactable = true;
    bool multiLine = false;
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;
};

struct ScrollViewPart {
    bool horizontal = false;
    bool vertical = true;
    Vec2 normalizedPosition{0, 1};  // (0,1) = top-left, (0,0) = bottom, as content scrolls
    std::string contentName;        // the child holding the scrolled content
    // A drag that ended inside the view, with how far it moved (stage units, y up); for views that page
    // instead of scrolling.
    std::function<void(Vec2 moved)> onSwipe;
};

// Lays the shown children out one under another from the top, each as tall as its own size; with
// `fitContent` an element whose vertical anchors meet gets the height that holds them all.
struct ListLayoutPart {
    float spacing = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
    bool fitContent = true;
    // Rows that carry a text are made as tall as the text laid out at their width, never below
    // `minRowHeight` (needs a text measurer).
    bool fitText = false;
    float minRowHeight = 0;
};

// How tall a text is when laid out at a width, with the renderer's fonts ("<b>" rich text included).
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual float TextHeight(const TextPart& text, float width) = 0;
};

// Named animation states; the renderer (or a sprite sequence) shows the current one.
struct AnimatorPart {
    std::vector<std::string> states;
    std::string state;
    std::string defaultState;
    double stateStartedAt = 0;  // clock time the state was entered
};

// One node of a screen's tree. Screens and popups are never destroyed, only shown and hidden; list rows are
// copies of template elements.
class Element : public std::enable_shared_from_this<Element> {
  public:
    using Ptr = std::shared_ptr<Element>;

    static Ptr Create(std::string name);

    std::string name;
    bool active = true;

    // Placement inside the parent's rectangle: anchors are fractions of the parent's size; `position` moves
    // the pivot from the anchor point (pixels, y up as in the layouts); `size` adds to the anchored span.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position;
    Vec2 size{100, 100};
    Vec2 scale{1, 1};
    Color color;  // tint multiplied into everything drawn below (alpha fades a subtree)

    std::optional<TextPart> text;
    std::optional<ImagePart> image;
    std::optional<ButtonPart> button;
    std::optional<SliderPart> slider;
    std::optional<InputFieldPart> input;
    std::optional<ScrollViewPart> scroll;
    std::optional<AnimatorPart> animator;
    std::optional<ListLayoutPart> list;

    // Tree.
    Element* parent() const { return parent_; }
    const std::vector<Ptr>& children() const { return children_; }
    Element* AddChild(Ptr child);
    // Removes this element from its parent; returns it.
    Ptr Detach();
    void DestroyChildren();
    Element* Child(std::size_t index) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);  // negative or past the end = last
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    // Depth-first search of the subtree (this element included); a "/"-separated path walks children by name.
    Element* Find(std::string_view nameOrPath);
    template <class F>
    void ForEach(F&& fn) {
        fn(*this);
        for (auto& c : children_) c->ForEach(fn);
    }

    bool ActiveInHierarchy() const;
    void SetActive(bool on) { active = on; }

    // A deep copy without a parent; callbacks are copied too (callers usually set new ones).
    Ptr Clone() const;

    // Shortcuts for the common parts; they create the part when missing.
    TextPart& Text();
    ImagePart& Image();
    ButtonPart& Button();
    void SetText(std::string value) { Text().text = std::move(value); }

  private:
    explicit Element(std::string n) : name(std::move(n)) {}
    Element* parent_ = nullptr;
    std::vector<Ptr> children_;
};

// The element's rectangle on screen given its parent's (top-left origin, y down).
Rect ComputeRect(const Element& e, const Rect& parentRect);
// Arranges every shown list below `root` and places each scroll view's content at its normalized position
// (clamped so the content covers the view); `rootRect` is the rectangle the root fills. Run before drawing.
// Without a measurer, rows that fit their text keep their height.
void ArrangeLayout(Element& root, const Rect& rootRect, TextMeasurer* measurer = nullptr);

// The element's rectangle from the root of its tree, whose rectangle is `rootRect`.
Rect ComputeWorldRect(const Element& e, const Rect& rootRect);

}  // namespace mirvo
