/*
 * Shows how today's review stands, with one button whose meaning follows shows_. Construction
 * loads nothing; refresh() asks the backend, and its answer goes to show() or puts the card in the
 * failed state. buttonPressed() then either loads again or opens the review screen, whose
 * destruction leads back to refresh().
 */
#include "screens/home/daily_review_card.h"

#include "screens/review/review_screen.h"
#include "screens/review/review_session.h"
#include "ui/button.h"
#include "ui/navigation.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QVBoxLayout>

DailyReviewCard::DailyReviewCard(ScreenContext& context, QWidget* parent)
    : ui::Card(parent)
    , context_(context) {
    setAccessibleName(tr("Daily Review"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(ui::tokens::SpaceS);
    column->addWidget(new ui::TextLabel(tr("Daily Review"), ui::TextRole::Title, this));
    status_ = new ui::TextLabel({}, ui::TextRole::Secondary, this);
    status_->setWordWrap(true);
    column->addWidget(status_);
    button_ = new ui::Button(tr("Start review"), ui::ButtonKind::FilledPill, this);
    column->addWidget(button_, 0, Qt::AlignLeft);
    connect(button_, &QAbstractButton::clicked, this, &DailyReviewCard::buttonPressed);
    button_->setVisible(false);
    setVisible(context_.backend.hasSession());
}

void DailyReviewCard::refresh() {
    if (!context_.backend.hasSession()) {
        load_.clear();
        setVisible(false);
        return;
    }
    setVisible(true);
    // Only a failure is wiped before the new load, so the old error and its Retry button do not
    // stand beside a load under way.
    if (shows_ == Shows::Failed) {
        shows_ = Shows::Loading;
        status_->setText({});
        button_->setVisible(false);
    }
    // What the card shows stays until the answer replaces it, so a reload does not flicker.
    load_.start(context_.backend.fetchReview(context_.timeZone.id()))
        .then(
            this, [this](const DailyReview& review) { show(review); },
            [this](const RestError&) {
                // Besides choosing the message, this state makes the next press of the button
                // reload instead of opening the review.
                shows_ = Shows::Failed;
                status_->setText(tr("Today's review could not be loaded."));
                button_->setText(tr("Retry"));
                button_->setAccessibleName(button_->text());
                button_->setVisible(true);
            });
}

void DailyReviewCard::show(const DailyReview& review) {
    const int left = review.leftCount();
    // Tested before the count left, so a review without highlights shows the empty text and not
    // the done text, even with 0 left.
    if (review.highlights.isEmpty()) {
        shows_ = Shows::Empty;
        status_->setText(reviewEmptyText());
    } else if (left == 0) {
        shows_ = Shows::Done;
        status_->setText(reviewDoneText());
    } else {
        shows_ = Shows::Left;
        // With 3 left of five highlights this reads "3 of 5 left today"; one or more done turns
        // the button to "Continue review".
        status_->setText(tr("%1 of %2 left today").arg(left).arg(review.highlights.size()));
        button_->setText(review.done.isEmpty() ? tr("Start review") : tr("Continue review"));
    }
    status_->setAccessibleName(status_->text());
    button_->setAccessibleName(button_->text());
    // When empty or done, the button is hidden and keeps its former text.
    button_->setVisible(shows_ == Shows::Left);
}

void DailyReviewCard::buttonPressed() {
    if (shows_ == Shows::Failed) {
        refresh();
        return;
    }
    // Each press builds a new screen. The card is the receiver of its destroyed signal, so a
    // screen that outlives the card calls nothing.
    auto* screen = new ReviewScreen(context_);
    // What was answered there shows here once the reader is back.
    connect(screen, &QObject::destroyed, this, &DailyReviewCard::refresh);
    navigation::openOverWindow(this, screen);
}
