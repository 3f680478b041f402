/*
 * Shows the summaries that match a filter and keeps the list current. The period buttons, range
 * picker, debounced search and tab selection change filter_ and then call fullLoad(), which shows
 * the loading state and begins a new poll watch; a summaryUpdate event or a due poll calls
 * quietReload(), which leaves the shown state alone until the answer. Both meet in load(), whose
 * answer goes through showSummaries() to the column, the state view and back to the poll. The
 * filter has to be changed before the load, which reads it at the start.
 */
#include "screens/summaries/summarization_page.h"

#include "core/clock.h"
#include "core/console_line.h"
#include "core/helper_date.h"
#include "screens/summaries/empty_summaries_list_container.h"
#include "screens/summaries/processing_poll.h"
#include "screens/summaries/summary_card.h"
#include "service/backend.h"
#include "service/user_message.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/flow_layout.h"
#include "ui/lazy_column.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// How long a signed-out load takes before it ends.
constexpr int kSignedOutDelayMs = 200;
const QString kScreenKey = QStringLiteral("SummarizationScreen");
constexpr SummaryPeriod kPeriodButtons[] = {SummaryPeriod::Today, SummaryPeriod::LastSevenDays,
                                            SummaryPeriod::MonthlyInsights};

// Takes the day in local time: formatted as "yyyy-MM-dd" and read back as an ISO date, the time of
// day drops out.
QDate localToday(const Clock& clock) {
    return QDate::fromString(dateUTCToCalendarString(clock.now().toLocal()), Qt::ISODate);
}

} // namespace

