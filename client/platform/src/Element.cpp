/*
 * Keeps a tree of UI elements and works out where they appear. Parents own their children through
 * shared pointers and each child holds a plain pointer back, so attaching and detaching update
 * both sides. Layout runs in two passes over the active elements: lists are arranged from the
 * innermost outwards, then scroll contents are shifted from the root down. Rectangles are computed
 * on demand from the parent's rectangle and are not stored.
 */
#include "mirvo/platform/Element.h"

#include <algorithm>
#include <cmath>

namespace mirvo {

// Detach and SetSiblingIndex call shared_from_this, which needs an element that a shared pointer
// already owns.
Element::Ptr Element::Create(std::string name) {
    return Ptr(new Element(std::move(name)));
}

Element* Element::AddChild(Ptr child) {
    if (!child) return nullptr;
    // Leaving the old parent first keeps a child in one list at a time; adding it again to the
    // same parent moves it to the end.
    if (child->parent_) child->Detach();
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

Element::Ptr Element::Detach() {
    Ptr self = shared_from_this();
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
        parent_ = nullptr;
    }
    return self;
}

void Element::DestroyChildren() {
    // Someone else may still hold a child, so its back pointer is cleared before this parent lets
    // go.
    for (auto& c : children_) c->parent_ = nullptr;
    children_.clear();
}

Element* Element::Child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

int Element::SiblingIndex() const {
    if (!parent_) return 0;
    const auto& list = parent_->children_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) return static_cast<int>(i);
    }
    return 0;
}

// The index counts positions after the element has been taken out: with A, B, C, moving A to 1
// gives B, A, C. A negative or too large index puts it last.
void Element::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    Ptr self = shared_from_this();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        list.push_back(self);
    } else {
        list.insert(list.begin() + index, self);
    }
}

Element* Element::Find(std::string_view nameOrPath) {
    auto slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        // Only the first name is searched for through the whole subtree, depth first; the names
        // after it must match direct children. The first match is final, so another element of
        // that name is not tried when the rest fails.
        Element* first = Find(nameOrPath.substr(0, slash));
        std::string_view rest = nameOrPath.substr(slash + 1);
        Element* node = first;
        while (node && !rest.empty()) {
            auto next = rest.find('/');
            std::string_view part = rest.substr(0, next);
            Element* found = nullptr;
            for (auto& c : node->children_) {
                if (c->name == part) {
                    found = c.get();
                    break;
                }
            }
            node = found;
            rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        }
        return node;
    }
    if (name == nameOrPath) return this;
    for (auto& c : children_) {
        if (Element* e = c->Find(nameOrPath)) return e;
    }
    return nullptr;
}

bool Element::ActiveInHierarchy() const {
    for (const Element* e = this; e; e = e->parent_) {
        if (!e->active) return false;
    }
    return true;
}

// Copies the whole subtree but not parent_, so the caller places the copy. A new field of Element
// has to be added here or clones lose it.
Element::Ptr Element::Clone() const {
    Ptr copy(new Element(name));
    copy->active = active;
    copy->anchorMin = anchorMin;
    copy->anchorMax = anchorMax;
    copy->pivot = pivot;
    copy->position = position;
    copy->size = size;
    copy->scale = scale;
    copy->color = color;
    copy->text = text;
    copy->image = image;
    copy->button = button;
    copy->slider = slider;
    copy->input = input;
    copy->scroll = scroll;
    copy->animator = animator;
    copy->list = list;
    for (auto& c : children_) copy->AddChild(c->Clone());
    return copy;
}

// Creates the part on first use, so calling this just to look gives the element a text; test the
// text field instead.
TextPart& Element::Text() {
    if (!text) text.emplace();
    return *text;
}

ImagePart& Element::Image() {
    if (!image) image.emplace();
    return *image;
}

ButtonPart& Element::Button() {
    if (!button) button.emplace();
    return *button;
}

