/*
 * Reads the "limit" query parameter strictly, so that callers get either their default or a number
 * within their bounds.
 */
#include "api/query_limit.h"

#include "http/errors.h"

#include <charconv>

namespace lumiquill::server {

int queryLimit(const HttpRequest& request, int defaultLimit, int maxLimit) {
    const auto text = request.queryValue("limit");
    if (!text) {
        return defaultLimit;
    }
    int limit = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), limit);
    // from_chars stops at the first character that does not fit, so "10x" yields 10 and only the
    // end check refuses it. Empty text and numbers too large for int set the error.
    if (error != std::errc() || end != text->data() + text->size() || limit < 1 || limit > maxLimit) {
        throw badRequest("invalid_field", "Query parameter \"limit\" must be a whole number from 1 to " +
                                              std::to_string(maxLimit));
    }
    return limit;
}

} // namespace lumiquill::server
