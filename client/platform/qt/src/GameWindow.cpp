/*
 * Runs a stage of elements inside a Qt widget: a timer ticks the loop, lays the tree out, asks the
 * renderer what changed and repaints just that. Mouse and wheel input is mapped from window pixels
 * to stage units, hit-tested, and turned into clicks, slider values, scrolling or a text edit done
 * by a native Qt editor laid over the field. Element callbacks are not called from the input
 * handlers but posted to the loop. The flag touched_ ties the two halves together: input and
 * outside events set it, and a frame that finds it clear, with no loop changes and no animation,
 * skips layout and drawing. Nothing is drawn but the background until SetStage has given a root.
 */
#include "mirvo/platform/qt/GameWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QThreadPool>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace mirvo {
namespace {

constexpr qreal kDragThreshold = 10;  // stage units a press may wander before it becomes a drag
constexpr qreal kWheelStep = 0.5;     // stage units per wheel eighth-degree

// The element must already be owned by a shared_ptr, or shared_from_this throws. Weak references
// let a drag or an edit notice that its element was destroyed in between.
std::weak_ptr<Element> WeakOf(Element* e) {
    return e ? std::weak_ptr<Element>(e->shared_from_this()) : std::weak_ptr<Element>();
}

// QString holds UTF-16, so a surrogate pair is two units but counts once here: a letter followed
// by an emoji has size 3 and count 2. An unpaired surrogate counts as one.
int CodePointCount(const QString& s) {
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())) ++n;
    }
    return n;
}

// Cuts only at the start of a code point, so a pair is never split. For a letter, an emoji and a
// letter with limit 2, the count reaches 2 at the emoji, its low half is skipped, and the cut
// falls at index 3.
QString TruncateCodePoints(const QString& s, int limit) {
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate()) continue;
        if (n == limit) return s.left(i);
        ++n;
    }
    return s;
}

}  // namespace

// State of one left-button press, from press to release. A press on nothing that takes input
// leaves kind at None and both references empty.
struct GameWindow::Drag {
    enum class Kind { None, Button, Slider, Scroll, Input };
    Kind kind = Kind::None;
    std::weak_ptr<Element> target;      // what was pressed
    std::weak_ptr<Element> scrollView;  // the scroll view a press inside it may turn into
    QPointF start, last;
    // Stays true once set, even if the pointer returns to the start, so a drag can't end as a
    // click.
    bool moved = false;
};

