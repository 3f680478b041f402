// The backend operations against a loopback HTTP server: what goes over the wire, what a success
// gives, and how a wrong status, a malformed body and a failed sending reach the caller and the console.
#include "call_outcome.h"
#include "core/environment.h"
#include "fake_http_server.h"
#include "service/account_rest_service.h"
#include "service/highlight_rest_service.h"
#include "service/notification_rest_service.h"
#include "service/summary_period.h"
#include "service/summary_rest_service.h"
#include "service/support_rest_service.h"
#include "service/usage_limits_rest_service.h"
#include "stdout_capture.h"

#include <QTcpServer>
#include <QtTest>
#include <functional>

namespace {

// The success test expects it after "Bearer " in the header; the failure test searches the console
// record for it and must not find it.
const QString Token = QStringLiteral("tok.en-1");

// One operation as the tests drive it.
struct Operation {
    // Each invocation sends a new request and returns once awaitOutcome has its result, so the
    // same entry serves several tests.
    std::function<CallOutcome()> call;
    QByteArray method;
    QByteArray target;              // path and query, bytes as sent
    // Empty for calls without a body, which also decides the content type sendsAndReads expects.
    std::optional<QByteArray> body; // bytes sent, for POST and PUT
    // The one status that counts as success. Others are failures, even in the 2xx range: a
    // creation that wants 201 fails on 200.
    int successStatus;
    QByteArray answer;     // a valid body for the success status (empty for creations)
    // Compared with the beginning of the value, so long records need not be written out; an empty
    // string asks only that the call succeeds.
    QString expectedValue; // a part of the result's text form
    // Without the "Exception: " that RestError::text puts before it.
    QString errorMessage;
    // Stands after "Highlight Rest Service: " in the console record, as recordOpening builds it.
    QString logDescription;
    QByteArray contentType = {}; // when not the JSON types
};

// The closing brace is the last character on purpose: several entries cut it off with chopped(1)
// and append further keys to the same object. The umlaut and the emoji show whether UTF-8 survives
// the way back.
const QByteArray HighlightJson =
    R"({"id":17,"content":"Grüße 😀","createdDate":"2024-03-05T14:07:09Z","source":null,"comment":"c",)"
    R"("categories":["TECH"],"tags":["a"],"processed":1})";
// The answer of both summary reads, bare for the single summary and inside brackets for the list.
const QByteArray SummaryJson =
    R"({"id":"s1","summarizationType":"Insights","summarizationCategories":["ALL"],"summaryTitle":"Week",)"
    R"("summaryText":"Body","startDate":"2024-03-01T00:00:00Z","endDate":"2024-03-05T00:00:00Z",)"
    R"("highlights":[{"id":1,"content":"x"}],"processed":1,"userId":"u1","source":"manual"})";

// It has no id, source or comment yet. The expected body shows what becomes of that: source and
// comment go as null, and the id is left out.
Highlight newHighlight() {
    return Highlight(std::nullopt, QStringLiteral("Grüße — 日本 😀"), DateTime::utc(2024, 3, 5, 12, 0, 0),
                     std::nullopt, std::nullopt, std::nullopt, {QStringLiteral("a"), QStringLiteral("b")},
                     false, false);
}

// Built once, on the first call, by a lambda run in place. The key names the operation in the data
// tables and also becomes the row name in sendsAndReads.
const QMap<QString, Operation>& operations() {
    static const QMap<QString, Operation> ops = [] {
        QMap<QString, Operation> m;
        m["fetchHighlights"] = {
            [] { return awaitOutcome(HighlightRestClient().fetchHighlights(Token, "2024-03-05")); },
            "GET",
            "/api/v1/highlights?date=2024-03-05&tz=Pacific%2FAuckland", // the test runs in that zone
            std::nullopt,
            200,
            "[" + HighlightJson + "]",
            "[Highlight{id: 17, content: Grüße 😀",
            "Failed to load highlights",
            "An error occurred while fetching highlights"};
        m["fetchHighlight"] = {[] { return awaitOutcome(HighlightRestClient().fetchHighlight(Token, "17")); },
                               "GET",
                               "/api/v1/highlights/17",
                               std::nullopt,
                               200,
                               HighlightJson,
                               "Highlight{id: 17, content: Grüße 😀",
                               "Failed to load highlight 17",
                               "An error occurred while fetching highlight"};
        m["getHighlightTotals"] = {
            [] { return awaitOutcome(HighlightRestClient().getHighlightTotals(Token)); },
            "GET",
            "/api/v1/highlights/totals/per-category-group",
            std::nullopt,
            200,
            R"({"productivity":1,"technology":2,"learning":3,"business":4,"total":10})",
            "HighlightTotals{productivity: 1, technology: 2, learning: 3, business: 4, total: 10}",
            "Failed to get highlight totals",
            "An error occurred while fetching highlight totals"};
        m["insertHighlight"] = {
            [] {
                return awaitOutcome(
                    HighlightRestClient().insertHighlight(Token, insertHighlightBody(newHighlight())));
            },
            "POST",
            "/api/v1/highlights",
            QByteArray(R"({"content":"Grüße — 日本 😀","createdDate":"2024-03-05T12:00:00","source":null,)"
                       R"("comment":null,"tags":["a","b"]})"),
            201,
            {},
            "",
            "Failed to insert highlight",
            "An error occurred while inserting highlight"};
        // Succeeds on 204 alone; the table of wrong statuses has a row where 200 makes it fail.
        m["deleteHighlight"] = {
            [] { return awaitOutcome(HighlightRestClient().deleteHighlight(Token, "17")); },
            "DELETE",
            "/api/v1/highlights/17",
            std::nullopt,
            204,
            {},
            "",
            "Failed to delete highlight 17",
            "An error occurred while deleting highlight"};
        // The search text becomes UTF-8 and is then percent-encoded: the colon gives %3A, the
        // quote %22, the blank %20 and not a plus, ü gives %C3%BC and the ampersand %26. Left as
        // it is, the ampersand would end the q parameter. The snippet in the answer is appended to
        // the shared highlight after its closing brace is cut off.
        m["searchHighlights"] = {
            [] {
                return awaitOutcome(HighlightRestClient().searchHighlights(
                    Token, QStringLiteral("tag:\"a b\" Grüße&x"), QStringLiteral("c/1="), 20,
                    QStringLiteral("Pacific/Auckland")));
            },
            "GET",
            "/api/v1/highlights/search?q=tag%3A%22a%20b%22%20Gr%C3%BC%C3%9Fe%26x&limit=20&cursor=c%2F1%3D"
            "&tz=Pacific%2FAuckland",
            std::nullopt,
            200,
            R"({"highlights":[)" + HighlightJson.chopped(1) +
                R"(,"snippet":{"text":"...Grüße 😀","marks":[[3,5],[9,9]]}}],"nextCursor":"n2"})",
            "HighlightSearchPage{hits: [Highlight{id: 17, content: Grüße 😀",
            "Failed to search highlights",
            "An error occurred while searching highlights"};
        // The four editable fields go together; a source that is not set is sent as null, not left
        // out.
        m["updateHighlight"] = {[] {
                                    return awaitOutcome(HighlightRestClient().updateHighlight(
                                        Token, "17",
                                        highlightFieldsBody(QStringLiteral("Grüße"), std::nullopt,
                                                            QStringLiteral("c"), {QStringLiteral("a")})));
                                },
                                "PATCH",
                                "/api/v1/highlights/17",
                                QByteArray(R"({"content":"Grüße","source":null,"comment":"c","tags":["a"]})"),
                                200,
                                HighlightJson,
                                "Highlight{id: 17, content: Grüße 😀",
                                "Failed to update highlight 17",
                                "An error occurred while updating highlight"};
        // The cursor is percent-encoded; a deleted entry carries its id alone.
        m["fetchHighlightChanges"] = {[] {
                                          // The cursor c/1=+ must arrive as c%2F1%3D%2B. A bare
                                          // plus is the one to watch, since many servers read it
                                          // as a blank in a query.
                                          return awaitOutcome(HighlightRestClient().fetchHighlightChanges(
                                              Token, QStringLiteral("c/1=+"), 500));
                                      },
                                      "GET",
                                      "/api/v1/highlights/changes?limit=500&since=c%2F1%3D%2B",
                                      std::nullopt,
                                      200,
                                      R"({"changes":[{"id":"17","deleted":false,"highlight":)" +
                                          HighlightJson +
                                          R"(},{"id":"18","deleted":true}],"cursor":"c2","more":true})",
                                      "HighlightChangesPage{changes: [Highlight{id: 17, content: Grüße 😀",
                                      "Failed to fetch highlight changes",
                                      "An error occurred while fetching highlight changes"};
        // The zone goes in the query; a favourite flag comes back on the highlight.
        m["fetchReview"] = {
            [] {
                // Only the slash of the zone is encoded; the underscore may stand in a URL. The
                // expected text runs as far as the favourite flag because the comparison starts at
                // the beginning of the value.
                return awaitOutcome(
                    HighlightRestClient().fetchReview(Token, QStringLiteral("America/St_Johns")));
            },
            "GET",
            "/api/v1/review?tz=America%2FSt_Johns",
            std::nullopt,
            200,
            R"({"date":"2024-03-06","highlights":[)" + HighlightJson.chopped(1) +
                R"(,"favourite":true}],"done":[]})",
            "DailyReview{date: 2024-03-06, highlights: [Highlight{id: 17, content: Grüße 😀, createdDate: "
            "2024-03-05 14:07:09.000Z, source: null, comment: c, category: [TECH], tags: [a], favourite: "
            "true",
            "Failed to load the review",
            "An error occurred while fetching the review"};
        // The slash in the id is encoded in the path, so a/17 stays one segment, while the error
        // message shows the id as given. The last argument is empty and leaves no key in the body.
        // The answer's done list mixes a string with a number, and both are read as text.
        m["answerReview"] = {[] {
                                 return awaitOutcome(HighlightRestClient().answerReview(
                                     Token, QStringLiteral("a/17"), ReviewAction::Eventually, std::nullopt));
                             },
                             "POST",
                             "/api/v1/review/a%2F17",
                             QByteArray(R"({"action":"eventually"})"),
                             200,
                             R"({"date":"2024-03-06","highlights":[],"done":["a/17",3]})",
                             "DailyReview{date: 2024-03-06, highlights: [], done: [a/17, 3]}",
                             "Failed to answer the review of highlight a/17",
                             "An error occurred while answering the review"};
        // The arguments come as from, search term, to, but the query puts toDate before
        // searchTerm. The ampersand in the term must become %26, or D would start a parameter of
        // its own.
        m["fetchSummaries"] = {[] {
                                   return awaitOutcome(SummaryRestClient().fetchSummaries(
                                       Token, "2024-03-01", "R&D", "2024-03-05"));
                               },
                               "GET",
                               "/api/v1/summaries?fromDate=2024-03-01&toDate=2024-03-05&searchTerm=R%26D",
                               std::nullopt,
                               200,
                               "[" + SummaryJson + "]",
                               "[Summary{id: s1, summarizationType: Insights",
                               "Failed to load summaries",
                               "An error occurred while fetching summaries"};
        m["fetchSummary"] = {[] { return awaitOutcome(SummaryRestClient().fetchSummary(Token, "s1")); },
                             "GET",
                             "/api/v1/summaries/s1",
                             std::nullopt,
                             200,
                             SummaryJson,
                             "Summary{id: s1, summarizationType: Insights",
                             "Failed to load summary s1",
                             "An error occurred while fetching summary"};
        // The category "ALL" is sent as null. No zone is passed, so the body has no timeZone key,
        // and the local date-times are cut down to their dates.
        m["insertSummaries"] = {
            [] {
                return awaitOutcome(SummaryRestClient().insertSummaries(
                    Token, summaryRequestBody(DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 5), "ALL",
                                              "Key Insights")));
            },
            "POST",
            "/api/v1/summaries",
            QByteArray(
                R"({"dateInterval":{"startDate":"2024-03-01","endDate":"2024-03-05"},"categories":null,)"
                R"("summarizationType":"Key Insights"})"),
            201,
            {},
            "",
            "Failed to insert summary",
            "An error occurred while inserting summary"};
        // The text form printed here does not mention the enabled flag. A 404 has its own meaning
        // for this operation, see missingSettingsGiveNoneWithoutRecord.
        m["fetchNotificationConfig"] = {
            [] { return awaitOutcome(NotificationRestClient().fetchNotificationConfig(Token)); },
            "GET",
            "/api/v1/notifications/settings",
            std::nullopt,
            200,
            R"({"email":"a@b.c","frequency":"DAILY","startDate":"2024-03-05T20:00:00Z","enabled":true})",
            "NotificationConfig{email: a@b.c, frequency: DAILY, startDate: 2024-03-05 20:00:00.000Z}",
            "Failed to load notification configs",
            "An error occurred while fetching notification configs"};
        // A 200 with an empty body is a success here, so the answer is not parsed as JSON; a 204
        // would be refused.
        m["updateNotificationConfig"] = {
            [] {
                return awaitOutcome(NotificationRestClient().updateNotificationConfig(
                    Token, notificationConfigBody("ä@b.c", "WEEKLY", "2024-03-05T20:00:00", false)));
            },
            "PUT",
            "/api/v1/notifications/settings",
            QByteArray(
                R"({"email":"ä@b.c","frequency":"WEEKLY","startDate":"2024-03-05T20:00:00","enabled":false})"),
            200,
            {},
            "",
            "Failed to update notification configs",
            "An error occurred while updating notification configs"};
        m["fetchDailyUsageLimit"] = {
            [] { return awaitOutcome(UsageLimitsRestClient().fetchDailyUsageLimit(Token)); },
            "GET",
            "/api/v1/usage-limits/daily",
            std::nullopt,
            200,
            R"({"highlightsCount":1,"highlightsMax":10,"summariesCount":0,"summariesMax":3})",
            "UsageLimit{highlightsCount: 1, highlightsMax: 10, summariesCount: 0, summariesMax: 3}",
            "Failed to get daily usage limit",
            "An error occurred while fetching daily usage limit"};
        // Blanks around the title and the line break at the end are sent as typed; the break
        // appears in the JSON as the two characters \n.
        m["insertUserFeedback"] = {[] {
                                       return awaitOutcome(SupportRestClient().insertUserFeedback(
                                           Token, userFeedbackBody(" Hi ", "Ça va\n")));
                                   },
                                   "POST",
                                   "/api/v1/support/user-feedback",
                                   QByteArray(R"({"title":" Hi ","description":"Ça va\n"})"),
                                   201,
                                   {},
                                   "",
                                   "Failed to insert user feedback",
                                   "An error occurred while inserting user feedback"};
        // The second argument is dropped and details is null, because "Tags" is a listed feature;
        // with "Other" the text is sent, as the support form tests show.
        m["insertFeatureRequest"] = {[] {
                                         return awaitOutcome(SupportRestClient().insertFeatureRequest(
                                             Token, featureRequestBody("Tags", "x")));
                                     },
                                     "POST",
                                     "/api/v1/support/feature-request",
                                     QByteArray(R"({"feature":"Tags","details":null})"),
                                     201,
                                     {},
                                     "",
                                     "Failed to insert feature request",
                                     "An error occurred while inserting feature request"};
        // The five arguments are one letter or a short text each, all different, so a swapped pair
        // would change the body. The quotes in the steps must be escaped in the JSON.
        m["insertReportedBug"] = {
            [] {
                return awaitOutcome(SupportRestClient().insertReportedBug(
                    Token, bugReportBody("T", "D", "1. \"go\"", "E", "A")));
            },
            "POST",
            "/api/v1/support/bug-report",
            // (a plain literal: moc misreads an escaped quote inside a raw string)
            QByteArray("{\"title\":\"T\",\"description\":\"D\",\"stepsToReproduce\":\"1. \\\"go\\\"\","
                       "\"expectedBehaviour\":\"E\",\"actualBehaviour\":\"A\"}"),
            201,
            {},
            "",
            "Failed to insert bug report",
            "An error occurred while inserting bug report"};
        // A file goes as its bytes, whatever they hold; the zone goes in the query.
        static const QByteArray clippings =
            "\xEF\xBB\xBF"
            "Book (A. Writer)\r\n- Your Highlight on page 3 | "
            "Added on Monday, 1 June 2026 08:00:00\r\n\r\nA line\r\n==========\r\n";
        // The file opens with a byte order mark and has CRLF line ends, and the body must match it
        // byte for byte. The lambda needs no capture because clippings is static. In the result
        // the four skipped counters add up to 1, and errors and preview are given as their
        // lengths. The preview literal uses the delimiter j because the text contains a
        // parenthesis followed by a quote, which would end a plain raw string.
        m["importHighlights"] = {
            [] {
                return awaitOutcome(HighlightRestClient().importHighlights(
                    Token, {clippings, true, QStringLiteral("America/Argentina/Buenos_Aires")}, {}));
            },
            "POST",
            "/api/v1/imports?format=auto&dryRun=true&tz=America%2FArgentina%2FBuenos_Aires",
            clippings,
            200,
            R"({"format":"kindle","records":2,"added":1,"duplicates":0,"notesAttached":0,)"
            R"("skipped":{"bookmark":1,"clippingLimit":0,"empty":0,"unreadable":0},)"
            R"("errors":[{"record":2,"line":null,"reason":"r"}],)"
            R"j("preview":[{"content":"A line","source":"Book (A. Writer)","createdDate":"2026-06-01T11:00:00Z"}]})j",
            "ImportReport{format: kindle, records: 2, added: 1, duplicates: 0, notesAttached: 0, skipped: 1, "
            "errors: 1, preview: 1}",
            "Failed to import highlights",
            "An error occurred while importing highlights",
            "application/octet-stream"};
        // The same operation with the other settings: without a zone the tz parameter is missing,
        // not empty, and dryRun is written out as false.
        m["importHighlights, stored, no zone"] = {
            [] {
                return awaitOutcome(HighlightRestClient().importHighlights(Token, {"x", false, {}}, {}));
            },
            "POST",
            "/api/v1/imports?format=auto&dryRun=false",
            QByteArray("x"),
            200,
            R"({"format":"csv","records":0,"added":0,"duplicates":0,"notesAttached":0,)"
            R"("skipped":{"bookmark":0,"clippingLimit":0,"empty":0,"unreadable":0},"errors":[],"preview":[]})",
            "ImportReport{format: csv, records: 0",
            "Failed to import highlights",
            "An error occurred while importing highlights",
            "application/octet-stream"};
        // The answer is not JSON and must come through unchanged, line ends included. The request
        // itself still carries the plain JSON content type, since it has no body.
        m["exportData as CSV"] = {[] {
                                      return awaitOutcome(AccountRestClient().exportData(
                                          Token, AccountRestService::ExportFormat::Csv, {}));
                                  },
                                  "GET",
                                  "/api/v1/export?format=csv",
                                  std::nullopt,
                                  200,
                                  "Highlight,Book Title\r\nA line,Book\r\n",
                                  "Highlight,Book Title\r\nA line,Book\r\n",
                                  "Failed to export data",
                                  "An error occurred while exporting data"};
        return m;
    }();
    return ops;
}

