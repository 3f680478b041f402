/*
 * Checks how the entity classes turn JSON into objects, and which errors they raise when a value
 * has the wrong type or form. Two builder functions supply a complete highlight and a complete
 * summary, and two small helpers change or drop one key, so a test can vary a single value and
 * leave the rest as it was. Most results are compared through toString(), which shows many fields
 * at once, and failures are reduced to short texts such as "type:content". The table-driven tests
 * take their rows from the function of the same name ending in _data.
 */
#include "core/entities.h"
#include "scoped_time_zone.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// The values are mixed on purpose: a numeric id, a null comment, tags that are not all text and
// processed as the number 1. Each call parses afresh, so a test may change its copy freely. Tests
// that alter one key rely on the other values here being readable.
Json highlightJson() {
    return Json::parse(R"({"id": 42, "content": "A passage", "createdDate": "2024-03-05T14:07:09Z",
        "source": "Book", "comment": null, "categories": ["learning", "technology"], "tags": [1, null, "x"],
        "processed": 1})");
}

// The second highlight has no id and a null content, and processed is 1.0, so the lenient
// conversions are exercised even by the unchanged object. The text starts with a Markdown heading
// mark, which the title fallback test needs.
Json summaryJson() {
    return Json::parse(R"({"id": "s1", "summarizationType": "digest", "summarizationCategories": ["learning"],
        "summaryTitle": "Week", "summaryText": "# Notes", "startDate": "2024-03-01T00:00:00Z",
        "endDate": "2024-03-07T00:00:00Z", "highlights": [{"id": 7, "content": "c"}, {"content": null}],
        "processed": 1.0, "userId": "u1", "source": "web"})");
}

// Takes the object by value, so the caller's object stays as it was. An existing key has its value
// replaced, and an absent one such as "favourite" is added.
Json with(Json json, const char* key, const Json& value) {
    json[key] = value;
    return json;
}

// Also works on a copy. Erasing a key that is not there changes nothing, so "favourite absent"
// runs on the plain fixture.
Json without(Json json, const char* key) {
    json.erase(key);
    return json;
}

