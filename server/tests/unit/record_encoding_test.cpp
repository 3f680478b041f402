// Stored lists (tags, category codes) read back exactly, and a stored text that is not a flat array
// of strings is a store error, never a silently different list.
#include "store/record_encoding.h"
#include "store/store.h"

#include <gtest/gtest.h>

namespace lumiquill::server::testing {
namespace {

TEST(StoredLists, ReadBackWhatWasWritten) {
    const std::vector<std::vector<std::string>> lists = {
        {}, {"work"}, {"a \"quoted\" tag", "back\\slash", "caf\xc3\xa9", "", "new\nline"}};
    for (const auto& list : lists) {
        EXPECT_EQ(fromJsonArray(toJsonArray(list)), list);
    }
}

TEST(StoredLists, AnythingButAFlatArrayOfStringsIsRefused) {
    for (const char* text : {"", "\"tag\"", "[1]", "[\"a\",null]", "[[\"a\"]]", "[{\"a\":\"b\"}]",
                             "[\"a\"] x", "[\"a\"", "{}"}) {
        EXPECT_THROW(fromJsonArray(text), StoreError) << text;
    }
}

} // namespace
} // namespace lumiquill::server::testing
