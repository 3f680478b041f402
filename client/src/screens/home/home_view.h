#pragma once

#include "core/app_events.h"
#include "screens/home/category_totals.h"
#include "screens/screen_context.h"
#include "service/latest.h"

#include <QList>
#include <QWidget>
#include <vector>

class DailyReviewCard;
class HighlightCard;
namespace ui {
class FlowLayout;
class LazyColumn;
class StateView;
class TextLabel;
} // namespace ui

// Home's content: the "Daily Review" card, then "AI Suggested Categories" with one card per category
// group and its number of highlights, then "Recent Highlights", today's highlights as cards (or the empty
// state). All three load after the first frame, again when the Home tab is selected and whenever highlights
// change; of overlapping loads only the one started last is shown; cards are built as the window scrolls to
// them. Without a session nothing is requested: the counts are 0 and, after a short pause, the empty state
// shows.
class HomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNoSessionPauseMs = 200;

    explicit HomeView(ScreenContext& context, QWidget* parent = nullptr);

    void refresh();

    const QList<CategoryEntry>& entries() const { return entries_; }
    QList<ui::TextLabel*> countLabels() const { return countLabels_; }
    ui::StateView* recentView() const { return recent_; }
    DailyReviewCard* reviewCard() const { return review_; }
    // The cards built so far, in list order.
    QList<HighlightCard*> cards() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildCategories();
    void renderCategories();
    void refreshTotals();
    void refreshRecent();
    void showRecent(const QList<Highlight>& highlights);

    ScreenContext& context_;
    std::vector<Subscription> streamSubscriptions_;
    QList<CategoryEntry> entries_;
    QList<ui::TextLabel*> countLabels_;
    DailyReviewCard* review_ = nullptr;
    ui::StateView* recent_ = nullptr;
    ui::LazyColumn* list_ = nullptr;
    QList<Highlight> highlights_;
    Latest<HighlightTotals> totals_;
    Latest<QList<Highlight>> recentLoad_;
    bool firstFrameSeen_ = false;
};