// Runs a reader and reports which error it raised: "type:<key>", "format:<key>" or "ok".
template <typename Reader>
QString outcome(Reader read) {
    // Only the two entity error types are turned into text. Any other exception, such as one from
    // the JSON library itself, passes through and makes the test fail instead of being taken for
    // an expected outcome.
    try {
        read();
        return QStringLiteral("ok");
    } catch (const EntityTypeError& e) {
        return QStringLiteral("type:") + QString::fromStdString(e.key());
    } catch (const EntityFormatError& e) {
        return QStringLiteral("format:") + QString::fromStdString(e.key());
    }
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is not
// a test itself: it fills the table for the slot with the same name, which then runs once for each
// row.
class TestEntities : public QObject {
    Q_OBJECT

private slots:
    void highlightFromResponse();
    void highlightFlagsAndIds_data();
    void highlightFlagsAndIds();
    void readingErrors_data();
    void readingErrors();
    void errorMessageNamesTheKey();
    void summaryFromResponse();
    void summaryTitleFallback();
    void countersAndConfig();
    void fromMapReadsZonelessTimeAsUtc_data();
    void fromMapReadsZonelessTimeAsUtc();
};

void TestEntities::highlightFromResponse() {
    const Highlight h = Highlight::fromResponseJSON(highlightJson());
    // The response holds the number 42, but the entity keeps ids as text.
    QCOMPARE(h.id, std::optional<QString>("42"));
    QCOMPARE(h.category, std::optional<QStringList>({"learning", "technology"}));
    // Each tag is converted to text by itself: 1 becomes "1" and a JSON null becomes the word
    // "null", so the list keeps its length of three.
    QCOMPARE(h.tags, QStringList({"1", "null", "x"}));
    QVERIFY(h.processed);
    // The response has no "synced" key; a highlight read from a response counts as synced all the
    // same.
    QVERIFY(h.synced);
    QCOMPARE(h.toString(),
             QStringLiteral("Highlight{id: 42, content: A passage, createdDate: 2024-03-05 "
                            "14:07:09.000Z, source: Book, comment: null, category: [learning, "
                            "technology], tags: [1, null, x], favourite: false, processed: true, "
                            "synced: true}"));
}

// Each row sets or removes one key and names the field whose printed value is checked. Key and
// field are separate columns because they can differ: the key "categories" is printed as
// "category".
void TestEntities::highlightFlagsAndIds_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // JSON text, or empty to remove the key
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("id null") << "id"
                             << "null"
                             << "id"
                             << "null";
    // An absent id gives the same result as a null one.
    QTest::newRow("id absent") << "id"
                               << ""
                               << "id"
                               << "null";
    QTest::newRow("id string") << "id"
                               << R"("abc")"
                               << "id"
                               << "abc";
    // A fractional number keeps its written form, so 3.0 becomes "3.0" and not "3".
    QTest::newRow("id float") << "id"
                              << "3.0"
                              << "id"
                              << "3.0";
    // The flag is set by a number equal to 1, not by a JSON true. Of the values tried here, 1 and
    // 1.0 give true, while true, "1" and 0 give false, and none of them raises an error.
    QTest::newRow("processed true") << "processed"
                                    << "true"
                                    << "processed"
                                    << "false";
    QTest::newRow("processed string 1") << "processed"
                                        << R"("1")"
                                        << "processed"
                                        << "false";
    QTest::newRow("processed 1.0") << "processed"
                                   << "1.0"
                                   << "processed"
                                   << "true";
    QTest::newRow("processed 0") << "processed"
                                 << "0"
                                 << "processed"
                                 << "false";
    // A value that is not a list gives an empty list rather than an error.
    QTest::newRow("categories a string") << "categories"
                                         << R"("learning")"
                                         << "category"
                                         << "[]";
    // From a response, absent categories give an empty list. That differs from fromMap, where
    // category stays without a value and prints as null.
    QTest::newRow("categories absent") << "categories"
                                       << ""
                                       << "category"
                                       << "[]";
    QTest::newRow("source absent") << "source"
                                   << ""
                                   << "source"
                                   << "null";
    // Unlike processed, this flag takes a real boolean. Absent and null both mean false, while the
    // number 1 is a type error, as the error table shows.
    QTest::newRow("favourite true") << "favourite"
                                    << "true"
                                    << "favourite"
                                    << "true";
    QTest::newRow("favourite absent") << "favourite"
                                      << ""
                                      << "favourite"
                                      << "false";
    QTest::newRow("favourite null") << "favourite"
                                    << "null"
                                    << "favourite"
                                    << "false";
}

void TestEntities::highlightFlagsAndIds() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // Keeps the UTF-8 bytes alive while the pointer from constData() is in use below.
    const QByteArray k = key.toUtf8();
    const Json json = value.isEmpty()
                          ? without(highlightJson(), k.constData())
                          : with(highlightJson(), k.constData(), Json::parse(value.toStdString()));
    const QString text = Highlight::fromResponseJSON(json).toString();
    // The comma closes the match, so an expected "3" would not be satisfied by "3.0". It also
    // means that the last printed field, synced, cannot be checked this way, since a brace follows
    // it.
    QVERIFY2(text.contains(field + QStringLiteral(": ") + expected + u','), qPrintable(text));
}

