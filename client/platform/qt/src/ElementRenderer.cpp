/*
 * Draws a tree of interface elements with QPainter and works out which parts of the stage changed,
 * so that a repaint can be limited to them. Walk is the traversal shared by painting, scanning,
 * hit testing and locating: it resolves an element's rectangle, transform, tint, alpha and clip
 * from its parent and hands them to a visitor, parents before children. Scan compares a hash of
 * what each drawn element looks like with the records of the scan before, DamageRegion turns the
 * result into device pixels, and Render paints inside that region. Measuring, bounds and drawing
 * share one text cache, and pictures go through a cache of copies scaled to device pixels.
 */
#include "mirvo/platform/qt/ElementRenderer.h"

#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace mirvo {

// Laid-out texts by content and style; a frame re-uses the layouts of the previous one. Each drawn text also
// keeps a memo of its last layout under its owner (element or text part), so a text that did not change is
// found by comparing it, without building a key.
class TextCache {
  public:
    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        QSizeF size;  // height of all lines, widest line
        // The shaped glyphs, made on the first drawing: drawing the layout itself shapes it again each time.
        std::optional<QList<QGlyphRun>> runs;
    };
    // A text auto-fitted to a rectangle: its layout at the size chosen, and whether it fits there.
    struct Fitted {
        // Shared between the content map and the owners' memos, so clearing either map leaves the
        // layouts the other still holds alive.
        std::shared_ptr<Entry> entry;
        int px = 0;
        bool fits = true;
    };
    // The key is the string Fit builds from font role, rectangle size, alignment, wrapping,
    // markup, rounded font size and text.
    QHash<QString, Fitted> entries;
    QHash<QString, float> heights;  // measured texts, by font, size, width and content

    // What a layout was made for.
    struct Source {
        // Colour is no part of this: DrawText applies it through the pen, so a recoloured text
        // keeps its layout.
        std::string text, font;
        std::optional<std::string> defaultFont;
        float fontSize = 0;
        TextAlign align = TextAlign::Center;
        bool wrap = false, rich = false;
        qreal width = 0, height = 0;
        // The cheap number comparisons come first, so the strings are compared only when
        // everything before them matches.
        bool Is(const TextPart& t, const std::string& s, qreal w, qreal h, bool r) const {
            return fontSize == t.fontSize && align == t.align && wrap == t.wrap && rich == r && width == w &&
                   height == h && text == s && font == t.font && defaultFont == t.defaultFont;
        }
        // Has to store each field that Is compares; a field added to one and not the other would
        // give stale layouts or constant misses.
        void Set(const TextPart& t, const std::string& s, qreal w, qreal h, bool r) {
            text = s, font = t.font, defaultFont = t.defaultFont, fontSize = t.fontSize, align = t.align;
            wrap = t.wrap, rich = r, width = w, height = h;
        }
    };
    struct FitMemo {
        Source source;
        Fitted fitted;
    };
    struct HeightMemo {
        Source source;
        float height = 0;
        // A height has no value that means "not measured yet", so a flag says it; FitMemo uses its
        // null entry for the same purpose.
        bool valid = false;
    };
    // The addresses serve only as identity and are not dereferenced. If another element later gets
    // the same address, Source::Is compares the content, so it can't receive the old text's
    // layout.
    std::unordered_map<const void*, FitMemo> fitMemos;
    std::unordered_map<const void*, HeightMemo> heightMemos;
    // Fit counts one miss for a text even when it lays it out at several sizes.
    std::uint64_t misses = 0;
};

// Pictures scaled to the device size they are drawn at, with their tint, nine-slice and round cut applied;
// kept while they are drawn at that size, the least recently drawn dropped past a memory budget.
class SpriteCache {
  public:
    // The roundness belongs to the key because one picture may be drawn both square and cut round
    // at the same size.
    struct Key {
        qint64 image;  // the tinted source's cache key
        int w, h;
        bool round;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<qint64>{}(k.image);
            // Width and height are shifted by different amounts, so 100 by 50 and 50 by 100 of one
            // image do not hash alike.
            h ^= (static_cast<std::size_t>(k.w) << 1) ^ (static_cast<std::size_t>(k.h) << 21) ^
                 (k.round ? 7 : 0);
            return h * 0x9E3779B97F4A7C15ull;
        }
    };
    struct Entry {
        QImage image;
        // Clock value of the last Find or Put; the smallest is dropped first.
        std::uint64_t used = 0;
    };
    // 96 MiB. At four bytes a pixel a 1024 by 1024 picture takes 4 MiB, so 24 of them fill it.
    static constexpr qint64 kBudgetBytes = 96ll << 20;

    // Marks the entry as just drawn. The pointer holds until the entry is erased, which a later
    // Put may do through Trim, so use it before storing another picture.
    const QImage* Find(const Key& k) {
        auto it = entries.find(k);
        if (it == entries.end()) return nullptr;
        it->second.used = ++clock;
        return &it->second.image;
    }
    const QImage& Put(const Key& k, QImage img) {
        ++misses;
        // The size has to be read before the move empties the image. What the slot held before is
        // then subtracted; a new slot holds a null image, which counts as 0 bytes.
        bytes += img.sizeInBytes();
        auto& e = entries[k];
        bytes -= e.image.sizeInBytes();
        e.image = std::move(img);
        e.used = ++clock;
        if (bytes > kBudgetBytes) Trim(k);
        return entries[k].image;
    }
    // Drops the least recently drawn pictures but spares the one just stored, since Put returns a
    // reference to it. The keys are copied out first, so erasing does not disturb the iteration.
    void Trim(const Key& keep) {
        std::vector<std::pair<std::uint64_t, Key>> order;
        for (const auto& [key, e] : entries) order.emplace_back(e.used, key);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [used, key] : order) {
            // Going down to half the budget, 48 MiB, leaves room for many more pictures before the
            // next sort; stopping right at the limit would sort again on almost each new picture.
            if (bytes <= kBudgetBytes / 2) break;
            if (key == keep) continue;
            auto it = entries.find(key);
            bytes -= it->second.image.sizeInBytes();
            entries.erase(it);
        }
    }

    std::unordered_map<Key, Entry, KeyHash> entries;
    qint64 bytes = 0;
    std::uint64_t clock = 0;
    std::uint64_t misses = 0;
};

