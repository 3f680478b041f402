#include "ui/lazy_column.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWidgetItemV2>
#include <utility>

namespace ui {

LazyColumn::LazyColumn(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

LazyColumn::~LazyColumn() = default; // the measures go before QWidget deletes the items

void LazyColumn::setItems(int count, Factory factory) {
    // Deleting the items also takes them out of the focus chain; the focus, if one of them held it,
    // moves on as Qt decides.
    measures_.clear(); // before the widgets they point at
    const std::vector<QWidget*> old = std::exchange(items_, {});
    for (QWidget* item : old) {
        delete item;
    }
    lastFocusable_ = nullptr;
    count_ = factory ? std::max(0, count) : 0;
    factory_ = std::move(factory);
    fill();
    placeItems();
    updateGeometry();
}

void LazyColumn::appendItems(int count) {
    if (!factory_ || count <= 0) {
        return;
    }
    count_ += count;
    fill();
    updateGeometry();
}

void LazyColumn::rebuildItem(int index) {
    if (index < 0 || index >= builtCount()) {
        return;
    }
    QWidget* item = factory_(index);
    if (!item) {
        item = new QWidget;
    }
    item->setParent(this);
    QWidget* old = std::exchange(items_[size_t(index)], item);
    measures_[size_t(index)] = std::make_unique<QWidgetItemV2>(item);
    // The old item may be inside one of its own signals.
    old->hide();
    old->deleteLater();
    // The tab order is chained again from the start, so the new item takes the old one's place in it.
    lastFocusable_ = nullptr;
    for (QWidget* built : items_) {
        chainTabOrder(built);
    }
    item->show();
    placeItems();
    updateGeometry();
}

QWidget* LazyColumn::itemAt(int index) const {
    return index >= 0 && index < builtCount() ? items_[size_t(index)] : nullptr;
}

void LazyColumn::setSpacing(int spacing) {
    spacing_ = std::max(0, spacing);
    placeItems();
    updateGeometry();
}

int LazyColumn::itemHeight(size_t index, int width) const {
    const QWidgetItemV2& measure = *measures_[index];
    // Within the item's minimum and maximum height; a hidden item reports -1 and takes no room.
    return std::max(0, measure.hasHeightForWidth() ? measure.heightForWidth(width)
                                                   : measure.sizeHint().height());
}

int LazyColumn::heightForWidth(int width) const {
    int height = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        height += itemHeight(i, width);
    }
    return height + spacing_ * std::max(0, builtCount() - 1);
}

QSize LazyColumn::sizeHint() const {
    return {minimumSizeHint().width(), heightForWidth(this->width())};
}

QSize LazyColumn::minimumSizeHint() const {
    int width = 0;
    for (const auto& measure : measures_) {
        width = std::max(width, measure->minimumSize().width());
    }
    // A scroll area sizes its page by the minimum height, so the column asks for its whole height at
    // its present width (and asks again when the width changes).
    return {width, heightForWidth(this->width())};
}

bool LazyColumn::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest: // an item's size changed; its measure knows which
        placeItems();
        updateGeometry();
        fill();
        break;
    case QEvent::Resize:
        placeItems();
        if (static_cast<QResizeEvent*>(event)->oldSize().width() != width()) {
            updateGeometry();
        }
        fill();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::ParentChange:
        fill();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LazyColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watchedViewport_ && watched == watchedViewport_.data() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fill();
    return QWidget::eventFilter(watched, event);
}

bool LazyColumn::focusNextPrevChild(bool next) {
    // Leaving the last built item forwards: the next item must exist before the focus can move to it.
    QWidget* focus = QApplication::focusWidget();
    if (next && focus && !items_.empty() && items_.back()->isAncestorOf(focus) && focus == lastFocusable_) {
        QWidget* const before = lastFocusable_;
        while (builtCount() < count_ && lastFocusable_ == before) {
            buildNext();
        }
        placeItems();
        updateGeometry();
    }
    // The enclosing scroll area must know the column's present height before it scrolls the focus into
    // view; items built while scrolling may not have reached it yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return QWidget::focusNextPrevChild(next);
}

QAbstractScrollArea* LazyColumn::enclosingScrollArea() const {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p);
            area && area->viewport()->isAncestorOf(this)) {
            return area;
        }
    }
    return nullptr;
}

void LazyColumn::watch(QAbstractScrollArea* area) {
    if (area == watchedArea_.data()) {
        return;
    }
    if (watchedViewport_) {
        watchedViewport_->removeEventFilter(this);
    }
    if (watchedBar_) {
        disconnect(watchedBar_.data(), nullptr, this, nullptr);
    }
    watchedArea_ = area;
    watchedViewport_ = area ? area->viewport() : nullptr;
    watchedBar_ = area ? area->verticalScrollBar() : nullptr;
    if (!area) {
        return;
    }
    area->viewport()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyColumn::fill);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LazyColumn::fill);
}

void LazyColumn::fill() {
    if (filling_ || builtCount() >= count_) {
        return;
    }
    const QScopedValueRollback guard(filling_, true);
    QAbstractScrollArea* area = enclosingScrollArea();
    watch(area);
    const int before = builtCount();
    if (!area) {
        while (builtCount() < count_) {
            buildNext();
        }
    } else {
        // Until the column and the viewport are laid out on screen, the window bounds what can show.
        QWidget* viewport = area->viewport();
        const bool placed = isVisible() && viewport->isVisible();
        const int viewportHeight = placed ? viewport->height() : window()->height();
        const int visibleBottom = placed ? mapFrom(viewport, QPoint(0, viewportHeight)).y() : viewportHeight;
        const int width = placed ? this->width() : window()->width();
        const int wanted = visibleBottom + viewportHeight;
        int bottom = heightForWidth(width);
        while (builtCount() < count_ && bottom < wanted) {
            buildNext();
            bottom += (builtCount() > 1 ? spacing_ : 0) + itemHeight(items_.size() - 1, width);
        }
    }
    if (builtCount() == before) {
        return;
    }
    placeItems();
    updateGeometry();
}

void LazyColumn::buildNext() {
    QWidget* item = factory_(builtCount());
    if (!item) {
        item = new QWidget;
    }
    item->setParent(this);
    items_.push_back(item);
    measures_.push_back(std::make_unique<QWidgetItemV2>(item));
    chainTabOrder(item);
    item->show();
}

void LazyColumn::chainTabOrder(QWidget* item) {
    // Built items follow one another in the tab order, whatever else the window created meanwhile.
    QList<QWidget*> focusables;
    if (item->focusPolicy() & Qt::TabFocus) {
        focusables << item;
    }
    for (QWidget* child : item->findChildren<QWidget*>()) {
        if (child->focusPolicy() & Qt::TabFocus) {
            focusables << child;
        }
    }
    for (QWidget* focusable : focusables) {
        if (lastFocusable_) {
            QWidget::setTabOrder(lastFocusable_, focusable);
        }
        lastFocusable_ = focusable;
    }
}

void LazyColumn::placeItems() {
    int y = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const int height = itemHeight(i, width());
        items_[i]->setGeometry(0, y, width(), height);
        y += height + spacing_;
    }
}

} // namespace ui
