#pragma once

#include "core/entities.h"
#include "core/highlight_search.h"
#include "service/account_rest_service.h"
#include "service/highlight_rest_service.h"
#include "service/pending.h"

#include <QList>
#include <QString>
#include <optional>

class AccountRestService;
class NotificationRestService;
class SummaryRestService;
class SupportRestService;
class UsageLimitsRestService;

// Where backend calls take the session token from: the JWT of the signed-in session, if any.
class SessionTokenSource {
public:
    virtual ~SessionTokenSource() = default;
    virtual std::optional<QString> sessionToken() const = 0;
};

// The resource services as the signed-in user sees them. Every call reads the session token at
// the moment it is made, so a screen never holds or passes a token; without a session it sends the
// text "invalid", which the server refuses like any other bad token. The services are interfaces, so
// tests hand in fakes.
class Backend {
public:
    struct Services {
        HighlightRestService& highlights;
        SummaryRestService& summaries;
        NotificationRestService& notifications;
        UsageLimitsRestService& usageLimits;
        SupportRestService& support;
        AccountRestService& account;
    };

    Backend(Services services, const SessionTokenSource& tokens);

    bool hasSession() const { return tokens_.sessionToken().has_value(); }

    Pending<QList<Highlight>> fetchHighlights(const QString& date);
    Pending<Highlight> fetchHighlight(const QString& id);
    Pending<HighlightTotals> getHighlightTotals();
    Pending<void> insertHighlight(const Json& highlight);
    Pending<void> deleteHighlight(const QString& id);
    Pending<ImportReport> importHighlights(const HighlightImportRequest& request,
                                           RestClient::Progress sent = {});
    Pending<HighlightSearchPage> searchHighlights(const QString& query, const std::optional<QString>& cursor,
                                                  int limit, const std::optional<QString>& timeZone);
    Pending<Highlight> updateHighlight(const QString& id, const Json& fields);
    Pending<DailyReview> fetchReview(const std::optional<QString>& timeZone);
    Pending<DailyReview> answerReview(const QString& id, ReviewAction action,
                                      const std::optional<QString>& timeZone);

    Pending<HighlightChangesPage> fetchHighlightChanges(const std::optional<QString>& since, int limit);

    Pending<QList<Summary>> fetchSummaries(const QString& fromDate, const QString& searchTerm,
                                           const std::optional<QString>& toDate);
    Pending<Summary> fetchSummary(const QString& id);
    Pending<void> insertSummaries(const Json& request);

    Pending<std::optional<NotificationConfig>> fetchNotificationConfig();
    Pending<void> updateNotificationConfig(const Json& config);

    Pending<DailyUsageLimit> fetchDailyUsageLimit();

    Pending<void> insertUserFeedback(const Json& feedback);
    Pending<void> insertFeatureRequest(const Json& request);
    Pending<void> insertReportedBug(const Json& report);

    Pending<AccountDeletion> deleteAccount();
    Pending<QByteArray> exportData(AccountRestService::ExportFormat format,
                                   AccountRestService::Progress progress = {});

private:
    QString token() const;

    Services services_;
    const SessionTokenSource& tokens_;
};
