/*
 * Checks the decoding of percent escapes, query text and multipart bodies. The first two tolerate
 * odd input and keep what they can, while a malformed multipart body is refused as a whole with an
 * empty result.
 */
#include "http/form_decoding.h"

#include <gtest/gtest.h>

namespace lumiquill::server {
namespace {

TEST(FormDecoding, PercentAndQueryText) {
    // An escape without two hex digits stays as written: %41 becomes A, but %2 and %zz are kept.
    // The flag decides whether a plus turns into a space.
    EXPECT_EQ(decodePercent("%41b+c%2", false), "Ab+c%2");
    EXPECT_EQ(decodePercent("%41b+c%zz", true), "Ab c%zz");
    const auto query = parseQueryText("date=2024-03-05&tz=Pacific%2FAuckland&flag&&a=x+y");
    // The empty piece between the two ampersands is dropped, and a name without an equals sign
    // gets an empty value.
    EXPECT_EQ(query, (std::multimap<std::string, std::string>{
                         {"date", "2024-03-05"}, {"tz", "Pacific/Auckland"}, {"flag", ""}, {"a", "x y"}}));
}

TEST(FormDecoding, MultipartPartsWithAndWithoutFiles) {
    const std::string body = "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"file\"; filename=\"me.png\"\r\n"
                             "Content-Type: image/png\r\n\r\n"
                             "\x89PNG\r\n--not-the-boundary\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=note\r\n\r\n"
                             "hello\r\n"
                             "--XyZ--\r\n";
    const auto parts = parseMultipart("multipart/form-data; boundary=\"XyZ\"", body);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "file");
    EXPECT_EQ((*parts)[0].filename, "me.png");
    EXPECT_EQ((*parts)[0].contentType, "image/png");
    // A line starting with two dashes ends the part only if the boundary follows. The line break
    // before the real delimiter belongs to the delimiter, not to the content.
    EXPECT_EQ((*parts)[0].content, "\x89PNG\r\n--not-the-boundary");
    EXPECT_EQ((*parts)[1].name, "note");
    EXPECT_EQ((*parts)[1].content, "hello");
}

TEST(FormDecoding, MalformedMultipartIsRefused) {
    const std::string part = "Content-Disposition: form-data; name=a\r\n\r\nx\r\n";
    const struct {
        const char* type;
        std::string body;
    } cases[] = {
        {"multipart/form-data", "--b\r\n" + part + "--b--"},   // no boundary
        {"multipart/form-data; boundary=b", "--b\r\n" + part}, // never closed
        {"multipart/form-data; boundary=b", "junk--b\r\n" + part + "--b--"},
        {"multipart/form-data; boundary=b", "--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--"}, // no name
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parseMultipart(c.type, c.body)) << c.body;
    }
}

} // namespace
} // namespace lumiquill::server
