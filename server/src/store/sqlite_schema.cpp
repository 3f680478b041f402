#include "store/sqlite_schema.h"

#include "store/sqlite_connection.h"

#include <array>
#include <string_view>

namespace lumiquill::server::sqlite {
namespace {

// Append only: a released migration never changes, a new schema change is a new entry.
constexpr std::array<std::string_view, 8> kMigrations = {
    R"sql(
CREATE TABLE highlights (
    id          TEXT PRIMARY KEY,
    user_id     TEXT NOT NULL,
    content     TEXT NOT NULL,
    created_at  INTEGER NOT NULL,
    source      TEXT,
    comment     TEXT,
    tags        TEXT NOT NULL,
    categories  TEXT NOT NULL,
    processed   INTEGER NOT NULL,
    received_at INTEGER NOT NULL,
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
    start_at  INTEGER NOT NULL,
    enabled   INTEGER NOT NULL
);
CREATE TABLE support_messages (
    id          TEXT PRIMARY KEY,
    user_id     TEXT NOT NULL,
    kind        TEXT NOT NULL,
    fields      TEXT NOT NULL,
    received_at INTEGER NOT NULL
);
CREATE INDEX support_messages_user ON support_messages(user_id);
)sql",
    // Summaries with their full-text index, the job queue and the summary e-mails. The search index
    // holds title and text only and is kept in step with the table by the triggers; `seq` is the
    // rowid it points at, declared so that VACUUM cannot renumber it.
    R"sql(
CREATE TABLE summaries (
    seq                INTEGER PRIMARY KEY,
    id                 TEXT NOT NULL UNIQUE,
    user_id            TEXT NOT NULL,
    summarization_type TEXT NOT NULL,
    categories         TEXT NOT NULL,
    title              TEXT NOT NULL,
    text               TEXT NOT NULL,
    start_at           INTEGER NOT NULL,
    end_at             INTEGER NOT NULL,
    highlights         TEXT NOT NULL,
    processed          INTEGER NOT NULL,
    source             TEXT NOT NULL,
    created_at         INTEGER NOT NULL
);
CREATE INDEX summaries_user_created ON summaries(user_id, created_at);
CREATE VIRTUAL TABLE summaries_search USING fts5(title, text, content='summaries', content_rowid='seq');
CREATE TRIGGER summaries_search_insert AFTER INSERT ON summaries BEGIN
    INSERT INTO summaries_search (rowid, title, text) VALUES (new.seq, new.title, new.text);
END;
CREATE TRIGGER summaries_search_delete AFTER DELETE ON summaries BEGIN
    INSERT INTO summaries_search (summaries_search, rowid, title, text)
        VALUES ('delete', old.seq, old.title, old.text);
END;
CREATE TRIGGER summaries_search_update AFTER UPDATE OF title, text ON summaries BEGIN
    INSERT INTO summaries_search (summaries_search, rowid, title, text)
        VALUES ('delete', old.seq, old.title, old.text);
    INSERT INTO summaries_search (rowid, title, text) VALUES (new.seq, new.title, new.text);
END;
CREATE TABLE jobs (
    id               TEXT PRIMARY KEY,
    kind             TEXT NOT NULL,
    user_id          TEXT NOT NULL,
    target_id        TEXT NOT NULL,
    state            TEXT NOT NULL,
    lease_owner      TEXT,
    lease_expires_at INTEGER,
    attempts         INTEGER NOT NULL DEFAULT 0,
    next_attempt_at  INTEGER NOT NULL,
    last_error       TEXT,
    created_at       INTEGER NOT NULL
);
CREATE INDEX jobs_state_due ON jobs(state, next_attempt_at);
CREATE TABLE scheduled_mails (
    id            TEXT PRIMARY KEY,
    user_id       TEXT NOT NULL,
    occurrence_at INTEGER NOT NULL,
    period_start  INTEGER NOT NULL,
    period_end    INTEGER NOT NULL,
    sent_at       INTEGER,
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
    requested_at INTEGER NOT NULL
);
CREATE INDEX email_confirmations_user ON email_confirmations(user_id, requested_at);
CREATE TABLE email_confirmation_tokens (
    token_hash      TEXT PRIMARY KEY,
    confirmation_id TEXT NOT NULL,
    user_id         TEXT NOT NULL,
    expires_at      INTEGER NOT NULL
);
CREATE INDEX email_confirmation_tokens_user ON email_confirmation_tokens(user_id);
)sql",
    // An address gets one confirmation mail an hour whoever asks: when it last got one, under the SHA-256
    // of the address in lower case (no user: the count outlives the deletion of the account that asked).
    // A schedule of summary e-mails starts after it was saved: no occurrence before schedule_from is sent.
    R"sql(
CREATE TABLE confirmation_addresses (
    address_hash TEXT PRIMARY KEY,
    last_sent_at INTEGER NOT NULL
);
CREATE INDEX confirmation_addresses_sent ON confirmation_addresses(last_sent_at);
ALTER TABLE notification_settings ADD COLUMN schedule_from INTEGER NOT NULL DEFAULT 0;
)sql",
    // Imported highlights: every new highlight's passage key (its book and text, folded), so a passage met
    // again in another file is found by a lookup; an imported one's book key, title and span, where a
    // re-highlight or a note of the same place is looked for; and the rows imports add each day.
    R"sql(