GameWindow::GameWindow(AssetLibrary& assets, MainLoop& loop, QtDevice& device, QWidget* parent)
    : QWidget(parent), assets_(assets), loop_(loop), device_(device), renderer_(assets) {
    setMinimumSize(kStageWidth / 4, kStageHeight / 4);
    resize(kStageWidth, kStageHeight);
    // Without tracking, Qt sends move events only while a button is down, and the hover cursor
    // would not change.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the region
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(kFrameMillis);
    connect(&frameTimer_, &QTimer::timeout, this, &GameWindow::Frame);
    // Work outside the loop (a socket's message, a widget timer, a signal from a backend) may change the
    // tree too: any event but the frame timer's and the window's own painting makes the next frame look.
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    // Qt's raster painter splits large fills over the global thread pool and waits for them; for the small
    // pieces a frame repaints the hand-offs cost more than they save (more so on a busy machine), so one
    // helper thread is kept.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

GameWindow::~GameWindow() = default;

void GameWindow::StartFrames() {
    idleFrames_ = 0;
    frameTimer_.start(kFrameMillis);
}

void GameWindow::StopFrames() {
    frameTimer_.stop();
}

// A null root is allowed: frames still tick the loop, and paintEvent stops after the background.
void GameWindow::SetStage(Element::Ptr root) {
    stage_ = std::move(root);
    renderer_.ForgetScan();
    Touched();
    update();
}

// The tick comes first so that its changes are drawn in the same frame. Layout and PrepareRenderer
// must come before the scan, which has to see the state that the paint will use.
void GameWindow::Frame() {
    if (beforeTick_) beforeTick_();
    loop_.Tick();
    // A field hidden or removed by the tick ends its edit.
    if (editor_ && editor_->isVisible()) {
        auto field = editing_.lock();
        if (!field || !field->ActiveInHierarchy() || !field->input) EndEdit(true);
    }
    PlaceEditor();
    if (!stage_) return;
    // Nothing ran that could change the tree, no input came and nothing plays by the clock: nothing to draw.
    if (!touched_ && seenChanges_ == loop_.Changes() && !renderer_.Animating()) return Pace(true);
    // Cleared before the layout and paint, so that something arriving during them still counts for
    // the next frame.
    touched_ = false;
    seenChanges_ = loop_.Changes();
    ArrangeLayout(*stage_, Rect{0, 0, float(kStageWidth), float(kStageHeight)}, &renderer_);
    PrepareRenderer();
    const ElementRenderer::Damage damage = renderer_.Scan(*stage_, StageRect());
    Pace(damage.None());
    if (damage.None()) return;
    const QRegion region = ElementRenderer::DamageRegion(damage, StageToWindow(), rect());
    // Past half the window one repaint of it all costs less than many pieces.
    qint64 area = 0;
    // The rectangles of a QRegion don't overlap, so their areas add up to the region's. In a 1000
    // by 600 window, anything above 300000 pixels repaints the whole.
    for (const QRect& r : region) area += qint64(r.width()) * r.height();
    // Painted now, within the frame.
    if (damage.all || area * 2 > qint64(width()) * height()) {
        repaint();
    } else {
        repaint(region);
    }
}

// Slows the timer after kIdleAfterFrames idle frames in a row; one frame with something to draw
// restores the full rate.
void GameWindow::Pace(bool idle) {
    idleFrames_ = idle ? idleFrames_ + 1 : 0;
    if (!frameTimer_.isActive()) return;
    int want = kFrameMillis;
    if (idleFrames_ >= kIdleAfterFrames) {
        want = kIdleFrameMillis;
        // A negative due time leaves the full idle interval. Otherwise the wait is rounded up so
        // the frame doesn't come early: due in 0.0405 s gives 41 ms, before the clamp. Overdue
        // work gives a negative wait, which the clamp raises to kFrameMillis. The clamp needs
        // kFrameMillis to be no greater than kIdleFrameMillis.
        if (const double due = loop_.NextDueTime(); due >= 0)
            want = std::clamp(static_cast<int>(std::ceil((due - loop_.Now()) * 1000)), kFrameMillis, want);
    }
    // Setting the interval of a running QTimer restarts its wait, so it is set only when it
    // differs.
    if (frameTimer_.interval() != want) frameTimer_.setInterval(want);
}

// Hands the renderer raw pointers taken from weak references, so it runs again before each scan
// and each paint; a destroyed element becomes null. A button stops being shown as pressed once the
// press has become a drag.
void GameWindow::PrepareRenderer() {
    renderer_.SetTime(loop_.Now());
    auto editing = editing_.lock();
    renderer_.SetEditing(editor_ && editor_->isVisible() ? editing.get() : nullptr);
    renderer_.SetPressed(
        drag_ && drag_->kind == Drag::Kind::Button && !drag_->moved ? drag_->target.lock().get() : nullptr);
}

// Fits the stage into the window at one scale for both axes and centres it, leaving bars on the
// longer side. A window twice the stage's width and of equal height gives k = 1, ox = half the
// stage width and oy = 0.
QTransform GameWindow::StageToWindow() const {
    const qreal k = std::min(width() / qreal(kStageWidth), height() / qreal(kStageHeight));
    const qreal ox = (width() - kStageWidth * k) / 2, oy = (height() - kStageHeight * k) / 2;
    QTransform t;
    // Qt applies the later call to a point first: it is scaled, then shifted by an offset in
    // window pixels. Swapping the two would scale the offset as well.
    t.translate(ox, oy);
    t.scale(k, k);
    return t;
}

// Points in the bars are not clamped and map outside the stage, to negative coordinates on the
// left and top.
QPointF GameWindow::ToStage(QPointF windowPoint) const {
    return StageToWindow().inverted().map(windowPoint);
}

// The grab goes through paintEvent, so it adds to paints_, and it includes child widgets such as
// an open editor.
QImage GameWindow::Capture() {
    return grab().toImage();
}

void GameWindow::paintEvent(QPaintEvent* ev) {
    ++paints_;
    QPainter p(this);
    const QRegion& region = ev->region();
    const bool whole = region.rectCount() == 1 && region.boundingRect().contains(rect());
    // Covers the bars too. Qt clips painting to the event's region, so filling the bounding
    // rectangle leaves the pixels between its pieces alone.
    p.fillRect(region.boundingRect(), QColor(8, 10, 12));
    if (!stage_) return;
    // Lists and scroll positions are laid out with the fonts they are drawn with (again here, for a picture
    // taken of a tree changed since the last frame).
    ArrangeLayout(*stage_, Rect{0, 0, float(kStageWidth), float(kStageHeight)}, &renderer_);
    p.setTransform(StageToWindow());
    // Set after the transform, so the clip is in stage units; it keeps elements that reach past
    // the stage out of the bars.
    p.setClipRect(StageRect());
    PrepareRenderer();
    renderer_.Render(p, *stage_, StageRect(), whole ? nullptr : &region);
}

// Climbs from the hit element to the nearest one that takes input, itself included, so a press on
// a label inside a button finds the button. Whether that control is interactable is left to the
// callers.
Element* GameWindow::InputTarget(Element* hit) const {
    for (Element* e = hit; e; e = e->parent()) {
        if (e->button || e->slider || e->input || e->scroll) return e;
    }
    return nullptr;
}

void GameWindow::mousePressEvent(QMouseEvent* ev) {
    if (!stage_ || ev->button() != Qt::LeftButton) return;
    Touched();
    setFocus();
    const QPointF pt = ToStage(ev->position());
    auto hit = renderer_.HitTest(*stage_, StageRect(), pt);
    Element* target = InputTarget(hit.element);
    drag_ = std::make_unique<Drag>();
    drag_->start = drag_->last = pt;
    // The setFocus above may already have ended the edit through the editor's loss of focus.
    // EndEdit returns at once when the editor is hidden, so the field is still told only once.
    if (editor_ && editor_->isVisible() && target != editing_.lock().get()) EndEdit(true);
    if (!target) return;
    // Starts at the target itself, so a press on a bare scroll view finds that view, and a press
    // on a button in a list finds the list.
    for (Element* e = target; e; e = e->parent()) {
        if (e->scroll) {
            drag_->scrollView = WeakOf(e);
            break;
        }
    }
    drag_->target = WeakOf(target);
    // A slider jumps to the pressed point at once, without waiting for a drag. One that is not
    // interactable gets no kind from this branch, but dragging it can still scroll the view around
    // it.
    if (target->slider && target->slider->interactable) {
        drag_->kind = Drag::Kind::Slider;
        SetSliderFromPoint(target, renderer_.Locate(*stage_, StageRect(), target), pt);
    } else if (target->button) {
        drag_->kind = Drag::Kind::Button;
    } else if (target->input) {
        drag_->kind = Drag::Kind::Input;
    } else if (target->scroll) {
        drag_->kind = Drag::Kind::Scroll;
    }
}

void GameWindow::mouseMoveEvent(QMouseEvent* ev) {
    if (!stage_) return;
    const QPointF pt = ToStage(ev->position());
    if (!drag_ || !(ev->buttons() & Qt::LeftButton)) {
        auto hit = renderer_.HitTest(*stage_, StageRect(), pt);
        Element* t = InputTarget(hit.element);
        const bool clickable = t && ((t->button && t->button->interactable) || t->input || t->slider);
        setCursor(clickable ? (t->input ? Qt::IBeamCursor : Qt::PointingHandCursor) : Qt::ArrowCursor);
        return;
    }
    Touched();
    const QPointF delta = pt - drag_->last;
    // The distance is measured from the press, not from the last move: 6 across and 8 down is
    // exactly 10 and still a click, while 7 and 8 is about 10.6 and a drag.
    if (!drag_->moved && QLineF(drag_->start, pt).length() > kDragThreshold) drag_->moved = true;
    auto target = drag_->target.lock();
    // Tested before the scroll case, so a live slider keeps the drag however far the pointer goes.
    if (drag_->kind == Drag::Kind::Slider && target && target->ActiveInHierarchy()) {
        SetSliderFromPoint(target.get(), renderer_.Locate(*stage_, StageRect(), target.get()), pt);
    } else if (drag_->moved) {
        if (auto view = drag_->scrollView.lock()) {
            drag_->kind = Drag::Kind::Scroll;
            // Only the movement since the last event is applied, so the content doesn't jump by
            // the distance spent reaching the threshold.
            ScrollBy(view.get(), delta);
        }
    }
    drag_->last = pt;
}

void GameWindow::mouseReleaseEvent(QMouseEvent* ev) {
    if (!stage_ || ev->button() != Qt::LeftButton || !drag_) return;
    Touched();
    const QPointF pt = ToStage(ev->position());
    // Taken out first, so the press is over whichever return is taken below.
    std::unique_ptr<Drag> drag = std::move(drag_);
    auto target = drag->target.lock();
    if (drag->moved) {
        auto view = drag->scrollView.lock();
        if (view && view->scroll && view->scroll->onSwipe && view->ActiveInHierarchy()) {
            const QPointF moved = pt - drag->start;
            loop_.Post([fn = view->scroll->onSwipe, moved] {
                // The swipe is the whole way from press to release, with y flipped to point up: a
                // release 100 units higher on the stage passes y = 100.
                fn(Vec2{float(moved.x()), float(-moved.y())});
            });
        }
    }
    if (!target || drag->moved || !target->ActiveInHierarchy()) return;
    auto hit = renderer_.HitTest(*stage_, StageRect(), pt);
    // A click counts only if the release lands on the control that was pressed; sliding off a
    // button within the threshold cancels it.
    if (InputTarget(hit.element) != target.get()) return;
    if (drag->kind == Drag::Kind::Button && target->button && target->button->interactable) {
        // A copy of the callback is posted, so it doesn't depend on the element still existing
        // when it runs.
        if (auto fn = target->button->onClick) loop_.Post(std::move(fn));
    } else if (drag->kind == Drag::Kind::Input && target->input && target->input->interactable) {
        BeginEdit(target.get());
    }
}

void GameWindow::wheelEvent(QWheelEvent* ev) {
    if (!stage_) return;
    auto hit = renderer_.HitTest(*stage_, StageRect(), ToStage(ev->position()));
    for (Element* e = hit.element; e; e = e->parent()) {
        if (e->scroll) {
            const QPoint d = ev->angleDelta();
            // A common wheel notch reports 120, which moves the content by 60 stage units.
            ScrollBy(e, QPointF(d.x(), d.y()) * kWheelStep);
            return;
        }
    }
}

// Sees the whole application's events as well as those of the two editors. Returning true keeps an
// event from its receiver.
bool GameWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!touched_) {
        switch (event->type()) {
            case QEvent::Timer:
                if (watched != &frameTimer_) Touched();
                break;
            // Counting paint events would make each repaint cause another layout and scan.
            case QEvent::Paint:
            case QEvent::UpdateRequest:
            case QEvent::UpdateLater:
                break;
            default:
                Touched();
        }
        // Woken from the slow idle rate: the next frame comes at the full rate.
        if (touched_ && idleFrames_ >= kIdleAfterFrames) {
            idleFrames_ = 0;
            if (frameTimer_.isActive()) frameTimer_.setInterval(kFrameMillis);
        }
    }
    if (watched == editor_ && TabKey(event)) return true;
    if (watched == editor_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape doesn't restore the old text: OnEdited has already stored what was typed, and
        // onEndEdit is still posted.
        EndEdit(true);
        setFocus();
        return true;
    }
    // A multi-line field has no "editing finished" of its own: leaving it ends the edit.
    if (watched == multi_ && editor_ == multi_ && event->type() == QEvent::FocusOut) EndEdit(true);
    return QWidget::eventFilter(watched, event);
}