namespace {

TextCache::Fitted Fit(AssetLibrary& assets_, TextCache& cache, const TextPart& t, const std::string& text,
                      const QRectF& r, bool richText, const void* owner);
QPointF TextOrigin(const TextPart& t, const QSizeF& size, const QRectF& r);

constexpr float kShrinkFloor = 0.55f;   // auto-fit never shrinks text below this share of its size
constexpr float kInputPadding = 12.0f;  // inner margin of input fields, layout units
constexpr float kPressedScale = 0.96f;  // a held button shrinks a little
// The shades multiply the colour channels only, and reach the button's children through the tint
// Walk passes down.
constexpr float kPressedShade = 0.82f;
constexpr float kDisabledShade = 0.72f;
// An empty field's hint: a light grey of its own, so it never reads as typed text.
constexpr Color kPlaceholderColor{0.56f, 0.53f, 0.50f, 1.0f};
constexpr int kMaxDamageRects = 48;  // more parts than this repaint their bounding rectangle

// A 64-bit running hash of the values an element is drawn from.
struct Hasher {
    std::uint64_t h = 0xCBF29CE484222325ull;
    // The running value is folded into each step, so the order of the values counts: the same
    // numbers in other places give another hash.
    void Mix(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0x100000001B3ull;
    }
    // Hashes the exact bits, so no change is too small to notice. Values that compare equal but
    // differ in bits, such as 0 and -0, cost at most a needless repaint.
    void Add(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Mix(bits);
    }
    void Add(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Mix(bits);
    }
    void Add(std::string_view s) { Mix(std::hash<std::string_view>{}(s)); }
    void Add(const Color& c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
    void Add(const QRectF& r) { Add(r.x()), Add(r.y()), Add(r.width()), Add(r.height()); }
    void Add(const QTransform& t) {
        Add(t.m11()), Add(t.m12()), Add(t.m21()), Add(t.m22()), Add(t.dx()), Add(t.dy());
    }
    void Add(const TextPart& t) {
        Add(std::string_view(t.text)), Add(std::string_view(t.font)), Add(t.fontSize), Add(t.color);
        // Doubling the alignment frees the lowest bit for the wrap flag, so no two combinations
        // share a number.
        Mix(static_cast<std::uint64_t>(t.align) * 2 + (t.wrap ? 1 : 0));
        if (t.defaultFont) Add(std::string_view(*t.defaultFont));
    }
};

// The given alpha multiplies the colour's own. Channels are clamped because QColor::fromRgbF
// expects 0 to 1, and a product of colours may lie outside that.
QColor ToQColor(const Color& c, float alpha = 1) {
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromRgbF(clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a * alpha));
}

Color Mul(const Color& a, const Color& b) {
    return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). "é" is C3 A9: C3
// counts, A9 does not, which gives 1.
int CodePoints(const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Horizontal alignment only; TextOrigin does the vertical centring.
Qt::Alignment ToAlign(TextAlign a) {
    switch (a) {
        case TextAlign::Left:
            return Qt::AlignLeft;
        case TextAlign::Right:
            return Qt::AlignRight;
        default:
            return Qt::AlignHCenter;
    }
}

}  // namespace

// Takes the bold tags out and notes the bold stretches as start and length in the remaining text,
// in UTF-16 units as QTextLayout counts. "a<b>bc</b>d" gives "abcd" with the range (1, 2). Any
// other tag stays in the text as it is.
RichText ParseRichText(const QString& source) {
    RichText out;
    out.text.reserve(source.size());
    int depth = 0;
    int start = 0;
    for (int i = 0; i < source.size();) {
        if (source[i] == QLatin1Char('<')) {
            const QStringView rest = QStringView(source).mid(i);
            if (rest.startsWith(QLatin1String("<b>"), Qt::CaseInsensitive)) {
                // Only the outermost tag opens a range, so nested tags give one range and not
                // overlapping ones.
                if (depth++ == 0) start = out.text.size();
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("</b>"), Qt::CaseInsensitive)) {
                // A closing tag without an opening one is dropped and leaves the depth at 0; an
                // empty pair adds no range.
                if (depth > 0 && --depth == 0 && out.text.size() > start) {
                    out.bold.emplace_back(start, out.text.size() - start);
                }
                i += 4;
                continue;
            }
        }
        out.text += source[i];
        ++i;
    }
    // A bold tag left open runs to the end of the text.
    if (depth > 0 && out.text.size() > start) out.bold.emplace_back(start, out.text.size() - start);
    return out;
}

ElementRenderer::ElementRenderer(AssetLibrary& assets)
    : assets_(assets), text_(std::make_unique<TextCache>()), sprites_(std::make_unique<SpriteCache>()) {}
// Defined here, where TextCache and SpriteCache are complete, since a unique_ptr can't delete an
// incomplete type.
ElementRenderer::~ElementRenderer() = default;

