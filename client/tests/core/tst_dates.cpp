/*
 * Checks how date texts become DateTime values, how those move between UTC and local time, and how
 * the helper functions print them. A DateTime is treated as an instant in microseconds plus a flag
 * for UTC or local fields, and toString() shows both, so most expectations are compared as text.
 * Tests whose result depends on the local zone set it first through a ScopedTimeZone, which must
 * outlive the conversions it covers. The zone two hours east makes day changes easy to follow:
 * local midnight is 22:00 UTC on the day before.
 */
#include "core/date_time.h"
#include "core/helper_date.h"
#include "scoped_time_zone.h"

#include <QTest>

// Two hours east of UTC, without daylight saving (the POSIX sign is inverted in Etc/ names).
static const QByteArray kEastTwo = "Etc/GMT-2";

class TestDates : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseRejects_data();
    void parseRejects();
    void zonelessTextIsLocalFields();
    void conversionsKeepTheInstant();
    void textForm_data();
    void textForm();
    void formatting();
    void timeAgoOrDate_data();
    void timeAgoOrDate();
    void timeOfDayToISOString();
};

// The expected text has three fraction digits, or six when the value has microseconds beyond whole
// milliseconds, and ends in Z for UTC.
void TestDates::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utcText");

    QTest::newRow("Z") << "2024-03-05T14:07:09Z"
                       << "2024-03-05 14:07:09.000Z";
    QTest::newRow("lower z, blank separator") << "2024-03-05 14:07:09z"
                                              << "2024-03-05 14:07:09.000Z";
    QTest::newRow("offset with colon") << "2024-03-05T14:07:09+02:00"
                                       << "2024-03-05 12:07:09.000Z";
    // 01:00 minus the two hours of offset is 23:00 on the previous day, so the date has to be
    // carried along with the hour.
    QTest::newRow("offset without colon") << "2024-03-05T01:00:00+0200"
                                          << "2024-03-04 23:00:00.000Z";
    // A negative offset is added back: 22:30 plus five hours is 03:30 on the next day.
    QTest::newRow("negative offset, hours only") << "2024-03-05T22:30:00-05"
                                                 << "2024-03-06 03:30:00.000Z";
    QTest::newRow("milliseconds") << "2024-03-05T14:07:09.123Z"
                                  << "2024-03-05 14:07:09.123Z";
    QTest::newRow("microseconds") << "2024-03-05T14:07:09.123456Z"
                                  << "2024-03-05 14:07:09.123456Z";
    // The seventh digit is cut off, not rounded; rounding would give .123457.
    QTest::newRow("fraction beyond micro dropped") << "2024-03-05T14:07:09.1234569Z"
                                                   << "2024-03-05 14:07:09.123456Z";
    QTest::newRow("hour and minute only") << "2024-03-05T14:07Z"
                                          << "2024-03-05 14:07:00.000Z";
    QTest::newRow("compact") << "20240305T140709Z"
                             << "2024-03-05 14:07:09.000Z";
    QTest::newRow("leap day") << "2024-02-29T00:00:00Z"
                              << "2024-02-29 00:00:00.000Z";
}

// Each row names its offset or Z, so the result is UTC whatever zone the machine is in and no
// ScopedTimeZone is needed.
void TestDates::parse() {
    QFETCH(QString, text);
    QFETCH(QString, utcText);
    const std::optional<DateTime> parsed = DateTime::tryParse(text);
    QVERIFY(parsed);
    QVERIFY(parsed->isUtc());
    QCOMPARE(parsed->toString(), utcText);
}

// These inputs must give an empty optional. Impossible fields are refused instead of being carried
// over, so 30 February does not become 1 March.
void TestDates::parseRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("words") << "yesterday";
    QTest::newRow("month 13") << "2024-13-01";
    QTest::newRow("30 February") << "2024-02-30T00:00:00Z";
    QTest::newRow("29 February, common year") << "2023-02-29";
    QTest::newRow("hour 24") << "2024-03-05T24:00:00";
    // A valid date at the front is not enough; the whole text has to match.
    QTest::newRow("trailing text") << "2024-03-05T14:07:09Z and more";
    QTest::newRow("two-digit year") << "24-03-05";
}

void TestDates::parseRejects() {
    QFETCH(QString, text);
    QVERIFY(!DateTime::tryParse(text));
}

void TestDates::zonelessTextIsLocalFields() {
    // The written fields must come back unchanged in each zone, and with Zoneless::Utc the same
    // kind of text is taken as UTC instead. Each pass restores TZ before the next one sets it.
    for (const QByteArray& zone : {kEastTwo, QByteArray("America/New_York"), QByteArray("UTC")}) {
        ScopedTimeZone tz(zone);
        const DateTime local = *DateTime::tryParse(QStringLiteral("2024-03-05T14:07:09.5"));
        QVERIFY(!local.isUtc());
        QCOMPARE(local.toString(), QStringLiteral("2024-03-05 14:07:09.500"));
        const DateTime asUtc = *DateTime::tryParse(QStringLiteral("2024-03-05"), DateTime::Zoneless::Utc);
        QCOMPARE(asUtc.toString(), QStringLiteral("2024-03-05 00:00:00.000Z"));
    }
    // The zone matters once the value is converted: 14:07 local, two hours east, is 12:07 UTC.
    ScopedTimeZone tz(kEastTwo);
    QCOMPARE(DateTime::tryParse(QStringLiteral("2024-03-05T14:07:09"))->toUtc().toString(),
             QStringLiteral("2024-03-05 12:07:09.000Z"));
}

