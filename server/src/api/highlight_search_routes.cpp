/*
 * Answers a search over the user's highlights one page at a time, each hit with a snippet and its
 * marks. The handler checks the parameters, decodes the cursor against the user, text and zone of
 * this request, asks the store for one hit more than the page holds, and makes the next cursor
 * from the last hit shown.
 */
#include "api/highlight_json.h"
#include "api/query_limit.h"
#include "api/routes.h"
#include "api/search_cursor.h"
#include "api/search_snippet.h"
#include "http/errors.h"
#include "util/date_time.h"

namespace lumiquill::server {
namespace {

constexpr int kDefaultSearchLimit = 50;
constexpr int kMaxSearchLimit = 100;

nlohmann::ordered_json snippetJson(const SearchSnippet& snippet) {
    // Started as an array so that a snippet without marks gives [] and not null.
    nlohmann::ordered_json marks = nlohmann::ordered_json::array();
    for (const auto& [start, length] : snippet.marks) {
        // The inner braces make an array of two numbers: a mark of length 4 at 10 becomes [10,4].
        marks.push_back({start, length});
    }
    return {{"text", snippet.text}, {"marks", std::move(marks)}};
}

HttpResponse searchHighlights(const ApiServices& services, const HttpRequest& request,
                              const Principal& user) {
    // A missing "q" is searched as empty text, not refused.
    const std::string text = request.queryValue("q").value_or("");
    if (text.size() > kMaxSearchQueryBytes) {
        throw badRequest("invalid_field", "Query parameter \"q\" must be at most 512 bytes");
    }
    const int limit = queryLimit(request, kDefaultSearchLimit, kMaxSearchLimit);
    const std::string zone = request.queryValue("tz").value_or("UTC");
    if (!isKnownTimeZone(zone)) {
        throw badRequest("invalid_field",
                         "Query parameter \"tz\" must be a known IANA time zone such as Europe/Berlin");
    }
    // Used both to decode the incoming cursor and to encode the next one, so the two must be given
    // the same scope.
    const SearchScope scope{user.userId, text, zone};
    std::optional<SearchPosition> after;
    if (const auto cursor = request.queryValue("cursor")) {
        after = decodeSearchCursor(*cursor, scope);
        if (!after) {
            throw badRequest(
                "invalid_field",
                "Query parameter \"cursor\" must be the nextCursor of this search's previous page");
        }
    }
    SearchQuery query = parseSearchQuery(text);
    resolveSearchDays(query, zone);
    // One more than the page: whether another page follows, without a count.
    std::vector<SearchHit> hits = services.store.searchHighlights(user.userId, query, after, limit + 1);
    // With a limit of 50 the store is asked for 51: 51 hits mean another page, 50 or fewer mean
    // this is the last.
    const bool more = hits.size() > static_cast<std::size_t>(limit);
    // The minimum keeps resize from growing the list: 3 hits under a limit of 50 would otherwise
    // be padded with 47 blank ones.
    hits.resize(std::min(hits.size(), static_cast<std::size_t>(limit)));

    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const SearchHit& hit : hits) {
        nlohmann::ordered_json item = highlightToJson(hit.highlight);
        item["snippet"] = snippetJson(searchSnippet(hit.highlight.content, query));
        items.push_back(std::move(item));
    }
    nlohmann::ordered_json next = nullptr;
    if (more) {
        // The last hit shown, not the extra one cut off above, so that the extra one can open the
        // next page. The limit is at least 1, so hits is not empty here.
        const SearchHit& last = hits.back();
        next = encodeSearchCursor({last.score, last.highlight.createdAt, last.highlight.id}, scope);
    }
    return jsonResponse(200, {{"highlights", std::move(items)}, {"nextCursor", std::move(next)}});
}

} // namespace

void registerHighlightSearchRoute(Router& router, const ApiServices& services, HandlerCost cost) {
    router.addAuthed("GET", "/api/v1/highlights/search", cost,
                     [services](const HttpRequest& request, const Principal& user) {
                         return searchHighlights(services, request, user);
                     });
}

} // namespace lumiquill::server
