#pragma once

#include "ui/styles.h"

#include <QWidget>
#include <vector>

namespace ui {

class AnimatedValue;

// The tab bar along the bottom of the main window: items with an icon and a label, spread evenly;
// the selected one drawn dark, the others grey.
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
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Item {
        QString icon;
        QString label;
        AnimatedValue* emphasis;
    };
    std::vector<Item> items_;
    int current_ = -1;
    int hovered_ = -1;
    NavBarStyle style_;
};

} // namespace ui