void GameWindow::resizeEvent(QResizeEvent* ev) {
    QWidget::resizeEvent(ev);
    Touched();
    PlaceEditor();
}

// Works in the slider's own coordinates, so scaled or turned sliders behave alike. With a range of
// 0 to 10 and a width of 200, a point 50 from the left edge gives 0.25, then 2.5, and 3 if
// wholeNumbers is set.
void GameWindow::SetSliderFromPoint(Element* e, const ElementRenderer::Placement& at, QPointF pt) {
    if (!at.element || !e->slider) return;
    bool ok = false;
    const QPointF local = at.toStage.inverted(&ok).map(pt);
    if (!ok || at.rect.width() <= 0) return;
    auto& s = *e->slider;
    float f = static_cast<float>((local.x() - at.rect.x()) / at.rect.width());
    f = std::clamp(f, 0.0f, 1.0f);
    float v = s.minValue + f * (s.maxValue - s.minValue);
    if (s.wholeNumbers) v = std::round(v);
    // Dragging within one whole-number step, or past an end already reached, posts no callback.
    if (v == s.value) return;
    Touched();
    s.value = v;
    if (s.onValueChanged) loop_.Post([fn = s.onValueChanged, v] { fn(v); });
}

// Moves the content by a distance in stage units, then corrects its position so that it stays
// within the view, and stores the result as normalizedPosition.
void GameWindow::ScrollBy(Element* view, QPointF delta) {
    if (!view->scroll) return;
    Touched();
    auto& sv = *view->scroll;
    Element* content = sv.contentName.empty() ? view->Child(0) : view->Find(sv.contentName);
    if (!content || content == view) return;
    const auto at = renderer_.Locate(*stage_, StageRect(), view);
    if (!at.element) return;
    // Length of the transformed x axis, which is the view's scale on the stage even when it is
    // rotated. Dividing by it keeps the content level with the pointer.
    const qreal k = std::hypot(at.toStage.m11(), at.toStage.m12());
    const QPointF d = k > 0 ? delta / k : delta;
    const Rect viewRect{0, 0, static_cast<float>(at.rect.width()), static_cast<float>(at.rect.height())};
    if (sv.horizontal) content->position.x += static_cast<float>(d.x());
    // Position grows upwards while the rectangles and the pointer grow downwards, hence the
    // opposite sign to x.
    if (sv.vertical) content->position.y -= static_cast<float>(d.y());
    // Keep the content covering the view: no scrolling past either end.
    Rect r = ComputeRect(*content, viewRect);
    if (sv.vertical) {
        // The rectangle's y may run from -over to 0. With a view of 300 and content of 500, over
        // is 200: y = 20 is moved back to 0, y = -250 to -200, and y = -50 gives a normalized
        // position of 0.75, where 1 is the top. Content that fits takes the other branch, which
        // also avoids dividing by zero.
        const float over = r.height - viewRect.height;
        if (over <= 0) {
            content->position.y -= -r.y;  // pinned to the top
            sv.normalizedPosition.y = 1;
        } else {
            if (r.y > 0) content->position.y += r.y;
            if (r.y < -over) content->position.y -= (-over - r.y);
            // The corrections moved the content, so its rectangle is computed again before the
            // position is derived from it.
            r = ComputeRect(*content, viewRect);
            sv.normalizedPosition.y = std::clamp(1 - (-r.y) / over, 0.0f, 1.0f);
        }
    }
    if (sv.horizontal) {
        const float over = r.width - viewRect.width;
        if (over <= 0) {
            content->position.x -= r.x;
            // Horizontally 0 is the left end and 1 the right, unlike the vertical axis, which
            // starts at 1.
            sv.normalizedPosition.x = 0;
        } else {
            if (r.x > 0) content->position.x -= r.x;
            if (r.x < -over) content->position.x += (-over - r.x);
            r = ComputeRect(*content, viewRect);
            sv.normalizedPosition.x = std::clamp((-r.x) / over, 0.0f, 1.0f);
        }
    }
}

