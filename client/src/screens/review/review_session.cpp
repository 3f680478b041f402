/*
 * Runs the daily review as a state machine and maps keys to its commands. load() and send() both
 * start their request on request_, and a reply replaces review_, settles which highlight
 * currentId_ names and ends in settle(), which picks the state from those two. The shown highlight
 * is remembered by id and not by index, because each reply brings a new list.
 */
#include "screens/review/review_session.h"

#include "screens/screen_context.h"

QString reviewEmptyText() {
    return QObject::tr("Your Daily Review starts once you have a highlight from an earlier day.");
}

QString reviewDoneText() {
    return QObject::tr("You're done for today.");
}

std::optional<ReviewCommand> reviewCommandForKey(int key, Qt::KeyboardModifiers modifiers) {
    // Shift and the keypad flag are not in this mask, so Shift+D still discards and the keypad's 1
    // still means Soon.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return std::nullopt;
    }
    switch (key) {
    case Qt::Key_1:
        return ReviewCommand::Soon;
    case Qt::Key_2:
        return ReviewCommand::Later;
    case Qt::Key_3:
        return ReviewCommand::Eventually;
    case Qt::Key_D:
        return ReviewCommand::Discard;
    case Qt::Key_F:
        return ReviewCommand::ToggleFavourite;
    case Qt::Key_Space:
    case Qt::Key_Right:
        return ReviewCommand::Next;
    default:
        return std::nullopt;
    }
}

ReviewSession::ReviewSession(Backend& backend, const UserTimeZone& timeZone, QObject* parent)
    : QObject(parent)
    , backend_(backend)
    , timeZone_(timeZone) {}

void ReviewSession::load() {
    // Cleared before enter(), whose changed() signal may have listeners reading error() at once.
    // currentId_ is kept, so take() can find the same highlight in the reply.
    error_.reset();
    enter(State::Loading);
    request_.start(backend_.fetchReview(timeZone_.id()))
        .then(
            this, [this](const DailyReview& review) { take(review); },
            [this](const RestError& error) {
                error_ = error;
                enter(State::LoadFailed);
            });
}

void ReviewSession::run(ReviewCommand command) {
    // SendFailed is let through as well as Showing, which is what makes a second try possible.
    if (state_ != State::Showing && state_ != State::SendFailed) {
        return;
    }
    switch (command) {
    case ReviewCommand::Soon:
        send(ReviewAction::Soon, true);
        break;
    case ReviewCommand::Later:
        send(ReviewAction::Later, true);
        break;
    case ReviewCommand::Eventually:
        send(ReviewAction::Eventually, true);
        break;
    case ReviewCommand::Discard:
        send(ReviewAction::Discard, true);
        break;
    case ReviewCommand::ToggleFavourite: {
        const bool favourite = current() && current()->favourite;
        send(favourite ? ReviewAction::Unfavourite : ReviewAction::Favourite, false);
        break;
    }
    case ReviewCommand::Next: {
        // When the shown highlight is the only unanswered one, the search wraps round to it and it
        // stays on screen.
        const int next = nextOpen(indexOfCurrent());
        if (next >= 0) {
            currentId_ = review_.highlights[next].id;
        }
        error_.reset();
        enter(State::Showing);
        break;
    }
    }
}

