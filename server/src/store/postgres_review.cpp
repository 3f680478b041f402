// PostgresStore: the Daily Review's states, choices and answers.

#include "store/pg_connection.h"
#include "store/pg_rows.h"
#include "store/postgres_store.h"
#include "store/review_schedule.h"

namespace lumiquill::server {

using pg::Connection;
using pg::param;
using pg::Result;
using pg::Transaction;

namespace {

// The state columns from `first` on: last_answer, repeats, last_shown_day, due_day, discarded.
ReviewState readState(const Result& rows, int row, int first) {
    ReviewState state;
    if (const auto answer = rows.optionalText(row, first)) {
        state.lastAnswer = reviewAnswerNamed(*answer);
    }
    // reviewCandidates reads these columns through a LEFT JOIN, so a highlight with no state row
    // has nulls in all five and comes out with 0 repeats, no days and not discarded.
    state.repeats = rows.isNull(row, first + 1) ? 0 : static_cast<int>(rows.integer(row, first + 1));
    state.lastShownDay = rows.optionalText(row, first + 2);
    state.dueDay = rows.optionalText(row, first + 3);
    state.discarded = !rows.isNull(row, first + 4) && rows.boolean(row, first + 4);
    return state;
}

std::vector<std::string> firstColumn(const Result& rows) {
    std::vector<std::string> out;
    for (int row = 0; row < rows.rows(); ++row) {
        out.push_back(rows.text(row, 0));
    }
    return out;
}

// Takes the caller's connection, so storeReviewChoice can read the kept choice on the lease it
// already holds. The result is in position order, and empty when the day has no choice.
std::vector<std::string> readChoice(Connection& db, const std::string& userId, const std::string& day) {
    return firstColumn(db.run("SELECT highlight_id FROM review_choices WHERE user_id = $1 AND day = $2 "
                              "ORDER BY position",
                              {userId, day}));
}

// Overwrites all five state columns of an existing row, so the caller must pass the whole state:
// one built from scratch would wipe the earlier answer, repeats and due day. Both callers start
// from what stateOf read.
void saveState(Connection& db, const std::string& userId, const std::string& id, const ReviewState& state) {
    db.run(
        "INSERT INTO review_states (user_id, highlight_id, last_answer, repeats, last_shown_day, due_day, "
        "discarded) VALUES ($1, $2, $3, $4::integer, $5, $6, $7::boolean) "
        "ON CONFLICT (user_id, highlight_id) DO UPDATE SET last_answer = excluded.last_answer, "
        "repeats = excluded.repeats, last_shown_day = excluded.last_shown_day, due_day = excluded.due_day, "
        "discarded = excluded.discarded",
        {userId, id, state.lastAnswer ? pg::Param(reviewAnswerName(*state.lastAnswer)) : std::nullopt,
         param(std::int64_t{state.repeats}), state.lastShownDay, state.dueDay, param(state.discarded)});
}

// Locks the row until the transaction ends, so two answers to one highlight take turns.
std::optional<ReviewState> stateOf(Connection& db, const std::string& userId, const std::string& id) {
    const Result rows = db.run("SELECT last_answer, repeats, last_shown_day, due_day, discarded FROM "
                               "review_states WHERE user_id = $1 AND highlight_id = $2 FOR UPDATE",
                               {userId, id});
    return rows.rows() == 0 ? std::nullopt : std::optional(readState(rows, 0, 0));
}

} // namespace

// Takes highlights created strictly before createdBefore. The LEFT JOIN keeps those with no state
// row, and the COALESCE counts them as not discarded; a bare NOT s.discarded would be null and
// drop them.
std::vector<ReviewCandidate> PostgresStore::reviewCandidates(const std::string& userId,
                                                             UtcMillis createdBefore) {
    auto lease = acquire();
    const Result rows = (*lease).run(
        "SELECT h.id, h.source, h.created_at, s.last_answer, s.repeats, s.last_shown_day, s.due_day, "
        "s.discarded FROM highlights h LEFT JOIN review_states s ON s.user_id = h.user_id AND "
        "s.highlight_id = h.id WHERE h.user_id = $1 AND h.created_at < $2::bigint AND "
        "NOT COALESCE(s.discarded, false) ORDER BY h.id COLLATE \"C\"",
        {userId, param(createdBefore)});
    std::vector<ReviewCandidate> candidates;
    for (int row = 0; row < rows.rows(); ++row) {
        candidates.push_back(
            {rows.text(row, 0), rows.optionalText(row, 1), rows.integer(row, 2), readState(rows, row, 3)});
    }
    return candidates;
}

std::vector<std::string> PostgresStore::reviewChoice(const std::string& userId, const std::string& day) {
    auto lease = acquire();
    return readChoice(*lease, userId, day);
}

std::vector<std::string> PostgresStore::storeReviewChoice(const std::string& userId, const std::string& day,
                                                          const std::vector<std::string>& ids) {
    // ids.front() below needs at least one id. The check also comes before acquire(), because
    // reviewChoice takes its own lease and this call would otherwise hold two at once.
    if (ids.empty()) {
        return reviewChoice(userId, day);
    }
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    // The first place decides: an instance that finds it taken waits for the other's transaction and
    // then stores nothing, so one whole choice is kept and never a mix of two.
    const Result first = db.run("INSERT INTO review_choices (user_id, day, position, highlight_id) VALUES "
                                "($1, $2, 0, $3) ON CONFLICT DO NOTHING RETURNING position",
                                {userId, day, ids.front()});
    // Another instance has already stored the day's choice, so that one is returned instead of ids
    // and both show the same list. No state is changed on this path.
    if (first.rows() == 0) {
        tx.commit();
        return readChoice(db, userId, day);
    }
    // Starts at 0 although the first id is already stored, because its state needs the day too.
    // With ids a, b, c, a took position 0 above, b and c take 1 and 2 here, and all three get
    // lastShownDay.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            db.run("INSERT INTO review_choices (user_id, day, position, highlight_id) VALUES "
                   "($1, $2, $3::integer, $4) ON CONFLICT DO NOTHING",
                   {userId, day, param(static_cast<std::int64_t>(i)), ids[i]});
        }
        // Read before writing, so the last answer, repeats and due day carry over and only the
        // shown day changes.
        ReviewState state = stateOf(db, userId, ids[i]).value_or(ReviewState{});
        state.lastShownDay = day;
        saveState(db, userId, ids[i], state);
    }
    tx.commit();
    return ids;
}

