#pragma once

#include "core/app_events.h"
#include "core/clock.h"
#include "core/key_unshifter.h"
#include "fake_identity.h"
#include "fake_login_startup.h"
#include "fake_settings.h"
#include "screens/screen_context.h"
#include "service/account_rest_service.h"
#include "service/backend.h"
#include "service/highlight_rest_service.h"
#include "service/notification_rest_service.h"
#include "service/summary_rest_service.h"
#include "service/support_rest_service.h"
#include "service/usage_limits_rest_service.h"

#include <QList>
#include <QStringList>
#include <memory>

// One backend call as a fake service saw it.
struct FakeCall {
    QString operation; // "fetchHighlights", "deleteHighlight", ...
    QString token;
    QStringList arguments; // the call's text arguments in order (date, id, search term, ...)
    Json body;             // the request body, null for calls without one
};

// Fakes of the five resource services for screen tests. Every call is recorded in `calls` and answered
// with a Pending that stays open until the test settles it: the Pendings handed out are kept, in call
// order, in the list named after the operation's result.
class FakeRestServices final : public HighlightRestService,
                               public SummaryRestService,
                               public NotificationRestService,
                               public UsageLimitsRestService,
                               public SupportRestService,
                               public AccountRestService {
public:
    QList<FakeCall> calls;
    QList<Pending<QList<Highlight>>> highlightLists;
    QList<Pending<Highlight>> highlights;
    QList<Pending<HighlightTotals>> totals;
    QList<Pending<HighlightSearchPage>> searchPages;
    QList<Pending<Highlight>> updatedHighlights;
    QList<Pending<DailyReview>> reviews; // every fetch and every answer of the review
    QList<Pending<HighlightChangesPage>> changePages;
    QList<Pending<QList<Summary>>> summaryLists;
    QList<Pending<Summary>> summaries;
    QList<Pending<std::optional<NotificationConfig>>> notificationConfigs;
    QList<Pending<DailyUsageLimit>> usageLimits;
    QList<Pending<void>> writes; // every insert, update and delete
    QList<Pending<AccountDeletion>> accountDeletions;
    QList<Pending<QByteArray>> exports;
    QList<Progress> exportProgress; // the progress callback of each export, for the test to call
    QList<Pending<ImportReport>> imports;
    QList<HighlightImportRequest> importRequests; // what each import sent, file bytes included
    QList<RestClient::Progress> importProgress;   // the upload progress callback of each import

    // The calls of one operation, in order.
    QList<FakeCall> callsOf(const QString& operation) const {
        QList<FakeCall> result;
        for (const FakeCall& call : calls) {
            if (call.operation == operation) {
                result << call;
            }
        }
        return result;
    }

    Backend::Services services() { return {*this, *this, *this, *this, *this, *this}; }

    Pending<QList<Highlight>> fetchHighlights(const QString& token, const QString& date) override {
        return record(highlightLists, {"fetchHighlights", token, {date}, nullptr});
    }
    Pending<Highlight> fetchHighlight(const QString& token, const QString& id) override {
        return record(highlights, {"fetchHighlight", token, {id}, nullptr});
    }
    Pending<HighlightTotals> getHighlightTotals(const QString& token) override {
        return record(totals, {"getHighlightTotals", token, {}, nullptr});
    }
    Pending<void> insertHighlight(const QString& token, const Json& highlight) override {
        return record(writes, {"insertHighlight", token, {}, highlight});
    }
    Pending<void> deleteHighlight(const QString& token, const QString& id) override {
        return record(writes, {"deleteHighlight", token, {id}, nullptr});
    }
    // Arguments: the query, the cursor (empty for the first page), the limit and the zone (empty for none).
    Pending<HighlightSearchPage> searchHighlights(const QString& token, const QString& query,
                                                  const std::optional<QString>& cursor, int limit,
                                                  const std::optional<QString>& timeZone) override {
        return record(searchPages, {"searchHighlights",
                                    token,
                                    {query, cursor.value_or(QString()), QString::number(limit),
                                     timeZone.value_or(QString())},
                                    nullptr});
    }
    Pending<Highlight> updateHighlight(const QString& token, const QString& id, const Json& fields) override {
        return record(updatedHighlights, {"updateHighlight", token, {id}, fields});
    }
    // Arguments: the zone (empty for none); an answer: the id, the action's name, then the zone.
    Pending<DailyReview> fetchReview(const QString& token, const std::optional<QString>& timeZone) override {
        return record(reviews, {"fetchReview", token, {timeZone.value_or(QString())}, nullptr});
    }
    Pending<DailyReview> answerReview(const QString& token, const QString& id, ReviewAction action,
                                      const std::optional<QString>& timeZone) override {
        return record(
            reviews,
            {"answerReview", token, {id, reviewActionName(action), timeZone.value_or(QString())}, nullptr});
    }
    // Arguments: the cursor (empty from the beginning), then the limit.
    Pending<HighlightChangesPage>
    fetchHighlightChanges(const QString& token, const std::optional<QString>& since, int limit) override {
        return record(
            changePages,
            {"fetchHighlightChanges", token, {since.value_or(QString()), QString::number(limit)}, nullptr});
    }
    Pending<QList<Summary>> fetchSummaries(const QString& token, const QString& fromDate,
                                           const QString& searchTerm,
                                           const std::optional<QString>& toDate) override {
        return record(summaryLists,
                      {"fetchSummaries", token, {fromDate, searchTerm, toDate.value_or(QString())}, nullptr});
    }
    Pending<Summary> fetchSummary(const QString& token, const QString& id) override {
        return record(summaries, {"fetchSummary", token, {id}, nullptr});
    }
    Pending<void> insertSummaries(const QString& token, const Json& request) override {
        return record(writes, {"insertSummaries", token, {}, request});
    }
    Pending<std::optional<NotificationConfig>> fetchNotificationConfig(const QString& token) override {
        return record(notificationConfigs, {"fetchNotificationConfig", token, {}, nullptr});
    }
    Pending<void> updateNotificationConfig(const QString& token, const Json& config) override {
        return record(writes, {"updateNotificationConfig", token, {}, config});
    }
    Pending<DailyUsageLimit> fetchDailyUsageLimit(const QString& token) override {
        return record(usageLimits, {"fetchDailyUsageLimit", token, {}, nullptr});
    }
    Pending<void> insertUserFeedback(const QString& token, const Json& feedback) override {
        return record(writes, {"insertUserFeedback", token, {}, feedback});
    }
    Pending<void> insertFeatureRequest(const QString& token, const Json& request) override {
        return record(writes, {"insertFeatureRequest", token, {}, request});
    }
    Pending<void> insertReportedBug(const QString& token, const Json& report) override {
        return record(writes, {"insertReportedBug", token, {}, report});
    }

    Pending<AccountDeletion> deleteAccount(const QString& token) override {
        return record(accountDeletions, {"deleteAccount", token, {}, nullptr});
    }
    Pending<QByteArray> exportData(const QString& token, ExportFormat format, Progress progress) override {
        exportProgress << std::move(progress);
        return record(exports,
                      {"exportData",
                       token,
                       {format == ExportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("json")},
                       nullptr});
    }
    // Arguments: "dry run" or "import", then the zone (empty for none).
    Pending<ImportReport> importHighlights(const QString& token, const HighlightImportRequest& request,
                                           RestClient::Progress sent) override {
        importRequests << request;
        importProgress << std::move(sent);
        return record(imports, {"importHighlights",
                                token,
                                {request.dryRun ? QStringLiteral("dry run") : QStringLiteral("import"),
                                 request.timeZone.value_or(QString())},
                                nullptr});
    }

private:
    template <typename T>
    Pending<T> record(QList<Pending<T>>& list, FakeCall call) {
        calls << std::move(call);
        list << Pending<T>();
        return list.last();
    }
};

