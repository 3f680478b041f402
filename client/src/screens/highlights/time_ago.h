#pragma once

#include "core/date_time.h"

#include <QDeadlineTimer>
#include <QString>
#include <functional>

class Clock;

// How long ago an instant was, as text ("5 seconds ago", ..., then the date itself from seven days on),
// kept current on a schedule that grows coarser with age: every second while the instant is less than
// ten seconds old or still in the future, then every 2 seconds, every minute, every hour, and once a day
// from a day on. Each interval counts from the previous update. Every age in the program waits on one
// shared timer, armed for the earliest update due, so a list of hundreds of ages holds one timer rather
// than hundreds; an age leaves the schedule when it is destroyed. Time is read from the given clock;
// `changed` runs after an update that changed the text.
class TimeAgo {
public:
    TimeAgo(const Clock& clock, const DateTime& dateTime, std::function<void()> changed = {});
    ~TimeAgo();
    TimeAgo(const TimeAgo&) = delete;
    TimeAgo& operator=(const TimeAgo&) = delete;

    // The wait before the next update for an instant `elapsedMicroseconds` old (negative: in the future).
    static int updateIntervalSeconds(qint64 elapsedMicroseconds);

    const QString& text() const { return text_; }
    int updateIntervalSeconds() const { return intervalSeconds_; }
    // When the shared timer next updates this age.
    const QDeadlineTimer& nextUpdate() const { return nextUpdate_; }
    // What the shared timer runs when this age is due: update the text and schedule the next update.
    void tick();

    // How many ages wait on the shared timer, and whether it is armed.
    static int scheduledCount();
    static bool sharedTimerActive();

private:
    void updateTime();

    const Clock& clock_;
    DateTime dateTime_;
    std::function<void()> changed_;
    QString text_;
    int intervalSeconds_ = 1;
    QDeadlineTimer nextUpdate_;
};
