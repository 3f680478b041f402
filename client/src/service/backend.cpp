/*
 * Forwards each request to the matching resource service with the current session token put in
 * front of the caller's arguments. The token is looked up anew for every request through token(),
 * so a changed session takes effect with the next call and nothing here caches it. Results and
 * failures travel back in the service's own Pending, untouched. The class holds references to the
 * services and the token source, and keeps no other state.
 */
#include "service/backend.h"

#include "service/highlight_rest_service.h"
#include "service/notification_rest_service.h"
#include "service/summary_rest_service.h"
#include "service/support_rest_service.h"
#include "service/usage_limits_rest_service.h"

// Copying Services copies references, not services, so all six services and the token source must
// outlive this object.
Backend::Backend(Services services, const SessionTokenSource& tokens)
    : services_(services)
    , tokens_(tokens) {}

QString Backend::token() const {
    // The fallback keeps the request going without a session, so the caller sees an ordinary
    // failed request and needs no separate path. Callers that want to know beforehand ask
    // hasSession(), which reads the same source.
    return tokens_.sessionToken().value_or(QStringLiteral("invalid"));
}

Pending<QList<Highlight>> Backend::fetchHighlights(const QString& date) {
    return services_.highlights.fetchHighlights(token(), date);
}

Pending<Highlight> Backend::fetchHighlight(const QString& id) {
    return services_.highlights.fetchHighlight(token(), id);
}

Pending<HighlightTotals> Backend::getHighlightTotals() {
    return services_.highlights.getHighlightTotals(token());
}

Pending<void> Backend::insertHighlight(const Json& highlight) {
    return services_.highlights.insertHighlight(token(), highlight);
}

Pending<void> Backend::deleteHighlight(const QString& id) {
    return services_.highlights.deleteHighlight(token(), id);
}

Pending<ImportReport> Backend::importHighlights(const HighlightImportRequest& request,
                                                RestClient::Progress sent) {
    // The callback was taken by value and is moved on; left out by the caller, it arrives as an
    // empty function.
    return services_.highlights.importHighlights(token(), request, std::move(sent));
}

Pending<HighlightSearchPage> Backend::searchHighlights(const QString& query,
                                                       const std::optional<QString>& cursor, int limit,
                                                       const std::optional<QString>& timeZone) {
    // An absent cursor or time zone is passed on as absent, with no default filled in here.
    return services_.highlights.searchHighlights(token(), query, cursor, limit, timeZone);
}

Pending<Highlight> Backend::updateHighlight(const QString& id, const Json& fields) {
    return services_.highlights.updateHighlight(token(), id, fields);
}

Pending<HighlightChangesPage> Backend::fetchHighlightChanges(const std::optional<QString>& since, int limit) {
    // Fetches a single page; going through further pages is left to the caller.
    return services_.highlights.fetchHighlightChanges(token(), since, limit);
}

Pending<DailyReview> Backend::fetchReview(const std::optional<QString>& timeZone) {
    return services_.highlights.fetchReview(token(), timeZone);
}

Pending<DailyReview> Backend::answerReview(const QString& id, ReviewAction action,
                                           const std::optional<QString>& timeZone) {
    // Yields a DailyReview just as fetchReview() does, so one handler can take both results.
    return services_.highlights.answerReview(token(), id, action, timeZone);
}

Pending<QList<Summary>> Backend::fetchSummaries(const QString& fromDate, const QString& searchTerm,
                                                const std::optional<QString>& toDate) {
    // The search term stands between the two dates, and it has the same type as the first one, so
    // swapping those two would still compile.
    return services_.summaries.fetchSummaries(token(), fromDate, searchTerm, toDate);
}

Pending<Summary> Backend::fetchSummary(const QString& id) {
    return services_.summaries.fetchSummary(token(), id);
}

Pending<void> Backend::insertSummaries(const Json& request) {
    return services_.summaries.insertSummaries(token(), request);
}

Pending<std::optional<NotificationConfig>> Backend::fetchNotificationConfig() {
    // Success has two forms, a configuration or an empty optional, and both differ from a failed
    // request.
    return services_.notifications.fetchNotificationConfig(token());
}

Pending<void> Backend::updateNotificationConfig(const Json& config) {
    return services_.notifications.updateNotificationConfig(token(), config);
}

Pending<DailyUsageLimit> Backend::fetchDailyUsageLimit() {
    return services_.usageLimits.fetchDailyUsageLimit(token());
}

Pending<void> Backend::insertUserFeedback(const Json& feedback) {
    return services_.support.insertUserFeedback(token(), feedback);
}

Pending<void> Backend::insertFeatureRequest(const Json& request) {
    return services_.support.insertFeatureRequest(token(), request);
}

Pending<void> Backend::insertReportedBug(const Json& report) {
    return services_.support.insertReportedBug(token(), report);
}

Pending<AccountDeletion> Backend::deleteAccount() {
    // Only the request is made here. The token source is not told, so hasSession() may still be
    // true after the account is gone.
    return services_.account.deleteAccount(token());
}

Pending<QByteArray> Backend::exportData(AccountRestService::ExportFormat format,
                                        AccountRestService::Progress progress) {
    return services_.account.exportData(token(), format, std::move(progress));
}