// The outcome column uses the texts built by outcome(): "type:" for a missing value or one of the
// wrong JSON type, "format:" for text that cannot be read as a date, and "ok" where the reader
// accepts the change.
void TestEntities::readingErrors_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // JSON text, or empty to remove the key
    QTest::addColumn<QString>("outcome");
    // A missing required key is reported as a type error, just like a value of the wrong type.
    QTest::newRow("highlight content missing") << "highlight"
                                               << "content"
                                               << ""
                                               << "type:content";
    QTest::newRow("highlight content a number") << "highlight"
                                                << "content"
                                                << "5"
                                                << "type:content";
    // The source of a highlight may be absent, but if it is present as a number it is refused and
    // not turned into text, unlike the id.
    QTest::newRow("highlight source a number") << "highlight"
                                               << "source"
                                               << "5"
                                               << "type:source";
    QTest::newRow("highlight date missing") << "highlight"
                                            << "createdDate"
                                            << ""
                                            << "type:createdDate";
    // The value is text, so the type is right and the failure lies in its form.
    QTest::newRow("highlight date garbage") << "highlight"
                                            << "createdDate"
                                            << R"("tomorrow")"
                                            << "format:createdDate";
    QTest::newRow("summary title a number") << "summary"
                                            << "summaryTitle"
                                            << "5"
                                            << "type:summaryTitle";
    // A summary must have a source, whereas a highlight reads without one.
    QTest::newRow("summary source missing") << "summary"
                                            << "source"
                                            << ""
                                            << "type:source";
    // Null does not pass for text here, although the highlight's comment may be null.
    QTest::newRow("summary userId null") << "summary"
                                         << "userId"
                                         << "null"
                                         << "type:userId";
    // The error carries the key of the list, because an element has no key of its own.
    QTest::newRow("summary highlight not an object") << "summary"
                                                     << "highlights"
                                                     << "[1]"
                                                     << "type:highlights";
    // Something other than a list is accepted in place of the list, while a list with a bad
    // element is refused. A missing list is accepted too.
    QTest::newRow("summary highlights an object") << "summary"
                                                  << "highlights"
                                                  << R"({"id": 1})"
                                                  << "ok";
    QTest::newRow("summary highlights missing") << "summary"
                                                << "highlights"
                                                << ""
                                                << "ok";
    // The text has the shape of a date, but February 2024 has 29 days. The reader has to refuse it
    // rather than roll over to 1 March.
    QTest::newRow("summary end date bad") << "summary"
                                          << "endDate"
                                          << R"("2024-02-30")"
                                          << "format:endDate";
    // Counters must be written as integers: 3.0 is refused although its value is whole. The
    // processed flag is more lenient and takes 1.0.
    QTest::newRow("totals with a fraction") << "totals"
                                            << "total"
                                            << "3.0"
                                            << "type:total";
    QTest::newRow("totals as text") << "totals"
                                    << "business"
                                    << R"("3")"
                                    << "type:business";
    // This is 2^64 - 1. It fits an unsigned 64-bit integer, so the JSON parser still yields an
    // integer, but it is above the signed 64-bit maximum of 9223372036854775807. The reader must
    // report it instead of letting it wrap to -1.
    QTest::newRow("totals too large") << "totals"
                                      << "total"
                                      << "18446744073709551615"
                                      << "type:total";
    QTest::newRow("usage with a fraction") << "usage"
                                           << "summariesMax"
                                           << "2.5"
                                           << "type:summariesMax";
    // A boolean must not slip through as the number 1.
    QTest::newRow("usage boolean") << "usage"
                                   << "highlightsCount"
                                   << "true"
                                   << "type:highlightsCount";
    // The opposite case: a number does not stand in for a boolean.
    QTest::newRow("config enabled as 1") << "config"
                                         << "enabled"
                                         << "1"
                                         << "type:enabled";
    QTest::newRow("config email missing") << "config"
                                          << "email"
                                          << ""
                                          << "type:email";
    QTest::newRow("highlight favourite as 1") << "highlight"
                                              << "favourite"
                                              << "1"
                                              << "type:favourite";
    // The review size may be left out, but a present value must have the right type.
    QTest::newRow("config review size as text") << "config"
                                                << "reviewSize"
                                                << R"("5")"
                                                << "type:reviewSize";
}

