/*
 * Draws a row of equally wide items and turns mouse and keyboard input into a selection. Clicks
 * and keys end in chooseItem, which goes through setCurrentIndex and then reports the choice; code
 * that selects on its own calls setCurrentIndex directly. The current, hovered and focused indexes
 * are separate state, and painting and hit testing share itemRect, so an item reacts where it is
 * drawn. An item's emphasis runs towards 1 when it is selected and towards 0 otherwise, and its
 * changes repaint the bar.
 */
#include "ui/bottom_nav_bar.h"

#include "ui/accessibility.h"
#include "ui/animation.h"
#include "ui/icon.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ui {
namespace {

// The rounded area around an item's icon and label: the hover veil and the focus ring.
QRectF pillRect(const QRect& item, int block) {
    // Reaches 6 pixels above and below the block: a block of 44 gives a pill 56 high that starts
    // 28 above the item's centre.
    return {item.center().x() - 32.0, item.center().y() - block / 2.0 - 6, 64.0, block + 12.0};
}

} // namespace

BottomNavBar::BottomNavBar(QWidget* parent)
    : QWidget(parent)
    , style_(NavBarStyle::defaults()) {
    installAccessibleFactory();
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, move events come only while a button is held, and the hover veil would not
    // follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BottomNavBar::addItem(const QString& iconName, const QString& label) {
    auto* emphasis = new AnimatedValue(0, tokens::DurationMedium, this);
    connect(emphasis, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    items_.push_back({iconName, label, emphasis});
    // The first item becomes current at once, so listeners connected earlier get
    // currentIndexChanged(0) from here.
    if (current_ < 0)
        setCurrentIndex(0);
    update();
}

void BottomNavBar::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == current_)
        return;
    const int previous = current_;
    current_ = index;
    for (int i = 0; i < count(); ++i)
        items_[size_t(i)].emphasis->animateTo(i == index ? 1.0 : 0.0);
    if (previous >= 0)
        notifyNavItemChanged(this, previous, false);
    notifyNavItemChanged(this, index, false);
    emit currentIndexChanged(index);
}

void BottomNavBar::chooseItem(int index) {
    if (index < 0 || index >= count())
        return;
    // Does nothing for the item already selected, yet itemSelected still goes out; on a real
    // change currentIndexChanged comes first.
    setCurrentIndex(index);
    emit itemSelected(index);
}

void BottomNavBar::moveFocus(int index) {
    if (count() == 0)
        return;
    // Stops at the ends instead of wrapping: with four items, Right on index 3 asks for 4 and
    // stays at 3.
    focus_ = qBound(0, index, count() - 1);
    update();
    if (hasFocus())
        notifyNavItemChanged(this, focus_, true);
}

void BottomNavBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // When the focus arrives, the ring starts from the selected item, not from where it was left.
    moveFocus(current_);
}

void BottomNavBar::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void BottomNavBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocus(focus_ - 1);
        return;
    case Qt::Key_Right:
        moveFocus(focus_ + 1);
        return;
    case Qt::Key_Home:
        moveFocus(0);
        return;
    case Qt::Key_End:
        moveFocus(count() - 1);
        return;
    case Qt::Key_Space:
        chooseItem(focus_);
        return;
    default:
        if (isEnterKey(*event)) {
            chooseItem(focus_);
            return;
        }
        QWidget::keyPressEvent(event);
    }
}

void BottomNavBar::setBarStyle(const NavBarStyle& style) {
    style_ = style;
    updateGeometry();
    update();
}

QSize BottomNavBar::sizeHint() const {
    return {qMax(1, count()) * 96, style_.height};
}

QRect BottomNavBar::itemRect(int index) const {
    if (count() == 0)
        return {};
    // Both edges come from the full width, so rounding leaves no gap: 100 pixels and three items
    // give edges at 0, 33, 66 and 100.
    const int left = width() * index / count();
    const int right = width() * (index + 1) / count();
    // The top pixel row belongs to the divider, so a point on it hits no item.
    return {left, 1, right - left, height() - 1};
}

int BottomNavBar::indexAt(const QPoint& pos) const {
    for (int i = 0; i < count(); ++i)
        if (itemRect(i).contains(pos))
            return i;
    return -1;
}

void BottomNavBar::mouseMoveEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    if (index != hovered_) {
        hovered_ = index;
        update();
    }
}

void BottomNavBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = -1;
    update();
}

void BottomNavBar::mouseReleaseEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0)
        return;
    chooseItem(index);
}

void BottomNavBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), style_.fill);
    p.fillRect(QRect(0, 0, width(), 1), style_.divider);
    // Measured in bold for all items, so that a label changing weight does not move the layout.
    const QFontMetrics labelMetrics(textFont(style_.labelSize, true));
    const int block = style_.iconSize + tokens::SpaceXS + labelMetrics.height();
    for (int i = 0; i < count(); ++i) {
        const Item& item = items_[size_t(i)];
        const QRect r = itemRect(i);
        const qreal t = item.emphasis->value();
        const QColor c = mix(style_.unselected, style_.selected, t);
        if (i == hovered_) {
            p.setPen(Qt::NoPen);
            p.setBrush(style_.hover);
            p.drawRoundedRect(pillRect(r, block), tokens::RadiusCard, tokens::RadiusCard);
        }
        const int top = r.center().y() - block / 2;
        Icon::paint(p, QRectF(r.center().x() - style_.iconSize / 2.0, top, style_.iconSize, style_.iconSize),
                    item.icon, c);
        // The colour blends with t, but the weight can only switch, which it does halfway.
        p.setFont(textFont(style_.labelSize, t > 0.5));
        p.setPen(c);
        p.drawText(QRect(r.left(), top + style_.iconSize + tokens::SpaceXS, r.width(), labelMetrics.height()),
                   Qt::AlignHCenter | Qt::AlignTop, item.label);
        if (hasFocus() && i == focus_)
            paint::focusRing(p, pillRect(r, block), tokens::RadiusCard);
    }
}

} // namespace ui
