/*
 * Shows the daily review one highlight at a time and passes the answers on. ReviewScreen is the
 * frame and ReviewView the content, built around a ReviewSession that owns the progress. Buttons
 * and keys both end in session_.run(); the session answers with changed, and render() then redraws
 * everything from the session's state, so the widgets hold no review state themselves. A changed
 * favourite also goes out on the shared highlightChanged event, which the Library's screen listens
 * to.
 */
#include "screens/review/review_screen.h"

#include "screens/session/sign_in_paywall.h"
#include "service/user_message.h"
#include "ui/app_bar.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/flow_layout.h"
#include "ui/message_bar.h"
#include "ui/navigation.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QShortcut>
#include <QVBoxLayout>

ReviewScreen::ReviewScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context) {
    setAccessibleName(tr("Daily Review"));
    // The view is made inside the callback rather than here because its constructor already starts
    // loading the review. It gets no parent at that point; it is handed to the frame.
    frameGuardedScreen(*this, context, tr("Daily Review"), [this] {
        view_ = new ReviewView(context_);
        return view_.data();
    });
}

ReviewView::ReviewView(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , session_(context.backend, context.timeZone)
    , state_(new ui::StateView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(state_);
    state_->setEmptyText(reviewEmptyText());
    auto* content = new QWidget;
    auto* pages = new QVBoxLayout(content);
    pages->setContentsMargins(ui::tokens::SpaceL, ui::tokens::SpaceL, ui::tokens::SpaceL, ui::tokens::SpaceL);
    // Both pages sit in one layout and render() shows one of them at a time; the stretch below
    // keeps the visible one at the top.
    pages->addWidget(buildHighlightPage());
    pages->addWidget(buildDonePage());
    pages->addStretch(1);
    state_->setContent(content);
    addShortcuts();

    connect(state_, &ui::StateView::retryRequested, &session_, &ReviewSession::load);
    connect(&session_, &ReviewSession::changed, this, &ReviewView::render);
    // Home's and the Library's cards show the mark without loading again.
    connect(&session_, &ReviewSession::favouriteChanged, this,
            [this](const Highlight& highlight) { context_.events.highlightChanged.add(highlight); });
    // The message bar carries the reason for the failure, while the line under the buttons, set by
    // render(), stays as long as the state is SendFailed.
    connect(&session_, &ReviewSession::answerFailed, this, [this](const RestError& error) {
        ui::MessageBar::show(this, userMessage(error), ui::MessageKind::Error);
    });
    // Loading comes last: the session's changed signal leads to render(), which needs the labels,
    // buttons, shortcuts and connections made above.
    session_.load();
}

// Builds the page once with empty labels; showHighlight() refills them for each highlight. The
// accessible description set here says what kind of text a label holds, and the accessible name
// set later carries the text itself.
QWidget* ReviewView::buildHighlightPage() {
    highlightPage_ = new QWidget;
    auto* column = new QVBoxLayout(highlightPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ui::tokens::SpaceM);
    progress_ = new ui::TextLabel({}, ui::TextRole::Secondary, highlightPage_);
    column->addWidget(progress_);

    auto* card = new ui::Card(highlightPage_);
    card->setAccessibleName(tr("Highlight"));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(card->contentMargins());
    inside->setSpacing(ui::tokens::SpaceM);
    content_ = new ui::TextLabel({}, ui::TextRole::Headline, card);
    content_->setWordWrap(true);
    content_->setSelectable(true);
    inside->addWidget(content_);
    comment_ = new ui::TextLabel({}, ui::TextRole::Note, card);
    comment_->setWordWrap(true);
    comment_->setAccessibleDescription(tr("Comment"));
    inside->addWidget(comment_);
    tags_ = new ui::TextLabel({}, ui::TextRole::Small, card);
    tags_->setWordWrap(true);
    tags_->setAccessibleDescription(tr("Tags"));
    inside->addWidget(tags_);
    auto* footer = new QHBoxLayout;
    source_ = new ui::TextLabel({}, ui::TextRole::Small, card);
    source_->setWordWrap(true);
    source_->setAccessibleDescription(tr("Source"));
    // The source takes the spare width and wraps within it, while the age keeps its own width in
    // the lower right corner.
    footer->addWidget(source_, 1);
    age_ = new ui::TextLabel({}, ui::TextRole::Small, card);
    age_->setAccessibleDescription(tr("Age"));
    footer->addWidget(age_, 0, Qt::AlignRight | Qt::AlignBottom);
    inside->addLayout(footer);
    column->addWidget(card);

    auto* row = new QWidget(highlightPage_);
    auto* flow = new ui::FlowLayout(row, ui::tokens::SpaceS, ui::tokens::SpaceS);
    flow->setContentsMargins(0, 0, 0, 0);
    // The key given here is only text for the tooltip and the screen reader. The working keys are
    // bound in addShortcuts() and mapped by reviewCommandForKey(), so a changed key has to be
    // changed in those places as well.
    addButton(flow, ReviewCommand::Soon, tr("Soon"), QStringLiteral("1"));
    addButton(flow, ReviewCommand::Later, tr("Later"), QStringLiteral("2"));
    addButton(flow, ReviewCommand::Eventually, tr("Eventually"), QStringLiteral("3"));
    addButton(flow, ReviewCommand::Discard, tr("Discard"), QStringLiteral("D"));
    addButton(flow, ReviewCommand::ToggleFavourite, tr("Favourite"), QStringLiteral("F"));
    addButton(flow, ReviewCommand::Next, tr("Next"), tr("Space"));
    column->addWidget(row);

    failure_ = new ui::TextLabel(tr("Your answer was not sent. Give it again."), ui::TextRole::Secondary,
                                 highlightPage_);
    failure_->setWordWrap(true);
    failure_->setVisible(false);
    column->addWidget(failure_);
    return highlightPage_;
}

QWidget* ReviewView::buildDonePage() {
    donePage_ = new QWidget;
    auto* column = new QVBoxLayout(donePage_);
    column->setContentsMargins(0, ui::tokens::SpaceL, 0, 0);
    column->setSpacing(ui::tokens::SpaceM);
    done_ = new ui::TextLabel(reviewDoneText(), ui::TextRole::Headline, donePage_);
    done_->setAlignment(Qt::AlignHCenter);
    column->addWidget(done_);
    back_ = new ui::Button(tr("Back to Home"), ui::ButtonKind::FilledPill, donePage_);
    back_->setAccessibleName(tr("Back to Home"));
    connect(back_, &QAbstractButton::clicked, this, [this] { navigation::closeScreen(this); });
    column->addWidget(back_, 0, Qt::AlignHCenter);
    // Hidden from the start, since the first highlight may be a while in coming; render() shows it
    // once the session is Done.
    donePage_->setVisible(false);
    return donePage_;
}

// Needs highlightPage_ to exist, as it becomes the button's parent. For Soon with key 1 the
// tooltip reads "Soon (1)" and the description "Key 1".
void ReviewView::addButton(QLayout* row, ReviewCommand command, const QString& text, const QString& key) {
    auto* button = new ui::Button(text, ui::ButtonKind::OutlinedPill, highlightPage_);
    button->setAccessibleName(text);
    button->setToolTip(tr("%1 (%2)").arg(text, key));
    button->setAccessibleDescription(tr("Key %1").arg(key));
    connect(button, &QAbstractButton::clicked, this, [this, command] { session_.run(command); });
    // Kept by command so that render() can focus Soon and showHighlight() can relabel the
    // favourite button.
    buttons_.insert(command, button);
    row->addWidget(button);
}

void ReviewView::addShortcuts() {
    for (const int key : {int(Qt::Key_1), int(Qt::Key_2), int(Qt::Key_3), int(Qt::Key_D), int(Qt::Key_F),
                          int(Qt::Key_Space), int(Qt::Key_Right)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Remembered so that render() can switch the keys off together when no highlight is shown.
        shortcuts_ << shortcut;
        // Window-wide, so that they work with the focus in the app bar too; a screen opened over this one
        // hides it, and a hidden screen's shortcuts do not fire.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] {
            // A key that maps to no command does nothing.
            if (const auto command = reviewCommandForKey(key, Qt::NoModifier)) {
                session_.run(*command);
            }
        });
    }
}

