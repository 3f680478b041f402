#pragma once

#include "ui/card.h"
#include "ui/text_block.h"
#include "ui/text_role.h"

#include <QClipboard>
#include <vector>

class QPainter;

namespace ui {

// A card that paints its texts itself (each laid out once per width) instead of holding a label for
// each: light enough for lists of hundreds. The texts still behave like selectable labels: the pointer
// selects within one text at a time (a drag, or a double click on a word), so does the keyboard (Tab
// reaches the card; the arrows move between characters, words and texts, with Shift they select, Ctrl+A
// selects a whole text), Ctrl+C and the context menu copy, and assistive technology sees each as a
// static text inside the card, before its child widgets, whose selection it reads.
//
// On its own the card stacks its texts in a column. A card with more to place (buttons beside a text,
// chips in rows) overrides arrange() and places each text with place(); child widgets it keeps (buttons)
// it positions in resizeEvent from what arrange() worked out.
//
// A text may be marked (spans drawn over a fill; assistive technology still reads the plain text) and may
// be a link: underlined in the link colour, it emits linkActivated() when clicked without selecting, on
// Enter while the keyboard cursor is in it, and on assistive technology's press action.
class PaintedTextCard : public Card {
    Q_OBJECT
public:
    explicit PaintedTextCard(QWidget* parent = nullptr);
    ~PaintedTextCard() override;

    // Appends a text in a role's font and colour, or in its own; its index. Reading order is this order.
    int addText(const QString& text, TextRole role, TextBlock::Wrap wrap = TextBlock::Wrap::Lines);
    int addText(const QString& text, const QFont& font, const QColor& colour, TextBlock::Wrap wrap);
    // Replaces a text, dropping a selection in it; the card grows or shrinks as the new text needs.
    void setText(int index, const QString& text);

    // The painted texts and where each is (its box: the text's area, or the shape drawn around it).
    int paintedTextCount() const { return int(texts_.size()); }
    QString paintedText(int index) const;
    QRect paintedTextRect(int index) const;
    // The text selected with the pointer or the keyboard (empty when none).
    QString selectedText() const;
    // Where the selection is: in which text (-1: none), from where (the anchor) to where (the cursor),
    // as positions in the text as shown.
    int selectionText() const { return selected_; }
    int selectionAnchor() const { return anchor_; }
    int selectionCursor() const { return cursor_; }
    // Selects [anchor, cursor) of text `index` (its cursor at `cursor`); -1 selects nothing.
    void setSelection(int index, int anchor, int cursor);
    // Text `index` as drawn at the current width (cut with an ellipsis where it does not fit).
    QString shownText(int index) const;

    void setMarks(int index, std::vector<TextBlock::Span> marks);
    const std::vector<TextBlock::Span>& marks(int index) const { return block(index).marks(); }
    void setLink(int index, bool link);
    bool isLink(int index) const;
    void activateLink(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void linkActivated(int index);

protected:
    // Places every text for a card `width` pixels wide and returns the card's height. Called again only
    // when the width or a text changed.
    virtual int arrange(int width);
    // Makes sure the texts are placed for the current width.
    void ensureArranged() const;
    TextBlock& block(int index) { return texts_[size_t(index)].block; }
    const TextBlock& block(int index) const { return texts_[size_t(index)].block; }
    // Where text `index` is drawn (its top left corner) and the box the pointer hits it in.
    void place(int index, const QPoint& origin, const QRect& box);
    const QRect& boxOf(int index) const { return texts_[size_t(index)].box; }
    // The room inside the shadow and the padding.
    QRect columnRect(int width) const;
    // The card's height when its column ends at `columnBottom`, and its width around a column
    // `columnWidth` wide (the padding and the shadow added).
    int heightBelow(int columnBottom) const;
    int widthAround(int columnWidth) const;
    // Draws what lies under a text (a chip's fill, a shaded box); nothing by default.
    virtual void paintBehindText(QPainter& painter, int index) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Text {
        QColor colour;
        TextBlock block;
        QPoint origin;
        QRect box;
        bool link = false;
        QColor plainColour; // what a link goes back to when it stops being one
    };

    void arrangeFor(int width) const;
    int textAt(const QPoint& point) const;
    int positionIn(int text, const QPoint& point) const;
    void select(int text, int start, int end);
    void selectAll(int text);
    // The arrows and Home/End, with or without Shift; false for any other key.
    bool moveCursor(QKeyEvent* event);
    int wordBoundary(int text, int from, int direction) const;
    void copySelection(QClipboard::Mode mode) const;

    std::vector<Text> texts_;
    mutable int arrangedWidth_ = -1;
    mutable int arrangedHeight_ = 0;
    int selected_ = -1;
    int anchor_ = 0;
    int cursor_ = 0;
    bool selecting_ = false;
};

} // namespace ui
