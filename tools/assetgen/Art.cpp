/*
 * Supplies the Qt drawing pieces from which pictures are composed: repeatable randomness, fonts,
 * colour mixing, paths, metal gradients and soft effects. A name is hashed into the seed of an
 * Rng, so equal names replay equal noise. Shapes are passed around as QPainterPath, which the
 * shadow, glow and gloss functions accept, and FancyText chains text path, shadow, outline and
 * fill. The pixel work relies on premultiplied ARGB32, which Canvas creates and Blur and AddNoise
 * convert to. The fonts are the one file-wide state, so SetFonts has to run before drawing code
 * reads them.
 */
#include "Art.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mirvo::assetgen {

namespace {
ArtFonts g_fonts;

// Stride 1 walks along a row, and the row length in pixels walks down a column. The buffers must
// differ, since pixels behind the current one are still read, and n must be at least 1. With r = 1
// the values 0, 90, 0 become 30, 30, 30.
void BoxBlurLine(const std::uint32_t* in, std::uint32_t* out, int n, int stride, int r) {
    // Sliding-window average of each channel, edges clamped.
    int sum[4] = {0, 0, 0, 0};
    auto px = [&](int i) { return in[std::clamp(i, 0, n - 1) * stride]; };
    for (int i = -r; i <= r; ++i) {
        std::uint32_t v = px(i);
        for (int c = 0; c < 4; ++c) sum[c] += (v >> (8 * c)) & 0xFF;
    }
    const int win = 2 * r + 1;
    for (int i = 0; i < n; ++i) {
        std::uint32_t o = 0;
        for (int c = 0; c < 4; ++c) o |= static_cast<std::uint32_t>(sum[c] / win) << (8 * c);
        out[i * stride] = o;
        // Moves the window from i to i + 1: the pixel at i + r + 1 enters and the one at i - r
        // leaves, so the cost per pixel does not grow with r.
        std::uint32_t add = px(i + r + 1), sub = px(i - r);
        for (int c = 0; c < 4; ++c)
            sum[c] += static_cast<int>((add >> (8 * c)) & 0xFF) - ((sub >> (8 * c)) & 0xFF);
    }
}
}  // namespace

