/*
 * Builds a column of icon, heading and explanation once, in the constructor. Equal stretches above
 * and below the three share the spare height, which keeps the group in the middle.
 */
#include "ui/empty_state.h"

#include "ui/icon.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

EmptyState::EmptyState(const Picture& icon, const QString& heading, const QString& text, QWidget* parent)
    : QWidget(parent)
    , heading_(new TextLabel(heading, TextRole::Headline, this))
    , text_(new TextLabel(text, TextRole::Secondary, this)) {
    auto* picture = new QLabel(this);
    // The icon is drawn for the device pixel ratio and the colour in force during construction;
    // nothing here draws it again later.
    picture->setPixmap(
        ui::Icon::pixmap(icon.name, icon.size, color(tokens::SecondaryText), devicePixelRatioF()));
    // A pixmap carries no text, so assistive technology gets the picture's name from here.
    picture->setAccessibleName(icon.accessibleName);
    for (TextLabel* label : {heading_, text_}) {
        label->setAlignment(Qt::AlignCenter);
        label->setSelectable(true);
    }
    auto* column = new QVBoxLayout(this);
    column->setSpacing(tokens::SpaceS);
    column->addStretch(1);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(heading_);
    column->addWidget(text_);
    column->addStretch(1);
}

} // namespace ui