void ReviewView::render() {
    using State = ReviewSession::State;
    // Only a shown highlight has keys; otherwise Space presses the focused button (Retry, the way back).
    const State now = session_.state();
    // The keys stay on while an answer is being sent and after it failed, because the highlight is
    // still on the page and the answer can be given again.
    const bool answering = now == State::Showing || now == State::Sending || now == State::SendFailed;
    for (QShortcut* shortcut : std::as_const(shortcuts_)) {
        shortcut->setEnabled(answering);
    }
    switch (session_.state()) {
    case State::Loading:
        state_->showLoading();
        return;
    case State::LoadFailed:
        state_->showError(tr("Failed to load the review."));
        return;
    case State::Empty:
        state_->showEmpty();
        return;
    case State::Done:
        highlightPage_->setVisible(false);
        donePage_->setVisible(true);
        state_->showContent();
        // The button that had the focus may just have been hidden with its page. With the
        // shortcuts off, Space now presses this one and leaves the review.
        back_->setFocus();
        return;
    case State::Showing:
    case State::Sending:
    case State::SendFailed:
        // These three states share the highlight page and differ here only in the failure line, so
        // they go on below the switch.
        break;
    }
    highlightPage_->setVisible(true);
    donePage_->setVisible(false);
    // Without a current highlight the labels keep their former text.
    if (const std::optional<Highlight> shown = session_.current()) {
        showHighlight(*shown);
    }
    progress_->setText(session_.progressText());
    progress_->setAccessibleName(tr("Highlight %1").arg(session_.progressText()));
    // Set on each pass, so the line disappears as soon as the answer is sent again or the next
    // highlight shows.
    failure_->setVisible(session_.state() == State::SendFailed);
    state_->showContent();
    // The keys act wherever the focus is; a control of the review holds it so that Tab starts here.
    if (!highlightPage_->isAncestorOf(QApplication::focusWidget())) {
        // A focus already inside the page is left alone, so a redraw does not pull it away from
        // the button in use. With no focused widget at all, isAncestorOf() gets null and returns
        // false, and Soon takes the focus.
        buttons_.value(ReviewCommand::Soon)->setFocus();
    }
}

