/*
 * Shows one highlight in full, as an outer screen with the app bar and Edit action around an inner
 * view that loads and draws the highlight. The view keeps the newest copy in highlight_, filled
 * either by a fetch or by a change published for the same id, and both paths end in
 * showHighlight(), which rebuilds the whole page from that copy. Each rebuild emits
 * highlightShown, which the screen uses to enable Edit. Editing hands the view's current highlight
 * to the capture screen.
 */
#include "screens/highlights/highlight_detail_screen.h"

#include "core/helper_date.h"
#include "core/helper_text.h"
#include "identity/identity_client.h"
#include "screens/capture/capture_highlight_screen.h"
#include "screens/session/sign_in_paywall.h"
#include "service/backend.h"
#include "ui/app_bar.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/markdown_view.h"
#include "ui/navigation.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString kCategorySeparator = QStringLiteral(" & ");
// Stands in for a category list the highlight does not have at all.
const QString kUnknownCategory = QStringLiteral("UNKNOWN");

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

// A value the user can select and copy, named for assistive technology by the field it shows.
ui::TextLabel* fieldValue(const QString& text, const QString& field, QWidget* parent) {
    auto* label = new ui::TextLabel(text, ui::TextRole::Body, parent);
    label->setSelectable(true);
    label->setAccessibleName(text);
    label->setAccessibleDescription(field);
    return label;
}

// A text the highlight may lack; blank counts as absent.
std::optional<QString> present(const std::optional<QString>& text) {
    // Trimming serves only the test: "  " gives nullopt, while " note " comes back with its
    // spaces.
    if (text && !text->trimmed().isEmpty()) {
        return text;
    }
    return std::nullopt;
}

} // namespace

