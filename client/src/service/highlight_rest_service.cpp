/*
 * Turns calls about highlights, imports and the daily review into REST requests, and the JSON
 * replies into typed results. Each client method pairs a RestEndpoint (success status and failure
 * texts) with a RestRequest, hands both to m_rest and returns a Pending that settles later. The
 * handlers written out here check the status before they read the body. The client keeps no state
 * besides m_rest, so token, cursor and zone come with the call, except that fetchHighlights looks
 * up the zone itself. The two builders at the end make the JSON that callers pass to
 * insertHighlight and updateHighlight.
 */
#include "service/highlight_rest_service.h"

#include "core/helper_date.h"

namespace {

// Keeps absent and empty apart: no value becomes JSON null, while an empty string is sent as "".
// Both branches are spelled as Json because the conditional operator needs one common type.
Json optionalText(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

Json tagArray(const QStringList& tags) {
    // Starting from an explicit array makes an empty list come out as []; a default-constructed
    // Json would stay null until the first push_back.
    Json array = Json::array();
    for (const QString& tag : tags) {
        array.push_back(tag.toStdString());
    }
    return array;
}

// Builds the whole query, not a further parameter, so there is no leading '&': "Europe/Paris"
// gives tz=Europe%2FParis. Without a zone the result is empty, and RestClient::urlFor then leaves
// out the '?' too.
QByteArray zoneQuery(const std::optional<QString>& timeZone) {
    return timeZone ? "tz=" + percentEncoded(*timeZone) : QByteArray();
}

} // namespace

// Passes the function, not its result, so constructing the client reads no host.
// RestClient::urlFor calls it per request and gets the value kept since the first call.
HighlightRestClient::HighlightRestClient()
    : m_rest(&configuredApiHost) {}

HighlightRestClient::HighlightRestClient(RestClient rest)
    : m_rest(std::move(rest)) {}

Pending<QList<Highlight>> HighlightRestClient::fetchHighlights(const QString& token, const QString& date) {
    const RestEndpoint endpoint{"highlight_rest_service.fetchHighlights", 200, "Failed to load highlights",
                                "An error occurred while fetching highlights"};
    QByteArray query = "date=" + percentEncoded(date);
    // Asked anew on each call. When the system zone is no IANA name, the parameter is left out
    // rather than sent empty, and the server picks the day by its own zone.
    if (const auto zone = userTimeZoneId()) {
        query += "&tz=" + percentEncoded(*zone);
    }
    const RestRequest request{"GET", "/api/v1/highlights", query, {}};
    // The endpoint is captured by value because the reply arrives after this method has returned
    // and its locals are gone.
    return m_rest.call<QList<Highlight>>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        // Throws on any status but 200, so an error body is never parsed as highlights. This reply
        // must be a JSON array; the other reads in this file expect an object.
        rest_read::requireStatus(response, endpoint);
        return rest_read::records<Highlight>(rest_read::array(response));
    });
}

Pending<Highlight> HighlightRestClient::fetchHighlight(const QString& token, const QString& id) {
    const RestEndpoint endpoint{"highlight_rest_service.fetchHighlight", 200,
                                "Failed to load highlight " + id,
                                "An error occurred while fetching highlight"};
    // Encoding keeps the id within one path segment: "a/b" becomes a%2Fb. The failure text above
    // uses the id unencoded.
    const RestRequest request{"GET", "/api/v1/highlights/" + percentEncoded(id), {}, {}};
    return m_rest.call<Highlight>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        rest_read::requireStatus(response, endpoint);
        return Highlight::fromResponseJSON(rest_read::object(response));
    });
}

Pending<HighlightTotals> HighlightRestClient::getHighlightTotals(const QString& token) {
    const RestEndpoint endpoint{"highlight_rest_service.getHighlightTotals", 200,
                                "Failed to get highlight totals",
                                "An error occurred while fetching highlight totals"};
    const RestRequest request{"GET", "/api/v1/highlights/totals/per-category-group", {}, {}};
    return m_rest.call<HighlightTotals>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        rest_read::requireStatus(response, endpoint);
        return HighlightTotals::fromResponseJSON(rest_read::object(response));
    });
}

