#pragma once

#include "ui/empty_state.h"

// What the Summaries list shows when a load finds no summaries: a crossed circle, "No Summaries Found"
// and a line of explanation, centred and selectable.
class EmptySummariesListContainer : public ui::EmptyState {
    Q_OBJECT
public:
    explicit EmptySummariesListContainer(QWidget* parent = nullptr);
};
