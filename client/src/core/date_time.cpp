/*
 * Turns calendar fields and ISO-8601 text into microseconds since the Unix epoch, and that count
 * back into fields and text. UTC goes through std::chrono's calendar, local time through the C
 * library. The UTC flag leaves the instant alone and decides how fields(), toString() and
 * toQDateTime() show it. tryParse checks ranges before it calls the builders, since those roll
 * excess values over instead of refusing them.
 */
#include "core/date_time.h"

#include <QRegularExpression>
#include <chrono>
#include <ctime>

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Rounds towards minus infinity where / rounds towards zero: floorDiv(-1, 1000) starts with q = 0,
// sees a remainder with unlike signs and gives -1. b must not be zero.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since the epoch of a proleptic Gregorian date; month and day may lie outside their range.
qint64 daysFromCivil(qint64 year, qint64 month, qint64 day) {
    using namespace std::chrono;
    // Counted from zero, the month splits into whole years and a rest of 0 to 11. Month 13 has
    // index 12, giving one year more and January; month 0 has index -1, giving one year less and
    // December.
    const qint64 monthIndex = month - 1;
    year += floorDiv(monthIndex, 12);
    const auto firstOfMonth =
        sys_days{std::chrono::year{int(year)} /
                 std::chrono::month{unsigned(monthIndex - floorDiv(monthIndex, 12) * 12 + 1)} / 1};
    return firstOfMonth.time_since_epoch().count() + day - 1;
}

qint64 utcMicros(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
                 qint64 millisecond, qint64 microsecond) {
    return daysFromCivil(year, month, day) * kMicrosPerDay +
           ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + millisecond * 1000 + microsecond;
}

// Local wall-clock fields to an instant, by the C library's view of TZ (re-read on every call, so a
// changed TZ takes effect at once).
qint64 localMicros(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   int microsecond) {
    tzset();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value leaves it to mktime to work out whether daylight saving time applies on
    // that date.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    return qint64(seconds) * kMicrosPerSecond + qint64(millisecond) * 1000 + microsecond;
}

// Offset of local time from UTC, in seconds, at the given instant.
qint64 localOffsetSeconds(qint64 micros) {
    tzset();
    // Rounded down, so that one microsecond before the epoch asks for second -1 and not second 0.
    const std::time_t seconds = std::time_t(floorDiv(micros, kMicrosPerSecond));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm.tm_gmtoff;
}

int daysInMonth(int year, int month) {
    using namespace std::chrono;
    return int(unsigned(
        year_month_day_last{std::chrono::year{year} / std::chrono::month{unsigned(month)} / last}.day()));
}

// Groups: 1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second, 7 fraction, 8 the whole zone, 9 its
// sign, 10 and 11 its hours and minutes. tryParse reads them by number, so a new capturing group
// would shift its indices.
const QRegularExpression& isoPattern() {
    // date, then optionally [T or blank] time, then optionally a zone
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return re;
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc) {
    return {microseconds, isUtc};
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond) {
    return {utcMicros(year, month, day, hour, minute, second, millisecond, microsecond), true};
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond) {
    return {localMicros(year, month, day, hour, minute, second, millisecond, microsecond), false};
}

DateTime DateTime::now() {
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    return {duration_cast<microseconds>(sinceEpoch).count(), false};
}

qint64 DateTime::millisecondsSinceEpoch() const {
    return floorDiv(m_micros, 1000);
}

DateTime::Fields DateTime::fields() const {
    // Shifting the instant by the local offset lets the same UTC arithmetic yield local fields.
    const qint64 shown = m_isUtc ? m_micros : m_micros + localOffsetSeconds(m_micros) * kMicrosPerSecond;
    const qint64 days = floorDiv(shown, kMicrosPerDay);
    // days is rounded down, so rest is never negative: -1 microsecond in UTC gives day -1 and rest
    // 86399999999, which reads 23:59:59.999999 on 31 December 1969.
    qint64 rest = shown - days * kMicrosPerDay;
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    Fields f{};
    f.year = int(ymd.year());
    f.month = int(unsigned(ymd.month()));
    f.day = int(unsigned(ymd.day()));
    f.microsecond = int(rest % 1000);
    rest /= 1000;
    f.millisecond = int(rest % 1000);
    rest /= 1000;
    f.second = int(rest % 60);
    rest /= 60;
    f.minute = int(rest % 60);
    f.hour = int(rest / 60);
    return f;
}

std::optional<DateTime> DateTime::tryParse(const QString& text, Zoneless zoneless) {
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // An unmatched group captures empty text and counts as 0, so a time of just "14" means
    // 14:00:00.
    const auto number = [&m](int group) {
        return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt();
    };
    const int year = m.captured(1).toInt();
    const int month = number(2), day = number(3), hour = number(4), minute = number(5), second = number(6);
    // The month test stands before daysInMonth, which needs a valid month. Without these checks
    // 2023-02-29 would roll over to 1 March.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    // Up to six fraction digits count (milli- and microseconds); further digits are dropped.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    // Padding on the right keeps the place value: "5" becomes 500000, thus 500 ms, and "1234567"
    // becomes 123456, thus 123 ms and 456 us.
    const int micros = fraction.toInt();
    const int millisecond = micros / 1000, microsecond = micros % 1000;

    if (m.captured(8).isEmpty()) {
        if (zoneless == Zoneless::Utc)
            return utc(year, month, day, hour, minute, second, millisecond, microsecond);
        return local(year, month, day, hour, minute, second, millisecond, microsecond);
    }
    qint64 offsetMinutes = 0;
    if (!m.captured(9).isEmpty()) {
        const int offsetHours = number(10), offsetMins = number(11);
        if (offsetMins > 59)
            return std::nullopt;
        offsetMinutes = (offsetHours * 60 + offsetMins) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // Fields with a positive offset run ahead of UTC, so the offset is subtracted: 14:00+02:00 is
    // 12:00 UTC.
    const qint64 fieldsAsUtc = utcMicros(year, month, day, hour, minute, second, millisecond, microsecond);
    return DateTime{fieldsAsUtc - offsetMinutes * 60 * kMicrosPerSecond, true};
}

// QDateTime counts milliseconds, so the last three digits are zero. A value whose spec is not
// Qt::UTC, one with a fixed offset included, keeps its instant but is shown in local time.
DateTime DateTime::fromQDateTime(const QDateTime& value) {
    return {value.toMSecsSinceEpoch() * 1000, value.timeSpec() == Qt::UTC};
}

QDateTime DateTime::toQDateTime() const {
    const QDateTime utcValue = QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::UTC);
    return m_isUtc ? utcValue : utcValue.toLocalTime();
}

QString DateTime::toString() const {
    const Fields f = fields();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const auto three = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    // Four digits at least, the sign before the padding.
    const QString year = f.year < 0 ? QStringLiteral("-%1").arg(-f.year, 4, 10, QLatin1Char('0'))
                                    : QStringLiteral("%1").arg(f.year, 4, 10, QLatin1Char('0'));
    QString text = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                       .arg(year, two(f.month), two(f.day), two(f.hour), two(f.minute), two(f.second),
                            three(f.millisecond));
    if (f.microsecond != 0)
        text += three(f.microsecond);
    if (m_isUtc)
        text += QLatin1Char('Z');
    return text;
}