Pending<void> HighlightRestClient::insertHighlight(const QString& token, const Json& highlight) {
    const RestEndpoint endpoint{"highlight_rest_service.insertHighlight", 201, "Failed to insert highlight",
                                "An error occurred while inserting highlight"};
    const RestRequest request{"POST", "/api/v1/highlights", {}, highlight};
    // No highlight comes back from this call, so a caller that needs the stored one has to fetch
    // it.
    return m_rest.call<void>(token, request, endpoint, rest_read::creation(endpoint));
}

Pending<void> HighlightRestClient::deleteHighlight(const QString& token, const QString& id) {
    const RestEndpoint endpoint{"highlight_rest_service.deleteHighlight", 204,
                                "Failed to delete highlight " + id,
                                "An error occurred while deleting highlight"};
    const RestRequest request{"DELETE", "/api/v1/highlights/" + percentEncoded(id), {}, {}};
    // Shares its handler with insertHighlight; the endpoint's status, 204 here against 201 there,
    // is what tells the two apart.
    return m_rest.call<void>(token, request, endpoint, rest_read::creation(endpoint));
}

Pending<ImportReport> HighlightRestClient::importHighlights(const QString& token,
                                                            const HighlightImportRequest& request,
                                                            RestClient::Progress sent) {
    const RestEndpoint endpoint{"highlight_rest_service.importHighlights", 200, "Failed to import highlights",
                                "An error occurred while importing highlights"};
    // The QByteArray around the conditional is needed: adding its plain const char* to the literal
    // would be pointer arithmetic and not compile. dryRun defaults to true in the request, so a
    // caller must set it to false for anything to be stored.
    QByteArray query = "format=auto&dryRun=" + QByteArray(request.dryRun ? "true" : "false");
    if (request.timeZone) {
        query += "&tz=" + percentEncoded(*request.timeZone);
    }
    return m_rest.upload<ImportReport>(
        token, {"POST", "/api/v1/imports", query, {}}, request.file, endpoint,
        [endpoint](const HttpResponse& response) {
            rest_read::requireStatus(response, endpoint);
            return ImportReport::fromResponseJSON(rest_read::object(response));
        },
        std::move(sent));
}

Pending<HighlightSearchPage> HighlightRestClient::searchHighlights(const QString& token, const QString& query,
                                                                   const std::optional<QString>& cursor,
                                                                   int limit,
                                                                   const std::optional<QString>& timeZone) {
    const RestEndpoint endpoint{"highlight_rest_service.searchHighlights", 200, "Failed to search highlights",
                                "An error occurred while searching highlights"};
    // The term is encoded before it is joined, so its own '&' cannot start a new parameter: "a&b"
    // with limit 20 gives q=a%26b&limit=20. The limit is sent as given, with no range check here.
    QByteArray parameters = "q=" + percentEncoded(query) + "&limit=" + QByteArray::number(limit);
    // Left out for the first page. Later pages pass the previous nextCursor unchanged, encoded
    // here because it may hold characters with a meaning in a query.
    if (cursor) {
        parameters += "&cursor=" + percentEncoded(*cursor);
    }
    if (timeZone) {
        parameters += "&tz=" + percentEncoded(*timeZone);
    }
    const RestRequest request{"GET", "/api/v1/highlights/search", parameters, {}};
    return m_rest.call<HighlightSearchPage>(
        token, request, endpoint, [endpoint](const HttpResponse& response) {
            rest_read::requireStatus(response, endpoint);
            return HighlightSearchPage::fromResponseJSON(rest_read::object(response));
        });
}

