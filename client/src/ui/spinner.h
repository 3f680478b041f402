#pragma once

#include "ui/styles.h"

#include <QVariantAnimation>
#include <QWidget>

namespace ui {

// The indeterminate progress indicator: an arc that turns while the widget is shown. With animations
// off it stands still.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);

    bool isSpinning() const { return turn_.state() == QAbstractAnimation::Running; }
    void setSpinnerStyle(const SpinnerStyle& style);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SpinnerStyle style_;
    QVariantAnimation turn_;
};

} // namespace ui