void TestEntities::readingErrors() {
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // This local hides the function of the same name, which is why the comparison at the end calls
    // ::outcome.
    QFETCH(QString, outcome);
    // One complete object for each name used in the record column. The hash is const, so looking
    // up an entry hands out a copy, and changing a key for one row cannot affect the stored
    // object. A new record name needs an entry both here and in the readers below.
    const QHash<QString, Json> valid{
        {"highlight", highlightJson()},
        {"summary", summaryJson()},
        {"totals", Json::parse(R"({"productivity":1,"technology":2,"learning":3,"business":4,"total":10})")},
        {"usage",
         Json::parse(R"({"highlightsCount":1,"highlightsMax":2,"summariesCount":3,"summariesMax":4})")},
        {"config", Json::parse(R"({"email":"a@b.c","frequency":"daily","startDate":"2024-03-05T08:00:00",
                                   "enabled":true})")},
    };
    const QByteArray k = key.toUtf8();
    const Json json = value.isEmpty() ? without(valid[record], k.constData())
                                      : with(valid[record], k.constData(), Json::parse(value.toStdString()));
    // The readers refer to the local json, which is complete by now and outlives them. Their
    // results are dropped, because this test is about the error alone.
    const QHash<QString, std::function<void()>> readers{
        {"highlight", [&] { Highlight::fromResponseJSON(json); }},
        {"summary", [&] { Summary::fromResponseJSON(json); }},
        {"totals", [&] { HighlightTotals::fromResponseJSON(json); }},
        {"usage", [&] { DailyUsageLimit::fromResponseJSON(json); }},
        {"config", [&] { NotificationConfig::fromResponseJSON(json); }},
    };
    // Each valid object reads without error, so a failure below is due to the changed key.
    QCOMPARE(::outcome(readers[record]), outcome);
}

void TestEntities::errorMessageNamesTheKey() {
    try {
        // The other four counters are missing as well, so the message can name productivity only
        // if that one is reported first.
        HighlightTotals::fromResponseJSON(Json::parse(R"({"productivity": 1.0})"));
        QFAIL("a fraction was accepted");
    } catch (const EntityError& e) {
        // Catching the common base leaves the exact error type open; the message is what matters
        // here.
        QVERIFY2(QString::fromUtf8(e.what()).contains("productivity"), e.what());
    }
}

void TestEntities::summaryFromResponse() {
    const Summary s = Summary::fromResponseJSON(summaryJson());
    // The entry without an id is kept, so positions match those in the response.
    QCOMPARE(s.highlightIds.size(), 2);
    // The missing id becomes the text "null", not an empty string.
    QCOMPARE(s.highlightIds.at(1).id, QStringLiteral("null"));
    QVERIFY(s.processed);
    QCOMPARE(s.toString(),
             QStringLiteral("Summary{id: s1, summarizationType: digest, summarizationCategories: "
                            "[learning], summaryTitle: Week, summaryText: # Notes, startDate: "
                            "2024-03-01 00:00:00.000Z, endDate: 2024-03-07 00:00:00.000Z, "
                            "highlightIds: [HighlightSummary{id: 7, content: c}, "
                            "HighlightSummary{id: null, content: null}], processed: true, "
                            "userId: u1, source: web}"));
}

void TestEntities::summaryTitleFallback() {
    // The text is 211 characters long: 9 for the first line, 2 for the line break and 200 letters.
    // That is well over the title limit, so both the cleaning and the shortening take effect.
    const QString longText = QStringLiteral("Line one!\r\n") + QString(200, u'w');
    const Summary s = Summary::fromResponseJSON(
        with(without(summaryJson(), "summaryTitle"), "summaryText", longText.toStdString()));
    QCOMPARE(s.summaryTitle.size(), 128);
    // The exclamation mark is gone and the line break has become one space. "Line one " has 9
    // characters, so 116 letters and the three dots fill the title to exactly 128; the dots count
    // towards the limit.
    QCOMPARE(s.summaryTitle, QStringLiteral("Line one ") + QString(116, u'w') + QStringLiteral("..."));
    // The cleaning applies to the derived title; the text itself keeps its line break and full
    // length.
    QCOMPARE(s.summaryText, longText);

    // A null title is treated like a missing one. The heading mark and the space after it are
    // dropped, so "# Notes" gives "Notes".
    const Summary nullTitle = Summary::fromResponseJSON(with(summaryJson(), "summaryTitle", nullptr));
    QCOMPARE(nullTitle.summaryTitle, QStringLiteral("Notes"));
}

