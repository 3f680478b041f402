#include "ui/painted_text_card.h"

#include "ui/theme.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace ui {

namespace {

constexpr int kHintWidth = 480;
constexpr int kMinTextWidth = 48;

} // namespace

PaintedTextCard::PaintedTextCard(QWidget* parent)
    : Card(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PaintedTextCard::~PaintedTextCard() = default;

int PaintedTextCard::addText(const QString& text, TextRole role, TextBlock::Wrap wrap) {
    return addText(text, roleFont(role), roleColour(role), wrap);
}

int PaintedTextCard::addText(const QString& text, const QFont& font, const QColor& colour,
                             TextBlock::Wrap wrap) {
    texts_.push_back(Text{colour, TextBlock(text, font, wrap), {}, {}});
    arrangedWidth_ = -1;
    updateGeometry();
    return paintedTextCount() - 1;
}

void PaintedTextCard::setText(int index, const QString& text) {
    if (text == paintedText(index))
        return;
    if (selected_ == index)
        select(-1, 0, 0);
    block(index).setText(text);
    const int height = arrangedHeight_;
    arrangedWidth_ = -1;
    ensureArranged();
    if (arrangedHeight_ != height)
        updateGeometry();
    update();
    if (QAccessible::isActive()) {
        if (QAccessibleInterface* card = QAccessible::queryAccessibleInterface(this)) {
            QAccessibleEvent event(card->child(index), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

QString PaintedTextCard::paintedText(int index) const {
    return index >= 0 && index < paintedTextCount() ? block(index).text() : QString();
}

QRect PaintedTextCard::paintedTextRect(int index) const {
    ensureArranged();
    return index >= 0 && index < paintedTextCount() ? boxOf(index) : QRect();
}

QRect PaintedTextCard::columnRect(int width) const {
    const QMargins shadow = contentsMargins();
    const int padding = cardStyle().padding;
    return {shadow.left() + padding, shadow.top() + padding, std::max(kMinTextWidth, width - widthAround(0)),
            0};
}

int PaintedTextCard::heightBelow(int columnBottom) const {
    return columnBottom + cardStyle().padding + contentsMargins().bottom();
}

int PaintedTextCard::widthAround(int columnWidth) const {
    const QMargins shadow = contentsMargins();
    return shadow.left() + shadow.right() + 2 * cardStyle().padding + columnWidth;
}

int PaintedTextCard::arrange(int width) {
    const QRect column = columnRect(width);
    int y = column.top();
    for (int i = 0; i < paintedTextCount(); ++i) {
        if (i > 0)
            y += tokens::SpaceS;
        const int height = block(i).layout(column.width());
        place(i, {column.left(), y}, {column.left(), y, column.width(), height});
        y += height;
    }
    return heightBelow(y);
}

void PaintedTextCard::arrangeFor(int width) const {
    if (width == arrangedWidth_)
        return;
    arrangedWidth_ = width;
    // The arrangement is a cache of the layout at one width, asked for by const size queries.
    arrangedHeight_ = const_cast<PaintedTextCard*>(this)->arrange(width);
}

void PaintedTextCard::ensureArranged() const {
    arrangeFor(width());
}

void PaintedTextCard::place(int index, const QPoint& origin, const QRect& box) {
    texts_[size_t(index)].origin = origin;
    texts_[size_t(index)].box = box;
}

int PaintedTextCard::heightForWidth(int width) const {
    // A box layout asks at its own width even when the card can never be that wide.
    arrangeFor(std::min(width, maximumWidth()));
    return arrangedHeight_;
}

QSize PaintedTextCard::sizeHint() const {
    const int width = std::min(kHintWidth, maximumWidth());
    return {width, heightForWidth(width)};
}

void PaintedTextCard::paintBehindText(QPainter&, int) const {}

void PaintedTextCard::paintEvent(QPaintEvent* event) {
    Card::paintEvent(event);
    ensureArranged();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < paintedTextCount(); ++i) {
        const Text& text = texts_[size_t(i)];
        if (!event->rect().intersects(text.box))
            continue;
        paintBehindText(p, i);
        const bool selected = i == selected_;
        text.block.draw(p, text.origin, text.colour, palette(), selected ? std::min(anchor_, cursor_) : 0,
                        selected ? std::max(anchor_, cursor_) : 0);
    }
}

int PaintedTextCard::textAt(const QPoint& point) const {
    ensureArranged();
    for (int i = 0; i < paintedTextCount(); ++i)
        if (boxOf(i).contains(point))
            return i;
    return -1;
}

int PaintedTextCard::positionIn(int text, const QPoint& point) const {
    const Text& t = texts_[size_t(text)];
    return t.block.positionAt(QPointF(point - t.origin));
}

void PaintedTextCard::select(int text, int start, int end) {
    selected_ = text;
    anchor_ = start;
    cursor_ = end;
    update();
}

void PaintedTextCard::selectAll(int text) {
    select(text, 0, int(block(text).shownText().size()));
}

QString PaintedTextCard::selectedText() const {
    if (selected_ < 0)
        return {};
    return block(selected_).slice(std::min(anchor_, cursor_), std::max(anchor_, cursor_));
}

void PaintedTextCard::copySelection(QClipboard::Mode mode) const {
    const QString text = selectedText();
    if (!text.isEmpty() &&
        (mode == QClipboard::Clipboard || QGuiApplication::clipboard()->supportsSelection()))
        QGuiApplication::clipboard()->setText(text, mode);
}

void PaintedTextCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        Card::mousePressEvent(event);
        return;
    }
    const int text = textAt(event->position().toPoint());
    if (text < 0) {
        select(-1, 0, 0);
        Card::mousePressEvent(event);
        return;
    }
    const int position = positionIn(text, event->position().toPoint());
    select(text, position, position);
    selecting_ = true;
    event->accept();
}

void PaintedTextCard::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (selecting_ && selected_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        select(selected_, anchor_, positionIn(selected_, point));
        return;
    }
    if (textAt(point) >= 0)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    Card::mouseMoveEvent(event);
}

void PaintedTextCard::mouseReleaseEvent(QMouseEvent* event) {
    if (selecting_ && event->button() == Qt::LeftButton) {
        selecting_ = false;
        copySelection(QClipboard::Selection);
        return;
    }
    Card::mouseReleaseEvent(event);
}

void PaintedTextCard::mouseDoubleClickEvent(QMouseEvent* event) {
    const int text = event->button() == Qt::LeftButton ? textAt(event->position().toPoint()) : -1;
    if (text < 0) {
        Card::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer.
    const QString& shown = block(text).shownText();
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

void PaintedTextCard::contextMenuEvent(QContextMenuEvent* event) {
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
    QAction* all = menu->addAction(tr("Select All"), this, [this, text] { selectAll(text); });
    all->setShortcut(QKeySequence::SelectAll);
    menu->popup(event->globalPos());
}

void PaintedTextCard::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        copySelection(QClipboard::Clipboard);
        return;
    }
    if (event->matches(QKeySequence::SelectAll) && selected_ >= 0) {
        selectAll(selected_);
        return;
    }
    Card::keyPressEvent(event);
}

void PaintedTextCard::focusOutEvent(QFocusEvent* event) {
    Card::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && selected_ >= 0)
        select(-1, 0, 0);
}

} // namespace ui