// The headers Qt adds on its own; the client sets only Authorization and Content-Type.
const QList<QByteArray> QtOwnHeaders = {"host",       "connection",    "accept-encoding", "accept-language",
                                        "user-agent", "content-length"};

// Runs `call` with standard output captured; QtTest's own failure output must not be swallowed, so the
// checks come after the capture ends.
CallOutcome capturing(const std::function<CallOutcome()>& call, QByteArray& printed) {
    StdoutCapture out;
    CallOutcome outcome = call();
    // Read while the capture is still alive; it ends when this function returns.
    printed = out.text();
    return outcome;
}

// The record's fixed opening, up to the headers, and its error line.
QByteArray recordOpening(const QString& description, int status) {
    // Stops at the opening brace, because the headers after it vary with the server's answer; the
    // tests therefore compare it with startsWith().
    return ("Highlight Rest Service: " + description +
            "\nHTTP Response:\n\tStatus Code: " + QString::number(status) + "\n\tHeaders: {")
        .toUtf8();
}

} // namespace

// Each test tells the shared loopback server what to answer, runs an operation under capturing()
// and then checks the outcome, the recorded request or the console text. The statuses and bodies
// vary by row, while the operations come from the one table above.
class TestRestEndpoints : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sendsAndReads_data();
    void sendsAndReads();
    void wrongStatusIsLoggedAndRaised_data();
    void wrongStatusIsLoggedAndRaised();
    void malformedBodyIsLoggedAndRaised_data();
    void malformedBodyIsLoggedAndRaised();
    void missingSettingsGiveNoneWithoutRecord();
    void queryAndPathEncoding();
    void sendingFailuresAreNotLogged_data();
    void sendingFailuresAreNotLogged();
    void droppedInterestStillLogs();

