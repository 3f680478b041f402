/*
 * Builds Home's column and fills its three parts independently, so a failure in one does not hold
 * up the others. The first show, a highlightUpdate event and a refreshWidget event with this
 * screen's key all lead to refresh(), which starts the three loads. The recent list builds its
 * cards on demand from highlights_, so that member and the list's item count have to change
 * together. Category counts are matched to their labels by position.
 */
#include "screens/home/home_view.h"

#include "core/console_line.h"
#include "core/helper_date.h"
#include "screens/highlights/highlight_card.h"
#include "screens/home/daily_review_card.h"
#include "screens/home/empty_highlights_container.h"
#include "ui/card.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/lazy_column.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kScreenKey = QStringLiteral("SmartHighlightScreen");
constexpr int kCategoryCardWidth = 150;

QString countText(qint64 count) {
    // No singular form: "1 highlights" as much as "2 highlights".
    return QString::number(count) + QObject::tr(" highlights");
}

} // namespace

// The entries start with zero counts so that buildCategories() has titles and icons to work from
// before any totals arrive.
HomeView::HomeView(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , entries_(categoryEntries(std::nullopt)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(ui::tokens::SpaceL + ui::tokens::SpaceS, ui::tokens::SpaceL,
                               ui::tokens::SpaceL + ui::tokens::SpaceS, ui::tokens::SpaceL);
    column->setSpacing(ui::tokens::SpaceM);
    review_ = new DailyReviewCard(context_, this);
    column->addWidget(review_);
    column->addWidget(new ui::TextLabel(tr("AI Suggested Categories"), ui::TextRole::Headline, this));
    column->addWidget(buildCategories());
    column->addSpacing(ui::tokens::SpaceS);
    column->addWidget(new ui::TextLabel(tr("Recent Highlights"), ui::TextRole::Headline, this));
    recent_ = new ui::StateView(this);
    recent_->setEmptyView(new EmptyHighlightsContainer(context_));
    list_ = new ui::LazyColumn;
    list_->setSpacing(ui::tokens::SpaceM);
    recent_->setContent(list_);
    // Shows the loading state from the start, since the first load waits for the first show.
    recent_->showLoading();
    column->addWidget(recent_);
    column->addStretch(1);

    // The callbacks capture this, so the subscriptions are kept in a member that goes with the
    // view.
    streamSubscriptions_.push_back(context_.events.highlightUpdate.subscribe([this] { refresh(); }));
    // An edit changes its card only, without loading the list again.
    streamSubscriptions_.push_back(
        context_.events.highlightChanged.subscribe([this](const Highlight& changed) {
            // The replacement in highlights_ is done before rebuildItem() runs, because the card
            // builder reads its highlight from there.
            list_->rebuildItem(replaceHighlightById(highlights_, changed));
        }));
    streamSubscriptions_.push_back(context_.events.refreshWidget.subscribe([this](const QString& key) {
        if (key == kScreenKey) {
            refresh();
        }
    }));
}

// Runs once, from the constructor. It adds one label to countLabels_ per entry, in entry order,
// which renderCategories() relies on to pair them by index.
QWidget* HomeView::buildCategories() {
    auto* row = new QWidget(this);
    auto* flow = new ui::FlowLayout(row, ui::tokens::SpaceM, ui::tokens::SpaceM);
    for (const CategoryEntry& entry : entries_) {
        auto* card = new ui::Card(row);
        card->setFixedWidth(kCategoryCardWidth);
        card->setAccessibleName(entry.title);
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(card->contentMargins());
        inside->setSpacing(ui::tokens::SpaceXS);
        auto* icon = new QLabel(card);
        icon->setPixmap(
            ui::Icon::pixmap(entry.icon, 24, ui::color(ui::tokens::OnSurface), devicePixelRatioF()));
        inside->addWidget(icon);
        inside->addSpacing(ui::tokens::SpaceXS);
        inside->addWidget(new ui::TextLabel(entry.title, ui::TextRole::Title, card));
        auto* count = new ui::TextLabel(countText(entry.count), ui::TextRole::Small, card);
        countLabels_ << count;
        inside->addWidget(count);
        flow->addWidget(card);
    }
    return row;
}

void HomeView::renderCategories() {
    // Only the counts are rewritten; titles and icons are fixed when the cards are built. Both
    // lengths bound the index, so neither list is read past its end.
    for (int i = 0; i < entries_.size() && i < countLabels_.size(); ++i) {
        countLabels_[i]->setText(countText(entries_[i].count));
    }
}

void HomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event arrives each time the view is shown again; only the first one starts a load.
    if (firstFrameSeen_) {
        return;
    }
    firstFrameSeen_ = true;
    // A zero timer runs refresh() once control is back in the event loop, so showing the view does
    // not wait for it. With this as context, nothing runs if the view is destroyed first.
    QTimer::singleShot(0, this, &HomeView::refresh);
}

void HomeView::refresh() {
    review_->refresh();
    refreshTotals();
    refreshRecent();
}

void HomeView::refreshTotals() {
    if (!context_.backend.hasSession()) {
        totals_.clear();
        consoleLine(QStringLiteral("❌ User not logged in!"));
        // Without a session the counts go back to 0 instead of keeping the earlier ones, unlike
        // after a failed load.
        entries_ = categoryEntries(std::nullopt);
        renderCategories();
        return;
    }
    // A failed load keeps the counts shown; an answer overtaken by a newer request is dropped.
    totals_.start(context_.backend.getHighlightTotals()).then(this, [this](const HighlightTotals& totals) {
        entries_ = categoryEntries(totals);
        renderCategories();
    });
}

void HomeView::refreshRecent() {
    recent_->showLoading();
    if (!context_.backend.hasSession()) {
        // The empty answer goes through the same recentLoad_ as a real request, so it also
        // overtakes a load still running from before the session ended.
        recentLoad_.start(Pending<QList<Highlight>>::resolvedAfter(this, kNoSessionPauseMs, {}))
            .then(this, [this](const QList<Highlight>& highlights) { showRecent(highlights); });
        return;
    }
    // Today in the user's own calendar, taken when the load starts.
    const QString today = dateUTCToCalendarString(context_.clock.now().toLocal());
    recentLoad_.start(context_.backend.fetchHighlights(today))
        .then(
            this, [this](const QList<Highlight>& highlights) { showRecent(highlights); },
            [this](const RestError&) {
                // A failed load looks like an empty day.
                showRecent({});
            });
}

QList<HighlightCard*> HomeView::cards() const {
    QList<HighlightCard*> cards;
    // Only built cards are visited: with 40 highlights and 12 cards built, the result has 12. The
    // cast holds because showRecent() gives the list a builder that makes highlight cards.
    for (int i = 0; i < list_->builtCount(); ++i) {
        cards << static_cast<HighlightCard*>(list_->itemAt(i));
    }
    return cards;
}

void HomeView::showRecent(const QList<Highlight>& highlights) {
    // Stored before setItems() because the builder captures this, not the list passed in, and may
    // run later, when scrolling brings an index into view.
    highlights_ = highlights;
    list_->setItems(int(highlights_.size()),
                    [this](int index) { return HighlightCard::forList(context_, highlights_[index]); });
    if (highlights_.isEmpty()) {
        recent_->showEmpty();
    } else {
        recent_->showContent();
    }
}
