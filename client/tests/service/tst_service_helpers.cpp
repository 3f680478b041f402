// The parts of the backend client that need no network: the failure record, the Summaries period dates,
// the request bodies, the delivery rules of Pending and Latest and what the user is told about a failure.
#include "service/failure_log.h"
#include "service/highlight_rest_service.h"
#include "service/latest.h"
#include "service/pending.h"
#include "service/summary_period.h"
#include "service/summary_rest_service.h"
#include "service/support_rest_service.h"
#include "service/user_message.h"
#include "stdout_capture.h"

#include <QtTest>
#include <memory>

// What happens to the request a Latest holds once its handlers are registered.
enum class Replacement { NewerRequest, Cleared, HolderGone };

// Test tables store their cells through Qt's meta-type system, so addColumn() and QFETCH need
// these types declared.
Q_DECLARE_METATYPE(HttpResponse)
Q_DECLARE_METATYPE(SummaryPeriod)
Q_DECLARE_METATYPE(Replacement)

using helpers_service::toDetailedString;

// Qt Test runs the private slots in order of declaration and calls a test once for each row of the
// slot with the same name plus _data. QFETCH finds a column by its name and type, so both must
// match between the two slots.
class TestServiceHelpers : public QObject {
    Q_OBJECT

private slots:
    void detailedString_data();
    void detailedString();
    void logWritesOneRecord();
    void periodDates_data();
    void periodDates();
    void requestBodies_data();
    void requestBodies();
    void pendingDeliversOnceAndLater();
    void pendingDropsHandlersOfGoneContext();
    void pendingCancel();
    void pendingResolvedAfter();
    void latestDeliversOnlyNewest_data();
    void latestDeliversOnlyNewest();
    void userMessages_data();
    void userMessages();
};

void TestServiceHelpers::detailedString_data() {
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("expected");

    // The record for a 500 without headers, up to where the body starts. The rows on body length
    // differ only in what follows it.
    const QString head = "HTTP Response:\n\tStatus Code: 500\n\tHeaders: {}\n\tBody: ";
    const QString a200(200, u'a');
    QTest::newRow("empty") << HttpResponse{500, {}, {}} << head;
    // The limit is inclusive: 200 characters are printed whole and without the truncation mark.
    QTest::newRow("exactly 200 whole") << HttpResponse{500, {}, a200.toLatin1()} << head + a200;
    // One character more, and the final "b" gives way to the mark, so the printed text grows
    // longer than the body was.
    QTest::newRow("201 cut") << HttpResponse{500, {}, (a200 + "b").toLatin1()}
                             << head + a200 + "... (truncated)";
    // 199 letters and one emoji: 201 UTF-16 code units, cut in the middle of the surrogate pair.
    const QString emojiBody = QString(199, u'a') + QStringLiteral("😀");
    // The emoji takes two UTF-16 units but four UTF-8 bytes, so this body is 203 bytes, 201 units
    // or 200 code points. Counting code points would not cut it at all. left(200) keeps the 199
    // letters and the first half of the pair, which is what the record must hold too.
    QTest::newRow("cut counts UTF-16 units")
        << HttpResponse{500, {{"content-type", "application/json; charset=utf-8"}}, emojiBody.toUtf8()}
        << "HTTP Response:\n\tStatus Code: 500\n\tHeaders: {content-type: application/json; charset=utf-8}\n"
           "\tBody: " +
               emojiBody.left(200) + "... (truncated)";
    // Names are lowered and values left alone. The order is that of the response, not
    // alphabetical: x-b comes before content-type and x-a.
    QTest::newRow("header names lower case, in order")
        << HttpResponse{404, {{"X-B", "2"}, {"Content-Type", "text/plain"}, {"x-a", "1"}}, "no"}
        << "HTTP Response:\n\tStatus Code: 404\n\tHeaders: {x-b: 2, content-type: text/plain, x-a: "
           "1}\n\tBody: no";
    // The two bytes are one "ä" in UTF-8 but two characters in Latin-1. JSON gets no special
    // treatment: without a charset the record shows both characters.
    QTest::newRow("no charset reads Latin-1")
        << HttpResponse{400, {{"content-type", "application/json"}}, "\xC3\xA4"}
        << "HTTP Response:\n\tStatus Code: 400\n\tHeaders: {content-type: application/json}\n\tBody: " +
               QString::fromLatin1("\xC3\xA4");
    // The parameter's name and value match in any case and with quotes around the value, while the
    // header itself is printed exactly as it came.
    QTest::newRow("utf-8 charset")
        << HttpResponse{400, {{"content-type", "text/plain; Charset=\"UTF-8\""}}, "\xC3\xA4"}
        << "HTTP Response:\n\tStatus Code: 400\n\tHeaders: {content-type: text/plain; Charset=\"UTF-8\"}\n"
           "\tBody: ä";
    // A lone E4 byte is not valid UTF-8, so this row passes only if the named charset is used for
    // decoding.
    QTest::newRow("iso-8859-1 charset")
        << HttpResponse{400, {{"content-type", "text/plain;charset=iso-8859-1"}}, "\xE4"}
        << "HTTP Response:\n\tStatus Code: 400\n\tHeaders: {content-type: text/plain;charset=iso-8859-1}\n"
           "\tBody: ä";
}

