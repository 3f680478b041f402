/*
 * Turns a text role into a font and a colour through one table, lookOf, which roleFont and
 * roleColour both read, so labels and self-painted texts agree.
 */
#include "ui/text_role.h"

#include "ui/theme.h"

namespace ui {

namespace {

struct RoleLook {
    int size;
    bool bold;
    QRgb colour;
};

RoleLook lookOf(TextRole role) {
    switch (role) {
    case TextRole::Headline:
        // The steps are relative to the theme's type scale: a Headline is 16 + 2 = 18 pixels.
        return {tokens::TextTitle + 2, true, tokens::OnSurface};
    case TextRole::Title:
        return {tokens::TextTitle, true, tokens::OnSurface};
    case TextRole::Body:
        return {tokens::TextBody + 1, false, tokens::OnSurface};
    case TextRole::Secondary:
        return {tokens::TextBody, false, tokens::SecondaryText};
    case TextRole::Small:
        return {tokens::TextSmall, false, tokens::SecondaryText};
    case TextRole::Note:
        return {tokens::TextSmall + 1, false, tokens::SecondaryText};
    }
    // Each enumerator returns above, so this serves only a value cast from outside the
    // enumeration.
    return {tokens::TextBody, false, tokens::OnSurface};
}

} // namespace

QFont roleFont(TextRole role) {
    const RoleLook look = lookOf(role);
    QFont font = textFont(look.size, look.bold);
    font.setItalic(role == TextRole::Note);
    return font;
}

QColor roleColour(TextRole role) {
    return color(lookOf(role).colour);
}

} // namespace ui
