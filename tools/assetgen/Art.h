#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cstdint>

namespace mirvo::assetgen {

// Small deterministic generator: every picture seeds its own from its name.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    explicit Rng(const QString& name);
    std::uint64_t Next();
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    double Gauss();

  private:
    std::uint64_t state_;
};

std::uint64_t HashName(const QString& name);

// Fonts the pictures draw with; filled once before any drawing starts.
struct ArtFonts {
    QString sans = "Sans";
    QString sansBold = "Sans";
    QString serifBold = "Serif";
    QString display = "Serif";
    QString devanagari = "Sans";
    QString gujarati = "Sans";
};
const ArtFonts& Fonts();
void SetFonts(const ArtFonts& fonts);
QFont MakeFont(const QString& family, qreal pixelSize, int weight = QFont::Bold, int stretch = 100);

QImage Canvas(int w, int h, QColor fill = Qt::transparent);
void Smooth(QPainter& p);

QColor Mix(const QColor& a, const QColor& b, double t);
QColor WithAlpha(QColor c, int alpha);
QColor Shade(const QColor& c, double factor);  // <1 darker, >1 lighter

QPainterPath RoundRect(const QRectF& r, qreal radius);
QPainterPath Star(QPointF c, int points, qreal outer, qreal inner, qreal rotationDeg = -90);

// Gradients that read as polished metal along the segment a-b.
QLinearGradient Gold(QPointF a, QPointF b);
QLinearGradient Silver(QPointF a, QPointF b);

// Box blur (three passes, close to a gaussian) of a premultiplied image.
QImage Blur(const QImage& src, int radius);

// Soft shadow of a path drawn in the painter's current coordinates.
void DropShadow(QPainter& p, const QPainterPath& path, QPointF offset, int blur, QColor color);
// Soft glow around a path (shadow with no offset, drawn on top of what is there).
void Glow(QPainter& p, const QPainterPath& path, int blur, QColor color);

// Luminance noise over the opaque pixels of an image.
void AddNoise(QImage& img, Rng& rng, double amount);
void Vignette(QPainter& p, const QRectF& r, double strength, QColor color = Qt::black);

// Gloss: a white sheen over the top part of a shape.
void Gloss(QPainter& p, const QPainterPath& shape, double strength = 0.45);

// Text converted to a path, centred on a point.
QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre);
void FancyText(QPainter& p, const QString& text, const QFont& font, QPointF centre, const QBrush& fill,
               QColor outline, qreal outlineWidth, bool shadow = true);

}  // namespace mirvo::assetgen
