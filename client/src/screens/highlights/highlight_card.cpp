#include "screens/highlights/highlight_card.h"

#include "core/helper_text.h"
#include "screens/highlights/highlight_deletion.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"
#include "ui/theme.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {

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
constexpr int kHintWidth = 480;
constexpr int kMinTextWidth = 48;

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

// One painted text of a card, read like a label. The card's interface creates and owns these.
class CardTextAccessible : public QAccessibleInterface {
public:
    CardTextAccessible(HighlightCard* card, int index)
        : card_(card)
        , index_(index) {}

    bool isValid() const override { return card_ && index_ < card_->paintedTextCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return card_ ? card_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(card_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? card_->paintedText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = card_->paintedTextRect(index_);
        return {card_->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invalid = !isValid();
        s.invisible = !card_ || !card_->isVisible();
        s.selectableText = true;
        return s;
    }

private:
    QPointer<HighlightCard> card_;
    int index_;
};

// The card as a grouping of its painted texts, then its two buttons.
class HighlightCardAccessible : public QAccessibleWidget {
public:
    explicit HighlightCardAccessible(HighlightCard* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}
    ~HighlightCardAccessible() override {
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return texts() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index >= texts())
            return QAccessibleWidget::child(index - texts());
        while (int(ids_.size()) <= index)
            ids_.push_back(
                QAccessible::registerAccessibleInterface(new CardTextAccessible(card(), int(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i);
        const int widget = QAccessibleWidget::indexOfChild(child);
        return widget < 0 ? -1 : texts() + widget;
    }

private:
    HighlightCard* card() const { return static_cast<HighlightCard*>(widget()); }
    int texts() const { return card()->paintedTextCount(); }
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* cardAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("HighlightCard"))
        return new HighlightCardAccessible(static_cast<HighlightCard*>(object));
    return nullptr;
}

} // namespace

HighlightCard::HighlightCard(const Clock& clock, const Highlight& highlight, Action onView, Action onDelete,
                             QWidget* parent)
    : ui::Card(parent)
    , highlight_(highlight)
    , age_(clock, highlight.createdDate, [this] { ageChanged(); }) {
    static const bool accessible = [] {
        QAccessible::installFactory(cardAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setAccessibleName(tr("Highlight"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const ui::ChipStyle chip = ui::ChipStyle::defaults();
    for (const QString& label : chipLabels(highlight_))
        addText(Part::Chip, label, ui::textFont(chip.textSize, chip.bold), chip.text,
                ui::TextBlock::Wrap::ElideOneLine);
    const QColor secondary = ui::color(ui::tokens::SecondaryText);
    const QFont small = ui::textFont(ui::tokens::TextSmall);
    if (!highlight_.tags.isEmpty())
        addText(Part::Tags, highlight_.tags.join(QStringLiteral(", ")), small, secondary,
                ui::TextBlock::Wrap::ElideOneLine);
    addText(Part::Content, truncateWithEllipsis(highlight_.content, kMaxContentLength),
            ui::textFont(ui::tokens::TextBody + 1), ui::color(ui::tokens::OnSurface),
            ui::TextBlock::Wrap::Lines);
    if (highlight_.comment && !highlight_.comment->isEmpty())
        addText(Part::Comment, *highlight_.comment, italic(ui::textFont(ui::tokens::TextSmall + 1)),
                secondary, ui::TextBlock::Wrap::Lines);
    const bool hasSource = highlight_.source.has_value();
    addText(Part::Source, hasSource ? *highlight_.source : tr("No source"), italic(small, !hasSource),
            secondary, ui::TextBlock::Wrap::Lines);
    addText(Part::Age, age_.text(), small, secondary, ui::TextBlock::Wrap::ElideOneLine);

    view_ = smallIconButton(QStringLiteral("visibility"), tr("View Highlight"), this);
    delete_ = smallIconButton(QStringLiteral("close"), tr("Delete Highlight"), this);
    connect(view_, &QAbstractButton::clicked, this, [this, onView] {
        if (onView)
            onView(*this);
    });
    connect(delete_, &QAbstractButton::clicked, this, [this, onDelete] {
        if (onDelete)
            onDelete(*this);
    });
}

HighlightCard::~HighlightCard() = default;

HighlightCard* HighlightCard::forList(ScreenContext& context, const Highlight& highlight, QWidget* parent) {
    const std::optional<QString> id = highlight.id;
    auto onView = [&context, id](HighlightCard& card) {
        if (id)
            navigation::openOverWindow(&card, new HighlightDetailScreen(context, *id));
    };
    auto onDelete = [&context, id](HighlightCard& card) {
        if (id)
            highlight_deletion::confirm(context, &card, *id);
    };
    return new HighlightCard(context.clock, highlight, onView, onDelete, parent);
}

QStringList HighlightCard::chipLabels(const Highlight& highlight) {
    const QStringList codes = highlight.category.value_or(
        QStringList{highlight.processed ? QStringLiteral("Unknown") : QStringLiteral("Not processed")});
    QStringList labels;
    for (const QString& code : codes)
        labels << toStartCase(code, kCategorySeparator);
    return labels;
}

void HighlightCard::setDeleting(bool deleting) {
    delete_->setEnabled(!deleting);
}

void HighlightCard::addText(Part part, const QString& text, const QFont& font, const QColor& colour,
                            ui::TextBlock::Wrap wrap) {
    texts_.push_back(Text{part, colour, ui::TextBlock(text, font, wrap), {}, {}});
}

const HighlightCard::Text* HighlightCard::textOf(Part part) const {
    for (const Text& text : texts_)
        if (text.part == part)
            return &text;
    return nullptr;
}

HighlightCard::Text* HighlightCard::textOf(Part part) {
    return const_cast<Text*>(std::as_const(*this).textOf(part));
}

QStringList HighlightCard::chipTexts() const {
    QStringList chips;
    for (const Text& text : texts_)
        if (text.part == Part::Chip)
            chips << text.block.text();
    return chips;
}

QString HighlightCard::tagsText() const {
    const Text* tags = textOf(Part::Tags);
    return tags ? tags->block.text() : QString();
}

QString HighlightCard::contentText() const {
    return textOf(Part::Content)->block.text();
}

bool HighlightCard::hasComment() const {
    return textOf(Part::Comment) != nullptr;
}

QString HighlightCard::commentText() const {
    const Text* comment = textOf(Part::Comment);
    return comment ? comment->block.text() : QString();
}

QString HighlightCard::sourceText() const {
    return textOf(Part::Source)->block.text();
}

QRect HighlightCard::contentRect() const {
    arrange(width());
    return textOf(Part::Content)->box;
}

bool HighlightCard::sourceIsItalic() const {
    return textOf(Part::Source)->block.font().italic();
}

// Layout: a column inside the card's padding. The top row holds the chips and tags, wrapping, beside the
// two buttons; then the content, the comment box and a row of the source (wrapping) and the age at the
// right, aligned to its bottom.
void HighlightCard::arrange(int width) const {
    if (width == arrangedWidth_)
        return;
    arrangedWidth_ = width;
    const QMargins shadow = contentsMargins();
    const int padding = cardStyle().padding;
    const int left = shadow.left() + padding;
    const int columnWidth = std::max(kMinTextWidth, width - shadow.left() - shadow.right() - 2 * padding);
    int y = shadow.top() + padding;
    y += arrangeTopRow(left, y, columnWidth) + kColumnSpacing;
    for (Text& text : texts_) {
        if (text.part == Part::Content) {
            const int height = text.block.layout(columnWidth);
            text.origin = {left, y};
            text.box = {left, y, columnWidth, height};
            y += height + kColumnSpacing;
        } else if (text.part == Part::Comment) {
            const int height = text.block.layout(columnWidth - 2 * kCommentPaddingH) + 2 * kCommentPaddingV;
            text.origin = {left + kCommentPaddingH, y + kCommentPaddingV};
            text.box = {left, y, columnWidth, height};
            y += height + kColumnSpacing;
        }
    }
    Text& age = *const_cast<HighlightCard*>(this)->textOf(Part::Age);
    Text& source = *const_cast<HighlightCard*>(this)->textOf(Part::Source);
    const int ageWidth = std::min(age.block.naturalWidth(), columnWidth);
    const int ageHeight = age.block.layout(ageWidth);
    const int sourceWidth = std::max(1, columnWidth - ageWidth - kFooterSpacing);
    const int rowHeight = std::max(source.block.layout(sourceWidth), ageHeight);
    source.origin = {left, y + (rowHeight - source.block.height()) / 2};
    source.box = {left, y, sourceWidth, rowHeight};
    age.origin = {left + columnWidth - ageWidth, y + rowHeight - ageHeight};
    age.box = {age.origin, QSize(ageWidth, ageHeight)};
    y += rowHeight;
    arrangedHeight_ = y + padding + shadow.bottom();
}

int HighlightCard::arrangeTopRow(int left, int top, int width) const {
    const int right = left + width;
    deleteRect_ = {right - kButtonSize, top, kButtonSize, kButtonSize};
    viewRect_ = deleteRect_.translated(-kButtonSize - kButtonSpacing, 0);
    const int flowWidth = std::max(1, width - 2 * (kButtonSize + kButtonSpacing));
    const ui::ChipStyle chip = ui::ChipStyle::defaults();
    int x = left;
    int y = top;
    bool any = false;
    for (Text& text : texts_) {
        if (text.part != Part::Chip && text.part != Part::Tags)
            continue;
        const int padding = text.part == Part::Chip ? chip.paddingH : 0;
        const int itemWidth = std::min(text.block.naturalWidth() + 2 * padding, flowWidth);
        if (x > left && x + itemWidth > left + flowWidth) {
            x = left;
            y += chip.height + kChipSpacingV;
        }
        text.box = {x, y, itemWidth, chip.height};
        const int lineHeight = text.block.layout(std::max(1, itemWidth - 2 * padding));
        text.origin = {x + padding, y + (chip.height - lineHeight) / 2};
        x += itemWidth + kChipSpacingH;
        any = true;
    }
    const int flowHeight = any ? y + chip.height - top : 0;
    return std::max(flowHeight, kButtonSize);
}

int HighlightCard::heightForWidth(int width) const {
    arrange(width);
    return arrangedHeight_;
}

QSize HighlightCard::sizeHint() const {
    return {kHintWidth, heightForWidth(kHintWidth)};
}

QSize HighlightCard::minimumSizeHint() const {
    const QMargins shadow = contentsMargins();
    const int width = shadow.left() + shadow.right() + 2 * cardStyle().padding +
                      2 * (kButtonSize + kButtonSpacing) + kMinTextWidth;
    return {width, 0};
}

void HighlightCard::resizeEvent(QResizeEvent* event) {
    ui::Card::resizeEvent(event);
    arrange(width());
    view_->setGeometry(viewRect_);
    delete_->setGeometry(deleteRect_);
}

void HighlightCard::paintEvent(QPaintEvent* event) {
    ui::Card::paintEvent(event);
    arrange(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::ChipStyle chip = ui::ChipStyle::defaults();
    for (int i = 0; i < int(texts_.size()); ++i) {
        const Text& text = texts_[size_t(i)];
        if (!event->rect().intersects(text.box))
            continue;
        if (text.part == Part::Chip || text.part == Part::Comment) {
            const qreal radius = text.part == Part::Chip ? chip.radius : ui::tokens::RadiusField / 2.0;
            p.setPen(Qt::NoPen);
            p.setBrush(text.part == Part::Chip ? chip.fill : ui::color(ui::tokens::SurfaceVariant));
            p.drawRoundedRect(QRectF(text.box), radius, radius);
        }
        const bool selected = i == selected_;
        text.block.draw(p, text.origin, text.colour, palette(), selected ? std::min(anchor_, cursor_) : 0,
                        selected ? std::max(anchor_, cursor_) : 0);
    }
}

int HighlightCard::textAt(const QPoint& point) const {
    arrange(width());
    for (int i = 0; i < int(texts_.size()); ++i)
        if (texts_[size_t(i)].box.contains(point))
            return i;
    return -1;
}

int HighlightCard::positionIn(int text, const QPoint& point) const {
    const Text& t = texts_[size_t(text)];
    return t.block.positionAt(QPointF(point - t.origin));
}

void HighlightCard::select(int text, int start, int end) {
    selected_ = text;
    anchor_ = start;
    cursor_ = end;
    update();
}

QString HighlightCard::selectedText() const {
    if (selected_ < 0)
        return {};
    return texts_[size_t(selected_)].block.slice(std::min(anchor_, cursor_), std::max(anchor_, cursor_));
}

void HighlightCard::copySelection(QClipboard::Mode mode) const {
    const QString text = selectedText();
    if (!text.isEmpty() &&
        (mode == QClipboard::Clipboard || QGuiApplication::clipboard()->supportsSelection()))
        QGuiApplication::clipboard()->setText(text, mode);
}

void HighlightCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        ui::Card::mousePressEvent(event);
        return;
    }
    const int text = textAt(event->position().toPoint());
    if (text < 0) {
        select(-1, 0, 0);
        ui::Card::mousePressEvent(event);
        return;
    }
    const int position = positionIn(text, event->position().toPoint());
    select(text, position, position);
    selecting_ = true;
    event->accept();
}

void HighlightCard::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (selecting_ && selected_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        select(selected_, anchor_, positionIn(selected_, point));
        return;
    }
    if (textAt(point) >= 0)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    ui::Card::mouseMoveEvent(event);
}

void HighlightCard::mouseReleaseEvent(QMouseEvent* event) {
    if (selecting_ && event->button() == Qt::LeftButton) {
        selecting_ = false;
        copySelection(QClipboard::Selection);
        return;
    }
    ui::Card::mouseReleaseEvent(event);
}

void HighlightCard::mouseDoubleClickEvent(QMouseEvent* event) {
    const int text = event->button() == Qt::LeftButton ? textAt(event->position().toPoint()) : -1;
    if (text < 0) {
        ui::Card::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer.
    const QString& shown = texts_[size_t(text)].block.shownText();
    const int position = positionIn(text, event->position().toPoint());
    int start = position;
    int end = position;
    while (start > 0 && shown[start - 1].isLetterOrNumber())
        --start;
    while (end < shown.size() && shown[end].isLetterOrNumber())
        ++end;
    select(text, start, end);
    copySelection(QClipboard::Selection);
}

void HighlightCard::contextMenuEvent(QContextMenuEvent* event) {
    const int text = textAt(event->pos());
    if (text < 0) {
        event->ignore();
        return;
    }
    if (text != selected_)
        select(text, 0, 0);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(tr("&Copy"), this, [this] { copySelection(QClipboard::Clipboard); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selectedText().isEmpty());
    QAction* all = menu->addAction(tr("Select All"), this, [this, text] {
        select(text, 0, int(texts_[size_t(text)].block.shownText().size()));
    });
    all->setShortcut(QKeySequence::SelectAll);
    menu->popup(event->globalPos());
}

void HighlightCard::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        copySelection(QClipboard::Clipboard);
        return;
    }
    if (event->matches(QKeySequence::SelectAll) && selected_ >= 0) {
        select(selected_, 0, int(texts_[size_t(selected_)].block.shownText().size()));
        return;
    }
    ui::Card::keyPressEvent(event);
}

void HighlightCard::focusOutEvent(QFocusEvent* event) {
    ui::Card::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && selected_ >= 0)
        select(-1, 0, 0);
}

void HighlightCard::ageChanged() {
    Text& age = *textOf(Part::Age);
    if (selected_ == int(&age - texts_.data()))
        select(-1, 0, 0);
    age.block.setText(age_.text());
    const int height = arrangedHeight_;
    arrangedWidth_ = -1;
    arrange(width());
    if (arrangedHeight_ != height)
        updateGeometry();
    update(age.box.united(textOf(Part::Source)->box));
    if (QAccessible::isActive()) {
        if (QAccessibleInterface* card = QAccessible::queryAccessibleInterface(this)) {
            QAccessibleEvent event(card->child(int(&age - texts_.data())), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

QString HighlightCard::paintedText(int index) const {
    return index >= 0 && index < paintedTextCount() ? texts_[size_t(index)].block.text() : QString();
}

QRect HighlightCard::paintedTextRect(int index) const {
    arrange(width());
    return index >= 0 && index < paintedTextCount() ? texts_[size_t(index)].box : QRect();
}
