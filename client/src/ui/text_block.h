#pragma once

#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;
class QPalette;

namespace ui {

// A piece of plain text that a widget paints itself instead of holding a label for it: laid out once
// per width with QTextLayout (wrapping at word boundaries, or on one line cut with an ellipsis), drawn
// with an optional selection, and mapped from points to text positions so the owner can let the pointer
// select it. Light enough for hundreds of list items; text is never read as markup. Marked spans (what a
// search matched) are drawn over a fill, and the whole text may be underlined (a link); neither changes
// the text itself.
class TextBlock {
public:
    enum class Wrap { Lines, ElideOneLine };
    // Characters [start, start + length) of the text.
    struct Span {
        int start;
        int length;
    };

    TextBlock(const QString& text, const QFont& font, Wrap wrap);

    const QString& text() const { return text_; }
    // The text as drawn at the last width (the cut one when elided).
    const QString& shownText() const { return shown_; }
    const QFont& font() const { return font_; }
    void setText(const QString& text);
    // Spans drawn over `fill`; positions count UTF-16 code units of text(). A new text drops them.
    void setMarks(std::vector<Span> marks, const QColor& fill);
    const std::vector<Span>& marks() const { return marks_; }
    void setUnderlined(bool underlined) { underlined_ = underlined; }

    // Lays the text out `width` pixels wide (nothing to do while width and text stay); the height.
    int layout(int width);
    int height() const { return height_; }
    // The width the text takes on one line, and the height of one line.
    int naturalWidth() const;
    int lineHeight() const;

    // Draws at `topLeft` in `colour`, the characters [selectionStart, selectionEnd) of shownText() in
    // the palette's selection colours.
    void draw(QPainter& painter, const QPointF& topLeft, const QColor& colour, const QPalette& palette,
              int selectionStart = 0, int selectionEnd = 0) const;
    // The characters [start, end) of shownText(), with line breaks as in the text.
    QString slice(int start, int end) const;
    // The position in shownText() nearest to `point` (relative to the top left corner).
    int positionAt(const QPointF& point) const;

private:
    QString text_;
    QString shown_;
    QFont font_;
    Wrap wrap_;
    std::vector<Span> marks_;
    QColor markFill_;
    bool underlined_ = false;
    std::unique_ptr<QTextLayout> layout_;
    int width_ = -1;
    int height_ = 0;
};

} // namespace ui
