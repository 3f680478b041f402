#pragma once

#include "core/channel.h"
#include "core/entities.h"
#include "screens/screen_context.h"
#include "screens/summaries/summaries_filter.h"
#include "service/latest.h"
#include "ui/date_picker.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

class ProcessingPoll;
class SummaryCard;
namespace ui {
class Button;
class LazyColumn;
class StateView;
class TextField;
} // namespace ui

// The Summaries list: the period buttons and the range button, the search field, and the summaries of
// the chosen period and search as cards (built as they scroll into view).
//
// A full load (a period, a range, a search, the tab selected again, "Retry") shows the spinner over the
// list; a quiet reload (a summary requested, a summary still being written) does not. Loads may overlap:
// only the answer to the newest one is shown. A failed load shows the error with "Retry" and keeps the
// earlier list for the next answer. While a shown summary is still being written the list reloads
// quietly every few seconds, for a few minutes at most, and not while it is hidden. Signed out, nothing
// is requested and the list stays as it was (empty at first).
class SummarizationPage : public QWidget {
    Q_OBJECT
public:
    // How long typing must pause before the search is applied.
    static constexpr int SearchDebounceMs = 200;

    explicit SummarizationPage(ScreenContext& context, QWidget* parent = nullptr);

    const SummariesFilter& filter() const { return filter_; }
    const QList<Summary>& summaries() const { return summaries_; }

    void fullLoad();
    void quietReload();
    void selectPeriod(SummaryPeriod period);
    void selectRange(const QDate& first, const QDate& last);
    // Opens the range picker (window-modal, returns at once); a confirmed range is selected.
    ui::DateRangePickerDialog* openRangePicker();
    ui::DateRangePickerDialog* rangePicker() const { return picker_; }

    ui::Button* periodButton(SummaryPeriod period) const;
    ui::Button* rangeButton() const { return range_; }
    ui::TextField* searchField() const { return search_; }
    ui::StateView* stateView() const { return state_; }
    ui::LazyColumn* column() const { return column_; }
    // The cards built so far, in list order.
    QList<SummaryCard*> cards() const;
    ProcessingPoll* poll() const { return poll_; }
    const QTimer& searchDebounce() const { return debounce_; }

    QSize sizeHint() const override;

private:
    enum class Load { Full, Quiet };

    void load(Load kind);
    void showSummaries(const QList<Summary>& summaries);
    void showFilter();
    QWidget* buildFilterSection();

    ScreenContext& context_;
    SummariesFilter filter_;
    QList<Summary> summaries_;
    Latest<QList<Summary>> load_;
    std::vector<ui::Button*> periods_;
    ui::Button* range_ = nullptr;
    ui::TextField* search_ = nullptr;
    ui::StateView* state_ = nullptr;
    ui::LazyColumn* column_ = nullptr;
    ProcessingPoll* poll_ = nullptr;
    QTimer debounce_;
    QString typed_;
    QPointer<ui::DateRangePickerDialog> picker_;
    std::vector<Subscription> subscriptions_;
};
