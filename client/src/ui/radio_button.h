#pragma once

#include <QProgressBar>
#include <QRadioButton>

namespace ui {

// A Material radio choice: a round mark (filled dot when chosen) followed by its title. Buttons with
// one parent exclude each other as Qt's radio buttons do; arrow keys move among them.
class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A thin horizontal bar that fills with the value between minimum and maximum; with both at 0 it is
// busy (a segment runs across it while animations are on).
class LinearProgress : public QProgressBar {
    Q_OBJECT
public:
    explicit LinearProgress(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int busyTimer_ = 0;
    int busyStep_ = 0;
};

} // namespace ui
