#pragma once

#include <QColor>
#include <QFont>

class QApplication;

// Design tokens of the desktop program: every colour, radius, spacing and text size the widget kit
// and the screens use comes from here. No other file spells a colour.
namespace ui::tokens {

// Colours (ARGB).
inline constexpr QRgb Background = 0xFFF5F5F5;
inline constexpr QRgb Surface = 0xFFFFFFFF;
inline constexpr QRgb SurfaceVariant = 0xFFEEEEEE; // chips, comment boxes, pressed fills
inline constexpr QRgb OnSurface = 0xFF212121;
inline constexpr QRgb SecondaryText = 0xFF616161;
inline constexpr QRgb Outline = 0xFFBDBDBD;
inline constexpr QRgb Primary = 0xFF212121;
inline constexpr QRgb OnPrimary = 0xFFFFFFFF;
inline constexpr QRgb Success = 0xFF2E7D32;
inline constexpr QRgb Error = 0xFFC62828;
inline constexpr QRgb Shadow = 0x24000000;     // soft drop shadow under raised surfaces
inline constexpr QRgb Overlay = 0x14000000;    // hover veil over any surface
inline constexpr QRgb Scrim = 0x66000000;      // behind modal content
inline constexpr QRgb FocusRing = 0xFF1565C0;  // the keyboard focus: stands out on light and dark fills
inline constexpr QRgb Link = 0xFF1565C0;       // a text that acts when clicked, underlined as well
inline constexpr QRgb SearchMark = 0xFFFFE082; // behind the words a search matched; body text stays legible
inline constexpr int FocusRingWidth = 2;
inline constexpr qreal DisabledOpacity = 0.38;

// Corner radii.
inline constexpr int RadiusCard = 12;
inline constexpr int RadiusField = 8;
inline constexpr int RadiusChip = 8;
inline constexpr int RadiusPill = 20;

// Spacing steps.
inline constexpr int SpaceXS = 4;
inline constexpr int SpaceS = 8;
inline constexpr int SpaceM = 16;
inline constexpr int SpaceL = 24;

// The width a screen's content column keeps between, however wide the window.
inline constexpr int ContentMinWidth = 316;
inline constexpr int ContentMaxWidth = 1420;

// Type scale, in pixels.
inline constexpr int TextSmall = 12;
inline constexpr int TextBody = 14;
inline constexpr int TextTitle = 16;
inline constexpr int TextHeadline = 22;

// Durations of the kit's transitions, in milliseconds.
inline constexpr int DurationShort = 150;
inline constexpr int DurationMedium = 250;

} // namespace ui::tokens

namespace ui {

inline QColor color(QRgb token) {
    return QColor::fromRgba(token);
}

// Linear blend of two colours, t in [0, 1].
QColor mix(const QColor& from, const QColor& to, qreal t);

// The text font at one step of the type scale; headings pass bold.
QFont textFont(int pixelSize, bool bold = false);

// Applies the look to the whole program: application font (with the colour emoji font as fallback) and
// palette, and the kit's accessibility interfaces. The icon font is set up by the first icon drawn (see
// Icon), after a window's first frame is under way rather than before it. Call once after the QApplication
// exists.
void applyTheme(QApplication& app);

} // namespace ui
