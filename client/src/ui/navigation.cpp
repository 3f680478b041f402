/*
 * Finds a navigation stack by walking up from a widget through its parents, then pushes onto it or
 * pops it, keeping no state of its own. Both open functions go through pushOn(), which settles
 * ownership: the screen goes to the stack or is deleted at once, so after false the caller's
 * pointer must not be used.
 */
#include "ui/navigation.h"

#include "ui/navigation_stack.h"

namespace navigation {

namespace {

bool pushOn(ui::NavigationStack* stack, QWidget* screen) {
    if (!stack) {
        delete screen;
        return false;
    }
    stack->push(screen, ui::NavigationStack::Transition::Scale);
    return true;
}

} // namespace

ui::NavigationStack* topLevelStack(const QWidget* widget) {
    ui::NavigationStack* outermost = nullptr;
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<ui::NavigationStack*>(w))
            outermost = stack;
    return outermost;
}

ui::NavigationStack* nearestStack(const QWidget* widget) {
    return ui::NavigationStack::of(widget);
}

bool openOverWindow(const QWidget* from, QWidget* screen) {
    return pushOn(topLevelStack(from), screen);
}

bool openOnNearestStack(const QWidget* from, QWidget* screen) {
    return pushOn(nearestStack(from), screen);
}

void closeScreen(const QWidget* screen) {
    if (auto* stack = nearestStack(screen))
        stack->pop();
}

void backToFirstScreen(const QWidget* from) {
    if (auto* stack = nearestStack(from))
        stack->popToFirst();
}

} // namespace navigation
