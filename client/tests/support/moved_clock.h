#pragma once

#include "core/clock.h"

#include <QStringList>

// For end-to-end tests whose outcome depends on the time of day: one moment for the program's clock
// and the test server's (given to it with --clock-offset-seconds), so that both agree on what "today"
// is. The moved clock still runs.
class MovedClock final : public Clock {
public:
    // Noon of the machine's local day, as of this call: both midnights are hours away, whatever the hour
    // the test runs at. Where lumiquill-server is built without a test clock, the machine's clock.
    static MovedClock localNoon();
    // The machine's clock moved by `seconds`, as a program that is given the offset of another's.
    static MovedClock bySeconds(qint64 seconds) { return MovedClock(seconds); }

    DateTime now() const override { return DateTime::now().addMicroseconds(offsetSeconds_ * 1'000'000); }
    // For TestServer::setExtraArguments (the server's days are the machine's zone's, as the program's);
    // none where the server runs on the machine's clock.
    QStringList serverArguments() const;

private:
    explicit MovedClock(qint64 offsetSeconds)
        : offsetSeconds_(offsetSeconds) {}

    qint64 offsetSeconds_;
};
