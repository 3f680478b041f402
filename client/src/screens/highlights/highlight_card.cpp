/*
 * Paints a highlight as a card of text parts with two real buttons, for viewing and deleting. The
 * constructor adds the parts in a fixed order, and parts_ records the kind of each under the index
 * the base class uses for its text, so layout, painting, links and accessors all find their text
 * by that shared index. arrange() places the parts and computes the button rectangles, which
 * resizeEvent() then applies. The static factories wire the buttons to the detail screen and to
 * the deletion, and can replace the content with a search snippet.
 */
#include "screens/highlights/highlight_card.h"

#include "core/helper_text.h"
#include "screens/highlights/highlight_deletion.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "ui/icon.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"
#include "ui/theme.h"

#include <QPainter>
#include <algorithm>
#include <utility>

namespace {

// Limits both the full content and a search snippet.
constexpr int kMaxContentLength = 1024;
const QString kCategorySeparator = QStringLiteral(" & ");
constexpr int kButtonSize = 28;
constexpr int kColumnSpacing = ui::tokens::SpaceS + ui::tokens::SpaceXS;
constexpr int kButtonSpacing = ui::tokens::SpaceXS;
constexpr int kChipSpacingH = ui::tokens::SpaceS;
constexpr int kChipSpacingV = ui::tokens::SpaceXS;
constexpr int kFooterSpacing = 6;
constexpr int kCommentPaddingH = ui::tokens::SpaceS + ui::tokens::SpaceXS;
constexpr int kCommentPaddingV = ui::tokens::SpaceS;
constexpr int kMinTextWidth = 48;
// Used twice: arrangeTopRow() reserves this width and paintBehindText() draws the star into it, so
// the two stay in step.
constexpr int kFavouriteIconSize = 14;

ui::IconButton* smallIconButton(const QString& icon, const QString& toolTip, QWidget* parent) {
    auto* button = new ui::IconButton(icon, toolTip, parent);
    ui::IconButtonStyle style = ui::IconButtonStyle::defaults();
    style.size = kButtonSize;
    style.iconSize = 18;
    button->setButtonStyle(style);
    button->setAccessibleName(toolTip);
    return button;
}

QFont italic(QFont font, bool on = true) {
    font.setItalic(on);
    return font;
}

} // namespace

// The order of the addPart() calls matters: tags must follow each other for tagIndex(), and
// arrange() stacks the content and comment in the order they were added. The favourite mark, tags
// and comment are optional, while content, source and age are added for every highlight.
HighlightCard::HighlightCard(const Clock& clock, const Highlight& highlight, Action onView, Action onDelete,
                             QWidget* parent)
    : ui::PaintedTextCard(parent)
    , highlight_(highlight)
    , age_(clock, highlight.createdDate, [this] { ageChanged(); }) {
    setAccessibleName(tr("Highlight"));

    const ui::ChipStyle chip = ui::ChipStyle::defaults();
    if (highlight_.favourite) {
        addPart(Part::Favourite, tr("Favourite"), ui::textFont(chip.textSize, chip.bold), chip.text,
                ui::TextBlock::Wrap::ElideOneLine);
    }
    for (const QString& label : chipLabels(highlight_)) {
        addPart(Part::Chip, label, ui::textFont(chip.textSize, chip.bold), chip.text,
                ui::TextBlock::Wrap::ElideOneLine);
    }
    const QColor secondary = ui::color(ui::tokens::SecondaryText);
    const QFont small = ui::textFont(ui::tokens::TextSmall);
    for (const QString& tag : highlight_.tags) {
        addPart(Part::Tag, tag, ui::textFont(chip.textSize), secondary, ui::TextBlock::Wrap::ElideOneLine);
    }
    addPart(Part::Content, truncateWithEllipsis(highlight_.content, kMaxContentLength),
            ui::textFont(ui::tokens::TextBody + 1), ui::color(ui::tokens::OnSurface),
            ui::TextBlock::Wrap::Lines);
    // A missing and an empty comment are treated alike: no part is added, so no empty box is drawn
    // and hasComment() is false.
    if (highlight_.comment && !highlight_.comment->isEmpty()) {
        addPart(Part::Comment, *highlight_.comment, italic(ui::textFont(ui::tokens::TextSmall + 1)),
                secondary, ui::TextBlock::Wrap::Lines);
    }
    const bool hasSource = highlight_.source.has_value();
    addPart(Part::Source, hasSource ? *highlight_.source : tr("No source"), italic(small, !hasSource),
            secondary, ui::TextBlock::Wrap::Lines);
    addPart(Part::Age, age_.text(), small, secondary, ui::TextBlock::Wrap::ElideOneLine);

    view_ = smallIconButton(QStringLiteral("visibility"), tr("View Highlight"), this);
    delete_ = smallIconButton(QStringLiteral("close"), tr("Delete Highlight"), this);
    connect(view_, &QAbstractButton::clicked, this, [this, onView] {
        if (onView) {
            onView(*this);
        }
    });
    connect(delete_, &QAbstractButton::clicked, this, [this, onDelete] {
        if (onDelete) {
            onDelete(*this);
        }
    });
    connect(this, &ui::PaintedTextCard::linkActivated, this, &HighlightCard::followLink);
}

