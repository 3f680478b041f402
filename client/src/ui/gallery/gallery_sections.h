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

// Puts a widget in its hover look, as if the pointer rested on it.
void showHovered(QWidget* widget);

} // namespace gallery