void GameWindow::OnEdited(const QString& raw) {
    // QPlainTextEdit reports changes made by code as well as by typing; without this guard,
    // loading or shortening a text would come back here as an edit.
    if (settingText_) return;
    Touched();
    auto f = editing_.lock();
    if (!f || !f->input) return;
    QString text = raw;
    // A limit of zero or less means no limit. Text is cut at the end, so typing in the middle of a
    // full field pushes out its last character.
    if (f->input->characterLimit > 0 && CodePointCount(text) > f->input->characterLimit) {
        text = TruncateCodePoints(text, f->input->characterLimit);
        settingText_ = true;
        if (editor_ == line_) {
            // setText puts the cursor at the end, so its place is kept and limited to the shorter
            // text.
            const int cursor = std::min(line_->cursorPosition(), static_cast<int>(text.size()));
            line_->setText(text);
            line_->setCursorPosition(cursor);
        } else if (multi_) {
            multi_->setPlainText(text);
            multi_->moveCursor(QTextCursor::End);
        }
        settingText_ = false;
    }
    f->input->text = text.toStdString();
    if (auto fn = f->input->onValueChanged) loop_.Post([fn, v = f->input->text] { fn(v); });
}

// Both editors are made once, as children of the window, and reused for later fields, so settings
// that depend on the field have to be set again on each edit.
void GameWindow::BeginEdit(Element* field) {
    if (!field->input) return;
    Touched();
    // The field being edited has the focus ring: a blue that no field or frame of the layouts uses.
    static const QString kStyle = QStringLiteral(
        "background: rgba(255,255,255,245); color: #1d1d1d; border: 3px solid #2f8cff; border-radius: 6px;"
        " padding: 0 5px; selection-background-color: #e0b13a;");
    if (!line_) {
        line_ = new QLineEdit(this);
        line_->hide();
        line_->setFrame(false);
        line_->setAttribute(Qt::WA_InputMethodEnabled, true);
        line_->setStyleSheet(QStringLiteral("QLineEdit { ") + kStyle + QStringLiteral(" }"));
        connect(line_, &QLineEdit::textEdited, this, &GameWindow::OnEdited);
        connect(line_, &QLineEdit::returnPressed, this, [this] {
            EndEdit(true);
            setFocus();
            // Enter in a field also confirms its popup, as Enter outside the fields does.
            if (keyHandler_) keyHandler_(KeyEvent{Key::Enter});
        });
        connect(line_, &QLineEdit::editingFinished, this, [this] {
            // Also fires after Return, but by then the edit has ended and EndEdit finds the editor
            // hidden.
            if (editor_ == line_ && !line_->hasFocus()) EndEdit(true);
        });
        line_->installEventFilter(this);
    }
    if (!multi_) {
        multi_ = new QPlainTextEdit(this);
        multi_->hide();
        multi_->setFrameShape(QFrame::NoFrame);
        multi_->setAttribute(Qt::WA_InputMethodEnabled, true);
        multi_->setStyleSheet(QStringLiteral("QPlainTextEdit { ") + kStyle + QStringLiteral(" }"));
        connect(multi_, &QPlainTextEdit::textChanged, this, [this] {
            if (multi_) OnEdited(multi_->toPlainText());
        });
        multi_->installEventFilter(this);
    }
    // Must run before editing_ changes, so that onEndEdit goes to the field being left.
    if (editing_.lock().get() != field) EndEdit(true);
    editing_ = WeakOf(field);
    const auto& in = *field->input;
    const Qt::InputMethodHints hints = in.content == InputContent::Email ? Qt::ImhEmailCharactersOnly
                                       : in.content == InputContent::Password
                                           ? Qt::ImhHiddenText | Qt::ImhNoPredictiveText
                                       : in.content == InputContent::Integer ? Qt::ImhDigitsOnly
                                                                             : Qt::ImhNone;
    settingText_ = true;
    // A password uses the single-line editor even if marked multi-line, because only QLineEdit can
    // mask its text.
    if (in.multiLine && in.content != InputContent::Password) {
        editor_ = multi_;
        multi_->setInputMethodHints(hints);
        multi_->setPlaceholderText(QString::fromStdString(in.placeholder));
        multi_->setPlainText(QString::fromStdString(in.text));
        multi_->selectAll();
    } else {
        editor_ = line_;
        line_->setEchoMode(in.content == InputContent::Password ? QLineEdit::Password : QLineEdit::Normal);
        line_->setValidator(nullptr);
        if (in.content == InputContent::Integer) {
            // The pattern also accepts an empty text and a lone minus, so callbacks of an integer
            // field must cope with both.
            line_->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?[0-9]*$")), line_));
        }
        line_->setInputMethodHints(hints);
        line_->setPlaceholderText(QString::fromStdString(in.placeholder));
        line_->setText(QString::fromStdString(in.text));
        line_->selectAll();
    }
    settingText_ = false;
    PlaceEditor();
    editor_->show();
    editor_->setFocus();
}

