#pragma once

#include "screens/highlights/highlight_card.h"
#include "screens/screen_context.h"

#include <QList>
#include <QWidget>

class LibrarySearch;
class QScrollArea;
namespace ui {
class Button;
class EmptyState;
class LazyColumn;
class Spinner;
class StateView;
} // namespace ui

// The Library's search results as LibrarySearch has them: the spinner while the first page loads, the
// hits as cards with the matched words marked (built as the list scrolls to them, the next page asked
// for as the list nears its end), "No highlights match" over the query when nothing matched, the error
// with "Retry" when the first page failed and a "Retry" button under the hits when a next page did;
// every failure also goes to the window's message bar. A tag or source followed on a card asks for its
// search through the link action.
class SearchResultsView : public QWidget {
    Q_OBJECT
public:
    SearchResultsView(ScreenContext& context, LibrarySearch& search, HighlightCard::LinkAction onLink,
                      QWidget* parent = nullptr);

    ui::StateView* stateView() const { return state_; }
    ui::EmptyState* emptyView() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }
    ui::Button* moreRetryButton() const { return moreRetry_; }
    // The cards built so far, in list order.
    QList<HighlightCard*> cards() const;

private:
    QWidget* buildList();
    void showState();
    void loadMoreNearEnd();

    ScreenContext& context_;
    LibrarySearch& search_;
    HighlightCard::LinkAction onLink_;
    ui::StateView* state_;
    ui::EmptyState* empty_;
    QScrollArea* scroll_ = nullptr;
    ui::LazyColumn* column_ = nullptr;
    ui::Spinner* moreSpinner_ = nullptr;
    ui::Button* moreRetry_ = nullptr;
};
