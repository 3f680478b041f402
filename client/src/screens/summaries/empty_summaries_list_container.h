#pragma once

#include <QWidget>

namespace ui {
class TextLabel;
}

// What the Summaries list shows when a load finds no summaries: a crossed circle, "No Summaries Found"
// and a line of explanation, centred and selectable.
class EmptySummariesListContainer : public QWidget {
    Q_OBJECT
public:
    explicit EmptySummariesListContainer(QWidget* parent = nullptr);

    ui::TextLabel* heading() const { return heading_; }
    ui::TextLabel* text() const { return text_; }

private:
    ui::TextLabel* heading_;
    ui::TextLabel* text_;
};
