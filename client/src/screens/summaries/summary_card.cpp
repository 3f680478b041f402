/*
 * Builds a list card that paints its own texts and positions its child widgets by hand. The
 * constructor registers the texts and creates the button and, for an unfinished summary, the
 * spinner. arrange() then measures the texts for a width and records the child rectangles, which
 * resizeEvent() applies. The summary is a copy fixed at construction, so a changed summary needs a
 * new card.
 */
#include "screens/summaries/summary_card.h"

#include "core/helper_text.h"
#include "screens/summaries/summary_detail_screen.h"
#include "screens/summaries/summary_texts.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"
#include "ui/spinner.h"
#include "ui/theme.h"

namespace {

constexpr int kMaxTextLength = 1024;
constexpr int kButtonSize = 28;
constexpr int kSpinnerSize = 18;
constexpr int kSpacing = ui::tokens::SpaceS;
constexpr int kMinTitleWidth = 48;

} // namespace

SummaryCard::SummaryCard(const Summary& summary, Action onView, QWidget* parent)
    : ui::PaintedTextCard(parent)
    , summary_(summary)
    , view_(new ui::IconButton(QStringLiteral("visibility"), tr("View Summary"), this)) {
    // The order of the addText() calls must match kTitle, kBody and kDate (0, 1, 2), since those
    // indexes later select the texts for layout and for the accessors.
    addText(summary_texts::title(summary), ui::TextRole::Title);
    if (summary.processed)
        addText(truncateWithEllipsis(summary.summaryText, kMaxTextLength), ui::TextRole::Body);
    else
        addText(tr("This summary is being written. It will appear here when it is ready."),
                ui::TextRole::Secondary);
    addText(summary_texts::dateLine(summary), ui::TextRole::Small);
    setAccessibleName(titleText());

    ui::IconButtonStyle compact = ui::IconButtonStyle::defaults();
    compact.size = kButtonSize;
    compact.iconSize = 18;
    view_->setButtonStyle(compact);
    view_->setAccessibleName(tr("View Summary"));
    // An empty std::function throws when called, so a card built without an action ignores the
    // click.
    connect(view_, &QAbstractButton::clicked, this, [this, onView] {
        if (onView)
            onView(*this);
    });
    if (!summary.processed) {
        spinner_ = new ui::Spinner(this);
        ui::SpinnerStyle small = ui::SpinnerStyle::defaults();
        small.size = kSpinnerSize;
        small.stroke = 2;
        spinner_->setSpinnerStyle(small);
        spinner_->setAccessibleName(tr("Being written"));
    }
}

// The id is captured by value, while the context is captured by reference and must outlive the
// card.
SummaryCard* SummaryCard::forList(ScreenContext& context, const Summary& summary, QWidget* parent) {
    const QString id = summary.id;
    return new SummaryCard(
        summary,
        [&context, id](SummaryCard& card) {
            navigation::openOverWindow(&card, new SummaryDetailScreen(context, id));
        },
        parent);
}

// Layout: a column of rows kSpacing apart. The title beside the button (the title centred on the
// button's height when it is one line), the text (after the spinner, centred on it, while the summary is
// being written), the date line.
int SummaryCard::arrange(int width) {
    const QRect column = columnRect(width);
    const int left = column.left();
    int y = column.top();

    // The title gives up the button's width and one gap. The floor of 1 keeps the layout width
    // positive on a very narrow card.
    const int titleWidth = std::max(1, column.width() - kButtonSize - kSpacing);
    const int titleHeight = block(kTitle).layout(titleWidth);
    // A title 20 high gives a row of 28 and is moved down by 4; one 40 high gives a row of 40 and
    // starts at the top, with the button still in the top corner.
    const int topHeight = std::max(titleHeight, kButtonSize);
    place(kTitle, {left, y + (topHeight - titleHeight) / 2}, {left, y, titleWidth, topHeight});
    // QRect::right() is left + width - 1, so the 1 is added back to make the button end exactly at
    // the column's edge.
    viewRect_ = {column.right() + 1 - kButtonSize, y, kButtonSize, kButtonSize};
    y += topHeight + kSpacing;

    const int textLeft = spinner_ ? left + kSpinnerSize + kSpacing : left;
    const int textWidth = column.right() + 1 - textLeft;
    const int textHeight = block(kBody).layout(textWidth);
    // With a spinner the row is at least 18 high: a text of 40 puts the spinner 11 below the row's
    // top.
    const int rowHeight = spinner_ ? std::max(textHeight, kSpinnerSize) : textHeight;
    place(kBody, {textLeft, y + (rowHeight - textHeight) / 2}, {textLeft, y, textWidth, rowHeight});
    spinnerRect_ = {left, y + (rowHeight - kSpinnerSize) / 2, kSpinnerSize, kSpinnerSize};
    y += rowHeight + kSpacing;

    const int dateHeight = block(kDate).layout(column.width());
    place(kDate, {left, y}, {left, y, column.width(), dateHeight});
    y += dateHeight;
    return heightBelow(y);
}

QSize SummaryCard::minimumSizeHint() const {
    return {widthAround(kMinTitleWidth + kSpacing + kButtonSize), 0};
}

void SummaryCard::resizeEvent(QResizeEvent* event) {
    ui::PaintedTextCard::resizeEvent(event);
    // arrange() fills the rectangles used below, so the arrangement has to be current before they
    // are read.
    ensureArranged();
    view_->setGeometry(viewRect_);
    if (spinner_)
        spinner_->setGeometry(spinnerRect_);
}
