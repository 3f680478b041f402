#pragma once

#include "ui/styles.h"

#include <QWidget>
#include <vector>

namespace ui {

class AnimatedValue;

// The tab bar along the bottom of the main window: items with an icon and a label, spread evenly;
// the selected one drawn dark, the others grey. From the keyboard, Tab reaches the bar, the arrow keys
// (and Home, End) move the focus ring between items and Enter or Space chooses the item under it.
class BottomNavBar : public QWidget {
    Q_OBJECT
public:
    explicit BottomNavBar(QWidget* parent = nullptr);

    void addItem(const QString& iconName, const QString& label);
    int count() const { return int(items_.size()); }
    QString label(int index) const { return items_.at(size_t(index)).label; }
    int currentIndex() const { return current_; }
    // Selects without counting as a user's choice: emits currentIndexChanged only.
    void setCurrentIndex(int index);
    // Chooses an item as a click on it does: selects it and emits itemSelected.
    void chooseItem(int index);
    // The item the keyboard focus ring is on while the bar has the focus.
    int focusIndex() const { return focus_; }
    // The item under a point, or -1.
    int indexAt(const QPoint& pos) const;
    QRect itemRect(int index) const;
    void setBarStyle(const NavBarStyle& style);

    QSize sizeHint() const override;

signals:
    // The user chose an item (also when it was already selected).
    void itemSelected(int index);
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void moveFocus(int index);

    struct Item {
        QString icon;
        QString label;
        AnimatedValue* emphasis;
    };
    std::vector<Item> items_;
    int current_ = -1;
    int hovered_ = -1;
    int focus_ = 0;
    NavBarStyle style_;
};

} // namespace ui