void ReviewSession::send(ReviewAction action, bool movesOn) {
    // A copy, which the reply handler captures: it needs the id after review_ has been replaced. A
    // highlight without an id cannot be named to the server, so nothing is sent and the state
    // stays as it was.
    const std::optional<Highlight> shown = current();
    if (!shown || !shown->id) {
        return;
    }
    error_.reset();
    enter(State::Sending);
    request_.start(backend_.answerReview(*shown->id, action, timeZone_.id()))
        .then(
            this,
            [this, action, movesOn, shown](DailyReview review) {
                // An older server may leave the flag out of the review's highlights; the answer set it.
                if (action == ReviewAction::Favourite || action == ReviewAction::Unfavourite) {
                    for (Highlight& highlight : review.highlights) {
                        if (highlight.id == shown->id) {
                            highlight.favourite = action == ReviewAction::Favourite;
                        }
                    }
                }
                // Read before review_ is replaced, because the search for the next highlight
                // starts from the place in the old list. Answering index 1 of five tries 2, 3, 4,
                // 0 and then 1 in the new one.
                const int from = indexOfCurrent();
                review_ = std::move(review);
                if (!movesOn) {
                    for (const Highlight& highlight : std::as_const(review_.highlights)) {
                        if (highlight.id == shown->id) {
                            // Sends the entry from the new review, not the captured copy, which
                            // still has the old mark. state() is still Sending here, as settle()
                            // comes later.
                            emit favouriteChanged(highlight);
                        }
                    }
                }
                if (movesOn) {
                    const int next = nextOpen(from);
                    currentId_ = next >= 0 ? review_.highlights[next].id : std::nullopt;
                }
                settle();
            },
            [this](const RestError& error) {
                // Stored before enter() so that listeners to changed() can read it. review_ and
                // currentId_ are untouched, which keeps the same highlight up for another try.
                error_ = error;
                enter(State::SendFailed);
                emit answerFailed(error);
            });
}

void ReviewSession::take(const DailyReview& review) {
    review_ = review;
    const int shown = indexOfCurrent();
    if (shown < 0 || review_.isDone(review_.highlights[shown])) {
        // Starting from the last index makes the wrap begin at 0: with five highlights, (4 + 1) %
        // 5 is 0. An empty review passes -1 and gets -1 back.
        const int first = nextOpen(int(review_.highlights.size()) - 1);
        currentId_ = first >= 0 ? review_.highlights[first].id : std::nullopt;
    }
    settle();
}

// The shown highlight decides, not the left count: the server counts a favourite mark as an answer, and
// the marked highlight stays shown until the reader answers it or goes on.
void ReviewSession::settle() {
    // Tested first, because an empty review has no current highlight either and would otherwise
    // end as Done.
    if (review_.highlights.isEmpty()) {
        currentId_.reset();
        enter(State::Empty);
    } else if (indexOfCurrent() < 0) {
        currentId_.reset();
        enter(State::Done);
    } else {
        enter(State::Showing);
    }
}

int ReviewSession::nextOpen(int from) const {
    const int count = int(review_.highlights.size());
    for (int step = 1; step <= count; ++step) {
        // Steps 1 to count visit each index once: from 3 of five gives 4, 0, 1, 2, 3. Adding count
        // before the second % keeps the index from going negative, since % in C++ takes the sign
        // of its left side. With count 0 the loop never runs, so nothing is divided by zero.
        const int index = ((from + step) % count + count) % count;
        if (!review_.isDone(review_.highlights[index])) {
            return index;
        }
    }
    return -1;
}

int ReviewSession::indexOfCurrent() const {
    if (!currentId_) {
        return -1;
    }
    for (int i = 0; i < review_.highlights.size(); ++i) {
        // currentId_ holds a value here, so a highlight without an id never matches.
        if (review_.highlights[i].id == currentId_) {
            return i;
        }
    }
    return -1;
}

std::optional<Highlight> ReviewSession::current() const {
    // currentId_ can still be set while loading, so the state is checked too. Sending and
    // SendFailed are not listed: the highlight stays readable during a request and after a failed
    // one.
    if (state_ == State::Loading || state_ == State::LoadFailed || state_ == State::Empty ||
        state_ == State::Done) {
        return std::nullopt;
    }
    const int index = indexOfCurrent();
    return index >= 0 ? std::optional<Highlight>(review_.highlights[index]) : std::nullopt;
}

int ReviewSession::position() const {
    return current() ? indexOfCurrent() + 1 : 0;
}

QString ReviewSession::progressText() const {
    return current() ? tr("%1 of %2").arg(position()).arg(size()) : QString();
}

void ReviewSession::enter(State state) {
    state_ = state;
    emit changed();
}