void TestServiceHelpers::detailedString() {
    QFETCH(HttpResponse, response);
    QFETCH(QString, expected);
    QCOMPARE(toDetailedString(response), expected);
}

// The record is compared as a whole because log() adds parts of its own: the service prefix, the
// line breaks and the semicolon after the exception text. None of them is in the arguments.
void TestServiceHelpers::logWritesOneRecord() {
    const HttpResponse response{404, {{"content-type", "application/json"}}, "{}"};
    QByteArray printed;
    {
        // The block ends the capture before the comparison, and the text has to be taken out while
        // the capture still exists.
        StdoutCapture out;
        helpers_service::log("An error occurred while fetching highlight",
                             "Exception: Failed to load highlight 17", response, "#0      trace");
        printed = out.text();
    }
    QCOMPARE(QString::fromUtf8(printed),
             "Highlight Rest Service: An error occurred while fetching highlight\n"
             "HTTP Response:\n\tStatus Code: 404\n\tHeaders: {content-type: application/json}\n\tBody: {}\n"
             "Exception: Failed to load highlight 17;\n#0      trace\n");
}

// The expected dates are counted from the fixed "now" in periodDates(), 10 March 2024. An empty
// toDate stands for a period without an end date.
void TestServiceHelpers::periodDates_data() {
    QTest::addColumn<SummaryPeriod>("period");
    QTest::addColumn<bool>("withRange");
    QTest::addColumn<QString>("fromDate");
    QTest::addColumn<QString>("toDate");

    // 10 March less 7 days is 3 March.
    QTest::newRow("last 7 days") << SummaryPeriod::LastSevenDays << false << "2024-03-03"
                                 << "";
    // Thirty days back: 10 days reach 29 February, as 2024 is a leap year, and 20 more reach 9
    // February.
    QTest::newRow("monthly, across February") << SummaryPeriod::MonthlyInsights << false << "2024-02-09"
                                              << "";
    // The range ends at 23:59 on 5 March, and the end date stays 5 March: the time of day is
    // dropped, not rounded up.
    QTest::newRow("custom range") << SummaryPeriod::CustomRange << true << "2024-03-01"
                                  << "2024-03-05";
    QTest::newRow("custom without range is today") << SummaryPeriod::CustomRange << false << "2024-03-10"
                                                   << "";
    // A range is passed here as well, but only the custom period uses it.
    QTest::newRow("today") << SummaryPeriod::Today << true << "2024-03-10"
                           << "";
}