private:
    // One server for the whole run: its address is read only once, so a new server on another port
    // would not be found.
    FakeHttpServer m_server;
};

void TestRestEndpoints::initTestCase() {
    // The endpoint modules read API_HOST once, so the server's port must be known before the first call.
    QVERIFY(m_server.listen());
    // baseUrl() contains the port, so this has to follow listen(). The settings are given as text,
    // one per line, so no settings file is needed.
    Environment::loadForTesting(("API_HOST=" + m_server.baseUrl() + "\nCLERK_PK=pk\n").toUtf8());
}

// Takes its rows from the map itself, so an operation added there is tested without a change here.
void TestRestEndpoints::sendsAndReads_data() {
    QTest::addColumn<QString>("op");
    for (const QString& name : operations().keys()) {
        QTest::newRow(qPrintable(name)) << name;
    }
}

void TestRestEndpoints::sendsAndReads() {
    QFETCH(QString, op);
    // On a const map the index operator returns a copy, which this reference keeps alive. An
    // unknown name yields an empty Operation instead of an error, so the names in the data tables
    // must match the keys exactly.
    const Operation& o = operations()[op];
    // The server keeps the requests of earlier rows, and the check for exactly one request below
    // needs a clean start.
    m_server.clearRequests();
    m_server.respondWith(FakeResponse::json(o.successStatus, o.answer));

    QByteArray printed;
    const CallOutcome outcome = capturing(o.call, printed);
    QVERIFY(outcome.finished);
    // The conditional keeps the message from reading an error that is not there.
    QVERIFY2(!outcome.error, outcome.error ? qPrintable(outcome.error->text) : "");
    // Only the first characters are compared, as many as the expected text has. The value may be
    // dereferenced because the call has finished without an error.
    QVERIFY2(outcome.value->left(o.expectedValue.size()) == o.expectedValue, qPrintable(*outcome.value));
    // A success leaves nothing on the console.
    QCOMPARE(printed, QByteArray());

    QCOMPARE(m_server.requests().size(), 1);
    const RecordedRequest& r = m_server.requests().first();
    QCOMPARE(r.method, o.method);
    QCOMPARE(r.target, o.target);
    QCOMPARE(r.header("Authorization"), "Bearer " + Token.toUtf8());
    // Three cases: an entry with its own type uses that, such as the import with
    // application/octet-stream; another call with a body names JSON with its charset; a call
    // without a body names plain application/json.
    QCOMPARE(r.header("Content-Type"), !o.contentType.isEmpty() ? o.contentType
                                       : o.body ? QByteArray("application/json; charset=utf-8")
                                                : "application/json");
    QCOMPARE(r.body, o.body.value_or(QByteArray()));

    const QList<QByteArray> names = r.headerNames();
    // Both names are looked up in their exact spelling; Qt's own headers are compared in lower
    // case below.
    QVERIFY(names.indexOf("Authorization") < names.indexOf("Content-Type"));
    // Anything beyond the client's two headers and those Qt adds fails the test, so a new header
    // has to be entered here deliberately.
    for (const QByteArray& name : names) {
        QVERIFY2(name == "Authorization" || name == "Content-Type" || QtOwnHeaders.contains(name.toLower()),
                 name.constData());
    }
}

