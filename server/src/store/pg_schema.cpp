#include "store/pg_schema.h"

#include "store/pg_connection.h"

#include <array>
#include <string_view>

namespace lumiquill::server::pg {
namespace {

// Append only: a released migration never changes, a new schema change is a new entry. Times are
// UTC milliseconds as bigint, and tags/categories JSON array text, as the SQLite store keeps them,
// so both stores answer alike.
constexpr std::array<std::string_view, 8> kMigrations = {
    R"sql(
CREATE TABLE highlights (
    id          TEXT PRIMARY KEY,
    user_id     TEXT NOT NULL,
    content     TEXT NOT NULL,
    created_at  BIGINT NOT NULL,
    source      TEXT,
    comment     TEXT,
    tags        TEXT NOT NULL,
    categories  TEXT NOT NULL,
    processed   BOOLEAN NOT NULL,
    received_at BIGINT NOT NULL,
    dedupe_key  TEXT NOT NULL
);
CREATE UNIQUE INDEX highlights_user_dedupe ON highlights(user_id, dedupe_key);
CREATE INDEX highlights_user_created ON highlights(user_id, created_at);
CREATE TABLE highlight_categories (
    highlight_id TEXT NOT NULL REFERENCES highlights(id) ON DELETE CASCADE,
    position     INTEGER NOT NULL,
    code         TEXT NOT NULL,
    family       TEXT NOT NULL,
    PRIMARY KEY (highlight_id, position)
);
CREATE TABLE daily_usage (
    user_id    TEXT NOT NULL,
    day        TEXT NOT NULL,
    highlights INTEGER NOT NULL DEFAULT 0,
    summaries  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, day)
);
CREATE TABLE notification_settings (
    user_id   TEXT PRIMARY KEY,
    email     TEXT NOT NULL,
    frequency TEXT NOT NULL,
    start_at  BIGINT NOT NULL,
    enabled   BOOLEAN NOT NULL
);
CREATE TABLE support_messages (
    id          TEXT PRIMARY KEY,
    user_id     TEXT NOT NULL,
    kind        TEXT NOT NULL,
    fields      TEXT NOT NULL,
    received_at BIGINT NOT NULL
);
CREATE INDEX support_messages_user ON support_messages(user_id);
)sql",
    // Summaries, the job queue and the summary e-mails. The search index is on the very expression the
    // search query uses, or the planner could not use it.
    R"sql(
CREATE TABLE summaries (
    id                 TEXT PRIMARY KEY,
    user_id            TEXT NOT NULL,
    summarization_type TEXT NOT NULL,
    categories         TEXT NOT NULL,
    title              TEXT NOT NULL,
    text               TEXT NOT NULL,
    start_at           BIGINT NOT NULL,
    end_at             BIGINT NOT NULL,
    highlights         TEXT NOT NULL,
    processed          BOOLEAN NOT NULL,
    source             TEXT NOT NULL,
    created_at         BIGINT NOT NULL
);
CREATE INDEX summaries_user_created ON summaries(user_id, created_at);
CREATE INDEX summaries_search ON summaries USING GIN (to_tsvector('simple', title || ' ' || text));
CREATE TABLE jobs (
    id               TEXT PRIMARY KEY,
    kind             TEXT NOT NULL,
    user_id          TEXT NOT NULL,
    target_id        TEXT NOT NULL,
    state            TEXT NOT NULL,
    lease_owner      TEXT,
    lease_expires_at BIGINT,
    attempts         INTEGER NOT NULL DEFAULT 0,
    next_attempt_at  BIGINT NOT NULL,
    last_error       TEXT,
    created_at       BIGINT NOT NULL
);
CREATE INDEX jobs_state_due ON jobs(state, next_attempt_at);
CREATE TABLE scheduled_mails (
    id            TEXT PRIMARY KEY,
    user_id       TEXT NOT NULL,
    occurrence_at BIGINT NOT NULL,
    period_start  BIGINT NOT NULL,
    period_end    BIGINT NOT NULL,
    sent_at       BIGINT,
    summary_id    TEXT,
    UNIQUE (user_id, occurrence_at)
);
)sql",
    // Confirmation of notification addresses: the address last confirmed, each mail asked for, and the
    // tokens of its links (only their SHA-256, so the table gives no link away).
    R"sql(
