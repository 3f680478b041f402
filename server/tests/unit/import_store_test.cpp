// Imports on every store: a passage is stored once however it comes back, re-highlights merge,
// captures stay as they are, notes find their highlight, the allowance holds, and an import that does
// not commit leaves nothing.

#include "store_fixture.h"

#include <algorithm>
#include <tuple>
#include <variant>

namespace lumiquill::server {
namespace {

// Drives import sessions against each store implementation and checks what the store holds
// afterwards. A session comes from beginImport, takes highlights through add and notes through
// attachNote, and keeps its work only when commit is called. Both calls answer with an outcome, so
// the tests check the answer as well as the rows read back through allOf. The dedupe table tries
// pairs of highlights, the ImportStoreTest cases try single rules, and the last test replays one
// file with different batch sizes given to expect, which must change neither outcomes nor rows.
constexpr UtcMillis kNoon = 1709640000000; // 2024-03-05T12:00:00Z
// A limit of -1 means no limit, for the tests that are not about the allowance.
const DailyAllowance kUnlimited{"2024-03-05", -1};

// Fixes the author, tags and category, so the tests differ only in what the matching rules look
// at: text, title, place, date and comment.
ImportedHighlight imported(const std::string& content, const std::string& title, std::optional<TextSpan> span,
                           UtcMillis createdAt = kNoon, std::optional<std::string> comment = std::nullopt) {
    ImportedHighlight h;
    h.content = content;
    h.title = title;
    h.author = "Cal Newport";
    h.comment = std::move(comment);
    h.tags = {"focus"};
    // The first string is the category and the second its family: reading back gives OUTCOMES as
    // the category and counts it under productivity.
    h.categories = {{"OUTCOMES", "productivity"}};
    h.createdAt = createdAt;
    h.span = span;
    return h;
}

// One page of 100 is enough because no test here stores more than four highlights for a user.
std::vector<StoredHighlight> allOf(Store& store, const std::string& user) {
    return store.highlightsPage(user, std::nullopt, 100);
}

struct DedupeCase {
    const char* name;
    bool firstIsCapture; // else the first is imported and committed
    ImportedHighlight first;
    // Added in a second session, after the first highlight is already in the store.
    ImportedHighlight then;
    ImportOutcome outcome;
    std::size_t stored;
    std::string content; // of the newest highlight afterwards
    std::optional<std::string> comment;
};

// Has to stay in the namespace of DedupeCase for GoogleTest to find it; otherwise a failure prints
// the case as bytes.
void PrintTo(const DedupeCase& c, std::ostream* out) {
    *out << c.name;
}

// Occurs word for word inside kLong. The merging cases rest on that, so the two have to be changed
// together.
const std::string kShort = "what matters provides clarity";
const std::string kLong = "Clarity about what matters provides clarity about what does not.";

class ImportDedupeTest : public ::testing::TestWithParam<std::tuple<testing::StoreFactory, DedupeCase>> {
protected:
    void SetUp() override { store_ = std::get<0>(GetParam()).open(dir_); }
    // Declared before store_ so that it is destroyed after it: the store is closed before its
    // directory goes.
    testing::TempDir dir_;
    std::unique_ptr<Store> store_;
};

TEST_P(ImportDedupeTest, OnePassageIsOneHighlight) {
    const DedupeCase& c = std::get<1>(GetParam());
    // A capture has no book or place of its own, so the title goes into its source, and the import
    // must recognise it by that and the text.
    if (c.firstIsCapture) {
        NewHighlight capture;
        capture.content = c.first.content;
        capture.source = c.first.title;
        capture.createdAt = c.first.createdAt;
        capture.processed = true;
        store_->insertHighlight("alice", capture, kUnlimited);
    } else {
        // This session lives only in this block, so it is gone before the next one begins.
        auto session = store_->beginImport("alice", kUnlimited, kNoon);
        ASSERT_EQ(session->add(c.first), ImportOutcome::Added);
        session->commit();
    }
    auto session = store_->beginImport("alice", kUnlimited, kNoon);
    EXPECT_EQ(session->add(c.then), c.outcome);
    session->commit();
    const auto stored = allOf(*store_, "alice");
    ASSERT_EQ(stored.size(), c.stored);
    // The newest highlight comes first. Where a case expects two with different text, the second
    // is dated a second later, so it is the one checked.
    EXPECT_EQ(stored.front().content, c.content);
    EXPECT_EQ(stored.front().comment, c.comment);
}

// Each of the seven cases runs on both stores. Text and title are compared without regard to case
// or blanks. A passage contained in another merges with it only if their places meet: 146 lies
// within 145-147, while 900-901 does not and stays a highlight of its own. A merge keeps the
// longer text and takes the later comment. Captures are matched but left alone, so the note of the
// last case is not stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportDedupeTest,
    ::testing::Combine(
        testing::bothStores(),
        ::testing::Values(
            DedupeCase{"SameRecordAgain", false, imported(kLong, "Deep Work", TextSpan{145, 147}),
                       imported(kLong, "Deep Work", TextSpan{145, 147}),
                       ImportOutcome::Duplicate,
                       1, kLong, std::nullopt},
            DedupeCase{"OtherFormatOtherBlanksAndCase", false,
                       imported(kLong, "Deep Work", TextSpan{145, 147}),
                       imported("  clarity about what matters provides\nclarity about what does not. ",
                                "DEEP WORK", std::nullopt, kNoon + 5000),
                       ImportOutcome::Duplicate, 1, kLong, std::nullopt},
            DedupeCase{"ExtendedLater", false, imported(kShort, "Deep Work", TextSpan{145, 146}),
                       imported(kLong, "Deep Work", TextSpan{145, 147}, kNoon + 1000),
                       ImportOutcome::Duplicate, 1, kLong, std::nullopt},
            DedupeCase{"ShortenedKeepsTheLongerAndTheLatestNote", false,
                       imported(kLong, "Deep Work", TextSpan{145, 147}, kNoon, "first thought"),
                       imported(kShort, "Deep Work", TextSpan{146, 146}, kNoon + 1000, "second thought"),
                       ImportOutcome::Duplicate, 1, kLong, "second thought"},
            DedupeCase{"SameTextOtherBook", false, imported(kLong, "Deep Work", TextSpan{145, 147}),
                       imported(kLong, "Digital Minimalism", TextSpan{145, 147}), ImportOutcome::Added, 2,
                       kLong, std::nullopt},
            DedupeCase{"ContainedButElsewhereInTheBook", false,
                       imported(kLong, "Deep Work", TextSpan{145, 147}),
                       imported(kShort, "Deep Work", TextSpan{900, 901}, kNoon + 1000), ImportOutcome::Added,
                       2, kShort, std::nullopt},
            DedupeCase{"CaptureIsFoundButNeverChanged", true, imported(kShort, "Deep Work", std::nullopt),
                       imported(kShort, "Deep Work", TextSpan{1, 2}, kNoon + 1000, "a note"),
                       ImportOutcome::Duplicate, 1, kShort, std::nullopt})),
    [](const auto& param_info) {
        // GoogleTest needs unique names, and each case runs once per store, so the store's name
        // goes in front.
        return std::get<0>(param_info.param).name + std::get<1>(param_info.param).name;
    });

using ImportStoreTest = testing::StoreTest;

TEST_P(ImportStoreTest, ImportedHighlightReadsBackWithItsBookAndPlace) {
    // The session's own time is 99 ms past noon, so a store that used it instead of the record's
    // date would be caught below.
    auto session = store_->beginImport("alice", kUnlimited, kNoon + 99);
    ASSERT_EQ(session->add(imported(kLong, "Deep Work", TextSpan{145, 147}, kNoon - 86'400'000)),
              ImportOutcome::Added);
    session->commit();
    const auto stored = allOf(*store_, "alice");
    ASSERT_EQ(stored.size(), 1u);
    // The source shown is put together from title and author, while the bare title is kept apart
    // in bookTitle.
    EXPECT_EQ(stored[0].source, "Deep Work \u2014 Cal Newport");
    EXPECT_EQ(stored[0].bookTitle, "Deep Work");
    EXPECT_EQ(stored[0].span->first, 145);
    EXPECT_EQ(stored[0].span->last, 147);
    EXPECT_EQ(stored[0].createdAt, kNoon - 86'400'000) << "the record's own date";
    EXPECT_EQ(stored[0].tags, std::vector<std::string>{"focus"});
    EXPECT_EQ(stored[0].categories, std::vector<std::string>{"OUTCOMES"});
    EXPECT_EQ(store_->highlightTotals("alice").perFamily["productivity"], 1);
    // The added highlight is not counted as a capture of that day.
    EXPECT_EQ(store_->dailyUsage("alice", "2024-03-05").highlights, 0)
        << "imports leave the capture allowance";
    EXPECT_TRUE(allOf(*store_, "bob").empty());
}

TEST_P(ImportStoreTest, AnImportNotCommittedLeavesNothing) {
    {
        // The session goes out of scope without a commit at the end of this block, which has to
        // undo all three calls.
        auto session = store_->beginImport("alice", {"2024-03-05", 10}, kNoon);
        session->add(imported("one", "Deep Work", TextSpan{1, 1}));
        session->add(imported("two", "Deep Work", TextSpan{2, 2}));
        // A note can find a highlight added earlier in the same session, before anything is
        // committed.
        EXPECT_EQ(session->attachNote("Deep Work", 1, "note"), NoteOutcome::Attached);
    }
    EXPECT_TRUE(allOf(*store_, "alice").empty());
    // The limit is 2 and the dropped session had added two. Had they been counted, this add would
    // answer OverLimit.
    auto again = store_->beginImport("alice", {"2024-03-05", 2}, kNoon);
    EXPECT_EQ(again->add(imported("one", "Deep Work", TextSpan{1, 1})), ImportOutcome::Added)
        << "nothing of the dropped import counted either";
}

// Two of two are used up by the first session, so afterwards "one" is still recognised as a
// duplicate while "four" is refused. Duplicates have to be looked up before the limit is applied,
// or importing the same file again would report them as over the limit.
TEST_P(ImportStoreTest, TheDaysAllowanceBoundsAddedHighlightsOnly) {
    const DailyAllowance allowance{"2024-03-05", 2};
    auto first = store_->beginImport("alice", allowance, kNoon);
    EXPECT_EQ(first->add(imported("one", "B", std::nullopt)), ImportOutcome::Added);
    EXPECT_EQ(first->add(imported("two", "B", std::nullopt)), ImportOutcome::Added);
    // The limit already counts what this session has added but not yet committed.
    EXPECT_EQ(first->add(imported("three", "B", std::nullopt)), ImportOutcome::OverLimit);
    first->commit();
    // Ends the first session before the next begins, so the test holds one session at a time.
    first.reset();
    auto second = store_->beginImport("alice", allowance, kNoon);
    EXPECT_EQ(second->add(imported("one", "B", std::nullopt)), ImportOutcome::Duplicate);
    EXPECT_EQ(second->add(imported("four", "B", std::nullopt)), ImportOutcome::OverLimit);
    second.reset();
    // The count belongs to a day and a user, so changing either one makes room again. These
    // sessions are temporaries, dropped uncommitted after the check.
    EXPECT_EQ(
        store_->beginImport("alice", {"2024-03-06", 2}, kNoon)->add(imported("four", "B", std::nullopt)),
        ImportOutcome::Added)
        << "a new day";
    EXPECT_EQ(store_->beginImport("bob", allowance, kNoon)->add(imported("one", "B", std::nullopt)),
              ImportOutcome::Added)
        << "another user";
}

TEST_P(ImportStoreTest, ANoteGoesToTheImportedHighlightHoldingItsPlace) {
    NewHighlight capture;
    // Shares the book's title but has no place, so no note may land on it; the loop at the end
    // checks that its comment stays empty.
    capture.content = "captured";
    capture.source = "Deep Work";
    capture.createdAt = kNoon;
    store_->insertHighlight("alice", capture, kUnlimited);
    auto session = store_->beginImport("alice", kUnlimited, kNoon);
    session->add(imported(kLong, "Deep Work", TextSpan{145, 147}));
    // The title matches despite its case, and 147 is the inclusive end of 145-147; 148 is already
    // outside.
    EXPECT_EQ(session->attachNote("deep work", 147, "mine"), NoteOutcome::Attached);
    // The same text on the same highlight is reported apart from a first attachment, so repeated
    // imports can be told from new notes.
    EXPECT_EQ(session->attachNote("Deep Work", 147, "mine"), NoteOutcome::AlreadyAttached);
    EXPECT_EQ(session->attachNote("Deep Work", 148, "elsewhere"), NoteOutcome::NoHighlight);
    EXPECT_EQ(session->attachNote("Other Book", 147, "other"), NoteOutcome::NoHighlight);
    session->commit();
    for (const auto& highlight : allOf(*store_, "alice")) {
        EXPECT_EQ(highlight.comment,
                  highlight.content == kLong ? std::optional<std::string>("mine") : std::nullopt);
    }
}

// One record of a file: a highlight, or a note (its content) at the end of its span.
struct FileRecord {
    ImportedHighlight record;
    bool isNote = false;
    // Holds a NoteOutcome when isNote is set and an ImportOutcome otherwise. Variants of different
    // alternatives never compare equal, so a mixed-up kind shows as a mismatch.
    std::variant<ImportOutcome, NoteOutcome> outcome;
};

FileRecord highlightRecord(ImportedHighlight record, ImportOutcome outcome) {
    return {std::move(record), false, outcome};
}

FileRecord noteRecord(std::int64_t at, const std::string& note, NoteOutcome outcome) {
    // The note's words travel as the content, and the span is a single place, which importFile
    // passes to attachNote as the span's last position.
    return {imported(note, "Deep Work", TextSpan{at, at}), true, outcome};
}

// Imports the records, naming them to the session `lookahead` at a time beforehand (never when 0), and
// answers what became of each.
std::vector<std::variant<ImportOutcome, NoteOutcome>> importFile(Store& store, const std::string& user,
                                                                 const std::vector<FileRecord>& records,
                                                                 std::size_t lookahead) {
    auto session = store.beginImport(user, kUnlimited, kNoon);
    std::vector<std::variant<ImportOutcome, NoteOutcome>> outcomes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The first test keeps a lookahead of 0 from reaching the modulo, which would divide by
        // zero. With 3 and eleven records, batches start at 0, 3, 6 and 9, and the last holds only
        // two, hence the min below.
        if (lookahead > 0 && i % lookahead == 0) {
            std::vector<ExpectedRecord> expected;
            for (std::size_t j = i; j < std::min(records.size(), i + lookahead); ++j) {
                const ImportedHighlight& r = records[j].record;
                // Notes are named along with highlights, with the note's words as content, so
                // expect also has to cope with entries that match no passage.
                expected.push_back({r.title, r.content, r.span});
            }
            // Comes before any record of the batch is added, so whatever is looked up here can be
            // out of date by the time a later record of the batch needs it.
            session->expect(expected);
        }
        const FileRecord& r = records[i];
        if (r.isNote) {
            outcomes.emplace_back(session->attachNote(r.record.title, r.record.span->last, r.record.content));
        } else {
            outcomes.emplace_back(session->add(r.record));
        }
    }
    session->commit();
    return outcomes;
}