// The rows mix plain errors with statuses from the 2xx range that are wrong for their operation:
// 200 and 204 for an insert that wants 201, 200 for a delete that wants 204, 204 for updates that
// want 200.
void TestRestEndpoints::wrongStatusIsLoggedAndRaised_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("status");
    QTest::newRow("highlights 500") << "fetchHighlights" << 500;
    QTest::newRow("highlight 404") << "fetchHighlight" << 404;
    QTest::newRow("totals 401") << "getHighlightTotals" << 401;
    QTest::newRow("insert highlight 200") << "insertHighlight" << 200;
    QTest::newRow("insert highlight 204") << "insertHighlight" << 204;
    QTest::newRow("delete highlight 404") << "deleteHighlight" << 404;
    QTest::newRow("delete highlight 200") << "deleteHighlight" << 200;
    QTest::newRow("search 400") << "searchHighlights" << 400;
    QTest::newRow("update highlight 404") << "updateHighlight" << 404;
    QTest::newRow("update highlight 204") << "updateHighlight" << 204;
    QTest::newRow("review 400") << "fetchReview" << 400;
    QTest::newRow("changes 410") << "fetchHighlightChanges" << 410;
    QTest::newRow("answer 404") << "answerReview" << 404;
    QTest::newRow("summaries 500") << "fetchSummaries" << 500;
    QTest::newRow("summary 404") << "fetchSummary" << 404;
    QTest::newRow("insert summary 429") << "insertSummaries" << 429;
    QTest::newRow("notification 500") << "fetchNotificationConfig" << 500;
    QTest::newRow("notification update 204") << "updateNotificationConfig" << 204;
    QTest::newRow("usage 500") << "fetchDailyUsageLimit" << 500;
    QTest::newRow("feedback 413") << "insertUserFeedback" << 413;
    QTest::newRow("feature 400") << "insertFeatureRequest" << 400;
    QTest::newRow("bug report 200") << "insertReportedBug" << 200;
    QTest::newRow("import 413") << "importHighlights" << 413;
}

