#pragma once

#include "core/entities.h"
#include "core/helper_date.h"

#include <QString>
#include <QStringList>

// The rules of the notification card, apart from its widgets: which addresses are accepted, what the card
// shows for a user without stored settings, how a stored time of day reads in local time, and the body
// each change sends.
namespace notification_settings {

// The frequency codes in the drop-down's order, and their labels.
QStringList frequencyCodes();
QString frequencyLabel(const QString& code);

// The whole text matches ^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$ (ASCII only, case-sensitive).
bool isValidEmail(const QString& email);
// The field's error text for an address, or empty when it is acceptable.
QString emailError(const QString& email);

// For a user without stored settings (or when they cannot be read): the user's address, daily, today's
// local date at 21:00 (which reads as 21:00 UTC, see timeOfDay), and the given enabled state.
NotificationConfig defaultConfig(const QString& email, bool enabled, const DateTime& now);

// The local time of day of a stored configuration: startDate's clock read as UTC, converted to local time.
TimeOfDay timeOfDay(const NotificationConfig& config);

// The time of day in the locale's short form, hours and minutes only (some locales' short form has seconds).
QString shortTime(TimeOfDay time);

// The daily review's part of the settings: how many highlights it holds and whether it is mailed too.
struct ReviewChoice {
    int size = NotificationConfig::DefaultReviewSize;
    bool email = false;
};

// The update's body: the address as typed, the code, today's local date at `time` converted to UTC, the
// switch, then the review's size and e-mail switch.
Json requestBody(const QString& email, const QString& frequency, TimeOfDay time, bool enabled,
                 ReviewChoice review, const DateTime& now);

} // namespace notification_settings