ALTER TABLE notification_settings ADD COLUMN confirmed_email TEXT;
CREATE TABLE email_confirmations (
    id           TEXT PRIMARY KEY,
    user_id      TEXT NOT NULL,
    email        TEXT NOT NULL,
    requested_at BIGINT NOT NULL
);
CREATE INDEX email_confirmations_user ON email_confirmations(user_id, requested_at);
CREATE TABLE email_confirmation_tokens (
    token_hash      TEXT PRIMARY KEY,
    confirmation_id TEXT NOT NULL,
    user_id         TEXT NOT NULL,
    expires_at      BIGINT NOT NULL
);
CREATE INDEX email_confirmation_tokens_user ON email_confirmation_tokens(user_id);
)sql",
    // An address gets one confirmation mail an hour whoever asks: when it last got one, under the SHA-256
    // of the address in lower case (no user: the count outlives the deletion of the account that asked).
    // A schedule of summary e-mails starts after it was saved: no occurrence before schedule_from is sent.
    R"sql(
CREATE TABLE confirmation_addresses (
    address_hash TEXT PRIMARY KEY,
    last_sent_at BIGINT NOT NULL
);
CREATE INDEX confirmation_addresses_sent ON confirmation_addresses(last_sent_at);
ALTER TABLE notification_settings ADD COLUMN schedule_from BIGINT NOT NULL DEFAULT 0;
)sql",
    // Imported highlights: every new highlight's passage key (its book and text, folded), so a passage met
    // again in another file is found by a lookup; an imported one's book key, title and span, where a
    // re-highlight or a note of the same place is looked for; and the rows imports add each day.
    R"sql(
ALTER TABLE highlights ADD COLUMN passage_key TEXT;
ALTER TABLE highlights ADD COLUMN book_key TEXT;
ALTER TABLE highlights ADD COLUMN book_title TEXT;
ALTER TABLE highlights ADD COLUMN location_start BIGINT;
ALTER TABLE highlights ADD COLUMN location_end BIGINT;
CREATE INDEX highlights_user_passage ON highlights(user_id, passage_key);
CREATE INDEX highlights_user_book ON highlights(user_id, book_key, location_start);
ALTER TABLE daily_usage ADD COLUMN imported INTEGER NOT NULL DEFAULT 0;
)sql",
    // Search over every highlight: a stored generated tsvector, which PostgreSQL keeps exact whoever
    // writes the row and fills for the rows already there. Its configuration folds accents (unaccent)
    // and stems English without leaving stop words out, as the SQLite store's index does; the weights
    // tell the passage (A), the comment (B), the source (C) and the tags (D) apart. Chinese and Japanese
    // have no spaces for the parser to split at: their terms are found with LIKE over the user's rows
    // (a trigram index of the passages cost every write, an import's thousands, and could not serve a
    // term looked for in the comment and source as well). The extension is in Debian's server package
    // and trusted, so the database's owner may create it.
    R"sql(
CREATE EXTENSION IF NOT EXISTS unaccent;
CREATE TEXT SEARCH DICTIONARY lumiquill_english_stem (TEMPLATE = snowball, Language = english);
CREATE TEXT SEARCH CONFIGURATION lumiquill_search (COPY = pg_catalog.english);
ALTER TEXT SEARCH CONFIGURATION lumiquill_search
    ALTER MAPPING FOR asciiword, asciihword, hword_asciipart, word, hword, hword_part
    WITH unaccent, lumiquill_english_stem;
ALTER TABLE highlights ADD COLUMN search_vector tsvector GENERATED ALWAYS AS (
    setweight(to_tsvector('lumiquill_search'::regconfig, content), 'A') ||
    setweight(to_tsvector('lumiquill_search'::regconfig, coalesce(comment, '')), 'B') ||
    setweight(to_tsvector('lumiquill_search'::regconfig, coalesce(source, '')), 'C') ||
    setweight(to_tsvector('lumiquill_search'::regconfig, tags), 'D')) STORED;
