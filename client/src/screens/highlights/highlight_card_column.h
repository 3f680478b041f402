#pragma once

#include <QList>

class HighlightCard;
class QScrollArea;
class QVBoxLayout;
namespace ui {
class LazyColumn;
}

// The scrolling column the Library's lists put their highlight cards in, built as it scrolls: one
// scroll area for the list's life, so new cards replace the old ones and not the area. `below` is the
// page's layout under the cards, for what follows the last card (insert before its final stretch).
struct HighlightCardColumn {
    QScrollArea* scroll;
    ui::LazyColumn* column;
    QVBoxLayout* below;
};

HighlightCardColumn buildHighlightCardColumn();
// The cards the column has built so far, in list order.
QList<HighlightCard*> builtHighlightCards(const ui::LazyColumn& column);