void TestRestEndpoints::wrongStatusIsLoggedAndRaised() {
    QFETCH(QString, op);
    QFETCH(int, status);
    const Operation& o = operations()[op];
    // The body holds the error object from which serverMessage and serverCode are read; the extra
    // header shows that the record prints the headers received, not a fixed few.
    m_server.respondWith({status,
                          {{"Content-Type", "application/json"}, {"X-Request-Id", "r1"}},
                          R"({"error":{"message":"nope","type":"t","code":"no_such"}})"});

    QByteArray printed;
    const CallOutcome outcome = capturing(o.call, printed);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.error);
    // An answer with the wrong status is a service error, as opposed to a decoding error or a
    // sending error.
    QVERIFY(outcome.error->isServiceError());
    QCOMPARE(outcome.error->httpStatus, status);
    QCOMPARE(outcome.error->text, "Exception: " + o.errorMessage);
    // (a 204 carries no body)
    QCOMPARE(outcome.error->serverMessage, status == 204 ? QString() : QStringLiteral("nope"));
    // Without a body there is no error object to read, so both server fields stay empty on a 204.
    QCOMPARE(outcome.error->serverCode, status == 204 ? QString() : QStringLiteral("no_such"));
    // rethrow() turns the stored error back into a typed exception. Its message is the bare
    // sentence, while the text of the error has "Exception: " before it.
    try {
        outcome.error->rethrow();
    } catch (const ServiceException& e) {
        QCOMPARE(e.message(), o.errorMessage);
        QCOMPARE(e.statusCode(), status);
    }

    const QByteArray& record = printed;
    QVERIFY2(record.startsWith(recordOpening(o.logDescription, status)), record.constData());
    // Header names appear in lower case in the record, although the server was told to send them
    // capitalized.
    QVERIFY(record.contains("content-type: application/json"));
    QVERIFY(record.contains("x-request-id: r1"));
    // A 204 carries no body by definition.
    QVERIFY(record.contains(status == 204 ? QByteArray("\n\tBody: \n")
                                          : QByteArray("\n\tBody: {\"error\":{\"message\":\"nope\",\"type\":"
                                                       "\"t\",\"code\":\"no_such\"}}\n")));
    // The error line closes the entry: a line break before it, a semicolon and a line break after
    // it.
    QVERIFY(record.contains(("\nException: " + o.errorMessage + ";\n").toUtf8()));
    QVERIFY(!record.contains(Token.toUtf8())); // the bearer token never reaches the console
}

