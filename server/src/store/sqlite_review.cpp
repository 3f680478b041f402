// SqliteStore: the Daily Review's states, choices and answers.

#include "store/review_schedule.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_rows.h"
#include "store/sqlite_store.h"

namespace lumiquill::server {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

namespace {

// The state columns from `first` on: last_answer, repeats, last_shown_day, due_day, discarded.
ReviewState readState(const Statement& row, int first) {
    // In a LEFT JOIN, a highlight without a state row arrives as five nulls. These read as no
    // answer, 0 repeats, no days and not discarded, the same as a highlight never reviewed.
    ReviewState state;
    if (const auto answer = row.optionalText(first)) {
        state.lastAnswer = reviewAnswerNamed(*answer);
    }
    state.repeats = row.isNull(first + 1) ? 0 : static_cast<int>(row.integer(first + 1));
    state.lastShownDay = row.optionalText(first + 2);
    state.dueDay = row.optionalText(first + 3);
    state.discarded = !row.isNull(first + 4) && row.integer(first + 4) != 0;
    return state;
}

// The ids a query of one user's day (?1, ?2) selects, in its order.
std::vector<std::string> idsOfDay(Connection& db, const char* sql, const std::string& userId,
                                  const std::string& day) {
    auto query = db.prepare(sql);
    query.bind(1, userId).bind(2, day);
    std::vector<std::string> ids;
    while (query.step()) {
        ids.push_back(query.text(0));
    }
    return ids;
}

// Positions are the indexes storeReviewChoice wrote, so this returns the ids in the order they
// were chosen. An empty result means that nothing is stored for the day.
std::vector<std::string> readChoice(Connection& db, const std::string& userId, const std::string& day) {
    return idsOfDay(
        db, "SELECT highlight_id FROM review_choices WHERE user_id = ?1 AND day = ?2 ORDER BY position",
        userId, day);
}

// Overwrites every state column, so a caller that means to change one field must start from
// stateOf, or it erases the rest. Answers are stored by name and read back through
// reviewAnswerNamed.
void saveState(Connection& db, const std::string& userId, const std::string& id, const ReviewState& state) {
    db.prepare("INSERT INTO review_states (user_id, highlight_id, last_answer, repeats, last_shown_day, "
               "due_day, discarded) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (user_id, highlight_id) "
               "DO UPDATE SET last_answer = excluded.last_answer, repeats = excluded.repeats, "
               "last_shown_day = excluded.last_shown_day, due_day = excluded.due_day, "
               "discarded = excluded.discarded")
        .bind(1, userId)
        .bind(2, id)
        .bind(3, state.lastAnswer ? std::optional<std::string>(reviewAnswerName(*state.lastAnswer))
                                  : std::nullopt)
        .bind(4, std::int64_t{state.repeats})
        .bind(5, state.lastShownDay)
        .bind(6, state.dueDay)
        .bind(7, std::int64_t{state.discarded ? 1 : 0})
        .step();
}

// Gives nullopt when the highlight has no state row yet; callers here put a default ReviewState in
// its place.
std::optional<ReviewState> stateOf(Connection& db, const std::string& userId, const std::string& id) {
    auto query = db.prepare("SELECT last_answer, repeats, last_shown_day, due_day, discarded FROM "
                            "review_states WHERE user_id = ?1 AND highlight_id = ?2");
    query.bind(1, userId).bind(2, id);
    return query.step() ? std::optional(readState(query, 0)) : std::nullopt;
}

} // namespace

// The LEFT JOIN keeps highlights that were never shown, and COALESCE lets their null `discarded`
// pass as 0; a plain comparison with null would drop them. The bound is exclusive: a highlight
// created exactly at createdBefore is left out. Ordering by id makes the result repeatable for the
// same data.
std::vector<ReviewCandidate> SqliteStore::reviewCandidates(const std::string& userId,
                                                           UtcMillis createdBefore) {
    Connection& db = reader();
    auto query =
        db.prepare("SELECT h.id, h.source, h.created_at, s.last_answer, s.repeats, s.last_shown_day, "
                   "s.due_day, s.discarded FROM highlights h LEFT JOIN review_states s "
                   "ON s.user_id = h.user_id AND s.highlight_id = h.id "
                   "WHERE h.user_id = ?1 AND h.created_at < ?2 AND COALESCE(s.discarded, 0) = 0 "
                   "ORDER BY h.id");
    query.bind(1, userId).bind(2, createdBefore);
    std::vector<ReviewCandidate> candidates;
    while (query.step()) {
        candidates.push_back({query.text(0), query.optionalText(1), query.integer(2), readState(query, 3)});
    }
    return candidates;
}

std::vector<std::string> SqliteStore::reviewChoice(const std::string& userId, const std::string& day) {
    return readChoice(reader(), userId, day);
}

// The first choice stored for a day wins. The caller must go on with the returned ids, which may
// differ from those it passed in.
std::vector<std::string> SqliteStore::storeReviewChoice(const std::string& userId, const std::string& day,
                                                        const std::vector<std::string>& ids) {
    auto lease = acquire();
    Connection& db = *lease;
    // The write lock comes before the read, so two instances can't both see an empty day: the
    // second waits, then finds and returns the first one's choice.
    Transaction tx(db, Transaction::Mode::Immediate);
    std::vector<std::string> stored = readChoice(db, userId, day);
    // An empty choice is never recorded, so a day that had nothing to offer can still get a choice
    // later.
    if (!stored.empty() || ids.empty()) {
        tx.commit();
        return stored;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        db.prepare(
              "INSERT INTO review_choices (user_id, day, position, highlight_id) VALUES (?1, ?2, ?3, ?4) "
              "ON CONFLICT DO NOTHING")
            .bind(1, userId)
            .bind(2, day)
            .bind(3, static_cast<std::int64_t>(i))
            .bind(4, ids[i])
            .step();
        // Only the shown day changes. Loading the state first keeps the last answer, repeats and
        // due day that saveState would otherwise overwrite; a highlight shown for the first time
        // gets its row here.
        ReviewState state = stateOf(db, userId, ids[i]).value_or(ReviewState{});
        state.lastShownDay = day;
        saveState(db, userId, ids[i], state);
    }
    tx.commit();
    return ids;
}

// Ids come in the order in which they were first answered, since answerReview numbers them upwards
// and a repeated answer keeps its place.
std::vector<std::string> SqliteStore::reviewDone(const std::string& userId, const std::string& day) {
    return idsOfDay(reader(),
                    "SELECT highlight_id FROM review_answers WHERE user_id = ?1 AND day = ?2 "
                    "ORDER BY position, highlight_id",
                    userId, day);
}

// Favouriting changes the highlight itself; any other action moves its review state on. Either way
// the highlight then counts as answered for `day`, if it was among that day's choice. Returns
// false, with nothing changed, when the user has no such highlight.
bool SqliteStore::answerReview(const std::string& userId, const std::string& id, const std::string& day,
                               ReviewAction action) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    auto found = db.prepare("SELECT 1 FROM highlights WHERE user_id = ?1 AND id = ?2");
    found.bind(1, userId).bind(2, id);
    if (!found.step()) {
        return false;
    }
    const bool flag = action == ReviewAction::Favourite || action == ReviewAction::Unfavourite;
    if (flag) {
        // Taken only in this branch, because the change feed follows rows of highlights and a
        // review state isn't one. The updated row must carry the number for the feed to find it.
        const std::int64_t changeSeq = sqlite::nextChangeSeq(db, userId);
        db.prepare("UPDATE highlights SET favourite = ?3, change_seq = ?4 WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, id)
            .bind(3, std::int64_t{action == ReviewAction::Favourite ? 1 : 0})
            .bind(4, changeSeq)
            .step();
    } else {
        saveState(db, userId, id,
                  nextReviewState(stateOf(db, userId, id).value_or(ReviewState{}), action, day));
    }
    // Positions start at 1, as MAX over no rows is null and becomes 0. After answers at 1 and 2,
    // the next highlight gets 3; answering the first again hits the key and stays at 1, though its
    // state above has moved on. EXISTS leaves out highlights that weren't chosen for the day,
    // whose action still took effect.
    db.prepare(
          "INSERT INTO review_answers (user_id, day, highlight_id, position) "
          "SELECT ?1, ?3, ?2, next FROM (SELECT COALESCE(MAX(position), 0) + 1 AS next FROM review_answers "
          "WHERE user_id = ?1 AND day = ?3) WHERE EXISTS (SELECT 1 FROM review_choices WHERE user_id = ?1 "
          "AND day = ?3 AND highlight_id = ?2) ON CONFLICT DO NOTHING")
        .bind(1, userId)
        .bind(2, id)
        .bind(3, day)
        .step();
    tx.commit();
    // Bumped only after the commit, so whoever reacts to it can already read the new row.
    if (flag) {
        highlightChanges_.bump(userId);
    }
    return true;
}

// The inner join leaves out states whose highlight no longer exists. Discarded ones are included,
// unlike in reviewCandidates.
std::vector<std::pair<std::string, ReviewState>> SqliteStore::reviewStates(const std::string& userId) {
    Connection& db = reader();
    auto query = db.prepare("SELECT s.highlight_id, s.last_answer, s.repeats, s.last_shown_day, s.due_day, "
                            "s.discarded FROM review_states s JOIN highlights h ON h.id = s.highlight_id "
                            "AND h.user_id = s.user_id WHERE s.user_id = ?1 ORDER BY s.highlight_id");
    query.bind(1, userId);
    std::vector<std::pair<std::string, ReviewState>> states;
    while (query.step()) {
        states.emplace_back(query.text(0), readState(query, 1));
    }
    return states;
}

// Covers all users who want the review mailed and whose current address is confirmed; a null
// confirmed_email fails the comparison. That condition is why the confirmed field below is a
// constant true. `enabled` is passed on, not filtered, so the caller must look at it.
std::vector<NotificationSchedule> SqliteStore::reviewMailSchedules() {
    Connection& db = reader();
    auto query = db.prepare("SELECT user_id, email, frequency, start_at, enabled, schedule_from "
                            "FROM notification_settings WHERE review_email <> 0 AND confirmed_email = email "
                            "ORDER BY user_id");
    std::vector<NotificationSchedule> result;
    while (query.step()) {
        result.push_back({query.text(0),
                          {query.text(1), query.text(2), query.integer(3), query.integer(4) != 0, true},
                          query.integer(5)});
    }
    return result;
}

// Returns true only to the call that queued the mail; later calls for the same user and day get
// false and add no job.
bool SqliteStore::enqueueReviewMail(const std::string& userId, const std::string& day, UtcMillis now) {
    auto lease = acquire();
    Connection& db = *lease;
    Transaction tx(db, Transaction::Mode::Immediate);
    db.prepare(
          "INSERT INTO review_mails (user_id, day, queued_at) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING")
        .bind(1, userId)
        .bind(2, day)
        .bind(3, now)
        .step();
    // The key (user_id, day) turned the insert into nothing, so this day's mail was queued before.
    if (db.changes() == 0) {
        return false;
    }
    // The target is the day, not a row id. Sharing the transaction with the review_mails row
    // matters: a mark stored without its job would block that day's mail for good.
    sqlite::insertJob(db, kReviewMailJob, userId, day, now);
    tx.commit();
    return true;
}

} // namespace lumiquill::server
