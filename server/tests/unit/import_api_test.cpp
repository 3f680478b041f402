// POST /api/v1/imports through the dispatcher on SQLite: the answer's counts, a second import and a
// dry run that change nothing, the query's refusals, an import stopped part-way that stores nothing,
// and the CSV export that imports back as the same passages.

#include "api_fixture.h"

namespace lumiquill::server::testing {
namespace {

// Builds one record of five lines: title, details, a blank line, the text and the separator. An
// empty text still takes up its line, which keeps the line numbers in the tests predictable.
std::string clipping(const std::string& kind, const std::string& where, const std::string& text,
                     const std::string& title = "Deep Work (Cal Newport)",
                     const std::string& time = "11:11:20 PM") {
    return title + "\r\n- Your " + kind + " on " + where + " | Added on Monday, July 31, 2017 " + time +
           "\r\n\r\n" + text + "\r\n==========\r\n";
}

// The result points into the list, so the list must outlive it; null means no match. Each item
// needs a "content" key, as looking up a missing one in a const object is undefined.
const nlohmann::json* withContent(const nlohmann::json& list, const std::string& content) {
    for (const auto& item : list) {
        if (item["content"] == content) {
            return &item;
        }
    }
    return nullptr;
}

// Two highlights, a re-highlight of the first, a note at the end of the first, a bookmark, the
// clipping limit, an empty highlight and a record in a language the reader does not know.
const std::string kClippings =
    clipping("Highlight", "Location 100-104", "Clarity about what matters.", "Deep Work (Cal Newport)",
             "10:11:20 PM") +
    clipping("Highlight", "Location 100-106", "Clarity about what matters provides clarity.") +
    clipping("Note", "Location 106", "Worth rereading.") +
    clipping("Highlight", "Location 300-301", "Deep work is rare.") +
    clipping("Bookmark", "Location 400", "") +
    clipping("Highlight", "Location 500-501", "<You have reached the clipping limit for this item>") +
    clipping("Highlight", "Location 600-601", "") +
    "Het Boek (Auteur)\r\n- Uw markering op locatie 5-6 | Toegevoegd op maandag 3 juni 2019 "
    "10:11:12\r\n\r\nEen zin over code.\r\n==========\r\n";

class ImportApiTest : public ApiTest {
protected:
    nlohmann::json importFile(const std::string& query, const std::string& body, int status = 200) {
        const HttpResponse response = call("POST", "/api/v1/imports" + query, "alice", body);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions work only in functions
        // that return void.
        EXPECT_EQ(response.status, status) << response.body;
        return bodyOf(response);
    }
    // Asks the API for the count instead of trusting the import's own answer, so it shows what was
    // really stored.
    int total() { return bodyOf(call("GET", "/api/v1/highlights/totals/per-category-group"))["total"]; }
    std::string exportCsv() {
        HttpResponse response = call("GET", "/api/v1/export?format=csv");
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.contentType, "text/csv; charset=utf-8");
        std::string body;
        // The export arrives in pieces: the producer is called until it returns an empty optional,
        // and the text is complete only then.
        while (const auto piece = response.producer()) {
            body += *piece;
        }
        return body;
    }
};

TEST_F(ImportApiTest, CountsWhatBecameOfEachRecordAndStoresItOnce) {
    const nlohmann::json first = importFile("?tz=Europe/Berlin", kClippings);
    EXPECT_EQ(first["format"], "kindle");
    // The counts add up to the eight records: 3 added, 1 duplicate, 1 note and 3 skipped. The
    // record in the unknown language is added and also listed under errors.
    EXPECT_EQ(first["records"], 8);
    EXPECT_EQ(first["added"], 3);
    EXPECT_EQ(first["duplicates"], 1) << "the re-highlight";
    EXPECT_EQ(first["notesAttached"], 1);
    EXPECT_EQ(first["skipped"],
              nlohmann::json({{"bookmark", 1}, {"clippingLimit", 1}, {"empty", 1}, {"unreadable", 0}}));
    ASSERT_EQ(first["errors"].size(), 1u);
    EXPECT_EQ(first["errors"][0]["record"], 8);
    // Seven records of five lines come before it, so the eighth starts at 7 * 5 + 1 = 36.
    EXPECT_EQ(first["errors"][0]["line"], 36);

    const nlohmann::json day = bodyOf(call("GET", "/api/v1/highlights?date=2017-07-31"));
    ASSERT_EQ(day.size(), 2u) << "listed on the record's own day";
    const nlohmann::json* merged = withContent(day, "Clarity about what matters provides clarity.");
    ASSERT_TRUE(merged) << day;
    // 11:11:20 PM in Berlin, two hours ahead of UTC in July, is 21:11:20Z; the shorter highlight's
    // time would have given 20:11:20Z.
    EXPECT_EQ((*merged)["createdDate"], "2017-07-31T21:11:20Z") << "the longer one's date";
    // The note's location, 106, is the end of the longer range 100-106, so it lands on the merged
    // passage.
    EXPECT_EQ((*merged)["comment"], "Worth rereading.");
    EXPECT_EQ((*merged)["source"], "Deep Work \u2014 Cal Newport");
    const nlohmann::json unknown = bodyOf(call("GET", "/api/v1/highlights?date=2024-03-05"));
    ASSERT_EQ(unknown.size(), 1u) << "a record without a readable date gets the import's";
    EXPECT_EQ(unknown[0]["categories"], nlohmann::json({"DEVELOPMENT_CODING", "OUTCOMES"}));
    // One of the three is dated the day of the import, so a zero here shows that imported passages
    // do not use up the daily count.
    EXPECT_EQ(bodyOf(call("GET", "/api/v1/usage-limits/daily"))["highlightsCount"], 0);

    const nlohmann::json again = importFile("?format=kindle&tz=Europe/Berlin", kClippings);
    EXPECT_EQ(again["added"], 0);
    // All but the three skipped records: four highlights and the note, which counts as a duplicate
    // once it is attached.
    EXPECT_EQ(again["duplicates"], 5);
    EXPECT_EQ(again["notesAttached"], 0);
    EXPECT_EQ(total(), 3);
}

TEST_F(ImportApiTest, ADryRunAnswersAsTheImportWouldAndStoresNothing) {
    const nlohmann::json dry = importFile("?dryRun=true", kClippings);
    EXPECT_EQ(total(), 0);
    ASSERT_EQ(dry["preview"].size(), 3u) << "the passages it would add, first ones first";
    // The preview shows the passage as first read, with the shorter text and its own time. Without
    // a tz parameter 10:11:20 PM is taken as UTC.
    EXPECT_EQ(dry["preview"][0], nlohmann::json({{"content", "Clarity about what matters."},
                                                 {"source", "Deep Work \u2014 Cal Newport"},
                                                 {"createdDate", "2017-07-31T22:11:20Z"}}));
    // Compares the whole answer, preview included, so the real import must report exactly what the
    // dry run promised.
    EXPECT_EQ(importFile("?dryRun=false", kClippings), dry);
    EXPECT_EQ(total(), 3);
    EXPECT_EQ(importFile("?dryRun=true", kClippings)["preview"], nlohmann::json::array())
        << "nothing left to add";
}

TEST_F(ImportApiTest, RefusesWhatItCannotReadWithoutStoringAnything) {
    expectError(call("POST", "/api/v1/imports?tz=Mars/Olympus_Mons", "alice", kClippings), 400,
                "Mars/Olympus_Mons");
    expectError(call("POST", "/api/v1/imports?format=pdf", "alice", kClippings), 400, "format");
    expectError(call("POST", "/api/v1/imports?dryRun=yes", "alice", kClippings), 400, "dryRun");
    expectError(call("POST", "/api/v1/imports", "alice", "Just some words.\n"), 400, "format");
    expectError(call("POST", "/api/v1/imports", "alice", R"({"title":"A","entries":[{"text":"a"},)"), 400,
                "JSON");
    expectError(call("POST", "/api/v1/imports?format=csv", "alice", "Highlight,Title\n\"a,T\n"), 400,
                "never closed");
    expectError(call("POST", "/api/v1/imports", ""), 401);
    // One check after all the refusals is enough, since any of them storing a passage would raise
    // the total.
    EXPECT_EQ(total(), 0);
}

TEST_F(ImportApiTest, AnImportStoppedPartWayStoresNoneOfIt) {
    std::string file;
    std::string firstHalf;
    for (int i = 0; i < 8; ++i) {
        file += clipping("Highlight", "Location " + std::to_string(i * 10), "Passage " + std::to_string(i));
        // Keeps the file as it stood after passage 3, which is four records.
        firstHalf = i == 3 ? file : firstHalf;
    }
    expectError(call("POST", "/api/v1/imports", "alice", file), 429, "imported highlights");
    EXPECT_EQ(total(), 0) << "the six read before the allowance ran out went too";
    // Also shows that the stopped import used up none of the allowance: had its six passages
    // counted, these four would not fit.
    EXPECT_EQ(importFile("", firstHalf)["added"], 4);
}

// The passages are chosen to strain the CSV: quotes, a comma and a line break in a text, a comma
// inside a tag, and a title with parentheses, which in a clippings title enclose the author.
TEST_F(ImportApiTest, TheCsvExportImportsBackAsTheSamePassages) {
    ASSERT_EQ(
        call("POST", "/api/v1/highlights", "alice",
             R"({"content":"A \"captured\", passage\nover two lines","createdDate":"2024-03-05T10:00:00",)"
             R"("source":"Some Page — Its Site","tags":["web","a,b"]})")
            .status,
        201);
    importFile("", kClippings);
    importFile(
        "?format=koreader-json",
        R"json({"title":"Untitled (draft)","entries":[{"text":"From the reader","note":"n","time":1565000000,"page":3}]})json");
    const int stored = total();
    const std::string csv = exportCsv();
    EXPECT_TRUE(
        csv.starts_with("Highlight,Book Title,Book Author,Amazon Book ID,Note,Color,Tags,Location Type,"
                        "Location,Highlighted at,Document tags\r\n"));
    // The leading line break ties the match to the start of a row. The stored source is split back
    // into title and author, and the time is written with its UTC offset.
    EXPECT_NE(
        csv.find("\nClarity about what matters provides clarity.,Deep Work,Cal Newport,,Worth rereading.,,,"
                 "location,100-106,2017-07-31 23:11:20+00:00,\r\n"),
        std::string::npos)
        << csv;
    // Neither format nor zone is given: the file must be recognised by its content, and its times
    // carry their own offset.
    const nlohmann::json back = importFile("", csv);
    EXPECT_EQ(back["format"], "csv");
    EXPECT_EQ(back["added"], 0) << csv;
    // Every stored passage must be recognised again; a text changed by quoting or splitting would
    // show up as added instead.
    EXPECT_EQ(back["duplicates"], stored);
    EXPECT_EQ(total(), stored);
    expectError(call("GET", "/api/v1/export?format=xml"), 400, "format");
}

} // namespace
} // namespace lumiquill::server::testing