// Each body comes with the right status, so only the reading can fail. The fragment is what the
// error text must mention: the field at fault, the kind of value expected, or JSON when the text
// cannot be parsed at all.
void TestRestEndpoints::malformedBodyIsLoggedAndRaised_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("errorFragment");
    QTest::newRow("highlights: object for list") << "fetchHighlights" << QByteArray("{}") << "array";
    // A good highlight followed by a bad one: a single unreadable element fails the whole list,
    // and the good one is not returned on its own.
    QTest::newRow("highlights: one bad element")
        << "fetchHighlights"
        << QByteArray("[" + HighlightJson + ",{\"content\":1,\"createdDate\":\"2024-03-05T00:00:00Z\"}]")
        << "content";
    QTest::newRow("highlight: date") << "fetchHighlight"
                                     << QByteArray(R"({"content":"x","createdDate":"yesterday"})")
                                     << "createdDate";
    QTest::newRow("totals: business missing")
        << "getHighlightTotals" << QByteArray(R"({"productivity":1,"technology":2,"learning":3,"total":6})")
        << "business";
    // 3.0 has a whole value but is written as a fraction, and a count must be an integer.
    QTest::newRow("totals: fraction")
        << "getHighlightTotals"
        << QByteArray(R"({"productivity":1,"technology":2,"learning":3,"business":3.0,"total":6})")
        << "business";
    QTest::newRow("search: list for object") << "searchHighlights" << QByteArray("[]") << "object";
    // The mark is a bare number where a pair of numbers is needed.
    QTest::newRow("search: marks not pairs")
        << "searchHighlights"
        << QByteArray(R"({"highlights":[)" + HighlightJson.chopped(1) +
                      R"(,"snippet":{"text":"x","marks":[1]}}],"nextCursor":null})")
        << "marks";
    QTest::newRow("changes: cursor missing")
        << "fetchHighlightChanges" << QByteArray(R"({"changes":[],"more":false})") << "cursor";
    // Only an entry marked as deleted may come without its highlight; this one says it is live.
    QTest::newRow("changes: a live entry without its highlight")
        << "fetchHighlightChanges"
        << QByteArray(R"({"changes":[{"id":"1","deleted":false}],"cursor":"c","more":false})") << "highlight";
    QTest::newRow("update: content missing")
        << "updateHighlight" << QByteArray(R"({"createdDate":"2024-03-05T00:00:00Z"})") << "content";
    QTest::newRow("review: done missing")
        << "fetchReview" << QByteArray(R"({"date":"2024-03-06","highlights":[]})") << "done";
    QTest::newRow("answer: a highlight without content")
        << "answerReview"
        << QByteArray(
               R"({"date":"2024-03-06","highlights":[{"id":1,"createdDate":"2024-03-05T00:00:00Z"}],"done":[]})")
        << "content";
    QTest::newRow("summaries: not JSON") << "fetchSummaries" << QByteArray("[{") << "JSON";
    QTest::newRow("summary: list for object") << "fetchSummary" << QByteArray("[]") << "object";
    // The byte C3 opens a two-byte UTF-8 sequence, and 28 cannot continue it. The answer is
    // refused as JSON before a field is looked at.
    QTest::newRow("notification: invalid UTF-8")
        << "fetchNotificationConfig" << QByteArray("{\"email\":\"\xC3\x28\"}") << "JSON";
    QTest::newRow("usage: summariesMax missing")
        << "fetchDailyUsageLimit"
        << QByteArray(R"({"highlightsCount":1,"highlightsMax":10,"summariesCount":0})") << "summariesMax";
    // The line number is present, so the missing reason is what has to be named.
    QTest::newRow("import: a problem without its reason")
        << "importHighlights"
        << QByteArray(R"({"format":"csv","records":1,"added":0,"duplicates":0,"notesAttached":0,)"
                      R"("skipped":{"bookmark":0,"clippingLimit":0,"empty":0,"unreadable":0},)"
                      R"("errors":[{"record":1,"line":4}],"preview":[]})")
        << "reason";
}

