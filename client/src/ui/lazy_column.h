#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAbstractScrollArea;
class QWidgetItemV2;

namespace ui {

// A column of widgets built on demand, for long lists inside a scroll area. setItems() says how many
// items there are and how to build the one at an index; the column builds them in order, appending,
// while its bottom edge lies less than about one viewport height below what the nearest enclosing
// QAbstractScrollArea shows, so a list of hundreds costs only what fills the screen until it is
// scrolled. Built items live until the next setItems(). Items are laid out at the column's width with
// their height for that width. The column does not scroll by itself; without an enclosing scroll area it
// builds everything. Tabbing forward out of the last built item builds the next one, so the keyboard
// reaches every item, and built items keep their place in the tab order.
class LazyColumn : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(int index)>;

    explicit LazyColumn(QWidget* parent = nullptr);
    ~LazyColumn() override;

    // Drops every built item and builds what the visible area needs from the new ones.
    void setItems(int count, Factory factory);
    // More items at the end (the factory now builds up to the new count); built ones stay as they are.
    void appendItems(int count);
    // Builds the item at `index` again in its place, when it is built (the data behind it changed).
    void rebuildItem(int index);
    int count() const { return count_; }
    int builtCount() const { return int(items_.size()); }
    // The item at `index`, or nullptr while it is not built.
    QWidget* itemAt(int index) const;
    void setSpacing(int spacing);
    int spacing() const { return spacing_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int itemHeight(size_t index, int width) const;
    void fill();
    void buildNext();
    void placeItems();
    void watch(QAbstractScrollArea* area);
    void chainTabOrder(QWidget* item);
    QAbstractScrollArea* enclosingScrollArea() const;

    int count_ = 0;
    Factory factory_;
    std::vector<QWidget*> items_;
    // One per built item: Qt's own size cache for a widget, kept for its last few widths and dropped by
    // the widget's updateGeometry(). Measuring hundreds of items again on every scroll step (at the two
    // widths a scroll area asks for, with and without its scroll bar) is what made long lists stall.
    std::vector<std::unique_ptr<QWidgetItemV2>> measures_;
    int spacing_ = 0;
    // Held as QObject: the column may be asked about its scroll area while that is being destroyed, when
    // it is no longer a QAbstractScrollArea.
    QPointer<QObject> watchedArea_;
    QPointer<QObject> watchedViewport_;
    QPointer<QObject> watchedBar_;
    QPointer<QWidget> lastFocusable_;
    bool filling_ = false;
};

} // namespace ui
