#pragma once

#include <QWidget>

namespace ui {
class NavigationStack;
}

// Where screens open. The main window's root holds one navigation stack (the top-level stack, whose first
// page is the main layout); each tab of the layout has a stack of its own inside it. A screen opened
// "over the window" goes on the top-level stack and covers the tab bar; one opened "on the nearest stack"
// goes on the closest stack around the widget that opens it. Dialogs count as part of the widget that
// opened them (their parent), so the helpers work from inside a dialog as well.
namespace navigation {

// The outermost stack around `widget` (the widget itself included), or nullptr.
ui::NavigationStack* topLevelStack(const QWidget* widget);
// The closest stack around `widget` (the widget itself excluded), or nullptr.
ui::NavigationStack* nearestStack(const QWidget* widget);

// Push `screen` with a scale transition; the stack takes ownership. Without a stack the screen is deleted
// and false is returned.
bool openOverWindow(const QWidget* from, QWidget* screen);
bool openOnNearestStack(const QWidget* from, QWidget* screen);

// Closes `screen`, opened on a stack, by popping the nearest stack around it.
void closeScreen(const QWidget* screen);
// Pops the nearest stack of `from` until only its first screen is left.
void backToFirstScreen(const QWidget* from);

} // namespace navigation
