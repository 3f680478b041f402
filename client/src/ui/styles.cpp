/*
 * Fills the default look of each widget kind from the theme's design tokens: colours are looked up
 * through color(), while sizes come from shared tokens or fixed numbers. Each function builds a
 * plain struct and returns it by value, so a caller may change its copy without touching other
 * widgets. The structs give their numbers no initial value, so a field added to one must also be
 * set here, or it holds garbage. Colours are read at the moment of the call, and a stored style
 * keeps them until it is replaced.
 */
#include "ui/styles.h"

#include "ui/theme.h"

namespace ui {
using namespace tokens;

TextFieldStyle TextFieldStyle::defaults() {
    TextFieldStyle s;
    s.outline = color(Outline);
    s.outlineHover = color(SecondaryText);
    s.focused = color(Primary);
    s.error = color(Error);
    s.label = color(SecondaryText);
    s.text = color(OnSurface);
    s.hint = color(SecondaryText);
    s.icon = color(SecondaryText);
    s.radius = RadiusField;
    s.borderWidth = 1;
    // TextField blends from borderWidth to this width as focus arrives, and insets its box by half
    // of it.
    s.focusedBorderWidth = 2;
    s.paddingH = SpaceM - SpaceXS;
    s.paddingV = SpaceS + SpaceXS;
    s.iconSize = 20;
    s.iconGap = SpaceM - SpaceXS;
    s.labelSize = TextSmall;
    s.textSize = TextBody;
    s.errorSize = TextSmall;
    return s;
}

// Starts from a base shared by the kinds, a flat button without fill or visible border, and then
// overrides only what sets the kind apart. A kind without a case in the switch would get that base
// unchanged.
ButtonStyle ButtonStyle::defaults(ButtonKind kind) {
    ButtonStyle s;
    s.fill = Qt::transparent;
    s.text = color(OnSurface);
    // The border is switched off by colour, not by width: borderWidth stays 1 for every kind, and
    // the outlined kinds only supply a colour.
    s.border = Qt::transparent;
    s.hover = color(Overlay);
    s.shadow = color(Shadow);
    s.focusRing = color(FocusRing);
    s.radius = RadiusField;
    s.height = 36;
    s.paddingH = SpaceM;
    s.iconSize = 18;
    s.iconGap = SpaceS;
    s.textSize = TextBody;
    s.borderWidth = 1;
    s.bold = true;
    s.raised = false;
    switch (kind) {
    case ButtonKind::Text:
        s.paddingH = SpaceS + SpaceXS;
        break;
    case ButtonKind::Outlined:
        s.border = color(Outline);
        break;
    case ButtonKind::Raised:
        s.fill = color(Primary);
        s.text = color(OnPrimary);
        s.radius = RadiusPill;
        s.paddingH = SpaceL;
        s.raised = true;
        break;
    case ButtonKind::FilledPill:
        s.fill = color(Primary);
        s.text = color(OnPrimary);
        s.radius = RadiusPill;
        s.paddingH = SpaceM + SpaceXS;
        break;
    case ButtonKind::OutlinedPill:
        s.fill = color(Surface);
        s.border = color(Outline);
        s.radius = RadiusPill;
        s.paddingH = SpaceM + SpaceXS;
        break;
    }
    return s;
}

IconButtonStyle IconButtonStyle::defaults() {
    IconButtonStyle s;
    s.icon = color(OnSurface);
    s.hover = color(Overlay);
    s.fill = Qt::transparent;
    s.shadow = color(Shadow);
    s.size = 32;
    s.iconSize = 20;
    // Half of size, which turns the 32 pixel square into a circle. A variant that changes size has
    // to reconsider the radius too, as floatingAction() does.
    s.radius = 16;
    s.floating = false;
    return s;
}

// Takes the plain icon button and replaces its size, radius, icon and fill colours; the hover and
// shadow colours stay those of defaults().
IconButtonStyle IconButtonStyle::floatingAction() {
    IconButtonStyle s = defaults();
    s.icon = color(OnPrimary);
    s.fill = color(Primary);
    s.size = 56;
    s.iconSize = 28;
    s.radius = RadiusCard;
    s.floating = true;
    return s;
}

ChipStyle ChipStyle::defaults() {
    ChipStyle s;
    s.fill = color(SurfaceVariant);
    s.selectedFill = color(Primary);
    s.text = color(OnSurface);
    s.selectedText = color(OnPrimary);
    s.hover = color(Overlay);
    s.radius = RadiusChip;
    s.height = 24;
    s.paddingH = SpaceS + SpaceXS / 2;
    s.textSize = TextSmall;
    s.iconSize = 16;
    s.bold = true;
    return s;
}

CardStyle CardStyle::defaults() {
    CardStyle s;
    s.fill = color(Surface);
    s.shadow = color(Shadow);
    s.border = Qt::transparent;
    s.radius = RadiusCard;
    s.padding = SpaceM + SpaceXS / 2;
    s.elevation = 2;
    return s;
}

AppBarStyle AppBarStyle::defaults() {
    AppBarStyle s;
    s.fill = color(Surface);
    s.divider = color(SurfaceVariant);
    s.title = color(OnSurface);
    s.height = 60;
    s.paddingH = SpaceM + SpaceXS;
    s.titleSize = TextHeadline - 2;
    s.spacing = SpaceS + SpaceXS / 2;
    return s;
}

NavBarStyle NavBarStyle::defaults() {
    NavBarStyle s;
    s.fill = color(Surface);
    s.divider = color(SurfaceVariant);
    s.selected = color(OnSurface);
    s.unselected = color(SecondaryText);
    // Replaces the alpha of the token's colour instead of multiplying it. The field is a copy, so
    // other users of SecondaryText keep theirs.
    s.unselected.setAlphaF(0.75f);
    s.hover = color(Overlay);
    s.height = 68;
    s.iconSize = 24;
    s.labelSize = TextSmall;
    return s;
}

SpinnerStyle SpinnerStyle::defaults() {
    SpinnerStyle s;
    s.arc = ui::color(Primary);
    s.track = ui::color(SurfaceVariant);
    s.size = 36;
    s.stroke = 4;
    s.periodMs = 1200;
    return s;
}

MessageBarStyle MessageBarStyle::defaults() {
    MessageBarStyle s;
    s.success = color(Success);
    s.error = color(Error);
    // One text colour serves both the success and the error fill, so it has to be readable on
    // either.
    s.text = color(OnPrimary);
    s.shadow = color(Shadow);
    s.radius = RadiusField / 2;
    s.paddingH = SpaceM + SpaceXS;
    s.paddingV = SpaceS + SpaceXS;
    s.bottomMargin = SpaceM;
    s.textSize = TextBody;
    s.durationMs = 4000;
    return s;
}

SwitchStyle SwitchStyle::defaults() {
    SwitchStyle s;
    s.trackOn = color(Primary);
    s.trackOff = color(SurfaceVariant);
    s.thumbOn = color(OnPrimary);
    s.thumbOff = color(SecondaryText);
    s.border = color(Outline);
    s.width = 40;
    s.height = 22;
    return s;
}

StateViewStyle StateViewStyle::defaults() {
    StateViewStyle s;
    s.text = color(SecondaryText);
    s.errorText = color(OnSurface);
    s.backdrop = color(Scrim);
    s.textSize = TextBody;
    s.spacing = SpaceM;
    s.maxTextWidth = 420;
    return s;
}

DialogStyle DialogStyle::defaults() {
    DialogStyle s;
    s.fill = color(Surface);
    s.title = color(OnSurface);
    s.content = color(SecondaryText);
    s.destructive = color(Error);
    s.padding = SpaceL;
    s.titleSize = TextHeadline;
    s.contentSize = TextBody;
    s.spacing = SpaceM;
    return s;
}

} // namespace ui
