/*
 * A label that rewrites its own text through a single-shot timer: each firing runs tick(), which
 * computes the text and the wait, then starts the timer again.
 */
#include "screens/highlights/time_ago_widget.h"

#include "core/clock.h"
#include "core/helper_date.h"

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;

} // namespace

TimeAgoWidget::TimeAgoWidget(const Clock& clock, const DateTime& dateTime, QWidget* parent)
    : QLabel(parent)
    , clock_(clock)
    , dateTime_(dateTime) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TimeAgoWidget::tick);
    updateTime();
    scheduleNextUpdate();
}

int TimeAgoWidget::updateIntervalSeconds(qint64 elapsedMicroseconds) {
    // Division truncates, so 59.9 s counts as 59 and waits 2 s; a future instant is negative and
    // waits 1 s.
    const qint64 seconds = elapsedMicroseconds / kMicrosPerSecond;
    if (seconds < 10)
        return 1;
    if (seconds < 60)
        return 2;
    if (seconds / 60 < 60)
        return 60;
    if (seconds / 3600 < 24)
        return 3600;
    return 86400;
}

void TimeAgoWidget::tick() {
    updateTime();
    scheduleNextUpdate();
}

void TimeAgoWidget::updateTime() {
    // One clock reading serves both the text and the wait, so they describe the same age.
    const DateTime now = clock_.now();
    setText(timeAgoOrDate(dateTime_, now));
    intervalSeconds_ = updateIntervalSeconds(now - dateTime_);
}

void TimeAgoWidget::scheduleNextUpdate() {
    timer_.start(intervalSeconds_ * 1000);
}