// Visits in painting order, an element before its children and siblings in list order, so later
// visits lie on top. The visitor returns false to end the whole walk, and that false passes up
// through all levels. An inactive element is skipped with everything below it, but its siblings go
// on.
template <class Visit>
bool ElementRenderer::Walk(Element& e, const State& parent, Visit&& visit) {
    if (!e.active) return true;
    State s;
    Rect pr{static_cast<float>(parent.rect.x()), static_cast<float>(parent.rect.y()),
            static_cast<float>(parent.rect.width()), static_cast<float>(parent.rect.height())};
    Rect r;
    const Element* owner = e.parent();
    if (!owner) {
        // The root fills the stage.
        r = pr;
    } else if (owner->slider && (e.name == "Fill" || e.name == "Handle")) {
        // A slider places its fill and handle by its value.
        const auto& sl = *owner->slider;
        const float span = sl.maxValue - sl.minValue;
        // The value's share of the range: 50 between 0 and 200 gives 0.25. An empty range gives 0,
        // which avoids a division by zero.
        const float f = span != 0 ? std::clamp((sl.value - sl.minValue) / span, 0.0f, 1.0f) : 0.0f;
        // ComputeRect reads the anchors from the element, so they are changed for the one call and
        // put back afterwards. Without that, each walk would shrink the fill again from its
        // already shortened anchors.
        const Vec2 aMin = e.anchorMin, aMax = e.anchorMax;
        if (e.name == "Fill") {
            // With anchors from 0 to 1 and a share of 0.25 the fill spans 0 to 0.25.
            e.anchorMax.x = aMin.x + (aMax.x - aMin.x) * f;
        } else {
            e.anchorMin.x = e.anchorMax.x = f;
        }
        r = ComputeRect(e, pr);
        e.anchorMin = aMin;
        e.anchorMax = aMax;
    } else {
        r = ComputeRect(e, pr);
    }
    // The rectangle stays unscaled; scaling lives only in the transform. Visitors therefore need
    // both to know where an element appears on the stage.
    s.rect = QRectF(r.x, r.y, r.width, r.height);
    float sx = e.scale.x, sy = e.scale.y;
    Color shade{1, 1, 1, 1};
    // Disabled wins over pressed: a button that can't be used does not shrink while held.
    if (e.button) {
        if (!e.button->interactable) {
            shade = Color{kDisabledShade, kDisabledShade, kDisabledShade, 1};
        } else if (&e == pressed_) {
            shade = Color{kPressedShade, kPressedShade, kPressedShade, 1};
            sx *= kPressedScale;
            sy *= kPressedScale;
        }
    }
    QTransform local;
    if (sx != 1 || sy != 1) {
        // The pivot's y counts from the bottom while the stage's y grows downwards: a top of 100,
        // a height of 50 and a pivot y of 0.2 give 140.
        const QPointF pivot(r.x + r.width * e.pivot.x, r.y + r.height * (1 - e.pivot.y));
        // QTransform applies the last call first: a point moves by minus the pivot, is scaled,
        // then moves back, so the pivot itself stays in place.
        local.translate(pivot.x(), pivot.y());
        local.scale(sx, sy);
        local.translate(-pivot.x(), -pivot.y());
    }
    // In Qt's order the left factor acts first: the element's own scale, then everything
    // inherited.
    s.xf = local * parent.xf;
    // The element's alpha is left out of the tint, since it travels in the state's alpha and would
    // otherwise count twice.
    s.tint = Mul(Mul(parent.tint, Color{e.color.r, e.color.g, e.color.b, 1}), shade);
    s.alpha = parent.alpha * e.color.a;
    s.clip = parent.clip;
    if (!visit(e, s)) return false;
    if (e.children().empty()) return true;
    State inner = s;
    // Only the children are clipped to a scrolling element; the element itself keeps its parent's
    // clip. Clips are kept in stage units, hence the mapping, and nested ones intersect.
    if (e.scroll) {
        const QRectF mine = s.xf.mapRect(s.rect);
        inner.clip = parent.clip ? parent.clip->intersected(mine) : mine;
    }
    // No visitor changes the tree, so the children are walked in place.
    const auto& kids = e.children();
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!Walk(*kids[i], inner, visit)) return false;
    }
    return true;
}

// Without a region the whole tree is painted. With one, its rectangles are device pixels, and
// elements that meet none of them are skipped. The painter's transform on entry is the base that
// maps stage units to the painter.
void ElementRenderer::Render(QPainter& p, Element& root, const QRectF& stage, const QRegion* only) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QTransform base = p.transform();
    // The region's rectangles (they do not overlap) in device pixels and in stage units. An element is drawn
    // once into each rectangle it meets, clipped to that rectangle: a rectangular clip keeps the painter on
    // its fast paths, which a clip of many rectangles does not.
    std::vector<QRect> pieces;
    std::vector<QRectF> area;
    if (only) {
        const QTransform back = base.inverted();
        for (const QRect& r : *only) {
            pieces.push_back(r);
            area.push_back(back.mapRect(QRectF(r)));
        }
    }
    State top;
    top.rect = stage;
    top.tint = Color{1, 1, 1, 1};
    top.alpha = 1;
    Walk(root, top, [&](Element& e, const State& s) {
        if (!Draws(e, s)) return true;
        if (!only) {
            if (s.clip) {
                // The clip is in stage units, so it is set under the base transform and not under
                // the element's own.
                p.setTransform(base);
                p.setClipRect(*s.clip);
            } else {
                // A clip stays on the painter until it is replaced, so one set for a scrolled
                // element would otherwise cut this one too.
                p.setClipping(false);
            }
            p.setTransform(s.xf * base);
            Draw(p, e, s);
            return true;
        }
        const QRectF b = Bounds(e, s);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (!area[i].intersects(b)) continue;
            // The pieces are device pixels, so the clip is set with no transform. This first call
            // replaces the previous clip and the scroll clip then narrows it; the other way round,
            // the scroll clip would be lost.
            p.setTransform(QTransform());
            p.setClipRect(pieces[i]);
            if (s.clip) {
                p.setTransform(base);
                p.setClipRect(*s.clip, Qt::IntersectClip);
            }
            p.setTransform(s.xf * base);
            Draw(p, e, s);
        }
        return true;
    });
    p.restore();
    // The maps are emptied whole past their limits. The memos hold their own references, so
    // clearing the content map does not cause unchanged texts to be laid out again.
    if (text_->entries.size() > 2000) text_->entries.clear();
    if (text_->fitMemos.size() > 4000) text_->fitMemos.clear();
}

// Scan and Render both ask this, so what is recorded and what is painted stay the same set. An
// input field counts even when empty because it may show its placeholder. An alpha of 0.001 is
// about a quarter of one 8-bit step.
bool ElementRenderer::Draws(const Element& e, const State& s) const {
    if (s.alpha <= 0.001f) return false;
    return e.image || e.input || (e.text && !e.text->text.empty());
}