void TestServiceHelpers::periodDates() {
    QFETCH(SummaryPeriod, period);
    QFETCH(bool, withRange);
    QFETCH(QString, fromDate);
    QFETCH(QString, toDate);
    // A fixed "now" in the local zone; the days are counted on local calendar dates.
    const DateTime now = DateTime::local(2024, 3, 10, 9, 30);
    const std::optional<DateRange> range =
        withRange ? std::optional(DateRange{DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 5, 23, 59)})
                  : std::nullopt;
    const SummaryDates dates = summaryDatesForPeriod(period, range, now);
    QCOMPARE(dates.fromDate, fromDate);
    // A null and an empty QString compare equal, so a missing end date matches the empty cell of
    // the table.
    QCOMPARE(dates.toDate.value_or(QString()), toDate);
}

void TestServiceHelpers::requestBodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    // The bodies are compared as dumped text, so the order of the keys counts as well as their
    // values.
    const auto dump = [](const Json& json) { return QByteArray::fromStdString(json.dump()); };

    // Details go out only with the feature "Other". For a listed feature they become null, even
    // when the caller passes some.
    QTest::newRow("feature without details")
        << dump(featureRequestBody("Tags", "ignored")) << QByteArray(R"({"feature":"Tags","details":null})");
    QTest::newRow("feature Other with details") << dump(featureRequestBody("Other", "Dark mode"))
                                                << QByteArray(R"({"feature":"Other","details":"Dark mode"})");
    QTest::newRow("no feature chosen")
        << dump(featureRequestBody(std::nullopt, "x")) << QByteArray(R"({"feature":null,"details":null})");
    // A single category is sent as a list of one. Without a zone argument the timeZone key is left
    // out instead of being sent as null.
    QTest::newRow("summary, one category")
        << dump(summaryRequestBody(DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 5), "AI", "Tasks"))
        << QByteArray(
               R"({"dateInterval":{"startDate":"2024-03-01","endDate":"2024-03-05"},"categories":["AI"],)"
               R"("summarizationType":"Tasks"})");
    // "ALL" is not sent as a category name: it turns into null.
    QTest::newRow("summary, all categories, in the user's zone")
        << dump(summaryRequestBody(DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 1), "ALL", "AUTO",
                                   QStringLiteral("Pacific/Auckland")))
        << QByteArray(
               R"({"dateInterval":{"startDate":"2024-03-01","endDate":"2024-03-01"},"categories":null,)"
               R"("summarizationType":"AUTO","timeZone":"Pacific/Auckland"})");
    // Id, category and both flags are set to values that would show up in the body if they were
    // copied into it.
    const Highlight full(QStringLiteral("9"), "x", DateTime::utc(2024, 1, 2, 3, 4, 5), QStringLiteral("Book"),
                         QStringLiteral("Note"), QStringList{"AI"}, {}, true, true);
    QTest::newRow("highlight sends no id, categories or flags")
        << dump(insertHighlightBody(full))
        << QByteArray(
               R"({"content":"x","createdDate":"2024-01-02T03:04:05","source":"Book","comment":"Note","tags":[]})");
}

void TestServiceHelpers::requestBodies() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QCOMPARE(body, expected);
}

void TestServiceHelpers::pendingDeliversOnceAndLater() {
    int values = 0;
    // This one is settled before it has a handler, so then() itself has to arrange the delivery.
    const Pending<int> pending = Pending<int>::resolved(7);
    // The handler adds instead of assigning, so a repeated delivery would show: 7 twice gives 14,
    // and a late 8 gives 15.
    pending.then(nullptr, [&](const int& v) { values += v; });
    QCOMPARE(values, 0); // never inside then()
    QTRY_COMPARE(values, 7);
    pending.resolve(8); // settled once; later outcomes are ignored
    // A wrong second delivery would arrive through the event loop, so the loop has to run before
    // the value is checked again.
    QTest::qWait(10);
    QCOMPARE(values, 7);

    QString error;
    // The Pending is a temporary that is gone after this statement, yet its outcome must still
    // arrive. The value handler writes its own text, so a call of the wrong handler would show.
    Pending<void>::rejected(RestError::sending(QNetworkReply::HostNotFoundError, "Host not found"))
        .then(
            nullptr, [&] { error = "value"; }, [&](const RestError& e) { error = e.text; });
    QTRY_COMPARE(error, QStringLiteral("Host not found"));
}