// A clock that stands still until the test moves it.
class FakeClock final : public Clock {
public:
    DateTime now() const override { return now_; }
    void set(const DateTime& now) { now_ = now; }
    void advanceSeconds(qint64 seconds) {
        now_ = DateTime::fromMicrosecondsSinceEpoch((now_ - DateTime()) + seconds * 1'000'000, true);
    }

private:
    DateTime now_ = DateTime::utc(2026, 12, 15, 12, 0, 0);
};

// File dialogs that answer what the test put in: each question takes the prepared answer (none: the user
// cancelled) and records what was asked.
class FakeFileDialogs final : public FileDialogs {
public:
    std::optional<SaveChoice> saveAnswer;
    std::optional<QString> openAnswer;
    std::optional<QString> folderAnswer;
    QStringList titles;
    QStringList lastFilters;
    QString lastSuggestedName;

    std::optional<SaveChoice> saveFile(QWidget*, const QString& title, const QString& suggestedName,
                                       const QStringList& filters) override {
        titles << title;
        lastFilters = filters;
        lastSuggestedName = suggestedName;
        return saveAnswer;
    }
    std::optional<QString> openFile(QWidget*, const QString& title, const QStringList& filters) override {
        titles << title;
        lastFilters = filters;
        return openAnswer;
    }
    std::optional<QString> chooseFolder(QWidget*, const QString& title) override {
        titles << title;
        return folderAnswer;
    }
};