ALTER TABLE highlights ADD COLUMN passage_key TEXT;
ALTER TABLE highlights ADD COLUMN book_key TEXT;
ALTER TABLE highlights ADD COLUMN book_title TEXT;
ALTER TABLE highlights ADD COLUMN location_start INTEGER;
ALTER TABLE highlights ADD COLUMN location_end INTEGER;
CREATE INDEX highlights_user_passage ON highlights(user_id, passage_key);
CREATE INDEX highlights_user_book ON highlights(user_id, book_key, location_start);
ALTER TABLE daily_usage ADD COLUMN imported INTEGER NOT NULL DEFAULT 0;
)sql",
    // Search over every highlight: a full-text table of its own (a copy of the text, so a row can leave
    // it by rowid alone), kept exact by the triggers whoever writes the highlight (capture, edit, import,
    // deletion). Words are folded and stemmed by FTS5; search_text() writes Chinese and Japanese runs as
    // two-character pairs, which FTS5 cannot split by itself. `owner` holds one word per user, so a query
    // walks the user's own rows in the index. search_row points a highlight at its index row; the
    // highlights table has no integer key VACUUM would keep, so the index cannot share its rowid.
    R"sql(
ALTER TABLE highlights ADD COLUMN search_row INTEGER;
CREATE VIRTUAL TABLE highlights_search USING fts5(
    owner, content, comment, source, tags, tokenize = 'porter unicode61 remove_diacritics 2');
INSERT INTO highlights_search (rowid, owner, content, comment, source, tags)
    SELECT rowid, 'u' || hex(user_id) || 'z', search_text(content), search_text(comment), search_text(source),
           search_text(tags) FROM highlights;
UPDATE highlights SET search_row = rowid;
CREATE UNIQUE INDEX highlights_search_row ON highlights(search_row);
CREATE TRIGGER highlights_search_insert AFTER INSERT ON highlights BEGIN
    INSERT INTO highlights_search (owner, content, comment, source, tags)
        VALUES ('u' || hex(new.user_id) || 'z', search_text(new.content), search_text(new.comment),
                search_text(new.source), search_text(new.tags));
    UPDATE highlights SET search_row = last_insert_rowid() WHERE rowid = new.rowid;
END;
CREATE TRIGGER highlights_search_delete AFTER DELETE ON highlights BEGIN
    DELETE FROM highlights_search WHERE rowid = old.search_row;
END;
CREATE TRIGGER highlights_search_update AFTER UPDATE OF content, comment, source, tags ON highlights BEGIN
    UPDATE highlights_search SET content = search_text(new.content), comment = search_text(new.comment),
        source = search_text(new.source), tags = search_text(new.tags) WHERE rowid = new.search_row;
END;
)sql",
    // The Daily Review: a highlight the reader marked as a favourite; per highlight the last answer to
    // it, how many times in a row it was given, the day it was last shown and the day it is due again
    // (discarded ones never come back); each day's choice, one row per place, whose key lets two
    // instances racing to choose store one choice; the answers given to that day's review, in order; and
    // the review's size and whether it is mailed, beside the other notification settings; and each
    // day's review e-mail, queued once per user and day whichever instance gets there first.
    R"sql(
ALTER TABLE highlights ADD COLUMN favourite INTEGER NOT NULL DEFAULT 0;
ALTER TABLE notification_settings ADD COLUMN review_size INTEGER NOT NULL DEFAULT 5;
ALTER TABLE notification_settings ADD COLUMN review_email INTEGER NOT NULL DEFAULT 0;
CREATE TABLE review_states (
    user_id        TEXT NOT NULL,
    highlight_id   TEXT NOT NULL,
    last_answer    TEXT,
    repeats        INTEGER NOT NULL DEFAULT 0,
    last_shown_day TEXT,
    due_day        TEXT,
    discarded      INTEGER NOT NULL DEFAULT 0,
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
    queued_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, day)
);
)sql",
    // The change feed: each user's count of write transactions that changed their highlights (every such
    // transaction takes the next number, and the rows it writes carry it), the number up to which
    // deletions were forgotten, and the deletions remembered (for 90 days at least). Highlights stored
    // before start at 0, so a walk from nothing finds them.
    R"sql(
ALTER TABLE highlights ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
CREATE INDEX highlights_user_changes ON highlights(user_id, change_seq, id);
CREATE TABLE highlight_change_counters (
    user_id        TEXT PRIMARY KEY,
    last_seq       INTEGER NOT NULL,
    purged_through INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE TABLE highlight_deletions (
    user_id      TEXT NOT NULL,
    change_seq   INTEGER NOT NULL,
    highlight_id TEXT NOT NULL,
    deleted_at   INTEGER NOT NULL,
    PRIMARY KEY (user_id, change_seq, highlight_id)
) WITHOUT ROWID;
CREATE INDEX highlight_deletions_user_time ON highlight_deletions(user_id, deleted_at);
)sql",
};

int currentVersion(Connection& connection) {
    auto query = connection.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    query.step();
    return static_cast<int>(query.integer(0));
}

} // namespace

int migrate(Connection& connection) {
    connection.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
    for (;;) {
        Transaction tx(connection, Transaction::Mode::Immediate);
        const int version = currentVersion(connection);
        if (version >= static_cast<int>(kMigrations.size())) {
            return version;
        }
        connection.exec(kMigrations[static_cast<std::size_t>(version)]);
        connection.prepare("INSERT INTO schema_version (version) VALUES (?1)")
            .bind(1, std::int64_t{version + 1})
            .step();
        tx.commit();
    }
}

} // namespace lumiquill::server::sqlite
