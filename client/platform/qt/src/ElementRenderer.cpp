#include "mirvo/platform/qt/ElementRenderer.h"

#include <QHash>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace mirvo {

// Laid-out texts by content and style; a frame re-uses the layouts of the previous one.
class TextCache {
  public:
    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        QSizeF size;  // height of all lines, widest line
    };
    // A text auto-fitted to a rectangle: its layout at the size chosen, and whether it fits there.
    struct Fitted {
        std::shared_ptr<Entry> entry;
        int px = 0;
        bool fits = true;
    };
    QHash<QString, Fitted> entries;
    QHash<QString, float> heights;  // measured texts, by font, size, width and content
};

namespace {

constexpr float kShrinkFloor = 0.55f;   // auto-fit never shrinks text below this share of its size
constexpr float kInputPadding = 12.0f;  // inner margin of input fields, layout units
constexpr float kPressedScale = 0.96f;  // a held button shrinks a little
constexpr float kPressedShade = 0.82f;
constexpr float kDisabledShade = 0.72f;
// An empty field's hint: a light grey of its own, so it never reads as typed text.
constexpr Color kPlaceholderColor{0.56f, 0.53f, 0.50f, 1.0f};

QColor ToQColor(const Color& c, float alpha = 1) {
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromRgbF(clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a * alpha));
}

Color Mul(const Color& a, const Color& b) {
    return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

int CodePoints(const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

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

RichText ParseRichText(const QString& source) {
    RichText out;
    out.text.reserve(source.size());
    int depth = 0;
    int start = 0;
    for (int i = 0; i < source.size();) {
        if (source[i] == QLatin1Char('<')) {
            const QStringView rest = QStringView(source).mid(i);
            if (rest.startsWith(QLatin1String("<b>"), Qt::CaseInsensitive)) {
                if (depth++ == 0) start = out.text.size();
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("</b>"), Qt::CaseInsensitive)) {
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
    if (depth > 0 && out.text.size() > start) out.bold.emplace_back(start, out.text.size() - start);
    return out;
}

ElementRenderer::ElementRenderer(AssetLibrary& assets)
    : assets_(assets), text_(std::make_unique<TextCache>()) {}
ElementRenderer::~ElementRenderer() = default;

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
        const float f = span != 0 ? std::clamp((sl.value - sl.minValue) / span, 0.0f, 1.0f) : 0.0f;
        const Vec2 aMin = e.anchorMin, aMax = e.anchorMax;
        if (e.name == "Fill") {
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
    s.rect = QRectF(r.x, r.y, r.width, r.height);
    float sx = e.scale.x, sy = e.scale.y;
    Color shade{1, 1, 1, 1};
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
        const QPointF pivot(r.x + r.width * e.pivot.x, r.y + r.height * (1 - e.pivot.y));
        local.translate(pivot.x(), pivot.y());
        local.scale(sx, sy);
        local.translate(-pivot.x(), -pivot.y());
    }
    s.xf = local * parent.xf;
    s.tint = Mul(Mul(parent.tint, Color{e.color.r, e.color.g, e.color.b, 1}), shade);
    s.alpha = parent.alpha * e.color.a;
    s.clip = parent.clip;
    if (!visit(e, s)) return false;
    if (e.children().empty()) return true;
    State inner = s;
    if (e.scroll) {
        const QRectF mine = s.xf.mapRect(s.rect);
        inner.clip = parent.clip ? parent.clip->intersected(mine) : mine;
    }
    // Children may be reordered by a callback; walk a snapshot.
    const std::vector<Element::Ptr> kids = e.children();
    for (const auto& c : kids) {
        if (!Walk(*c, inner, visit)) return false;
    }
    return true;
}

void ElementRenderer::Render(QPainter& p, Element& root, const QRectF& stage) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QTransform base = p.transform();
    State top;
    top.rect = stage;
    top.tint = Color{1, 1, 1, 1};
    top.alpha = 1;
    Walk(root, top, [&](Element& e, const State& s) {
        if (s.alpha <= 0.001f) return true;
        if (s.clip) {
            p.setTransform(base);
            p.setClipRect(*s.clip);
        } else {
            p.setClipping(false);
        }
        p.setTransform(s.xf * base);
        Draw(p, e, s);
        return true;
    });
    p.restore();
    if (text_->entries.size() > 2000) text_->entries.clear();
}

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
        if (s.clip && !s.clip->contains(pt)) return true;
        bool invertible = false;
        const QTransform inv = s.xf.inverted(&invertible);
        if (!invertible) return true;
        if (s.rect.contains(inv.map(pt))) found = Placement{&e, s.rect, s.xf};
        return true;
    });
    return found;
}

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
        if (&e == editing_) return;
        TextPart style = e.text ? *e.text : TextPart{};
        style.align = TextAlign::Left;
        style.wrap = in.multiLine;
        std::string shown = in.text;
        Color tint = s.tint;
        if (shown.empty()) {
            shown = in.placeholder;
            style.color = kPlaceholderColor;
        } else if (in.content == InputContent::Password) {
            shown.clear();
            for (int i = 0, n = CodePoints(in.text); i < n; ++i) shown += "\xE2\x80\xA2";
        }
        const QRectF inner = s.rect.adjusted(kInputPadding, 4, -kInputPadding, -4);
        p.save();
        p.setClipRect(s.rect, Qt::IntersectClip);
        DrawText(p, style, shown, inner, tint, s.alpha, false);
        p.restore();
        return;
    }
    if (e.text && !e.text->text.empty()) DrawText(p, *e.text, e.text->text, s.rect, s.tint, s.alpha, true);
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
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
}

