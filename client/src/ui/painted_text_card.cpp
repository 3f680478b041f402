/*
 * Keeps the texts in one vector and draws them straight onto the card; layout, hit testing and
 * selection all work on the index into it. Size hints, painting and hit tests go through
 * arrangeFor(), which runs arrange() only when the width differs from the cached one, and
 * arrange() records each origin and box through place(). Mouse and keyboard handlers turn an event
 * into a text and a position for select(), the one place that writes selected_, anchor_ and
 * cursor_; painting and copying read them. Positions refer to the text as shown, so the layout
 * must be current before they are worked out.
 */
#include "ui/painted_text_card.h"

#include "ui/theme.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace ui {

namespace {

constexpr int kHintWidth = 480;
constexpr int kMinTextWidth = 48;

} // namespace

PaintedTextCard::PaintedTextCard(QWidget* parent)
    : Card(parent) {
    // Tab reaches the card, as it reached a label whose text the keyboard selects.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the pointer could not
    // change shape as it passes over a text or link.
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
    // No card is -1 wide, so this marks the cached arrangement as stale and the next query runs
    // arrange() again.
    arrangedWidth_ = -1;
    updateGeometry();
    return paintedTextCount() - 1;
}

void PaintedTextCard::setText(int index, const QString& text) {
    if (text == paintedText(index)) {
        return;
    }
    // The old positions may lie beyond the end of the new text, so the selection goes before the
    // text changes.
    if (selected_ == index) {
        select(-1, 0, 0);
    }
    block(index).setText(text);
    // The old height is kept before the cache is dropped, so the parent layout is asked to run
    // again only when the new text really changes the height; otherwise a repaint is enough.
    const int height = arrangedHeight_;
    arrangedWidth_ = -1;
    ensureArranged();
    if (arrangedHeight_ != height) {
        updateGeometry();
    }
    update();
    if (QAccessible::isActive()) {
        if (QAccessibleInterface* card = QAccessible::queryAccessibleInterface(this)) {
            // The texts come before the child widgets among the card's accessible children, so a
            // text's index is also its child index.
            QAccessibleEvent event(card->child(index), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

QString PaintedTextCard::paintedText(int index) const {
    return index >= 0 && index < paintedTextCount() ? block(index).text() : QString();
}

QString PaintedTextCard::shownText(int index) const {
    if (index < 0 || index >= paintedTextCount()) {
        return {};
    }
    // Where a text is cut depends on the width, so the layout has to be current before the shown
    // text is read.
    ensureArranged();
    return block(index).shownText();
}

void PaintedTextCard::setMarks(int index, std::vector<TextBlock::Span> marks) {
    block(index).setMarks(std::move(marks), color(tokens::SearchMark));
    update();
}

void PaintedTextCard::setLink(int index, bool link) {
    Text& text = texts_[size_t(index)];
    // Marking a link twice must stop here: a second pass would store the link colour as
    // plainColour, and the text could never get its own colour back.
    if (link == text.link) {
        return;
    }
    text.link = link;
    text.block.setUnderlined(link);
    if (link) {
        text.plainColour = text.colour;
        text.colour = color(tokens::Link);
    } else {
        text.colour = text.plainColour;
    }
    update();
}

bool PaintedTextCard::isLink(int index) const {
    return index >= 0 && index < paintedTextCount() && texts_[size_t(index)].link;
}

void PaintedTextCard::activateLink(int index) {
    // isLink() also checks the range, so a stale index or -1 emits nothing.
    if (isLink(index)) {
        emit linkActivated(index);
    }
}

QRect PaintedTextCard::paintedTextRect(int index) const {
    ensureArranged();
    return index >= 0 && index < paintedTextCount() ? boxOf(index) : QRect();
}

QRect PaintedTextCard::columnRect(int width) const {
    const QMargins shadow = contentsMargins();
    const int padding = cardStyle().padding;
    // The height stays 0 because only arrange() finds it. With 4 px of shadow and 16 px of padding
    // on each side, a card 200 wide gives a column of 160; one 80 wide would give 40 and gets
    // kMinTextWidth, 48, instead.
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

// Stacks the texts from the top of the column, with SpaceS between two texts but not before the
// first. Texts 20 and 30 high therefore end at top + 50 + SpaceS, and heightBelow() adds the
// bottom padding and shadow to that.
int PaintedTextCard::arrange(int width) {
    const QRect column = columnRect(width);
    int y = column.top();
    for (int i = 0; i < paintedTextCount(); ++i) {
        if (i > 0) {
            y += tokens::SpaceS;
        }
        const int height = block(i).layout(column.width());
        place(i, {column.left(), y}, {column.left(), y, column.width(), height});
        y += height;
    }
    return heightBelow(y);
}

void PaintedTextCard::arrangeFor(int width) const {
    if (width == arrangedWidth_) {
        return;
    }
    // The width is recorded before arrange() runs, so an override that calls ensureArranged() for
    // this same width returns at the check above instead of recursing.
    arrangedWidth_ = width;
    // The arrangement is a cache of the layout at one width, asked for by const size queries.
    arrangedHeight_ = const_cast<PaintedTextCard*>(this)->arrange(width);
}

// A size query for another width leaves the texts placed for that width, so code that reads
// origins or boxes calls this first to bring them back to the card's real width.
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
    // The hint prefers a comfortable reading width but respects a smaller maximum; the height is
    // then whatever the texts need at that width.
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
        // Lists hold many cards, so texts outside the area to be repainted are not drawn.
        if (!event->rect().intersects(text.box)) {
            continue;
        }
        paintBehindText(p, i);
        const bool selected = i == selected_;
        // The anchor lies after the cursor when the user selects backwards, so the range is put in
        // order here; an unselected text gets the empty range 0 to 0.
        text.block.draw(p, text.origin, text.colour, palette(), selected ? std::min(anchor_, cursor_) : 0,
                        selected ? std::max(anchor_, cursor_) : 0);
    }
}

int PaintedTextCard::textAt(const QPoint& point) const {
    ensureArranged();
    for (int i = 0; i < paintedTextCount(); ++i) {
        // Boxes are tried in index order, so where two overlap the earlier text takes the pointer.
        if (boxOf(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

int PaintedTextCard::positionIn(int text, const QPoint& point) const {
    const Text& t = texts_[size_t(text)];
    // The block knows nothing of the card, so the point is made relative to the origin where the
    // text is drawn, not to its box, which may be larger.
    return t.block.positionAt(QPointF(point - t.origin));
}

// Sets the whole selection at once. A text of -1 means none, equal positions are a bare cursor,
// and start may be greater than end because the direction is kept for later extension.
void PaintedTextCard::select(int text, int start, int end) {
    const bool changed = text != selected_ || start != anchor_ || end != cursor_;
    selected_ = text;
    anchor_ = start;
    cursor_ = end;
    update();
    // Accessibility events go out only for a real change within a text; clearing the selection or
    // setting the same one again just repaints.
    if (!changed || text < 0 || !QAccessible::isActive()) {
        return;
    }
    // A screen reader reads what the user selects.
    if (QAccessibleInterface* card = QAccessible::queryAccessibleInterface(this))
        if (QAccessibleInterface* shown = card->child(text)) {
            QAccessibleTextSelectionEvent event(shown, std::min(start, end), std::max(start, end));
            event.setCursorPosition(end);
            QAccessible::updateAccessibility(&event);
        }
}

void PaintedTextCard::setSelection(int index, int anchor, int cursor) {
    if (index < 0 || index >= paintedTextCount()) {
        select(-1, 0, 0);
        return;
    }
    // Limits come from the shown text, which may be shorter than the full one. With 5 characters
    // shown, anchor 9 and cursor 2 become 5 and 2, a backward selection of the characters from 2
    // up to 5.
    const int length = int(shownText(index).size());
    select(index, std::clamp(anchor, 0, length), std::clamp(cursor, 0, length));
}

void PaintedTextCard::selectAll(int text) {
    select(text, 0, int(block(text).shownText().size()));
}

QString PaintedTextCard::selectedText() const {
    if (selected_ < 0) {
        return {};
    }
    return block(selected_).slice(std::min(anchor_, cursor_), std::max(anchor_, cursor_));
}

void PaintedTextCard::copySelection(QClipboard::Mode mode) const {
    const QString text = selectedText();
    // An empty selection leaves the clipboard as it was, and the mouse selection buffer is written
    // only on platforms that have one.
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
    // A press outside the texts drops the selection and is still passed on, so the card can treat
    // it as its own click.
    if (text < 0) {
        select(-1, 0, 0);
        Card::mousePressEvent(event);
        return;
    }
    const int position = positionIn(text, event->position().toPoint());
    // Anchor and cursor start at the same position; the moves that follow shift only the cursor,
    // and a release with both still equal counts as a click.
    select(text, position, position);
    selecting_ = true;
    event->accept();
}

void PaintedTextCard::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (selecting_ && selected_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        // A drag stays in the text where it began, even when the pointer passes over another one,
        // because the selection holds a single index.
        select(selected_, anchor_, positionIn(selected_, point));
        return;
    }
    if (const int text = textAt(point); text >= 0) {
        setCursor(isLink(text) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    } else {
        unsetCursor();
    }
    Card::mouseMoveEvent(event);
}

void PaintedTextCard::mouseReleaseEvent(QMouseEvent* event) {
    if (selecting_ && event->button() == Qt::LeftButton) {
        selecting_ = false;
        // A click that selected nothing follows a link; a drag across it only selects.
        if (anchor_ == cursor_ && isLink(selected_) && textAt(event->position().toPoint()) == selected_) {
            activateLink(selected_);
            return;
        }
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
    // The range grows both ways from the pointer over letters and digits. In "two words", position
    // 5 gives 4 to 9, the second word; a position with no letter or digit on either side gives an
    // empty range.
    int start = position;
    int end = position;
    while (start > 0 && shown[start - 1].isLetterOrNumber()) {
        --start;
    }
    while (end < shown.size() && shown[end].isLetterOrNumber()) {
        ++end;
    }
    select(text, start, end);
    copySelection(QClipboard::Selection);
}

void PaintedTextCard::contextMenuEvent(QContextMenuEvent* event) {
    const int text = textAt(event->pos());
    if (text < 0) {
        event->ignore();
        return;
    }
    // A right click within the selected text keeps the selection so it can be copied; on another
    // text it moves there with nothing selected, which leaves Copy disabled.
    if (text != selected_) {
        select(text, 0, 0);
    }
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this method and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(tr("&Copy"), this, [this] { copySelection(QClipboard::Clipboard); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selectedText().isEmpty());
    QAction* all = menu->addAction(tr("Select All"), this, [this, text] { selectAll(text); });
    all->setShortcut(QKeySequence::SelectAll);
    menu->popup(event->globalPos());
}

void PaintedTextCard::keyPressEvent(QKeyEvent* event) {
    // Copy without a selection is not consumed here and can reach the base class.
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        copySelection(QClipboard::Clipboard);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isLink(selected_)) {
        activateLink(selected_);
        return;
    }
    if (event->matches(QKeySequence::SelectAll) && paintedTextCount() > 0) {
        // With no cursor in a text yet, the first text is selected.
        selectAll(std::max(selected_, 0));
        return;
    }
    if (moveCursor(event)) {
        return;
    }
    Card::keyPressEvent(event);
}

bool PaintedTextCard::moveCursor(QKeyEvent* event) {
    using Key = QKeySequence;
    if (paintedTextCount() == 0) {
        return false;
    }
    // With nothing selected, the keys act as if the cursor stood at the start of the first text.
    const int text = std::max(selected_, 0);
    const int at = selected_ >= 0 ? cursor_ : 0;
    const int length = int(shownText(text).size());
    const auto either = [event](Key::StandardKey move, Key::StandardKey extend) {
        return event->matches(move) || event->matches(extend);
    };
    // Up and Down go to the text before or after; with Shift they select to the start or end of this one.
    if (event->matches(Key::MoveToPreviousLine) || event->matches(Key::MoveToNextLine)) {
        const int next = text + (event->matches(Key::MoveToNextLine) ? 1 : -1);
        if (next >= 0 && next < paintedTextCount()) {
            select(next, 0, 0);
        }
        // The key is consumed at the first and last text too, so Up and Down do not reach the base
        // class there.
        return true;
    }
    int to = at;
    if (either(Key::MoveToNextChar, Key::SelectNextChar)) {
        to = std::min(at + 1, length);
    } else if (either(Key::MoveToPreviousChar, Key::SelectPreviousChar)) {
        to = std::max(at - 1, 0);
    } else if (either(Key::MoveToNextWord, Key::SelectNextWord)) {
        to = wordBoundary(text, at, 1);
    } else if (either(Key::MoveToPreviousWord, Key::SelectPreviousWord)) {
        to = wordBoundary(text, at, -1);
    } else if (either(Key::MoveToStartOfLine, Key::SelectStartOfLine) ||
               either(Key::MoveToStartOfDocument, Key::SelectStartOfDocument) ||
               event->matches(Key::SelectPreviousLine))
        to = 0;
    else if (either(Key::MoveToEndOfLine, Key::SelectEndOfLine) ||
             either(Key::MoveToEndOfDocument, Key::SelectEndOfDocument) ||
             event->matches(Key::SelectNextLine))
        to = length;
    else {
        return false;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    // Without Shift both ends land on the new position. With it the anchor stays: anchor 2 and
    // cursor 5 become 2 and 6 on Shift+Right, but 6 and 6 on Right alone. If nothing was selected,
    // the selection starts where the cursor was assumed to be.
    select(text, extend && selected_ >= 0 ? anchor_ : (extend ? at : to), to);
    return true;
}

// Skips separators first and then one word, so each step ends at the far edge of a word. In "one,
// two", going forward from 0 stops at 3 and then at 8; going back from 8 stops at 5 and then at 0.
int PaintedTextCard::wordBoundary(int text, int from, int direction) const {
    const QString shown = shownText(text);
    int i = from;
    if (direction > 0) {
        while (i < shown.size() && !shown[i].isLetterOrNumber()) {
            ++i;
        }
        while (i < shown.size() && shown[i].isLetterOrNumber()) {
            ++i;
        }
    } else {
        while (i > 0 && !shown[i - 1].isLetterOrNumber()) {
            --i;
        }
        while (i > 0 && shown[i - 1].isLetterOrNumber()) {
            --i;
        }
    }
    return i;
}

void PaintedTextCard::focusInEvent(QFocusEvent* event) {
    Card::focusInEvent(event);
    // From the keyboard the cursor starts at the first text's start; a click places it itself.
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) &&
        selected_ < 0 && paintedTextCount() > 0)
        select(0, 0, 0);
}

void PaintedTextCard::focusOutEvent(QFocusEvent* event) {
    Card::focusOutEvent(event);
    // Opening the context menu takes the focus with the popup reason; clearing the selection then
    // would leave its Copy action nothing to copy.
    if (event->reason() != Qt::PopupFocusReason && selected_ >= 0) {
        select(-1, 0, 0);
    }
}

} // namespace ui
