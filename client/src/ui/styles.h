#pragma once

#include <QColor>

// One typed style per widget kind of the kit. defaults() builds each from the design tokens; a screen
// that needs a variant copies the default and changes fields, never spelling colours itself.
namespace ui {

struct TextFieldStyle {
    QColor outline, outlineHover, focused, error, label, text, hint, icon;
    int radius, borderWidth, focusedBorderWidth;
    int paddingH, paddingV, iconSize, iconGap;
    int labelSize, textSize, errorSize;
    static TextFieldStyle defaults();
};

enum class ButtonKind { Text, Outlined, Raised, FilledPill, OutlinedPill };

struct ButtonStyle {
    QColor fill, text, border, hover, shadow, focusRing;
    int radius, height, paddingH, iconSize, iconGap, textSize, borderWidth;
    bool bold, raised;
    static ButtonStyle defaults(ButtonKind kind);
};

struct IconButtonStyle {
    QColor icon, hover, fill, shadow;
    int size, iconSize, radius;
    bool floating;
    static IconButtonStyle defaults();
    static IconButtonStyle floatingAction(); // the round add button over lists
};

struct ChipStyle {
    QColor fill, selectedFill, text, selectedText, hover;
    int radius, height, paddingH, textSize, iconSize;
    bool bold;
    static ChipStyle defaults();
};

struct CardStyle {
    QColor fill, shadow, border;
    int radius, padding, elevation;
    static CardStyle defaults();
};

struct AppBarStyle {
    QColor fill, divider, title;
    int height, paddingH, titleSize, spacing;
    static AppBarStyle defaults();
};

struct NavBarStyle {
    QColor fill, divider, selected, unselected, hover;
    int height, iconSize, labelSize;
    static NavBarStyle defaults();
};

struct SpinnerStyle {
    QColor arc, track;
    int size, stroke, periodMs;
    static SpinnerStyle defaults();
};

struct MessageBarStyle {
    QColor success, error, text, shadow;
    int radius, paddingH, paddingV, bottomMargin, textSize, durationMs;
    static MessageBarStyle defaults();
};

struct SwitchStyle {
    QColor trackOn, trackOff, thumbOn, thumbOff, border;
    int width, height;
    static SwitchStyle defaults();
};

struct StateViewStyle {
    QColor text, errorText, backdrop;
    int textSize, spacing, maxTextWidth;
    static StateViewStyle defaults();
};

struct DialogStyle {
    QColor fill, title, content;
    QColor destructive; // the label of an action that destroys something ("Delete")
    int padding, titleSize, contentSize, spacing;
    static DialogStyle defaults();
};

} // namespace ui
