#pragma once

#include <QColor>
#include <QFont>

namespace ui {

// The kinds of text on the screens, each with its size, weight and colour from the theme.
enum class TextRole {
    Headline,  // screen and section headings
    Title,     // card titles, field headings
    Body,      // content
    Secondary, // grey body text
    Small,     // chips' neighbours, tags, sources
    Note,      // a comment: small italics in a lightly shaded box
};

// The font and the colour of a role, for labels and for the texts widgets paint themselves.
QFont roleFont(TextRole role);
QColor roleColour(TextRole role);

} // namespace ui