CREATE INDEX highlights_search ON highlights USING GIN (search_vector);
)sql",
    // The Daily Review: a highlight the reader marked as a favourite; per highlight the last answer to
    // it, how many times in a row it was given, the day it was last shown and the day it is due again
    // (discarded ones never come back); each day's choice, one row per place, whose key lets two
    // instances racing to choose store one choice; the answers given to that day's review, in order; and
    // the review's size and whether it is mailed, beside the other notification settings; and each
    // day's review e-mail, queued once per user and day whichever instance gets there first.
    R"sql(
ALTER TABLE highlights ADD COLUMN favourite BOOLEAN NOT NULL DEFAULT false;
ALTER TABLE notification_settings ADD COLUMN review_size INTEGER NOT NULL DEFAULT 5;
ALTER TABLE notification_settings ADD COLUMN review_email BOOLEAN NOT NULL DEFAULT false;
CREATE TABLE review_states (
    user_id        TEXT NOT NULL,
    highlight_id   TEXT NOT NULL,
    last_answer    TEXT,
    repeats        INTEGER NOT NULL DEFAULT 0,
    last_shown_day TEXT,
    due_day        TEXT,
    discarded      BOOLEAN NOT NULL DEFAULT false,
    PRIMARY KEY (user_id, highlight_id)
);
CREATE TABLE review_choices (
    user_id      TEXT NOT NULL,
    day          TEXT NOT NULL,
    position     INTEGER NOT NULL,
    highlight_id TEXT NOT NULL,
    PRIMARY KEY (user_id, day, position)
);
CREATE TABLE review_answers (
    user_id      TEXT NOT NULL,
    day          TEXT NOT NULL,
    highlight_id TEXT NOT NULL,
    position     INTEGER NOT NULL,
    PRIMARY KEY (user_id, day, highlight_id)
);
CREATE TABLE review_mails (
    user_id   TEXT NOT NULL,
    day       TEXT NOT NULL,
    queued_at BIGINT NOT NULL,
    PRIMARY KEY (user_id, day)
);
)sql",
    // The change feed: each user's count of write transactions that changed their highlights (every such
    // transaction takes the next number and keeps the row locked until it commits, so the numbers commit
    // in order; the rows it writes carry it), the number up to which deletions were forgotten, and the
    // deletions remembered (for 90 days at least). Highlights stored before start at 0 (a default that
    // rewrites nothing), so a walk from nothing finds them. Ids are ordered bytewise, as SQLite orders
    // them, and the index is on that order or the feed's pages could not walk it.
    R"sql(
ALTER TABLE highlights ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0;
CREATE INDEX highlights_user_changes ON highlights(user_id, change_seq, id COLLATE "C");
CREATE TABLE highlight_change_counters (
    user_id        TEXT PRIMARY KEY,
    last_seq       BIGINT NOT NULL,
    purged_through BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE highlight_deletions (
    user_id      TEXT NOT NULL,
    change_seq   BIGINT NOT NULL,
    highlight_id TEXT COLLATE "C" NOT NULL,
    deleted_at   BIGINT NOT NULL,
    PRIMARY KEY (user_id, change_seq, highlight_id)
);
CREATE INDEX highlight_deletions_user_time ON highlight_deletions(user_id, deleted_at);
)sql",
};

// Any fixed number works as long as nothing else in the database uses it for an advisory lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7306832145220311)";

} // namespace

int migrate(Connection& connection) {
    // One transaction for the whole upgrade: DDL is transactional in PostgreSQL, and the lock makes a
    // second server starting at the same moment wait, then find the schema already current.
    Transaction tx(connection);
    connection.exec(kMigrationLock);
    connection.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
    int version = static_cast<int>(
        connection.run("SELECT COALESCE(MAX(version), 0) FROM schema_version").integer(0, 0));
    for (; version < static_cast<int>(kMigrations.size()); ++version) {
        connection.exec(kMigrations[static_cast<std::size_t>(version)]);
        connection.run("INSERT INTO schema_version (version) VALUES ($1::integer)",
                       {param(std::int64_t{version + 1})});
    }
    tx.commit();
    return version;
}

} // namespace lumiquill::server::pg