Rect ComputeRect(const Element& e, const Rect& p) {
    // Layout coordinates have y up; screen rectangles have y down.
    const float left = p.x + p.width * e.anchorMin.x;
    const float right = p.x + p.width * e.anchorMax.x;
    const float bottom = p.y + p.height * (1 - e.anchorMin.y);
    const float top = p.y + p.height * (1 - e.anchorMax.y);
    // size is added to the anchor span: with equal anchors it is the whole width, while a span of
    // 100 with size -20 gives 80.
    const float width = (right - left) + e.size.x;
    const float height = (bottom - top) + e.size.y;
    // The pivot sits at the anchor span's pivot point moved by `position`.
    const float pivotX = left + (right - left) * e.pivot.x + e.position.x;
    const float pivotY = bottom - (bottom - top) * e.pivot.y - e.position.y;
    Rect r;
    r.width = width;
    r.height = height;
    r.x = pivotX - width * e.pivot.x;
    // For a 100 by 50 parent at 0,0, anchors and pivot 0.5,1, position 0,-10 and size 40 by 20,
    // the pivot lands at 50,10 and the rectangle at x 30, y 10.
    r.y = pivotY - height * (1 - e.pivot.y);
    return r;
}

Rect ComputeWorldRect(const Element& e, const Rect& rootRect) {
    std::vector<const Element*> chain;
    for (const Element* n = &e; n; n = n->parent()) chain.push_back(n);
    Rect r = rootRect;
    // The root fills the given rectangle; every element below is placed inside its parent.
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) r = ComputeRect(**it, r);
    return r;
}

namespace {

void ArrangeList(Element& e, TextMeasurer* measurer) {
    const ListLayoutPart& l = *e.list;
    float y = l.paddingTop;
    bool any = false;
    for (const auto& c : e.children()) {
        if (!c->active) continue;
        if (l.fitText && measurer && c->text && c->anchorMin.x == c->anchorMax.x)
            c->size.y = std::max(l.minRowHeight, std::ceil(measurer->TextHeight(*c->text, c->size.x)));
        // Top-centred in the list, stacked from the top edge.
        c->anchorMin = {0.5f, 1};
        c->anchorMax = {0.5f, 1};
        c->pivot = {0.5f, 1};
        c->position = {0, -y};
        y += c->size.y + l.spacing;
        any = true;
    }
    // Takes back the gap after the last row: padding 10 above and below, rows of 30 and 20 and
    // spacing 5 give 65 here and a fitted height of 75.
    if (any) y -= l.spacing;
    if (l.fitContent && e.anchorMin.y == e.anchorMax.y) e.size.y = y + l.paddingBottom;
}

// Moves the content so that the part shown matches the normalized position: y 1 top, 0 bottom; x 0 left.
void PlaceScrollContent(Element& view, const Rect& viewRect) {
    ScrollViewPart& sv = *view.scroll;
    Element* content = sv.contentName.empty() ? view.Child(0) : view.Find(sv.contentName);
    // Find also matches the element it starts from, and without this test a view bearing the
    // content's name would move itself.
    if (!content || content == &view) return;
    const Rect local{0, 0, viewRect.width, viewRect.height};
    Rect r = ComputeRect(*content, local);
    if (sv.vertical) {
        const float over = r.height - local.height;
        sv.normalizedPosition.y = std::clamp(sv.normalizedPosition.y, 0.0f, 1.0f);
        // With a view 100 high and content 300, position 1 wants y 0, 0.5 wants -100 and 0 wants
        // -200. Content that fits is kept at the top.
        const float wantY = over <= 0 ? 0 : -(1 - sv.normalizedPosition.y) * over;
        content->position.y += r.y - wantY;  // y up in positions, down in rectangles
    }
    if (sv.horizontal) {
        const float over = r.width - local.width;
        sv.normalizedPosition.x = std::clamp(sv.normalizedPosition.x, 0.0f, 1.0f);
        const float wantX = over <= 0 ? 0 : -sv.normalizedPosition.x * over;
        content->position.x += wantX - r.x;
    }
}

void ArrangeLists(Element& e, TextMeasurer* measurer) {
    if (!e.active) return;
    // Children go first because a nested list may change its own height, which the outer list then
    // stacks by.
    for (const auto& c : e.children()) ArrangeLists(*c, measurer);
    if (e.list) ArrangeList(e, measurer);
}

void PlaceScrollViews(Element& e, const Rect& rect) {
    if (!e.active) return;
    if (e.scroll) PlaceScrollContent(e, rect);
    for (const auto& c : e.children()) PlaceScrollViews(*c, ComputeRect(*c, rect));
}

}  // namespace

void ArrangeLayout(Element& root, const Rect& rootRect, TextMeasurer* measurer) {
    // Lists must be done first, since the scroll offset depends on the content's final height.
    ArrangeLists(root, measurer);
    PlaceScrollViews(root, rootRect);
}

}  // namespace mirvo
