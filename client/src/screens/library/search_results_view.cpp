/*
 * Draws what LibrarySearch holds and keeps no hits of its own: cards are built from the search's
 * list by index, so positions in the column and in hits() must match. A reset redraws the whole
 * view through showState(), while appended and hitChanged touch only the cards concerned. In the
 * other direction, scroll bar changes reach loadMoreNearEnd(), which asks the search for the next
 * page, and both Retry buttons lead to its retry().
 */
#include "screens/library/search_results_view.h"

#include "screens/highlights/highlight_card_column.h"
#include "screens/library/library_search.h"
#include "service/user_message.h"
#include "ui/button.h"
#include "ui/empty_state.h"
#include "ui/lazy_column.h"
#include "ui/message_bar.h"
#include "ui/spinner.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

SearchResultsView::SearchResultsView(ScreenContext& context, LibrarySearch& search,
                                     HighlightCard::LinkAction onLink, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , search_(search)
    , onLink_(std::move(onLink))
    , state_(new ui::StateView(this))
    , empty_(new ui::EmptyState({QStringLiteral("search_off"), 48, tr("No results")},
                                tr("No highlights match"), QString())) {
    setAccessibleName(tr("Search results"));
    state_->setEmptyView(empty_);
    // Has to come before the connections and showState(), which use the column, spinner and button
    // made there.
    state_->setContent(buildList());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(state_);

    connect(state_, &ui::StateView::retryRequested, &search_, &LibrarySearch::retry);
    connect(&search_, &LibrarySearch::reset, this, &SearchResultsView::showState);
    connect(&search_, &LibrarySearch::appended, this,
            [this](int from) { column_->appendItems(int(search_.hits().size()) - from); });
    connect(&search_, &LibrarySearch::moreChanged, this, [this] {
        moreSpinner_->setVisible(search_.isLoadingMore());
        moreRetry_->setVisible(search_.moreFailed());
    });
    connect(&search_, &LibrarySearch::hitChanged, this, [this](int index) { column_->rebuildItem(index); });
    connect(&search_, &LibrarySearch::failed, this, [this](const RestError& error) {
        // A failure that arrives while another page or tab covers this view raises no message; the
        // error state or the lower Retry button still tells of it later.
        if (isVisible()) {
            ui::MessageBar::show(this, userMessage(error), ui::MessageKind::Error);
        }
    });
    showState();
}

QWidget* SearchResultsView::buildList() {
    const HighlightCardColumn list = buildHighlightCardColumn();
    scroll_ = list.scroll;
    column_ = list.column;
    QWidget* cards = scroll_->widget();
    moreSpinner_ = new ui::Spinner(cards);
    moreSpinner_->setAccessibleName(tr("Loading more highlights"));
    moreSpinner_->hide();
    moreRetry_ = new ui::Button(tr("Retry"), ui::ButtonKind::Outlined, cards);
    moreRetry_->setAccessibleName(tr("Retry loading more highlights"));
    moreRetry_->hide();
    connect(moreRetry_, &QAbstractButton::clicked, &search_, &LibrarySearch::retry);
    const int end = list.below->count() - 1; // before the stretch
    // Both go in at the same index, so the spinner, inserted second, pushes the button down and
    // stands above it.
    list.below->insertWidget(end, moreRetry_, 0, Qt::AlignHCenter);
    list.below->insertWidget(end, moreSpinner_, 0, Qt::AlignHCenter);
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &SearchResultsView::loadMoreNearEnd);
    // The range changes without the value moving when cards are built or the window is resized,
    // and that too can bring the end near.
    connect(bar, &QScrollBar::rangeChanged, this, &SearchResultsView::loadMoreNearEnd);
    return scroll_;
}

void SearchResultsView::showState() {
    // A new query resets the search's loading and failure flags without emitting moreChanged, so
    // the leftovers of the last list are hidden here.
    moreSpinner_->hide();
    moreRetry_->hide();
    switch (search_.state()) {
    case LibrarySearch::State::Inactive:
        column_->setItems(0, {});
        break;
    case LibrarySearch::State::Loading:
        state_->showLoading();
        break;
    case LibrarySearch::State::Results:
        scroll_->verticalScrollBar()->setValue(0);
        // The hit is looked up when its card is built, not copied now, so rebuildItem() after a
        // hitChanged shows the new fields.
        column_->setItems(int(search_.hits().size()), [this](int index) {
            return HighlightCard::forSearchResult(context_, search_.hits()[index], onLink_);
        });
        state_->showContent();
        loadMoreNearEnd();
        break;
    case LibrarySearch::State::Empty:
        empty_->text()->setText(search_.query());
        empty_->text()->setAccessibleName(search_.query());
        state_->showEmpty();
        break;
    case LibrarySearch::State::Failed:
        state_->showError(tr("Search failed."));
        break;
    }
}

// Only once every hit is built is the list's end in sight; then less than a screen of it left to scroll
// asks for the next page.
void SearchResultsView::loadMoreNearEnd() {
    if (!search_.hasMore() || column_->builtCount() < column_->count()) {
        return;
    }
    // With a viewport 600 high and a maximum of 2000, the next page is asked for from value 1400
    // on. A list that fits has maximum 0 and asks at once.
    const QScrollBar* bar = scroll_->verticalScrollBar();
    if (bar->maximum() - bar->value() <= scroll_->viewport()->height()) {
        search_.loadMore();
    }
}

QList<HighlightCard*> SearchResultsView::cards() const {
    // While loading, empty or failed, the column still holds the cards of an earlier query, which
    // are not on show and so are not returned.
    if (state_->state() != ui::StateView::State::Content) {
        return {};
    }
    return builtHighlightCards(*column_);
}