// Depends on nothing but the UTF-16 units and their order, with unsigned overflow wrapping.
// Changing a constant changes everything seeded from a name.
std::uint64_t HashName(const QString& name) {
    std::uint64_t h = 1469598103934665603ull;
    for (QChar ch : name) {
        h ^= ch.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

Rng::Rng(const QString& name) : Rng(HashName(name)) {}

// SplitMix64: a counter moves by a fixed odd step and the shifts and multiplications scramble it,
// so a seed fixes the whole sequence.
std::uint64_t Rng::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Box-Muller transform; each call uses two draws. The floor of 1e-12 keeps the logarithm finite
// and limits the result to about 7.4 either way.
double Rng::Gauss() {
    double u1 = std::max(Uniform(), 1e-12), u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

const ArtFonts& Fonts() {
    return g_fonts;
}
void SetFonts(const ArtFonts& fonts) {
    g_fonts = fonts;
}

// Qt needs a pixel size above zero, so 0.3 rounds to 0 and is raised to 1, while 12.6 becomes 13.
QFont MakeFont(const QString& family, qreal pixelSize, int weight, int stretch) {
    QFont f(family);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (stretch != 100) f.setStretch(stretch);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QImage Canvas(int w, int h, QColor fill) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill is needed even for a transparent
    // canvas.
    img.fill(fill);
    return img;
}

void Smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor WithAlpha(QColor c, int alpha) {
    c.setAlpha(std::clamp(alpha, 0, 255));
    return c;
}

// A factor of 0.8 mixes in 20% black and 1.3 mixes in 30% white; from 2 upwards the result is
// white. The target carries the colour's own alpha, so transparency is kept.
QColor Shade(const QColor& c, double factor) {
    if (factor < 1.0) return Mix(c, QColor(0, 0, 0, c.alpha()), 1.0 - factor);
    return Mix(c, QColor(255, 255, 255, c.alpha()), factor - 1.0);
}

QPainterPath RoundRect(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Corners alternate between outer and inner every 180 / points degrees, 36 for five points. The
// first tip points right at rotation 0 and up at -90, since y grows downwards.
QPainterPath Star(QPointF c, int points, qreal outer, qreal inner, qreal rotationDeg) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        qreal a = (rotationDeg + i * 180.0 / points) * M_PI / 180.0;
        qreal r = (i % 2 == 0) ? outer : inner;
        QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Light and dark stops alternate instead of forming one ramp, which gives the banded look of
// metal. Beyond a and b the end colours continue, so pass points that span the shape.
QLinearGradient Gold(QPointF a, QPointF b) {
    QLinearGradient g(a, b);
    g.setColorAt(0.00, QColor(0xFF, 0xF1, 0xB0));
    g.setColorAt(0.22, QColor(0xE8, 0xBE, 0x55));
    g.setColorAt(0.45, QColor(0x9C, 0x6B, 0x1E));
    g.setColorAt(0.62, QColor(0xF5, 0xD7, 0x7A));
    g.setColorAt(0.85, QColor(0xB7, 0x85, 0x2C));
    g.setColorAt(1.00, QColor(0x6E, 0x4A, 0x12));
    return g;
}

QLinearGradient Silver(QPointF a, QPointF b) {
    QLinearGradient g(a, b);
    g.setColorAt(0.0, QColor(0xFA, 0xFA, 0xFA));
    g.setColorAt(0.4, QColor(0x9A, 0xA0, 0xA8));
    g.setColorAt(0.6, QColor(0xE4, 0xE8, 0xEE));
    g.setColorAt(1.0, QColor(0x6A, 0x70, 0x78));
    return g;
}

// Three box passes come close to a Gaussian blur. Each goes from src to tmp by rows and back by
// columns, so the result ends in src. Radius 10 gives r = 5 and a reach of 15 pixels. The size
// stays the same, so the caller must leave a margin for the spread.
QImage Blur(const QImage& srcIn, int radius) {
    QImage src = srcIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0) return src;
    const int w = src.width(), h = src.height();
    QImage tmp(w, h, QImage::Format_ARGB32_Premultiplied);
    int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            BoxBlurLine(reinterpret_cast<const std::uint32_t*>(src.constScanLine(y)),
                        reinterpret_cast<std::uint32_t*>(tmp.scanLine(y)), w, 1, r);
        const int stride = static_cast<int>(tmp.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x)
            BoxBlurLine(reinterpret_cast<const std::uint32_t*>(tmp.constBits()) + x,
                        reinterpret_cast<std::uint32_t*>(src.bits()) + x, h, stride, r);
    }
    return src;
}

// Works in device pixels, so the blur does not grow with the painter's scale, but the offset does.
// Call it before painting the shape, which has to lie on top.
void DropShadow(QPainter& p, const QPainterPath& path, QPointF offset, int blur, QColor color) {
    const QTransform t = p.transform();
    QPainterPath dev = t.map(path);
    QRectF box = dev.boundingRect().adjusted(-blur * 2, -blur * 2, blur * 2, blur * 2);
    QRect ib = box.toAlignedRect();
    if (ib.width() <= 0 || ib.height() <= 0) return;
    QImage layer = Canvas(ib.width(), ib.height());
    {
        // The inner scope ends this painter before the layer is blurred and replaced.
        QPainter lp(&layer);
        Smooth(lp);
        lp.translate(-ib.topLeft());
        lp.fillPath(dev, color);
    }
    layer = Blur(layer, blur);
    p.save();
    p.resetTransform();
    // Subtracting the mapped origin removes the translation: at scale 2 and translation (100, 50),
    // an offset of (3, 4) maps to (106, 58) and leaves (6, 8).
    p.drawImage(QPointF(ib.topLeft()) + t.map(offset) - t.map(QPointF(0, 0)), layer);
    p.restore();
}

void Glow(QPainter& p, const QPainterPath& path, int blur, QColor color) {
    DropShadow(p, path, QPointF(0, 0), blur, color);
}

// One shift serves all three channels, so brightness changes rather than hue. It is scaled by
// alpha and clamped to it, as premultiplied channels may not exceed alpha: amount 8 at alpha 128
// gives at most 4 either way. Fully transparent pixels use no random draw.
void AddNoise(QImage& img, Rng& rng, double amount) {
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QRgb v = row[x];
            int a = qAlpha(v);
            if (a == 0) continue;
            int n = static_cast<int>(std::lround((rng.Uniform() - 0.5) * 2.0 * amount * a / 255.0));
            auto ch = [&](int c) { return std::clamp(c + n, 0, a); };
            row[x] = qRgba(ch(qRed(v)), ch(qGreen(v)), ch(qBlue(v)), a);
        }
    }
}

