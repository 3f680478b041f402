#pragma once

#include "core/date_time.h"

#include <QDate>
#include <QString>

// Dates and times as shown to the user and as sent to the backend service. Patterns use English month
// abbreviations and ASCII digits whatever the system locale.

// A time of day without a date, as the time picker gives it.
struct TimeOfDay {
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
};

// "yyyy-MM-dd" of the date converted to UTC (a local midnight east of UTC gives the previous day).
QString formatDate(const DateTime& date);
// "yyyy-MM-dd HH:mm" of the date's own fields.
QString formatDateTime(const DateTime& date);
// "yyyy-MM-dd" of the date's own fields, no conversion.
QString dateUTCToCalendarString(const DateTime& date);
// The calendar day a point in time falls on in local time.
QDate localCalendarDay(const DateTime& point);
// "yyyy-MM-ddTHH:mm:ss" of the date converted to UTC.
QString dateUTCToISOString(const DateTime& date);
// Takes the date's fields as a UTC time (whatever its flag), converts that to local time and formats
// "yyyy-MM-ddTHH:mm:ss": for times the backend sent as UTC without a zone letter.
QString dateLocalToISOString(const DateTime& date);
// "N seconds ago", "N minutes ago", "N hours ago", "N days ago" (counts truncated toward zero, a future
// date gives negative seconds), or "MMM d, yyyy HH:mm" of the date's own fields from seven days on.
QString timeAgoOrDate(const DateTime& date, const DateTime& now = DateTime::now());
// Today's local date (taken from `now`) at the given hour and minute, converted to UTC,
// "yyyy-MM-ddTHH:mm:ss".
QString timeOfDayToISOString(TimeOfDay time, const DateTime& now = DateTime::now());
