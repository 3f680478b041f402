#pragma once

#include "ui/styles.h"

#include <QAbstractButton>

namespace ui {

class AnimatedValue;

// An on/off switch; the thumb slides to its side when toggled.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    void setSwitchStyle(const SwitchStyle& style);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SwitchStyle style_;
    AnimatedValue* position_;
};

} // namespace ui
