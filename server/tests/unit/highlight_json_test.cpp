// The day's list written as text is byte for byte what dumping the JSON tree of the same highlights
// gives, for texts that need escaping, non-ASCII and invalid UTF-8, absent fields and empty lists.
#include "api/highlight_json.h"
#include "http/errors.h"
#include "util/date_time.h"

#include <gtest/gtest.h>

namespace lumiquill::server::testing {
namespace {

std::string viaTree(const std::vector<StoredHighlight>& highlights) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& highlight : highlights) {
        list.push_back(highlightToJson(highlight));
    }
    return jsonResponse(200, list).body;
}

TEST(HighlightsJsonText, MatchesTheTreeDumpedByTheLibrary) {
    const std::vector<std::string> texts = {
        "",
        "plain words",
        "quote \" backslash \\ slash / tab \t newline \n return \r",
        std::string("bell \x07 backspace \b formfeed \f unit \x1f nul ") + std::string(1, '\0') + " del \x7f",
        "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\x8c and a quote \"",
        "broken \xc3 utf-8 \xff\xfe",
    };
    std::vector<StoredHighlight> highlights;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        StoredHighlight h;
        h.id = "id-" + std::to_string(i);
        h.content = texts[i];
        h.createdAt = *parseInstant("2024-03-05T12:00:00Z") + static_cast<UtcMillis>(i);
        if (i % 2 == 0) {
            h.source = texts[(i + 1) % texts.size()];
        } else {
            h.comment = texts[(i + 2) % texts.size()];
        }
        if (i % 3 != 0) {
            h.categories = {"DEVELOPMENT_CODING", "OUTCOMES"};
            h.tags = {texts[i], "work"};
        }
        h.processed = i % 2 == 0;
        h.favourite = i % 4 == 1;
        highlights.push_back(h);
    }
    EXPECT_EQ(highlightsJsonText(highlights), viaTree(highlights));
    EXPECT_EQ(highlightsJsonText({}), "[]");
    EXPECT_EQ(highlightsJsonText({highlights.front()}), viaTree({highlights.front()}));
}

} // namespace
} // namespace lumiquill::server::testing
