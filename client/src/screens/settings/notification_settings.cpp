/*
 * Stateless functions that turn notification settings into what the card shows and back into what
 * is sent. defaultConfig, timeOfDay and shortTime serve the display, requestBody the way back, and
 * the address checks sit between the two. The current time comes in as an argument rather than
 * from a clock, so results that depend on the date can be repeated.
 */
#include "screens/settings/notification_settings.h"

#include "service/notification_rest_service.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace notification_settings {

QStringList frequencyCodes() {
    return {QStringLiteral("DAILY"), QStringLiteral("WEEKLY"), QStringLiteral("MONTHLY")};
}

QString frequencyLabel(const QString& code) {
    if (code == QLatin1String("DAILY")) {
        return QCoreApplication::translate("NotificationSettings", "Daily");
    }
    if (code == QLatin1String("WEEKLY")) {
        return QCoreApplication::translate("NotificationSettings", "Weekly");
    }
    if (code == QLatin1String("MONTHLY")) {
        return QCoreApplication::translate("NotificationSettings", "Monthly");
    }
    return code; // a code this version does not know is shown as the server stored it
}

bool isValidEmail(const QString& email) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\z"));
    return pattern.match(email).hasMatch();
}

QString emailError(const QString& email) {
    // Checked first, since the pattern rejects an empty text too and would give the less helpful
    // message.
    if (email.isEmpty()) {
        return QCoreApplication::translate("NotificationSettings", "Email cannot be empty");
    }
    if (!isValidEmail(email)) {
        return QCoreApplication::translate("NotificationSettings", "Enter a valid email address");
    }
    return {};
}

NotificationConfig defaultConfig(const QString& email, bool enabled, const DateTime& now) {
    const QDate today = now.toLocal().toQDateTime().date();
    return NotificationConfig(email, QStringLiteral("DAILY"),
                              DateTime::local(today.year(), today.month(), today.day(), 21, 0, 0), enabled);
}

TimeOfDay timeOfDay(const NotificationConfig& config) {
    const QString local = dateLocalToISOString(config.startDate); // yyyy-MM-ddTHH:mm:ss
    // Hours are at positions 11 and 12, minutes at 14 and 15, so a text ending in T09:05:00 gives
    // 9 and 5.
    return {local.mid(11, 2).toInt(), local.mid(14, 2).toInt()};
}

QString shortTime(TimeOfDay time) {
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Covers both separators: "HH:mm:ss" becomes "HH:mm", "HH.mm.ss" becomes "HH.mm", and an AM/PM
    // marker after the seconds stays.
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    return locale.toString(QTime(time.hour, time.minute), format);
}

Json requestBody(const QString& email, const QString& frequency, TimeOfDay time, bool enabled,
                 ReviewChoice review, const DateTime& now) {
    Json body = notificationConfigBody(email, frequency, timeOfDayToISOString(time, now), enabled);
    body["reviewSize"] = review.size;
    body["reviewEmail"] = review.email;
    return body;
}

} // namespace notification_settings
