/*
 * Finds texts that a player could not read, by working out where each one lands on the stage.
 * Check runs one Walker over the tree; it carries position, scale, transparency and clipping down
 * from parent to child and asks the TextFitter for the space each visible text takes. The Walker
 * leaves two lists, texts and opaque pictures, numbered by one shared drawing order. Check then
 * tests each text for size and fit, and each pair for overlap, using the order to see whether a
 * picture drawn in between hides the first text.
 */
#include "LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace mirvo::layoutcheck {

namespace {

constexpr float kShrinkFloor = 0.55f;
// Compared with the picture's alpha multiplied by that of its element and all the parents. A
// dimming layer at 0.6 stays below it and hides nothing.
constexpr float kOpaqueAlpha = 0.9f;

// Scale about a point, then translation: enough for the trees' transforms (no rotation).
struct Affine {
    float sx = 1, sy = 1, tx = 0, ty = 0;
    Rect Map(const Rect& r) const {
        Rect out{r.x * sx + tx, r.y * sy + ty, r.width * sx, r.height * sy};
        // A negative scale mirrors the rectangle. Moving the corner keeps width and height
        // positive, as Intersect and Covers expect: x 10, width 20 at scale -1 becomes x -30,
        // width 20.
        if (out.width < 0) out.x += out.width, out.width = -out.width;
        if (out.height < 0) out.y += out.height, out.height = -out.height;
        return out;
    }
    // Applies this transform first and outer second, so this offset is scaled by outer as well: an
    // offset of 10 inside a parent with scale 2 and offset 5 ends at 25.
    Affine Then(const Affine& outer) const {
        return Affine{sx * outer.sx, sy * outer.sy, tx * outer.sx + outer.tx, ty * outer.sy + outer.ty};
    }
};

std::optional<Rect> Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that only touch along an edge do not intersect, so a result always has a positive
    // width and height.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Allows half a unit on each side, so that rounding does not make a panel miss the edge of what it
// covers.
bool Covers(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x + 0.5f && outer.y <= inner.y + 0.5f &&
           outer.x + outer.width >= inner.x + inner.width - 0.5f &&
           outer.y + outer.height >= inner.y + inner.height - 0.5f;
}

struct Drawn {
    int order = 0;
    const Element* element = nullptr;
    Rect box;
    std::string shown;
    float fontSize = 0;
    bool fits = true;
};

struct Picture {
    int order = 0;
    Rect rect;
};

std::string PathOf(const Element& e) {
    std::string path = e.name;
    for (const Element* p = e.parent(); p; p = p->parent()) path = p->name + "/" + path;
    return path;
}

std::string Label(const Drawn& d) {
    std::string text = d.shown.size() > 40 ? d.shown.substr(0, 40) + "..." : d.shown;
    return PathOf(*d.element) + " \"" + text + "\"";
}

// Serves one walk only: the lists and the order counter are never reset.
class Walker {
  public:
    Walker(TextFitter& fitter) : fitter_(fitter) {}
    std::vector<Drawn> texts;
    std::vector<Picture> opaque;

    void Walk(const Element& e, const Rect& parentRect, const Affine& parentXf, float parentAlpha,
              const std::optional<Rect>& clip, bool isRoot) {
        if (!e.active) return;
        // The root fills the given stage; its own anchors, position and size are not used.
        const Rect r = isRoot ? parentRect : ComputeRect(e, parentRect);
        Affine local;
        if (e.scale.x != 1 || e.scale.y != 1) {
            // The pivot counts y from the bottom while rectangles count it from the top, hence 1 -
            // pivot.y. The offset keeps the pivot in place: at 100 with scale 0.5 it is 50, and
            // 100 * 0.5 + 50 is 100 again.
            const float px = r.x + r.width * e.pivot.x, py = r.y + r.height * (1 - e.pivot.y);
            local = Affine{e.scale.x, e.scale.y, px - px * e.scale.x, py - py * e.scale.y};
        }
        const Affine xf = local.Then(parentXf);
        const float alpha = parentAlpha * e.color.a;
        // Taken before the children are walked, so a parent comes before its children. An
        // element's picture and text share the number.
        const int order = next_++;
        if (alpha > 0.001f && xf.sx != 0 && xf.sy != 0) {
            // A partly filled picture leaves some of its rectangle open, so it does not count as
            // cover.
            if (e.image && e.image->fillAmount >= 1 && alpha * e.image->color.a >= kOpaqueAlpha) {
                Rect world = xf.Map(r);
                if (clip) world = Intersect(world, *clip).value_or(Rect{});
                if (world.width > 0) opaque.push_back(Picture{order, world});
            }
            AddText(e, r, xf, alpha * (e.text ? e.text->color.a : 1), clip, order);
        }
        std::optional<Rect> inner = clip;
        // Only the children are clipped to the view; its own picture and text keep the outer clip.
        // A view that is itself clipped away passes on an empty rectangle, because nullopt would
        // mean no clipping and bring its children back.
        if (e.scroll) {
            const Rect mine = xf.Map(r);
            inner = clip ? Intersect(*clip, mine).value_or(Rect{}) : mine;
        }
        for (const auto& c : e.children()) Walk(*c, r, xf, alpha, inner, false);
    }

