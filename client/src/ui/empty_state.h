#pragma once

#include <QWidget>

namespace ui {

class TextLabel;

// What a list shows when it has nothing: an icon over a heading and a line of explanation, centred and
// selectable, with no button. The screens give it their own icon and texts.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    struct Picture {
        QString name;
        int size = 48;
        QString accessibleName;
    };

    EmptyState(const Picture& icon, const QString& heading, const QString& text, QWidget* parent = nullptr);

    TextLabel* heading() const { return heading_; }
    TextLabel* text() const { return text_; }

private:
    TextLabel* heading_;
    TextLabel* text_;
};

} // namespace ui
