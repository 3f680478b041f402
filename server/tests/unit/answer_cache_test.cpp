#include "api/answer_cache.h"

#include <gtest/gtest.h>

namespace lumiquill::server {
namespace {

TEST(AnswerCacheTest, GivesBackOnlyTheSameVersion) {
    AnswerCache cache(1 << 20);
    EXPECT_FALSE(cache.find("k", 1));
    cache.keep("k", 1, "body");
    EXPECT_EQ(cache.find("k", 1), "body");
    EXPECT_FALSE(cache.find("k", 2));
    EXPECT_FALSE(cache.find("k", 1)) << "an old answer is dropped once seen";
    EXPECT_EQ(cache.bytes(), 0u);
    cache.keep("k", 2, "first");
    cache.keep("k", 3, "second");
    EXPECT_EQ(cache.find("k", 3), "second");
}

// Room for sixteen such answers: the least recently read goes first; one past a sixteenth of the room
// is not kept.
TEST(AnswerCacheTest, StaysWithinItsBytes) {
    const std::string body(100, 'x');
    const std::size_t room = 16 * (2 + body.size() + 64); // one-letter keys, held twice, and bookkeeping
    AnswerCache cache(room);
    for (char key = 'a'; key <= 'p'; ++key) {
        cache.keep(std::string(1, key), 1, body);
    }
    EXPECT_EQ(cache.bytes(), room);
    ASSERT_TRUE(cache.find("a", 1));
    cache.keep("q", 1, body);
    EXPECT_TRUE(cache.find("a", 1)) << "read recently, so kept";
    EXPECT_FALSE(cache.find("b", 1)) << "the least recently used went";
    EXPECT_TRUE(cache.find("q", 1));
    EXPECT_LE(cache.bytes(), room);

    cache.keep("big", 1, std::string(body.size() + 1, 'y'));
    EXPECT_FALSE(cache.find("big", 1));
}

} // namespace
} // namespace lumiquill::server
