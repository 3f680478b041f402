#pragma once

#include "core/daily_review.h"
#include "core/entities.h"
#include "core/highlight_changes.h"
#include "core/highlight_search.h"
#include "service/pending.h"
#include "service/rest_client.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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
    // GET /api/v1/highlights/search?q=<query>&limit=<limit>[&cursor=<cursor>][&tz=<zone>]: one page of the
    // user's highlights matching `query`, best first; `cursor` is the previous page's nextCursor.
    virtual Pending<HighlightSearchPage> searchHighlights(const QString& token, const QString& query,
                                                          const std::optional<QString>& cursor, int limit,
                                                          const std::optional<QString>& timeZone) = 0;
    // PATCH /api/v1/highlights/<id> with `fields` (see highlightFieldsBody); completes on 200 with the
    // highlight as the server now holds it (404 when the user holds no such highlight).
    virtual Pending<Highlight> updateHighlight(const QString& token, const QString& id,
                                               const Json& fields) = 0;
    // GET /api/v1/review[?tz=<zone>]: the user's review for their calendar day in `timeZone` (the server's
    // UTC without one).
    virtual Pending<DailyReview> fetchReview(const QString& token,
                                             const std::optional<QString>& timeZone) = 0;
    // POST /api/v1/review/<id>[?tz=<zone>] with {"action": ...}: the day's review as it stands after the
    // answer (404 when the user holds no such highlight).
    virtual Pending<DailyReview> answerReview(const QString& token, const QString& id, ReviewAction action,
                                              const std::optional<QString>& timeZone) = 0;
    // GET /api/v1/highlights/changes?limit=<limit>[&since=<cursor>]: the next page of the user's change feed
    // after `since` (from the beginning without one). A cursor the server no longer remembers is a 410.
    virtual Pending<HighlightChangesPage>
    fetchHighlightChanges(const QString& token, const std::optional<QString>& since, int limit) = 0;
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
    Pending<HighlightSearchPage> searchHighlights(const QString& token, const QString& query,
                                                  const std::optional<QString>& cursor, int limit,
                                                  const std::optional<QString>& timeZone) override;
    Pending<Highlight> updateHighlight(const QString& token, const QString& id, const Json& fields) override;
    Pending<DailyReview> fetchReview(const QString& token, const std::optional<QString>& timeZone) override;
    Pending<DailyReview> answerReview(const QString& token, const QString& id, ReviewAction action,
                                      const std::optional<QString>& timeZone) override;
    Pending<HighlightChangesPage>
    fetchHighlightChanges(const QString& token, const std::optional<QString>& since, int limit) override;

private:
    RestClient m_rest;
};

// The body of a new highlight: "content", "createdDate" (UTC, yyyy-MM-ddTHH:mm:ss), "source" and
// "comment" (null when absent) and "tags", in that order. Ids, categories and flags are never sent.
Json insertHighlightBody(const Highlight& highlight);

// The body of an edit: "content", "source" and "comment" (null when absent, which clears them) and "tags",
// all four, so that what the form shows is what the server keeps.
Json highlightFieldsBody(const QString& content, const std::optional<QString>& source,
                         const std::optional<QString>& comment, const QStringList& tags);
