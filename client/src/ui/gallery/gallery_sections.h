#pragma once

class QWidget;

// Builders of the gallery's sections, one per widget family, each a titled block of examples.
namespace gallery {

QWidget* textFieldSection();
QWidget* buttonSection();
QWidget* chipAndCardSection();
QWidget* progressSection();
QWidget* dialogSection();
QWidget* markdownSection();
QWidget* navigationSection();
// The loading, empty, error and content states screens load into.
QWidget* stateViewSection();
// The text roles and the flow layout that wraps chips.
QWidget* textSection();
// A long list whose items are built as it scrolls.
QWidget* lazyColumnSection();

// Puts a widget in its hover look, as if the pointer rested on it.
void showHovered(QWidget* widget);

} // namespace gallery