void TestRestEndpoints::malformedBodyIsLoggedAndRaised() {
    QFETCH(QString, op);
    QFETCH(QByteArray, body);
    QFETCH(QString, errorFragment);
    const Operation& o = operations()[op];
    m_server.respondWith(FakeResponse::json(o.successStatus, body));

    QByteArray printed;
    const CallOutcome outcome = capturing(o.call, printed);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.error);
    QVERIFY(outcome.error->isDecodingError());
    // The status stays the successful one, for example 200 for a list: the exchange worked and
    // only the body was unusable.
    QCOMPARE(outcome.error->httpStatus, o.successStatus);
    QVERIFY2(outcome.error->text.contains(errorFragment), qPrintable(outcome.error->text));

    const QByteArray& record = printed;
    QVERIFY2(record.startsWith(recordOpening(o.logDescription, o.successStatus)), record.constData());
    // The error line repeats the text of the decoding error itself, where a wrong status prints
    // the operation's fixed message.
    QVERIFY(record.contains(("\n" + outcome.error->text + ";\n").toUtf8()));
}

// For this operation a 404 means that no settings exist: it succeeds with an empty optional, shown
// as "none", and nothing is logged. Elsewhere, as with fetchHighlight, a 404 is an error with a
// record.
void TestRestEndpoints::missingSettingsGiveNoneWithoutRecord() {
    m_server.respondWith(FakeResponse::json(404, R"({"error":{"message":"none"}})"));
    QByteArray printed;
    const CallOutcome outcome = capturing(operations()["fetchNotificationConfig"].call, printed);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.value, QStringLiteral("none"));
    QCOMPARE(printed, QByteArray());
}