// Records looked up together meet those before them in their batch and in earlier ones as they would
// one by one: repeats, re-highlights of a highlight the same batch added or widened, a passage whose
// highlight was extended meanwhile (a stale copy of it would shorten it again), and notes on them.
TEST_P(ImportStoreTest, RecordsLookedUpTogetherMeetEachOtherAsOneByOne) {
    const std::string kNew = "one new passage";
    const std::string kNewLonger = "One new passage, longer now";
    const std::string kLonger = kLong + " And more.";
    // The store already holds kLong at 145-147 and the capture. kNew is added at 10-12 and widened
    // to 10-14, so the note at 14 finds it only if the widening is seen. "Other words entirely"
    // lies inside that span but shares no text, so it is added. kLonger stretches the old passage
    // to 150; the kLong after it must not shorten it again, or the note at 150 would find nothing.
    const std::vector<FileRecord> file = {
        highlightRecord(imported(kShort, "Deep Work", TextSpan{146, 146}, kNoon + 1000, "second thought"),
                        ImportOutcome::Duplicate),
        highlightRecord(imported(kNew, "Deep Work", TextSpan{10, 12}), ImportOutcome::Added),
        highlightRecord(imported(kNew, "Deep Work", TextSpan{10, 12}), ImportOutcome::Duplicate),
        highlightRecord(imported(kNewLonger, "Deep Work", TextSpan{10, 14}), ImportOutcome::Duplicate),
        highlightRecord(imported(kNew, "Deep Work", TextSpan{10, 12}, kNoon + 500, "mid note"),
                        ImportOutcome::Duplicate),
        highlightRecord(imported("captured passage", "Deep Work", std::nullopt), ImportOutcome::Duplicate),
        noteRecord(14, "a note", NoteOutcome::Attached),
        highlightRecord(imported("Other words entirely", "Deep Work", TextSpan{11, 11}),
                        ImportOutcome::Added),
        highlightRecord(imported(kLonger, "Deep Work", TextSpan{145, 150}), ImportOutcome::Duplicate),
        highlightRecord(imported(kLong, "Deep Work", TextSpan{145, 147}, kNoon + 2000, "third thought"),
                        ImportOutcome::Duplicate),
        noteRecord(150, "late note", NoteOutcome::Attached),
    };
    // Sorting makes the comparison independent of the order the store returns, and -1 stands in
    // for a missing span, since real places here are positive.
    const auto storedRows = [&](const std::string& user) {
        std::vector<std::tuple<std::string, std::optional<std::string>, std::int64_t, std::int64_t>> rows;
        for (const StoredHighlight& h : allOf(*store_, user)) {
            rows.emplace_back(h.content, h.comment, h.span ? h.span->first : -1, h.span ? h.span->last : -1);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    std::vector<std::variant<ImportOutcome, NoteOutcome>> outcomes;
    for (const FileRecord& r : file) {
        outcomes.push_back(r.outcome);
    }
    // 0 comes first because its rows are the baseline the later rounds are compared with. The
    // other two split the file into batches and name it whole.
    for (const std::size_t lookahead : {std::size_t{0}, std::size_t{3}, file.size()}) {
        // Each round gets a user of its own, so all three start from the same contents within one
        // store.
        const std::string user = "reader-" + std::to_string(lookahead);
        NewHighlight capture;
        capture.content = "captured passage";
        capture.source = "Deep Work";
        capture.createdAt = kNoon;
        store_->insertHighlight(user, capture, kUnlimited);
        // The empty outcome is only a filler, as the result of this import is not looked at.
        importFile(*store_, user, {highlightRecord(imported(kLong, "Deep Work", TextSpan{145, 147}), {})}, 0);

        EXPECT_EQ(importFile(*store_, user, file, lookahead), outcomes)
            << "named " << lookahead << " at a time";
        EXPECT_EQ(storedRows(user), storedRows("reader-0")) << "named " << lookahead << " at a time";
    }
    using Row = decltype(storedRows(""))::value_type;
    // The baseline was so far compared only with itself, so its rows are spelled out here. They
    // stand in byte order, where capitals sort before small letters, which puts "captured passage"
    // last. Each merged passage ends with the comment of the last note attached to it.
    EXPECT_EQ(storedRows("reader-0"), (std::vector<Row>{{kLonger, "late note", 145, 150},
                                                        {kNewLonger, "a note", 10, 14},
                                                        {"Other words entirely", std::nullopt, 11, 11},
                                                        {"captured passage", std::nullopt, -1, -1}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, ImportStoreTest, testing::bothStores(), testing::storeName);

} // namespace
} // namespace lumiquill::server