// Picks the picture to show now, falling back to the still one when there is no animator, no state
// or no frames for it. At 10 frames a second, 0.5 seconds into a state of 4 frames, the index is
// 5: a loop shows frame 1, a single run stays on frame 3.
const std::string& ElementRenderer::FrameSprite(const Element& e, bool* playing) {
    const ImagePart& im = *e.image;
    if (!e.animator || e.animator->state.empty()) return im.sprite;
    const auto& anim = assets_.Frames(im.sprite.empty() ? e.name : im.sprite, e.animator->state);
    if (anim.frames.empty()) return im.sprite;
    // A start time later than now shows the first frame; a negative time must not reach the
    // conversion to an unsigned index.
    const double t = std::max(0.0, now_ - e.animator->stateStartedAt);
    auto idx = static_cast<std::size_t>(t * anim.fps);
    idx = anim.loop ? idx % anim.frames.size() : std::min(idx, anim.frames.size() - 1);
    // The flag is only ever raised here, so one variable can collect the answer over all elements;
    // Scan lowers it first. A single run that has reached its last frame no longer raises it.
    if (playing && anim.frames.size() > 1 && (anim.loop || idx + 1 < anim.frames.size())) *playing = true;
    return anim.frames[idx];
}

// Whatever drawing depends on has to be mixed in here: a property left out could change without
// its element being repainted. It also raises animating_ through FrameSprite.
std::uint64_t ElementRenderer::Look(Element& e, const State& s) {
    Hasher h;
    h.Add(s.xf), h.Add(s.rect), h.Add(s.tint), h.Add(s.alpha);
    if (s.clip) h.Add(*s.clip);
    if (e.image) {
        const ImagePart& im = *e.image;
        const std::string& sprite = FrameSprite(e, &animating_);
        h.Add(std::string_view(sprite)), h.Add(im.color), h.Add(im.fillAmount);
        h.Mix((im.radialFill ? 1 : 0) + (im.preserveAspect ? 2 : 0));
        // A downloaded picture may change under the same name.
        if (sprite.rfind(AssetLibrary::kPicturePrefix, 0) == 0) {
            const QImage* img = assets_.Sprite(sprite);
            // A picture not yet there counts as 0, so its arrival changes the hash and brings a
            // repaint.
            h.Mix(img ? static_cast<std::uint64_t>(img->cacheKey()) : 0);
        }
    }
    if (e.input) {
        const auto& in = *e.input;
        h.Add(std::string_view(in.text)), h.Add(std::string_view(in.placeholder));
        // Multiplying by 4 leaves two low bits for the flags. Editing is included because Draw
        // leaves out the field's text meanwhile, so both starting and ending it need a repaint.
        h.Mix(static_cast<std::uint64_t>(in.content) * 4 + (in.multiLine ? 2 : 0) + (&e == editing_ ? 1 : 0));
    }
    if (e.text) h.Add(*e.text);
    return h.h;
}

// The area an element can touch, in stage units. It calls Fit with the same arguments and owner as
// the later DrawText, so the layout made here is found again through the memo. Input fields need
// no text bounds, since Draw clips their text to the rectangle.
QRectF ElementRenderer::Bounds(const Element& e, const State& s) {
    QRectF local = s.rect;
    if (e.text && !e.input && !e.text->text.empty() && s.rect.width() > 0 && s.rect.height() > 0) {
        // A text may run past its rectangle; its shadow falls a little below.
        const TextPart& t = *e.text;
        const auto f = Fit(assets_, *text_, t, t.text, s.rect, true, &e);
        const QPointF origin = TextOrigin(t, f.entry->size, s.rect);
        // At 20 pixels the margin is 2 + 3 = 5 on each side, with 2 more below for the shadow.
        const qreal pad = 2 + f.px * 0.15;
        local = local.united(QRectF(origin, f.entry->size).adjusted(-pad, -pad, pad, pad + f.px * 0.1));
        // Lines are aligned within the full width, so a right-aligned line does not lie in the box
        // that starts at the origin; each line's real place is added.
        for (int i = 0; i < f.entry->layout->lineCount(); ++i) {
            const QRectF lr = f.entry->layout->lineAt(i).naturalTextRect().translated(origin);
            local = local.united(lr.adjusted(-pad, -pad, pad, pad + f.px * 0.1));
        }
    }
    // The extra unit on each side takes in edges softened by antialiasing.
    QRectF b = s.xf.mapRect(local).adjusted(-1, -1, 1, 1);
    if (s.clip) b = b.intersected(*s.clip);
    return b;
}

// Returns what has to be repainted since the scan before, in stage units, and replaces the records
// with the present state. A change is thus reported once: a caller that drops the result won't get
// it again. The first scan reports everything.
ElementRenderer::Damage ElementRenderer::Scan(Element& root, const QRectF& stage) {
    Damage d;
    d.all = !scanned_;
    animating_ = false;
    scratch_.clear();
    std::vector<char> seen(records_.size(), 0);
    std::unordered_map<const Element*, std::size_t> oldAt;  // filled when the order first differs
    std::size_t latest = 0;                                 // highest earlier index met so far, plus one
    auto add = [&d](const QRectF& r) {
        if (!d.all && !r.isEmpty()) d.rects.push_back(r);
    };
    State top;
    top.rect = stage;
    top.tint = Color{1, 1, 1, 1};
    top.alpha = 1;
    Walk(root, top, [&](Element& e, const State& s) {
        if (!Draws(e, s)) return true;
        const std::uint64_t look = Look(e, s);
        const std::size_t at = scratch_.size();
        // The number of records stands for "not drawn last time".
        std::size_t old = records_.size();
        // In an unchanged tree each element is found at its old index, so the lookup map is never
        // built.
        if (at < records_.size() && records_[at].element == &e) {
            old = at;
        } else if (!records_.empty()) {
            if (oldAt.empty()) {
                for (std::size_t i = 0; i < records_.size(); ++i) oldAt.emplace(records_[i].element, i);
            }
            if (auto it = oldAt.find(&e); it != oldAt.end()) old = it->second;
        }
        // An unchanged look means unchanged bounds, so the old ones are reused and the text is not
        // fitted again.
        if (old < records_.size() && records_[old].look == look) {
            const QRectF b = records_[old].bounds;
            scratch_.push_back(Record{&e, look, b});
            // Drawn in another order than before relative to something drawn earlier.
            if (old + 1 < latest) add(b);
        } else {
            const QRectF b = Bounds(e, s);
            scratch_.push_back(Record{&e, look, b});
            // Both the new and the old place are repainted, or a moved element would leave its
            // former picture behind.
            add(b);
            if (old < records_.size()) add(records_[old].bounds);
        }
        if (old < records_.size()) {
            seen[old] = 1;
            latest = std::max(latest, old + 1);
        }
        return true;
    });
    // Records nobody claimed belong to elements that were removed, hidden or faded out; their old
    // place has to be painted over.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (!seen[i]) add(records_[i].bounds);
    }
    // Swapping keeps the memory of both lists for the next scan, which clears the scratch list
    // before filling it.
    std::swap(records_, scratch_);
    scanned_ = true;
    return d;
}

