// The classifier the server runs with names families the way the totals count them.

#include "categorizer/categorizer.h"

#include <gtest/gtest.h>

namespace lumiquill::server {
namespace {

TEST(CategorizerWiringTest, ProgrammingTextCountsTowardTechnology) {
    const auto categorizer = makeDefaultCategorizer();
    // Several terms of one subject share this text, so the check does not hang on a single
    // keyword.
    const auto categories = categorizer->categorize(
        "Refactoring the Python code base made the software easier to test; every programmer on the "
        "development team now writes unit tests before fixing a bug in the compiler or the database.");
    ASSERT_FALSE(categories.empty());
    // The bound of three holds for the whole answer; the family may come from whichever category
    // carries it.
    EXPECT_LE(categories.size(), 3u);
    bool technology = false;
    for (const auto& category : categories) {
        EXPECT_FALSE(category.code.empty());
        technology = technology || category.family == "technology";
    }
    EXPECT_TRUE(technology);
    // Empty text gives an empty list, not a fallback category.
    EXPECT_TRUE(categorizer->categorize("").empty());
}

} // namespace
} // namespace lumiquill::server