HighlightCard::~HighlightCard() = default;

// The id is copied into the callbacks, but the context is held by reference and must outlive the
// card. For a highlight without an id both buttons do nothing.
HighlightCard* HighlightCard::forList(ScreenContext& context, const Highlight& highlight, QWidget* parent,
                                      LinkAction onLink) {
    const std::optional<QString> id = highlight.id;
    auto onView = [&context, id](HighlightCard& card) {
        if (id) {
            navigation::openOverWindow(&card, new HighlightDetailScreen(context, *id));
        }
    };
    auto onDelete = [&context, id](HighlightCard& card) {
        if (id) {
            highlight_deletion::confirm(context, &card, *id);
        }
    };
    auto* card = new HighlightCard(context.clock, highlight, onView, onDelete, parent);
    if (onLink) {
        card->setLinkAction(std::move(onLink));
    }
    return card;
}

// Builds an ordinary list card first, then swaps its content text for the snippet; chips, tags,
// source and age still come from the full highlight.
HighlightCard* HighlightCard::forSearchResult(ScreenContext& context, const HighlightSearchHit& hit,
                                              LinkAction onLink, QWidget* parent) {
    HighlightCard* card = forList(context, hit.highlight, parent, std::move(onLink));
    card->showSnippet(hit.snippet);
    return card;
}

// Sets the link state of each tag and of a real source anew, so passing an empty action turns the
// links off again.
void HighlightCard::setLinkAction(LinkAction onLink) {
    onLink_ = std::move(onLink);
    for (int i = 0; i < int(parts_.size()); ++i) {
        const Part part = parts_[size_t(i)];
        if (part == Part::Tag || (part == Part::Source && highlight_.source)) {
            setLink(i, bool(onLink_));
        }
    }
}

// The text is replaced before the marks are set, because the marks are positions in the snippet
// and not in the original content.
void HighlightCard::showSnippet(const HighlightSnippet& snippet) {
    const int content = indexOf(Part::Content);
    setText(content, truncateWithEllipsis(snippet.text, kMaxContentLength));
    std::vector<ui::TextBlock::Span> marks;
    for (const TextMark& mark : snippet.marks) {
        marks.push_back({mark.start, mark.length});
    }
    setMarks(content, std::move(marks));
}

// The index comes from the base class's signal and is checked against parts_ before use. A source
// is reported from the highlight, a tag from its text part.
void HighlightCard::followLink(int index) {
    if (!onLink_ || index < 0 || index >= int(parts_.size())) {
        return;
    }
    const Part part = parts_[size_t(index)];
    if (part == Part::Tag) {
        onLink_(Link::Tag, paintedText(index));
    } else if (part == Part::Source && highlight_.source) {
        onLink_(Link::Source, *highlight_.source);
    }
}

// The fallback applies only when the category is absent: an unprocessed highlight then gets the
// label made from "Not processed", a processed one that from "Unknown". A category list that is
// present but empty gives no chips.
QStringList HighlightCard::chipLabels(const Highlight& highlight) {
    const QStringList codes = highlight.category.value_or(
        QStringList{highlight.processed ? QStringLiteral("Unknown") : QStringLiteral("Not processed")});
    QStringList labels;
    for (const QString& code : codes) {
        labels << toStartCase(code, kCategorySeparator);
    }
    return labels;
}

void HighlightCard::setDeleting(bool deleting) {
    delete_->setEnabled(!deleting);
}

// Adds to the base class's texts and to parts_ together. Adding a text in another way would shift
// the indices and give later parts the wrong kind.
void HighlightCard::addPart(Part part, const QString& text, const QFont& font, const QColor& colour,
                            ui::TextBlock::Wrap wrap) {
    addText(text, font, colour, wrap);
    parts_.push_back(part);
}