SummarizationPage::SummarizationPage(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , state_(new ui::StateView(this))
    , poll_(new ProcessingPoll(this, context.clock)) {
    setMinimumWidth(ui::tokens::ContentMinWidth);
    setMaximumWidth(ui::tokens::ContentMaxWidth);

    search_ = new ui::TextField(ui::TextField::Variant::Outlined, this);
    search_->setPrefixIcon(QStringLiteral("search"));
    search_->setHint(tr("Search summaries..."));
    search_->setAccessibleLabel(tr("Search summaries"));
    // Each change restarts the single-shot timer, so a burst of typing ends in one load with the
    // last text.
    debounce_.setSingleShot(true);
    debounce_.setTimerType(Qt::PreciseTimer);
    debounce_.setInterval(SearchDebounceMs);
    connect(search_, &ui::TextField::textChanged, this, [this](const QString& text) {
        typed_ = text;
        debounce_.start();
    });
    connect(&debounce_, &QTimer::timeout, this, [this] {
        filter_.applySearch(typed_);
        fullLoad();
    });

    // One scrolling column for the page's life: reloads replace its cards, not the scroll position.
    auto* cards = new QWidget;
    auto* cardsColumn = new QVBoxLayout(cards);
    cardsColumn->setContentsMargins(0, ui::tokens::SpaceXS, 0, ui::tokens::SpaceL);
    column_ = new ui::LazyColumn(cards);
    column_->setSpacing(ui::tokens::SpaceM);
    cardsColumn->addWidget(column_);
    cardsColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(cards);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    state_->setContent(scroll);
    state_->setEmptyView(new EmptySummariesListContainer);
    state_->setKeepContentWhileLoading(true);
    connect(state_, &ui::StateView::retryRequested, this, &SummarizationPage::fullLoad);
    connect(poll_, &ProcessingPoll::due, this, &SummarizationPage::quietReload);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(ui::tokens::SpaceL, ui::tokens::SpaceL, ui::tokens::SpaceL, 0);
    column->setSpacing(ui::tokens::SpaceM);
    column->addWidget(buildFilterSection());
    column->addWidget(search_);
    column->addWidget(state_, 1);

    // A new summary gets a full watch of its own; without the restart a deadline already passed
    // would keep the poll from starting again.
    subscriptions_.push_back(context_.events.summaryUpdate.subscribe([this] {
        poll_->restart();
        quietReload();
    }));
    subscriptions_.push_back(context_.events.refreshWidget.subscribe([this](const QString& key) {
        if (key != kScreenKey)
            return;
        // A search still waiting in the timer would otherwise be applied after the reset and undo
        // it.
        debounce_.stop();
        filter_.resetForTabSelection();
        showFilter();
        fullLoad();
    }));
    showFilter();
    fullLoad();
}

QWidget* SummarizationPage::buildFilterSection() {
    auto* section = new QWidget(this);
    auto* flow = new ui::FlowLayout(section, ui::tokens::SpaceS, ui::tokens::SpaceS);
    flow->setContentsMargins(0, 0, 0, 0);
    // periods_ gets its buttons in the order of kPeriodButtons; showFilter() and periodButton()
    // rely on the shared index.
    for (const SummaryPeriod period : kPeriodButtons) {
        auto* button = new ui::Button(periodLabel(period), ui::ButtonKind::OutlinedPill, section);
        button->setAccessibleName(periodLabel(period));
        connect(button, &QAbstractButton::clicked, this, [this, period] { selectPeriod(period); });
        periods_.push_back(button);
        flow->addWidget(button);
    }
    range_ = new ui::Button(QString(), ui::ButtonKind::OutlinedPill, section);
    range_->setIconName(QStringLiteral("calendar_today"));
    range_->setAccessibleDescription(tr("Choose a range of days"));
    connect(range_, &QAbstractButton::clicked, this, [this] { openRangePicker(); });
    flow->addWidget(range_);
    return section;
}

// Redraws the filter row from filter_ alone. After a tab selection the range button can still name
// the picked days while Today is the filled one.
void SummarizationPage::showFilter() {
    for (size_t i = 0; i < periods_.size(); ++i)
        periods_[i]->setKind(kPeriodButtons[i] == filter_.period() ? ui::ButtonKind::FilledPill
                                                                   : ui::ButtonKind::OutlinedPill);
    range_->setKind(filter_.period() == SummaryPeriod::CustomRange ? ui::ButtonKind::FilledPill
                                                                   : ui::ButtonKind::OutlinedPill);
    range_->setText(filter_.rangeButtonLabel());
    range_->setAccessibleName(filter_.rangeButtonLabel());
}

ui::Button* SummarizationPage::periodButton(SummaryPeriod period) const {
    for (size_t i = 0; i < periods_.size(); ++i)
        if (kPeriodButtons[i] == period)
            return periods_[i];
    return period == SummaryPeriod::CustomRange ? range_ : nullptr;
}

void SummarizationPage::selectPeriod(SummaryPeriod period) {
    filter_.selectPeriod(period);
    showFilter();
    fullLoad();
}

void SummarizationPage::selectRange(const QDate& first, const QDate& last) {
    filter_.selectRange(first, last);
    showFilter();
    fullLoad();
}

ui::DateRangePickerDialog* SummarizationPage::openRangePicker() {
    // Both days come from the same stored range, so once customRange() is set the two optionals
    // hold values; without a range the picker opens unmarked.
    std::optional<ui::DateRange> marked;
    if (filter_.customRange())
        marked = ui::DateRange{*filter_.rangeFirstDay(), *filter_.rangeLastDay()};
    picker_ = new ui::DateRangePickerDialog(QDate(2000, 1, 1), localToday(context_.clock), marked, window());
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    picker_->setWindowModality(Qt::WindowModal);
    connect(picker_, &QDialog::accepted, this, [this, picker = picker_] {
        if (const auto range = picker->selectedRange())
            selectRange(range->start, range->end);
    });
    picker_->open();
    return picker_;
}

void SummarizationPage::fullLoad() {
    load(Load::Full);
}

void SummarizationPage::quietReload() {
    load(Load::Quiet);
}

void SummarizationPage::load(Load kind) {
    if (!context_.backend.hasSession()) {
        // Signed out, a quiet reload has nothing to fetch and leaves the page as it is; a full one
        // shows the loading state for 200 ms and then the last loaded list again, which may be
        // empty.
        if (kind == Load::Quiet)
            return;
        state_->showLoading();
        load_.start(Pending<QList<Summary>>::resolvedAfter(this, kSignedOutDelayMs, summaries_))
            .then(this, [this](const QList<Summary>& summaries) {
                consoleLine(QStringLiteral("❌ User not logged in!"));
                showSummaries(summaries);
            });
        return;
    }
    // A full load allows the poll a new span. Quiet ones must not, since each poll answer would
    // push the deadline back and a summary that never finishes would be asked for without end.
    if (kind == Load::Full) {
        state_->showLoading();
        poll_->restart();
    }
    const SummaryDates dates = filter_.dates(context_.clock.now());
    load_.start(context_.backend.fetchSummaries(dates.fromDate, filter_.searchQuery(), dates.toDate))
        .then(
            this,
            [this](const QList<Summary>& summaries) {
                summaries_ = summaries;
                showSummaries(summaries_);
            },
            [this](const RestError& error) {
                // Ends the asking after a failure; a retry goes through fullLoad() and starts a
                // new watch.
                poll_->stop();
                state_->showError(error.isSendingError() ? userMessage(error)
                                                         : tr("Failed to load summaries."));
            });
}

void SummarizationPage::showSummaries(const QList<Summary>& summaries) {
    // The factory holds its own copy of the list, so its indexes stay valid even if the column
    // calls it after summaries_ has been replaced.
    column_->setItems(int(summaries.size()), [this, summaries](int index) -> QWidget* {
        return SummaryCard::forList(context_, summaries[index]);
    });
    if (summaries.isEmpty())
        state_->showEmpty();
    else
        state_->showContent();
    // One unprocessed summary among many is enough to keep polling; an empty list gives false and
    // stops the timer. This has to run after a poll's answer, since the poll stopped itself before
    // asking.
    const bool writing =
        std::any_of(summaries.begin(), summaries.end(), [](const Summary& s) { return !s.processed; });
    poll_->update(writing);
}

// Entries the column returns as null or as another type are skipped, so the list can be shorter
// than count() and positions need not match.
QList<SummaryCard*> SummarizationPage::cards() const {
    QList<SummaryCard*> built;
    for (int i = 0; i < column_->count(); ++i)
        if (auto* card = qobject_cast<SummaryCard*>(column_->itemAt(i)))
            built << card;
    return built;
}

QSize SummarizationPage::sizeHint() const {
    return QSize(ui::tokens::ContentMaxWidth, QWidget::sizeHint().height());
}
