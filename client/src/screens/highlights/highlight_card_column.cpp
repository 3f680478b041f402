/*
 * Puts a lazily built column of cards into a page widget inside a scroll area, and reads the cards
 * built so far back out of it.
 */
#include "screens/highlights/highlight_card_column.h"

#include "screens/highlights/highlight_card.h"
#include "ui/lazy_column.h"
#include "ui/theme.h"

#include <QScrollArea>
#include <QVBoxLayout>

HighlightCardColumn buildHighlightCardColumn() {
    auto* cards = new QWidget;
    auto* page = new QVBoxLayout(cards);
    page->setContentsMargins(ui::tokens::SpaceM, ui::tokens::SpaceS, ui::tokens::SpaceM, ui::tokens::SpaceM);
    page->setSpacing(ui::tokens::SpaceM);
    auto* column = new ui::LazyColumn(cards);
    column->setSpacing(ui::tokens::SpaceM);
    page->addWidget(column);
    // Takes up spare height, so a short list stays at the top.
    page->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(cards);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return {scroll, column, page};
}

QList<HighlightCard*> builtHighlightCards(const ui::LazyColumn& column) {
    QList<HighlightCard*> cards;
    for (int i = 0; i < column.builtCount(); ++i) {
        // The cast is unchecked: the column must hold nothing but HighlightCards.
        cards << static_cast<HighlightCard*>(column.itemAt(i));
    }
    return cards;
}
