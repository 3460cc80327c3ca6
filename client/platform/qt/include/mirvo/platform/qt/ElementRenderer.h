#pragma once

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/qt/AssetLibrary.h"

namespace mirvo {

class TextCache;
class SpriteCache;

// Draws an element tree with QPainter in layout units (the caller's painter transform maps them to the
// window) and finds what a point hits. It draws what the tree says and decides nothing.
class ElementRenderer : public TextMeasurer {
  public:
    explicit ElementRenderer(AssetLibrary& assets);
    ~ElementRenderer() override;

    // A text's height at a width, at its own font size (lists fit their rows to it).
    float TextHeight(const TextPart& text, float width) override;

    // Clock time for animator states.
    void SetTime(double now) { now_ = now; }
    // The input field being edited by an overlay editor: its text is not drawn.
    void SetEditing(const Element* e) { editing_ = e; }
    // The button held down: drawn pressed.
    void SetPressed(const Element* e) { pressed_ = e; }

    // Draws the tree. With `only` (device pixels of the painter), only what meets that region is drawn and
    // nothing outside it is touched; without it, everything is drawn.
    void Render(QPainter& painter, Element& root, const QRectF& stage, const QRegion* only = nullptr);

    // What changed on screen since the previous Scan, in layout units of the stage: the places of elements
    // that appeared, went, moved, changed their look or their drawing order. `all` after ForgetScan (and on
    // the first Scan). Run it after ArrangeLayout, with the time and states the next Render will use.
    struct Damage {
        bool all = false;
        std::vector<QRectF> rects;
        bool None() const { return !all && rects.empty(); }
    };
    Damage Scan(Element& root, const QRectF& stage);
    void ForgetScan() { records_.clear(), scanned_ = false; }
    // The last Scan found pictures that change with time alone (animator frames still playing).
    bool Animating() const { return animating_; }
    // The device-pixel region a damage covers under `stageToDevice`, widened for antialiased edges;
    // merged into one rectangle when it has many parts.
    static QRegion DamageRegion(const Damage& damage, const QTransform& stageToDevice, const QRect& device);

    // How often the caches were missed since the renderer was made: a picture scaled to a new size, a text
    // laid out anew.
    struct CacheMisses {
        std::uint64_t scaledSprites = 0;
        std::uint64_t textLayouts = 0;
    };
    CacheMisses Misses() const;

    // Where an element sits: its rectangle in its own layout space and the transform from that space to the
    // stage.
    struct Placement {
        Element* element = nullptr;
        QRectF rect;
        QTransform toStage;
    };

    // The topmost element under the point that takes pointer input (an image, button, slider, input field or
    // scroll view), and its placement. Inactive elements and what a scroll view clips away are skipped.
    Placement HitTest(Element& root, const QRectF& stage, QPointF stagePoint);
    // The placement of one element of the tree (null element when it is not in the tree or not shown).
    Placement Locate(Element& root, const QRectF& stage, const Element* target);

    // The font and text style an input field is drawn with.
    QFont InputFont(const Element& e);

    // How a text is drawn in a rectangle of its layout space: the pixel size auto-fit settles on, the box its
    // lines cover, and whether it fits the rectangle at that size.
    struct FittedText {
        int px = 0;
        QRectF box;
        bool fits = true;
    };
    FittedText FitText(const TextPart& style, const std::string& text, const QRectF& rect, bool richText);

  private:
    struct Record {
        const Element* element;
        std::uint64_t look;  // hash of everything its drawing depends on
        QRectF bounds;       // stage units
    };
    struct State {
        QRectF rect;
        QTransform xf;
        Color tint;
        float alpha;
        std::optional<QRectF> clip;  // stage-space clip of an enclosing scroll view
        QTransform clipXf;
    };
    template <class Visit>
    bool Walk(Element& e, const State& parent, Visit&& visit);
    void Draw(QPainter& p, Element& e, const State& s);
    void DrawImage(QPainter& p, Element& e, const State& s);
    void DrawText(QPainter& p, const TextPart& t, const std::string& text, const QRectF& r, const Color& tint,
                  float alpha, bool richText, const void* owner);
    void DrawPlaceholder(QPainter& p, const QRectF& r, QColor c);
    void DrawScaled(QPainter& p, const std::string& sprite, const QImage& tinted, const QRectF& target,
                    bool round);
    const std::string& FrameSprite(const Element& e, bool* playing);
    std::uint64_t Look(Element& e, const State& s);
    QRectF Bounds(const Element& e, const State& s);
    bool Draws(const Element& e, const State& s) const;

    AssetLibrary& assets_;
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<SpriteCache> sprites_;
    std::vector<Record> records_, scratch_;
    bool scanned_ = false;
    bool animating_ = false;
    double now_ = 0;
    const Element* editing_ = nullptr;
    const Element* pressed_ = nullptr;
};

// Splits "<b>...</b>" rich text (case-insensitive tags) into plain text and bold ranges, in UTF-16 units
// of the returned text.
struct RichText {
    QString text;
    std::vector<std::pair<int, int>> bold;  // start, length
};
RichText ParseRichText(const QString& source);

}  // namespace mirvo
