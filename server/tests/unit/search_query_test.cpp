// The search language's tree: what each kind of text reads as, and that no text fails to read.

#include "api/search_snippet.h"
#include "store/search_query.h"
#include "store/search_text.h"

#include <gtest/gtest.h>
#include <random>

namespace lumiquill::server {
namespace {

using Kind = SearchTermKind;

} // namespace

// The printers stand outside the unnamed namespace because GoogleTest finds PrintTo by
// argument-dependent lookup, which searches the namespace of SearchTerm itself. Inside the unnamed
// one they would be passed over and failures would print in the default form. A trailing star
// marks a prefix term.
void PrintTo(const SearchTerm& term, std::ostream* out) {
    *out << static_cast<int>(term.kind) << ":" << term.text << (term.prefix ? "*" : "");
}

// Alternatives are printed inside one pair of brackets, with a minus in front when the whole
// clause is excluded.
void PrintTo(const SearchClause& clause, std::ostream* out) {
    *out << (clause.excluded ? "-(" : "(");
    for (const SearchTerm& term : clause.anyOf) {
        PrintTo(term, out);
        *out << " ";
    }
    *out << ")";
}

namespace {

SearchTerm term(Kind kind, std::string text, bool prefix = false) {
    return {kind, std::move(text), prefix, 0};
}

// The terms in one clause are alternatives, joined by OR in the text, while separate clauses must
// all hold. Exclusion applies to the clause as a whole.
SearchClause clause(std::vector<SearchTerm> anyOf, bool excluded = false) {
    return {std::move(anyOf), excluded};
}

// The text is a plain C string, so on its own it ends at the first NUL; the loop in the test
// restores the full length for the case that contains one.
struct ParseCase {
    const char* text;
    std::vector<SearchClause> clauses;
};

TEST(SearchQueryTest, TextReadsAsItsTree) {
    // A plain word or an unclosed phrase at the end matches as a prefix, but a closed phrase does
    // not. OR counts only in capitals and between terms that can be alternatives: excluded terms
    // and has:comment stay clauses of their own, and a stray OR is dropped. An unknown qualifier,
    // an impossible value or an empty one such as "tag:" is read as an ordinary word. Lone
    // punctuation disappears, while the ideographic space, invalid bytes and NUL separate words.
    const ParseCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"deep work", {clause({term(Kind::Word, "deep")}), clause({term(Kind::Word, "work", true)})}},
        {"\"deep work\" now",
         {clause({term(Kind::Phrase, "deep work")}), clause({term(Kind::Word, "now", true)})}},
        {"\"deep work\"", {clause({term(Kind::Phrase, "deep work")})}},
        {"\"deep wo", {clause({term(Kind::Phrase, "deep wo", true)})}},
        {"-deep -\"shallow work\" x",
         {clause({term(Kind::Word, "deep")}, true), clause({term(Kind::Phrase, "shallow work")}, true),
          clause({term(Kind::Word, "x", true)})}},
        {"a OR b c",
         {clause({term(Kind::Word, "a"), term(Kind::Word, "b")}), clause({term(Kind::Word, "c", true)})}},
        {"a OR b OR tag:c", {clause({term(Kind::Word, "a"), term(Kind::Word, "b"), term(Kind::Tag, "c")})}},
        {"a or b",
         {clause({term(Kind::Word, "a")}), clause({term(Kind::Word, "or")}),
          clause({term(Kind::Word, "b", true)})}},
        {"OR OR a OR", {clause({term(Kind::Word, "a", true)})}},
        {"-a OR b", {clause({term(Kind::Word, "a")}, true), clause({term(Kind::Word, "b", true)})}},
        {"a OR has:comment", {clause({term(Kind::Word, "a")}), clause({term(Kind::HasComment, "comment")})}},
        {"IS:Favourite -is:favourite is:read",
         {clause({term(Kind::IsFavourite, "Favourite")}),
          clause({term(Kind::IsFavourite, "favourite")}, true), clause({term(Kind::Word, "is:read", true)})}},
        {"tag:Focus source:\"Deep Work\" category:productivity",
         {clause({term(Kind::Tag, "Focus")}), clause({term(Kind::Source, "Deep Work")}),
          clause({term(Kind::Category, "productivity")})}},
        {"after:2024-03-05 before:2024-04-01 HAS:Comment",
         {clause({term(Kind::After, "2024-03-05")}), clause({term(Kind::Before, "2024-04-01")}),
          clause({term(Kind::HasComment, "Comment")})}},
        {"after:yesterday has:tags colour:red tag:",
         {clause({term(Kind::Word, "after:yesterday")}), clause({term(Kind::Word, "has:tags")}),
          clause({term(Kind::Word, "colour:red")}), clause({term(Kind::Word, "tag:", true)})}},
        {"- !!! \"\" a", {clause({term(Kind::Word, "a", true)})}},
        {"-tag:x", {clause({term(Kind::Tag, "x")}, true)}},
        {"機械学習\xE3\x80\x80入門",
         {clause({term(Kind::Word, "機械学習")}), clause({term(Kind::Word, "入門", true)})}},
        {"bad\xFF\xFEutf8 a\0b",
         {clause({term(Kind::Word, "bad")}), clause({term(Kind::Word, "utf8")}),
          clause({term(Kind::Word, "a")}), clause({term(Kind::Word, "b", true)})}},
    };
    // Comparing up to the first NUL is enough to recognise that case, as no other text in the
    // table begins the same way and ends there.
    for (const ParseCase& c : cases) {
        // The last case holds a NUL: its length is that of the literal.
        const std::string_view text = std::string_view(c.text) == "bad\xFF\xFEutf8 a"
                                          ? std::string_view("bad\xFF\xFEutf8 a\0b", 14)
                                          : std::string_view(c.text);
        EXPECT_EQ(parseSearchQuery(text).clauses, c.clauses) << c.text;
    }
}

