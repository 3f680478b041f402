#pragma once

#include "screens/screen_context.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QStackedWidget;

namespace ui {
class BottomNavBar;
class NavigationStack;
} // namespace ui

// The selected tab, shared by every Layout for the whole run: a layout opened later (after a sign-in,
// or after the restart that follows a sign-out) opens on the tab selected last.
class TabController : public QObject {
    Q_OBJECT
public:
    int index() const { return index_; }
    void setIndex(int index);

signals:
    void indexChanged(int index);

private:
    int index_ = 0;
};

// The one controller, created at first use with index 0.
TabController& tabController();

// One tab screen: its key (the payload of refreshWidgetController) and how to build it.
struct TabScreenEntry {
    QString key;
    std::function<QWidget*()> create;
};

// A tab bar item: icon name and title.
struct TabBarItem {
    QString icon;
    QString title;
};

namespace layout_detail {
// The four tab screens in tab order.
std::vector<TabScreenEntry> buildScreens(ScreenContext& context);
// The four tab bar items in tab order.
std::vector<TabBarItem> navBarsItems();
} // namespace layout_detail

// The main window's frame: four tabs along the bottom, each with its screen on a navigation stack of its
// own, so a screen opened on a tab's stack keeps the tab bar. Changing tabs fades the new tab in over
// 200 ms; selecting a tab posts its screen key on refreshWidgetController.
class Layout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;

    explicit Layout(ScreenContext& context, QWidget* parent = nullptr);

    ui::BottomNavBar* navBar() const { return navBar_; }
    ui::NavigationStack* tabStack(int index) const;
    int currentIndex() const;

private:
    void onItemSelected(int index);
    void showTab(int index);

    QStringList screenKeys_;
    QStackedWidget* tabs_;
    ui::BottomNavBar* navBar_;
};