void TestRestEndpoints::queryAndPathEncoding() {
    m_server.clearRequests();
    m_server.respondWith(FakeResponse::json(200, "[]"));
    SummaryRestClient summaries;
    // With no end date the toDate parameter is missing altogether. The term holds characters with
    // a meaning in a URL: a bare # would cut off the rest as a fragment, and a bare & or = would
    // be taken for query syntax.
    const CallOutcome outcome =
        awaitOutcome(summaries.fetchSummaries(Token, "2024-03-01", "a b+c=d#e/ü", std::nullopt));
    QCOMPARE(outcome.value, QStringLiteral("[]"));
    QCOMPARE(m_server.requests().last().target,
             QByteArray("/api/v1/summaries?fromDate=2024-03-01&searchTerm=a%20b%2Bc%3Dd%23e%2F%C3%BC"));

    // The Summaries tab's request: a custom range and a search term, in that order.
    const DateRange range{DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 5, 23, 59)};
    // The end of the range is 23:59 on 5 March, and only its date is sent.
    awaitOutcome(fetchSummariesFromAPI(summaries, Token, SummaryPeriod::CustomRange, range, "R&D"));
    QCOMPARE(m_server.requests().last().target,
             QByteArray("/api/v1/summaries?fromDate=2024-03-01&toDate=2024-03-05&searchTerm=R%26D"));

    // An id is one path segment whatever it holds.
    m_server.respondWith(FakeResponse::json(404, "{}"));
    QByteArray printed;
    // The slash and the question mark are encoded, so the id can neither climb to another path nor
    // start a query. The call is captured because its 404 is logged and would otherwise land in
    // the test output.
    capturing([] { return awaitOutcome(HighlightRestClient().fetchHighlight(Token, "../x?y")); }, printed);
    QCOMPARE(m_server.requests().last().target, QByteArray("/api/v1/highlights/..%2Fx%3Fy"));
}

// Two ways for a request to get no answer: nobody listens at the address, or there is no address.
void TestRestEndpoints::sendingFailuresAreNotLogged_data() {
    QTest::addColumn<bool>("hostConfigured");
    QTest::newRow("connection refused") << true;
    QTest::newRow("API_HOST missing") << false;
}

void TestRestEndpoints::sendingFailuresAreNotLogged() {
    QFETCH(bool, hostConfigured);
    // A port that was free a moment ago and has nobody listening now.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    // The port has to be read before close(), since a server that no longer listens reports port
    // 0.
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    // This client gets its host from a function of its own, because API_HOST has already been read
    // for the run and cannot be changed for one test. An empty optional stands for the missing
    // setting.
    HighlightRestClient client(RestClient([=]() -> std::optional<QString> {
        return hostConfigured ? std::optional(unreachable) : std::nullopt;
    }));

    QByteArray printed;
    const CallOutcome outcome =
        capturing([&] { return awaitOutcome(client.getHighlightTotals(Token)); }, printed);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.error);
    QVERIFY(outcome.error->isSendingError());
    // Set in both rows, even when no host is known.
    QVERIFY(outcome.error->networkError != QNetworkReply::NoError);
    // No answer came, so there is no status and 0 takes its place.
    QCOMPARE(outcome.error->httpStatus, 0);
    QVERIFY_THROWS_EXCEPTION(SendingError, outcome.error->rethrow());
    // A record describes an HTTP response, and here there is none to describe.
    QCOMPARE(printed, QByteArray());
}

void TestRestEndpoints::droppedInterestStillLogs() {
    // A screen that goes away while its request runs hears nothing, but the failure is still recorded.
    m_server.respondWith(FakeResponse::json(500, "{}"));
    // Stands in for a screen: it is the object the callbacks are tied to.
    auto* screen = new QObject;
    bool called = false;
    // Kept in a variable and checked after the block, so that a failure message from QtTest is not
    // swallowed by the capture.
    bool finished = false;
    QByteArray printed;
    {
        StdoutCapture out;
        // The client is a temporary and is gone after this line; the request runs on without it.
        const Pending<HighlightTotals> pending = HighlightRestClient().getHighlightTotals(Token);
        pending.then(
            screen, [&](const HighlightTotals&) { called = true; }, [&](const RestError&) { called = true; });
        // Deleted before the event loop runs again, so the answer cannot have been delivered yet.
        delete screen;
        // Waits on the pending call itself, for up to ten seconds, because the callbacks can no
        // longer report the end.
        finished = QTest::qWaitFor([&] { return pending.isFinished(); }, 10000);
        printed = out.text();
    }
    QVERIFY(finished);
    // Neither the success nor the failure callback may run once its object is gone.
    QVERIFY(!called);
    QVERIFY(printed.startsWith(recordOpening("An error occurred while fetching highlight totals", 500)));
}

// Runs without a GUI: the services need an event loop but no widgets, unlike the screen tests with
// QTEST_MAIN. The moc file is included below because the class with Q_OBJECT is declared in a
// source file.
QTEST_GUILESS_MAIN(TestRestEndpoints)
#include "tst_rest_endpoints.moc"
