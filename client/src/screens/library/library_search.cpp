/*
 * Turns typed text, followed links and scrolling into requests, and their answers into signals a
 * view draws from. type() goes through the pause while searchNow() and clear() go directly; they
 * meet in start(), which wipes the previous query's pages before asking for a first one. First and
 * next pages share load_, so clearing it drops whichever is under way. Listeners read the fields
 * inside the signals, so the fields change first.
 */
#include "screens/library/library_search.h"

#include "service/backend.h"

#include <algorithm>

namespace {

// The quotes go before the blanks are looked for: deep "work" gives tag:"deep work", and a"b gives
// tag:ab.
QString qualified(const QString& qualifier, QString value) {
    value.remove(u'"');
    const bool blanks = std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.isSpace(); });
    return qualifier + u':' + (blanks ? u'"' + value + u'"' : value);
}

} // namespace

LibrarySearch::LibrarySearch(ScreenContext& context, QObject* parent)
    : QObject(parent)
    , context_(context) {
    debounce_.setSingleShot(true);
    debounce_.setTimerType(Qt::PreciseTimer);
    debounce_.setInterval(DebounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { start(typed_); });
}

QString LibrarySearch::tagQuery(const QString& tag) {
    return qualified(QStringLiteral("tag"), tag);
}

QString LibrarySearch::sourceQuery(const QString& source) {
    return qualified(QStringLiteral("source"), source);
}

void LibrarySearch::type(const QString& text) {
    typed_ = text;
    debounce_.start();
}

void LibrarySearch::searchNow(const QString& text) {
    // A pause left running would search again later and throw away the pages loaded meanwhile.
    debounce_.stop();
    typed_ = text;
    start(text);
}

void LibrarySearch::clear() {
    debounce_.stop();
    typed_.clear();
    start(QString());
}

void LibrarySearch::start(const QString& text) {
    load_.clear();
    query_ = text.trimmed().isEmpty() ? QString() : text;
    hits_.clear();
    nextCursor_.reset();
    loadingMore_ = false;
    moreFailed_ = false;
    if (query_.isEmpty()) {
        setState(State::Inactive);
        return;
    }
    setState(State::Loading);
    request(std::nullopt);
}

void LibrarySearch::loadMore() {
    // After a failed next page moreFailed_ holds further scrolling back until retry() clears it;
    // otherwise each scroll step would repeat the request.
    if (state_ != State::Results || !nextCursor_ || loadingMore_ || moreFailed_) {
        return;
    }
    loadingMore_ = true;
    emit moreChanged();
    request(nextCursor_);
}

void LibrarySearch::retry() {
    if (state_ == State::Failed) {
        setState(State::Loading);
        request(std::nullopt);
    } else if (moreFailed_) {
        moreFailed_ = false;
        loadMore();
    }
}

void LibrarySearch::request(const std::optional<QString>& cursor) {
    const bool firstPage = !cursor.has_value();
    load_.start(context_.backend.searchHighlights(query_, cursor, PageSize, context_.timeZone.id()))
        .then(
            this,
            [this, firstPage](const HighlightSearchPage& page) {
                // Index of the first new hit: with 50 loaded and 20 arriving, from is 50 and the
                // view appends 70 - 50 = 20 cards.
                const int from = int(hits_.size());
                hits_ << page.hits;
                nextCursor_ = page.nextCursor;
                if (firstPage) {
                    setState(hits_.isEmpty() ? State::Empty : State::Results);
                    return;
                }
                // Cleared before the signals, so that a view still near its end can ask for
                // another page from within appended().
                loadingMore_ = false;
                emit appended(from);
                emit moreChanged();
            },
            [this, firstPage](const RestError& error) {
                if (firstPage) {
                    setState(State::Failed);
                } else {
                    loadingMore_ = false;
                    moreFailed_ = true;
                    emit moreChanged();
                }
                emit failed(error);
            });
}

int LibrarySearch::replace(const Highlight& changed) {
    for (int i = 0; i < int(hits_.size()); ++i) {
        HighlightSearchHit& hit = hits_[i];
        if (!changed.id || hit.highlight.id != changed.id) {
            continue;
        }
        if (hit.highlight.content != changed.content) {
            hit.snippet = {changed.content, {}};
        }
        hit.highlight = changed;
        emit hitChanged(i);
        return i;
    }
    return -1;
}

void LibrarySearch::setState(State state) {
    // Announced even when the state stays the same, as when a new query starts while the last one
    // is loading.
    state_ = state;
    emit reset();
}