// Gives the first part of the kind, or -1. Content, source and age are there from construction on,
// so their callers need no check; for the other kinds -1 is a normal answer.
int HighlightCard::indexOf(Part part) const {
    const auto it = std::find(parts_.begin(), parts_.end(), part);
    return it == parts_.end() ? -1 : int(it - parts_.begin());
}

QStringList HighlightCard::chipTexts() const {
    QStringList chips;
    for (int i = 0; i < int(parts_.size()); ++i) {
        if (parts_[size_t(i)] == Part::Chip) {
            chips << paintedText(i);
        }
    }
    return chips;
}

QStringList HighlightCard::tagTexts() const {
    QStringList tags;
    for (int i = 0; i < int(parts_.size()); ++i) {
        if (parts_[size_t(i)] == Part::Tag) {
            tags << paintedText(i);
        }
    }
    return tags;
}

QString HighlightCard::tagsText() const {
    return tagTexts().join(QStringLiteral(", "));
}

// Counts on from the first tag and checks that the result is still a tag. With two chips followed
// by three tags, the first tag has index 2: n = 2 gives 4, while n = 3 reaches the content at 5
// and gives -1.
int HighlightCard::tagIndex(int n) const {
    const int first = indexOf(Part::Tag);
    if (first < 0 || n < 0 || first + n >= int(parts_.size()) || parts_[size_t(first + n)] != Part::Tag) {
        return -1;
    }
    return first + n;
}

QString HighlightCard::contentText() const {
    return paintedText(indexOf(Part::Content));
}

bool HighlightCard::hasComment() const {
    return indexOf(Part::Comment) >= 0;
}

QString HighlightCard::commentText() const {
    return paintedText(indexOf(Part::Comment));
}

QString HighlightCard::sourceText() const {
    return paintedText(indexOf(Part::Source));
}

QRect HighlightCard::contentRect() const {
    return paintedTextRect(indexOf(Part::Content));
}

bool HighlightCard::sourceIsItalic() const {
    return block(indexOf(Part::Source)).font().italic();
}

// Layout: a column inside the card's padding. The top row holds the chips and tags, wrapping, beside the
// two buttons; then the content, the comment box and a row of the source (wrapping) and the age at the
// right, aligned to its bottom.
int HighlightCard::arrange(int width) {
    const QRect column = columnRect(width);
    const int left = column.left();
    const int columnWidth = column.width();
    int y = column.top();
    y += arrangeTopRow(left, y, columnWidth) + kColumnSpacing;
    for (int i = 0; i < int(parts_.size()); ++i) {
        if (parts_[size_t(i)] == Part::Content) {
            const int height = block(i).layout(columnWidth);
            place(i, {left, y}, {left, y, columnWidth, height});
            y += height + kColumnSpacing;
        } else if (parts_[size_t(i)] == Part::Comment) {
            // The text is wrapped to the width inside the padding, then the padding is added to
            // the height, so the box spans the column while its text is inset on all sides.
            const int height = block(i).layout(columnWidth - 2 * kCommentPaddingH) + 2 * kCommentPaddingV;
            place(i, {left + kCommentPaddingH, y + kCommentPaddingV}, {left, y, columnWidth, height});
            y += height + kColumnSpacing;
        }
    }
    const int age = indexOf(Part::Age);
    const int source = indexOf(Part::Source);
    // The age takes its natural width first and the source wraps in what is left: in a column of
    // 300 with an age of 60, the source gets 300 - 60 - 6 = 234. The lower bound of 1 keeps the
    // width positive in a very narrow card.
    const int ageWidth = std::min(block(age).naturalWidth(), columnWidth);
    const int ageHeight = block(age).layout(ageWidth);
    const int sourceWidth = std::max(1, columnWidth - ageWidth - kFooterSpacing);
    // Laying out the source here also fixes the height read on the next line. A source 40 high
    // beside an age 16 high makes a row of 40 and puts the age 24 below its top; a source lower
    // than the row is centred in it.
    const int rowHeight = std::max(block(source).layout(sourceWidth), ageHeight);
    place(source, {left, y + (rowHeight - block(source).height()) / 2}, {left, y, sourceWidth, rowHeight});
    const QPoint ageOrigin(left + columnWidth - ageWidth, y + rowHeight - ageHeight);
    place(age, ageOrigin, {ageOrigin, QSize(ageWidth, ageHeight)});
    y += rowHeight;
    return heightBelow(y);
}