QRegion ElementRenderer::DamageRegion(const Damage& damage, const QTransform& toDevice, const QRect& device) {
    if (damage.all) return QRegion(device);
    // Overlapping pieces (an element's old and new place, mostly) become one rectangle.
    std::vector<QRect> merged;
    for (const QRectF& r : damage.rects) {
        // Rounds outwards to whole pixels and adds two more on each side for smoothed edges, then
        // cuts the piece to the device.
        QRect px = toDevice.mapRect(r).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(device);
        if (px.isEmpty()) continue;
        // A piece that grew may now meet rectangles already passed over, so the search starts
        // again after each merge. The break is also needed because erase invalidates the iterator.
        // At the end no two merged rectangles overlap.
        for (bool grew = true; grew;) {
            grew = false;
            for (auto it = merged.begin(); it != merged.end(); ++it) {
                if (it->intersects(px)) {
                    px = px.united(*it);
                    merged.erase(it);
                    grew = true;
                    break;
                }
            }
        }
        merged.push_back(px);
    }
    QRegion region;
    QRect bound;
    for (const QRect& r : merged) {
        region += r;
        bound = bound.united(r);
    }
    // The region's own count is tested, since QRegion may split the merged rectangles into more
    // bands than were added.
    if (region.rectCount() > kMaxDamageRects) return QRegion(bound);
    return region;
}

ElementRenderer::CacheMisses ElementRenderer::Misses() const {
    return CacheMisses{sprites_->misses, text_->misses};
}

// Finds the topmost element that takes input at a stage point. The visitor never stops the walk,
// so a later hit, painted above, replaces an earlier one. The root is left out, and a point over
// nothing gives an empty placement.
ElementRenderer::Placement ElementRenderer::HitTest(Element& root, const QRectF& stage, QPointF pt) {
    Placement found;
    State top;
    top.rect = stage;
    top.tint = Color{1, 1, 1, 1};
    top.alpha = 1;
    Walk(root, top, [&](Element& e, const State& s) {
        const bool takesInput =
            (e.image && e.image->raycastTarget) || e.button || e.slider || e.input || e.scroll;
        if (!takesInput || &e == &root) return true;
        // The clip is in stage units and is compared with the point directly; the rectangle is in
        // untransformed units, so the point is mapped back for it.
        if (s.clip && !s.clip->contains(pt)) return true;
        bool invertible = false;
        const QTransform inv = s.xf.inverted(&invertible);
        // An element scaled to zero has no inverse and covers no point.
        if (!invertible) return true;
        if (s.rect.contains(inv.map(pt))) found = Placement{&e, s.rect, s.xf};
        return true;
    });
    return found;
}

// Finds where a given element lies, ending the walk at once when it is met. The placement stays
// empty if the element is inactive, lies under an inactive one or is not in this tree.
ElementRenderer::Placement ElementRenderer::Locate(Element& root, const QRectF& stage,
                                                   const Element* target) {
    Placement found;
    State top;
    top.rect = stage;
    top.tint = Color{1, 1, 1, 1};
    top.alpha = 1;
    Walk(root, top, [&](Element& e, const State& s) {
        if (&e != target) return true;
        found = Placement{&e, s.rect, s.xf};
        return false;
    });
    return found;
}

void ElementRenderer::Draw(QPainter& p, Element& e, const State& s) {
    if (e.image) DrawImage(p, e, s);
    if (e.input) {
        const auto& in = *e.input;
        // While a field is being edited only its image is painted here.
        if (&e == editing_) return;
        TextPart style = e.text ? *e.text : TextPart{};
        // A field's text is left-aligned and wraps by its multi-line setting, whatever its text
        // part says.
        style.align = TextAlign::Left;
        style.wrap = in.multiLine;
        std::string shown = in.text;
        Color tint = s.tint;
        if (shown.empty()) {
            shown = in.placeholder;
            style.color = kPlaceholderColor;
        } else if (in.content == InputContent::Password) {
            shown.clear();
            // One mark for each code point, not each byte, so "é" shows one mark and not two.
            for (int i = 0, n = CodePoints(in.text); i < n; ++i) shown += "\xE2\x80\xA2";
        }
        const QRectF inner = s.rect.adjusted(kInputPadding, 4, -kInputPadding, -4);
        p.save();
        p.setClipRect(s.rect, Qt::IntersectClip);
        // Markup is off, so a typed "<b>" shows as typed and is not taken for a tag.
        DrawText(p, style, shown, inner, tint, s.alpha, false, &e);
        p.restore();
        return;
    }
    if (e.text && !e.text->text.empty())
        DrawText(p, *e.text, e.text->text, s.rect, s.tint, s.alpha, true, &e);
}

void ElementRenderer::DrawPlaceholder(QPainter& p, const QRectF& r, QColor c) {
    // A soft rounded panel in the element's colour, so a missing picture still reads as a shape.
    const qreal radius = std::min({r.width(), r.height()}) * 0.18;
    QColor fill = c;
    fill.setAlphaF(c.alphaF() * 0.55);
    QColor edge = c.lighter(140);
    edge.setAlphaF(c.alphaF() * 0.8);
    p.setPen(QPen(edge, 2));
    p.setBrush(fill);
    // The inset of 1 keeps the pen, 2 wide and centred on the outline, inside the rectangle.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
}

