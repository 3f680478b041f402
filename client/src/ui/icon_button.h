#pragma once

#include "ui/styles.h"

#include <QAbstractButton>

namespace ui {

class AnimatedValue;

// A Material icon as a button, with a tooltip that is also its accessible name; the floating variant is
// the round add button. Space or Enter clicks the focused button.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString& iconName, const QString& toolTip, QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    void setIconName(const QString& iconName);
    void setButtonStyle(const IconButtonStyle& style);
    const IconButtonStyle& buttonStyle() const { return style_; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString iconName_;
    IconButtonStyle style_;
    AnimatedValue* hover_;
};

} // namespace ui
