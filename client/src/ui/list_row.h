#pragma once

#include <QAbstractButton>

namespace ui {

// One row of a settings list: a title with a small forward arrow at its right, the whole row clickable
// (Space or Enter when focused). A thin divider is drawn above it unless it is the first of its list.
// Assistive technology sees a button named after the title.
class ListRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ListRow(const QString& title, QWidget* parent = nullptr);

    void setDividerAbove(bool divider);
    bool hasDividerAbove() const { return divider_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool divider_ = false;
};

} // namespace ui
