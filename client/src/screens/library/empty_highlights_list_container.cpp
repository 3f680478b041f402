/*
 * Supplies the fixed icon, title and explanation that ui::EmptyState lays out for an empty day.
 */
#include "screens/library/empty_highlights_list_container.h"

EmptyHighlightsListContainer::EmptyHighlightsListContainer(QWidget* parent)
    : ui::EmptyState({QStringLiteral("bookmark_border"), 48, tr("Bookmark")}, tr("No Highlights Found"),
                     tr("You don't have any highlights for this date."), parent) {}
