#pragma once

#include "core/highlight_search.h"
#include "screens/screen_context.h"
#include "service/latest.h"
#include "service/rest_error.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

// What the Library's search knows, without widgets: the query, the pages of hits loaded so far and the
// cursor of the next, the pause after typing, and what the results area should show. Typing waits
// DebounceMs after the last change before it searches; a link searches at once. Only the newest request
// counts: a new query drops the answer of an older one, and of a next page still under way. An empty (or
// blank) query is no search: the Library shows its day again. A failure keeps what was shown: a first
// page that failed shows the error with "Retry", a next page that failed keeps the hits and offers Retry
// below them; either way failed() carries the error for the message bar.
class LibrarySearch : public QObject {
    Q_OBJECT
public:
    enum class State {
        Inactive, // no query: the day list shows
        Loading,  // the first page of a query is under way
        Results,
        Empty,  // the query matched nothing
        Failed, // the first page failed
    };
    static constexpr int DebounceMs = 200;
    static constexpr int PageSize = 50;

    explicit LibrarySearch(ScreenContext& context, QObject* parent = nullptr);

    // The field's text changed.
    void type(const QString& text);
    // Searches for `text` now (a followed link), dropping a pending pause.
    void searchNow(const QString& text);
    // Esc: no query, nothing pending, the day again.
    void clear();
    // The list was scrolled near its end: the next page, when there is one and none is under way.
    void loadMore();
    // Asks again for the page that failed.
    void retry();
    // A highlight changed elsewhere: its hit shows the new fields. A new passage replaces the snippet
    // (its marks no longer stand where they were). The index of the hit, -1 when none shows it.
    int replace(const Highlight& changed);

    // The query a followed tag or source searches for: `tag:x`, `source:"..."`, quoted when the value
    // holds blanks (a double quote inside would end the quoting, so it is left out).
    static QString tagQuery(const QString& tag);
    static QString sourceQuery(const QString& source);

    State state() const { return state_; }
    // The query of what shows (or is loading).
    QString query() const { return query_; }
    const QList<HighlightSearchHit>& hits() const { return hits_; }
    bool hasMore() const { return nextCursor_.has_value(); }
    bool isLoadingMore() const { return loadingMore_; }
    bool moreFailed() const { return moreFailed_; }
    bool isPausing() const { return debounce_.isActive(); }

signals:
    // The state or the whole list of hits changed (a new query's first page).
    void reset();
    // Hits from `from` on were added (a next page), or the next page's loading or failure changed.
    void appended(int from);
    void moreChanged();
    void hitChanged(int index);
    void failed(const RestError& error);

private:
    void start(const QString& text);
    void request(const std::optional<QString>& cursor);
    void setState(State state);

    ScreenContext& context_;
    QTimer debounce_;
    QString typed_;
    QString query_;
    State state_ = State::Inactive;
    QList<HighlightSearchHit> hits_;
    std::optional<QString> nextCursor_;
    bool loadingMore_ = false;
    bool moreFailed_ = false;
    Latest<HighlightSearchPage> load_;
};
