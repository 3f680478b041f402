#pragma once

#include "screens/highlights/time_ago_widget.h"
#include "screens/review/review_session.h"
#include "screens/screen_context.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <memory>

class QShortcut;
class ReviewView;
namespace ui {
class Button;
class Card;
class StateView;
class TextLabel;
} // namespace ui

// The Daily Review, opened over the window from Home: an app bar titled "Daily Review" with the way back,
// over the review itself once a session exists (signed out, the sign-in paywall stands in).
class ReviewScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReviewScreen(ScreenContext& context, QWidget* parent = nullptr);

    // Null until a session exists.
    ReviewView* view() const { return view_; }

private:
    ScreenContext& context_;
    QPointer<ReviewView> view_;
};

// The review's body: "2 of 5", one highlight in large type with its source, comment, tags and age, and
// the buttons "Soon", "Later", "Eventually", "Discard" and "Favourite" (reading "Unfavourite" once marked)
// and "Next", each with its key (1, 2, 3, D, F; Space or Right for Next). The keys are window shortcuts
// while the screen shows, so they work wherever the focus is, and Space never presses a focused button
// instead of going on. The buttons stay enabled while an answer is under way (disabling them would throw
// the focus out of the screen); the session ignores what comes meanwhile. A failed answer shows on the
// window's message bar and in a line under the buttons, and the answer can be given again; at the end "You're
// done for today." with a button back. The logic is ReviewSession's; this class only shows it.
class ReviewView : public QWidget {
    Q_OBJECT
public:
    explicit ReviewView(ScreenContext& context, QWidget* parent = nullptr);

    ReviewSession& session() { return session_; }
    ui::StateView* stateView() const { return state_; }
    ui::TextLabel* progressLabel() const { return progress_; }
    ui::TextLabel* contentLabel() const { return content_; }
    ui::TextLabel* sourceLabel() const { return source_; }
    ui::TextLabel* commentLabel() const { return comment_; }
    ui::TextLabel* tagsLabel() const { return tags_; }
    ui::TextLabel* ageLabel() const { return age_; }
    ui::TextLabel* failureLabel() const { return failure_; }
    ui::TextLabel* doneLabel() const { return done_; }
    ui::Button* button(ReviewCommand command) const { return buttons_.value(command); }
    ui::Button* backButton() const { return back_; }
    // The highlight part and the done part of the content; one of them is visible.
    QWidget* highlightPage() const { return highlightPage_; }
    QWidget* donePage() const { return donePage_; }

private:
    QWidget* buildHighlightPage();
    QWidget* buildDonePage();
    void addButton(QLayout* row, ReviewCommand command, const QString& text, const QString& key);
    void addShortcuts();
    void render();
    void showHighlight(const Highlight& highlight);

    ScreenContext& context_;
    ReviewSession session_;
    ui::StateView* state_ = nullptr;
    QWidget* highlightPage_ = nullptr;
    QWidget* donePage_ = nullptr;
    ui::TextLabel* progress_ = nullptr;
    ui::TextLabel* content_ = nullptr;
    ui::TextLabel* source_ = nullptr;
    ui::TextLabel* comment_ = nullptr;
    ui::TextLabel* tags_ = nullptr;
    ui::TextLabel* age_ = nullptr;
    ui::TextLabel* failure_ = nullptr;
    ui::TextLabel* done_ = nullptr;
    QMap<ReviewCommand, ui::Button*> buttons_;
    ui::Button* back_ = nullptr;
    QList<QShortcut*> shortcuts_;
    std::unique_ptr<TimeAgoWidget> ageClock_;
};
