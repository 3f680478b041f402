// The readers of highlights files, each on small files in the shapes the programs write: what each
// record becomes, the places and dates in every form and language, and files that cannot be read.

#include "imports/highlight_csv.h"
#include "imports/import_format.h"
#include "imports/kindle_clippings.h"
#include "imports/kindle_metadata.h"
#include "util/date_time.h"

#include <gtest/gtest.h>

namespace lumiquill::server {
namespace {

// Runs the import readers over bytes held in memory and compares the records that come out with
// written expectations. Whole files go through recordsOf, which hands them to readRecords and
// collects each record its callback receives, in file order; an UnreadableFile thrown on the way
// passes straight through to the test. The single lines of a Kindle file are also tried directly,
// through readKindleMetadata and readBookLine. Dates are compared as text by way of instantText.
// The kClippings sample serves both the clippings test and the format test, and the line numbers
// expected of its records depend on its exact line breaks.
std::vector<ImportRecord> recordsOf(ImportFormat format, std::string_view bytes,
                                    const std::string& zone = "UTC") {
    std::vector<ImportRecord> records;
    readRecords(format, bytes, zone, [&](ImportRecord&& record) { records.push_back(std::move(record)); });
    return records;
}

// Turns a missing instant into the word "none", so one string comparison covers both whether there
// is a date and which one it is, and a failure prints a readable date instead of a count of
// milliseconds.
std::string instantText(const std::optional<UtcMillis>& instant) {
    return instant ? formatInstant(*instant) : "none";
}

struct MetadataCase {
    const char* name;
    const char* line;
    // Empty when the line's wording is not recognised, which differs from the whole-file reader,
    // where such a record still gets a kind.
    std::optional<RecordKind> kind;
    // Both ends are inclusive, so a single place such as Location 100 is written as {100, 100}.
    std::optional<TextSpan> span;
    const char* added; // as formatInstant writes it, read in UTC; "none" when unreadable
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MetadataCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MetadataCase& c, std::ostream* out) {
    *out << c.name;
}

class KindleMetadataTest : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(KindleMetadataTest, ReadsKindPlaceAndDate) {
    const auto& c = GetParam();
    const KindleMetadata metadata = readKindleMetadata(c.line);
    EXPECT_EQ(metadata.kind, c.kind);
    // Stops the test when only one side has a span, because the lines below dereference both.
    ASSERT_EQ(metadata.span.has_value(), c.span.has_value());
    if (c.span) {
        EXPECT_EQ(metadata.span->first, c.span->first);
        EXPECT_EQ(metadata.span->last, c.span->last);
    }
    // The metadata holds a date without a zone, and instantInZone gives it one. Reading it in UTC
    // keeps the clock digits of the line, so 11:11:20 PM must come out as 23:11:20Z.
    const auto added = metadata.added ? instantInZone(*metadata.added, "UTC") : std::nullopt;
    EXPECT_EQ(instantText(added), c.added);
}

constexpr auto H = RecordKind::Highlight;
constexpr auto N = RecordKind::Note;
constexpr auto B = RecordKind::Bookmark;

// A location wins over a page: "page 3 | Location 145-145" gives 145, and page 12 counts only
// where no location is named. A shortened end borrows the leading digits of the start, so 242-43
// is 242 to 243, and the year 12 is 2012. On the twelve-hour clock 12:05 AM is 00:05 and 12:30 PM
// stays 12:30; the Chinese 下午3:36 is 15:36. The case names become part of the test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, KindleMetadataTest,
    ::testing::Values(
        MetadataCase{
            "PageAndLocationTwelveHour",
            "- Your Highlight on page 3 | Location 145-145 | Added on Monday, July 31, 2017 11:11:20 PM", H,
            TextSpan{145, 145}, "2017-07-31T23:11:20Z"},
        MetadataCase{"OnLocation",
                     "- Your Highlight on Location 2637-2637 | Added on Friday, May 1, 2015 12:05:00 AM", H,
                     TextSpan{2637, 2637}, "2015-05-01T00:05:00Z"},
        MetadataCase{"DayFirstTwentyFourHour",
                     "- Your Highlight at location 311-317 | Added on Tuesday, 13 May 2020 03:05:21", H,
                     TextSpan{311, 317}, "2020-05-13T03:05:21Z"},
        MetadataCase{"RomanPageNote",
                     "- Your Note on page ix | location 247-248 | Added on Sunday, 7 June 2020 18:00:02", N,
                     TextSpan{247, 248}, "2020-06-07T18:00:02Z"},
        MetadataCase{"NoSeconds", "- Your Bookmark on Location 100 | Added on Monday, July 31, 2017 12:30 PM",
                     B, TextSpan{100, 100}, "2017-07-31T12:30:00Z"},
        MetadataCase{"OldAbbreviatedTwoDigitYear",
                     "- Highlight Loc. 242-43  | Added on Monday, 3 December 12 19:00:12 Greenwich Mean Time",
                     H, TextSpan{242, 243}, "2012-12-03T19:00:12Z"},
        MetadataCase{
            "German",
            "- Ihre Markierung bei Position 7616-7627 | Hinzugefügt am Montag, 20. Mai 2019 17:14:46", H,
            TextSpan{7616, 7627}, "2019-05-20T17:14:46Z"},
        MetadataCase{
            "French",
            "- Votre surlignement sur la page 200 | emplacement 3054-3056 | Ajouté le mercredi 16 août 2017 "
            "02:14:10",
            H, TextSpan{3054, 3056}, "2017-08-16T02:14:10Z"},
        MetadataCase{"Spanish",
                     "- Tu nota en la posición 120 | Añadido el lunes, 3 de junio de 2019 10:11:12", N,
                     TextSpan{120, 120}, "2019-06-03T10:11:12Z"},
        MetadataCase{
            "BrazilianPortuguese",
            "- Seu destaque na posição 88-90 | Adicionado: segunda-feira, 3 de junho de 2019 10:11:12", H,
            TextSpan{88, 90}, "2019-06-03T10:11:12Z"},
        MetadataCase{
            "Italian",
            "- La tua evidenziazione alla posizione 98-102 | Aggiunto il lunedì 3 giugno 2019 10:11:12", H,
            TextSpan{98, 102}, "2019-06-03T10:11:12Z"},
        MetadataCase{"Chinese", "- 您在位置 #1892-1893的标注 | 添加于 2022年6月5日星期日 下午3:36:03", H,
                     TextSpan{1892, 1893}, "2022-06-05T15:36:03Z"},
        MetadataCase{"LowerCaseWithoutLocation",
                     "- Your highlight on page 12 | Added on Sunday, July 2, 2023 08:01:02", H,
                     TextSpan{12, 12}, "2023-07-02T08:01:02Z"},
        MetadataCase{"UnknownLanguage",
                     "- Uw markering op locatie 5-6 | Toegevoegd op maandag 3 juni 2019 10:11:12",
                     std::nullopt, std::nullopt, "none"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Only a group that closes at the very end of the line counts: "(draft)" is followed by ".pdf" and
// stays in the title. Brackets are paired, so "(Montaigne (ed. Screech))" is one group and not
// just its inner part, and blanks after it do not matter. A leading byte-order mark is dropped.
TEST(KindleBookLineTest, TheLastParenthesisedGroupIsTheAuthor) {
    const std::pair<const char*, std::pair<const char*, std::optional<std::string>>> cases[] = {
        {"Deep Work (Cal Newport)", {"Deep Work", "Cal Newport"}},
        {"\xEF\xBB\xBFThe Trial (Penguin Classics) (Kafka, Franz)",
         {"The Trial (Penguin Classics)", "Kafka, Franz"}},
        {"Untitled Notes", {"Untitled Notes", std::nullopt}},
        {"scan_0042 (draft).pdf", {"scan_0042 (draft).pdf", std::nullopt}},
        {"Essays (Montaigne (ed. Screech))  ", {"Essays", "Montaigne (ed. Screech)"}},
    };
    for (const auto& [line, expected] : cases) {
        const BookLine book = readBookLine(line);
        EXPECT_EQ(book.title, expected.first) << line;
        EXPECT_EQ(book.author, expected.second) << line;
    }
}

// A lone separator and a byte-order mark at the start, CRLF with a bare LF inside a note, a mark
// before a record, the placeholder of the clipping limit, a bookmark, a record in an unknown language
// and one without its metadata line.
const std::string kClippings =
    "\xEF\xBB\xBF==========\r\n"
    "Deep Work (Cal Newport)\r\n"
    "- Your Highlight on page 3 | Location 145-147 | Added on Monday, July 31, 2017 11:11:20 PM\r\n"
    "\r\n"
    "Clarity about what matters provides clarity about what does not.\r\n"
    "==========\r\n"
    "\xEF\xBB\xBF"
    "Deep Work (Cal Newport)\r\n"
    "- Your Note on Location 147 | Added on Monday, July 31, 2017 11:12:00 PM\r\n"
    "\r\n"
    "First line\nsecond line\r\n"
    "==========\r\n"
    "Deep Work (Cal Newport)\r\n"
    "- Your Highlight on Location 200-201 | Added on Monday, July 31, 2017 11:13:00 PM\r\n"
    "\r\n"
    "<You have reached the clipping limit for this item>\r\n"
    "==========\r\n"
    "Deep Work (Cal Newport)\r\n"
    "- Your Bookmark on Location 300 | Added on Monday, July 31, 2017 11:14:00 PM\r\n"
    "\r\n"
    "\r\n"
    "==========\r\n"
    "Het Boek (Auteur)\r\n"
    "- Uw markering op locatie 5-6 | Toegevoegd op maandag 3 juni 2019 10:11:12\r\n"
    "\r\n"
    "Een zin.\r\n"
    "==========\r\n"
    "Stray line\r\n"
    "==========\r\n";

// The clock times are read in Europe/Berlin rather than UTC, so a reader that ignored the zone
// argument would fail on the first date.
TEST(KindleClippingsTest, ReadsEachRecordAsItsKind) {
    const auto records = recordsOf(ImportFormat::Kindle, kClippings, "Europe/Berlin");
    // The separator that opens the file yields no record, while the stray line near the end does.
    // The test stops here on any other count because it indexes the records below.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].kind, RecordKind::Highlight);
    EXPECT_EQ(records[0].title, "Deep Work");
    EXPECT_EQ(records[0].author, "Cal Newport");
    EXPECT_EQ(records[0].text, "Clarity about what matters provides clarity about what does not.");
    EXPECT_EQ(records[0].line, 2u);
    // Berlin is two hours ahead of UTC in July, so 23:11:20 there is 21:11:20Z.
    EXPECT_EQ(instantText(records[0].createdAt), "2017-07-31T21:11:20Z") << "read in the request's zone";
    EXPECT_FALSE(records[0].problem);

    EXPECT_EQ(records[1].kind, RecordKind::Note);
    EXPECT_EQ(records[1].title, "Deep Work") << "the mark before the record is not the title's";
    EXPECT_EQ(records[1].text, "First line\nsecond line");
    EXPECT_EQ(records[1].span->first, 147);

    EXPECT_EQ(records[2].kind, RecordKind::ClippingLimit);
    EXPECT_EQ(records[3].kind, RecordKind::Bookmark);
    EXPECT_TRUE(records[3].text.empty());

    // The same metadata line gives readKindleMetadata no kind at all, as the UnknownLanguage case
    // shows. The file reader falls back to a highlight to keep the passage, leaves the date empty
    // and sets the problem.
    EXPECT_EQ(records[4].kind, RecordKind::Highlight) << "an unknown language's record is still a highlight";
    EXPECT_EQ(records[4].text, "Een zin.");
    EXPECT_FALSE(records[4].createdAt);
    EXPECT_TRUE(records[4].problem);

    // A record without metadata is still delivered, so that it can be reported with its line.
    EXPECT_EQ(records[5].kind, RecordKind::Unreadable);
    // The bare LF inside the note counts as a line end too; counting only CRLF would give 27.
    EXPECT_EQ(records[5].line, 28u);
}

// The file uses bare LF throughout, and its last record ends with the file instead of a separator,
// so the reader has to deliver what it still holds at the end of the input.
TEST(KindleClippingsTest, LowerCaseFileWithoutSeparatorAtTheEnd) {
    const auto records =
        recordsOf(ImportFormat::Kindle, "Notes (Me)\n- Your highlight on page 4 | Added on Sunday, "
                                        "July 2, 2023 08:01:02\n\nA passage.\n==========\n"
                                        "Notes (Me)\n- Your highlight on page 5 | Added on Sunday, "
                                        "July 2, 2023 08:02:02\n\nLast one.");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text, "Last one.");
    // With no location on the line the page number fills the span.
    EXPECT_EQ(records[1].span->first, 5);
}

TEST(HighlightCsvTest, ReadsTheLongFormWithQuotedFieldsOverSeveralLines) {
    const std::string csv =
        "\xEF\xBB\xBFHighlight,Book Title,Book Author,Amazon Book ID,Note,Color,Tags,Location Type,Location,"
        "Highlighted at,Document tags\r\n"
        "\"He said \"\"no\"\",\r\nthen left.\",Deep Work,Cal Newport,B00X,\"a note, with a comma\",yellow,"
        "\"focus, work\",location,145-147,2019-08-24 04:56:00.123456+00:00,reading\r\n"
        "Plain,Deep Work,,,,,,,,2019-08-24 06:56:00,\r\n"
        "\r\n"
        "Undated,,,,,,,,,,\r\n"
        "Bad date,,,,,,,,,yesterday,\r\n";
    const auto records = recordsOf(ImportFormat::Csv, csv, "Europe/Berlin");
    // The blank line between the rows makes no record, so the five lines after the first row's two
    // yield three more.
    ASSERT_EQ(records.size(), 4u);
    // A doubled quote inside a quoted field is one quote, and the CRLF within the field becomes a
    // plain LF.
    EXPECT_EQ(records[0].text, "He said \"no\",\nthen left.");
    EXPECT_EQ(records[0].title, "Deep Work");
    EXPECT_EQ(records[0].author, "Cal Newport");
    EXPECT_EQ(records[0].note, "a note, with a comma");
    // The Tags field is split at its commas and trimmed, and the document tags follow in the same
    // list.
    EXPECT_EQ(records[0].tags, (std::vector<std::string>{"focus", "work", "reading"}));
    EXPECT_EQ(records[0].span->last, 147);
    // Instants hold milliseconds, so .123456 is cut to .123. The offset written in the field
    // decides here, not the zone passed in.
    EXPECT_EQ(instantText(records[0].createdAt), "2019-08-24T04:56:00.123Z");
    EXPECT_EQ(records[0].line, 2u);
    EXPECT_EQ(records[1].author, std::nullopt);
    EXPECT_EQ(records[1].line, 4u);
    // 06:56 in Berlin's summer time is 04:56Z, two hours earlier.
    EXPECT_EQ(instantText(records[1].createdAt), "2019-08-24T04:56:00Z") << "a time without a zone is local";
    EXPECT_FALSE(records[2].createdAt);
    EXPECT_FALSE(records[2].problem) << "no date is not an error";
    // A date that is present but unreadable marks the record and does not refuse the file, so the
    // passage is kept.
    EXPECT_TRUE(records[3].problem);
}

TEST(HighlightCsvTest, ReadsTheShortFormAndRefusesFilesItCannotRead) {
    const auto records =
        recordsOf(ImportFormat::Csv, "Title,Highlight,URL,Date\n,Text,https://example.org/a,2020-01-02\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "https://example.org/a") << "the address names a page without a title";
    // A date without a time is midnight in the given zone, here the default UTC.
    EXPECT_EQ(instantText(records[0].createdAt), "2020-01-02T00:00:00Z");
    // Without a Highlight column there is no passage to take from any row, so the whole file is
    // refused.
    EXPECT_THROW(recordsOf(ImportFormat::Csv, "Title,Author\nA,B\n"), UnreadableFile);
    EXPECT_THROW(recordsOf(ImportFormat::Csv, "Highlight\n\"never closed\n"), UnreadableFile);
}

// JSON objects have no fixed key order, so the title and author may arrive after the entries they
// belong to. The first document puts them last, and its records must carry them all the same.
TEST(KoreaderJsonTest, ReadsOneDocumentOrSeveralWhateverTheKeyOrder) {
    const auto one =
        recordsOf(ImportFormat::KoreaderJson,
                  R"({"entries":[{"text":"First","note":"mine","time":1565000000,"page":12,"chapter":"1"},
                                              {"text":"","note":"only a note","time":1565000100}],
                                   "title":"Deep Work","author":"Cal Newport","created_on":1565000200})");
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].title, "Deep Work") << "the title after the entries still names their book";
    EXPECT_EQ(one[0].author, "Cal Newport");
    EXPECT_EQ(one[0].note, "mine");
    EXPECT_EQ(one[0].span->first, 12);
    // The file's times are whole seconds since 1970, while UtcMillis counts milliseconds, so
    // 1565000000 has to be scaled by 1000.
    EXPECT_EQ(instantText(one[0].createdAt), "2019-08-05T10:13:20Z");
    // An entry with empty text but a note is kept, with the note as its text.
    EXPECT_EQ(one[1].text, "only a note");

