// The data export as one Markdown file: a heading per local day, each highlight quoted with its source,
// comment and tags, then the summaries; a document that is no export is refused.
#include "screens/settings/export_markdown.h"

#include <QTest>

// Checks the converter by comparing its whole output for one hand-written export, then feeds it
// input that it must reject by throwing ExportFormatError. The rejection slot runs once for each
// row added by the slot of the same name with the suffix _data; Qt Test pairs the two by name, so
// they must be renamed together. The expected text depends on the time zone of the process.
class TestExportMarkdown : public QObject {
    Q_OBJECT

private slots:
    void daysHighlightsAndSummaries();
    void refusesWhatIsNoExport_data();
    void refusesWhatIsNoExport();
};

// Run in a zone two hours east of UTC (see CMakeLists.txt): 23:30 UTC is the next local day.
void TestExportMarkdown::daysHighlightsAndSummaries() {
    // The three highlights differ in their optional fields: h3 has null source and comment, h1 has
    // empty strings, h2 has everything, with line breaks inside.
    const QByteArray json = R"({"exportedAt":"2026-12-15T12:00:00Z",
      "highlights":[
        {"id":"h3","content":"Late thought","createdDate":"2026-12-14T23:30:00Z","source":null,"comment":null,
         "categories":[],"processed":1,"tags":[]},
        {"id":"h2","content":"First line\n\nSecond paragraph","createdDate":"2026-12-14T08:00:00Z",
         "source":"The Book","comment":"Keep\nthis","categories":["STRATEGY_PLANNING"],"processed":1,
         "tags":["focus","deep work"]},
        {"id":"h1","content":"Same day","createdDate":"2026-12-14T07:00:00Z","source":"","comment":"",
         "categories":[],"processed":0,"tags":[]}],
      "summaries":[
        {"id":"s1","summarizationType":"INSIGHTS","summarizationCategories":["ALL"],"summaryTitle":"Week",
         "summaryText":"- point one\n- point two\n","startDate":"2026-12-08T00:00:00Z",
         "endDate":"2026-12-14T00:00:00Z","highlights":[{"id":"h1","content":"Same day"},{"id":"h2"}],
         "processed":1,"userId":"u","source":"MANUAL"}],
      "notificationSettings":null})";
    // Null and empty fields alike produce no bullet. The blank line inside h2 becomes a bare ">",
    // which keeps both paragraphs in one quotation, while the line break in its comment turns into
    // a space.
    const QString expected =
        QStringLiteral("# Lumiquill export\n\n"
                       "Exported on 2026-12-15T12:00:00Z.\n\n"
                       "## Highlights\n\n"
                       "### 2026-12-15\n\n"
                       "> Late thought\n\n"
                       "### 2026-12-14\n\n"
                       "> First line\n>\n> Second paragraph\n\n"
                       "- Source: The Book\n- Comment: Keep this\n- Tags: #focus #deep work\n\n"
                       "> Same day\n\n"
                       "## Summaries\n\n"
                       "### Week\n\n"
                       "- Period: 2026-12-08 to 2026-12-14\n- Kind: INSIGHTS\n- Highlights cited: 2\n\n"
                       "- point one\n- point two\n");
    QCOMPARE(ExportMarkdown::fromJson(json), expected);

    // The time of export may be absent, and empty lists are valid: each section then carries a
    // notice.
    const QString empty = ExportMarkdown::fromJson(R"({"highlights":[],"summaries":[]})");
    QVERIFY(empty.contains(QStringLiteral("No highlights.")));
    QVERIFY(empty.contains(QStringLiteral("No summaries.")));
}

void TestExportMarkdown::refusesWhatIsNoExport_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("cut off") << QByteArray(R"({"highlights":[{"id":"h1")");
    QTest::newRow("a list") << QByteArray("[]");
    QTest::newRow("highlights not a list") << QByteArray(R"({"highlights":{}})");
    // Id and date are present, so the absent content alone must cause the refusal.
    QTest::newRow("a highlight without content")
        << QByteArray(R"({"highlights":[{"id":"h1","createdDate":"2026-12-14T07:00:00Z"}]})");
}

void TestExportMarkdown::refusesWhatIsNoExport() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(ExportFormatError, ExportMarkdown::fromJson(json));
}

QTEST_GUILESS_MAIN(TestExportMarkdown)
#include "tst_export_markdown.moc"
