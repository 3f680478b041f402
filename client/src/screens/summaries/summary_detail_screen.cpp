/*
 * Loads one summary by id and rebuilds its card from every accepted answer. load() is the single
 * request path, shared by the first load, "Retry", identity changes and the poll; an answer is
 * stored in summary_, drawn by showSummary() and reported to the poll. The widgets of the current
 * card are held in fields_, which is reset before each rebuild. fitToWindow() then adapts the
 * highlights block to the window, and runs again when the view is shown or when the window or the
 * highlights' scroll area is resized.
 */
#include "screens/summaries/summary_detail_screen.h"

#include "core/helper_text.h"
#include "identity/identity_client.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "screens/session/sign_in_paywall.h"
#include "screens/summaries/processing_poll.h"
#include "screens/summaries/summary_texts.h"
#include "service/backend.h"
#include "ui/card.h"
#include "ui/icon_text_row.h"
#include "ui/markdown_view.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Cap in pixels for the highlights list; a list of 400 is shown 210 high and scrolls.
constexpr int kMaxHighlightsHeight = 210;
constexpr int kMaxHighlightLength = 256;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid); // the theme's outline colour
    return line;
}

ui::TextLabel* heading(const QString& text, QWidget* parent) {
    return new ui::TextLabel(text, ui::TextRole::Title, parent);
}

} // namespace

SummaryDetailScreen::SummaryDetailScreen(ScreenContext& context, const QString& id, QWidget* parent)
    : QWidget(parent)
    , id_(id) {
    // The body is handed over as a factory, not as a finished widget: SummaryDetailView sends its
    // request from its constructor, so loading starts only when the factory is called.
    frameGuardedScreen(*this, context, tr("Summary Details"),
                       [&context, id] { return new SummaryDetailView(context, id); });
}

SummaryDetailView::SummaryDetailView(ScreenContext& context, const QString& id, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , id_(id)
    , view_(new ui::StateView(this))
    , poll_(new ProcessingPoll(this, context.clock)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // load() never shows the spinner itself, so that reloads stay quiet; a caller that wants it,
    // as here, shows it first.
    connect(view_, &ui::StateView::retryRequested, this, [this] {
        view_->showLoading();
        load();
    });
    connect(&context_.identity, &identity::IdentityClient::changed, this, &SummaryDetailView::load);
    connect(poll_, &ProcessingPoll::due, this, &SummaryDetailView::load);
    view_->showLoading();
    load();
}

void SummaryDetailView::load() {
    load_.start(context_.backend.fetchSummary(id_))
        .then(
            this,
            [this](const Summary& summary) {
                // summary_ is stored first because showSummary() dereferences it. The poll is told
                // on every answer whether the summary is still unfinished, so the answer that
                // brings the finished text also reports that there is nothing left to wait for.
                summary_ = summary;
                showSummary();
                poll_->update(!summary.processed);
            },
            [this](const RestError&) {
                // The failure's own message is not for the user; a summary already shown stays.
                if (summary_) {
                    return;
                }
                view_->showError(tr("Failed to load summary."));
            });
}

void SummaryDetailView::showSummary() {
    const Summary& s = *summary_;
    // Drops the pointers into the previous page before a new one is built. It also empties the
    // rows list, to which buildHighlights() appends; otherwise rows of earlier answers would pile
    // up there.
    fields_ = {};
    auto* page = new QWidget;
    auto* margins = new QVBoxLayout(page);
    margins->setContentsMargins(ui::tokens::SpaceM, ui::tokens::SpaceM, ui::tokens::SpaceM,
                                ui::tokens::SpaceM);
    auto* card = new ui::Card(page);
    margins->addWidget(card);
    // The card is as tall as what it holds; the window's rest stays below it.
    margins->addStretch(1);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(card->contentMargins());
    column->setSpacing(ui::tokens::SpaceS);

    fields_.title = new ui::TextLabel(summary_texts::title(s), ui::TextRole::Title, card);
    fields_.title->setItalic(true);
    fields_.title->setSelectable(true);
    column->addWidget(fields_.title);

    fields_.text = new ui::MarkdownView(card);
    fields_.text->setAccessibleName(tr("Summary text"));
    // The asterisks are Markdown emphasis, so the placeholder appears in italics.
    fields_.text->setMarkdown(s.processed ? s.summaryText
                                          : tr("*This summary is being written. It will appear here when it "
                                               "is ready.*"));
    // As tall as the text, up to the room there is; a longer text scrolls by itself.
    fields_.text->setShrinkToContent(true);
    column->addWidget(fields_.text);

    // Without cited highlights fields_.highlights stays null, which is what fitToWindow() tests
    // before touching the block.
    if (!s.highlightIds.isEmpty()) {
        fields_.highlights = buildHighlights(card);
        column->addWidget(fields_.highlights);
    }
    column->addWidget(divider(card));
    column->addWidget(heading(tr("Date:"), card));
    fields_.date = new ui::TextLabel(summary_texts::dateLine(s), ui::TextRole::Body, card);
    fields_.date->setSelectable(true);
    fields_.date->setAccessibleDescription(tr("Date"));
    column->addWidget(fields_.date);

    view_->setContent(page);
    view_->showContent();
    // The new block has not been fitted yet, and a reload need not bring a show or resize event
    // that would do it.
    fitToWindow();
}

// Returns the complete block but fills only the rows and the scroll area in fields_; the caller
// stores the block itself. Until then fitToWindow() returns early, so a resize event during
// building does no harm.
QWidget* SummaryDetailView::buildHighlights(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ui::tokens::SpaceS);
    column->addWidget(divider(block));
    column->addWidget(heading(tr("Highlights:"), block));

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Counted from 1 for the spoken name: if the third highlight has no text, its row is announced
    // as "Highlight 3".
    int number = 0;
    for (const HighlightSummary& highlight : summary_->highlightIds) {
        ++number;
        // A highlight listed without its text gets an empty row: nothing is made up for it.
        auto* row = new ui::IconTextRow(
            QStringLiteral("bookmark"),
            truncateWithEllipsis(highlight.content.value_or(QString()), kMaxHighlightLength), list);
        if (!highlight.content || highlight.content->isEmpty())
            row->setAccessibleName(tr("Highlight %1").arg(number));
        // Each row's handler keeps its own copy of the id, so it does not depend on summary_,
        // which a reload replaces. Without a navigation stack the click does nothing.
        const QString id = highlight.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (auto* stack = navigation::topLevelStack(this))
                stack->push(new HighlightDetailScreen(context_, id), ui::NavigationStack::Transition::Slide);
        });
        fields_.rows << row;
        rows->addWidget(row);
    }
    rows->addStretch(1);
    // On the card's surface, as tall as its rows up to the maximum, then it scrolls.
    auto* scroll = new QScrollArea(block);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar and a resizable list, the rows take the available width, and only
    // their height can overflow.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setMaximumHeight(kMaxHighlightsHeight);
    fields_.highlightsScroll = scroll;
    // The scroll area can change width when the layout settles, without a resize of the window,
    // and the row heights depend on that width.
    scroll->installEventFilter(this);
    column->addWidget(scroll);
    return block;
}

