#pragma once

#include "ui/empty_state.h"

// What the Library shows for a day without highlights (and for a day that could not be loaded): a
// bookmark icon, "No Highlights Found" and a line of explanation, centred and selectable, no button.
class EmptyHighlightsListContainer : public ui::EmptyState {
    Q_OBJECT
public:
    explicit EmptyHighlightsListContainer(QWidget* parent = nullptr);
};