void Vignette(QPainter& p, const QRectF& r, double strength, QColor color) {
    p.save();
    p.translate(r.center());
    p.scale(r.width() / 2.0, r.height() / 2.0);
    // In this unit square the corners lie at about 1.414, just inside the radius of 1.42, so full
    // strength is reached practically at the corners. The centre stays clear out to 0.42 × 1.42,
    // about 0.6.
    QRadialGradient g(QPointF(0, 0), 1.42);
    g.setColorAt(0.0, WithAlpha(color, 0));
    g.setColorAt(0.42, WithAlpha(color, 0));
    g.setColorAt(0.75, WithAlpha(color, static_cast<int>(255 * strength * 0.55)));
    g.setColorAt(1.0, WithAlpha(color, static_cast<int>(255 * strength)));
    p.fillRect(QRectF(-1, -1, 2, 2), g);
    p.restore();
}

// Strength must stay within 0 to 1, because the alpha is not clamped here. At 0.4 the alpha is 102
// at the top, 25 at 45% of the height and 0 from the middle down.
void Gloss(QPainter& p, const QPainterPath& shape, double strength) {
    QRectF b = shape.boundingRect();
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0.0, QColor(255, 255, 255, static_cast<int>(255 * strength)));
    g.setColorAt(0.45, QColor(255, 255, 255, static_cast<int>(255 * strength * 0.25)));
    g.setColorAt(0.5, QColor(255, 255, 255, 0));
    g.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillPath(shape, g);
}

QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    QRectF b = path.boundingRect();
    QFontMetricsF fm(font);
    // Centre horizontally on the ink, vertically on cap height so lines of text align.
    qreal cap = fm.capHeight() > 0 ? fm.capHeight() : b.height();
    // The baseline goes half a cap height below the centre: 10 pixels for capitals 20 high.
    // Descenders hang lower without moving the line.
    path.translate(centre.x() - b.center().x(), centre.y() + cap / 2.0);
    return path;
}

// The fill comes last and covers the inner half of the stroke, so an outline width of 6 shows 3
// pixels outside the letters. The shadow is sized from pixelSize(), so the font must be set in
// pixels, as MakeFont does; 64 gives an offset of 3.84 and a blur of 8.
void FancyText(QPainter& p, const QString& text, const QFont& font, QPointF centre, const QBrush& fill,
               QColor outline, qreal outlineWidth, bool shadow) {
    QPainterPath path = TextPath(text, font, centre);
    if (shadow)
        DropShadow(p, path, QPointF(0, font.pixelSize() * 0.06), font.pixelSize() / 8, QColor(0, 0, 0, 170));
    if (outlineWidth > 0) {
        p.save();
        p.setPen(QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.restore();
    }
    p.fillPath(path, fill);
}

}  // namespace mirvo::assetgen