// Only observes the resize: the event is passed on to the base class, so the window and the scroll
// area still handle it themselves.
bool SummaryDetailView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == watchedWindow_ || (fields_.highlightsScroll && watched == fields_.highlightsScroll)) &&
        event->type() == QEvent::Resize)
        fitToWindow();
    return QWidget::eventFilter(watched, event);
}

void SummaryDetailView::showEvent(QShowEvent* event) {
    // The view is built without a parent, so window() can be the view itself at first. By the time
    // it is shown it sits in its real window, which is picked up here.
    QWidget::showEvent(event);
    fitToWindow();
}

// The highlights follow the window's width, whatever holds this view.
void SummaryDetailView::fitToWindow() {
    QWidget* top = window();
    // Moves the event filter when the view has come under another window, so that the old one no
    // longer triggers fitting. watchedWindow_ is a QPointer and becomes null if that window is
    // destroyed, hence the check before removing the filter.
    if (top != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        watchedWindow_->installEventFilter(this);
    }
    if (!fields_.highlights)
        return;
    // A window 599 wide hides the block, one 600 wide shows it.
    fields_.highlights->setVisible(top->width() >= HighlightsMinWindowWidth);
    QScrollArea* scroll = fields_.highlightsScroll;
    // The scroll area fills the block, whose margins are zero, so the two widths agree once laid
    // out; until then the larger counts. A list needing 150 gets 150, one needing 400 gets 210.
    // Fixing the height resizes the scroll area and leads back here through eventFilter(), but the
    // height depends only on the width, so the second pass sets the same value and it settles.
    const int width = std::max(scroll->width(), fields_.highlights->width());
    if (QWidget* list = scroll->widget(); list && width > 0)
        scroll->setFixedHeight(std::min(kMaxHighlightsHeight, list->heightForWidth(width)));
}