void TestEntities::countersAndConfig() {
    const Json usage =
        Json::parse(R"({"highlightsCount":1,"highlightsMax":20,"summariesCount":0,"summariesMax":5})");
    QCOMPARE(DailyUsageLimit::fromResponseJSON(usage).toString(),
             QStringLiteral(
                 "UsageLimit{highlightsCount: 1, highlightsMax: 20, summariesCount: 0, summariesMax: 5}"));
    // The four parts add up to 10, but the total sent is 99. Getting 99 back shows that the total
    // is read from the response and not computed.
    const Json totals =
        Json::parse(R"({"productivity":1,"technology":2,"learning":3,"business":4,"total":99})");
    QCOMPARE(HighlightTotals::fromResponseJSON(totals).toString(),
             QStringLiteral(
                 "HighlightTotals{productivity: 1, technology: 2, learning: 3, business: 4, total: 99}"));
    const Json config = Json::parse(
        R"({"email":"a@b.c","frequency":"weekly","startDate":"2024-03-05T08:00:00Z","enabled":false})");
    const NotificationConfig c = NotificationConfig::fromResponseJSON(config);
    // Checked directly, because toString() does not print this field.
    QVERIFY(!c.enabled);
    QCOMPARE(c.toString(), QStringLiteral("NotificationConfig{email: a@b.c, frequency: weekly, startDate: "
                                          "2024-03-05 08:00:00.000Z}"));
    // Without the review's keys the server's defaults hold; a size out of range is brought into it.
    QCOMPARE(c.reviewSize, NotificationConfig::DefaultReviewSize);
    QVERIFY(!c.reviewEmail);
    Json review = config;
    review["reviewSize"] = 40;
    review["reviewEmail"] = true;
    const NotificationConfig r = NotificationConfig::fromResponseJSON(review);
    // The oversized value of 40 is reduced to the maximum and raises no error, whereas a size
    // given as text does.
    QCOMPARE(r.reviewSize, NotificationConfig::MaxReviewSize);
    QVERIFY(r.reviewEmail);
}

// The zones lie on both sides of UTC, and one has an offset that is not a whole hour. In the Etc
// names the sign is reversed, so Etc/GMT-2 is two hours ahead of UTC.
void TestEntities::fromMapReadsZonelessTimeAsUtc_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("two hours east") << QByteArray("Etc/GMT-2");
    QTest::newRow("New York") << QByteArray("America/New_York");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu");
}

void TestEntities::fromMapReadsZonelessTimeAsUtc() {
    QFETCH(QByteArray, zone);
    // A named local, so that it lasts to the end of the function and covers both the reading and
    // the checks. An unnamed temporary would be destroyed at the end of its own statement.
    ScopedTimeZone tz(zone);
    // The keys differ from those of a response: the date is under "created_date", and synced is
    // given as a number.
    const Json message = Json::parse(R"({"content": "Copied", "created_date": "2024-03-05T12:00:00",
        "source": null, "comment": "note", "processed": 0, "synced": 1, "categories": ["ignored"]})");
    const Highlight h = Highlight::fromMap(message, {"a", "b"});
    // Taken as local time, 12:00 would be 17:00 UTC in New York, 06:15 UTC in Kathmandu and 10:00
    // UTC two hours east. Only a reading as UTC gives 12:00 in all the rows.
    QCOMPARE(h.createdDate, DateTime::utc(2024, 3, 5, 12));
    QCOMPARE(h.id, std::nullopt);
    // The message does contain categories, but fromMap does not take them over.
    QCOMPARE(h.category, std::nullopt);
    // The tags come from the second argument, not from the message.
    QCOMPARE(h.tags, QStringList({"a", "b"}));
    QVERIFY(h.synced);
    QVERIFY(!h.processed);
    QCOMPARE(h.toString(), QStringLiteral("Highlight{id: null, content: Copied, createdDate: 2024-03-05 "
                                          "12:00:00.000Z, source: null, comment: note, category: null, "
                                          "tags: [a, b], favourite: false, processed: false, synced: true}"));
}

// Provides a main() with a QCoreApplication and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestEntities)
#include "tst_entities.moc"
