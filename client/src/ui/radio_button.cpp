/*
 * Paints two controls from the theme's colours in place of the native look: a radio button and a
 * thin progress bar. The radio button reads its checked, hover, focus and enabled state afresh on
 * each paint. The bar does the same with its range and value, and its paint event also starts and
 * stops the timer that moves the busy segment: the timer advances busyStep_ and asks for a
 * repaint, which draws the segment at its new place.
 */
#include "ui/radio_button.h"

#include "ui/animation.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QPainter>
#include <QTimerEvent>

namespace ui {
namespace {

constexpr int kMark = 18;
constexpr int kRowHeight = 32;
constexpr int kBarHeight = 4;
constexpr int kBusyFrames = 60;
constexpr int kBusyFrameMs = 25;

} // namespace

RadioButton::RadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(textFont(tokens::TextBody));
    // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse() test
    // in paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
}

QSize RadioButton::sizeHint() const {
    return {kMark + tokens::SpaceS * 2 + fontMetrics().horizontalAdvance(text()) + 4, kRowHeight};
}

void RadioButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(tokens::DisabledOpacity);
    // The 2 px on the left leave room for the hover disc and the focus ring, which both reach 2 px
    // beyond the mark.
    const QRectF mark(2, (height() - kMark) / 2.0, kMark, kMark);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(tokens::Overlay));
        p.drawEllipse(mark.adjusted(-2, -2, 2, 2));
    }
    const QColor tone = color(isChecked() ? tokens::Primary : tokens::SecondaryText);
    p.setPen(QPen(tone, 2));
    p.setBrush(Qt::NoBrush);
    // The outline is 2 px wide and centred on its path, so 1 px inwards keeps it within the mark.
    p.drawEllipse(mark.adjusted(1, 1, -1, -1));
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(tone);
        p.drawEllipse(mark.adjusted(5, 5, -5, -5));
    }
    // The ring's rectangle is 22 px square and its radius 11, which makes it a circle.
    if (hasFocus())
        paint::focusRing(p, mark.adjusted(-2, -2, 2, 2), kMark / 2.0 + 2);
    p.setPen(color(tokens::OnSurface));
    p.setFont(font());
    // The mark ends at kMark + 2, so the title starts SpaceS after it.
    const QRect textRect = rect().adjusted(kMark + tokens::SpaceS + 2, 0, 0, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}

LinearProgress::LinearProgress(QWidget* parent)
    : QProgressBar(parent) {
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LinearProgress::sizeHint() const {
    return {200, kBarHeight};
}

QSize LinearProgress::minimumSizeHint() const {
    return {kBarHeight * 4, kBarHeight};
}

void LinearProgress::timerEvent(QTimerEvent* event) {
    if (event->timerId() != busyTimer_) {
        QProgressBar::timerEvent(event);
        return;
    }
    // Sixty steps of 25 ms make one pass last 1.5 seconds before it wraps to the start.
    busyStep_ = (busyStep_ + 1) % kBusyFrames;
    update();
}

void LinearProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - kBarHeight) / 2.0, width(), kBarHeight);
    const qreal r = kBarHeight / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(color(tokens::SurfaceVariant));
    p.drawRoundedRect(track, r, r);
    p.setBrush(color(tokens::Primary));
    const bool busy = minimum() == 0 && maximum() == 0;
    if (busy) {
        if (Animations::enabled() && busyTimer_ == 0)
            busyTimer_ = startTimer(kBusyFrameMs);
        const qreal segment = track.width() / 3;
        // The segment travels the track plus its own length, entering and leaving out of sight. On
        // a track 300 wide it is 100 long and starts at -100 for step 0, 100 for step 30 and about
        // 293 for step 59.
        const qreal x = (track.width() + segment) * busyStep_ / kBusyFrames - segment;
        p.setClipRect(track);
        p.drawRoundedRect(QRectF(track.left() + x, track.top(), segment, track.height()), r, r);
        return;
    }
    // Once the range is a real one, the next paint ends the timer; 0 stands for no timer and lets
    // a later busy phase start a new one.
    if (busyTimer_ != 0) {
        killTimer(busyTimer_);
        busyTimer_ = 0;
    }
    const qreal span = maximum() - minimum();
    // An empty range counts as no progress, and a value below the minimum, as after reset(), is
    // held at 0. From 0 to 200, a value of 50 fills a quarter.
    const qreal fraction = span > 0 ? qBound(0.0, (value() - minimum()) / span, 1.0) : 0.0;
    if (fraction > 0)
        p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fraction, track.height())), r, r);
}

} // namespace ui
