#pragma once

#include "core/daily_review.h"
#include "screens/screen_context.h"
#include "service/latest.h"
#include "ui/card.h"

namespace ui {
class Button;
class TextLabel;
} // namespace ui

// Home's "Daily Review" card: how many of today's review are left ("3 of 5 left today") with "Start
// review" or "Continue review", which opens the review screen over the window; "You're done for today."
// once all are answered; and, while the user has no highlight from an earlier day, that the review
// starts once there is one. It loads when asked (Home's refreshes) and again when the review screen
// closes. A failed load says so and offers "Retry"; without a session the card hides and asks nothing.
class DailyReviewCard : public ui::Card {
    Q_OBJECT
public:
    enum class Shows { Loading, Failed, Empty, Left, Done };

    explicit DailyReviewCard(ScreenContext& context, QWidget* parent = nullptr);

    void refresh();

    Shows shows() const { return shows_; }
    ui::TextLabel* statusLabel() const { return status_; }
    ui::Button* button() const { return button_; }

private:
    void show(const DailyReview& review);
    void buttonPressed();

    ScreenContext& context_;
    Shows shows_ = Shows::Loading;
    ui::TextLabel* status_ = nullptr;
    ui::Button* button_ = nullptr;
    Latest<DailyReview> load_;
};
