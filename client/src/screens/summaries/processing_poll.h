#pragma once

#include "core/date_time.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <optional>

class Clock;
class QWidget;

// Asks a view to reload quietly while something it shows is still being written on the server: due() an
// interval after each answer that still has something being written, for at most the limit after the
// watch began, and never while the view is hidden or its window minimised (a tick then passes; the next
// one after the view shows again asks). After due() it waits for the answer: update() reports it and
// keeps the watch going or ends it. restart() begins a new watch.
class ProcessingPoll : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultInterval{3000};
    static constexpr std::chrono::seconds DefaultLimit{300};

    ProcessingPoll(QWidget* view, const Clock& clock);

    void setInterval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }
    std::chrono::milliseconds interval() const { return timer_.intervalAsDuration(); }
    void setLimit(std::chrono::seconds limit) { limit_ = limit; }

    // A new watch: the limit counts from the next answer that still has something being written.
    void restart() { deadline_.reset(); }
    // After an answer: whether anything shown is still being written.
    void update(bool pending);
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }

signals:
    void due();

private:
    void tick();

    QPointer<QWidget> view_;
    const Clock& clock_;
    QTimer timer_;
    std::chrono::seconds limit_ = DefaultLimit;
    std::optional<DateTime> deadline_;
};
