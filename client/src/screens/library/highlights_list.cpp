/*
 * Shows the highlight cards of one local calendar day, with arrows and a date picker to change it.
 * Each change of day updates day_ and then calls reload(), which sets the label, shows the spinner
 * and starts a load. Its answer ends in showHighlights(), and a failed or signed-out load ends
 * there too, with an empty list. Two event channels also lead to reload(), one of them after going
 * back to today.
 */
#include "screens/library/highlights_list.h"

#include "core/clock.h"
#include "core/console_line.h"
#include "screens/highlights/highlight_card.h"
#include "screens/highlights/highlight_card_column.h"
#include "screens/library/empty_highlights_list_container.h"
#include "service/backend.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/icon_button.h"
#include "ui/lazy_column.h"
#include "ui/state_view.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace {

// How long a signed-out load takes before it shows the empty day.
constexpr int kSignedOutDelayMs = 200;
const QString kScreenKey = QStringLiteral("LibraryHighlightsScreen");

// Goes through DaySelection so that "today" is the local date of the app's own clock.
QDate localToday(const Clock& clock) {
    return DaySelection(clock.now()).day();
}

} // namespace

HighlightsList::HighlightsList(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , day_(context.clock.now())
    , previous_(new ui::IconButton(QStringLiteral("chevron_left"), tr("Previous day"), this))
    , date_(new ui::Button(QString(), ui::ButtonKind::Text, this))
    , next_(new ui::IconButton(QStringLiteral("chevron_right"), tr("Next day"), this))
    , state_(new ui::StateView(this)) {
    setMinimumWidth(ui::tokens::ContentMinWidth);
    setMaximumWidth(ui::tokens::ContentMaxWidth);
    previous_->setAccessibleName(tr("Previous day"));
    next_->setAccessibleName(tr("Next day"));
    date_->setAccessibleDescription(tr("Choose a day"));
    ui::ButtonStyle dateStyle = ui::ButtonStyle::defaults(ui::ButtonKind::Text);
    dateStyle.textSize = ui::tokens::TextTitle;
    date_->setButtonStyle(dateStyle);
    state_->setEmptyView(new EmptyHighlightsListContainer);
    // buildCardList() also sets scroll_ and column_, which showHighlights() uses, so it must run
    // before the first reload().
    state_->setContent(buildCardList());

    connect(previous_, &QAbstractButton::clicked, this, [this] { stepDays(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { stepDays(1); });
    connect(date_, &QAbstractButton::clicked, this, [this] { openDatePicker(); });

    auto* dayRow = new QHBoxLayout;
    dayRow->setSpacing(ui::tokens::SpaceS);
    dayRow->addStretch(1);
    dayRow->addWidget(previous_);
    dayRow->addWidget(date_);
    dayRow->addWidget(next_);
    dayRow->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, ui::tokens::SpaceS, 0, 0);
    column->setSpacing(ui::tokens::SpaceS);
    column->addLayout(dayRow);
    column->addWidget(state_, 1);

    subscriptions_.push_back(context_.events.highlightUpdate.subscribe([this] { reload(); }));
    subscriptions_.push_back(context_.events.refreshWidget.subscribe([this](const QString& key) {
        if (key == kScreenKey) {
            showToday();
        }
    }));
    reload();
}

void HighlightsList::reload() {
    const QString date = day_.dateText();
    date_->setText(date);
    date_->setAccessibleName(date);
    state_->showLoading();
    if (!context_.backend.hasSession()) {
        consoleLine(QStringLiteral("❌ User not logged in!"));
        // Signed out, an empty list arrives after 200 ms by the same route as a real answer, so
        // the spinner shows briefly first.
        load_.start(Pending<QList<Highlight>>::resolvedAfter(this, kSignedOutDelayMs, {}))
            .then(this, [this](const QList<Highlight>& highlights) { showHighlights(highlights); });
        return;
    }
    requestedDate_ = date;
    // An error is shown as a day without highlights, with no message of its own.
    load_.start(context_.backend.fetchHighlights(date))
        .then(
            this, [this](const QList<Highlight>& highlights) { showHighlights(highlights); },
            [this](const RestError&) { showHighlights({}); });
}

// Cards take the action when they are built, so those already built keep the earlier one.
void HighlightsList::setLinkAction(HighlightCard::LinkAction onLink) {
    onLink_ = std::move(onLink);
}

bool HighlightsList::replaceHighlight(const Highlight& changed) {
    // The list changes first because the rebuilt card reads its highlight from it by index. A
    // negative index means this day does not hold the highlight.
    const int index = replaceHighlightById(highlights_, changed);
    column_->rebuildItem(index);
    return index >= 0;
}

void HighlightsList::stepDays(int days) {
    day_.stepDays(days);
    reload();
}

void HighlightsList::selectDay(const QDate& day) {
    day_.selectDay(day);
    reload();
}

void HighlightsList::showToday() {
    // The clock is read again, since the day may have changed since the list was made.
    day_.select(context_.clock.now());
    reload();
}

ui::DatePickerDialog* HighlightsList::openDatePicker() {
    const QDate first = DaySelection::firstPickableDay();
    const QDate last = localToday(context_.clock);
    // The arrows can step past today but the picker ends there: with tomorrow selected it opens on
    // today.
    picker_ = new ui::DatePickerDialog(DaySelection::pickerStartDay(day_.day(), first, last), first, last,
                                       window());
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    picker_->setWindowModality(Qt::WindowModal);
    // The dialog is captured by value, so the day comes from the one accepted even if picker_ has
    // since moved to another. open() returns at once; the choice arrives here later.
    connect(picker_, &QDialog::accepted, this,
            [this, picker = picker_] { selectDay(picker->selectedDate()); });
    picker_->open();
    return picker_;
}

// During a reload the column still holds the previous day's cards, so cards count only while the
// content is shown.
QList<HighlightCard*> HighlightsList::cards() const {
    if (state_->state() != ui::StateView::State::Content) {
        return {};
    }
    return builtHighlightCards(*column_);
}

QSize HighlightsList::sizeHint() const {
    return QSize(ui::tokens::ContentMaxWidth, QWidget::sizeHint().height());
}

QWidget* HighlightsList::buildCardList() {
    const HighlightCardColumn list = buildHighlightCardColumn();
    scroll_ = list.scroll;
    column_ = list.column;
    return scroll_;
}

void HighlightsList::showHighlights(const QList<Highlight>& highlights) {
    // Stored before setItems(), whose builder looks highlights up here by index, also for cards
    // built later. An empty list is passed on as well, which replaces the previous day's items.
    highlights_ = highlights;
    scroll_->verticalScrollBar()->setValue(0);
    column_->setItems(int(highlights_.size()), [this](int index) {
        return HighlightCard::forList(context_, highlights_[index], nullptr, onLink_);
    });
    if (highlights_.isEmpty()) {
        state_->showEmpty();
    } else {
        state_->showContent();
    }
}
