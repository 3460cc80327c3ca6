// The window's keys: key events to the core's keyboard router, Escape as the back key, Tab between fields.

#include <QKeyEvent>

#include <vector>

#include "mirvo/platform/qt/GameWindow.h"

namespace mirvo {
namespace {

Key ToKey(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (qtKey - Qt::Key_0));
    switch (qtKey) {
        case Qt::Key_Space:
            return Key::Space;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Key::Enter;
        case Qt::Key_Escape:
        case Qt::Key_Back:
            return Key::Escape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return Key::Tab;
        case Qt::Key_Left:
            return Key::Left;
        case Qt::Key_Right:
            return Key::Right;
        case Qt::Key_Up:
            return Key::Up;
        case Qt::Key_Down:
            return Key::Down;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return Key::Alt;
        default:
            return Key::Other;
    }
}

}  // namespace

bool GameWindow::ForwardKey(const QKeyEvent& ev, bool down) {
    const Key key = ToKey(ev.key());
    // Shortcuts of the desktop (Ctrl, the system key) are not the game's.
    if (key == Key::Other || (ev.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    if (!keyHandler_) return false;
    return keyHandler_(KeyEvent{key, down, ev.isAutoRepeat()});
}

void GameWindow::keyPressEvent(QKeyEvent* ev) {
    if (ForwardKey(*ev, true)) return;
    if (ev->key() == Qt::Key_Escape || ev->key() == Qt::Key_Back) {
        device_.PressBack();
        return;
    }
    QWidget::keyPressEvent(ev);
}

void GameWindow::keyReleaseEvent(QKeyEvent* ev) {
    if (!ForwardKey(*ev, false)) QWidget::keyReleaseEvent(ev);
}

void GameWindow::focusOutEvent(QFocusEvent* ev) {
    // A key let go elsewhere never reaches the window: the hint key counts as released.
    if (keyHandler_) keyHandler_(KeyEvent{Key::Alt, false});
    QWidget::focusOutEvent(ev);
}

bool GameWindow::event(QEvent* ev) {
    if (TabKey(ev)) return true;
    return QWidget::event(ev);
}

bool GameWindow::TabKey(QEvent* ev) {
    // Tab and Shift+Tab, in the window or in a field's editor, move between the tree's text fields.
    if (ev->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(ev);
    if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) return false;
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    FocusNextField(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
    return true;
}

bool GameWindow::FocusNextField(bool backwards) {
    if (!stage_) return false;
    // The fields a tap would reach, in the tree's order.
    std::vector<Element*> fields;
    stage_->ForEach([&](Element& e) {
        if (!e.input || !e.input->interactable || !e.ActiveInHierarchy()) return;
        const auto at = renderer_.Locate(*stage_, StageRect(), &e);
        if (!at.element) return;
        const QPointF centre = at.toStage.map(at.rect.center());
        if (InputTarget(renderer_.HitTest(*stage_, StageRect(), centre).element) == &e) fields.push_back(&e);
    });
    if (fields.empty()) return false;
    auto editing = editor_ && editor_->isVisible() ? editing_.lock() : nullptr;
    std::size_t at = backwards ? fields.size() - 1 : 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] != editing.get()) continue;
        at = backwards ? (i + fields.size() - 1) % fields.size() : (i + 1) % fields.size();
        break;
    }
    BeginEdit(fields[at]);
    return true;
}

}  // namespace mirvo
