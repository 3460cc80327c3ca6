#pragma once

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/Keys.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/qt/AssetLibrary.h"
#include "mirvo/platform/qt/ElementRenderer.h"
#include "mirvo/platform/qt/QtDevice.h"

namespace mirvo {

// The game's window: draws the stage (layouts authored at kStageWidth x kStageHeight, scaled to fit with
// their aspect kept and letterboxed), ticks the main loop once a frame, and turns pointer and key input into
// calls on the tree's buttons, sliders, scroll views and input fields.
class GameWindow : public QWidget {
  public:
    static constexpr int kStageWidth = 1280;
    static constexpr int kStageHeight = 720;
    static constexpr int kFrameMillis = 16;  // ~60 frames a second
    // After this many frames in a row with nothing to draw the window ticks less often, at most this far
    // apart and never past the loop's next due timer; any event wakes it to the full rate at once.
    static constexpr int kIdleAfterFrames = 30;
    static constexpr int kIdleFrameMillis = 100;

    GameWindow(AssetLibrary& assets, MainLoop& loop, QtDevice& device, QWidget* parent = nullptr);
    ~GameWindow() override;

    void SetStage(Element::Ptr root);
    Element* stage() const { return stage_.get(); }
    // Runs at the start of every frame, before the loop's tick (network input delivery).
    void SetBeforeTick(std::function<void()> fn) { beforeTick_ = std::move(fn); }
    // Where the keys go (the core's keyboard router); it answers whether it used the key. Without one, or
    // when it does not use it, Escape is the device's back key.
    void SetKeyHandler(std::function<bool(const KeyEvent&)> fn) { keyHandler_ = std::move(fn); }
    // Tab: edits the next (or, `backwards`, the previous) text field a tap would reach; false when none.
    bool FocusNextField(bool backwards);

    void StartFrames();
    void StopFrames();
    // Runs one frame now: the loop's tick, then a repaint of what changed on screen (nothing when nothing
    // did).
    void Frame();
    // Paint events handled so far (each covers the whole window or only what changed).
    std::uint64_t Paints() const { return paints_; }

    // The window's picture as drawn now.
    QImage Capture();

    // Stage coordinates of a window point, and back.
    QPointF ToStage(QPointF windowPoint) const;
    QTransform StageToWindow() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool event(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Drag;
    void BeginEdit(Element* field);
    void OnEdited(const QString& raw);
    void EndEdit(bool notify);
    void PlaceEditor();
    void SetSliderFromPoint(Element* slider, const ElementRenderer::Placement& at, QPointF stagePt);
    void ScrollBy(Element* view, QPointF stageDelta);
    Element* InputTarget(Element* hit) const;
    QRectF StageRect() const { return QRectF(0, 0, kStageWidth, kStageHeight); }
    void PrepareRenderer();
    void Touched() { touched_ = true; }
    void Pace(bool idle);

    AssetLibrary& assets_;
    MainLoop& loop_;
    QtDevice& device_;
    ElementRenderer renderer_;
    Element::Ptr stage_;
    std::function<void()> beforeTick_;
    std::function<bool(const KeyEvent&)> keyHandler_;
    bool ForwardKey(const QKeyEvent& ev, bool down);
    bool TabKey(QEvent* event);
    QTimer frameTimer_;

    std::unique_ptr<Drag> drag_;
    QPointer<QLineEdit> line_;        // edits single-line fields
    QPointer<QPlainTextEdit> multi_;  // edits multi-line fields
    QPointer<QWidget> editor_;        // the one in use
    bool settingText_ = false;        // a text written back by the window, not typed
    std::weak_ptr<Element> editing_;

    // What the last frame saw, to tell whether anything may have changed since.
    std::uint64_t seenChanges_ = 0;
    bool touched_ = true;  // input, a new stage or a new size since the last frame
    std::uint64_t paints_ = 0;
    int idleFrames_ = 0;
};

}  // namespace mirvo
