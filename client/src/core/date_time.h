#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <stdexcept>

// An instant (microseconds since the Unix epoch) together with a flag saying whether its fields are
// shown in UTC or in the process's local time zone (the TZ of the process). Converting between the two
// keeps the instant and changes only the fields.
class DateTime {
public:
    // The epoch, in UTC.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc = false);
    // Builds from fields; values out of range roll over (month 13 is January of the next year).
    static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);
    static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                          int millisecond = 0, int microsecond = 0);
    // The current instant, in local time.
    static DateTime now();

    // Reads an ISO-8601 date, optionally followed by 'T' or a blank and a time of day (hh, hh:mm or
    // hh:mm:ss, seconds with an optional fraction), optionally followed by 'Z' or an offset such as
    // +02:00, +0200 or +02. Text with a zone gives that instant in UTC; text without one gives a local
    // time with those fields, or a UTC time when `zoneless` is Zoneless::Utc. Returns nothing for text
    // that is no such date.
    enum class Zoneless { Local, Utc };
    static std::optional<DateTime> tryParse(const QString& text, Zoneless zoneless = Zoneless::Local);

    static DateTime fromQDateTime(const QDateTime& value);
    QDateTime toQDateTime() const;

    qint64 microsecondsSinceEpoch() const { return m_micros; }
    qint64 millisecondsSinceEpoch() const;
    bool isUtc() const { return m_isUtc; }
    DateTime toUtc() const { return {m_micros, true}; }
    DateTime toLocal() const { return {m_micros, false}; }

    int year() const { return fields().year; }
    int month() const { return fields().month; }
    int day() const { return fields().day; }
    int hour() const { return fields().hour; }
    int minute() const { return fields().minute; }
    int second() const { return fields().second; }
    int millisecond() const { return fields().millisecond; }
    int microsecond() const { return fields().microsecond; }

    DateTime addMicroseconds(qint64 microseconds) const { return {m_micros + microseconds, m_isUtc}; }

    // "2024-03-05 14:07:09.000", with three more digits when the microseconds are not zero and a
    // trailing 'Z' for a UTC time.
    QString toString() const;

    // Same instant and same flag.
    friend bool operator==(const DateTime&, const DateTime&) = default;
    // Microseconds from b to a.
    friend qint64 operator-(const DateTime& a, const DateTime& b) { return a.m_micros - b.m_micros; }

    struct Fields {
        int year, month, day, hour, minute, second, millisecond, microsecond;
    };
    Fields fields() const;

private:
    DateTime(qint64 micros, bool isUtc)
        : m_micros(micros)
        , m_isUtc(isUtc) {}

    qint64 m_micros = 0;
    bool m_isUtc = true;
};
