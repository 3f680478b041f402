// The Daily Review: the day's review and the reader's answers to it.

#include "api/highlight_json.h"
#include "api/routes.h"
#include "http/errors.h"
#include "http/json_input.h"
#include "store/daily_review.h"
#include "store/review_schedule.h"
#include "util/date_time.h"

namespace lumiquill::server {
namespace {

// The longest action name read; anything longer is no action either.
constexpr std::size_t kMaxActionBytes = 64;

// The user's calendar day in the zone the client names, UTC when it names none.
ReviewDay requestedDay(const ApiServices& services, const HttpRequest& request) {
    const std::string zone = request.queryValue("tz").value_or("UTC");
    const auto day = isKnownTimeZone(zone) ? reviewDayAt(services.clock.now(), zone) : std::nullopt;
    if (!day) {
        throw badRequest("invalid_field", "Query parameter \"tz\" must be a known IANA time zone such as "
                                          "Europe/Berlin, not \"" +
                                              zone + "\"");
    }
    return *day;
}

HttpResponse reviewResponse(const DailyReview& review) {
    nlohmann::ordered_json json;
    json["date"] = review.date;
    json["highlights"] = nlohmann::ordered_json::array();
    for (const StoredHighlight& highlight : review.highlights) {
        json["highlights"].push_back(highlightToJson(highlight));
    }
    json["done"] = review.done;
    return jsonResponse(200, json);
}

HttpResponse getReview(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    const ReviewDay day = requestedDay(services, request);
    return reviewResponse(
        dailyReview(services.store, user.userId, day, reviewSizeOf(services.store, user.userId)));
}

ReviewAction readAction(const std::string& body) {
    const nlohmann::json json = parseJsonObject(body);
    const std::string name = requiredString(json, "action", kMaxActionBytes);
    const auto action = reviewActionNamed(name);
    if (!action) {
        throw badRequest("invalid_field", "Field \"action\" must be soon, later, eventually, discard, "
                                          "favourite or unfavourite, not \"" +
                                              name + "\"");
    }
    return *action;
}

// The day's review is made before the answer, so an answer to one of its highlights always counts
// as done, even when it is the day's first request.
HttpResponse answerReview(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    const ReviewAction action = readAction(request.body);
    const ReviewDay day = requestedDay(services, request);
    const int size = reviewSizeOf(services.store, user.userId);
    dailyReview(services.store, user.userId, day, size);
    if (!services.store.answerReview(user.userId, request.pathParams.at("id"), day.date, action)) {
        throw notFound("Highlight not found");
    }
    return reviewResponse(dailyReview(services.store, user.userId, day, size));
}

} // namespace

void registerReviewRoutes(Router& router, const ApiServices& services) {
    router.addAuthed("GET", "/api/v1/review", [services](const HttpRequest& request, const Principal& user) {
        return getReview(services, request, user);
    });
    router.addAuthed("POST", "/api/v1/review/:id",
                     [services](const HttpRequest& request, const Principal& user) {
                         return answerReview(services, request, user);
                     });
}

} // namespace lumiquill::server
