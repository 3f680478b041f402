#pragma once

#include "ui/styles.h"

#include <QAbstractButton>

namespace ui {

class AnimatedValue;

// An on/off switch; the thumb slides to its side when toggled. Space or Enter toggles the focused
// switch; assistive technology sees a check box, named by setAccessibleName.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    void setSwitchStyle(const SwitchStyle& style);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SwitchStyle style_;
    AnimatedValue* position_;
};

} // namespace ui