// The notes folder's sync as a screen test drives it: the status is the test's to set, and every request
// is counted.
class FakeNotesFolderSync final : public NotesFolderSync {
public:
    Status current;
    QStringList chosenFolders;
    QList<bool> switches;
    int syncs = 0;
    int rewrites = 0;
    Channel<> changes;

    Status status() const override { return current; }
    void setFolder(const QString& path) override {
        chosenFolders << path;
        current.folder = path;
        current.enabled = true;
        changes.add();
    }
    void setEnabled(bool enabled) override {
        switches << enabled;
        current.enabled = enabled;
        changes.add();
    }
    void syncNow() override { ++syncs; }
    void rewriteAll() override { ++rewrites; }
    Channel<>& changed() override { return changes; }
    // Sets the status as a sync would leave it and says so.
    void show(const Status& status) {
        current = status;
        changes.add();
    }
};

// A ScreenContext for screen tests without a server: the fake services, a session token the test sets
// (none: signed out), a fake clock, private event channels, a shell that records what was asked of
// it, settings held as values and an identity client without a service, ready and signed out until the
// test signs a user in (identity.signInAs). Views that only need the backend see a session whenever
// `token` is set.
class FakeScreenContext final : public SessionTokenSource, public AppShell {
public:
    FakeRestServices rest;
    FakeClock clock;
    std::optional<QString> token = QStringLiteral("test-token");
    Channel<QString> captureKeybindUpdate;
    Channel<QString> refreshWidget;
    Channel<> highlightUpdate;
    Channel<> summaryUpdate;
    Channel<Highlight> highlightChanged;
    int mainLayoutsCreated = 0;
    int signOuts = 0;
    FakeFileDialogs dialogs;
    struct AccountDeletionEnd {
        QString userId;
        QString message;
    };
    QList<AccountDeletionEnd> accountDeletionsFinished;
    FakeLoginStartup loginStartup;
    FakeSettings settings;
    FakeIdentity identity;
    FakeNotesFolderSync notesFolder;

    FakeScreenContext()
        : backend_(rest.services(), *this)
        , context_{backend_,
                   identity,
                   clock,
                   AppEvents{captureKeybindUpdate, refreshWidget, highlightUpdate, summaryUpdate,
                             highlightChanged},
                   *this,
                   keys_,
                   loginStartup,
                   settings,
                   settings,
                   settings,
                   notesFolder} {}

    ScreenContext& context() { return context_; }
    operator ScreenContext&() { return context_; }

    std::optional<QString> sessionToken() const override { return token; }
    QWidget* createMainLayout() override {
        ++mainLayoutsCreated;
        return new QWidget;
    }
    void signOut(QWidget*, SignOutDone done) override {
        ++signOuts;
        if (done) {
            done(std::nullopt);
        }
    }
    void finishAccountDeletion(QWidget*, const QString& userId, const QString& message) override {
        accountDeletionsFinished << AccountDeletionEnd{userId, message};
    }
    FileDialogs& fileDialogs() override { return dialogs; }

private:
    UsLayoutKeyUnshifter keys_;
    Backend backend_;
    ScreenContext context_;
};
