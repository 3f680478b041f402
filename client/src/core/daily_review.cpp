/*
 * Turns a server response into a daily review and tracks what is left of it. Parsing checks the
 * outer shape first and then converts the items, throwing at the first mismatch, so a caller gets
 * a whole review or none. Progress is not stored but worked out from the highlights and the list
 * of done ids.
 */
#include "core/daily_review.h"

#include "core/helper_parse.h"

namespace {

// Returns a reference into `json`, not a copy, so the result is valid only while `json` lives.
const Json& arrayAt(const Json& json, const char* key) {
    if (!json.is_object()) {
        throw EntityTypeError(key, "expected the review as a JSON object");
    }
    const auto it = json.find(key);
    // A missing key, a null and any other non-array value fail alike; an empty array is accepted.
    if (it == json.end() || !it->is_array()) {
        throw EntityTypeError(key, std::string("\"") + key + "\": expected an array");
    }
    return *it;
}

} // namespace

QString reviewActionName(ReviewAction action) {
    switch (action) {
    case ReviewAction::Soon:
        return QStringLiteral("soon");
    case ReviewAction::Later:
        return QStringLiteral("later");
    case ReviewAction::Eventually:
        return QStringLiteral("eventually");
    case ReviewAction::Discard:
        return QStringLiteral("discard");
    case ReviewAction::Favourite:
        return QStringLiteral("favourite");
    case ReviewAction::Unfavourite:
        return QStringLiteral("unfavourite");
    }
    // Reached only for a value outside the named actions; the result is then a null string.
    return {};
}

DailyReview DailyReview::fromResponseJSON(const Json& json) {
    DailyReview review;
    const Json& highlights = arrayAt(json, "highlights");
    const Json& done = arrayAt(json, "done");
    const auto date = json.find("date");
    if (date == json.end() || !date->is_string()) {
        throw EntityTypeError("date", "\"date\": expected a string");
    }
    review.date = QString::fromStdString(date->get_ref<const std::string&>());
    for (const Json& item : highlights) {
        review.highlights << Highlight::fromResponseJSON(item);
    }
    review.done = parseDynamicListToStringList(done);
    return review;
}

QString DailyReview::toString() const {
    QStringList texts;
    for (const Highlight& highlight : highlights) {
        texts << highlight.toString();
    }
    // The three-argument arg() substitutes in one pass, so a "%2" inside a highlight's text is
    // left as it is.
    return QStringLiteral("DailyReview{date: %1, highlights: [%2], done: [%3]}")
        .arg(date, texts.join(QStringLiteral(", ")), done.join(QStringLiteral(", ")));
}

bool DailyReview::isDone(const Highlight& highlight) const {
    // A highlight without an id never counts as done.
    return highlight.id && done.contains(*highlight.id);
}

// Counts highlights instead of subtracting list sizes, so done ids that match no highlight do not
// matter: highlights 1, 2, 3 with done 2 and 9 leave 2.
int DailyReview::leftCount() const {
    int left = 0;
    for (const Highlight& highlight : highlights) {
        if (!isDone(highlight)) {
            ++left;
        }
    }
    return left;
}
