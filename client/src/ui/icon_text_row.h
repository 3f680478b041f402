#pragma once

#include <QAbstractButton>

class QLabel;

namespace ui {

class AnimatedValue;
class TextLabel;

// A clickable row of a list (the highlights a summary cites): a leading icon and a text that wraps,
// shaded under the pointer and while it has the keyboard focus. Enter or Space clicks the focused row.
// The text is plain text, never markup.
class IconTextRow : public QAbstractButton {
    Q_OBJECT
public:
    IconTextRow(const QString& iconName, const QString& text, QWidget* parent = nullptr);

    TextLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TextLabel* label_;
    AnimatedValue* hover_;
};

} // namespace ui
