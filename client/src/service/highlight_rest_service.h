#pragma once

#include "core/entities.h"
#include "service/pending.h"
#include "service/rest_client.h"

#include <QList>
#include <QString>

// One highlights file for POST /api/v1/imports: its bytes as on disk, whether to store anything, and the
// user's zone, in which the file's local times are read (the server reads them as UTC without one).
struct HighlightImportRequest {
    QByteArray file;
    bool dryRun = true;
    std::optional<QString> timeZone;
};

// The user's highlights on the backend service. Screens depend on this interface so that tests can
// answer with Pending<T>::resolved()/rejected().
class HighlightRestService {
public:
    virtual ~HighlightRestService() = default;

    // GET /api/v1/highlights?date=<yyyy-MM-dd>&tz=<the user's zone>: the highlights of that calendar day in
    // the user's zone (the server's own without one), in the service's order.
    virtual Pending<QList<Highlight>> fetchHighlights(const QString& token, const QString& date) = 0;
    // GET /api/v1/highlights/<id>
    virtual Pending<Highlight> fetchHighlight(const QString& token, const QString& id) = 0;
    // GET /api/v1/highlights/totals/per-category-group
    virtual Pending<HighlightTotals> getHighlightTotals(const QString& token) = 0;
    // POST /api/v1/highlights with `highlight` (see insertHighlightBody); completes on 201.
    virtual Pending<void> insertHighlight(const QString& token, const Json& highlight) = 0;
    // DELETE /api/v1/highlights/<id>; completes on 204 (404 when the user holds no such highlight).
    virtual Pending<void> deleteHighlight(const QString& token, const QString& id) = 0;
    // POST /api/v1/imports?format=auto&dryRun=<true|false>&tz=<zone> with the file as the body: what the
    // server made of it (a dry run stores nothing). `sent` hears the upload's progress.
    virtual Pending<ImportReport> importHighlights(const QString& token,
                                                   const HighlightImportRequest& request,
                                                   RestClient::Progress sent) = 0;
};

class HighlightRestClient final : public HighlightRestService {
public:
    // The default reads API_HOST once for this module and uses the shared network access.
    HighlightRestClient();
    explicit HighlightRestClient(RestClient rest);

    Pending<QList<Highlight>> fetchHighlights(const QString& token, const QString& date) override;
    Pending<Highlight> fetchHighlight(const QString& token, const QString& id) override;
    Pending<HighlightTotals> getHighlightTotals(const QString& token) override;
    Pending<void> insertHighlight(const QString& token, const Json& highlight) override;
    Pending<void> deleteHighlight(const QString& token, const QString& id) override;
    Pending<ImportReport> importHighlights(const QString& token, const HighlightImportRequest& request,
                                           RestClient::Progress sent) override;

private:
    RestClient m_rest;
};

// The body of a new highlight: "content", "createdDate" (UTC, yyyy-MM-ddTHH:mm:ss), "source" and
// "comment" (null when absent) and "tags", in that order. Ids, categories and flags are never sent.
Json insertHighlightBody(const Highlight& highlight);
