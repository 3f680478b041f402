/*
 * Builds date texts from the fields of a DateTime, padded by hand so that the system locale has no
 * say. pad() feeds calendarDay(), which feeds isoText(); the public functions differ mainly in
 * whether they convert to UTC, to local time or not at all before reading the fields. Choosing the
 * wrong one still gives well-formed text, only for another hour or day.
 */
#include "core/helper_date.h"

#include <array>

namespace {

// The width is a minimum: 7 at width 2 gives "07", while 12345 at width 4 keeps all its digits.
QString pad(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString calendarDay(const DateTime::Fields& f) {
    return pad(f.year, 4) + u'-' + pad(f.month, 2) + u'-' + pad(f.day, 2);
}

QString isoText(const DateTime::Fields& f) {
    return calendarDay(f) + u'T' + pad(f.hour, 2) + u':' + pad(f.minute, 2) + u':' + pad(f.second, 2);
}

QString monthAbbreviation(int month) {
    static const std::array<const char*, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months count from 1. A month outside 1..12 makes at() throw std::out_of_range instead of
    // reading past the table.
    return QString::fromLatin1(names.at(std::size_t(month - 1)));
}

} // namespace

QString formatDate(const DateTime& date) {
    return calendarDay(date.toUtc().fields());
}

QString formatDateTime(const DateTime& date) {
    const DateTime::Fields f = date.fields();
    return calendarDay(f) + u' ' + pad(f.hour, 2) + u':' + pad(f.minute, 2);
}

QString dateUTCToCalendarString(const DateTime& date) {
    return calendarDay(date.fields());
}

QString dateUTCToISOString(const DateTime& date) {
    return isoText(date.toUtc().fields());
}

QString dateLocalToISOString(const DateTime& date) {
    const DateTime::Fields f = date.fields();
    // Rebuilding the value from its bare fields drops whatever zone it carried; only then does
    // toLocal() shift it. Two hours ahead of UTC, the fields 23:30 come out as 01:30 of the next
    // day.
    const DateTime asUtc =
        DateTime::utc(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond, f.microsecond);
    return isoText(asUtc.toLocal().fields());
}

QString timeAgoOrDate(const DateTime& date, const DateTime& now) {
    const qint64 micros = now - date;
    // C++ integer division truncates toward zero, as the wording wants.
    const qint64 seconds = micros / 1'000'000;
    // A future date is negative here and so always ends in this branch, however far off it is.
    if (seconds < 60)
        return QStringLiteral("%1 seconds ago").arg(seconds);
    // Each unit is cut from the one before, never rounded up: 7199 seconds are 119 minutes, which
    // is 1 hour.
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("%1 minutes ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1 hours ago").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return QStringLiteral("%1 days ago").arg(days);
    const DateTime::Fields f = date.fields();
    return monthAbbreviation(f.month) + u' ' + QString::number(f.day) + QStringLiteral(", ") +
           pad(f.year, 4) + u' ' + pad(f.hour, 2) + u':' + pad(f.minute, 2);
}

QString timeOfDayToISOString(TimeOfDay time, const DateTime& now) {
    const DateTime::Fields today = now.toLocal().fields();
    // The day is taken in local time but the result is written in UTC, so its date can differ from
    // today's: 00:30 two hours ahead of UTC becomes 22:30 of the day before.
    const DateTime at = DateTime::local(today.year, today.month, today.day, time.hour, time.minute);
    return dateUTCToISOString(at);
}

QDate localCalendarDay(const DateTime& point) {
    // toLocal() has to come first because dateUTCToCalendarString() converts nothing. The text
    // serves as a bridge and must keep the layout Qt::ISODate reads.
    return QDate::fromString(dateUTCToCalendarString(point.toLocal()), Qt::ISODate);
}
