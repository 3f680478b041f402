#pragma once

#include "core/channel.h"
#include "core/entities.h"
#include "screens/highlights/highlight_card.h"
#include "screens/library/day_selection.h"
#include "screens/screen_context.h"
#include "service/latest.h"
#include "ui/date_picker.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <vector>

class QScrollArea;
namespace ui {
class Button;
class IconButton;
class LazyColumn;
class StateView;
} // namespace ui

// The Library's day list: the previous-day button, the selected day's date (which opens a date picker)
// and the next-day button over that day's highlights as cards. Every change of the day reloads, showing
// the spinner until the answer; only the newest request's answer is shown. An empty day, a failed
// request and a missing session all end in the empty state. Cards are built as the list scrolls to them. A
// highlight saved or deleted anywhere reloads the day shown; selecting the Library tab goes back to today.
class HighlightsList : public QWidget {
    Q_OBJECT
public:
    explicit HighlightsList(ScreenContext& context, QWidget* parent = nullptr);

    const DaySelection& selection() const { return day_; }
    // The date of the latest request sent, empty before the first.
    QString requestedDate() const { return requestedDate_; }

    void reload();
    // Tags and sources on the cards become links running `onLink` (from the next card built on).
    void setLinkAction(HighlightCard::LinkAction onLink);
    // Shows `changed` in place of the highlight with its id, rebuilding only that card; false when the day
    // does not hold it.
    bool replaceHighlight(const Highlight& changed);
    void stepDays(int days);
    void selectDay(const QDate& day);
    void showToday();
    // Opens the date picker (window-modal, returns at once); a day picked there becomes the selected day.
    ui::DatePickerDialog* openDatePicker();
    ui::DatePickerDialog* datePicker() const { return picker_; }

    ui::IconButton* previousDayButton() const { return previous_; }
    ui::IconButton* nextDayButton() const { return next_; }
    ui::Button* dateButton() const { return date_; }
    ui::StateView* stateView() const { return state_; }
    // The cards built so far, in list order.
    QList<HighlightCard*> cards() const;

    // As wide as the list may grow, so that a centring layout gives it all the room up to its maximum.
    QSize sizeHint() const override;

private:
    QWidget* buildCardList();
    void showHighlights(const QList<Highlight>& highlights);

    ScreenContext& context_;
    DaySelection day_;
    Latest<QList<Highlight>> load_;
    QString requestedDate_;
    ui::IconButton* previous_;
    ui::Button* date_;
    ui::IconButton* next_;
    ui::StateView* state_;
    QScrollArea* scroll_ = nullptr;
    ui::LazyColumn* column_ = nullptr;
    QList<Highlight> highlights_;
    HighlightCard::LinkAction onLink_;
    QPointer<ui::DatePickerDialog> picker_;
    std::vector<Subscription> subscriptions_;
};