void ElementRenderer::DrawImage(QPainter& p, Element& e, const State& s) {
    const ImagePart& im = *e.image;
    std::string sprite = im.sprite;
    if (e.animator && !e.animator->state.empty()) {
        const auto& anim = assets_.Frames(sprite.empty() ? e.name : sprite, e.animator->state);
        if (!anim.frames.empty()) {
            const double t = std::max(0.0, now_ - e.animator->stateStartedAt);
            auto idx = static_cast<std::size_t>(t * anim.fps);
            idx = anim.loop ? idx % anim.frames.size() : std::min(idx, anim.frames.size() - 1);
            sprite = anim.frames[idx];
        }
    }
    const Color c = Mul(im.color, s.tint);
    const float alpha = im.color.a * s.alpha;
    if (alpha <= 0.001f || im.fillAmount <= 0) return;
    QRectF target = s.rect;
    const QImage* img = sprite.empty() ? nullptr : assets_.Sprite(sprite);
    if (img && im.preserveAspect && img->width() > 0 && img->height() > 0) {
        const qreal k = std::min(target.width() / img->width(), target.height() / img->height());
        const QSizeF sz(img->width() * k, img->height() * k);
        target = QRectF(target.center() - QPointF(sz.width() / 2, sz.height() / 2), sz);
    }
    p.save();
    // A picture of a person is cut round, so no square corner shows outside its ring.
    if (img && assets_.IsRoundPicture(sprite)) {
        QPainterPath round;
        round.addEllipse(target);
        p.setClipPath(round, Qt::IntersectClip);
    }
    if (im.fillAmount < 1) {
        if (im.radialFill) {
            // Clockwise from twelve o'clock.
            QPainterPath pie;
            const QPointF ctr = target.center();
            const qreal rad = std::hypot(target.width(), target.height());
            pie.moveTo(ctr);
            pie.arcTo(QRectF(ctr.x() - rad, ctr.y() - rad, 2 * rad, 2 * rad), 90, -360.0 * im.fillAmount);
            pie.closeSubpath();
            p.setClipPath(pie, Qt::IntersectClip);
        } else {
            p.setClipRect(QRectF(target.x(), target.y(), target.width() * im.fillAmount, target.height()),
                          Qt::IntersectClip);
        }
    }
    p.setOpacity(p.opacity() * std::clamp(alpha, 0.0f, 1.0f));
    if (sprite.empty()) {
        p.fillRect(target, ToQColor(Color{c.r, c.g, c.b, 1}));
    } else if (!img) {
        DrawPlaceholder(p, target, ToQColor(Color{c.r, c.g, c.b, 1}));
    } else {
        const QImage* tinted = assets_.TintedSprite(sprite, ToQColor(Color{c.r, c.g, c.b, 1}).rgb());
        const auto slice = assets_.Slice(sprite);
        if (!slice) {
            p.drawImage(target, *tinted);
        } else {
            // Nine-slice: corners keep their size (shrunk when the target is smaller), edges and centre
            // stretch.
            const QMargins m = *slice;
            const qreal k = std::min({1.0, target.width() / std::max(1, m.left() + m.right()),
                                      target.height() / std::max(1, m.top() + m.bottom())});
            const qreal l = m.left() * k, t = m.top() * k, rr = m.right() * k, b = m.bottom() * k;
            const int W = tinted->width(), H = tinted->height();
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
                    if (dst.width() > 0 && dst.height() > 0 && src.width() > 0 && src.height() > 0) {
                        p.drawImage(dst, *tinted, src);
                    }
                }
            }
        }
    }
    p.restore();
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
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    e->layout->endLayout();
    e->size = QSizeF(widest, y);
    return e;
}

}  // namespace

