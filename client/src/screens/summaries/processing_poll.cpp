/*
 * Runs a repeating timer that tick() stops before each due(), so that update() has to start it
 * again after the answer.
 */
#include "screens/summaries/processing_poll.h"

#include "core/clock.h"

#include <QWidget>

ProcessingPoll::ProcessingPoll(QWidget* view, const Clock& clock)
    : QObject(view)
    , view_(view)
    , clock_(clock) {
    timer_.setInterval(DefaultInterval);
    connect(&timer_, &QTimer::timeout, this, &ProcessingPoll::tick);
}

void ProcessingPoll::update(bool pending) {
    if (!pending) {
        timer_.stop();
        return;
    }
    // Set once per watch: later answers keep the first deadline, so with the default 300 seconds a
    // watch begun at 12:00:00 ends at 12:05:00 however many answers come.
    if (!deadline_)
        deadline_ = clock_.now().addMicroseconds(qint64(limit_.count()) * 1'000'000);
    if (clock_.now() - *deadline_ >= 0) {
        timer_.stop();
        return;
    }
    if (!timer_.isActive())
        timer_.start();
}

void ProcessingPoll::tick() {
    if (!deadline_ || clock_.now() - *deadline_ >= 0) {
        timer_.stop();
        return;
    }
    if (!view_ || !view_->isVisible() || view_->window()->isMinimized())
        return;
    // Quiet until the answer: a slow server must not collect a queue of reloads.
    timer_.stop();
    emit due();
}