// Runs on every redraw of the highlight page, also when the highlight is the same, so it sets each
// label and its visibility anew instead of relying on what the last call left.
void ReviewView::showHighlight(const Highlight& highlight) {
    content_->setText(highlight.content);
    content_->setAccessibleName(highlight.content);
    source_->setText(highlight.source.value_or(tr("No source")));
    source_->setAccessibleName(source_->text());
    // Trimmed first, so a comment of nothing but blanks counts as none and its label is hidden.
    const QString comment = highlight.comment.value_or(QString()).trimmed();
    comment_->setText(comment);
    comment_->setAccessibleName(comment);
    comment_->setVisible(!comment.isEmpty());
    tags_->setText(highlight.tags.join(QStringLiteral(", ")));
    tags_->setAccessibleName(tags_->text());
    tags_->setVisible(!highlight.tags.isEmpty());
    // Replacing the object ends the updates for the previous highlight's date. The callback reads
    // through ageClock_, which points to the new object only after this assignment, so the first
    // text is set separately below.
    ageClock_ = std::make_unique<TimeAgoWidget>(context_.clock, highlight.createdDate, [this] {
        age_->setText(ageClock_->text());
        age_->setAccessibleName(ageClock_->text());
    });
    age_->setText(ageClock_->text());
    age_->setAccessibleName(ageClock_->text());
    ui::Button* favourite = buttons_.value(ReviewCommand::ToggleFavourite);
    // The label names what a press will do, so a highlight that is already a favourite offers
    // Unfavourite.
    favourite->setText(highlight.favourite ? tr("Unfavourite") : tr("Favourite"));
    favourite->setAccessibleName(favourite->text());
    // addButton() fixed the tooltip with the first label, so it is rebuilt here to follow the new
    // one; the F must stay the key given there.
    favourite->setToolTip(tr("%1 (%2)").arg(favourite->text(), QStringLiteral("F")));
}