void TestServiceHelpers::pendingDropsHandlersOfGoneContext() {
    bool called = false;
    Pending<int> pending;
    {
        // First case: the context dies while the request is still open, and the outcome comes
        // afterwards.
        QObject screen;
        pending.then(&screen, [&](const int&) { called = true; });
    }
    pending.resolve(1);

    bool lateCalled = false;
    auto* screen = new QObject;
    // Second case: the outcome is there already and its delivery is queued, so the context has to
    // be checked again at delivery, not only in then().
    Pending<int>::resolved(1).then(screen, [&](const int&) { lateCalled = true; });
    delete screen; // gone before the queued delivery
    QTest::qWait(10);
    QVERIFY(!called);
    QVERIFY(!lateCalled);
}

void TestServiceHelpers::pendingCancel() {
    bool called = false;
    Pending<void> pending;
    QObject screen;
    // Both handlers set the same flag, as a cancelled request may report neither a value nor an
    // error.
    pending.then(
        &screen, [&] { called = true; }, [&](const RestError&) { called = true; });
    pending.cancel();
    // The braces make the std::monostate that serves as the value of a Pending<void>.
    pending.resolve({});
    QVERIFY(!called);
}

void TestServiceHelpers::pendingResolvedAfter() {
    QObject screen;
    int value = 0;
    Pending<int>::resolvedAfter(&screen, 0, 5).then(nullptr, [&](const int& v) { value = v; });
    QCOMPARE(value, 0); // never at once, even with no delay
    QTRY_COMPARE(value, 5);

    // The context also owns the wait: once it is deleted, the Pending stays open for good and
    // reports neither a value nor an error.
    auto* gone = new QObject;
    const Pending<int> orphan = Pending<int>::resolvedAfter(gone, 0, 5);
    delete gone;
    QCoreApplication::processEvents();
    QVERIFY(!orphan.isFinished());
}

void TestServiceHelpers::latestDeliversOnlyNewest_data() {
    QTest::addColumn<bool>("olderSettledFirst"); // its delivery is queued when it is replaced
    QTest::addColumn<bool>("olderFails");
    QTest::addColumn<Replacement>("replacement");
    QTest::addColumn<QStringList>("delivered");

    // Entries read as the request's name and its value; the newer request is always resolved with
    // 2.
    const QStringList newer{"newer 2"};
    QTest::newRow("older answers after the newer started")
        << false << false << Replacement::NewerRequest << newer;
    QTest::newRow("older fails after the newer started")
        << false << true << Replacement::NewerRequest << newer;
    QTest::newRow("older answered, delivery still queued")
        << true << false << Replacement::NewerRequest << newer;
    QTest::newRow("older failed, delivery still queued")
        << true << true << Replacement::NewerRequest << newer;
    // Nothing is expected here although the newer request is resolved too: it was never started,
    // so it has no handlers.
    QTest::newRow("cleared before the answer") << false << false << Replacement::Cleared << QStringList();
    QTest::newRow("cleared with the answer queued") << true << false << Replacement::Cleared << QStringList();
    QTest::newRow("holder gone before the answer")
        << false << true << Replacement::HolderGone << QStringList();
}

