/*
 * Presents a settings row as a custom-painted button: QAbstractButton keeps the pressed and
 * focused state, and paintEvent() draws from that state on each repaint. The size hint and the
 * painting use the same arrow size and spacing, so a change to one needs the other. The height is
 * the same in both hints and the vertical policy is fixed, so only the width varies.
 */
#include "ui/list_row.h"

#include "ui/accessibility.h"
#include "ui/icon.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace ui {
namespace {

constexpr int kHeight = 48;
constexpr int kArrowSize = 16;

} // namespace

ListRow::ListRow(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFont(textFont(tokens::TextBody));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ListRow::setDividerAbove(bool divider) {
    divider_ = divider;
    update();
}

QSize ListRow::sizeHint() const {
    // The three spaces are the left margin, the gap between title and arrow, and the right margin,
    // so at this width the title fits without being elided.
    return {fontMetrics().horizontalAdvance(text()) + kArrowSize + 3 * tokens::SpaceS, kHeight};
}

QSize ListRow::minimumSizeHint() const {
    return {kArrowSize + 2 * tokens::SpaceS, kHeight};
}

void ListRow::keyPressEvent(QKeyEvent* event) {
    // The base class clicks on Space but not on Enter. Returning here keeps the event from
    // reaching it or a parent.
    if (isEnterKey(*event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ListRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void ListRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void ListRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown())
        p.fillRect(rect(), color(tokens::Overlay));
    if (divider_) {
        // A pen 0.5 wide centred on y = 0.25 covers 0 to 0.5, so the whole line lies inside the
        // row.
        p.setPen(QPen(color(tokens::Outline), 0.5));
        p.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
    }
    const QRect textRect = rect().adjusted(tokens::SpaceS, 0, -(kArrowSize + 2 * tokens::SpaceS), 0);
    p.setPen(color(tokens::OnSurface));
    p.setFont(font());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    const QPixmap arrow = Icon::pixmap(QStringLiteral("arrow_forward_ios"), kArrowSize,
                                       color(tokens::SecondaryText), devicePixelRatioF());
    // At the fixed height of 48 the arrow starts at (48 - 16) / 2 = 16.
    p.drawPixmap(width() - tokens::SpaceS - kArrowSize, (height() - kArrowSize) / 2, arrow);
    if (hasFocus())
        paint::focusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), tokens::RadiusField);
}

} // namespace ui
