/*
 * Computes the offset that moves the current time to local noon, and hands it to the server.
 */
#include "moved_clock.h"

#include <QDateTime>

MovedClock MovedClock::localNoon() {
    if (!LUMIQUILL_SERVER_TEST_CLOCK) {
        return MovedClock(0);
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Negative after noon: at 15:30 it is -12600.
    return MovedClock(now.secsTo(QDateTime(now.date(), QTime(12, 0))));
}

QStringList MovedClock::serverArguments() const {
    if (offsetSeconds_ == 0) {
        return {};
    }
    return {QStringLiteral("--clock-offset-seconds"), QString::number(offsetSeconds_)};
}