// Conversion changes the fields and the flag but not the microsecond count. A zone with daylight
// saving is used so that the offset has to be looked up for the date itself.
void TestDates::conversionsKeepTheInstant() {
    ScopedTimeZone tz("America/New_York");
    const DateTime utc = DateTime::utc(2024, 7, 1, 3, 30);
    const DateTime local = utc.toLocal();
    QCOMPARE(local.microsecondsSinceEpoch(), utc.microsecondsSinceEpoch());
    QCOMPARE(local.toString(), QStringLiteral("2024-06-30 23:30:00.000")); // summer time, UTC-4
    QCOMPARE(local.toUtc(), utc);
    QCOMPARE(DateTime::utc(2024, 1, 15, 12).toLocal().hour(), 7); // winter, UTC-5
    // QDateTime holds only milliseconds, so this round trip is exact because the value has no
    // finer part.
    QCOMPARE(DateTime::fromQDateTime(local.toQDateTime()), local);
}

void TestDates::textForm_data() {
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << "1970-01-01 00:00:00.000Z";
    QTest::newRow("padding") << qint64(1709647629000000) << "2024-03-05 14:07:09.000Z";
    QTest::newRow("microseconds shown") << qint64(1709647629000007) << "2024-03-05 14:07:09.000007Z";
    // One microsecond before the epoch must borrow from the second, down to 23:59:59 of the day
    // before, instead of giving a negative fraction.
    QTest::newRow("before the epoch") << qint64(-1) << "1969-12-31 23:59:59.999999Z";
}

void TestDates::textForm() {
    QFETCH(qint64, micros);
    QFETCH(QString, text);
    QCOMPARE(DateTime::fromMicrosecondsSinceEpoch(micros, true).toString(), text);
}

void TestDates::formatting() {
    ScopedTimeZone tz(kEastTwo);
    const DateTime localMidnight = DateTime::local(2024, 3, 5);
    // formatDate prints the UTC day: local midnight here is 22:00 UTC on 4 March. The next check
    // prints the same value's own calendar day, the 5th.
    QCOMPARE(formatDate(localMidnight), QStringLiteral("2024-03-04"));
    QCOMPARE(dateUTCToCalendarString(localMidnight), QStringLiteral("2024-03-05"));
    QCOMPARE(formatDateTime(DateTime::local(2024, 3, 5, 9, 7)), QStringLiteral("2024-03-05 09:07"));
    // A local value is moved to UTC first, 14:07 to 12:07, while the UTC value below prints
    // unchanged. Neither text carries a zone mark.
    QCOMPARE(dateUTCToISOString(DateTime::local(2024, 3, 5, 14, 7, 9)),
             QStringLiteral("2024-03-05T12:07:09"));
    QCOMPARE(dateUTCToISOString(DateTime::utc(2024, 3, 5, 14, 7, 9)), QStringLiteral("2024-03-05T14:07:09"));
    // The fields are read as UTC whatever the flag, then shown in local time.
    QCOMPARE(dateLocalToISOString(DateTime::local(2024, 3, 5, 21)), QStringLiteral("2024-03-05T23:00:00"));
    // 23:30 read as UTC is 01:30 local time on the next day.
    QCOMPARE(dateLocalToISOString(DateTime::utc(2024, 3, 5, 23, 30)), QStringLiteral("2024-03-06T01:30:00"));
}

void TestDates::timeAgoOrDate_data() {
    QTest::addColumn<qint64>("agoMicros");
    QTest::addColumn<QString>("text");
    constexpr qint64 second = 1'000'000, minute = 60 * second, hour = 60 * minute, day = 24 * hour;
    QTest::newRow("now") << qint64(0) << "0 seconds ago";
    // Units are cut down to whole numbers, so 59.9 seconds is still 59. The rows around each limit
    // pin where the next unit begins.
    QTest::newRow("59.9 s") << 59 * second + 900'000 << "59 seconds ago";
    QTest::newRow("60 s") << 60 * second << "1 minutes ago";
    QTest::newRow("59 min 59 s") << hour - second << "59 minutes ago";
    QTest::newRow("23 h 59 min") << 23 * hour + 59 * minute << "23 hours ago";
    QTest::newRow("one day") << day << "1 days ago";
    // One microsecond short of seven days still counts as 6 days; at exactly seven the text
    // switches to the date itself.
    QTest::newRow("just under 7 days") << 7 * day - 1 << "6 days ago";
    QTest::newRow("7 days") << 7 * day << "Mar 5, 2024 14:07";
    // A date in the future gives a negative difference, which stays in the seconds form however
    // the minutes would divide.
    QTest::newRow("one minute ahead") << -minute << "-60 seconds ago";
}

void TestDates::timeAgoOrDate() {
    QFETCH(qint64, agoMicros);
    QFETCH(QString, text);
    ScopedTimeZone tz(kEastTwo);
    const DateTime date = DateTime::local(2024, 3, 5, 14, 7, 9);
    // The leading :: is needed because the test method of the same name hides the free function.
    QCOMPARE(::timeAgoOrDate(date, date.addMicroseconds(agoMicros)), text);
}

void TestDates::timeOfDayToISOString() {
    ScopedTimeZone tz(kEastTwo);
    const DateTime now = DateTime::local(2024, 3, 5, 10, 30);
    // Only the day of `now` is used, not its 10:30. 21:00 local on that day is 19:00 UTC.
    QCOMPARE(::timeOfDayToISOString({21, 0}, now), QStringLiteral("2024-03-05T19:00:00"));
    // An early hour falls on the previous UTC day.
    QCOMPARE(::timeOfDayToISOString({1, 5}, now), QStringLiteral("2024-03-04T23:05:00"));
    // Without an explicit "now" it uses today's date; only the time part is fixed.
    QVERIFY(::timeOfDayToISOString({21, 0}).endsWith(QStringLiteral("T19:00:00")));
}

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