void ElementRenderer::DrawImage(QPainter& p, Element& e, const State& s) {
    const ImagePart& im = *e.image;
    const std::string& sprite = FrameSprite(e, nullptr);
    // Colour and alpha part here: the tint is later used with an alpha of 1 and the painter's
    // opacity carries the alpha. A fading picture therefore asks for the same tint throughout.
    const Color c = Mul(im.color, s.tint);
    const float alpha = im.color.a * s.alpha;
    if (alpha <= 0.001f || im.fillAmount <= 0) return;
    QRectF target = s.rect;
    const QImage* img = sprite.empty() ? nullptr : assets_.Sprite(sprite);
    if (img && im.preserveAspect && img->width() > 0 && img->height() > 0) {
        // A 200 by 100 picture in a 100 by 100 rectangle gives min(0.5, 1) = 0.5, so 100 by 50,
        // centred.
        const qreal k = std::min(target.width() / img->width(), target.height() / img->height());
        const QSizeF sz(img->width() * k, img->height() * k);
        target = QRectF(target.center() - QPointF(sz.width() / 2, sz.height() / 2), sz);
    }
    // A partial fill narrows the clip, which only a saved state undoes; otherwise what the drawing changes
    // (opacity, transform, antialiasing) is set back by hand, far cheaper than saving the whole state.
    const bool partial = im.fillAmount < 1;
    const qreal opacity = p.opacity();
    const QTransform world = p.worldTransform();
    if (partial) {
        p.save();
        if (im.radialFill) {
            // Clockwise from twelve o'clock.
            QPainterPath pie;
            const QPointF ctr = target.center();
            // The rectangle's full diagonal, so the arc lies well outside the corners and only the
            // pie's straight sides cut.
            const qreal rad = std::hypot(target.width(), target.height());
            pie.moveTo(ctr);
            // Qt counts angles anticlockwise from three o'clock, so 90 is the top and a negative
            // sweep runs clockwise: a fill of 0.25 sweeps -90 degrees and shows the upper right
            // quarter.
            pie.arcTo(QRectF(ctr.x() - rad, ctr.y() - rad, 2 * rad, 2 * rad), 90, -360.0 * im.fillAmount);
            pie.closeSubpath();
            p.setClipPath(pie, Qt::IntersectClip);
        } else {
            p.setClipRect(QRectF(target.x(), target.y(), target.width() * im.fillAmount, target.height()),
                          Qt::IntersectClip);
        }
    }
    p.setOpacity(opacity * std::clamp(alpha, 0.0f, 1.0f));
    if (sprite.empty()) {
        p.fillRect(target, ToQColor(Color{c.r, c.g, c.b, 1}));
    } else if (!img) {
        DrawPlaceholder(p, target, ToQColor(Color{c.r, c.g, c.b, 1}));
    } else {
        const QImage* tinted = assets_.TintedSprite(sprite, ToQColor(Color{c.r, c.g, c.b, 1}).rgb());
        // A picture of a person is cut round, so no square corner shows outside its ring.
        DrawScaled(p, sprite, *tinted, target, assets_.IsRoundPicture(sprite));
    }
    if (partial) {
        p.restore();
        return;
    }
    // DrawScaled may leave the painter without a transform and PaintSprite may leave antialiasing
    // off; the element's text, drawn next, needs both back.
    p.setOpacity(opacity);
    p.setWorldTransform(world);
    p.setRenderHint(QPainter::Antialiasing, true);
}

namespace {

// Draws a picture into `target` with smooth scaling; a nine-slice keeps its corners' size (shrunk when the
// target is smaller) and stretches its edges and centre.
void PaintSprite(QPainter& p, const QImage& img, const std::optional<QMargins>& slice, const QRectF& target) {
    if (!slice) {
        p.drawImage(target, img);
        return;
    }
    const QMargins m = *slice;
    // Margins of 20 and 20 in a target 30 wide give 0.75, so the corners become 15 wide. One
    // factor for both directions keeps their proportions, and max(1, ...) avoids dividing by zero
    // when margins are 0.
    const qreal k = std::min({1.0, target.width() / std::max(1, m.left() + m.right()),
                              target.height() / std::max(1, m.top() + m.bottom())});
    const qreal l = m.left() * k, t = m.top() * k, rr = m.right() * k, b = m.bottom() * k;
    const int W = img.width(), H = img.height();
    // Four edges bound three columns; the arrays for the target and the source run in parallel.
    const qreal xs[4] = {target.left(), target.left() + l, target.right() - rr, target.right()};
    const qreal ys[4] = {target.top(), target.top() + t, target.bottom() - b, target.bottom()};
    const int sxs[4] = {0, m.left(), W - m.right(), W};
    const int sys[4] = {0, m.top(), H - m.bottom(), H};
    // Aliased piece edges meet on the same pixel, so no seam shows between them.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int yi = 0; yi < 3; ++yi) {
        for (int xi = 0; xi < 3; ++xi) {
            const QRectF dst(QPointF(xs[xi], ys[yi]), QPointF(xs[xi + 1], ys[yi + 1]));
            const QRectF src(QPointF(sxs[xi], sys[yi]), QPointF(sxs[xi + 1], sys[yi + 1]));
            // A margin of 0, or corners that fill the target, leave pieces without area, which are
            // skipped.
            if (dst.width() > 0 && dst.height() > 0 && src.width() > 0 && src.height() > 0) {
                p.drawImage(dst, img, src);
            }
        }
    }
}

}  // namespace

