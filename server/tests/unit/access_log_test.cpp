/*
 * Checks that a logged path can't break or add lines: blanks, line breaks and tabs in it come out
 * as question marks.
 */
#include "http/access_log.h"

#include <gtest/gtest.h>
#include <sstream>

namespace lumiquill::server {
namespace {

TEST(AccessLogTest, OneLinePerRequestEvenForHostilePaths) {
    std::ostringstream out;
    AccessLog log(out);
    log.write("GET", "/api/v1/highlights", 200, 3);
    log.write("GET", "/x\nPOST /forged 200 1ms\r\t", 404, 0);
    EXPECT_EQ(out.str(), "GET /api/v1/highlights 200 3ms\nGET /x?POST?/forged?200?1ms?? 404 0ms\n");
}

} // namespace
} // namespace lumiquill::server