float ElementRenderer::TextHeight(const TextPart& t, float width) {
    if (t.text.empty() || width <= 0) return 0;
    const QString source = QString::fromStdString(t.text);
    const int px = std::max(1, static_cast<int>(std::lround(t.fontSize)));
    const QString key = QString::fromStdString(AssetLibrary::TextRole(t.font, t.defaultFont)) +
                        QLatin1Char('|') + QString::number(px) + QLatin1Char('|') + QString::number(width) +
                        QLatin1Char('|') + QString::number(t.wrap) + QLatin1Char('|') + source;
    if (auto it = text_->heights.find(key); it != text_->heights.end()) return it.value();
    if (text_->heights.size() > 2000) text_->heights.clear();
    RichText rt = ParseRichText(source);
    rt.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const float h = static_cast<float>(LayOut(assets_, rt, t, px, width)->size.height());
    text_->heights.insert(key, h);
    return h;
}

namespace {

// Shrinks a text in steps until it fits the rectangle or reaches the floor size.
TextCache::Fitted Fit(AssetLibrary& assets_, TextCache& cache, const TextPart& t, const std::string& text,
                      const QRectF& r, bool richText) {
    const QString source = QString::fromStdString(text);
    const int basePx = std::max(1, static_cast<int>(std::lround(t.fontSize)));
    const QString keyBase =
        QString::fromStdString(AssetLibrary::TextRole(t.font, t.defaultFont)) + QLatin1Char('|') +
        QString::number(r.width()) + QLatin1Char('|') + QString::number(r.height()) + QLatin1Char('|') +
        QString::number(static_cast<int>(t.align)) + QLatin1Char('|') + QString::number(t.wrap) +
        QString::number(richText) + QLatin1Char('|') + QString::number(basePx) + QLatin1Char('|') + source;
    if (auto it = cache.entries.find(keyBase); it != cache.entries.end()) return it.value();
    RichText rt = richText ? ParseRichText(source) : RichText{source, {}};
    rt.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const int floorPx = std::max(1, static_cast<int>(basePx * kShrinkFloor));
    TextCache::Fitted out;
    for (int px = basePx;; px = std::max(floorPx, static_cast<int>(px * 0.9))) {
        auto e = LayOut(assets_, rt, t, px, r.width());
        const qreal y = e->size.height(), widest = e->size.width();
        out = TextCache::Fitted{e, px, y <= r.height() + 0.5 && widest <= r.width() + 0.5};
        if (out.fits || px <= floorPx) break;
    }
    cache.entries.insert(keyBase, out);
    return out;
}

// Where the lines of a laid-out text go in its rectangle: centred vertically; a line too wide for an
// unwrapped centred text keeps its middle in the middle.
QPointF TextOrigin(const TextPart& t, const QSizeF& size, const QRectF& r) {
    QPointF origin(r.x(), r.y() + (r.height() - size.height()) / 2);
    if (!t.wrap && size.width() > r.width() && t.align == TextAlign::Center)
        origin.rx() += (r.width() - size.width()) / 2;
    return origin;
}

}  // namespace

ElementRenderer::FittedText ElementRenderer::FitText(const TextPart& style, const std::string& text,
                                                     const QRectF& rect, bool richText) {
    FittedText out;
    if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return out;
    const TextCache::Fitted f = Fit(assets_, *text_, style, text, rect, richText);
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
                               const Color& tint, float alpha, bool richText) {
    if (text.empty() || r.width() <= 0 || r.height() <= 0) return;
    const std::shared_ptr<TextCache::Entry> entry = Fit(assets_, *text_, t, text, r, richText).entry;
    const Color c = Mul(t.color, tint);
    const float a = std::clamp(t.color.a * alpha, 0.0f, 1.0f);
    if (a <= 0.001f) return;
    const QPointF origin = TextOrigin(t, entry->size, r);
    p.save();
    // A soft drop shadow keeps light text readable on busy backgrounds.
    const float luminance = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    if (luminance > 0.6f) {
        p.setPen(QColor::fromRgbF(0, 0, 0, 0.45 * a));
        entry->layout->draw(&p, origin + QPointF(0, std::max(1.0, t.fontSize * 0.06)));
    }
    p.setPen(ToQColor(Color{c.r, c.g, c.b, 1}, a));
    entry->layout->draw(&p, origin);
    p.restore();
}

QFont ElementRenderer::InputFont(const Element& e) {
    const float size = e.text ? e.text->fontSize : 24;
    return assets_.Font(e.text ? AssetLibrary::TextRole(e.text->font, e.text->defaultFont) : "latin",
                        std::max(1, static_cast<int>(std::lround(size))), false);
}

}  // namespace mirvo
