/*
 * Describes each summary call with a RestEndpoint and a RestRequest and hands both to RestClient,
 * which sends the request and turns what a reader throws into a rejected Pending. The two fetches
 * check the status and then parse the body; the insertion ends on the status alone. The query and
 * body builders are free functions, so they work without a client, and a caller builds the body
 * before calling insertSummaries.
 */
#include "service/summary_rest_service.h"

#include "core/helper_date.h"

// Hands over the function, not its result: the host is asked for on every request, and
// configuredApiHost keeps its first answer.
SummaryRestClient::SummaryRestClient()
    : m_rest(&configuredApiHost) {}

SummaryRestClient::SummaryRestClient(RestClient rest)
    : m_rest(std::move(rest)) {}

Pending<QList<Summary>> SummaryRestClient::fetchSummaries(const QString& token, const QString& fromDate,
                                                          const QString& searchTerm,
                                                          const std::optional<QString>& toDate) {
    const RestEndpoint endpoint{"summary_rest_service.fetchSummaries", 200, "Failed to load summaries",
                                "An error occurred while fetching summaries"};
    const RestRequest request{"GET", "/api/v1/summaries", summariesQuery(fromDate, searchTerm, toDate), {}};
    // The reader can run after this method has returned, so it captures the endpoint by copy.
    return m_rest.call<QList<Summary>>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        // Must come before the parsing: an error answer is a JSON object, which array() would
        // reject as a format error, hiding the status.
        rest_read::requireStatus(response, endpoint);
        return rest_read::records<Summary>(rest_read::array(response));
    });
}

Pending<Summary> SummaryRestClient::fetchSummary(const QString& token, const QString& id) {
    const RestEndpoint endpoint{"summary_rest_service.fetchSummary", 200, "Failed to load summary " + id,
                                "An error occurred while fetching summary"};
    // Encoding keeps the id within one path segment: "a/b" becomes a%2Fb.
    const RestRequest request{"GET", "/api/v1/summaries/" + percentEncoded(id), {}, {}};
    return m_rest.call<Summary>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        rest_read::requireStatus(response, endpoint);
        return Summary::fromResponseJSON(rest_read::object(response));
    });
}

Pending<void> SummaryRestClient::insertSummaries(const QString& token, const Json& request) {
    const RestEndpoint endpoint{"summary_rest_service.insertSummaries", 201, "Failed to insert summary",
                                "An error occurred while inserting summary"};
    return m_rest.call<void>(token, {"POST", "/api/v1/summaries", {}, request}, endpoint,
                             rest_read::creation(endpoint));
}

QByteArray summariesQuery(const QString& fromDate, const QString& searchTerm,
                          const std::optional<QString>& toDate) {
    // fromDate is always present, so the optional parts can each begin with '&'.
    QByteArray query = "fromDate=" + percentEncoded(fromDate);
    if (toDate)
        query += "&toDate=" + percentEncoded(*toDate);
    if (!searchTerm.isEmpty())
        query += "&searchTerm=" + percentEncoded(searchTerm);
    return query;
}

Json summaryRequestBody(const DateTime& start, const DateTime& end, const QString& category,
                        const QString& summarizationType, const std::optional<QString>& timeZone) {
    const Json interval{{"startDate", dateUTCToCalendarString(start).toStdString()},
                        {"endDate", dateUTCToCalendarString(end).toStdString()}};
    // "ALL" gives null and "Work" gives ["Work"]. Json(nullptr) is spelled out so that both
    // branches have the same type.
    const Json categories =
        category == QStringLiteral("ALL") ? Json(nullptr) : Json::array({category.toStdString()});
    Json body{{"dateInterval", interval},
              {"categories", categories},
              {"summarizationType", summarizationType.toStdString()}};
    // Without a zone the key is left out altogether, not sent as null.
    if (timeZone)
        body["timeZone"] = timeZone->toStdString();
    return body;
}
