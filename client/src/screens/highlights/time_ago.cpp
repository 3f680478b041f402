/*
 * Keeps texts that say how old an instant is up to date, with one timer behind them all. A new age
 * computes its text and wait, sets its deadline and joins the schedule, which arms the timer for
 * the nearest deadline. When the timer fires, the due ages tick, each sets a new deadline, and the
 * timer is armed again at the end. The schedule holds plain pointers, so every age has to leave it
 * on destruction.
 */
#include "screens/highlights/time_ago.h"

#include "core/clock.h"
#include "core/helper_date.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
// Ages due this close together are updated by the same firing of the timer.
constexpr qint64 kCoalesceMs = 20;

// The one timer all ages wait on; it lives as long as the application object.
class SharedSchedule : public QObject {
public:
    static SharedSchedule& get() {
        // The QPointer turns null when the application object deletes its child, so the next call
        // builds a new schedule instead of using a dead one.
        static QPointer<SharedSchedule> schedule;
        if (!schedule)
            schedule = new SharedSchedule(QCoreApplication::instance());
        return *schedule;
    }

    void add(TimeAgo* age) {
        ages_.push_back(age);
        arm();
    }
    void remove(TimeAgo* age) {
        std::erase(ages_, age);
        if (ages_.empty())
            timer_.stop();
    }
    // Call after an age's next update moved.
    void arm() {
        // Each tick calls arm() too; while firing, that is left to the single call at the end of
        // fire().
        if (firing_)
            return;
        qint64 earliest = -1;
        for (const TimeAgo* age : ages_) {
            // An overdue age reports 0 and the deadlines are all finite, so -1 is free to mean
            // that no age was found.
            const qint64 remaining = age->nextUpdate().remainingTime();
            if (earliest < 0 || remaining < earliest)
                earliest = remaining;
        }
        if (earliest < 0)
            timer_.stop();
        else
            timer_.start(int(std::min<qint64>(earliest, std::numeric_limits<int>::max())));
    }
    int count() const { return int(ages_.size()); }
    bool active() const { return timer_.isActive(); }

private:
    explicit SharedSchedule(QObject* parent)
        : QObject(parent) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &SharedSchedule::fire);
    }

    void fire() {
        // A tick may run code that destroys other ages (their cards): each is looked up again first.
        firing_ = true;
        // Collected first because a tick may add or remove ages while the loop runs. With 0, 15
        // and 900 ms remaining, the first two are due and the third waits.
        std::vector<TimeAgo*> due;
        for (TimeAgo* age : ages_)
            if (age->nextUpdate().remainingTime() <= kCoalesceMs)
                due.push_back(age);
        for (TimeAgo* age : due)
            if (std::find(ages_.begin(), ages_.end(), age) != ages_.end())
                age->tick();
        // Cleared before arm(), which would otherwise return at once and leave the single-shot
        // timer stopped.
        firing_ = false;
        arm();
    }

    std::vector<TimeAgo*> ages_;
    QTimer timer_;
    bool firing_ = false;
};

} // namespace

TimeAgo::TimeAgo(const Clock& clock, const DateTime& dateTime, std::function<void()> changed)
    : clock_(clock)
    , dateTime_(dateTime)
    , changed_(std::move(changed)) {
    updateTime();
    // The deadline has to be set before add(), which reads it to arm the timer.
    nextUpdate_.setRemainingTime(qint64(intervalSeconds_) * 1000);
    SharedSchedule::get().add(this);
}

TimeAgo::~TimeAgo() {
    SharedSchedule::get().remove(this);
}

int TimeAgo::updateIntervalSeconds(qint64 elapsedMicroseconds) {
    // For example, 75 s gives 75 / 60 = 1 and waits 60 s; 90,000 s gives 90,000 / 3600 = 25 and
    // waits a day.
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

void TimeAgo::tick() {
    const QString before = text_;
    updateTime();
    nextUpdate_.setRemainingTime(qint64(intervalSeconds_) * 1000);
    SharedSchedule::get().arm();
    // The callback runs last, so it finds the new text and the next deadline already in place.
    if (text_ != before && changed_)
        changed_();
}

void TimeAgo::updateTime() {
    const DateTime now = clock_.now();
    text_ = timeAgoOrDate(dateTime_, now);
    intervalSeconds_ = updateIntervalSeconds(now - dateTime_);
}

int TimeAgo::scheduledCount() {
    return SharedSchedule::get().count();
}

bool TimeAgo::sharedTimerActive() {
    return SharedSchedule::get().active();
}
