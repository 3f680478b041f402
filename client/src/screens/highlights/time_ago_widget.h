#pragma once

#include "core/date_time.h"

#include <QLabel>
#include <QTimer>

class Clock;

// A selectable label that says how long ago an instant was ("5 seconds ago", ..., then the date itself
// from seven days on) and keeps itself current on a schedule that grows coarser with age: every second
// while the instant is less than ten seconds old or still in the future, then every 2 seconds, every
// minute, every hour, and once a day from a day on. Each interval counts from the previous update, and
// the one pending timer dies with the label. Time is read from the given clock.
class TimeAgoWidget : public QLabel {
    Q_OBJECT
public:
    TimeAgoWidget(const Clock& clock, const DateTime& dateTime, QWidget* parent = nullptr);

    // The wait before the next update for an instant `elapsedMicroseconds` old (negative: in the future).
    static int updateIntervalSeconds(qint64 elapsedMicroseconds);

    int updateIntervalSeconds() const { return intervalSeconds_; }
    const QTimer& timer() const { return timer_; }
    // What the timer runs when it fires: update the text and schedule the next update.
    void tick();

private:
    void updateTime();
    void scheduleNextUpdate();

    const Clock& clock_;
    DateTime dateTime_;
    QTimer timer_;
    int intervalSeconds_ = 1;
};
