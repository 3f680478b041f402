/*
 * Lays out, draws and hit-tests a piece of plain text for a widget that paints itself. layout()
 * has to run first, and again after setText(): it derives shown_ from text_, builds the
 * QTextLayout and records the height, and draw() and positionAt() work on that result. Selection
 * positions refer to shown_, which may be a cut form of text_. Marks and the underline are applied
 * only while drawing, so changing them needs no new layout.
 */
#include "ui/text_block.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QTextOption>
#include <cmath>
#include <utility>

namespace ui {

TextBlock::TextBlock(const QString& text, const QFont& font, Wrap wrap)
    : text_(text)
    , shown_(text)
    , font_(font)
    , wrap_(wrap) {}

void TextBlock::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    shown_ = text;
    marks_.clear();
    // layout() raises widths to at least 1, so -1 matches none of them and forces a new layout.
    // Until then layout_ still holds the former text.
    width_ = -1;
}

void TextBlock::setMarks(std::vector<Span> marks, const QColor& fill) {
    marks_ = std::move(marks);
    markFill_ = fill;
}

int TextBlock::naturalWidth() const {
    return QFontMetrics(font_).horizontalAdvance(text_);
}

int TextBlock::lineHeight() const {
    return QFontMetrics(font_).height();
}

int TextBlock::layout(int width) {
    width = std::max(1, width);
    if (width == width_ && layout_) {
        return height_;
    }
    width_ = width;
    // Line breaks in the text start new lines, as paragraphs of a label would; one character each, so
    // positions stay those of the text. A line that fits as measured is never cut: the eliding measure
    // rounds differently and would cut text exactly as wide as its room.
    if (wrap_ == Wrap::Lines) {
        shown_ = QString(text_).replace(u'\n', QChar::LineSeparator);
    } else {
        shown_ =
            width >= naturalWidth() ? text_ : QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width);
    }
    layout_ = std::make_unique<QTextLayout>(shown_, font_);
    QTextOption option;
    option.setWrapMode(wrap_ == Wrap::Lines ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                            : QTextOption::NoWrap);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    qreal y = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout_->endLayout();
    // Empty text still takes up one line. Other heights are rounded up, so 33.2 becomes 34 and the
    // last line is not cut.
    height_ = shown_.isEmpty() ? lineHeight() : int(std::ceil(y));
    return height_;
}

void TextBlock::draw(QPainter& painter, const QPointF& topLeft, const QColor& colour, const QPalette& palette,
                     int selectionStart, int selectionEnd) const {
    if (!layout_) {
        return;
    }
    // Later ranges win where they overlap: the selection shows over a mark.
    QList<QTextLayout::FormatRange> selections;
    if (underlined_) {
        QTextLayout::FormatRange range;
        range.start = 0;
        range.length = int(shown_.size());
        range.format.setFontUnderline(true);
        selections << range;
    }
    for (const Span& mark : marks_) {
        QTextLayout::FormatRange range;
        range.start = mark.start;
        range.length = mark.length;
        range.format.setBackground(markFill_);
        selections << range;
    }
    // An empty or reversed range draws no selection; the default arguments 0 and 0 rely on this.
    if (selectionEnd > selectionStart) {
        QTextLayout::FormatRange range;
        range.start = selectionStart;
        range.length = selectionEnd - selectionStart;
        range.format.setBackground(palette.brush(QPalette::Highlight));
        range.format.setForeground(palette.brush(QPalette::HighlightedText));
        selections << range;
    }
    painter.setPen(colour);
    layout_->draw(&painter, topLeft, selections);
}

// With "ab", a line break and "cd" as the text, slice(1, 4) takes three characters: "b", the break
// and "c". end must not lie before start, since mid() reads a length of -1 as the rest of the
// string.
QString TextBlock::slice(int start, int end) const {
    return shown_.mid(start, end - start).replace(QChar::LineSeparator, u'\n');
}

// Points above the text map to 0 and points below it to the end, so a drag that leaves the block
// still selects to its edge. In between, the first line whose bottom lies below the point is
// taken, and xToCursor() picks the nearest cursor position on it.
int TextBlock::positionAt(const QPointF& point) const {
    if (!layout_ || layout_->lineCount() == 0) {
        return 0;
    }
    if (point.y() < 0) {
        return 0;
    }
    for (int i = 0; i < layout_->lineCount(); ++i) {
        const QTextLine line = layout_->lineAt(i);
        if (point.y() < line.y() + line.height()) {
            return line.xToCursor(point.x());
        }
    }
    return int(shown_.size());
}

} // namespace ui