Pending<HighlightChangesPage> HighlightRestClient::fetchHighlightChanges(const QString& token,
                                                                         const std::optional<QString>& since,
                                                                         int limit) {
    const RestEndpoint endpoint{"highlight_rest_service.fetchHighlightChanges", 200,
                                "Failed to fetch highlight changes",
                                "An error occurred while fetching highlight changes"};
    QByteArray parameters = "limit=" + QByteArray::number(limit);
    // Without a cursor the parameter is missing altogether, which asks for the feed from its
    // beginning. A forgotten cursor's 410 fails requireStatus below, and the exception carries
    // that status.
    if (since) {
        parameters += "&since=" + percentEncoded(*since);
    }
    const RestRequest request{"GET", "/api/v1/highlights/changes", parameters, {}};
    return m_rest.call<HighlightChangesPage>(
        token, request, endpoint, [endpoint](const HttpResponse& response) {
            rest_read::requireStatus(response, endpoint);
            return HighlightChangesPage::fromResponseJSON(rest_read::object(response));
        });
}

Pending<Highlight> HighlightRestClient::updateHighlight(const QString& token, const QString& id,
                                                        const Json& fields) {
    const RestEndpoint endpoint{"highlight_rest_service.updateHighlight", 200,
                                "Failed to update highlight " + id,
                                "An error occurred while updating highlight"};
    const RestRequest request{"PATCH", "/api/v1/highlights/" + percentEncoded(id), {}, fields};
    // The result is parsed from the reply, not put together from `fields`, so callers should
    // replace their copy with it.
    return m_rest.call<Highlight>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        rest_read::requireStatus(response, endpoint);
        return Highlight::fromResponseJSON(rest_read::object(response));
    });
}

Pending<DailyReview> HighlightRestClient::fetchReview(const QString& token,
                                                      const std::optional<QString>& timeZone) {
    const RestEndpoint endpoint{"highlight_rest_service.fetchReview", 200, "Failed to load the review",
                                "An error occurred while fetching the review"};
    // Uses the caller's zone and does no lookup of its own, unlike fetchHighlights.
    const RestRequest request{"GET", "/api/v1/review", zoneQuery(timeZone), {}};
    return m_rest.call<DailyReview>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        rest_read::requireStatus(response, endpoint);
        return DailyReview::fromResponseJSON(rest_read::object(response));
    });
}

Pending<DailyReview> HighlightRestClient::answerReview(const QString& token, const QString& id,
                                                       ReviewAction action,
                                                       const std::optional<QString>& timeZone) {
    const RestEndpoint endpoint{"highlight_rest_service.answerReview", 200,
                                "Failed to answer the review of highlight " + id,
                                "An error occurred while answering the review"};
    // Pass the zone used for fetchReview, or the returned review may belong to another calendar
    // day. The double braces make an object with one member; single braces would make an array of
    // two strings.
    const RestRequest request{"POST", "/api/v1/review/" + percentEncoded(id), zoneQuery(timeZone),
                              Json{{"action", reviewActionName(action).toStdString()}}};
    return m_rest.call<DailyReview>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        rest_read::requireStatus(response, endpoint);
        return DailyReview::fromResponseJSON(rest_read::object(response));
    });
}

// Absent values stay in the body instead of being skipped: content "x" alone gives
// {"content":"x","source":null,"comment":null,"tags":[]}. Dropping a key would no longer tell the
// server to clear that field.
Json highlightFieldsBody(const QString& content, const std::optional<QString>& source,
                         const std::optional<QString>& comment, const QStringList& tags) {
    return Json{{"content", content.toStdString()},
                {"source", optionalText(source)},
                {"comment", optionalText(comment)},
                {"tags", tagArray(tags)}};
}

// Unlike the edit body, this one carries the creation date, taken from the highlight and not from
// the clock at sending time.
Json insertHighlightBody(const Highlight& highlight) {
    return Json{{"content", highlight.content.toStdString()},
                {"createdDate", dateUTCToISOString(highlight.createdDate).toStdString()},
                {"source", optionalText(highlight.source)},
                {"comment", optionalText(highlight.comment)},
                {"tags", tagArray(highlight.tags)}};
}