// A visible editor_ is what marks an open edit. The text needs no copying here, since OnEdited
// stores it in the field on every change.
void GameWindow::EndEdit(bool notify) {
    if (!editor_ || !editor_->isVisible()) return;
    Touched();
    auto field = editing_.lock();
    // Cleared before hiding: a focused editor loses its focus when hidden, which can lead back
    // into this method, and a field still set would get onEndEdit twice.
    editing_.reset();
    editor_->hide();
    if (notify && field && field->input) {
        if (auto fn = field->input->onEndEdit) loop_.Post([fn, v = field->input->text] { fn(v); });
    }
}

// Called on every frame, since scrolling or layout may move the field under an open editor.
void GameWindow::PlaceEditor() {
    if (!editor_ || !editor_->isVisible() || !stage_) return;
    auto field = editing_.lock();
    if (!field) return;
    const auto at = renderer_.Locate(*stage_, StageRect(), field.get());
    if (!at.element) return;
    // Qt applies the left transform first: field to stage, then stage to window.
    const QTransform toWindow = at.toStage * StageToWindow();
    const QRect r = toWindow.mapRect(at.rect).toAlignedRect();
    if (editor_->geometry() != r) editor_->setGeometry(r);
    QFont f = renderer_.InputFont(*field);
    const qreal k = std::hypot(toWindow.m11(), toWindow.m12());
    // The font follows the field's scale but stays readable: 24 at half scale becomes 12, while 10
    // would become 5 and is raised to 8.
    f.setPixelSize(std::max(8, static_cast<int>(std::lround(f.pixelSize() * k))));
    if (editor_->font() != f) editor_->setFont(f);
}

}  // namespace mirvo
