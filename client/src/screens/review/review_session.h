#pragma once

#include "core/daily_review.h"
#include "service/backend.h"
#include "service/latest.h"

#include <QObject>
#include <QString>
#include <optional>

class UserTimeZone;

// The sentence shown while the user has no highlight from an earlier day to review, and at the end.
QString reviewEmptyText();
QString reviewDoneText();

// What the reader can do in the review: answer (and move on), toggle the favourite mark (and stay), or go
// on without answering.
enum class ReviewCommand { Soon, Later, Eventually, Discard, ToggleFavourite, Next };

// The review's keys: 1, 2, 3, D and F answer, Space and Right go on. Nothing for any other key, nor for
// a key held with Ctrl, Alt or Meta (those belong to the window's shortcuts).
std::optional<ReviewCommand> reviewCommandForKey(int key, Qt::KeyboardModifiers modifiers);

// The Daily Review without widgets: it loads the day's review, shows one unanswered highlight at a time
// and sends the reader's answers. The server's answer to every request is the whole day's review, which
// replaces what the session holds, so what counts as answered is always what the server says.
//
// - Soon, Later, Eventually and Discard answer the shown highlight and, once the server took the answer,
//   move on to the next unanswered one (after the last, back to one passed over); with none left the
//   review is done.
// - Favourite toggles the mark and stays on the highlight, so the reader can still say when to see it
//   again. The server counts the mark as the highlight's answer for the day, so once the reader goes on
//   a marked highlight does not come round again.
// - Next goes on without answering; the highlight stays unanswered and comes round again.
// - A failed answer stays on the same highlight in SendFailed and is reported; any answer, the same one
//   included, can then be given again. Nothing moves on before the server took the answer, so no
//   highlight is skipped silently.
// - While an answer is under way other commands are ignored: one press makes one request.
class ReviewSession : public QObject {
    Q_OBJECT
public:
    enum class State { Loading, LoadFailed, Empty, Showing, Sending, SendFailed, Done };

    ReviewSession(Backend& backend, const UserTimeZone& timeZone, QObject* parent = nullptr);

    // Asks for the day's review; the shown highlight stays when it is still unanswered.
    void load();
    void run(ReviewCommand command);

    State state() const { return state_; }
    const DailyReview& review() const { return review_; }
    // The highlight shown; nothing while loading, when empty and when done.
    std::optional<Highlight> current() const;
    // The shown highlight's place in the day's review (1-based) and the review's size. The place belongs
    // to the highlight, not to how many were answered, so going on and coming back to a highlight shows
    // the same number each time, and it never runs past the size.
    int position() const;
    int size() const { return int(review_.highlights.size()); }
    // "2 of 5"; empty when no highlight is shown.
    QString progressText() const;
    // The last failure, load or answer, while its state lasts.
    const std::optional<RestError>& error() const { return error_; }

signals:
    void changed();
    // An answer the server did not take, for the screen's message bar.
    void answerFailed(const RestError& error);
    // The server took a favourite mark set or cleared; the highlight as it now is, for the lists.
    void favouriteChanged(const Highlight& highlight);

private:
    void send(ReviewAction action, bool movesOn);
    void take(const DailyReview& review);
    // The first unanswered highlight after index `from` (wrapping round), `from` itself last; -1 for none.
    int nextOpen(int from) const;
    int indexOfCurrent() const;
    void settle();
    void enter(State state);

    Backend& backend_;
    const UserTimeZone& timeZone_;
    State state_ = State::Loading;
    DailyReview review_;
    std::optional<QString> currentId_;
    std::optional<RestError> error_;
    Latest<DailyReview> request_;
};
