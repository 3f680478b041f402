#pragma once

#include "ui/styles.h"

#include <QWidget>

class QLabel;

namespace ui {

class AnimatedValue;

// A small rounded label (a category, a tag), optionally selected, optionally with a close icon. A chip
// whose clicked or closeClicked signal is connected is a control: it takes the keyboard focus, Enter or
// Space clicks it and Delete or Backspace closes it.
class Chip : public QWidget {
    Q_OBJECT
public:
    explicit Chip(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    bool isClosable() const { return closable_; }
    void setClosable(bool closable);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    void setChipStyle(const ChipStyle& style);
    // Lets the pointer select and copy the label (a chip on a card whose texts are all selectable).
    // Presses on the text then select it rather than click the chip.
    void setTextSelectable(bool selectable);
    bool isTextSelectable() const { return label_ != nullptr; }

    QSize sizeHint() const override;
    QRect closeRect() const;

    // What a click on the label or on the close icon does, for the keyboard and assistive technology.
    void click() { emit clicked(); }
    void requestClose();

signals:
    void clicked();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textRect() const;
    QColor textColor() const;
    void syncLabel();

    QString text_;
    bool closable_ = false;
    bool selected_ = false;
    ChipStyle style_;
    AnimatedValue* selection_;
    AnimatedValue* hover_;
    QLabel* label_ = nullptr;
};

} // namespace ui
