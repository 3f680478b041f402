/*
 * Reads and saves a user's notification settings. A save checks the body, compares the wanted
 * address with the user's verified one and stores both the settings and the result of that
 * comparison. If the stored settings are enabled but their address is unconfirmed, a confirmation
 * is requested, and the job hook is called when one was queued.
 */
#include "api/notification_json.h"
#include "api/routes.h"
#include "http/errors.h"
#include "http/json_input.h"
#include "store/review_choice.h"
#include "util/date_time.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace lumiquill::server {
namespace {

// The longest address SMTP allows; also keeps the pattern match below cheap.
constexpr std::size_t kMaxEmailBytes = 320;

// The same rule the settings page applies to the address field.
bool isValidEmail(const std::string& email) {
    static const std::regex pattern(R"(^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$)");
    return std::regex_match(email, pattern);
}

// Checks the fields in order and throws at the first that fails, so nothing is saved from a body
// that is only partly valid.
NotificationSettings readSettings(const std::string& body) {
    const nlohmann::json json = parseJsonObject(body);
    NotificationSettings settings;
    settings.email = requiredString(json, "email", kMaxEmailBytes);
    if (!isValidEmail(settings.email)) {
        throw badRequest("invalid_field", "Field \"email\" must be a valid e-mail address");
    }
    settings.frequency = requiredString(json, "frequency", 16);
    // The match is exact: "daily" is refused.
    if (settings.frequency != "DAILY" && settings.frequency != "WEEKLY" && settings.frequency != "MONTHLY") {
        throw badRequest("invalid_field", "Field \"frequency\" must be DAILY, WEEKLY or MONTHLY");
    }
    const auto startAt = parseInstant(requiredString(json, "startDate", 64));
    if (!startAt) {
        throw badRequest("invalid_field",
                         "Field \"startDate\" must be a date-time such as 2024-03-05T21:00:00 (UTC)");
    }
    settings.startAt = *startAt;
    settings.enabled = requiredBool(json, "enabled");
    // Left out, they stay as they are: a client that knows nothing of the review changes nothing of it.
    if (json.contains("reviewSize")) {
        const nlohmann::json& size = json.at("reviewSize");
        // The type is tested first, so text never reaches get, and 3.5 or 3.0 is refused as a
        // fraction type. Comparing as long long keeps a number too large for int, such as
        // 4294967301, from being narrowed to 5 and accepted.
        if (!size.is_number_integer() || size.get<long long>() < kMinReviewSize ||
            size.get<long long>() > kMaxReviewSize) {
            // The bounds are spelled out in this text, so it has to change together with
            // kMinReviewSize and kMaxReviewSize.
            throw badRequest("invalid_field", "Field \"reviewSize\" must be a whole number from 1 to 15");
        }
        settings.reviewSize = size.get<int>();
    }
    if (json.contains("reviewEmail")) {
        settings.reviewEmail = requiredBool(json, "reviewEmail");
    }
    return settings;
}

// Addresses compare without regard to case: mail systems treat them so in practice.
bool sameAddress(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for a negative char other than EOF, which
               // bytes above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// When the hook is set its answer is final: an empty one does not fall back to the address in the
// principal. Without the hook, an empty address there means none is verified.
std::optional<std::string> verifiedEmailOf(const ApiServices& services, const Principal& user) {
    if (services.verifiedEmail) {
        return services.verifiedEmail(user);
    }
    return user.verifiedEmail.empty() ? std::nullopt : std::optional<std::string>(user.verifiedEmail);
}

} // namespace

void registerNotificationRoutes(Router& router, const ApiServices& services) {
    router.addAuthed("GET", "/api/v1/notifications/settings",
                     [services](const HttpRequest&, const Principal& user) {
                         const auto settings = services.store.notificationSettings(user.userId);
                         // A user who has saved nothing yet gets a 404, not a set of defaults.
                         if (!settings) {
                             throw notFound("No notification settings stored yet");
                         }
                         return jsonResponse(200, settingsToJson(*settings));
                     });
    router.addAuthed(
        "PUT", "/api/v1/notifications/settings",
        [services](const HttpRequest& request, const Principal& user) {
            const NotificationSettings wanted = readSettings(request.body);
            const auto verified = verifiedEmailOf(services, user);
            // The flag is true only when a verified address exists and matches the wanted one.
            // From here on the stored settings are used, not the wanted ones, since they carry
            // emailConfirmed.
            const NotificationSettings stored = services.store.saveNotificationSettings(
                user.userId, wanted, verified && sameAddress(*verified, wanted.email), services.clock.now());
            // Any other address gets summaries only once its reader has confirmed it.
            if (stored.enabled && !stored.emailConfirmed &&
                services.store.requestEmailConfirmation(user.userId, stored.email, services.clock.now(),
                                                        {}) == ConfirmationRequestOutcome::Queued &&
                services.jobQueued) {
                // Reached only when a confirmation was queued and the hook is set. The hook is
                // tested last, so the request is made even without one.
                services.jobQueued();
            }
            return jsonResponse(200, settingsToJson(stored));
        });
}

} // namespace lumiquill::server
