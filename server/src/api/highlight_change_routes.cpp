/*
 * Serves the change feed as a walk the client drives: each request decodes the cursor in "since",
 * asks the store for the page after that position and answers with a new cursor to send next.
 * Without "since" the walk starts at the beginning. No state is kept here between requests; the
 * position travels in the cursor.
 */
#include "api/change_cursor.h"
#include "api/highlight_json.h"
#include "api/query_limit.h"
#include "api/routes.h"
#include "http/errors.h"

namespace lumiquill::server {
namespace {

constexpr int kDefaultChangesLimit = 500;
constexpr int kMaxChangesLimit = 1000;

nlohmann::ordered_json changeToJson(const HighlightChange& change) {
    // A change without a highlight is a deletion: it carries the id and deleted true, and no
    // "highlight" key.
    nlohmann::ordered_json item = {{"id", change.id}, {"deleted", !change.highlight}};
    if (change.highlight) {
        item["highlight"] = highlightToJson(*change.highlight);
    }
    return item;
}

HttpResponse highlightChanges(const ApiServices& services, const HttpRequest& request,
                              const Principal& user) {
    std::optional<ChangePosition> after;
    if (const auto since = request.queryValue("since")) {
        // Decoding also compares the user's mark, so another user's cursor is refused just like a
        // malformed one.
        after = decodeChangeCursor(*since, user.userId);
        if (!after) {
            throw badRequest(
                "invalid_field",
                "Query parameter \"since\" must be the cursor of an earlier answer of this feed");
        }
    }
    const int limit = queryLimit(request, kDefaultChangesLimit, kMaxChangesLimit);
    const ChangePage page = services.store.highlightChanges(user.userId, after, limit);
    // Kept apart from the bad request above: this cursor is well formed, and the client recovers
    // by walking again from the start.
    if (page.expired) {
        throw gone("cursor_expired", "The cursor is older than the changes the server remembers: start again "
                                     "from the beginning, without \"since\"");
    }
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const HighlightChange& change : page.changes) {
        changes.push_back(changeToJson(change));
    }
    return jsonResponse(200, {{"changes", std::move(changes)},
                              {"cursor", encodeChangeCursor(page.next, user.userId)},
                              {"more", page.more}});
}

} // namespace

void registerHighlightChangesRoute(Router& router, const ApiServices& services, HandlerCost cost) {
    router.addAuthed("GET", "/api/v1/highlights/changes", cost,
                     [services](const HttpRequest& request, const Principal& user) {
                         return highlightChanges(services, request, user);
                     });
}

} // namespace lumiquill::server