std::vector<std::string> PostgresStore::reviewDone(const std::string& userId, const std::string& day) {
    auto lease = acquire();
    return firstColumn((*lease).run("SELECT highlight_id FROM review_answers WHERE user_id = $1 AND day = $2 "
                                    "ORDER BY position, highlight_id COLLATE \"C\"",
                                    {userId, day}));
}

// Favourite and Unfavourite change the highlight and leave its review state alone; other actions
// go through nextReviewState. The change and the day's answer are committed together.
bool PostgresStore::answerReview(const std::string& userId, const std::string& id, const std::string& day,
                                 ReviewAction action) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    // The flag is a change of the highlight: its number first, as every such write takes it.
    const bool flag = action == ReviewAction::Favourite || action == ReviewAction::Unfavourite;
    const std::int64_t changeSeq = flag ? pg::nextChangeSeq(db, userId) : 0;
    // The row lock lasts until the commit, so the highlight can't be deleted in between. It also
    // orders two first answers to one highlight, when stateOf finds no row to lock.
    if (db.run("SELECT 1 FROM highlights WHERE user_id = $1 AND id = $2 FOR UPDATE", {userId, id}).rows() ==
        0) {
        // Leaving without a commit rolls back, so a change number taken above is not used up by a
        // missing highlight.
        return false;
    }
    if (flag) {
        db.run(
            "UPDATE highlights SET favourite = $3::boolean, change_seq = $4::bigint WHERE user_id = $1 AND "
            "id = $2",
            {userId, id, param(action == ReviewAction::Favourite), param(changeSeq)});
    } else {
        saveState(db, userId, id,
                  nextReviewState(stateOf(db, userId, id).value_or(ReviewState{}), action, day));
    }
    // MAX over no rows is null, so the day's first answer gets position 1; after 1 and 2 the next
    // gets 3. HAVING drops the row unless the highlight is in the day's choice: answering another
    // one still changes its state or flag, but adds nothing to reviewDone.
    db.run(
        "INSERT INTO review_answers (user_id, day, highlight_id, position) "
        "SELECT $1, $3, $2, COALESCE(MAX(position), 0) + 1 FROM review_answers WHERE user_id = $1 AND day = "
        "$3 "
        "HAVING EXISTS (SELECT 1 FROM review_choices WHERE user_id = $1 AND day = $3 AND highlight_id = $2) "
        "ON CONFLICT DO NOTHING",
        {userId, id, day});
    tx.commit();
    return true;
}

// Unlike reviewCandidates this includes discarded highlights and leaves out those without a state
// row. The inner join skips states whose highlight is gone.
std::vector<std::pair<std::string, ReviewState>> PostgresStore::reviewStates(const std::string& userId) {
    auto lease = acquire();
    const Result rows = (*lease).run(
        "SELECT s.highlight_id, s.last_answer, s.repeats, s.last_shown_day, s.due_day, s.discarded FROM "
        "review_states s JOIN highlights h ON h.id = s.highlight_id AND h.user_id = s.user_id "
        "WHERE s.user_id = $1 ORDER BY s.highlight_id COLLATE \"C\"",
        {userId});
    std::vector<std::pair<std::string, ReviewState>> states;
    for (int row = 0; row < rows.rows(); ++row) {
        states.emplace_back(rows.text(row, 0), readState(rows, row, 1));
    }
    return states;
}

// Only users whose current address is the confirmed one are picked: a changed address no longer
// equals confirmed_email, and a null on either side fails the comparison as well.
std::vector<NotificationSchedule> PostgresStore::reviewMailSchedules() {
    auto lease = acquire();
    const Result rows =
        (*lease).run("SELECT user_id, email, frequency, start_at, enabled, schedule_from "
                     "FROM notification_settings WHERE review_email AND confirmed_email = email "
                     "ORDER BY user_id COLLATE \"C\"");
    return pg::readSchedules(rows);
}

// True only for the call that entered the day in review_mails. That row and the job are committed
// together, so a failure in between leaves neither and a later call can still queue the mail.
bool PostgresStore::enqueueReviewMail(const std::string& userId, const std::string& day, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db);
    // A concurrent insert of the same day waits on the key, then does nothing.
    if (db.run("INSERT INTO review_mails (user_id, day, queued_at) VALUES ($1, $2, $3::bigint) "
               "ON CONFLICT DO NOTHING",
               {userId, day, param(now)})
            .affected() == 0) {
        return false;
    }
    pg::insertJob(db, kReviewMailJob, userId, day, now);
    tx.commit();
    return true;
}

} // namespace lumiquill::server
