#pragma once

#include <QString>

class QLayout;
class QWidget;

namespace gallery {

// A card with a bold heading over `content`.
QWidget* section(const QString& title, QLayout* content);
// A small grey caption naming a state ("rest", "hover"...).
QWidget* caption(const QString& text);

} // namespace gallery
