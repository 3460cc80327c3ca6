/*
 * Finds elements by name and works them through their own handlers, as a tap or typing would. The
 * helpers that act return false without doing anything when the element is missing, hidden or
 * disabled, so a task can simply try again on a later frame.
 */
#include "Task.h"

namespace mirvo::bot {

bool IsShown(UIView& view, const std::string& element) {
    Element* e = view.Find(element);
    return e && e->ActiveInHierarchy();
}

bool TapElement(Element* e) {
    if (!e || !e->ActiveInHierarchy() || !e->button || !e->button->interactable || !e->button->onClick)
        return false;
    auto onClick = e->button->onClick;  // the handler may replace itself
    onClick();
    return true;
}

bool Tap(UIView& view, const std::string& button) {
    return TapElement(view.Find(button));
}

Element* Inside(UIView& view, const std::string& parent, const std::string& name) {
    Element* p = view.Find(parent);
    return p ? p->Find(name) : nullptr;
}

bool Type(UIView& view, const std::string& field, const std::string& text) {
    Element* e = view.Find(field);
    if (!e || !e->ActiveInHierarchy() || !e->input || !e->input->interactable) return false;
    e->input->text = text;
    // The change handler runs before the end-of-edit handler, the order in which a user's typing
    // would raise them.
    if (e->input->onValueChanged) e->input->onValueChanged(text);
    if (e->input->onEndEdit) e->input->onEndEdit(text);
    return true;
}

}  // namespace mirvo::bot
