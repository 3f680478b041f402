#pragma once

#include <QString>

class QKeyEvent;

namespace ui {

class BottomNavBar;

// What assistive technology (AT-SPI on Linux) learns about the kit's painted widgets. Qt's own
// interfaces already cover the widgets built on Qt controls (buttons, editors, dialogs); the painted
// ones get theirs from a factory that every such widget installs when it is constructed, so neither the
// program nor a test has to set anything up.
void installAccessibleFactory();

// The name of the action that removes a closable chip.
QString removeActionName();

// Enter or Return, on the main keys or the keypad: what activates the focused control besides Space.
bool isEnterKey(const QKeyEvent& event);

// Tells assistive technology that a tab bar item changed: its selection, or the keyboard focus moved
// onto it (`focused`). Cheap when no assistive technology listens.
void notifyNavItemChanged(BottomNavBar* bar, int index, bool focused);

} // namespace ui