TEST(SearchQueryTest, AnyBytesReadAsATreeOfValidText) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated. The
    // generator is used directly with a remainder, because the standard fixes its output but not
    // that of the library's distributions.
    std::mt19937 random(20240305);
    // The fragments steer the random text towards the parser's own syntax: quotes that never
    // close, qualifiers without a value, a day that does not exist, and the two bytes of "é"
    // apart, which may meet or stay broken.
    const std::string pieces[] = {"\"",
                                  "-",
                                  "OR",
                                  " ",
                                  "tag:",
                                  "source:\"",
                                  "after:",
                                  "2024-02-30",
                                  "\xC3",
                                  "\xA9",
                                  "\xE5\xAD\xA6",
                                  "\xF0\x9F\x98\x80",
                                  "a",
                                  "\\",
                                  "*",
                                  ":",
                                  "'",
                                  "\0"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // The length runs from 0 to 39, so the empty text is covered as well.
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            // About one step in three adds an arbitrary byte, and the others add a fragment.
            if (random() % 3 == 0) {
                text += static_cast<char>(random() % 256);
            } else {
                text += pieces[random() % std::size(pieces)];
            }
        }
        const SearchQuery query = parseSearchQuery(text);
        for (const SearchClause& c : query.clauses) {
            ASSERT_FALSE(c.anyOf.empty());
            for (const SearchTerm& t : c.anyOf) {
                // Cleaning valid text must change nothing, so equality shows that the term holds
                // no invalid bytes.
                EXPECT_EQ(validSearchText(t.text), t.text) << "invalid text reached the tree";
            }
        }
        // The snippet is cut from the raw text, broken bytes included, and must cope with it
        // although the query's own terms are valid.
        EXPECT_NO_THROW(searchSnippet(text, query));
    }
}

TEST(SearchTextTest, ChineseAndJapaneseRunsBecomeTheirPairs) {
    // The run 学習する has four characters and gives three overlapping pairs: 学習, 習す and する. A single
    // character stays as it is. Spaces set a run apart from Latin letters, and the one in front is
    // written even when the run opens the text.
    EXPECT_EQ(cjkPairsText("AI学習する"), "AI 学習 習す する");
    EXPECT_EQ(cjkPairsText("a学b"), "a 学 b");
    EXPECT_EQ(cjkPairsText("plain text"), "plain text");
    EXPECT_EQ(cjkPairsText("学"), " 学");
}

// Each mark is an offset and a length, both in UTF-16 units and relative to the snippet's text
// rather than to the whole content.
struct SnippetCase {
    const char* name;
    std::string content;
    const char* query;
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> marks;
};

TEST(SearchSnippetTest, CutsAroundTheFirstMatchAndMarksInUtf16) {
    const std::string longText =
        std::string(300, 'x') + " the evolution of cafe culture " + std::string(300, 'y');
    // In "😀 café" the emoji takes two units and the space one, so the mark starts at 3, whereas in
    // UTF-8 bytes it would be 5. "running" also marks "runs" but neither "runner" nor "ran". A
    // phrase gets one mark per word, and the first "to" stays unmarked because it is not part of
    // the phrase.
    const SnippetCase cases[] = {
        {"WholeWordsAndForms",
         "Running and runs; the runner ran.",
         "running",
         "Running and runs; the runner ran.",
         {{0, 7}, {12, 4}}},
        {"PrefixOfTheLastWord",
         "Evolution evolutionary",
         "evolu",
         "Evolution evolutionary",
         {{0, 9}, {10, 12}}},
        {"AccentsAndCase", "Le Café de l'École", "cafe ecole", "Le Café de l'École", {{3, 4}, {13, 5}}},
        {"Utf16Units", "😀 café", "cafe", "😀 café", {{3, 4}}},
        {"Phrase", "to be or not to be", "\"not to\"", "to be or not to be", {{9, 3}, {13, 2}}},
        {"ExcludedAndQualifiersAreNotMarked", "deep work", "-deep tag:work", "deep work", {}},
        {"CjkCharacters", "機械学習の基礎", "学習", "機械学習の基礎", {{2, 2}}},
        {"NoQuery", "short passage", "", "short passage", {}},
        {"LongIsCut", longText, "culture", {}, {}}, // checked below
    };
    for (const SnippetCase& c : cases) {
        const SearchSnippet snippet = searchSnippet(c.content, parseSearchQuery(c.query));
        // This case has no expected text in the table, so its properties are checked instead. The
        // content is plain ASCII, which makes UTF-16 offsets equal to byte offsets and lets substr
        // use the mark directly.
        if (std::string(c.name) == "LongIsCut") {
            ASSERT_TRUE(snippet.text.starts_with("...")) << snippet.text;
            ASSERT_TRUE(snippet.text.ends_with("...")) << snippet.text;
            ASSERT_EQ(snippet.marks.size(), 1u);
            EXPECT_EQ(snippet.text.substr(snippet.marks[0].first, snippet.marks[0].second), "culture");
            // The six extra units are the three dots at each end, which do not count towards the
            // snippet's limit.
            EXPECT_LE(utf16Length(snippet.text), kSnippetUnits + 6);
            continue;
        }
        EXPECT_EQ(snippet.text, c.text) << c.name;
        EXPECT_EQ(snippet.marks, c.marks) << c.name;
    }
}

} // namespace
} // namespace lumiquill::server
