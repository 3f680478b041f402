#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Switches the process's time zone (TZ) for one test and restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray& zone)
        : m_hadPrevious(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_hadPrevious)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadPrevious;
    QByteArray m_previous;
};
