/*
 * Drives parseConfig with argument lists and a map that stands in for the process environment, so
 * the machine running the tests cannot change a result. A parse ends in a config, in an error text
 * or in a request for help, and the tests look at whichever they expect. Refusals are mostly table
 * cases that check which option or phrase the error mentions. The clock offset test takes one of
 * two paths, depending on how the binary was built. The help text and the logged form of the
 * database URL are checked directly, without a parse.
 */
#include "app/config.h"

#include <gtest/gtest.h>
#include <map>

namespace lumiquill::server {
namespace {

// The lambda holds its own copy of the map. A name that is not in it gives nullopt, which keeps an
// unset variable apart from one set to an empty string.
ConfigParse parse(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    return parseConfig(args, [env](const std::string& name) -> std::optional<std::string> {
        const auto it = env.find(name);
        // The explicit optional is needed: nullopt and a plain string have no common type for the
        // conditional operator.
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
}

TEST(ConfigTest, FlagsOverrideEnvironmentAndDefaultsFillTheRest) {
    // Covers both spellings of a flag, the value as the next argument and the value after an
    // equals sign. The listen address is also in the environment with a different host and port,
    // so the checks below show which source wins.
    const auto parsed = parse({"--listen", "0.0.0.0:9000", "--max-body-bytes=2048"},
                              {{"LUMIQUILL_DATA_DIR", "/tmp/d"},
                               {"LUMIQUILL_LISTEN", "127.0.0.1:1"},
                               {"LUMIQUILL_MAX_HIGHLIGHTS_PER_DAY", "7"},
                               {"LUMIQUILL_TIME_ZONE", "Europe/Berlin"},
                               {"LUMIQUILL_DATABASE_URL", "postgresql://db/lq"}});
    ASSERT_TRUE(parsed.config) << parsed.error;
    const ServerConfig& c = *parsed.config;
    EXPECT_EQ(c.listenHost, "0.0.0.0");
    EXPECT_EQ(c.listenPort, 9000);
    EXPECT_EQ(c.dataDir, "/tmp/d");
    EXPECT_EQ(c.maxBodyBytes, 2048u);
    EXPECT_EQ(c.maxHighlightsPerDay, 7);
    // Neither the flags nor the environment set this one, so 10 is the built-in default.
    EXPECT_EQ(c.maxSummariesPerDay, 10);
    EXPECT_EQ(c.timeZone, "Europe/Berlin");
    EXPECT_EQ(c.databaseUrl, "postgresql://db/lq");
    EXPECT_FALSE(c.hostedIdentity());
    // With no public URL given, it is built from the listen host and the port passed in.
    EXPECT_EQ(c.effectivePublicUrl(9000), "http://0.0.0.0:9000");
}

TEST(ConfigTest, HelpListsEveryFlagWithItsVariable) {
    EXPECT_TRUE(parse({"--help"}).helpRequested);
    const std::string help = helpText();
    // The list is kept by hand, so a new option is covered only once it is added here. The clock
    // offset flag has its own check further down, because whether help shows it depends on the
    // build.
    for (const char* text : {"--listen",
                             "--data-dir",
                             "--database-url",
                             "LUMIQUILL_DATABASE_URL",
                             "--public-url",
                             "--identity-issuer",
                             "--identity-jwks-url",
                             "--identity-public-key",
                             "--time-zone",
                             "--max-highlights-per-day",
                             "--max-summaries-per-day",
                             "--max-body-bytes",
                             "LUMIQUILL_MAX_BODY_BYTES",
                             "--max-import-bytes",
                             "LUMIQUILL_MAX_IMPORT_BYTES",
                             "--scheduler-tick-seconds",
                             "LUMIQUILL_SCHEDULER_TICK_SECONDS",
                             "--summarizer-url",
                             "--summarizer-model",
                             "LUMIQUILL_SUMMARIZER_API_KEY",
                             "--smtp-url",
                             "--mail-outbox",
                             "--mail-from",
                             "--job-lease-seconds"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
}

// One refused command line and a piece of text its error must contain.
struct BadArgs {
    std::vector<std::string> args;
    const char* mentions;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside BadArgs.
// Failures then show the expected text instead of the raw bytes of the struct.
void PrintTo(const BadArgs& c, std::ostream* out) {
    *out << c.mentions;
}

class BadConfigTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BadConfigTest, IsRefusedWithAReason) {
    // No environment is passed, so a case is judged by its arguments alone.
    const auto parsed = parse(GetParam().args);
    EXPECT_FALSE(parsed.config);
    EXPECT_NE(parsed.error.find(GetParam().mentions), std::string::npos) << parsed.error;
}

// Apart from the two cases about --data-dir itself, the cases supply it, so that its absence is
// not the error found. 70000 is refused because ports end at 65535. Some options are valid only
// together: an issuer without a key source fails with "exactly one", a key set URL without an
// issuer names the issuer, and a summarizer URL without a model names the model.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadConfigTest,
    ::testing::Values(
        BadArgs{{}, "--data-dir"}, BadArgs{{"--data-dir", "d", "--listen", "nohost"}, "--listen"},
        BadArgs{{"--data-dir", "d", "--listen", "h:70000"}, "--listen"},
        BadArgs{{"--data-dir", "d", "--max-highlights-per-day", "-1"}, "--max-highlights-per-day"},
        BadArgs{{"--data-dir", "d", "--bogus", "1"}, "--bogus"}, BadArgs{{"--data-dir"}, "needs a value"},
        BadArgs{{"--data-dir", "d", "--identity-issuer", "https://i"}, "exactly one"},
        BadArgs{{"--data-dir", "d", "--identity-jwks-url", "https://i/jwks"}, "--identity-issuer"},
        BadArgs{{"--data-dir", "d", "--scheduler-tick-seconds", "0"}, "--scheduler-tick-seconds"},
        BadArgs{{"--data-dir", "d", "--summarizer-url", "http://127.0.0.1:1/v1"}, "--summarizer-model"}));

TEST(ConfigTest, WorkerSettingsDefaultAndComeFromTheEnvironment) {
    EXPECT_EQ(parse({"--data-dir", "d"}).config->schedulerTickSeconds, 60);
    // The summarizer URL comes from the environment and its model from a flag, so the rule that a
    // URL needs a model has to look at the merged settings, not at one source.
    const auto parsed =
        parse({"--data-dir", "d", "--summarizer-model", "m"},
              {{"LUMIQUILL_SCHEDULER_TICK_SECONDS", "5"}, {"LUMIQUILL_SUMMARIZER_URL", "http://h/v1"}});
    ASSERT_TRUE(parsed.config) << parsed.error;
    EXPECT_EQ(parsed.config->schedulerTickSeconds, 5);
    EXPECT_EQ(parsed.config->summarizerUrl, "http://h/v1");
    EXPECT_EQ(parsed.config->summarizerModel, "m");
}

// A production build must never run on a moved clock: there the flag and its variable stop the start.
TEST(ConfigTest, ClockOffsetIsTakenOnlyByATestClockBuild) {
    EXPECT_EQ(parse({"--data-dir", "d"}).config->clockOffsetSeconds, 0);
    // The value starts with a dash and must still be read as the flag's value, not as another
    // flag: -7200 is two hours back.
    const auto byFlag = parse({"--data-dir", "d", "--clock-offset-seconds", "-7200"});
    const auto byVariable = parse({"--data-dir", "d"}, {{"LUMIQUILL_CLOCK_OFFSET_SECONDS", "43200"}});
    const bool helpNamesIt = helpText().find("--clock-offset-seconds") != std::string::npos;
    // Which half of the test runs is fixed when the binary is built; covering both takes two
    // builds.
    if (!testClockBuilt()) {
        // The variable is refused as loudly as the flag, and the error names the flag in both
        // cases.
        for (const ConfigParse& parsed : {byFlag, byVariable}) {
            EXPECT_FALSE(parsed.config);
            EXPECT_NE(parsed.error.find("--clock-offset-seconds: this build runs on the system's clock only"),
                      std::string::npos)
                << parsed.error;
        }
        EXPECT_FALSE(helpNamesIt);
        return;
    }
    ASSERT_TRUE(byFlag.config) << byFlag.error;
    EXPECT_EQ(byFlag.config->clockOffsetSeconds, -7200);
    ASSERT_TRUE(byVariable.config) << byVariable.error;
    EXPECT_EQ(byVariable.config->clockOffsetSeconds, 43200);
    EXPECT_TRUE(helpNamesIt);
    // Only whole seconds within a limit pass. 400000000 seconds, over twelve years, is too far in
    // either direction, and an empty value is an error rather than an offset of zero.
    for (const char* bad : {"noon", "1.5", "400000000", "-400000000", ""}) {
        const auto parsed = parse({"--data-dir", "d", "--clock-offset-seconds", bad});
        EXPECT_FALSE(parsed.config) << bad;
        EXPECT_NE(parsed.error.find("--clock-offset-seconds"), std::string::npos) << parsed.error;
    }
}

TEST(ConfigTest, DatabaseUrlIsLoggedWithoutItsPassword) {
    // The second password contains both an at sign and a slash, so the host begins after the last
    // at sign; cutting at the first would leave "ss/w" in the log. A password in the query ends at
    // the ampersand, one in the keyword form at the space. In the last case the colon comes before
    // a port, and the text must stay as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://lq:secret@db:5432/lq", "postgresql://lq:***@db:5432/lq"},
        {"postgresql://lq:p@ss/w@db/lq?sslmode=require", "postgresql://lq:***@db/lq?sslmode=require"},
        {"postgresql://lq@db/lq?password=secret&sslmode=require",
         "postgresql://lq@db/lq?password=***&sslmode=require"},
        {"host=db user=lq password=secret dbname=lq", "host=db user=lq password=*** dbname=lq"},
        {"postgresql://db:5432/lq", "postgresql://db:5432/lq"},
    };
    for (const auto& [url, logged] : cases) {
        EXPECT_EQ(redactDatabaseUrl(url), logged) << url;
    }
}

} // namespace
} // namespace lumiquill::server
