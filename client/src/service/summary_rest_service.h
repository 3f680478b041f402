#pragma once

#include "core/entities.h"
#include "service/pending.h"
#include "service/rest_client.h"

#include <QList>
#include <QString>

// Generated summaries on the backend service. Screens depend on this interface.
class SummaryRestService {
public:
    virtual ~SummaryRestService() = default;

    // GET /api/v1/summaries?fromDate=..[&toDate=..][&searchTerm=..]: dates as yyyy-MM-dd; an empty search
    // term is left out. Values are percent-encoded, so "R&D" goes out as R%26D.
    virtual Pending<QList<Summary>> fetchSummaries(const QString& token, const QString& fromDate,
                                                   const QString& searchTerm,
                                                   const std::optional<QString>& toDate) = 0;
    // GET /api/v1/summaries/<id>
    virtual Pending<Summary> fetchSummary(const QString& token, const QString& id) = 0;
    // POST /api/v1/summaries with `request` (see summaryRequestBody); completes on 201.
    virtual Pending<void> insertSummaries(const QString& token, const Json& request) = 0;
};

class SummaryRestClient final : public SummaryRestService {
public:
    // The default reads API_HOST once for this module and uses the shared network access.
    SummaryRestClient();
    explicit SummaryRestClient(RestClient rest);

    Pending<QList<Summary>> fetchSummaries(const QString& token, const QString& fromDate,
                                           const QString& searchTerm,
                                           const std::optional<QString>& toDate) override;
    Pending<Summary> fetchSummary(const QString& token, const QString& id) override;
    Pending<void> insertSummaries(const QString& token, const Json& request) override;

private:
    RestClient m_rest;
};

// The query of fetchSummaries, without the '?'.
QByteArray summariesQuery(const QString& fromDate, const QString& searchTerm,
                          const std::optional<QString>& toDate);

// The body of a summary request: "dateInterval" {"startDate", "endDate"} as calendar dates of the range's
// own fields, "categories" (null for "ALL", else a one-element list), "summarizationType" and, when
// given, "timeZone": the IANA zone in which the server reads those calendar days.
Json summaryRequestBody(const DateTime& start, const DateTime& end, const QString& category,
                        const QString& summarizationType,
                        const std::optional<QString>& timeZone = std::nullopt);