void TestServiceHelpers::latestDeliversOnlyNewest() {
    QFETCH(bool, olderSettledFirst);
    QFETCH(bool, olderFails);
    QFETCH(Replacement, replacement);
    QFETCH(QStringList, delivered);

    // The context outlives every delivery, so a missing one is due to Latest and not to a context
    // that is gone.
    QObject screen;
    QStringList seen;
    // The name is captured by copy because the handlers run after this call has returned; seen
    // lives until the end of the test.
    auto handlers = [&](const Pending<int>& request, const QString& name) {
        request.then(
            &screen, [&seen, name](const int& v) { seen << name + ' ' + QString::number(v); },
            [&seen, name](const RestError&) { seen << name + " failed"; });
    };
    const Pending<int> older;
    auto settleOlder = [&] {
        if (olderFails) {
            older.reject(RestError::sending(QNetworkReply::HostNotFoundError, "Host not found"));
        } else {
            older.resolve(1);
        }
    };
    // Held by pointer so that the HolderGone rows can destroy it in mid-test.
    auto latest = std::make_unique<Latest<int>>();
    // Settling before the handlers are registered leaves a delivery in the queue when the
    // replacement happens. For example, "older 1" is waiting when start(newer) is called and must
    // still be dropped, so that only "newer 2" is seen.
    if (olderSettledFirst) {
        settleOlder();
    }
    handlers(latest->start(older), "older");

    const Pending<int> newer;
    switch (replacement) {
    case Replacement::NewerRequest:
        handlers(latest->start(newer), "newer");
        break;
    case Replacement::Cleared:
        latest->clear();
        break;
    case Replacement::HolderGone:
        latest.reset();
        break;
    }
    // In the other rows the older request is answered only after it has been replaced.
    if (!olderSettledFirst) {
        settleOlder();
    }
    newer.resolve(2);
    QCoreApplication::processEvents(); // runs any queued delivery
    QCOMPARE(seen, delivered);
}

void TestServiceHelpers::userMessages_data() {
    QTest::addColumn<int>("kind"); // 0 sending, 1 wrong status, 2 unreadable body
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    const QString unreachable =
        QStringLiteral("Cannot reach the Lumiquill server. Check your connection and try again.");
    const QString refused = QStringLiteral("Your session has ended. Please sign in again.");
    const QString other = QStringLiteral("Something went wrong. Please try again.");
    QTest::newRow("no connection") << 0 << 0 << QByteArray() << unreachable;
    // The server's own text is not shown for 401: the user reads that the session has ended.
    QTest::newRow("401") << 1 << 401 << QByteArray(R"({"error":{"message":"Invalid token"}})") << refused;
    QTest::newRow("403") << 1 << 403 << QByteArray() << refused;
    // 429 is the one status here whose message from the body reaches the user, word for word.
    QTest::newRow("429 names the limit")
        << 1 << 429
        << QByteArray(
               R"({"error":{"message":"Daily limit reached: at most 10 summaries per day.","code":429}})")
        << QStringLiteral("Daily limit reached: at most 10 summaries per day.");
    // A body that is not JSON, such as a proxy's page, falls back to a fixed text about the limit.
    QTest::newRow("429 without a body")
        << 1 << 429 << QByteArray("<html>busy</html>")
        << QStringLiteral("You have reached today's limit. Please try again tomorrow.");
    QTest::newRow("500 keeps its details to the log")
        << 1 << 500 << QByteArray(R"({"error":{"message":"database is locked"}})") << other;
    // The status is a success, but the body could not be read, so it still counts as a failure.
    QTest::newRow("unreadable answer") << 2 << 200 << QByteArray("not json") << other;
}

void TestServiceHelpers::userMessages() {
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    RestError error;
    // A sending error has no response, so status and body are not used for kind 0. The other kinds
    // differ in the exception they wrap: a ServiceException for the status, a ResponseFormatError
    // for the body.
    if (kind == 0)
        error =
            RestError::sending(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
    else if (kind == 1)
        error = RestError::fromResponse(
            std::make_exception_ptr(ServiceException(QStringLiteral("Failed to load highlights"), status)),
            status, body);
    else
        error = RestError::fromResponse(std::make_exception_ptr(ResponseFormatError("bad")), status, body);
    QCOMPARE(userMessage(error), message);
}

// The main function creates a QCoreApplication: queued deliveries need its event loop, but no
// display is needed.
QTEST_GUILESS_MAIN(TestServiceHelpers)
#include "tst_service_helpers.moc"
