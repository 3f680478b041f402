#pragma once

#include "ui/styles.h"

#include <QAbstractButton>

namespace ui {

class AnimatedValue;

// Text, outlined and raised buttons and the filled or outlined pills, with an optional leading icon.
// The kind can change at run time (a pill that is "selected" becomes filled). Space or Enter clicks the
// focused button.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    explicit Button(const QString& text, ButtonKind kind = ButtonKind::Text, QWidget* parent = nullptr);

    ButtonKind kind() const { return kind_; }
    void setKind(ButtonKind kind);
    void setIconName(const QString& iconName);
    QString iconName() const { return iconName_; }
    void setButtonStyle(const ButtonStyle& style);
    const ButtonStyle& buttonStyle() const { return style_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ButtonKind kind_;
    ButtonStyle style_;
    QString iconName_;
    AnimatedValue* hover_;
};

} // namespace ui
