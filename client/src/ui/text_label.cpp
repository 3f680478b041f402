/*
 * Puts a text role's look on a QLabel: setRole writes font, colour and margins into the label
 * itself, and painting adds a rounded box behind a Note.
 */
#include "ui/text_label.h"

#include "ui/theme.h"

#include <QPainter>

namespace ui {

TextLabel::TextLabel(const QString& text, TextRole role, QWidget* parent)
    : QLabel(text, parent)
    , role_(role) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setRole(role);
}

void TextLabel::setRole(TextRole role) {
    role_ = role;
    QFont font = roleFont(role);
    // Italics already on the label are kept, so setItalic(true) survives a change of role; so do a
    // Note's own italics, until setItalic(false).
    font.setItalic(font.italic() || this->font().italic());
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, roleColour(role));
    setPalette(palette);
    // A Note gets 8 + 4 = 12 pixels at the sides and 8 above and below, so the box painted over
    // the whole rect() shows around the text.
    const int padding = role == TextRole::Note ? tokens::SpaceS + tokens::SpaceXS : 0;
    setContentsMargins(padding, role == TextRole::Note ? tokens::SpaceS : 0, padding,
                       role == TextRole::Note ? tokens::SpaceS : 0);
    update();
}

void TextLabel::setItalic(bool italic) {
    QFont f = font();
    f.setItalic(italic);
    setFont(f);
}

void TextLabel::setSelectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
}

void TextLabel::paintEvent(QPaintEvent* event) {
    if (role_ == TextRole::Note) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color(tokens::SurfaceVariant));
        p.drawRoundedRect(rect(), tokens::RadiusField / 2.0, tokens::RadiusField / 2.0);
    }
    // The text comes last, or the box would cover it.
    QLabel::paintEvent(event);
}

} // namespace ui