// Draws a picture through a copy scaled once to its exact size in device pixels. The copy depends
// on size and not on position, so a picture that moves without changing its pixel size reuses it.
void ElementRenderer::DrawScaled(QPainter& p, const std::string& sprite, const QImage& tinted,
                                 const QRectF& target, bool round) {
    const QTransform world = p.worldTransform();
    // The world transform gives logical units; multiplied by this ratio they become physical
    // pixels, the unit of the cached copies.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const auto slice = assets_.Slice(sprite);
    if (world.type() > QTransform::TxScale || world.m11() <= 0 || world.m22() <= 0) {
        // Turned or mirrored: drawn through the transform as it is.
        if (round) {
            QPainterPath cut;
            cut.addEllipse(target);
            p.setClipPath(cut, Qt::IntersectClip);
        }
        PaintSprite(p, tinted, slice, target);
        return;
    }
    // Whole device pixels, so a picture always lands on the same pixels at the same place.
    const QRectF dev = world.mapRect(target);
    // The edges are rounded, not the width, so two pictures sharing an edge meet without a gap:
    // 10.4 to 20.6 becomes 10 to 21, 11 pixels wide.
    const int x0 = static_cast<int>(std::lround(dev.left() * dpr)),
              x1 = static_cast<int>(std::lround(dev.right() * dpr));
    const int y0 = static_cast<int>(std::lround(dev.top() * dpr)),
              y1 = static_cast<int>(std::lround(dev.bottom() * dpr));
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    const SpriteCache::Key key{tinted.cacheKey(), w, h, round};
    const QImage* scaled = sprites_->Find(key);
    if (!scaled) {
        QImage out;
        if (slice) {
            out = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, which would show through where the picture is
            // transparent.
            out.fill(Qt::transparent);
            QPainter q(&out);
            q.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Maps the target onto the whole copy, so PaintSprite can work in layout units as in
            // the direct path. For a target at x 40, 100 wide, and a copy of 200 pixels, 40 maps
            // to 0 and 140 to 200.
            q.scale(w / target.width(), h / target.height());
            q.translate(-target.left(), -target.top());
            PaintSprite(q, tinted, slice, target);
        } else {
            out = tinted.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        if (round) {
            QPainter q(&out);
            q.setRenderHint(QPainter::Antialiasing, true);
            q.setPen(Qt::NoPen);
            // Clear mode ignores the brush's colour, but without a brush nothing would be filled
            // and so nothing erased.
            q.setBrush(Qt::black);
            // Outside the ellipse nothing is drawn, so the corners are cleared first.
            QPainterPath outside;
            outside.addRect(QRectF(0, 0, w, h));
            QPainterPath inside;
            inside.addEllipse(QRectF(0, 0, w, h));
            q.setCompositionMode(QPainter::CompositionMode_Clear);
            // Erases the corners between the square and the ellipse, with a smooth edge. This
            // needs the alpha channel that both branches above give the copy.
            q.drawPath(outside.subtracted(inside));
        }
        scaled = &sprites_->Put(key, std::move(out));
    }
    // Dividing by the ratio turns whole pixels back into logical units, so the copy lands pixel
    // for pixel and is not scaled a second time.
    p.setWorldTransform(QTransform());
    p.drawImage(QRectF(x0 / dpr, y0 / dpr, w / dpr, h / dpr), *scaled);
}

namespace {

// Lays a text out at a pixel size and width: its lines, their total height and the widest one.
std::shared_ptr<TextCache::Entry> LayOut(AssetLibrary& assets_, const RichText& rt, const TextPart& t, int px,
                                         qreal width) {
    auto e = std::make_shared<TextCache::Entry>();
    const std::string role = AssetLibrary::TextRole(t.font, t.defaultFont);
    e->layout = std::make_unique<QTextLayout>(rt.text, assets_.Font(role, px, false));
    QTextOption opt;
    opt.setWrapMode(t.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    opt.setAlignment(ToAlign(t.align));
    e->layout->setTextOption(opt);
    QList<QTextLayout::FormatRange> formats;
    // The start and length refer to the text after its tags were taken out, which is the text
    // given to the layout.
    for (auto [start, len] : rt.bold) {
        QTextLayout::FormatRange fr;
        fr.start = start;
        fr.length = len;
        fr.format.setFont(assets_.Font(role, px, true));
        formats.push_back(fr);
    }
    e->layout->setFormats(formats);
    e->layout->beginLayout();
    qreal y = 0, widest = 0;
    for (QTextLine line = e->layout->createLine(); line.isValid(); line = e->layout->createLine()) {
        // The width is set even without wrapping, because the alignment is worked out against it.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    e->layout->endLayout();
    // The width is that of the widest line's text, not the width laid out for, so Fit can tell
    // when an unwrapped line runs over.
    e->size = QSizeF(widest, y);
    return e;
}

}  // namespace

// Height of a text at its full size and a given width, never shrunk as in Fit. It looks in the
// memo kept for this text part, then among the heights by content, and lays the text out only when
// both fail.
float ElementRenderer::TextHeight(const TextPart& t, float width) {
    if (t.text.empty() || width <= 0) return 0;
    TextCache::HeightMemo& memo = text_->heightMemos[&t];
    // The height is the result here and not an input, so 0 stands in its place in the source.
    if (memo.valid && memo.source.Is(t, t.text, width, 0, true)) return memo.height;
    if (text_->heightMemos.size() > 4000) {
        // Clearing destroys the entry that memo refers to, so the call starts over; with the map
        // now empty, it can't come back here a second time.
        text_->heightMemos.clear();
        return TextHeight(t, width);
    }
    memo.source.Set(t, t.text, width, 0, true);
    // Set before the height is known, so each return below has to store the height in the memo as
    // well.
    memo.valid = true;
    const QString source = QString::fromStdString(t.text);
    const int px = std::max(1, static_cast<int>(std::lround(t.fontSize)));
    const QString key = QString::fromStdString(AssetLibrary::TextRole(t.font, t.defaultFont)) +
                        QLatin1Char('|') + QString::number(px) + QLatin1Char('|') + QString::number(width) +
                        QLatin1Char('|') + QString::number(t.wrap) + QLatin1Char('|') + source;
    if (auto it = text_->heights.find(key); it != text_->heights.end()) return memo.height = it.value();
    if (text_->heights.size() > 2000) text_->heights.clear();
    ++text_->misses;
    RichText rt = ParseRichText(source);
    // QTextLayout breaks lines at this separator and not at a newline. One character replaces one,
    // so the bold ranges still fit.
    rt.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const float h = static_cast<float>(LayOut(assets_, rt, t, px, width)->size.height());
    text_->heights.insert(key, h);
    return memo.height = h;
}

namespace {

// Shrinks a text in steps until it fits the rectangle or reaches the floor size.
TextCache::Fitted Fit(AssetLibrary& assets_, TextCache& cache, const TextPart& t, const std::string& text,
                      const QRectF& r, bool richText, const void* owner) {
    TextCache::FitMemo* memo = nullptr;
    if (owner) {
        // The pointer stays good to the end because nothing below adds to or clears the memos.
        // Both returns further down must fill in the result, since the source is already stored.
        memo = &cache.fitMemos[owner];
        if (memo->fitted.entry && memo->source.Is(t, text, r.width(), r.height(), richText))
            return memo->fitted;
        memo->source.Set(t, text, r.width(), r.height(), richText);
    }
    const QString source = QString::fromStdString(text);
    const int basePx = std::max(1, static_cast<int>(std::lround(t.fontSize)));
    const QString keyBase =
        QString::fromStdString(AssetLibrary::TextRole(t.font, t.defaultFont)) + QLatin1Char('|') +
        QString::number(r.width()) + QLatin1Char('|') + QString::number(r.height()) + QLatin1Char('|') +
        QString::number(static_cast<int>(t.align)) + QLatin1Char('|') + QString::number(t.wrap) +
        QString::number(richText) + QLatin1Char('|') + QString::number(basePx) + QLatin1Char('|') + source;
    // The key holds the rounded size, so texts of 23.6 and 24.2 share one layout even though their
    // memos differ.
    if (auto it = cache.entries.find(keyBase); it != cache.entries.end()) {
        if (memo) memo->fitted = it.value();
        return it.value();
    }
    ++cache.misses;
    RichText rt = richText ? ParseRichText(source) : RichText{source, {}};
    rt.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The smallest size tried: 22 for a text of 40.
    const int floorPx = std::max(1, static_cast<int>(basePx * kShrinkFloor));
    TextCache::Fitted out;
    // Each step keeps nine tenths, cut to a whole number: 40, 36, 32, 28, 25, 22. Cutting makes
    // each size smaller than the last until the floor, so the loop ends.
    for (int px = basePx;; px = std::max(floorPx, static_cast<int>(px * 0.9))) {
        auto e = LayOut(assets_, rt, t, px, r.width());
        const qreal y = e->size.height(), widest = e->size.width();
        // Half a unit of tolerance keeps rounding in the font's measures from causing a needless
        // step down.
        out = TextCache::Fitted{e, px, y <= r.height() + 0.5 && widest <= r.width() + 0.5};
        // At the floor the last layout is kept although it runs over, with fits left false.
        if (out.fits || px <= floorPx) break;
    }
    cache.entries.insert(keyBase, out);
    if (memo) memo->fitted = out;
    return out;
}

// Where the lines of a laid-out text go in its rectangle: centred vertically; a line too wide for an
// unwrapped centred text keeps its middle in the middle.
QPointF TextOrigin(const TextPart& t, const QSizeF& size, const QRectF& r) {
    // A text taller than its rectangle gets a negative offset and runs over equally above and
    // below.
    QPointF origin(r.x(), r.y() + (r.height() - size.height()) / 2);
    if (!t.wrap && size.width() > r.width() && t.align == TextAlign::Center)
        origin.rx() += (r.width() - size.width()) / 2;
    return origin;
}

}  // namespace

// Tells how a text would be drawn without drawing it. It uses the same Fit and TextOrigin as
// DrawText, so size and box agree with the painted text. With no owner it keeps no memo but still
// shares layouts by content. Empty text or an empty rectangle gives the default result.
ElementRenderer::FittedText ElementRenderer::FitText(const TextPart& style, const std::string& text,
                                                     const QRectF& rect, bool richText) {
    FittedText out;
    if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return out;
    const TextCache::Fitted f = Fit(assets_, *text_, style, text, rect, richText, nullptr);
    out.px = f.px;
    out.fits = f.fits;
    const QPointF origin = TextOrigin(style, f.entry->size, rect);
    // The lines' ink: each line's natural width placed by the alignment.
    QRectF box;
    for (int i = 0; i < f.entry->layout->lineCount(); ++i) {
        const QTextLine line = f.entry->layout->lineAt(i);
        const QRectF lr = line.naturalTextRect().translated(origin);
        box = box.isNull() ? lr : box.united(lr);
    }
    out.box = box;
    return out;
}

void ElementRenderer::DrawText(QPainter& p, const TextPart& t, const std::string& text, const QRectF& r,
                               const Color& tint, float alpha, bool richText, const void* owner) {
    if (text.empty() || r.width() <= 0 || r.height() <= 0) return;
    // Holding a shared reference keeps the layout alive for the whole drawing, whatever happens to
    // the cache.
    const std::shared_ptr<TextCache::Entry> entry = Fit(assets_, *text_, t, text, r, richText, owner).entry;
    const Color c = Mul(t.color, tint);
    const float a = std::clamp(t.color.a * alpha, 0.0f, 1.0f);
    if (a <= 0.001f) return;
    const QPointF origin = TextOrigin(t, entry->size, r);
    // The glyphs stay with the layout, so other texts sharing it need no shaping either.
    if (!entry->runs) entry->runs = entry->layout->glyphRuns();
    // Only the pen changes (every text sets its own), so no state is saved.
    // A soft drop shadow keeps light text readable on busy backgrounds.
    const float luminance = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    // Measured after tinting: white gives 1.0 and gets a shadow, a mid grey of 0.5 does not.
    if (luminance > 0.6f) {
        p.setPen(QColor::fromRgbF(0, 0, 0, 0.45 * a));
        // The offset follows the text's nominal size, not the shrunk one: 2.4 units for a size of
        // 40, and at least 1.
        const QPointF at = origin + QPointF(0, std::max(1.0, t.fontSize * 0.06));
        for (const QGlyphRun& run : *entry->runs) p.drawGlyphRun(at, run);
    }
    p.setPen(ToQColor(Color{c.r, c.g, c.b, 1}, a));
    for (const QGlyphRun& run : *entry->runs) p.drawGlyphRun(origin, run);
}

// Rounds the size as Fit does for its first try, but does not shrink it. A field without a text
// part gets size 24.
QFont ElementRenderer::InputFont(const Element& e) {
    const float size = e.text ? e.text->fontSize : 24;
    return assets_.Font(e.text ? AssetLibrary::TextRole(e.text->font, e.text->defaultFont) : "latin",
                        std::max(1, static_cast<int>(std::lround(size))), false);
}

}  // namespace mirvo
