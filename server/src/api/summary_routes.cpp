#include "api/daily_limit.h"
#include "api/routes.h"
#include "api/summary_json.h"
#include "categories/category_codes.h"
#include "http/errors.h"
#include "http/json_input.h"
#include "util/date_time.h"

#include <algorithm>
#include <array>

namespace lumiquill::server {
namespace {

constexpr std::array<std::string_view, 11> kSummarizationTypes = {
    "AUTO",        "TASKS",  "NEWS",          "EXAMPLES", "MEETINGS", "ACTIVITY",
    "PERFORMANCE", "ISSUES", "ANNOUNCEMENTS", "ALERTS",   "INSIGHTS"};

// Means "no restriction" in the request; not a category of its own.
constexpr std::string_view kAllCategories = "ALL";
// Every code once, and "ALL".
constexpr std::size_t kMaxCategories = kCategoryCodes.size() + 1;
// Longer than any sensible search, short enough to keep the query cheap.
constexpr std::size_t kMaxSearchTermBytes = 500;

std::chrono::year_month_day requiredDate(const nlohmann::json& interval, const std::string& field) {
    const std::string text = requiredString(interval, field, 64);
    const auto date = parseCalendarDate(text);
    if (!date) {
        throw badRequest("invalid_field", "Field \"dateInterval." + field +
                                              "\" must be a calendar date such as 2024-03-05 (yyyy-MM-dd)");
    }
    return *date;
}

// The client's IANA zone ("timeZone"), when it names one: its calendar days are the user's.
std::optional<std::string> readTimeZone(const nlohmann::json& json) {
    const auto zone = optionalString(json, "timeZone", 128);
    if (zone && !isKnownTimeZone(*zone)) {
        throw badRequest("invalid_field",
                         "Field \"timeZone\" must be a known IANA time zone such as Europe/Berlin");
    }
    return zone;
}

// [start of the first day, end of the last day] in the client's time zone, or the server's.
std::pair<UtcMillis, UtcMillis> readInterval(const nlohmann::json& json) {
    const auto interval = json.find("dateInterval");
    if (interval == json.end() || interval->is_null()) {
        throw badRequest("missing_field", "Field \"dateInterval\" is required");
    }
    if (!interval->is_object()) {
        throw badRequest("invalid_field",
                         "Field \"dateInterval\" must be an object with \"startDate\" and \"endDate\"");
    }
    const auto start = requiredDate(*interval, "startDate");
    const auto end = requiredDate(*interval, "endDate");
    if (std::chrono::sys_days(end) < std::chrono::sys_days(start)) {
        throw badRequest("invalid_field", "Field \"dateInterval.endDate\" must not be before \"startDate\"");
    }
    const auto zone = readTimeZone(json);
    const auto first = zone ? dayRangeInZone(start, *zone) : localDayRange(start);
    const auto last = zone ? dayRangeInZone(end, *zone) : localDayRange(end);
    if (!first || !last) {
        throw badRequest("invalid_field", "Field \"dateInterval\" names days out of range");
    }
    return {first->begin, last->end - 1};
}

std::vector<std::string> readCategories(const nlohmann::json& json) {
    std::vector<std::string> categories = stringArray(json, "categories", kMaxCategories, 64);
    for (const auto& code : categories) {
        if (code != kAllCategories && !categoryIndex(code)) {
            throw badRequest("invalid_field", "Field \"categories\" holds an unknown category: " + code);
        }
    }
    return categories;
}

std::string readType(const nlohmann::json& json) {
    std::string type = requiredString(json, "summarizationType", 32);
    if (std::find(kSummarizationTypes.begin(), kSummarizationTypes.end(), type) ==
        kSummarizationTypes.end()) {
        throw badRequest("invalid_field",
                         "Field \"summarizationType\" must be one of AUTO, TASKS, NEWS, EXAMPLES, MEETINGS, "
                         "ACTIVITY, PERFORMANCE, ISSUES, ANNOUNCEMENTS, ALERTS, INSIGHTS");
    }
    return type;
}

SummaryScope readSummaryRequest(const std::string& body) {
    const nlohmann::json json = parseJsonObject(body);
    SummaryScope scope;
    std::tie(scope.startAt, scope.endAt) = readInterval(json);
    scope.categories = readCategories(json);
    scope.summarizationType = readType(json);
    scope.source = kManualSummary;
    return scope;
}

HttpResponse requestSummary(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    const SummaryScope scope = readSummaryRequest(request.body);
    const UtcMillis now = services.clock.now();
    const auto result = services.store.requestSummary(user.userId, scope,
                                                      {utcDayKey(now), services.limits.maxSummaries}, now);
    if (result.overLimit) {
        throw dailyLimitReached("summaries", services.limits.maxSummaries, now);
    }
    if (services.jobQueued) {
        services.jobQueued();
    }
    return jsonResponse(201, summaryToJson(*result.summary));
}

UtcMillis dayBoundary(const HttpRequest& request, const std::string& name, bool end) {
    const auto date = parseCalendarDate(*request.queryValue(name));
    const auto range = date ? localDayRange(*date) : std::nullopt;
    if (!range) {
        throw badRequest("invalid_field",
                         "Query parameter \"" + name + "\" must be a calendar date such as 2024-03-05");
    }
    return end ? range->end : range->begin;
}

SummaryQuery readListQuery(const HttpRequest& request) {
    if (!request.queryValue("fromDate")) {
        throw badRequest("missing_field", "Query parameter \"fromDate\" (yyyy-MM-dd) is required");
    }
    SummaryQuery query;
    query.from = dayBoundary(request, "fromDate", false);
    if (request.queryValue("toDate")) {
        query.to = dayBoundary(request, "toDate", true);
        if (*query.to <= query.from) {
            throw badRequest("invalid_field", "Query parameter \"toDate\" must not be before \"fromDate\"");
        }
    }
    query.searchTerm = request.queryValue("searchTerm").value_or("");
    if (query.searchTerm.size() > kMaxSearchTermBytes) {
        throw badRequest("invalid_field", "Query parameter \"searchTerm\" is longer than " +
                                              std::to_string(kMaxSearchTermBytes) + " bytes");
    }
    return query;
}

HttpResponse listSummaries(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& summary : services.store.summaries(user.userId, readListQuery(request))) {
        list.push_back(summaryToJson(summary));
    }
    return jsonResponse(200, list);
}

HttpResponse getSummary(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    const auto summary = services.store.findSummary(user.userId, request.pathParams.at("id"));
    if (!summary) {
        throw notFound("Summary not found");
    }
    return jsonResponse(200, summaryToJson(*summary));
}

} // namespace

void registerSummaryRoutes(Router& router, const ApiServices& services) {
    router.addAuthed("POST", "/api/v1/summaries",
                     [services](const HttpRequest& request, const Principal& user) {
                         return requestSummary(services, request, user);
                     });
    router.addAuthed("GET", "/api/v1/summaries",
                     [services](const HttpRequest& request, const Principal& user) {
                         return listSummaries(services, request, user);
                     });
    router.addAuthed("GET", "/api/v1/summaries/:id",
                     [services](const HttpRequest& request, const Principal& user) {
                         return getSummary(services, request, user);
                     });
}

} // namespace lumiquill::server