  private:
    void AddText(const Element& e, const Rect& r, const Affine& xf, float alpha,
                 const std::optional<Rect>& clip, int order) {
        if (alpha <= 0.05f) return;
        std::string shown;
        TextPart style = e.text ? *e.text : TextPart{};
        Rect area = r;
        bool rich = true;
        if (e.input) {
            shown = e.input->text.empty() ? e.input->placeholder : e.input->text;
            style.align = TextAlign::Left;
            style.wrap = e.input->multiLine;
            // Leaves the field's inner margin: a 200 x 40 field has 176 x 32 for its text. Rich
            // text is off, so a typed <b> is measured as three characters.
            area = Rect{r.x + 12, r.y + 4, r.width - 24, r.height - 8};
            rich = false;
        } else if (e.text) {
            shown = e.text->text;
        }
        if (shown.empty() || area.width <= 0 || area.height <= 0) return;
        // Fitted in unscaled layout space and mapped afterwards, so an element's scale does not
        // change how far its text shrinks.
        const FittedText f = fitter_.Fit(style, shown, area, rich);
        Rect box = xf.Map(f.box);
        if (clip) {
            auto seen = Intersect(box, *clip);
            if (!seen) return;
            box = *seen;
        }
        // The smaller scale decides how readable the text is, and a mirrored one counts by its
        // size: 24 at a scale of 1/3 is 8.
        const float k = std::min(std::fabs(xf.sx), std::fabs(xf.sy));
        texts.push_back(Drawn{order, &e, box, shown, f.fontSize * k, f.fits});
    }

    TextFitter& fitter_;
    int next_ = 0;
};

}  // namespace

FittedText ApproxTextFitter::Fit(const TextPart& style, const std::string& text, const Rect& rect,
                                 bool richText) {
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
        if (richText && text.compare(i, 3, "<b>") == 0) {
            i += 3;
        } else if (richText && text.compare(i, 4, "</b>") == 0) {
            i += 4;
        } else {
            plain += text[i++];
        }
    }
    int chars = 0;
    // Skips UTF-8 continuation bytes, so "₹" with its three bytes counts as one character.
    for (unsigned char c : plain) chars += (c & 0xC0) != 0x80;
    const float base = std::max(1.0f, std::round(style.fontSize));
    const float floor = std::max(1.0f, std::floor(base * kShrinkFloor));
    FittedText out;
    // Shrinks in whole sizes until the text fits or the floor is reached: 24 goes through 21, 18,
    // 16 and 14 to 13. Rounding down makes each step smaller, so the loop ends.
    for (float px = base;; px = std::max(floor, std::floor(px * 0.9f))) {
        const float width = chars * px * 0.5f;
        const int lines = style.wrap && rect.width > 0 ? std::max(1, int(std::ceil(width / rect.width))) : 1;
        const float w = lines > 1 ? rect.width : width, h = lines * px * 1.2f;
        out.fontSize = px;
        out.fits = w <= rect.width + 0.5f && h <= rect.height + 0.5f;
        float x = rect.x;
        if (style.align == TextAlign::Center) x += (rect.width - w) / 2;
        if (style.align == TextAlign::Right) x += rect.width - w;
        // Centred vertically. A text that does not fit keeps its full extent, beyond the rectangle
        // if need be, so the overlap test still sees all of it.
        out.box = Rect{x, rect.y + (rect.height - h) / 2, w, h};
        if (out.fits || px <= floor) break;
    }
    return out;
}

std::string Finding::Describe() const {
    switch (kind) {
        case Kind::Overlap:
            return "overlap: " + first + " and " + second;
        case Kind::TooSmall:
            return "too small: " + first;
        case Kind::Overflow:
            return "overflows its box: " + first;
    }
    return first;
}

std::vector<Finding> Check(Element& root, const Rect& stage, TextFitter& fitter, const Options& options) {
    Walker w(fitter);
    w.Walk(root, stage, Affine{}, 1, std::nullopt, true);
    std::vector<Finding> out;
    for (const Drawn& t : w.texts) {
        // The small allowance keeps a text drawn exactly at the minimum from being reported
        // because of float rounding.
        if (t.fontSize + 0.01f < options.minFontSize) {
            char size[32];
            std::snprintf(size, sizeof size, " drawn at %.1f", t.fontSize);
            out.push_back(Finding{Finding::Kind::TooSmall, Label(t) + size, {}});
        }
        if (options.overflow && !t.fits) out.push_back(Finding{Finding::Kind::Overflow, Label(t), {}});
    }
    for (std::size_t i = 0; i < w.texts.size(); ++i) {
        // Texts are stored in drawing order, so a is drawn before b and each pair is looked at
        // once.
        for (std::size_t j = i + 1; j < w.texts.size(); ++j) {
            const Drawn& a = w.texts[i];
            const Drawn& b = w.texts[j];
            auto both = Intersect(a.box, b.box);
            // The overlap must exceed the tolerance in both directions: with a tolerance of 1, a
            // strip 30 wide and 1 high is ignored.
            if (!both || both->width <= options.tolerance || both->height <= options.tolerance) continue;
            // A picture drawn after the first text and no later than the second one's own picture hides it.
            const bool hidden = std::any_of(w.opaque.begin(), w.opaque.end(), [&](const Picture& p) {
                // One picture must cover the whole overlap; two that cover half each do not hide
                // it.
                return p.order > a.order && p.order <= b.order && Covers(p.rect, *both);
            });
            if (!hidden) out.push_back(Finding{Finding::Kind::Overlap, Label(a), Label(b)});
        }
    }
    return out;
}

std::string Describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) out += f.Describe() + "\n";
    return out;
}

}  // namespace mirvo::layoutcheck
