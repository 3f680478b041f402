/*
 * Writes notification settings as JSON in a fixed key order, filling in defaults for review
 * settings that are not set.
 */
#include "api/notification_json.h"

#include "store/review_choice.h"
#include "util/date_time.h"

namespace lumiquill::server {

nlohmann::ordered_json settingsToJson(const NotificationSettings& settings) {
    nlohmann::ordered_json json;
    json["email"] = settings.email;
    json["frequency"] = settings.frequency;
    json["startDate"] = formatInstant(settings.startAt);
    json["enabled"] = settings.enabled;
    json["emailConfirmed"] = settings.emailConfirmed;
    // An unset size is sent as the default and an unset reviewEmail as false, so the client gets a
    // plain value for both.
    json["reviewSize"] = settings.reviewSize.value_or(kDefaultReviewSize);
    json["reviewEmail"] = settings.reviewEmail.value_or(false);
    return json;
}

} // namespace lumiquill::server
