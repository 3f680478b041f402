#pragma once

#include <QWidget>

namespace ui {
class TextLabel;
}

// What the Library shows for a day without highlights (and for a day that could not be loaded): a
// bookmark icon, "No Highlights Found" and a line of explanation, centred and selectable, no button.
class EmptyHighlightsListContainer : public QWidget {
    Q_OBJECT
public:
    explicit EmptyHighlightsListContainer(QWidget* parent = nullptr);

    ui::TextLabel* heading() const { return heading_; }
    ui::TextLabel* text() const { return text_; }

private:
    ui::TextLabel* heading_;
    ui::TextLabel* text_;
};