HighlightDetailScreen::HighlightDetailScreen(ScreenContext& context, const QString& id, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , id_(id) {
    // The body callback connects to edit_, which the app bar callback assigns, so the bar must be
    // built before the body.
    frameGuardedScreen(
        *this, context, tr("Highlight Details"),
        [this] {
            view_ = new HighlightDetailView(context_, id_);
            // With edit_ as the context object, the connection ends when either the view or the
            // button is destroyed.
            connect(view_, &HighlightDetailView::highlightShown, edit_, [this] { edit_->setEnabled(true); });
            return view_.data();
        },
        [this](ui::AppBar& bar) {
            edit_ = bar.addTextAction(tr("Edit"));
            edit_->setAccessibleName(tr("Edit highlight"));
            edit_->setToolTip(tr("Edit highlight (Ctrl+E)"));
            edit_->setEnabled(false);
            connect(edit_, &QAbstractButton::clicked, this, &HighlightDetailScreen::edit);
        });
    // Window-wide: a screen opened over this one hides it, and a hidden screen's shortcuts do not fire.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(shortcut, &QShortcut::activated, this, &HighlightDetailScreen::edit);
}

void HighlightDetailScreen::edit() {
    // The shortcut reaches this method even while the button is disabled, so the state is tested
    // here too: no view exists before there is a session, and no highlight before the first
    // answer.
    if (!view_ || !view_->highlight()) {
        return;
    }
    navigation::openOverWindow(this, new CaptureHighlightScreen(context_, *view_->highlight()));
}

HighlightDetailView::HighlightDetailView(ScreenContext& context, const QString& id, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , id_(id)
    , view_(new ui::StateView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // load() leaves the display alone so that a reload does not blank a highlight already shown.
    // After an error there is nothing to keep, so the loading state is set here first.
    connect(view_, &ui::StateView::retryRequested, this, [this] {
        view_->showLoading();
        load();
    });
    connect(&context_.identity, &identity::IdentityClient::changed, this, &HighlightDetailView::load);
    changed_ = context_.events.highlightChanged.subscribe([this](const Highlight& changed) {
        // The channel carries changes to other highlights as well. A matching one holds the
        // complete highlight, so it is drawn without another request.
        if (changed.id == id_) {
            highlight_ = changed;
            showHighlight();
        }
    });
    view_->showLoading();
    load();
}

void HighlightDetailView::load() {
    load_.start(context_.backend.fetchHighlight(id_))
        .then(
            this,
            [this](const Highlight& highlight) {
                highlight_ = highlight;
                showHighlight();
            },
            [this](const RestError&) {
                // The failure's own message is not for the user; a highlight already shown stays.
                if (highlight_) {
                    return;
                }
                view_->showError(tr("Failed to load highlight."));
            });
}

void HighlightDetailView::showHighlight() {
    // Must come before buildCard(): the chip rows append to the lists in fields_, so without the
    // reset a second showing would keep the chips of the page being replaced.
    fields_ = {};
    auto* page = new QWidget;
    auto* margins = new QVBoxLayout(page);
    margins->setContentsMargins(ui::tokens::SpaceM, ui::tokens::SpaceM, ui::tokens::SpaceM,
                                ui::tokens::SpaceM);
    margins->addWidget(buildCard());
    view_->setContent(page);
    view_->showContent();
    // Emitted on every showing, reloads and edits included, so whatever is connected must bear
    // repeated calls.
    emit highlightShown();
}

// Needs highlight_ to be set, as it is dereferenced unchecked; showHighlight() is called only
// after an assignment. Besides returning the card, it fills fields_ with the widgets that the
// accessors hand out.
QWidget* HighlightDetailView::buildCard() {
    const Highlight& h = *highlight_;
    auto* card = new ui::Card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(card->contentMargins());
    column->setSpacing(ui::tokens::SpaceS);

    fields_.content = new ui::MarkdownView(card);
    fields_.content->setTextSelectable(false);
    fields_.content->setAccessibleName(tr("Highlight content"));
    fields_.content->setMarkdown(h.content);
    column->addWidget(fields_.content, 1); // the rest of the height; scrolls by itself

    column->addWidget(divider(card));
    column->addWidget(heading(tr("Categories:"), card));
    QStringList categories;
    // Only a missing list falls back to the unknown category. A list that is present but empty
    // leaves the heading with no chips under it.
    for (const QString& code : h.category.value_or(QStringList{kUnknownCategory})) {
        categories << toStartCase(code, kCategorySeparator);
    }
    column->addWidget(buildChipRow(categories, false, fields_.categories, card));
    column->addWidget(divider(card));

    // Without tags the heading and its divider go too, whereas categories, comment and source
    // always keep their headings.
    if (!h.tags.isEmpty()) {
        column->addWidget(heading(tr("Tags:"), card));
        column->addWidget(buildChipRow(h.tags, true, fields_.tags, card));
        column->addWidget(divider(card));
    }

    column->addWidget(heading(tr("Comment:"), card));
    // A missing or blank comment shows "No comment" in the same label, so commentLabel() is never
    // null once a highlight is shown.
    fields_.comment = fieldValue(present(h.comment).value_or(tr("No comment")), tr("Comment"), card);
    fields_.comment->setItalic(true);
    column->addWidget(fields_.comment);
    column->addWidget(divider(card));

    column->addWidget(buildSourceAndDate(card));
    return card;
}

// Builds a wrapping row with one chip per label and appends each chip to the caller's list, which
// it does not clear. The lighter flag sets the look and also decides whether assistive technology
// hears "Tag" or "Category".
QWidget* HighlightDetailView::buildChipRow(const QStringList& labels, bool lighter, QList<ui::Chip*>& chips,
                                           QWidget* parent) {
    ui::ChipStyle style = ui::ChipStyle::defaults();
    if (lighter) {
        // Halfway between the default chip fill and the surface colour, which makes tags quieter
        // than categories.
        style.fill = ui::mix(style.fill, ui::color(ui::tokens::Surface), 0.5);
        style.text = ui::color(ui::tokens::SecondaryText);
        style.bold = false;
    }
    auto* row = new QWidget(parent);
    auto* flow = new ui::FlowLayout(row, ui::tokens::SpaceS, ui::tokens::SpaceXS);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& label : labels) {
        auto* chip = new ui::Chip(label, row);
        chip->setChipStyle(style);
        chip->setTextSelectable(true);
        chip->setAccessibleName(label);
        chip->setAccessibleDescription(lighter ? tr("Tag") : tr("Category"));
        chips << chip;
        flow->addWidget(chip);
    }
    return row;
}

QWidget* HighlightDetailView::buildSourceAndDate(QWidget* parent) {
    const Highlight& h = *highlight_;
    auto* row = new QWidget(parent);
    auto* blocks = new QHBoxLayout(row);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(ui::tokens::SpaceM);

    auto* source = new QVBoxLayout;
    source->setSpacing(ui::tokens::SpaceXS);
    source->addWidget(heading(tr("Source:"), row));
    fields_.source = fieldValue(present(h.source).value_or(tr("No source provided")), tr("Source"), row);
    source->addWidget(fields_.source);
    // The stretch of 1 gives the source all the spare width; the date block, added without one,
    // keeps to its own size at the right.
    blocks->addLayout(source, 1);

    auto* date = new QVBoxLayout;
    date->setSpacing(ui::tokens::SpaceXS);
    date->addWidget(heading(tr("Date:"), row), 0, Qt::AlignRight);
    // The server sends the time in UTC; the user reads it on their own clock.
    fields_.date =
        fieldValue(QStringLiteral("📅 ") + formatDateTime(h.createdDate.toLocal()), tr("Date"), row);
    // Keeps date and time on one line however narrow the row gets.
    fields_.date->setWordWrap(false);
    date->addWidget(fields_.date, 0, Qt::AlignRight);
    blocks->addLayout(date);
    return row;
}