    const auto several = recordsOf(ImportFormat::KoreaderJson,
                                   R"({"documents":[{"title":"A","entries":[{"text":"a1"}]},
                                                    {"title":"B","author":"Bo","entries":[{"text":"b1"},{"text":"b2"}]}]})");
    ASSERT_EQ(several.size(), 3u);
    EXPECT_EQ(several[0].title, "A");
    EXPECT_EQ(several[2].title, "B");
    EXPECT_EQ(several[2].author, "Bo");

    // The input stops after a complete entry but before the list and the object close, which still
    // makes the file unreadable.
    EXPECT_THROW(recordsOf(ImportFormat::KoreaderJson, R"({"title":"A","entries":[{"text":"a1"})"),
                 UnreadableFile);
}

// What the reader is told names the line to look at.
TEST(ImportReadersTest, AFileThatCannotBeReadNamesItsLine) {
    // The comma is missing on the third line of the first JSON text. In the CSV case the open
    // quote swallows the line break after it and runs to the end of the file, yet the line named
    // is the one where the quote opened.
    const struct {
        ImportFormat format;
        const char* bytes;
        const char* says;
    } cases[] = {
        {ImportFormat::KoreaderJson,
         "{\"title\": \"A\",\n \"entries\": [\n  {\"text\": \"a1\" \"note\": 1}]}", "line 3"},
        {ImportFormat::KoreaderJson, "{\"title\": ", "line 1"},
        {ImportFormat::Csv, "Highlight,Note\nfine,\n\"never closed\n", "line 3"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.bytes);
        try {
            recordsOf(test.format, test.bytes);
            // Reached only if nothing was thrown. Without it a file that was wrongly accepted
            // would let the case pass in silence.
            ADD_FAILURE() << "read";
        } catch (const UnreadableFile& error) {
            EXPECT_NE(std::string(error.what()).find(test.says), std::string::npos) << error.what();
        }
    }
}

// A byte-order mark and blanks before the first brace must not hide a JSON file. Plain words match
// no format and give an empty result rather than a default, and formatNamed does the same for an
// unknown name.
TEST(ImportFormatTest, RecognisesEachFormatFromItsStart) {
    EXPECT_EQ(recognisedFormat(kClippings), ImportFormat::Kindle);
    EXPECT_EQ(recognisedFormat("\xEF\xBB\xBF\n  {\"documents\":[]}"), ImportFormat::KoreaderJson);
    EXPECT_EQ(recognisedFormat("Highlight,Title\r\nx,y\r\n"), ImportFormat::Csv);
    EXPECT_EQ(recognisedFormat("just some words\n"), std::nullopt);
    EXPECT_EQ(formatNamed("koreader-json"), ImportFormat::KoreaderJson);
    EXPECT_EQ(formatNamed("pdf"), std::nullopt);
}

} // namespace
} // namespace lumiquill::server