// Places the favourite mark, chips and tags in wrapping lines and returns the row's height. It
// only stores the button rectangles, since the buttons themselves are moved in resizeEvent().
int HighlightCard::arrangeTopRow(int left, int top, int width) {
    const int right = left + width;
    deleteRect_ = {right - kButtonSize, top, kButtonSize, kButtonSize};
    viewRect_ = deleteRect_.translated(-kButtonSize - kButtonSpacing, 0);
    // Both buttons and a gap for each are taken off every line, not just the first, so chips never
    // run beneath the buttons.
    const int flowWidth = std::max(1, width - 2 * (kButtonSize + kButtonSpacing));
    const ui::ChipStyle chip = ui::ChipStyle::defaults();
    int x = left;
    int y = top;
    bool any = false;
    for (int i = 0; i < int(parts_.size()); ++i) {
        const Part part = parts_[size_t(i)];
        if (part != Part::Favourite && part != Part::Chip && part != Part::Tag) {
            continue;
        }
        const int padding = chip.paddingH;
        // The favourite mark keeps room for its star before the word.
        const int lead = part == Part::Favourite ? kFavouriteIconSize + ui::tokens::SpaceXS : 0;
        // An item wider than the line is cut to the line's width, and its text is then laid out in
        // what remains after padding and star.
        const int itemWidth = std::min(block(i).naturalWidth() + 2 * padding + lead, flowWidth);
        // An item that starts a line never wraps, which avoids an empty line above it. With a flow
        // width of 200 and 150 already used, an item of 50 still fits exactly, while one of 60
        // moves to the next line.
        if (x > left && x + itemWidth > left + flowWidth) {
            x = left;
            y += chip.height + kChipSpacingV;
        }
        const int lineHeight = block(i).layout(std::max(1, itemWidth - 2 * padding - lead));
        place(i, {x + padding + lead, y + (chip.height - lineHeight) / 2}, {x, y, itemWidth, chip.height});
        x += itemWidth + kChipSpacingH;
        any = true;
    }
    // Without chips or tags the flow has no height, but the row still keeps the 28 pixels of the
    // buttons.
    const int flowHeight = any ? y + chip.height - top : 0;
    return std::max(flowHeight, kButtonSize);
}

// At this width the two buttons and their gaps leave exactly 48 pixels for the chips in
// arrangeTopRow(). The height is left at 0.
QSize HighlightCard::minimumSizeHint() const {
    return {widthAround(2 * (kButtonSize + kButtonSpacing) + kMinTextWidth), 0};
}

void HighlightCard::resizeEvent(QResizeEvent* event) {
    ui::PaintedTextCard::resizeEvent(event);
    // The button rectangles are results of arrange(), so the layout must be current before they
    // are applied below.
    ensureArranged();
    view_->setGeometry(viewRect_);
    delete_->setGeometry(deleteRect_);
}

// Draws the rounded box behind favourite mark, chips, tags and comment; the other kinds have no
// background and return early.
void HighlightCard::paintBehindText(QPainter& painter, int index) const {
    const Part part = parts_[size_t(index)];
    if (part != Part::Favourite && part != Part::Chip && part != Part::Tag && part != Part::Comment) {
        return;
    }
    const ui::ChipStyle chip = ui::ChipStyle::defaults();
    const qreal radius = part == Part::Comment ? ui::tokens::RadiusField / 2.0 : chip.radius;
    // A tag chip is lighter than a category chip, as on the detail screen.
    QColor fill = ui::color(ui::tokens::SurfaceVariant);
    if (part == Part::Chip || part == Part::Favourite) {
        fill = chip.fill;
    } else if (part == Part::Tag) {
        fill = ui::mix(chip.fill, ui::color(ui::tokens::Surface), 0.5);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(boxOf(index)), radius, radius);
    if (part == Part::Favourite) {
        const QRect box = boxOf(index);
        // Starts at the chip's padding, in the space arrangeTopRow() kept free before the word,
        // and is centred vertically: in a box 24 high the star of 14 begins 5 below the top.
        const QRectF star(box.left() + chip.paddingH, box.top() + (box.height() - kFavouriteIconSize) / 2.0,
                          kFavouriteIconSize, kFavouriteIconSize);
        ui::Icon::paint(painter, star, QStringLiteral("star"), chip.text);
    }
}

// Called back by age_ when its text changes. Only the text of the existing part is replaced, so
// the indices in parts_ stay valid.
void HighlightCard::ageChanged() {
    setText(indexOf(Part::Age), age_.text());
}
