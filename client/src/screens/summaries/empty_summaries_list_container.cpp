/*
 * Fills the general empty-state view with the icon, heading and explanation for a list without
 * summaries.
 */
#include "screens/summaries/empty_summaries_list_container.h"

EmptySummariesListContainer::EmptySummariesListContainer(QWidget* parent)
    : ui::EmptyState({QStringLiteral("block"), 64, tr("Nothing found")}, tr("No Summaries Found"),
                     tr("You don't have any highlights for this search."), parent) {}
