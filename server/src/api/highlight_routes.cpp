/*
 * Serves the routes that create, list, read, edit and delete a user's highlights, along with the
 * totals, and registers the search and changes routes among them. A handler checks its input,
 * calls the store under the signed-in user's id and writes the result as JSON; refusals leave as
 * thrown errors. Create and edit share the size limits, the U+0000 check and the categorizer, so
 * categories are worked out whenever content is set. The day list alone keeps state between calls:
 * a cache of answers, checked against a version the store gives for the user.
 */
#include "api/answer_cache.h"
#include "api/daily_limit.h"
#include "api/highlight_json.h"
#include "api/highlight_limits.h"
#include "api/routes.h"
#include "http/errors.h"
#include "http/json_input.h"
#include "util/date_time.h"

#include <algorithm>
#include <memory>

namespace lumiquill::server {
namespace {

// The day lists kept between reads: a day's list is what the Home tab asks for again and again.
constexpr std::size_t kKeptDayListBytes = 32 << 20;

// The stores cannot keep U+0000 (PostgreSQL text has no room for it), so it is refused up front.
void rejectNulCharacters(const std::string& content, const std::optional<std::string>& source,
                         const std::optional<std::string>& comment, const std::vector<std::string>& tags) {
    // Searches for a char, not a C string, so a NUL in the middle of the text is found too.
    const auto hasNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    // The order here decides which field the error names when several hold a NUL. An absent source
    // or comment counts as empty text, which holds none.
    const std::pair<const char*, bool> fields[] = {
        {"content", hasNul(content)},
        {"source", hasNul(source.value_or(""))},
        {"comment", hasNul(comment.value_or(""))},
        {"tags", std::any_of(tags.begin(), tags.end(), hasNul)},
    };
    for (const auto& [field, nul] : fields) {
        if (nul) {
            throw badRequest("invalid_field",
                             std::string("Field \"") + field + "\" must not contain the character U+0000");
        }
    }
}

// Fills everything the store needs except receivedAt, which createHighlight sets from the server's
// clock. The first check that fails decides the answer when a body has several faults.
NewHighlight readNewHighlight(const std::string& body, const Categorizer& categorizer) {
    const nlohmann::json json = parseJsonObject(body);
    NewHighlight highlight;
    highlight.content = requiredString(json, "content", kMaxContentBytes);
    // 64 is a size cap like kMaxContentBytes above; whether the text is a date-time is for
    // parseInstant to decide.
    const std::string created = requiredString(json, "createdDate", 64);
    const auto createdAt = parseInstant(created);
    if (!createdAt) {
        throw badRequest("invalid_field",
                         "Field \"createdDate\" must be a date-time such as 2024-03-05T12:00:00 (UTC)");
    }
    highlight.createdAt = *createdAt;
    highlight.source = optionalString(json, "source", kMaxSourceBytes);
    highlight.comment = optionalString(json, "comment", kMaxCommentBytes);
    highlight.tags = stringArray(json, "tags", kMaxTags, kMaxTagBytes);
    // Runs before the categorizer, so refused text is never categorized.
    rejectNulCharacters(highlight.content, highlight.source, highlight.comment, highlight.tags);
    // Categories come from the content alone; source, comment and tags play no part. They are
    // worked out within the request, so the highlight is stored as processed already.
    highlight.categories = categorizer.categorize(highlight.content);
    highlight.processed = true;
    return highlight;
}

HttpResponse createHighlight(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    NewHighlight highlight = readNewHighlight(request.body, services.categorizer);
    // One reading of the clock serves receivedAt, the day the limit counts on and the error. With
    // separate readings, a request around midnight UTC could be counted on one day and refused for
    // another.
    const UtcMillis now = services.clock.now();
    highlight.receivedAt = now;
    // The day and its limit go in with the insert and the store reports OverLimit itself. Counting
    // first and inserting afterwards would let two requests at once both pass under the limit.
    const auto result = services.store.insertHighlight(user.userId, highlight,
                                                       {utcDayKey(now), services.limits.maxHighlights});
    // Every other outcome falls through to the 201, which dereferences result.highlight, so an
    // outcome that carries no highlight needs a branch of its own here.
    if (result.outcome == InsertOutcome::OverLimit) {
        throw dailyLimitReached("highlights", services.limits.maxHighlights, now);
    }
    // A repeated capture answers like the first one, so a client that retries never sees a failure.
    return jsonResponse(201, highlightToJson(*result.highlight));
}

// Checks the parameters, reads the user's version, then tries the cache and only on a miss reads
// the highlights. `kept` is shared by the requests of all users, which is why the key must hold
// the user id.
HttpResponse listHighlightsOfDay(const ApiServices& services, AnswerCache& kept, const HttpRequest& request,
                                 const Principal& user) {
    const auto dateText = request.queryValue("date");
    if (!dateText) {
        throw badRequest("missing_field", "Query parameter \"date\" (yyyy-MM-dd) is required");
    }
    const auto date = parseCalendarDate(*dateText);
    // The day is the user's own when the client names its zone, the server's otherwise.
    const auto zone = request.queryValue("tz");
    // Checked before the range is worked out, so a range that fails below can be blamed on the
    // date.
    if (zone && !isKnownTimeZone(*zone)) {
        throw badRequest("invalid_field",
                         "Query parameter \"tz\" must be a known IANA time zone such as Europe/Berlin");
    }
    // The zone sets where the day begins: in Europe/Berlin, one hour ahead of UTC in early March,
    // 2024-03-05 starts at 23:00 UTC on the 4th.
    const auto range = !date ? std::nullopt : zone ? dayRangeInZone(*date, *zone) : localDayRange(*date);
    if (!range) {
        throw badRequest("invalid_field",
                         "Query parameter \"date\" must be a calendar date such as 2024-03-05");
    }
    // Read before the highlights, so a change committed meanwhile makes the kept answer look old.
    const std::optional<std::uint64_t> version = services.store.highlightsVersion(user.userId);
    HttpResponse response;
    // Without a version there is no telling whether a kept list is still current, so the list is
    // read afresh and not kept.
    if (!version) {
        response.body = highlightsJsonText(services.store.highlightsCreatedIn(user.userId, *range));
        return response;
    }
    // The id's length first: no two users, days and zones give one key.
    const std::string key =
        std::to_string(user.userId.size()) + ':' + user.userId + *dateText + '\n' + zone.value_or("");
    // For user "ab", date 2024-03-05 and zone UTC the key is "2:ab2024-03-05", a line break and
    // "UTC". Without a zone it ends at the line break, so the server's own day has an entry apart
    // from any named zone.
    if (auto body = kept.find(key, *version)) {
        response.body = std::move(*body);
        return response;
    }
    response.body = highlightsJsonText(services.store.highlightsCreatedIn(user.userId, *range));
    // Kept under the version read before the list. If that was 7 and a change made it 8 meanwhile,
    // the next request looks for 8 and reads again; reading the version last could file an old
    // list under 8.
    kept.keep(key, *version, response.body);
    return response;
}

// Looks the id up together with the user's, and answers 404 when the store finds nothing for the
// pair. The route's pattern must name ":id", since at() throws for a missing parameter.
HttpResponse getHighlight(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    const auto highlight = services.store.findHighlight(user.userId, request.pathParams.at("id"));
    if (!highlight) {
        throw notFound("Highlight not found");
    }
    return jsonResponse(200, highlightToJson(*highlight));
}

// Only the fields the body names change; content is the passage itself, so it must hold more than blanks.
HighlightEdit readHighlightEdit(const std::string& body, const Categorizer& categorizer) {
    const nlohmann::json json = parseJsonObject(body);
    HighlightEdit edit;
    if (json.contains("content")) {
        edit.content = requiredString(json, "content", kMaxContentBytes);
        // Also true for empty text. Only these four characters count as blank; a no-break space,
        // for one, counts as text.
        if (edit.content->find_first_not_of(" \t\r\n") == std::string::npos) {
            throw badRequest("invalid_field", "Field \"content\" must not be blank");
        }
        // New content gets new categories. An edit without content leaves categories unset in the
        // edit.
        edit.categories = categorizer.categorize(*edit.content);
    }
    // The outer optional says that the body names the field, the inner one holds the value read.
    // An empty inner value is therefore a change to make, not a field left alone.
    if (json.contains("source")) {
        edit.source = optionalString(json, "source", kMaxSourceBytes);
    }
    if (json.contains("comment")) {
        edit.comment = optionalString(json, "comment", kMaxCommentBytes);
    }
    if (json.contains("tags")) {
        // A null is refused here like any other value that is not an array; an empty array passes
        // this check.
        if (!json.at("tags").is_array()) {
            throw badRequest("invalid_field", "Field \"tags\" must be an array of strings");
        }
        edit.tags = stringArray(json, "tags", kMaxTags, kMaxTagBytes);
    }
    // Tests the outer optionals, so a field named but read as empty still counts as a change. A
    // body such as {"note":"x"} names none of the four and is refused.
    if (!edit.content && !edit.source && !edit.comment && !edit.tags) {
        throw badRequest("missing_field", "The body must hold at least one of \"content\", \"source\", "
                                          "\"comment\" and \"tags\"");
    }
    // Fields the body leaves out are passed as empty values, so only named ones can fail.
    rejectNulCharacters(edit.content.value_or(""), edit.source.value_or(std::nullopt),
                        edit.comment.value_or(std::nullopt), edit.tags.value_or(std::vector<std::string>{}));
    return edit;
}

HttpResponse editHighlight(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    const HighlightEdit edit = readHighlightEdit(request.body, services.categorizer);
    const auto highlight = services.store.updateHighlight(user.userId, request.pathParams.at("id"), edit);
    if (!highlight) {
        throw notFound("Highlight not found");
    }
    return jsonResponse(200, highlightToJson(*highlight));
}

HttpResponse deleteHighlight(const ApiServices& services, const HttpRequest& request, const Principal& user) {
    if (!services.store.deleteHighlight(user.userId, request.pathParams.at("id"), services.clock.now())) {
        throw notFound("Highlight not found");
    }
    return emptyResponse(204);
}

} // namespace

// Order matters among the GET routes: literal paths must be added before the ":id" pattern that
// would also match them. Each handler holds its own copy of services, not a reference to the
// caller's object.
void registerHighlightRoutes(Router& router, const ApiServices& services) {
    // The reads are quick when they wait for nothing but a local file.
    const HandlerCost readCost =
        services.store.readWait() == Store::ReadWait::LocalFile ? HandlerCost::Quick : HandlerCost::MayBlock;
    // The literal totals path comes before ":id" so it is never read as an id.
    router.addAuthed("GET", "/api/v1/highlights/totals/per-category-group", readCost,
                     [services](const HttpRequest&, const Principal& user) {
                         return jsonResponse(200, totalsToJson(services.store.highlightTotals(user.userId)));
                     });
    // The search path would also match ":id", so this call has to stay above that route.
    registerHighlightSearchRoute(router, services, readCost);
    registerHighlightChangesRoute(router, services, readCost);
    // No cost is passed: readCost speaks for reads only, and this route writes.
    router.addAuthed("POST", "/api/v1/highlights",
                     [services](const HttpRequest& request, const Principal& user) {
                         return createHighlight(services, request, user);
                     });
    // The shared pointer lets copies of this handler use one cache, and lets the lambda, whose
    // captures are const, still change it.
    router.addAuthed("GET", "/api/v1/highlights", readCost,
                     [services, kept = std::make_shared<AnswerCache>(kKeptDayListBytes)](
                         const HttpRequest& request, const Principal& user) {
                         return listHighlightsOfDay(services, *kept, request, user);
                     });
    router.addAuthed("GET", "/api/v1/highlights/:id", readCost,
                     [services](const HttpRequest& request, const Principal& user) {
                         return getHighlight(services, request, user);
                     });
    router.addAuthed("PATCH", "/api/v1/highlights/:id",
                     [services](const HttpRequest& request, const Principal& user) {
                         return editHighlight(services, request, user);
                     });
    router.addAuthed("DELETE", "/api/v1/highlights/:id",
                     [services](const HttpRequest& request, const Principal& user) {
                         return deleteHighlight(services, request, user);
                     });
}

} // namespace lumiquill::server
