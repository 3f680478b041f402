/*
 * Builds a scroll area whose page keeps one widget centred between a minimum and a maximum width.
 */
#include "ui/centred_scroll.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace ui {

QScrollArea* centredScroll(QWidget* content, int minWidth, int maxWidth, int margin) {
    auto* scroll = new QScrollArea;
    // Makes the page follow the viewport's width, which the centring depends on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content never gets narrower than its minimum, which the window keeps room for.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(margin, margin, margin, margin);
    content->setMinimumWidth(minWidth);
    content->setMaximumWidth(maxWidth);
    centre->addStretch(0);
    // Takes the width up to its maximum before the side stretches get any: with no margin and a
    // maximum of 700 in 1000, each side gets 150.
    centre->addWidget(content, 1);
    centre->addStretch(0);
    scroll->setWidget(page);
    return scroll;
}

QScrollArea* contentColumnScroll(QWidget* content, int margin) {
    return centredScroll(content, tokens::ContentMinWidth, tokens::ContentMaxWidth, margin);
}

} // namespace ui
